/*
 * Checks how much of a file is loaded: a large JPEG only through the four bytes that open its
 * scan, a small file, another format or a JPEG with a damaged header in full. The tests write
 * files of known size into a temporary directory and compare the loaded size with it. The last one
 * sets a modification time and expects the same instant back.
 */
#include "metadata/FileBytes.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QByteArray Segment(std::uint8_t marker, int payload)
{
    // The length counts its own two bytes but not the marker: 60000 bytes of payload give 60002,
    // stored high byte first as EA 62. The two-byte field limits the payload to 65533.
    const int length = payload + 2;
    return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) +
           QByteArray(payload, 'm');
}

TEST(FileBytes, LargeJpegIsReadUpToItsScan)
{
    TempDir dir;
    // 2 + 60004 + 30004 bytes put the scan at offset 90010, so 90014 bytes are expected of a file
    // of over 290000.
    const QByteArray head = QByteArray("\xFF\xD8", 2) + Segment(0xE1, 60000) + Segment(0xE2, 30000);
    const QByteArray scan = QByteArray("\xFF\xDA\x00\x0C", 4);
    WriteFile(dir.File("big.jpg"), head + scan + QByteArray(200000, 's'));
    CFileBytes bytes(dir.File("big.jpg"));
    ASSERT_EQ(bytes.Bytes().size(), std::size_t(head.size() + 4)) << "the SOS marker and length";

    // A head that does not step cleanly from marker to marker is read whole.
    const QByteArray odd =
        QByteArray("\xFF\xD8", 2) + Segment(0xE1, 60000) + Segment(0xE1, 10000) + "junk";
    WriteFile(dir.File("odd.jpg"), odd + QByteArray(100000, 's'));
    CFileBytes whole(dir.File("odd.jpg"));
    EXPECT_EQ(whole.Bytes().size(), std::size_t(odd.size() + 100000));
}

TEST(FileBytes, OtherFilesAreReadWhole)
{
    TempDir dir;
    // SOS follows at once here, yet a file this small is still loaded with its scan data.
    WriteFile(dir.File("small.jpg"), QByteArray("\xFF\xD8\xFF\xDA", 4) + QByteArray(1000, 's'));
    WriteFile(dir.File("large.tif"), QByteArray(3 << 20, 't'));
    EXPECT_EQ(CFileBytes(dir.File("small.jpg")).Bytes().size(), 1004u);
    const CFileBytes large(dir.File("large.tif"));
    ASSERT_EQ(large.Bytes().size(), std::size_t(3 << 20));
    EXPECT_EQ(large.Bytes().back(), std::byte{'t'});

    CFileBytes missing;
    EXPECT_FALSE(missing.Open(dir.File("missing.jpg")));
    EXPECT_TRUE(missing.Bytes().empty());
    EXPECT_FALSE(missing.LastWrite().isValid());
}

TEST(FileBytes, LastWriteIsTheFilesModificationInstant)
{
    TempDir dir;
    WriteFile(dir.File("small.jpg"), QByteArray("\xFF\xD8\xFF\xDA", 4));
    // Half an hour before midnight UTC, so in zones ahead of UTC by that much or more the local
    // date is already 2 July, and mixing up the two times would show.
    const QDateTime written = QDateTime(QDate(2019, 7, 1), QTime(23, 30, 15), Qt::UTC);
    QFile file(dir.File("small.jpg"));
    // QFile sets a file time only while the file is open.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    const CFileBytes bytes(dir.File("small.jpg"));
    EXPECT_EQ(bytes.LastWrite(), written);
    // The same instant as the local time the file system reports.
    EXPECT_EQ(bytes.LastWrite(), QFileInfo(dir.File("small.jpg")).lastModified());
    EXPECT_EQ(bytes.LastWrite().toLocalTime().toString(Qt::ISODate),
              written.toLocalTime().toString(Qt::ISODate));
}

} // namespace
