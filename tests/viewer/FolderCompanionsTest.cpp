#include "viewer/FolderCompanions.h"

#include "browser/PhotoList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using testing_support::AgeFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

bool Touch(const TempDir& dir, const char* name)
{
    return WriteFile(dir.File(QString::fromUtf8(name)), "x");
}

} // namespace

// A companion is a file of the title whose extension is no picture's, found
// by the exact title; pictures, longer titles and folders are none.
TEST(FolderCompanions, ACompanionIsAFileOfTheTitleThatIsNoPicture)
{
    TempDir dir;
    for (const char* name :
         {"a.jpg", "a.CR2", "A.xmp", "a.x.CR2", "b.jpg", "b.png", "c.jpg", "d.jpg", "d.tif.xmp"})
        ASSERT_TRUE(Touch(dir, name));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("c.xmp")));
    const struct
    {
        const char* title;
        const char* companion;
    } cases[] = {{"a", "CR2"}, {"A", "xmp"}, {"a.x", "CR2"},   {"b", ""},
                 {"c", ""},    {"d", ""},    {"d.tif", "xmp"}, {"e", ""}};
    CFolderCompanions companions;
    for (const auto& c : cases)
        EXPECT_EQ(companions.CompanionExt(dir.Path(), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.companion))
            << c.title;
    EXPECT_FALSE(companions.MayHoldBackups(dir.Path()));
}

// One listing serves while the folder stays as it was listed; a name added
// or removed since is seen, also in a folder last changed long ago.
TEST(FolderCompanions, ALaterChangeOfTheFolderIsSeen)
{
    TempDir dir;
    ASSERT_TRUE(Touch(dir, "a.jpg"));
    ASSERT_TRUE(AgeFile(dir.Path(), 60));
    CFolderCompanions companions;
    EXPECT_EQ(companions.CompanionExt(dir.Path(), QStringLiteral("a")), QString());
    EXPECT_FALSE(companions.MayHoldBackups(dir.Path()));

    ASSERT_TRUE(Touch(dir, "a.NEF"));
    // A folder "ps" is no backup folder; "PS" is.
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("ps")));
    EXPECT_EQ(companions.CompanionExt(dir.Path(), QStringLiteral("a")), QStringLiteral("NEF"));
    EXPECT_FALSE(companions.MayHoldBackups(dir.Path()));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("PS")));
    EXPECT_TRUE(companions.MayHoldBackups(dir.Path()));

    ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("a.NEF"))));
    EXPECT_EQ(companions.CompanionExt(dir.Path(), QStringLiteral("a")), QString());

    // Another folder is listed for itself.
    TempDir other;
    ASSERT_TRUE(Touch(other, "a.xmp"));
    EXPECT_EQ(companions.CompanionExt(other.Path(), QStringLiteral("a")), QStringLiteral("xmp"));
    EXPECT_FALSE(companions.MayHoldBackups(other.Path()));
}

// The start's read of a folder meets the companions on its way and hands
// them over once, as a listing of its own would find them; a folder changed
// since is listed again.
TEST(FolderCompanions, TheStartsReadHandsOverWhatAListingFinds)
{
    TempDir dir;
    for (const char* name : {"a.jpg", "a.CR2", "A.xmp", "a.x.CR2", "a.NEF", "b.jpg", "b.png",
                             "d.tif.xmp", ".~ov12-e.xmp", "noext", "f.jpg"})
        ASSERT_TRUE(Touch(dir, name));
    for (const char* folder : {"PS", "c.xmp"})
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QString::fromUtf8(folder)));
    ASSERT_TRUE(AgeFile(dir.Path(), 60));
    const CExtensionSet filter = {QStringLiteral("jpg"), QStringLiteral("png")};
    const auto takeListRead = [&] {
        folder_read_ahead::Start(dir.Path(), filter);
        std::vector<QString> baseNames, exts;
        return folder_read_ahead::Take(dir.Path(), filter, baseNames, exts, nullptr);
    };
    const auto stampNow = [&] {
        FolderStamp now;
        EXPECT_TRUE(StampFolder(dir.Path(), now));
        return now;
    };

    ASSERT_TRUE(takeListRead());
    CCompanionListing handed;
    ASSERT_TRUE(folder_read_ahead::TakeCompanions(dir.Path(), stampNow(), handed));
    EXPECT_FALSE(folder_read_ahead::TakeCompanions(dir.Path(), stampNow(), handed))
        << "handed over twice";
    EXPECT_TRUE(handed.backupEntry);
    // Nothing is left to hand over: this one lists the folder itself.
    CFolderCompanions listed;
    for (const char* title : {"a", "A", "a.x", "b", "c", "d.tif", ".~ov12-e", "noext", "f", "z"})
        EXPECT_EQ(handed.companions.value(QString::fromUtf8(title)),
                  listed.CompanionExt(dir.Path(), QString::fromUtf8(title)))
            << title;
    EXPECT_EQ(handed.companions.size(), 5) << "a, A, a.x, d.tif, .~ov12-e";

    // Changed after the read: what it met is not taken for the folder.
    ASSERT_TRUE(takeListRead());
    ASSERT_TRUE(Touch(dir, "f.NEF"));
    ASSERT_TRUE(AgeFile(dir.Path(), 120));
    CFolderCompanions afterChange;
    EXPECT_EQ(afterChange.CompanionExt(dir.Path(), QStringLiteral("f")), QStringLiteral("NEF"));
}
