#include "options/NativeHost.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <cstring>

namespace {

// The longest address handed on: far more than any picture's address.
constexpr qsizetype kMaxAddressLength = 8192;

// Reads exactly n bytes (the browser may write them in pieces); false at
// the end of the input or after 30 s without a byte.
bool ReadExactly(QIODevice& in, char* data, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 got = in.read(data + done, n - done);
        if (got < 0 || (got == 0 && !in.waitForReadyRead(30000)))
            return false;
        done += got;
    }
    return true;
}

void Answer(QIODevice& out, bool ok, const QString& error = {})
{
    QJsonObject answer{{QStringLiteral("ok"), ok}};
    if (!ok)
        answer.insert(QStringLiteral("error"), error);
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    const quint32 length = static_cast<quint32>(json.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    out.write(header, sizeof header);
    out.write(json);
    out.waitForBytesWritten(5000);
}

} // namespace

QString AddressOfHostMessage(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue value = document.object().value(QStringLiteral("url"));
    if (!value.isString())
        return {};
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > kMaxAddressLength)
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

int RunNativeHost(QIODevice& in, QIODevice& out, const QString& program)
{
    quint32 length = 0;
    char header[sizeof length];
    if (!ReadExactly(in, header, sizeof header))
        return 1;
    std::memcpy(&length, header, sizeof length);
    if (length == 0 || length > kMaxHostMessageBytes) {
        Answer(out, false, QStringLiteral("message too long"));
        return 1;
    }
    QByteArray json(static_cast<qsizetype>(length), '\0');
    if (!ReadExactly(in, json.data(), length)) {
        Answer(out, false, QStringLiteral("message cut short"));
        return 1;
    }
    const QString address = AddressOfHostMessage(json);
    if (address.isEmpty()) {
        Answer(out, false, QStringLiteral("only http and https addresses are shown"));
        return 1;
    }
    // The program outlives the host, which the browser ends after the answer,
    // and keeps none of the browser's pipes: its output must not mix with
    // the answer.
    QProcess launch;
    launch.setProgram(program);
    launch.setArguments({address});
    launch.setStandardInputFile(QProcess::nullDevice());
    launch.setStandardOutputFile(QProcess::nullDevice());
    if (!launch.startDetached()) {
        Answer(out, false, QStringLiteral("the program could not be started"));
        return 1;
    }
    Answer(out, true);
    return 0;
}
