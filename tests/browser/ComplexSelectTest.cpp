/*
 * Runs CComplexSelect on real folders and checks which pictures end up marked, by date, time,
 * picture information, typed names and saved selections. Folder writes the files, loads them into
 * a CPhotoList and reads the marks back as one string, so Add comes before Load and Load before
 * Mark or Apply. The relation in the parameters says how a match combines with the marks already
 * set. A refused Apply returns false with a message and, where checked, leaves the marks as they
 * were. The SelectionFile tests cover the file in which selections are kept.
 */
#include "browser/ComplexSelect.h"
#include "base/MessageBoxCodes.h"
#include "browser/PhotoList.h"
#include "browser/SelectionFile.h"
#include "support/ExifJpeg.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace complex_select;
using testing_support::TempDir;
using testing_support::WriteExifJpeg;
using testing_support::WriteFile;

namespace {

// A folder of pictures with the given names (files of one byte unless a
// date taken is given) loaded into a photo list.
struct Folder
{
    // Declared before the list, so the list that watches this directory is destroyed first.
    TempDir dir;
    CPhotoList list;

    void Add(const QString& name, const QByteArray& dateTaken = {}, const QByteArray& model = {},
             const QByteArray& software = {})
    {
        const QString path = dir.File(name + QStringLiteral(".jpg"));
        // With neither date nor model the file is a single byte with no Exif in it. Software is
        // written only together with one of the other two.
        if (dateTaken.isEmpty() && model.isEmpty())
            ASSERT_TRUE(WriteFile(path, "x"));
        else
            ASSERT_TRUE(WriteExifJpeg(path, dateTaken, model, software));
    }
    // Filter and folder have to be set before the list is read. The current picture is numbered
    // from 1 and is the reference for selecting by time.
    void Load(int current = 1)
    {
        list.SetPictureFilter();
        list.WatchFolder(dir.Path());
        ASSERT_TRUE(list.Load());
        list.SetCurrent(current);
    }
    // Gives the base names in list order, joined by commas, so the expected strings check the
    // order of the list as well.
    QString Marked() const
    {
        QStringList names;
        for (int i = 1; i <= list.GetCount(); ++i)
            if (list.GetMark(i))
                names << list.GetBaseName(i);
        return names.join(u',');
    }
    // Sets the marks to exactly these names: a picture not named loses its mark.
    void Mark(const QStringList& names)
    {
        for (int i = 1; i <= list.GetCount(); ++i)
            list.SetMark(i, names.contains(list.GetBaseName(i)));
    }
    // Builds new facts for each call, so nothing read from the files earlier can carry over. The
    // message is handed out after success as well as after failure.
    bool Apply(const ComplexSelectParams& params, QString* message = nullptr,
               std::function<bool(const QString&)> confirm = {})
    {
        CPictureFacts facts(list);
        CComplexSelect select(list, facts);
        select.SetConfirm(std::move(confirm));
        const bool done = select.Apply(params);
        if (message)
            *message = select.Message();
        return done;
    }
};

// The default relation starts a new selection, so marks from an earlier step do not survive unless
// a test asks for another relation.
ComplexSelectParams Params(int mode, int relation = kRelationReselect)
{
    ComplexSelectParams params;
    params.mode = mode;
    params.relation = relation;
    return params;
}

} // namespace

TEST(ComplexSelect, ByDateTakesTheWholeLastDayAndAnOpenEnd)
{
    Folder f;
    f.Add(QStringLiteral("a"), "2008:04:30 23:59:59");
    f.Add(QStringLiteral("b"), "2008:05:01 00:00:00");
    f.Add(QStringLiteral("c"), "2008:05:01 23:59:59");
    f.Add(QStringLiteral("d"), "2008:05:02 00:00:00");
    f.Add(QStringLiteral("e")); // no date taken: never matches
    // This file holds no Exif, so the date in its name is what makes it match.
    f.Add(QStringLiteral("2008-05-01+0001"));
    f.Load();
    ComplexSelectParams params = Params(kModeByDate);
    // The times of day are deliberately the wrong way round, 15:00 to 08:00: only the days count.
    // So b at midnight and c at 23:59:59 are in, while a, one second before the day, and d, one
    // second after it, are out.
    params.from = COleDateTime(2008, 5, 1, 15, 0, 0);
    params.to = COleDateTime(2008, 5, 1, 8, 0, 0);
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0001,b,c"));

    // The second date before the first: everything dated from the first on.
    params.to = COleDateTime(2008, 4, 1, 0, 0, 0);
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0001,b,c,d"));
}

