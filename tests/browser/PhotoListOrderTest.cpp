/*
 * Checks that every route to a sorted picture list gives the same order: the natural sort over
 * plain names, the sort of a scanned folder, the list's own load, the read ahead of a folder, and
 * the load in the background. The expected order comes from a slower reference, a tree or map
 * filled through the natural comparison, or from the list's own read. Other tests cover the folder
 * walk beneath these reads. A read ahead is started for one folder and filter, and can then be
 * taken once by a request for exactly those.
 */
#include "base/NaturalSort.h"
#include "browser/FolderEntries.h"
#include "browser/ListedSubfolders.h"
#include "browser/PhotoList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <fcntl.h>
#include <map>
#include <random>
#include <span>
#include <unistd.h>
#include <vector>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Each text is read up to its terminating zero, so a name in the tables cannot contain one.
std::vector<QString> FromUtf16(std::initializer_list<const char16_t*> texts)
{
    std::vector<QString> names;
    for (const char16_t* text : texts)
        names.push_back(QString::fromUtf16(text));
    return names;
}

// The order every name list had before the one sort: a tree of names with
// the natural comparison, filled in the given order.
QStringList TreeOrder(const std::vector<QString>& names)
{
    // Names the comparison holds equal share one node, and the count puts them out again as often
    // as they came: b, a, b gives a, b, b.
    std::map<QString, int, NaturalNameLess> tree;
    for (const QString& name : names)
        ++tree[name];
    QStringList ordered;
    for (const auto& [name, count] : tree) {
        for (int i = 0; i < count; ++i)
            ordered << name;
    }
    return ordered;
}

QStringList Ordered(const std::vector<QString>& names, NaturalOrderPath* path)
{
    // The sort returns indices and leaves the names where they are, so the ordered texts are
    // looked up here.
    QStringList ordered;
    for (size_t i : NaturalOrder(names, path))
        ordered << names[i];
    return ordered;
}

// The same with the first `added` names added to the sorter ahead, as a
// folder's read adds them while it goes on.
QStringList OrderedAdded(const std::vector<QString>& names, size_t added, NaturalOrderPath* path)
{
    CNaturalSorter sorter;
    // The sorter gets only the first names here, while Order below is handed the full list. A
    // caller may thus pass fewer names ahead than it finally sorts.
    sorter.Reserve(added);
    for (size_t i = 0; i < added; ++i)
        sorter.Add(names[i]);
    QStringList ordered;
    for (std::uint32_t i : sorter.Order(names, path))
        ordered << names[i];
    return ordered;
}

} // namespace

