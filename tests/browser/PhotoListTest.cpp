#include "browser/PhotoList.h"

#include "platform/Beep.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <condition_variable>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

void Touch(const QString& path)
{
    ASSERT_TRUE(WriteFile(path, {}));
}

QStringList Names(const CPhotoList& list)
{
    QStringList names;
    for (int i = 1; i <= list.GetCount(); ++i)
        names << list.GetFileName(i);
    return names;
}

// A folder of count pictures p1.jpg .. pN.jpg, loaded with the picture filter.
void LoadNumbered(const TempDir& dir, CPhotoList& list, int count)
{
    for (int i = 1; i <= count; ++i)
        Touch(dir.File(QStringLiteral("p%1.jpg").arg(i)));
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
}

} // namespace

TEST(PhotoList, LoadsPicturesInNaturalOrderAndSkipsOthers)
{
    TempDir dir;
    for (const char* name :
         {"b.jpg", "a10.jpg", "a9.jpg", "a9.CR2", "notes.txt", "README", "x.xyz", "trailing."})
        Touch(dir.File(QString::fromLatin1(name)));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(Names(list), QStringList({"a9.CR2", "a9.jpg", "a10.jpg", "b.jpg"}));
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(list.GetCurrentPath(), dir.File("a9.CR2"));
}

TEST(PhotoList, EmptyOrMissingFolderGivesEmptyList)
{
    TempDir dir;
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.File("missing"));
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurrent(), 0);
}

TEST(PhotoList, FontFilesGoToTheFontList)
{
    TempDir dir;
    Touch(dir.File("IMG.TTF"));
    Touch(dir.File("a.jpg"));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    QStringList fonts;
    ASSERT_TRUE(list.Load(&fonts));
    EXPECT_EQ(fonts, QStringList({"IMG.TTF"}));
    EXPECT_EQ(Names(list), QStringList({"a.jpg"}));
}

TEST(PhotoList, MarksSurviveReloadByFileName)
{
    TempDir dir;
    for (const char* name : {"a9.jpg", "a10.jpg"})
        Touch(dir.File(QString::fromLatin1(name)));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    list.Load();
    list.SetMark(1, 1);
    list.Load();
    EXPECT_EQ(list.GetMark(1), 1u);
    EXPECT_EQ(list.GetMark(2), 0u);
    ASSERT_TRUE(QFile::rename(dir.File("a9.jpg"), dir.File("a11.jpg")));
    list.Load();
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST(PhotoList, MarksBelongToTheirFolder)
{
    TempDir first;
    TempDir second;
    for (const TempDir* dir : {&first, &second}) {
        for (const char* name : {"auto-1.jpg", "auto-2.jpg", "auto-3.jpg"})
            Touch(dir->File(QString::fromLatin1(name)));
    }
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(first.Path());
    ASSERT_TRUE(list.Load());
    list.SetMark(2, 1);
    list.SetMark(3, 1);
    // Another folder with the same names starts with none marked.
    list.WatchFolder(second.Path());
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetSelectedCount(), 0);
    list.SetMark(1, 1);
    // Back in the first folder: its own marks were not carried there either.
    list.WatchFolder(first.Path());
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

// A dialog's choice, made on a copy of the list, finds its pictures by name
// in the list as a re-read left it: never the picture that came to stand
// at the old position, never one of another folder of the same names.
TEST(PhotoList, AChoiceOnAnEarlierCopyFindsItsPicturesByName)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 8);
    const CPhotoList::Contents contents = list.GetContents();
    std::vector<unsigned> ticked(contents.marks.size(), 0);
    ticked[6] = ticked[7] = 1; // p7, p8
    // Another program adds p0 before them and takes p5 away; the list is read again.
    Touch(dir.File(QStringLiteral("p0.jpg")));
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("p5.jpg"))));
    ASSERT_TRUE(list.Load());
    list.SetMark(1, 1); // p0, which the copy never held

    EXPECT_EQ(list.GetFileName(list.IndexNow(contents, 7)), QStringLiteral("p7.jpg"));
    EXPECT_EQ(list.IndexNow(contents, 5), 0) << "p5 is gone";
    EXPECT_EQ(list.IndexNow(contents, 0), 0);
    EXPECT_EQ(list.IndexNow(contents, 9), 0);
    // Taken away after the read: the list still holds p6, its file is gone.
    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("p6.jpg"))));
    EXPECT_EQ(list.IndexNow(contents, 6), 0) << "p6 is gone, though not read again";
    list.SetMarksNow(contents, ticked);
    QStringList marked;
    for (int i = 1; i <= list.GetCount(); ++i)
        if (list.GetMark(i))
            marked << list.GetFileName(i);
    EXPECT_EQ(marked, QStringList({"p0.jpg", "p7.jpg", "p8.jpg"}));

    TempDir other;
    CPhotoList elsewhere;
    LoadNumbered(other, elsewhere, 8);
    list.WatchFolder(other.Path());
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.IndexNow(contents, 7), 0) << "p7 of another folder";
    list.SetMarksNow(contents, ticked);
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