// What the dialog read of the pictures when it opened follows each file: a
// list read again meanwhile (a picture added before the others, one written
// anew with another date) marks every picture by its own date.
TEST(ComplexSelect, ByDateAfterAReReadMarksEachPictureByItsOwnDate)
{
    Folder f;
    f.Add(QStringLiteral("d1"), "2008:05:01 10:00:00");
    f.Add(QStringLiteral("d2"), "2008:05:01 11:00:00");
    f.Add(QStringLiteral("d3"), "2008:05:02 10:00:00");
    f.Add(QStringLiteral("d4"), "2008:05:02 11:00:00");
    f.Load(3);
    // One facts object serves both calls here, unlike in Folder::Apply, because the test is about
    // what it remembers.
    CPictureFacts facts(f.list);
    CComplexSelect select(f.list, facts);
    ComplexSelectParams params = Params(kModeByDate);
    params.from = COleDateTime(2008, 5, 2, 0, 0, 0);
    params.to = params.from;
    ASSERT_TRUE(select.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("d3,d4"));

    // The new c sorts first and moves the others down by one, and d4 changes to the first day.
    // Facts kept by position would mark numbers 3 and 4, now d2 and d3; kept by file they give c
    // and d3.
    f.Add(QStringLiteral("c"), "2008:05:02 09:00:00");
    f.Add(QStringLiteral("d4"), "2008:05:01 12:00:00");
    ASSERT_EQ(f.list.Refresh(), 1);
    ASSERT_TRUE(select.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("c,d3"));
}

TEST(ComplexSelect, ByTimeFollowsTheChainToTheFirstGapBothWays)
{
    Folder f;
    f.Add(QStringLiteral("p1"), "2008:05:01 09:00:00");
    f.Add(QStringLiteral("p2"), "2008:05:01 09:40:00"); // gap of 40 minutes before p3
    f.Add(QStringLiteral("p3"), "2008:05:01 10:20:00");
    f.Add(QStringLiteral("p4"), "2008:05:01 10:34:00");
    f.Add(QStringLiteral("p5"), "2008:05:01 10:49:00"); // current
    f.Add(QStringLiteral("p6"), "2008:05:01 11:04:29"); // 15.5 minutes rounds to 15
    f.Add(QStringLiteral("p7"), "2008:05:01 11:30:00"); // gap
    f.Add(QStringLiteral("p8"), "2008:05:01 11:31:00"); // close to p7 only
    f.Load(5);
    f.Mark({QStringLiteral("p1"), QStringLiteral("p8")});
    ComplexSelectParams params = Params(kModeByTime, kRelationUnion);
    // From p5 the chain goes back over 15 minutes to p4 and 14 to p3, and the 40 before that end
    // it. Forwards p6 is within the limit, but p7 is about 25 minutes later, so p8 is not reached
    // either. The union keeps the marks p1 and p8 had.
    params.minutes = 15;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("p1,p3,p4,p5,p6,p8"));

    // The same chain without the union drops p1 and p8.
    params.relation = kRelationReselect;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("p3,p4,p5,p6"));

    // The widest gap is 40 minutes, so with 45 the chain runs through the whole list.
    params.minutes = 45;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("p1,p2,p3,p4,p5,p6,p7,p8"));
}

TEST(ComplexSelect, ByTimeWithoutAReferenceMarksOnlyTheCurrentPicture)
{
    Folder f;
    f.Add(QStringLiteral("p1"), "2008:05:01 09:00:00");
    f.Add(QStringLiteral("p2"));
    // The current picture has no date taken, so there is nothing to measure p1 against.
    f.Load(2);
    ASSERT_TRUE(f.Apply(Params(kModeByTime)));
    EXPECT_EQ(f.Marked(), QStringLiteral("p2"));
}

TEST(ComplexSelect, ByInformationWithEachRelation)
{
    Folder f;
    f.Add(QStringLiteral("west_lake"), "2008:05:01 09:00:00", "Canon EOS 5D", "Photoshop CS3");
    f.Add(QStringLiteral("WEST_gate"), "2008:05:01 09:00:00", "NIKON D70", "GIMP 2.10");
    f.Add(QStringLiteral("east_lake"));
    f.Load();

    QString message;
    ComplexSelectParams params = Params(kModeByInfo);
    params.infoKind = kInfoModel;
    // An empty search text is refused with a message, not taken as matching everything.
    EXPECT_FALSE(f.Apply(params, &message));
    EXPECT_EQ(message, QStringLiteral("请输入需要选中图片的相机型号信息！"));

    // The text may stand anywhere in the model and in any case: "eos" finds "Canon EOS 5D".
    params.infoText = QStringLiteral("eos");
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("west_lake"));
    params.infoKind = kInfoSoftware;
    params.infoText = QStringLiteral("gimp");
    params.relation = kRelationUnion;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("WEST_gate,west_lake"));
    // Each file here is a jpg, so excluding that type takes every mark away.
    params.infoKind = kInfoType;
    params.infoText = QStringLiteral("JPG");
    params.relation = kRelationExclude;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QString());

    // Intersect keeps only the selected pictures whose names hold the text.
    f.Mark({QStringLiteral("west_lake"), QStringLiteral("east_lake")});
    // WEST_gate matches too but was not marked, and east_lake was marked but does not match; only
    // west_lake is both.
    params.infoKind = kInfoName;
    params.infoText = QStringLiteral("West");
    params.relation = kRelationIntersect;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("west_lake"));
}