TEST(NaturalOrder, MatchesTheTreeOrderOverAwkwardNames)
{
    // One table row: names that are hard to order, and the route the sort is expected to report
    // for them.
    struct Case
    {
        const char* what;
        std::vector<QString> names;
        NaturalOrderPath path;
    };
    const Case cases[] = {
        {"digit runs",
         FromUtf16({u"IMG_0010",
                    u"IMG_0002",
                    u"IMG_999",
                    u"IMG_1000",
                    u"x",
                    u"x1y",
                    u"x1",
                    u"x-1",
                    u"x_1",
                    u"x1.5",
                    u"x1.10",
                    u"Scan 1 page 10",
                    u"Scan 10 page 1",
                    u"Scan 1 page 2",
                    u"Scan 1 pages",
                    u"a100000000000000000000",
                    u"a99999999999999999999",
                    u"a999999999",
                    u"a1000000000",
                    u"a4294967296",
                    u"a999999999999999999",
                    u"a1000000000000000000",
                    u"7",
                    u"-7",
                    u"7up"}),
         NaturalOrderPath::Keys},
        {"a text that ends where the other goes on: the digit against the text",
         FromUtf16({u"IMG1", u"IMG_1", u"IMG", u"IMGA", u"IMG 1"}), NaturalOrderPath::Keys},
        {"leading zeros", FromUtf16({u"p02", u"p1", u"p001", u"p10", u"p01", u"p2", u"p0", u"p00"}),
         NaturalOrderPath::Keys},
        {"letter case",
         FromUtf16({u"b", u"ABC", u"a", u"Abc", u"B", u"aBc", u"abc", u"A", u"img_0010",
                    u"IMG_0009", u"Img_0011"}),
         NaturalOrderPath::Keys},
        {"Chinese",
         FromUtf16({u"旅行 10", u"北京", u"旅行 2", u"西湖1", u"重庆", u"Beach", u"beach2",
                    u"北京2008", u"安", u"中", u"2008-01-02+0001（西湖：断桥）"}),
         NaturalOrderPath::Keys},
        {"names met twice and names the locale holds equal",
         FromUtf16({u"b", u"caf\u00e9", u"a", u"cafe\u0301", u"b", u"", u"a"}),
         NaturalOrderPath::Keys},
        // The comparison's own quirks, which no key follows: the order is still
        // the tree's.
        {"a one-digit number with leading zeros before a letter", FromUtf16({u"1a", u"01a", u"1"}),
         NaturalOrderPath::Comparison},
        {"a number after a case difference compares digit by digit",
         FromUtf16({u"IMG_10", u"img_2", u"IMG_1"}), NaturalOrderPath::Comparison},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> names = c.names;
        // The fixed seed makes the shuffles repeat from run to run, so a failing round can be met
        // again.
        std::mt19937 random(7);
        for (int round = 0; round < 4; ++round) {
            NaturalOrderPath path{};
            // The tree is built anew from the same arrangement the sort receives, so a result that
            // hangs on the order of arrival is still compared like with like.
            const QStringList expected = TreeOrder(names);
            EXPECT_EQ(Ordered(names, &path), expected);
            // Equal orders alone would not show which route was taken. A set of names that quietly
            // fell back to the slow comparison would pass without this check.
            EXPECT_EQ(path, c.path);
            // Keys made as the names are added, or (some added, not all) anew.
            for (const size_t added : {names.size(), names.size() / 2}) {
                NaturalOrderPath addedPath{};
                EXPECT_EQ(OrderedAdded(names, added, &addedPath), expected) << added << " added";
                EXPECT_EQ(addedPath, c.path) << added << " added";
            }
            // Shuffling comes last, so the first round runs on the names just as the table gives
            // them.
            std::shuffle(names.begin(), names.end(), random);
        }
    }
}

namespace {

// Joins one to four parts, picked at random, into each of 400 names. The lists of parts are short,
// so the same name is likely to come up more than once, which tests repeats as well.
std::vector<QString> PiecedNames(std::span<const char16_t* const> parts, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<QString> names;
    for (int i = 0; i < 400; ++i) {
        QString name;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < count; ++p)
            name += QString::fromUtf16(parts[random() % parts.size()]);
        names.push_back(name);
    }
    return names;
}

} // namespace

TEST(NaturalOrder, MatchesTheTreeOrderOverPiecedNames)
{
    // Without leading zeros or letter case the keys alone decide.
    const char16_t* plain[] = {u"1", u"9", u"10", u"a", u"b", u"_", u"-", u" ", u".", u"西", u"湖"};
    // Joined parts still form longer numbers, such as 1 and 10 giving 110, but none with a leading
    // zero, because no part begins with 0.
    const std::vector<QString> plainNames = PiecedNames(plain, 22);
    NaturalOrderPath path{};
    EXPECT_EQ(Ordered(plainNames, &path), TreeOrder(plainNames));
    EXPECT_EQ(path, NaturalOrderPath::Keys);

    const char16_t* awkward[] = {u"0", u"00", u"1", u"01", u"9",  u"10", u"a", u"A",      u"b",
                                 u"_", u"-",  u" ", u".",  u"西", u"湖", u"é", u"e\u0301"};
    const std::vector<QString> awkwardNames = PiecedNames(awkward, 22);
    // The route is not asked for here: these parts can produce names that no key follows, and only
    // the order has to hold.
    EXPECT_EQ(Ordered(awkwardNames, nullptr), TreeOrder(awkwardNames));
}

