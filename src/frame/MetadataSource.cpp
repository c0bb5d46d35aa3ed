/*
 * Turns an address into an open, readable file. Open sorts by scheme: a "file:" address is
 * translated to a path, while a web address goes through Download, which fills the temporary file
 * that Open then reads. The destructor closes the file and removes the copy.
 */
#include "frame/MetadataSource.h"

#include "options/HttpGet.h"
#include "options/VersionCheck.h"
#include "platform/TempFolder.h"

#include <QUrl>

CMetadataSource::~CMetadataSource()
{
    // Closed before the removal, because Windows does not delete a file that is still open.
    m_file.reset();
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

bool CMetadataSource::IsFileAddress(const QString& address)
{
    return address.startsWith(u"file:", Qt::CaseInsensitive);
}

QString CMetadataSource::FileAddressToPath(const QString& address)
{
    QString path = QUrl::fromPercentEncoding(address.toUtf8());
    // Cuts five characters unchecked, so the address must have passed IsFileAddress.
    path.remove(0, 5); // "file:"
    if (path.startsWith(u"//")) {
        path.remove(0, 2);
        if (path.startsWith(u"localhost/", Qt::CaseInsensitive))
            path.remove(0, 9);
    }
    path.replace(u'\\', u'/');
    return path;
}

bool CMetadataSource::Open(const QString& address, const CProxySettings& proxy)
{
    m_file.reset();
    if (IsFileAddress(address)) {
        m_file = std::make_unique<QFile>(FileAddressToPath(address));
    } else {
        const QString scheme = QUrl(address).scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return false;
        if (!Download(address, proxy))
            return false;
        m_file = std::make_unique<QFile>(m_tempPath);
    }
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_file.reset();
        return false;
    }
    return true;
}

bool CMetadataSource::Download(const QString& address, const CProxySettings& proxy)
{
    // Named with this process's id: a download cut short by a kill is
    // removed at the next start.
    m_tempPath = platform::CreateOwnedTempFileIn(platform::PrivateTempFolder(),
                                                 QStringLiteral("~web"), QStringLiteral(".tmp"));
    // The path is already in the member, so the destructor also removes a copy whose download
    // fails below.
    if (m_tempPath.isEmpty())
        return false;
    QFile copy(m_tempPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A picture the browser has just shown may still be in a cache: that
    // request comes first, a plain one second.
    for (int flags : {INTERNET_FLAG_FROM_CACHE | INTERNET_FLAG_CACHE_IF_NET_FAIL,
                      INTERNET_FLAG_NO_CACHE_WRITE}) {
        // A failed first request may have left bytes behind; resize does not reset the write
        // position, hence the seek.
        if (!copy.resize(0) || !copy.seek(0))
            return false;
        if (DownloadUrlToFile(address, copy, proxy, flags, nullptr, kMaxDownloadBytes) == 0)
            return copy.flush();
    }
    return false;
}