TEST(ComplexSelect, SequenceEntriesArePaddedToTheirOwnWidth)
{
    Folder f;
    f.Add(QStringLiteral("2008-05-01+0003"));
    f.Add(QStringLiteral("2008-05-01+0005"));
    f.Add(QStringLiteral("2008-05-01+0007"));
    f.Add(QStringLiteral("2008-05-01+0009"));
    f.Add(QStringLiteral("2008-05-01+0017"));
    f.Add(QStringLiteral("IMG_7"));
    f.Load();
    ComplexSelectParams params = Params(kModeByNames);
    // A number matches as a whole, however many zeros are typed and with blanks around it ignored.
    // 0017 and IMG_7 also end in 7 but are not taken.
    for (const char* entry : {"7", "07", "0007", " 0007\t"}) {
        params.entriesText = QString::fromLatin1(entry);
        ASSERT_TRUE(f.Apply(params));
        EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0007")) << entry;
    }
    // One entry a line, and the kinds may be mixed: a number, then a file name with its extension,
    // in any case.
    params.entriesText = QStringLiteral("17\nimg_7.JPG");
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0017,IMG_7"));

    // No entry matches as a whole: the line is read as a list.
    params.entriesText = QStringLiteral("3，5,9");
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0003,2008-05-01+0005,2008-05-01+0009"));

    QString message;
    params.entriesText = QStringLiteral(" \n\t");
    EXPECT_FALSE(f.Apply(params, &message));
    EXPECT_EQ(message, QStringLiteral("请输入待选中图片的序号或文件名！"));
    // The refused call left the marks of the step before.
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0003,2008-05-01+0005,2008-05-01+0009"));
}

// A name as a picture spells it finds that picture, though another one whose
// name differs only in case comes first ("a" before "A" in the list); a name
// in no picture's case finds the first that reads alike.
TEST(ComplexSelect, ANameFindsThePictureOfItsExactSpellingFirst)
{
    Folder f;
    // Needs a file system that tells case apart; elsewhere A.jpg and a.jpg would be one file.
    for (const char* name : {"A", "a", "B", "b", "c"})
        f.Add(QString::fromLatin1(name));
    f.Load();
    ComplexSelectParams params = Params(kModeByNames);
    const std::pair<const char*, const char*> rows[] = {
        {"a", "a"}, {"A", "A"}, {"a\nA", "a,A"}, {"b.jpg", "b"}, {"C", "c"}};
    for (const auto& [entries, marked] : rows) {
        params.entriesText = QString::fromLatin1(entries);
        ASSERT_TRUE(f.Apply(params));
        EXPECT_EQ(f.Marked(), QString::fromLatin1(marked)) << entries;
    }
}

TEST(ComplexSelect, InOrderSearchFollowsTheWrittenOrder)
{
    // Two runs of numbers in one folder: "in order" tells which 0002 is meant.
    Folder f;
    f.Add(QStringLiteral("2008-05-01+0001"));
    f.Add(QStringLiteral("2008-05-01+0002"));
    f.Add(QStringLiteral("2008-05-02+0001"));
    f.Add(QStringLiteral("2008-05-02+0002"));
    f.Load();
    ComplexSelectParams params = Params(kModeByNames);
    // In order, 2 finds the first 0002, and 1 is then looked for after it, which gives the 0001 of
    // the second day. The repeated 2 adds no picture.
    params.entriesText = QStringLiteral("2\n1\n2");
    params.inOrder = true;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0002,2008-05-02+0001"));
    // Out of order each entry takes its first match from the top, so both come from the first day.
    params.inOrder = false;
    ASSERT_TRUE(f.Apply(params));
    EXPECT_EQ(f.Marked(), QStringLiteral("2008-05-01+0001,2008-05-01+0002"));
}

