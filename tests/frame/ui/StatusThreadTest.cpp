#include "frame/ui/OrvantaDlg.h"

#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::TempDir;

// A FIFO named like a picture is the only picture of the folder: the status
// thread's preview must not wait in it, nor closing the dialog wait for the
// thread. Should anything still open it for reading, a watchdog gives it a
// writer after a while so that the test ends and reports the hang.
TEST(StatusThread, AFifoNamedAsAPictureHoldsNeitherThePreviewNorClosing)
{
    TempDir dir;
    const QString folder = dir.File("fifo");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = folder + QStringLiteral("/pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    CProfile::WriteString(QStringLiteral("DirSelected"), folder);

    std::mutex lock;
    std::condition_variable closed;
    bool done = false;
    std::atomic<bool> hung{false};
    std::thread watchdog([&] {
        std::unique_lock held(lock);
        if (closed.wait_for(held, std::chrono::seconds(30), [&] { return done; }))
            return;
        hung = true;
        while (!closed.wait_for(held, std::chrono::milliseconds(50), [&] { return done; })) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    testing_support::WarningCatcher warnings;
    {
        COrvantaDlg dialog(QString(), nullptr);
        dialog.show();
        EXPECT_EQ(dialog.GetCurrentFolder(), folder);
        // Long enough for the status thread to pick the folder's one picture.
        QTest::qWait(2500);
        dialog.close();
    }
    {
        std::lock_guard held(lock);
        done = true;
    }
    closed.notify_all();
    watchdog.join();
    EXPECT_FALSE(hung);
    // Closing did not have to leave the thread behind either.
    for (const QString& warning : warnings.Warnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("status thread"))) << warning.toStdString();
}
