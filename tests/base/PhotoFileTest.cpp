/*
 * Checks the record that CPhotoFile makes of a path: its parts, size, times and icon, as texts
 * ready for display. The tests first prepare a file, or pick a path that has none, then construct
 * the record and compare its getters.
 */
#include "base/PhotoFile.h"

#include "base/PathUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PhotoFile, RecordOfAnExistingFile)
{
    TempDir dir;
    const QString path = dir.File("IMG_0001.JPG");
    ASSERT_TRUE(WriteFile(path, QByteArray(1536, 'x')));
    const QDateTime written(QDate(2008, 5, 1), QTime(9, 5));
    {
        // The time is set after the content is written, as a later write would replace it, and the
        // file is closed before the record is made.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const CPhotoFile file(path);
    EXPECT_TRUE(file.WasFound());
    EXPECT_TRUE(file.Exists());
    // The folder ends in a slash here, unlike the result of GetFileFolder.
    EXPECT_EQ(file.GetFolder(), dir.Path() + "/");
    EXPECT_EQ(file.GetFileName(), "IMG_0001.JPG");
    EXPECT_EQ(file.GetTitle(), "IMG_0001");
    EXPECT_EQ(file.GetExt(), ".JPG");
    EXPECT_EQ(file.GetSizeText(), "1.5K");
    EXPECT_EQ(file.GetWriteTimeText(), "05/01/2008 09:05");
    EXPECT_EQ(file.GetWriteDateText(), "08-05-01");
    // The test does not set the creation time, so it can check only that there is one.
    EXPECT_FALSE(file.GetCreationTimeText().isEmpty());
    EXPECT_EQ(file.GetIconIndex(), GetFileIconIndex(path));

    // A snapshot: Exists asks again, the record keeps what it saw.
    QFile::remove(path);
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(file.WasFound());
}

TEST(PhotoFile, MissingFileStillCutsItsPath)
{
    const CPhotoFile file("/no/such/folder/x.cr2");
    EXPECT_FALSE(file.WasFound());
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.GetFolder(), "/no/such/folder/");
    EXPECT_EQ(file.GetFileName(), "x.cr2");
    EXPECT_EQ(file.GetSizeText(), "0BYTE");
    EXPECT_EQ(file.GetWriteTimeText(), "");
    // The braces matter: with parentheses this line would declare a function.
    const CPhotoFile empty{QString()};
    EXPECT_FALSE(empty.Exists());
    EXPECT_EQ(empty.GetFileName(), "");
}

TEST(PhotoFile, SizeOfAFileOfFourGibibytesAndMore)
{
    TempDir dir;
    const QString path = dir.File("big.tif");
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sparse: no disk space is used.
    const bool sized = ::ftruncate(fd, (4LL << 30) + 1536) == 0;
    ::close(fd);
    if (!sized)
        GTEST_SKIP() << "the file system refuses a 4 GiB file";
    const CPhotoFile file(path);
    EXPECT_EQ(file.GetSize(), (4ULL << 30) + 1536);
    EXPECT_EQ(file.GetSizeText(), "4.0G");
    EXPECT_EQ(GetFileLength(path), (4ULL << 30) + 1536);
}
