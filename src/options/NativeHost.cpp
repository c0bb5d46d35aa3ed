#include "options/NativeHost.h"

#include "platform/OutsideProgram.h"
#include "platform/TimedRead.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <chrono>
#include <cstring>

namespace {

// The longest address handed on: far more than any picture's address.
constexpr qsizetype kMaxAddressLength = 8192;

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

QString AddressOfHostMessage(const QByteArray& json, QString* error)
{
    const auto refuse = [error](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return QString();
    };
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // Qt reads only an object or an array as a whole document: a lone
        // string or number is JSON all the same, just not an object.
        const QByteArray wrapped = '[' + json + ']';
        QJsonParseError inArray{};
        const bool oneValue = QJsonDocument::fromJson(wrapped, &inArray).array().size() == 1 &&
                              inArray.error == QJsonParseError::NoError;
        return refuse(oneValue ? "message is not a JSON object" : "message is not JSON");
    }
    if (!document.isObject())
        return refuse("message is not a JSON object");
    const QJsonValue value = document.object().value(QStringLiteral("url"));
    if (value.isUndefined())
        return refuse("message has no url");
    if (!value.isString())
        return refuse("url is not a string");
    const QString text = value.toString();
    if (text.size() > kMaxAddressLength)
        return refuse("address too long");
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return refuse("only http and https addresses are shown");
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

int RunNativeHost(int in, QIODevice& out, const QString& program, int deadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    quint32 length = 0;
    char header[sizeof length];
    const qint64 got = platform::ReadUntil(in, header, sizeof header, deadline);
    // Nothing at all came: the browser went away without asking.
    if (got <= 0)
        return 1;
    if (got < qint64(sizeof header)) {
        Answer(out, false, QStringLiteral("message cut short"));
        return 1;
    }
    std::memcpy(&length, header, sizeof length);
    if (length == 0) {
        Answer(out, false, QStringLiteral("empty message"));
        return 1;
    }
    if (length > kMaxHostMessageBytes) {
        Answer(out, false, QStringLiteral("message too long"));
        return 1;
    }
    QByteArray json(static_cast<qsizetype>(length), '\0');
    if (platform::ReadUntil(in, json.data(), length, deadline) != qint64(length)) {
        Answer(out, false, QStringLiteral("message cut short"));
        return 1;
    }
    QString error;
    const QString address = AddressOfHostMessage(json, &error);
    if (address.isEmpty()) {
        Answer(out, false, error);
        return 1;
    }
    // The program outlives the host, which the browser ends after the answer.
    // Its output must not mix with the answer, and it holds none of the
    // browser's pipes, which the browser reads until every writer is gone.
    platform::ProgramOptions options;
    options.quiet = true;
    if (!platform::StartProgramDetached(program, {address}, options)) {
        Answer(out, false, QStringLiteral("the program could not be started"));
        return 1;
    }
    Answer(out, true);
    return 0;
}