TEST(NaturalOrder, NoNamesAndOneName)
{
    // No names give an empty order, and a single name gives just its index 0.
    EXPECT_TRUE(NaturalOrder({}).empty());
    const std::vector<QString> one = {QStringLiteral("x")};
    EXPECT_EQ(NaturalOrder(one), std::vector<size_t>({0}));
}

TEST(PhotoList, LoadOrdersAFolderAsTheScanMapDoes)
{
    TempDir dir;
    // This needs a file system that tells case apart: a9.jpg, a9.JPG and A9.jpg must end up as
    // three files.
    for (const char16_t* name :
         {u"a9.CR2", u"a9.jpg", u"a9.JPG", u"A9.jpg", u"a10.jpg", u"旅行 10.png", u"旅行 2.jpg",
          u"IMG_0001.JPG", u"img_0001.jpg", u"IMG_0002.jpg", u"p01.jpg", u"p1.jpg", u"p1.png",
          u"x.y.jpg", u"北京.tif", u"notes.txt"}) {
        ASSERT_TRUE(WriteFile(dir.File(QString::fromUtf16(name)), {}));
    }
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    // The reference scan uses the list's own filter, so both reads accept the same files and only
    // the order can differ.
    const CExtensionSet filter = list.GetExtensionFilter();
    QStringList expected;
    for (const auto& [baseName, exts] : ScanFolderFiles(dir.Path(), &filter, nullptr)) {
        for (const QString& ext : exts)
            expected << baseName + u'.' + ext;
    }
    QStringList loaded;
    // The list counts its pictures from 1, so the last position is the count itself.
    for (int i = 1; i <= list.GetCount(); ++i)
        loaded << list.GetFileName(i);
    EXPECT_EQ(loaded, expected);
    // Sixteen files were written and notes.txt is left out. The fixed number catches the case
    // where both reads lose the same file.
    EXPECT_EQ(loaded.size(), 15);
    // The extensions of one name by code unit: upper case first.
    EXPECT_LT(loaded.indexOf("a9.CR2"), loaded.indexOf("a9.JPG"));
    // In code units C comes before J, and J before the small j, which gives CR2, JPG, jpg.
    EXPECT_LT(loaded.indexOf("a9.JPG"), loaded.indexOf("a9.jpg"));
}

TEST(PhotoList, SortScanListKeepsAFileMetTwiceOnce)
{
    // Two names whose bytes differ can read as one name.
    CScanList scanned;
    // The two vectors run in parallel, so entry i of both makes one file. Here b.jpg stands at
    // index 0 and again at index 2.
    scanned.baseNames = {"b", "a", "b", "a", "b"};
    scanned.exts = {"jpg", "png", "jpg", "JPG", "CR2"};
    CNaturalSorter sorter;
    // The output vectors start out filled, to show that the sort replaces what they hold and does
    // not append to it.
    std::vector<QString> baseNames = {"left over"};
    std::vector<QString> exts = {"jpg"};
    SortScanList(scanned, sorter, baseNames, exts);
    QStringList names;
    for (size_t i = 0; i < baseNames.size(); ++i)
        names << baseNames[i] + u'.' + exts[i];
    // Five entries come out as four, since the second b.jpg is dropped. The two files named a stay
    // apart because their extensions differ.
    EXPECT_EQ(names, QStringList({"a.JPG", "a.png", "b.CR2", "b.jpg"}));
    // The scanned names are used up by the sort, so a caller that still needs them must copy them
    // first.
    EXPECT_TRUE(scanned.baseNames.empty());
}