// The shown types set anew count from the next read: until then the list
// says how it was read, RAW files as pictures of their own or not.
TEST(PhotoList, ShownTypesChangedCountFromTheNextRead)
{
    TempDir dir;
    Touch(dir.File(QStringLiteral("A.jpg")));
    Touch(dir.File(QStringLiteral("A.dng")));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.ListsRawAsPictures());
    list.SetExtensionFilter({QStringLiteral("jpg")});
    EXPECT_TRUE(list.ListsRawAsPictures());
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(list.ListsRawAsPictures());
    EXPECT_EQ(Names(list), QStringList({"A.jpg"}));
    // One RAW type admitted for a file opened by name is no rule for all.
    list.AddExtension(QStringLiteral("dng"));
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_FALSE(list.ListsRawAsPictures());
}

TEST(PhotoList, RefreshFindsTheSameFileOrReportsWhatHappened)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    list.SetCurrent(2);
    EXPECT_EQ(list.Refresh(), 1);
    EXPECT_EQ(list.GetCurrent(), 2);
    QFile::remove(dir.File("p2.jpg"));
    EXPECT_EQ(list.Refresh(), 2);
    EXPECT_EQ(list.GetCurrent(), 1);
    QFile::remove(dir.File("p1.jpg"));
    QFile::remove(dir.File("p3.jpg"));
    EXPECT_EQ(list.Refresh(), 0);
}

