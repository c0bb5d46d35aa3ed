#include "platform/FolderWatcher.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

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