// Files put in order where they lie, over many cycles of the order, with
// names met with several extensions and files met twice here and there:
// the same list as the scan map gives.
TEST(PhotoList, SortScanListOrdersAsTheScanMapDoes)
{
    const QString exts[] = {"jpg", "JPG", "png", "CR2"};
    CScanList scanned;
    std::mt19937 random(7);
    // There are 700 numbers and 4 extensions, so at most 2800 different files. With 3000 draws at
    // least 200 must be repeats.
    for (int i = 0; i < 3000; ++i) {
        const int n = static_cast<int>(random() % 700);
        // The remainder picks the form, so each number has one name only: 3 gives IMG_3, 4 gives
        // "img 4b" and 5 gives plain 5.
        const QString name = (n % 3 == 0   ? QStringLiteral("IMG_%1")
                              : n % 3 == 1 ? QStringLiteral("img %1b")
                                           : QStringLiteral("%1"))
                                 .arg(n);
        scanned.baseNames.push_back(name);
        scanned.exts.push_back(exts[random() % std::size(exts)]);
    }
    // The expected lists must be built before the sort runs, because the sort empties the scanned
    // list. Inserting an extension a second time changes nothing, which removes the repeats.
    CScanMap map;
    for (size_t i = 0; i < scanned.baseNames.size(); ++i)
        map[scanned.baseNames[i]].insert(scanned.exts[i]);
    std::vector<QString> expectedNames, expectedExts;
    for (const auto& [name, nameExts] : map) {
        for (const QString& ext : nameExts) {
            expectedNames.push_back(name);
            expectedExts.push_back(ext);
        }
    }
    CNaturalSorter sorter;
    std::vector<QString> baseNames, sortedExts;
    SortScanList(scanned, sorter, baseNames, sortedExts);
    EXPECT_EQ(baseNames, expectedNames);
    EXPECT_EQ(sortedExts, expectedExts);
    EXPECT_TRUE(scanned.baseNames.empty());
    EXPECT_TRUE(scanned.exts.empty());
}

TEST(PhotoList, FolderHasPicturesCountsWhatTheFilterAccepts)
{
    TempDir dir;
    CPhotoList list;
    list.SetPictureFilter();
    const CExtensionSet filter = list.GetExtensionFilter();
    // A folder that does not exist counts as one without pictures.
    EXPECT_FALSE(FolderHasPictures(dir.File("missing"), filter));
    ASSERT_TRUE(WriteFile(dir.File("notes.txt"), {}));
    ASSERT_TRUE(WriteFile(dir.File("font.ttf"), {}));
    EXPECT_FALSE(FolderHasPictures(dir.Path(), filter));
    ASSERT_TRUE(WriteFile(dir.File("b.JPG"), {}));
    EXPECT_TRUE(FolderHasPictures(dir.Path(), filter));
    // The folder does hold a picture, but not one this filter accepts, so the answer depends on
    // the filter passed in.
    EXPECT_FALSE(FolderHasPictures(dir.Path(), CExtensionSet{"png"}));
}

TEST(FolderEntries, AVisitorThatAnswersFalseEndsTheWalk)
{
    TempDir dir;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), {}));
    int seen = 0;
    // The second entry makes seen 2, the visitor answers false, and the third entry is never shown
    // to it.
    ForEachFolderEntry(dir.Path(), [&](const QString&, const CFolderEntry&) {
        ++seen;
        return seen < 2;
    });
    EXPECT_EQ(seen, 2);
    seen = 0;
    // A visitor that returns nothing is accepted too and sees every entry. The count of 3 also
    // shows that the folder's own dot entries are not passed on.
    ForEachFolderEntry(dir.Path(), [&](const QString&, const CFolderEntry&) { ++seen; });
    EXPECT_EQ(seen, 3);
}

