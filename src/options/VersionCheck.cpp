#include "options/VersionCheck.h"

#include "options/HttpFile.h"
#include "options/HttpGet.h"
#include "options/HttpSession.h"
#include "options/ProxySettings.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"

#include <QIODevice>

namespace {

// The value of `key = "value"`: the text up to the next double quote.
bool FindQuotedValue(const QByteArray& body, QByteArrayView key, QString& value)
{
    const QByteArray marker = key.toByteArray() + " = \"";
    const qsizetype start = body.indexOf(marker);
    if (start < 0)
        return false;
    const qsizetype from = start + marker.size();
    const qsizetype end = body.indexOf('"', from);
    if (end < 0)
        return false;
    value = platform::FromGbkLenient(QByteArrayView(body).sliced(from, end - from));
    return true;
}

} // namespace

QString VersionPageUrl()
{
    return CProfile::GetString(QString::fromLatin1(kVersionUrlKey),
                               QString::fromLatin1(kDefaultVersionUrl));
}

void ParseVersionReply(const QByteArray& body, QString& version, QString& date)
{
    FindQuotedValue(body, "OrvantaVersion", version);
    FindQuotedValue(body, "OrvantaDate", date);
}

void FetchVersionInfo(const QString& url, const CProxySettings& proxy, QString& version,
                      QString& date, const std::atomic<bool>* stop)
{
    version.clear();
    date.clear();
    CHttpSession session(kProgramUserAgent);
    session.SetStopFlag(stop);
    QString address = url;
    std::unique_ptr<CHttpFile> file;
    if (HttpOpenGetFollowing(address, session, file, proxy) != HTTP_GET_OK)
        return;
    // The whole page is searched, so a key is found wherever the body's
    // pieces happen to be cut.
    QByteArray body;
    char block[10240];
    qint64 n = 0;
    while (body.size() < kMaxVersionReplyBytes && (n = file->Read(block, sizeof block)) > 0)
        body.append(block, n);
    file.reset();
    // A body cut short (fewer bytes than announced, or a broken transfer) is
    // a failed try: its texts may be the start of some other reply.
    if (n < 0)
        return;
    ParseVersionReply(body, version, date);
}

int DownloadUrlToFile(const QString& url, QIODevice& target, const CProxySettings& proxy,
                      int requestFlags, const std::atomic<bool>* stop, qint64 maxBytes)
{
    CHttpSession session(kProgramUserAgent);
    session.SetStopFlag(stop);
    QString address = url;
    std::unique_ptr<CHttpFile> file;
    if (HttpOpenGetFollowing(address, session, file, proxy, requestFlags) != HTTP_GET_OK)
        return 2;
    char block[4096];
    qint64 written = 0;
    for (;;) {
        const qint64 n = file->Read(block, sizeof block);
        if (n == 0)
            return 0;
        written += n;
        if (n < 0 || (maxBytes >= 0 && written > maxBytes) || target.write(block, n) != n)
            return 2;
    }
}