TEST(ComplexSelect, SavedSelectionsSurviveOverwriteQuestionsAndDeletion)
{
    Folder f;
    // Twelve pictures, so that list order (2 before 10) differs from text order.
    for (int i = 1; i <= 12; ++i)
        f.Add(QStringLiteral("IMG_%1").arg(i));
    f.Load();
    f.Mark({QStringLiteral("IMG_2"), QStringLiteral("IMG_10")});
    ComplexSelectParams save = Params(kModeSave);
    save.saveName = QStringLiteral("西湖");
    ASSERT_TRUE(f.Apply(save));

    // Saving over it asks; No keeps the old one.
    f.Mark({QStringLiteral("IMG_3")});
    save.saveName = QStringLiteral("西湖");
    QStringList asked;
    // Answering no makes Apply return false; the load below then still finds the first selection
    // and not IMG_3.
    EXPECT_FALSE(f.Apply(save, nullptr, [&](const QString& q) {
        asked << q;
        return false;
    }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("选择信息“西湖”已经存在，需要覆盖吗？")});

    ComplexSelectParams load = Params(kModeLoad);
    load.loadName = QStringLiteral("西湖");
    ASSERT_TRUE(f.Apply(load));
    // Saved in list order, loaded in that order although "IMG_10" < "IMG_2" as text.
    EXPECT_EQ(f.Marked(), QStringLiteral("IMG_2,IMG_10"));

    ComplexSelectParams remove = Params(kModeDelete);
    remove.loadName = QStringLiteral("西湖");
    ASSERT_TRUE(f.Apply(remove));
    QString message;
    // Loading a deleted selection fails and leaves the marks alone.
    EXPECT_FALSE(f.Apply(load, &message));
    EXPECT_EQ(message, QStringLiteral("获取选择信息失败！"));
    EXPECT_EQ(f.Marked(), QStringLiteral("IMG_2,IMG_10"));
}

TEST(SelectionFile, HasNoLimitsAndKeepsWhatItDoesNotUse)
{
    TempDir dir;
    const QString path = CSelectionFile::PathOf(dir.Path());
    // A file as Windows writes it: GBK text, CRLF lines, a comment before
    // the first section and more than 64 KB in one section.
    QByteArray bytes = "; kept\r\n[\xce\xf7\xba\xfe]\r\nIMG_1\r\n";
    // Each name takes 29 bytes in GBK, so 5,000 of them come to about 145,000 bytes, well past 64
    // KB.
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("2008-05-01+%1（西湖：断桥）").arg(i, 4, 10, QChar(u'0'));
    ASSERT_TRUE(WriteFile(path, bytes));
    CSelectionFile file(path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.SectionNames(), QStringList{QStringLiteral("西湖")});
    ASSERT_TRUE(file.WriteSection(QStringLiteral("big"), many));
    // More section names than 2,048 characters hold.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(file.WriteSection(
            QStringLiteral("a selection with a rather long name, number %1").arg(i), {"x"}));

    // A second object has to read everything from disk, so nothing held in memory by the first can
    // hide a loss.
    CSelectionFile again(path);
    ASSERT_TRUE(again.Load());
    // Stored as "big" and found as "BIG": section names are looked up without regard to case.
    EXPECT_EQ(again.Section(QStringLiteral("BIG")).value_or(QStringList()), many);
    // The section from the original file, "big" and the 60 long names make 62.
    EXPECT_EQ(again.SectionNames().size(), 62);
    EXPECT_EQ(again.Section(QStringLiteral("西湖")).value_or(QStringList()),
              QStringList{QStringLiteral("IMG_1")});
    EXPECT_TRUE(testing_support::ReadFile(path).startsWith("; kept\r\n"));
}

TEST(SelectionFile, ADamagedFileIsNeitherReadNorOverwritten)
{
    Folder f;
    f.Add(QStringLiteral("IMG_1"));
    f.Load();
    f.Mark({QStringLiteral("IMG_1")});
    const QString path = CSelectionFile::PathOf(f.dir.Path());
    // The length is passed because the data holds a zero byte, where a plain C string would end.
    const QByteArray damaged("[a]\r\nIMG_1\r\n\0\xff\xfe garbage", 24);
    ASSERT_TRUE(WriteFile(path, damaged));

    QString message;
    ComplexSelectParams load = Params(kModeLoad);
    // Section "a" stands intact before the damage, yet loading it must fail: the file is refused
    // as a whole.
    load.loadName = QStringLiteral("a");
    EXPECT_FALSE(f.Apply(load, &message));
    EXPECT_EQ(message, QStringLiteral("获取选择信息失败！"));
    // Saving a different name must fail as well, since writing the file anew would lose what could
    // not be read.
    ComplexSelectParams save = Params(kModeSave);
    save.saveName = QStringLiteral("b");
    EXPECT_FALSE(f.Apply(save, &message));
    EXPECT_EQ(message, QStringLiteral("保存选择信息失败！"));
    // A name that would break the section lines is refused too.
    save.saveName = QStringLiteral("x]\n[y");
    // The return value is not looked at; what counts is that the bytes on disk are still the same.
    f.Apply(save, &message);
    EXPECT_EQ(testing_support::ReadFile(path), damaged);
}