// The listing's type answers, and for links the file's own.
TEST(FolderEntries, EntriesKnowTheirTypesThroughLinks)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("file.jpg"), {}));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(dir.File("sub"), dir.File("to-sub")));
    ASSERT_TRUE(QFile::link(dir.File("file.jpg"), dir.File("to-file")));
    // The target was never created, so this entry can be neither folder nor file and is known only
    // as a link.
    ASSERT_TRUE(QFile::link(dir.File("missing"), dir.File("dangling")));
    struct Seen
    {
        bool directory, regular, link;
    };
    // Keyed by name, so the check does not depend on the order in which the folder lists its
    // entries.
    std::map<QString, Seen> seen;
    ForEachFolderEntry(dir.Path(), [&](const QString& name, const CFolderEntry& entry) {
        seen[name] = {entry.IsDirectory(), entry.IsRegularFile(), entry.IsSymlink()};
    });
    // The three values stand for directory, regular file and link, in the order the checks below
    // read them.
    const std::map<QString, std::array<bool, 3>> expected = {
        {QStringLiteral("file.jpg"), {false, true, false}},
        {QStringLiteral("sub"), {true, false, false}},
        {QStringLiteral("to-sub"), {true, false, true}},
        {QStringLiteral("to-file"), {false, true, true}},
        {QStringLiteral("dangling"), {false, false, true}},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, types] : expected) {
        SCOPED_TRACE(name.toStdString());
        // Looking up a name that was not seen would add it with three false values. Every expected
        // entry has at least one true, so a missing name still fails.
        EXPECT_EQ(seen[name].directory, types[0]);
        EXPECT_EQ(seen[name].regular, types[1]);
        EXPECT_EQ(seen[name].link, types[2]);
    }
    std::vector<QString> subfolders;
    ForEachSubfolderName(dir.Path(), [&](const QString& name) { subfolders.push_back(name); });
    // Sorted first, so that the walk may give the names in whatever order it meets them. The link
    // to a folder counts as a subfolder, the dangling one does not.
    std::sort(subfolders.begin(), subfolders.end());
    EXPECT_EQ(subfolders, (std::vector<QString>{QStringLiteral("sub"), QStringLiteral("to-sub")}));
}

namespace {

// A folder changed within the last second is not trusted to a read ahead.
void AgeFolder(const QString& folder)
{
    // Call this after the last file is written, because creating a file in the folder renews its
    // time of change.
    ASSERT_TRUE(testing_support::AgeFile(folder, 60));
}

// The result of one attempt to take a read. The base names and extensions run in parallel, one
// pair for each picture.
struct Taken
{
    bool taken = false;
    std::vector<QString> baseNames;
    std::vector<QString> exts;
    QStringList fonts;
};

Taken Take(const QString& folder, const CExtensionSet& filter)
{
    Taken t;
    t.taken = folder_read_ahead::Take(folder, filter, t.baseNames, t.exts, &t.fonts);
    return t;
}

// The read taken holds exactly what the photo list's own read of the folder
// gives, name by name; count, when given, is how many that must be.
void ExpectTheListsOwnRead(const QString& folder, const CExtensionSet& filter, const Taken& taken,
                           int count = -1)
{
    // Both callers take the read ahead before they come here, so none is left for this list to
    // meet and Load has to read the folder itself.
    CPhotoList list;
    list.SetExtensionFilter(filter);
    list.WatchFolder(folder);
    ASSERT_TRUE(list.Load());
    if (count >= 0)
        ASSERT_EQ(list.GetCount(), count);
    // The sizes are compared first, because the loop below indexes the taken vectors by the list's
    // count.
    ASSERT_EQ(taken.baseNames.size(), size_t(list.GetCount()));
    for (int i = 1; i <= list.GetCount(); ++i) {
        // The list counts from 1 and the vector from 0, hence the shift by one.
        ASSERT_EQ(taken.baseNames[size_t(i - 1)], list.GetBaseName(i)) << i;
        ASSERT_EQ(taken.exts[size_t(i - 1)], list.GetExt(i)) << i;
    }
}

} // namespace