TEST(PhotoList, PageStepsByFiveBelowSixtyPicturesAndByATenthFromThere)
{
    struct Case
    {
        int count;
        int start;
        bool forward;
        int expected;
        int result;
    };
    const Case cases[] = {
        {59, 1, true, 6, 1},  {60, 1, true, 7, 1},  {250, 1, true, 26, 1}, {10, 3, false, 1, 1},
        {10, 8, true, 10, 1}, {10, 1, false, 1, 0}, {10, 10, true, 10, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CPhotoList list;
        LoadNumbered(dir, list, c.count);
        list.SetCurrent(c.start);
        platform::ResetBeepCount();
        const int result = c.forward ? list.PageNext() : list.PagePrev();
        EXPECT_EQ(result, c.result) << c.count << " from " << c.start;
        EXPECT_EQ(list.GetCurrent(), c.expected) << c.count << " from " << c.start;
        // At an end the single step beeps and the page step beeps again.
        EXPECT_EQ(platform::BeepCount(), c.result == 0 ? 2 : 0);
    }
}

TEST(PhotoList, FirstAndLastReportTheEndsAndTheEmptyList)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    platform::ResetBeepCount();
    EXPECT_EQ(list.GoFirst(), CPhotoList::kNoMove);
    EXPECT_EQ(platform::BeepCount(), 1);
    EXPECT_EQ(list.GoLast(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrent(), 3);

    TempDir empty;
    CPhotoList none;
    none.SetPictureFilter();
    none.WatchFolder(empty.Path());
    none.Load();
    EXPECT_EQ(none.GoFirst(), CPhotoList::kNothing);
    EXPECT_EQ(none.GoNext(), CPhotoList::kNothing);
}

TEST(PhotoList, NextSkipsFilesDeletedMeanwhileWithoutReloading)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 6);
    for (int i : {2, 3, 4})
        QFile::remove(dir.File(QStringLiteral("p%1.jpg").arg(i)));
    EXPECT_EQ(list.GoNext(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p5.jpg"));
    EXPECT_EQ(list.GetCount(), 6); // no reload: the watcher was not asked for

    // Every later file and the current one gone: the last existing earlier one.
    QFile::remove(dir.File("p5.jpg"));
    QFile::remove(dir.File("p6.jpg"));
    EXPECT_EQ(list.GoNext(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p1.jpg"));
    platform::ResetBeepCount();
    EXPECT_EQ(list.GoNext(), CPhotoList::kNoMove);
    EXPECT_EQ(platform::BeepCount(), 1);
}

TEST(PhotoList, FileAddedWhileWatchingAppearsAtTheNextStep)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    std::mutex mutex;
    std::condition_variable reported;
    list.SetChangeHandler([&] {
        std::lock_guard lock(mutex);
        reported.notify_all();
    });
    list.StartWatching();
    ASSERT_TRUE(list.IsWatching());
    Touch(dir.File("p2a.jpg"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            reported.wait_for(lock, std::chrono::seconds(10), [&] { return list.IsChanged(); }));
    }
    EXPECT_EQ(list.GoNext(), CPhotoList::kMoved);
    EXPECT_FALSE(list.IsChanged());
    EXPECT_EQ(Names(list), QStringList({"p1.jpg", "p2.jpg", "p2a.jpg", "p3.jpg"}));
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p2.jpg"));
    EXPECT_EQ(list.GoNext(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p2a.jpg"));
    EXPECT_TRUE(list.StopWatching());
    EXPECT_FALSE(list.IsWatching());
}

// Another program removes p2 and moves p3 under its name; the step taken
// right after, before the watcher has handed the notices on, goes by the
// folder as it is now: two pictures, the second the file now called p2.
TEST(PhotoList, AStepRightAfterAnotherProgramsChangeSeesIt)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    list.StartWatching();
    ASSERT_TRUE(QFile::remove(dir.File("p2.jpg")));
    ASSERT_TRUE(QFile::rename(dir.File("p3.jpg"), dir.File("p2.jpg")));
    EXPECT_EQ(list.GoNext(), CPhotoList::kMoved);
    EXPECT_EQ(Names(list), QStringList({"p1.jpg", "p2.jpg"}));
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_TRUE(list.StopWatching());
}

TEST(PhotoList, RemovingAnEarlierEntryKeepsTheCurrentPicture)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 4);
    list.SetCurrent(4);
    EXPECT_EQ(list.RemoveEntry(1), 0);
    EXPECT_EQ(list.GetCurrent(), 3);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p4.jpg"));
    EXPECT_EQ(list.RemoveEntry(3 + 1), 0); // out of range: nothing happens
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(PhotoList, RemovingTheCurrentEntryMovesToAnExistingNeighbour)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    list.SetCurrent(2);
    QFile::remove(dir.File("p2.jpg"));
    QFile::remove(dir.File("p3.jpg"));
    EXPECT_EQ(list.RemoveCurrentEntry(), 1);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p1.jpg"));
    QFile::remove(dir.File("p1.jpg"));
    platform::ResetBeepCount();
    EXPECT_EQ(list.RemoveEntry(1), 2);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_EQ(platform::BeepCount(), 1);
}

TEST(PhotoList, NamesThatDifferInCaseAreTwoPicturesBothReachable)
{
    TempDir dir;
    Touch(dir.File("IMG.jpg"));
    Touch(dir.File("img.jpg"));
    Touch(dir.File("z.jpg"));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    list.Load();
    ASSERT_TRUE(list.FindEntry("img", "jpg"));
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("img.jpg"));
    ASSERT_TRUE(list.FindEntry("IMG", "jpg"));
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("IMG.jpg"));
    // Only the exact name is the picture: no other spelling stands in for it.
    EXPECT_FALSE(list.FindEntry("Img", "jpg"));
    EXPECT_FALSE(list.FindEntry("img", "JPG"));
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("IMG.jpg"));
    EXPECT_EQ(list.FindIndex(QStringLiteral("img.jpg")), list.GetCurrent() == 1 ? 2 : 1);
    EXPECT_EQ(list.FindIndex(QStringLiteral("Img.jpg")), 0);
    // Side by side in the order, each is a step of its own.
    ASSERT_TRUE(list.FindEntry("z", "jpg"));
    QStringList visited{list.GetCurrentFileName()};
    while (list.GoPrev() == CPhotoList::kMoved)
        visited << list.GetCurrentFileName();
    EXPECT_EQ(visited.size(), 3) << visited.join(u' ').toStdString();
    EXPECT_TRUE(visited.contains("IMG.jpg") && visited.contains("img.jpg"));
}

