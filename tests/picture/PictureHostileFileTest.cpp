#include "metadata/FileBytes.h"
#include "picture/Picture.h"
#include "platform/SafeWrite.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;

// A FIFO or a link to a device under a picture's name: the folder's readers
// turn it down at once instead of waiting for a writer or reading for ever.
TEST(PictureHostileFile, FifoAndDeviceNamedAsPicturesAreNotRead)
{
    TempDir dir;
    const auto [fifo, zero] = dir.MakeHostileFiles();
    ASSERT_FALSE(fifo.isEmpty());
    for (const QString& path : {fifo, zero}) {
        SCOPED_TRACE(path.toStdString());
        auto done = std::async(std::launch::async, [&] {
            EXPECT_EQ(CPicture(path, 240, 180, true).GetStatus(), CPicture::kNotLoaded);
            EXPECT_EQ(CPicture(path).GetStatus(), CPicture::kNotLoaded);
            CFileBytes bytes;
            EXPECT_FALSE(bytes.Open(path));
        });
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not return";
            // Give the FIFO writers until the reader lets go.
            while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
}

TEST(PictureHostileFile, FailedSyncOfASaveIsReportedAndKeepsTheOriginal)
{
    TempDir dir;
    const QString path =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("s.jpg"));
    const QByteArray original = ReadFile(path);
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), 1);
    platform::FailNextWriteStep(platform::WriteStep::Sync, EIO);
    EXPECT_NE(picture.Save(70), StatusOk);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.jpg"});
}