TEST(FolderReadAhead, AnUnchangedFolderIsTakenOnceAsTheListReadsIt)
{
    TempDir dir;
    for (const char* name : {"p10.jpg", "p9.JPG", "p9.png", "notes.txt", "a.ttf", "旅行 2.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromUtf8(name)), {}));
    // Names kept as bytes until the read has them all: a GBK name, and a
    // base name whose bytes end inside a character. The temporary folder
    // cannot remove them by their decoded names: they go at the end.
    std::vector<QByteArray> byteNames;
    for (const QByteArray& name :
         {QByteArray("\xd5\xd5\xc6\xac.jpg"), QByteArray("p\xe6\x97.jpg")}) {
        byteNames.push_back(QFile::encodeName(dir.Path()) + '/' + name);
        // The file is created through its raw bytes, since a path held as decoded text could not
        // carry these bytes unchanged.
        const int file = ::open(byteNames.back().constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    // Declared after the temporary folder, so it runs before that folder is cleaned up, and the
    // files that cleanup could not remove are gone by then.
    const auto removeByteNames = qScopeGuard([&] {
        for (const QByteArray& path : byteNames)
            ::unlink(path.constData());
    });
    AgeFolder(dir.Path());
    const CExtensionSet filter = {QStringLiteral("jpg"), QStringLiteral("png")};

    // Another folder or filter first: nothing, and the read stays for its
    // own, asked while the read runs or after it has ended.
    for (const int pause : {0, 200}) {
        SCOPED_TRACE(pause);
        folder_read_ahead::Start(dir.Path(), filter);
        QThread::msleep(pause);
        // The path with /.. added names the parent, which is a different folder from the one being
        // read.
        EXPECT_FALSE(Take(dir.Path() + QStringLiteral("/.."), filter).taken);
        // Same folder but a narrower filter: the read also holds png files, so its list would be
        // wrong for this request.
        EXPECT_FALSE(Take(dir.Path(), {QStringLiteral("jpg")}).taken);
        // This succeeds only if the two refused requests above left the read in place.
        EXPECT_TRUE(Take(dir.Path(), filter).taken);
    }
    // The loop has used up its own reads, so a new one has to be started for the closer look.
    folder_read_ahead::Start(dir.Path(), filter);
    const Taken taken = Take(dir.Path(), filter);
    ASSERT_TRUE(taken.taken);
    // Fonts are reported beside the pictures although the filter does not name their extension.
    EXPECT_EQ(taken.fonts, QStringList{QStringLiteral("a.ttf")});
    ExpectTheListsOwnRead(dir.Path(), filter, taken);
    EXPECT_FALSE(Take(dir.Path(), filter).taken) << "taken twice";
}

// The names go to their decoding a block of some thousands at a time while
// the scan goes on: a folder of several blocks, the last one part full,
// comes out whole and in the list's own order.
TEST(FolderReadAhead, AFolderOfManyBlocksOfNamesIsTakenAsTheListReadsIt)
{
    TempDir dir;
    // The remainder by 3 mixes three kinds of names: 1 gives "旅行 1.jpg", 2 gives p2.png and 3
    // gives IMG_00003.JPG. Sorting has to bring each kind together again across the blocks.
    for (int i = 1; i <= 9001; ++i) {
        const QString name = i % 3 == 0
                                 ? QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'))
                             : i % 3 == 1 ? QStringLiteral("旅行 %1.jpg").arg(i)
                                          : QStringLiteral("p%1.png").arg(i);
        ASSERT_TRUE(WriteFile(dir.File(name), {}));
    }
    // If the filter let this file through, the count would be 9002 and not 9001.
    ASSERT_TRUE(WriteFile(dir.File("notes.txt"), {}));
    AgeFolder(dir.Path());
    const CExtensionSet filter = {QStringLiteral("jpg"), QStringLiteral("png")};

    folder_read_ahead::Start(dir.Path(), filter);
    const Taken taken = Take(dir.Path(), filter);
    ASSERT_TRUE(taken.taken);
    ExpectTheListsOwnRead(dir.Path(), filter, taken, 9001);
}

TEST(FolderReadAhead, AFolderChangedAfterOrJustBeforeTheReadIsReadAgain)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("a.jpg"), {}));
    const CExtensionSet filter = {QStringLiteral("jpg")};

    // Changed within the last second: not trusted.
    folder_read_ahead::Start(dir.Path(), filter);
    // The file was written a moment ago, so the read is refused even though nothing has changed
    // since it began.
    EXPECT_FALSE(Take(dir.Path(), filter).taken);

    // Changed after the read: the list reads the folder itself and sees it.
    AgeFolder(dir.Path());
    CPhotoList list;
    list.SetExtensionFilter(filter);
    list.WatchFolder(dir.Path());
    folder_read_ahead::Start(dir.Path(), filter);
    // The running read may or may not have met this file already. Either way the folder's time has
    // changed, and the list must come to two pictures.
    ASSERT_TRUE(WriteFile(dir.File("b.jpg"), {}));
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 2);
    // Load must also clear away the read it could not use, or a later request could be given the
    // outdated list.
    EXPECT_FALSE(Take(dir.Path(), filter).taken) << "the list left the read behind";
}

