// Prints the text of the clipboard of the X display it runs on, as UTF-8: what
// a test through the real program finds there after a copy command. Fails when
// the clipboard holds no text.

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    return text.isEmpty() ? 1 : 0;
}