TEST(PhotoList, MarkedNavigationAnswersByTheCurrentMark)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 5);
    EXPECT_EQ(list.GoNextSelected(), CPhotoList::kNothing);
    EXPECT_EQ(list.GoFirstSelected(), CPhotoList::kNothing);
    list.SetMark(2, 1);
    list.SetMark(4, 1);
    EXPECT_EQ(list.GoNextSelected(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrent(), 2);
    EXPECT_EQ(list.GoNextSelected(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrent(), 4);
    EXPECT_EQ(list.GoNextSelected(), CPhotoList::kNoMove); // current is marked
    list.SetCurrent(5);
    EXPECT_EQ(list.GoNextSelected(), CPhotoList::kNothing); // current is not
    EXPECT_EQ(list.GoFirstSelected(), CPhotoList::kMoved);
    EXPECT_EQ(list.GoFirstSelected(), CPhotoList::kNoMove);
    EXPECT_EQ(list.GoNearestUnselected(), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrent(), 3);
}

TEST(PhotoList, CloneCopiesTheSelectionIntoANewFolder)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    list.SetMark(1, 1);
    list.SetMark(3, 1);
    const QString target = dir.File("copies");
    std::unique_ptr<CPhotoList> clone = list.CloneToFolder(target, true, false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(Names(*clone), QStringList({"p1.jpg", "p3.jpg"}));
    EXPECT_EQ(clone->GetSelectedCount(), 0);
    EXPECT_EQ(clone->GetFolder(), target);
    EXPECT_TRUE(QFile::exists(target + "/p3.jpg"));
    EXPECT_FALSE(QFile::exists(target + "/p2.jpg"));

    std::unique_ptr<CPhotoList> same = list.CloneToFolder({}, false, true);
    ASSERT_TRUE(same);
    EXPECT_EQ(Names(*same), QStringList({"p1.jpg"}));
    EXPECT_EQ(same->GetFolder(), dir.Path());
    EXPECT_FALSE(list.CloneToFolder(dir.File("no/such/parent"), false, false));
}

TEST(PhotoList, RandomEntryComesFromTheFolder)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 4);
    QString folder, name, ext;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(list.PickRandomEntry(folder, name, ext));
        EXPECT_EQ(folder, dir.Path());
        EXPECT_TRUE(QFile::exists(dir.File(name + "." + ext)));
        EXPECT_EQ(list.GetBaseName(list.GetRandomIndex()), name);
    }
}

// The main dialog's status thread draws its preview from the list the viewer
// browses: a draw that finds its file gone reads the folder again, and the
// picture the viewer shows stays current.
TEST(PhotoList, ADrawThatReadsTheFolderAgainKeepsTheCurrentPicture)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 12);
    list.SetCurrent(10);
    for (int i = 2; i <= 12; ++i) {
        if (i != 10) {
            ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("p%1.jpg").arg(i))));
        }
    }
    QString folder, name, ext;
    // Most draws land on a file that is gone; the first of them reads the folder.
    for (int i = 0; i < 100 && list.GetCount() == 12; ++i) {
        ASSERT_TRUE(list.PickRandomEntry(folder, name, ext));
    }
    ASSERT_EQ(list.GetCount(), 2) << "no draw read the folder again";
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p10.jpg"));
    EXPECT_EQ(list.GetCurrent(), 2);
}

TEST(PhotoList, NamesTheLocaleHoldsEqualAreStillTwoPictures)
{
    // The precomposed and the decomposed é are two files here, though the
    // locale's comparison calls them equal.
    TempDir dir;
    const QString composed = QString::fromUtf16(u"caf\u00e9");
    const QString decomposed = QString::fromUtf16(u"cafe\u0301");
    Touch(dir.File(composed + ".jpg"));
    Touch(dir.File(decomposed + ".jpg"));
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.GetBaseName(1), list.GetBaseName(2));
    ASSERT_TRUE(list.FindEntry(decomposed, "jpg"));
    EXPECT_EQ(list.GetCurrentBaseName(), decomposed);
}

TEST(PhotoList, APictureAddedWhileWatchingIsFoundByItsInitial)
{
    TempDir dir;
    CPhotoList list;
    LoadNumbered(dir, list, 3);
    list.SetCurrent(2);
    list.StartWatching();
    Touch(dir.File("zebra.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.IsChanged(); }, 10000));
    EXPECT_EQ(list.FindNextByInitial('Z'), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("zebra.jpg"));
    // The search went on from the picture that was current, found again by name.
    Touch(dir.File("p2b.jpg"));
    list.SetCurrent(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.IsChanged(); }, 10000));
    EXPECT_EQ(list.FindNextByInitial('P'), CPhotoList::kMoved);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p2b.jpg"));
    list.StopWatching();
}