TEST(FolderReadAhead, TheReadHandsItsListAndTheSubfoldersItMet)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("sub")));
    for (const char* name : {"b.jpg", "a.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromUtf8(name)), {}));
    AgeFolder(dir.Path());
    const CExtensionSet filter = {QStringLiteral("jpg")};

    folder_read_ahead::Start(dir.Path(), filter);
    const Taken taken = Take(dir.Path(), filter);
    // Once the read has been taken, the subfolder listing must be settled as well, so a caller
    // need not wait for it.
    EXPECT_FALSE(listed_subfolders::IsPending(dir.Path()));
    ASSERT_TRUE(taken.taken);
    EXPECT_EQ(taken.baseNames, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    QStringList subfolders;
    // The test never asks for a listing of subfolders itself. The names come from the same pass
    // over the folder that found the pictures.
    ASSERT_TRUE(listed_subfolders::Find(dir.Path(), subfolders));
    EXPECT_EQ(subfolders, QStringList{QStringLiteral("sub")});
}

TEST(PhotoListBackground, AUseDuringTheReadWaitsForTheWholeList)
{
    TempDir dir;
    // So many files give the read some length, which makes it likely that the first use below
    // comes while it is still going on.
    for (int i = 1; i <= 3000; ++i)
        ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("p%1.jpg").arg(i)), {}));
    ASSERT_TRUE(WriteFile(dir.File("font.ttf"), {}));
    CPhotoList list;
    list.SetExtensionFilter({QStringLiteral("jpg")});
    list.WatchFolder(dir.Path());
    // The starting values differ from the expected 1 and true, so a callback that never ran is
    // noticed. They are atomic because the callback may run on another thread.
    std::atomic<int> fonts{-1};
    std::atomic<bool> pictures{false};
    list.LoadInBackground([&](bool found, const QStringList& fontFiles) {
        pictures = found;
        fonts = int(fontFiles.size());
    });
    // The first use after the start must wait for the read and then see all 3000 pictures, not the
    // part read so far.
    EXPECT_EQ(list.GetCount(), 3000);
    EXPECT_EQ(list.GetCurrentFileName(), QStringLiteral("p1.jpg"));
    // In natural order the highest number comes last. Plain text order would end with p999.
    EXPECT_EQ(list.GetBaseName(3000), QStringLiteral("p3000"));
    // The callback must have delivered its results by the time the uses above return, as nothing
    // else here waits for it.
    EXPECT_TRUE(pictures);
    EXPECT_EQ(fonts, 1);
}
