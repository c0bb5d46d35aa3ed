#include "viewer/ShownFile.h"

#include "browser/PhotoList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <functional>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const QDateTime kTime = QDateTime::fromSecsSinceEpoch(1700000000);

// Gives the file the one time every file of these tests has.
void SetTime(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(kTime, QFileDevice::FileModificationTime));
}

void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(WriteFile(path, bytes));
    SetTime(path);
}

CShownFile Shown(const TempDir& dir, const QString& name)
{
    CShownFile shown;
    shown.folder = dir.Path();
    shown.name = name;
    shown.ext = QStringLiteral("jpg");
    shown.stamp = platform::CFileStamp::Of(shown.Path());
    return shown;
}

} // namespace

TEST(ShownFile, IsTheFileDecodedOnlyWhileNothingReplacedIt)
{
    // What another program may do to the shown file, all under the same
    // modification time, and whether the file is still the one shown.
    struct Case
    {
        const char* what;
        std::function<void(const TempDir&)> change;
        bool stillShown;
    };
    const Case cases[] = {
        {"nothing", [](const TempDir&) {}, true},
        {"removed", [](const TempDir& d) { ASSERT_TRUE(QFile::remove(d.File("a.jpg"))); }, false},
        {"another moved over it",
         [](const TempDir& d) {
             Write(d.File("e.jpg"), "other");
             ASSERT_TRUE(QFile::remove(d.File("a.jpg")));
             ASSERT_TRUE(QFile::rename(d.File("e.jpg"), d.File("a.jpg")));
         },
         false},
        {"grown in place", [](const TempDir& d) { Write(d.File("a.jpg"), "shown, and more"); },
         false},
        {"renamed away",
         [](const TempDir& d) { ASSERT_TRUE(QFile::rename(d.File("a.jpg"), d.File("b.jpg"))); },
         false},
        {"rewritten in place at its size, its times put back",
         [](const TempDir& d) {
             ASSERT_TRUE(testing_support::RewriteKeepingTimes(d.File("a.jpg"), "SHOWN"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Write(dir.File("a.jpg"), "shown");
        const CShownFile shown = Shown(dir, QStringLiteral("a"));
        ASSERT_TRUE(shown.stamp.exists);
        c.change(dir);
        EXPECT_EQ(shown.IsStillOnDisk(), c.stillShown);
    }
}

TEST(ShownFile, ARenamedFileIsFoundUnderItsNewNameAndNoOtherIs)
{
    TempDir dir;
    Write(dir.File("m2.jpg"), "shown");
    Write(dir.File("m3.jpg"), "shown"); // the same bytes and time: another file still
    const CShownFile shown = Shown(dir, QStringLiteral("m2"));
    // The rename gives the file a change time of its own.
    ASSERT_TRUE(testing_support::WaitPastChangeTime(dir.File("m2.jpg")));
    ASSERT_TRUE(QFile::rename(dir.File("m2.jpg"), dir.File("m9.jpg")));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    const int found = FindRenamedEntry(list, shown);
    ASSERT_GT(found, 0);
    EXPECT_EQ(list.GetFileName(found), QStringLiteral("m9.jpg"));

    // Gone for good: nothing stands in for it.
    ASSERT_TRUE(QFile::remove(dir.File("m9.jpg")));
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(FindRenamedEntry(list, shown), 0);
}
