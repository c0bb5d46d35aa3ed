#include "platform/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs read on another thread and says whether it finished within seconds;
// a FIFO left waiting is given a writer, so that the thread can end.
template <typename Read> bool FinishesSoon(Read read, const QString& fifo)
{
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    return false;
}

} // namespace

TEST(RegularFile, FifosAndDevicesAreRefusedWithoutWaiting)
{
    TempDir dir;
    const auto [fifo, zero] = dir.MakeHostileFiles();
    ASSERT_FALSE(fifo.isEmpty());
    for (const QString& path : {fifo, zero, dir.Path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(FinishesSoon(
            [&] {
                QByteArray data;
                EXPECT_FALSE(ReadRegularFile(path, 1 << 20, &data));
                EXPECT_EQ(OpenRegularFile(path), -1);
            },
            fifo));
    }
}

TEST(RegularFile, ReadsUpToTheLimitExactly)
{
    TempDir dir;
    const QString path = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(path, "0123456789"));
    QByteArray data;
    QDateTime time;
    ASSERT_TRUE(ReadRegularFile(path, 10, &data, &time));
    EXPECT_EQ(data, QByteArray("0123456789"));
    EXPECT_EQ(time, QFileInfo(path).lastModified());
    EXPECT_FALSE(ReadRegularFile(path, 9, &data));
    EXPECT_EQ(errno, EFBIG);
    // A link to a regular file is read as the file.
    ASSERT_TRUE(QFile::link(path, dir.File("b.jpg")));
    EXPECT_TRUE(ReadRegularFile(dir.File("b.jpg"), 10, &data));
    EXPECT_FALSE(ReadRegularFile(dir.File("missing.jpg"), 10, &data));
}

// A buffer kept from an earlier read takes the bytes when no other array
// shares it and it is not far larger than the file; after a failure the
// array is empty.
TEST(RegularFile, ReadsIntoTheBufferItIsGivenWhenItIsItsOwn)
{
    TempDir dir;
    const QString first = dir.File("a.jpg");
    const QString second = dir.File("b.jpg");
    ASSERT_TRUE(WriteFile(first, QByteArray(3000, 'a')));
    ASSERT_TRUE(WriteFile(second, QByteArray(3000, 'b')));

    QByteArray buffer(4000, 'x');
    const char* storage = buffer.constData();
    ASSERT_TRUE(ReadRegularFile(first, 1 << 20, &buffer));
    EXPECT_EQ(buffer, QByteArray(3000, 'a'));
    EXPECT_EQ(buffer.constData(), storage);

    // Shared: the other array keeps its bytes.
    const QByteArray kept = buffer;
    ASSERT_TRUE(ReadRegularFile(second, 1 << 20, &buffer));
    EXPECT_EQ(buffer, QByteArray(3000, 'b'));
    EXPECT_EQ(kept, QByteArray(3000, 'a'));

    // Far larger than the file: not kept with its bytes.
    QByteArray large(1 << 20, 'x');
    const char* largeStorage = large.constData();
    ASSERT_TRUE(ReadRegularFile(first, 1 << 20, &large));
    EXPECT_EQ(large, QByteArray(3000, 'a'));
    EXPECT_NE(large.constData(), largeStorage);

    EXPECT_FALSE(ReadRegularFile(dir.File("missing.jpg"), 1 << 20, &buffer));
    EXPECT_TRUE(buffer.isEmpty());
    buffer = QByteArray(100, 'x');
    EXPECT_FALSE(ReadRegularFile(first, 10, &buffer));
    EXPECT_TRUE(buffer.isEmpty());
}

// A read at an offset leaves the descriptor where it was, comes back short
// only at the end, and says -1 when the read itself fails.
TEST(RegularFile, ReadsAtAnOffsetWithoutMovingTheDescriptor)
{
    TempDir dir;
    const QString path = dir.File("a.jpg");
    ASSERT_TRUE(WriteFile(path, "0123456789"));
    const int fd = OpenRegularFile(path);
    ASSERT_GE(fd, 0);
    char buffer[8] = {};
    EXPECT_EQ(ReadAt(fd, 3, std::span(buffer, 4)), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("3456"));
    EXPECT_EQ(ReadAt(fd, 6, std::span(buffer, 8)), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("6789"));
    EXPECT_EQ(ReadAt(fd, 10, std::span(buffer, 8)), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
    EXPECT_EQ(ReadAt(-1, 0, std::span(buffer, 8)), -1);
    EXPECT_EQ(errno, EBADF);
}
