/*
 * Checks how a picture named by an address is opened for reading: a file address leads straight to
 * the local file, a web address to a temporary copy that lives as long as its source object. A
 * loopback server supplies the web replies and counts requests, which shows how often a fetch was
 * tried. The last test covers the size limit of the download function itself.
 */
#include "frame/MetadataSource.h"
#include "options/ProxySettings.h"
#include "options/VersionCheck.h"
#include "platform/TempFolder.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::TempDir;
using testing_support::WriteFile;

// GoogleTest finds this overload through the namespace of QString, so it has to stay outside the
// unnamed namespace below.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

TEST(MetadataSourceTest, FileAddressesNameLocalPaths)
{
    // The scheme may be in capitals, a localhost host is dropped, one slash after the colon is
    // enough, percent codes are decoded as UTF-8 and backslashes become slashes.
    const struct
    {
        const char* address;
        const char* path;
    } cases[] = {
        {"file:///home/me/My%20Pictures/a%2Bb.jpg", "/home/me/My Pictures/a+b.jpg"},
        {"FILE:///tmp/x.jpg", "/tmp/x.jpg"},
        {"file://localhost/tmp/x.jpg", "/tmp/x.jpg"},
        {"file:/tmp/x.jpg", "/tmp/x.jpg"},
        {"file:///tmp/%E7%85%A7%E7%89%87.jpg", "/tmp/照片.jpg"},
        {"file:///tmp\\dir\\x.jpg", "/tmp/dir/x.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(CMetadataSource::IsFileAddress(QString::fromUtf8(c.address)));
        EXPECT_EQ(CMetadataSource::FileAddressToPath(QString::fromUtf8(c.address)),
                  QString::fromUtf8(c.path))
            << c.address;
    }
    EXPECT_FALSE(CMetadataSource::IsFileAddress(QStringLiteral("http://a.test/file:x")));
}

TEST(MetadataSourceTest, OpensTheFileOfAFileAddress)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("two words.jpg")), "picture bytes"));
    CMetadataSource source;
    const QString address = QStringLiteral("file://") + dir.Path() + u"/two%20words.jpg";
    ASSERT_TRUE(source.Open(address, CProxySettings()));
    EXPECT_EQ(source.Device()->readAll(), QByteArray("picture bytes"));
    // A local file is read in place, so there is no temporary copy to name.
    EXPECT_TRUE(source.TempPath().isEmpty());
    EXPECT_FALSE(CMetadataSource().Open(QStringLiteral("file:///no/such/file.jpg"), {}));
}

TEST(MetadataSourceTest, WebPictureIsCopiedToThePrivateFolderAndRemovedAfterwards)
{
    LoopbackHttpServer server;
    server.SetReply("/p.jpg", HttpReply::Ok("web picture"));
    // Declared outside the block so the path outlives the source, whose destruction at the closing
    // brace must delete the copy.
    QString copy;
    {
        CMetadataSource source;
        ASSERT_TRUE(source.Open(server.Url(QStringLiteral("/p.jpg")), CProxySettings()));
        EXPECT_EQ(source.Device()->readAll(), QByteArray("web picture"));
        copy = source.TempPath();
        EXPECT_EQ(QFileInfo(copy).absolutePath(),
                  QDir(platform::PrivateTempFolder()).absolutePath());
        EXPECT_TRUE(QFileInfo::exists(copy));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST(MetadataSourceTest, FailedFetchIsTriedOnceMoreAndOtherSchemesAreNotFetched)
{
    LoopbackHttpServer server;
    CMetadataSource missing;
    EXPECT_FALSE(missing.Open(server.Url(QStringLiteral("/gone.jpg")), CProxySettings()));
    // No reply was set for this path, so the first try fails and one more follows. The count must
    // still be 2 after the other schemes.
    EXPECT_EQ(server.RequestCount(), 2);
    for (const char* address : {"ftp://127.0.0.1/x.jpg", "mailto:me@example.com", "about:blank"})
        EXPECT_FALSE(CMetadataSource().Open(QString::fromLatin1(address), CProxySettings()));
    EXPECT_EQ(server.RequestCount(), 2);
}

TEST(MetadataSourceTest, DownloadStopsAtItsSizeLimit)
{
    LoopbackHttpServer server;
    server.SetReply("/big", HttpReply::Ok(QByteArray(10000, 'x')));
    const QString url = server.Url(QStringLiteral("/big"));
    // The limit itself is still allowed: 10000 bytes pass with 10000, fail with result 2 at 9999,
    // and -1 means no limit.
    for (const qint64 limit : {qint64(10000), qint64(9999), qint64(-1)}) {
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const int result = DownloadUrlToFile(url, target, CProxySettings(), 0, nullptr, limit);
        EXPECT_EQ(result, limit == 9999 ? 2 : 0) << limit;
        if (result == 0) {
            EXPECT_EQ(target.data().size(), 10000);
        }
    }
}

} // namespace
