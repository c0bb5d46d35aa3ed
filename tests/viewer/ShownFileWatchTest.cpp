#include "viewer/ShownFileWatch.h"

#include "platform/FileOps.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

platform::FileTime TimeOf(const QString& path)
{
    platform::FileAttributeData data;
    EXPECT_TRUE(platform::GetFileAttributesEx(path, &data));
    return data.lastWriteTime;
}

// Gives the file a last-write time that many seconds from now.
void Touch(const QString& path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
}

// A watch with a short tick, counting its reports.
struct Watch
{
    std::atomic<int> reports{0};
    CShownFileWatch watch{[this] { ++reports; }, 10ms};

    // Waits long enough for many ticks.
    int ReportsAfterTicks()
    {
        QTest::qWait(150);
        return reports.load();
    }
};

} // namespace

TEST(ShownFileWatch, ReportsAnotherProgramsWriteOncePerNewTime)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));
    EXPECT_EQ(w.ReportsAfterTicks(), 0);

    Touch(path, 10);
    QTRY_COMPARE_WITH_TIMEOUT(w.reports.load(), 1, 5000);
    // The viewer has not opened it again yet: the same new time once only.
    EXPECT_EQ(w.ReportsAfterTicks(), 1);
    Touch(path, 20);
    QTRY_COMPARE_WITH_TIMEOUT(w.reports.load(), 2, 5000);

    // Opened again at its new time: quiet.
    w.watch.SetFile(path, TimeOf(path));
    EXPECT_EQ(w.ReportsAfterTicks(), 2);
}

TEST(ShownFileWatch, QuietWhileSuspendedOrTheFileIsGone)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));

    // The viewer's own write.
    const platform::FileTime shown = w.watch.Suspend();
    EXPECT_EQ(shown, TimeOf(path));
    EXPECT_EQ(w.watch.GetTime().ticks, 0u);
    Touch(path, 10);
    EXPECT_EQ(w.ReportsAfterTicks(), 0);
    // It wrote nothing after all: the write found later is another's.
    w.watch.Resume(shown);
    QTRY_COMPARE_WITH_TIMEOUT(w.reports.load(), 1, 5000);

    const QString gone = dir.File(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteFile(gone, "two"));
    w.watch.SetFile(gone, TimeOf(gone));
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_EQ(w.ReportsAfterTicks(), 1);
}

TEST(ShownFileWatch, StopsAtOnceAndForGood)
{
    std::atomic<int> reports{0};
    const auto start = std::chrono::steady_clock::now();
    {
        // A tick far longer than a test: the stop must not wait for it.
        CShownFileWatch watch([&] { ++reports; }, 1h);
        EXPECT_FALSE(watch.IsStopped());
        watch.Stop();
        EXPECT_TRUE(watch.IsStopped());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(reports.load(), 0);
}

TEST(ShownFileWatch, ReportsAnotherFileMovedUnderTheNameAtTheSameTime)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("a.jpg"));
    const QString other = dir.File(QStringLiteral("b.jpg"));
    ASSERT_TRUE(WriteFile(path, "one"));
    ASSERT_TRUE(WriteFile(other, "two"));
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-100);
    for (const QString& file : {path, other}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(TimeOf(path), TimeOf(other));
    Watch w;
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(platform::CFileStamp::Of(path));
    EXPECT_EQ(w.ReportsAfterTicks(), 0);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    QDeadlineTimer deadline(10000);
    while (w.reports.load() == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    ASSERT_EQ(w.reports.load(), 1);
    // Once for that file, until the viewer opens it again.
    EXPECT_EQ(w.ReportsAfterTicks(), 1);
    w.watch.SetFile(path, TimeOf(path));
    w.watch.SetStamp(platform::CFileStamp::Of(path));
    EXPECT_EQ(w.ReportsAfterTicks(), 1);
}
