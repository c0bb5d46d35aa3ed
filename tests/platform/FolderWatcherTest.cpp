#include "platform/FolderWatcher.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

using platform::CFolderWatcher;
using testing_support::TempDir;

namespace {

// The folders a watcher told of, in order.
class Heard
{
public:
    std::function<void(const QString&)> Handler()
    {
        return [this](const QString& folder) {
            std::lock_guard lock(m_lock);
            m_folders << folder;
        };
    }
    QStringList Folders() const
    {
        std::lock_guard lock(m_lock);
        return m_folders;
    }
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_folders.clear();
    }

private:
    mutable std::mutex m_lock;
    QStringList m_folders;
};

} // namespace

// A change is unhandled from the kernel's notice until the handler has run:
// at once after the change, not once the burst has gathered, and all the
// while its handler runs (held here, so that no timing decides).
TEST(FolderWatcher, AChangeIsUnhandledUntilItsHandlerHasRun)
{
    TempDir dir;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    CFolderWatcher watcher;
    // Before the watcher goes, its thread must leave the handler.
    const auto letGo = qScopeGuard([&] {
        if (released.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            release.set_value();
    });
    ASSERT_TRUE(watcher.Start([&](const QString&) {
        entered = true;
        released.wait();
    }));
    ASSERT_TRUE(watcher.Watch(dir.Path()));
    EXPECT_FALSE(watcher.HasUnhandledNotices());
    ASSERT_TRUE(testing_support::WriteFile(dir.File("a.jpg"), "a"));
    EXPECT_TRUE(watcher.HasUnhandledNotices());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
    EXPECT_TRUE(watcher.HasUnhandledNotices());
    release.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.HasUnhandledNotices(); }, 10000));
    watcher.Stop();
    EXPECT_FALSE(watcher.HasUnhandledNotices());
}

TEST(FolderWatcher, ATreesWatchTellsWhichFolderGainedOrLostASubfolder)
{
    TempDir dir;
    QDir root(dir.Path());
    ASSERT_TRUE(root.mkpath("one"));
    ASSERT_TRUE(root.mkpath("two"));
    Heard heard;
    CFolderWatcher watcher;
    ASSERT_TRUE(watcher.Start(heard.Handler(), CFolderWatcher::Names::Subfolders));
    ASSERT_TRUE(watcher.Watch(dir.File("one")));
    ASSERT_TRUE(watcher.Watch(dir.File("two")));
    EXPECT_FALSE(watcher.Watch(dir.File("missing")));

    // Pictures come and go unheard; a link may lead to a folder, so it is heard.
    ASSERT_TRUE(testing_support::WriteFile(dir.File("one/p.jpg"), {}));
    ASSERT_TRUE(QFile::remove(dir.File("one/p.jpg")));
    ASSERT_TRUE(root.mkdir("two/new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.Folders().isEmpty(); }, 10000));
    EXPECT_EQ(heard.Folders(), QStringList{dir.File("two")});
    heard.Clear();
    ASSERT_TRUE(QFile::link(dir.File("two"), dir.File("one/to-two")));
    ASSERT_TRUE(root.rename("two/new", "two/renamed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.Folders().size() >= 2; }, 10000));
    QStringList folders = heard.Folders();
    folders.removeDuplicates();
    folders.sort();
    EXPECT_EQ(folders, (QStringList{dir.File("one"), dir.File("two")}));

    // Unwatched, a folder is no longer heard of.
    heard.Clear();
    watcher.Unwatch(dir.File("one"));
    ASSERT_TRUE(root.mkdir("one/unheard"));
    ASSERT_TRUE(root.rmdir("two/renamed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.Folders().isEmpty(); }, 10000));
    EXPECT_EQ(heard.Folders(), QStringList{dir.File("two")});
    watcher.Stop();
    EXPECT_FALSE(watcher.IsRunning());
}

// A run that moves many pictures into a watched folder is a burst of new
// names: only a link among them is heard.
TEST(FolderWatcher, ATreesWatchHearsTheOneLinkInABurstOfPictures)
{
    TempDir dir;
    QDir root(dir.Path());
    for (const char* folder : {"album", "card", "other"})
        ASSERT_TRUE(root.mkpath(folder));
    constexpr int kPictures = 300;
    const auto name = [](const char* folder, int i) {
        return QStringLiteral("%1/p%2.jpg").arg(folder).arg(i, 3, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < kPictures; ++i)
        ASSERT_TRUE(testing_support::WriteFile(dir.File(name("card", i)), {}));
    Heard heard;
    CFolderWatcher watcher;
    ASSERT_TRUE(watcher.Start(heard.Handler(), CFolderWatcher::Names::Subfolders));
    ASSERT_TRUE(watcher.Watch(dir.File("album")));
    ASSERT_TRUE(watcher.Watch(dir.File("other")));
    const auto moveAll = [&](const char* from, const char* to, bool link) {
        for (int i = 0; i < kPictures; ++i) {
            ASSERT_TRUE(root.rename(name(from, i), name(to, i)));
            if (link && i == kPictures / 2) {
                ASSERT_TRUE(QFile::link(dir.File("other"), dir.File("album/to-other")));
            }
        }
    };

    // The notices come in order: once the folder made after the burst is
    // heard of, the burst has been taken.
    moveAll("card", "album", false);
    ASSERT_TRUE(root.mkdir("other/after-the-pictures"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.Folders().isEmpty(); }, 10000));
    EXPECT_EQ(heard.Folders(), QStringList{dir.File("other")});

    heard.Clear();
    moveAll("album", "card", false);
    moveAll("card", "album", true);
    ASSERT_TRUE(root.mkdir("other/after-the-link"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return heard.Folders().contains(dir.File("other")); }, 10000));
    EXPECT_TRUE(heard.Folders().contains(dir.File("album")))
        << heard.Folders().join(u' ').toStdString();
}
