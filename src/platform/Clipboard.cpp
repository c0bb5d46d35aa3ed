/*
 * Wraps an image or text in mime data and hands it to Put, which reports whether the clipboard
 * holds it afterwards.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

namespace {

bool Put(QMimeData* data)
{
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    // Without a QGuiApplication there is no clipboard to take the data over, so it is deleted
    // here; setMimeData takes ownership otherwise.
    if (!clipboard) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data);
    // Only when this program owns the clipboard does it hand back our data.
    return clipboard->mimeData() == data;
}

} // namespace

bool SetClipboardImage(const QImage& image)
{
    if (image.isNull())
        return false;
    auto* data = new QMimeData;
    data->setImageData(image);
    return Put(data);
}

bool SetClipboardText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return Put(data);
}

} // namespace platform
