// Pictures whose names are not UTF-8 (Latin-1, GBK) beside a UTF-8 name that
// looks the same: each is listed, renamed, copied, moved, deleted and brought
// back under its own bytes, checked by reading the folder as bytes.
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "batch/PhotoFileOps.h"
#include "batch/PictureDelete.h"
#include "browser/PhotoList.h"
#include "platform/NativePath.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace testing_support;
using platform::DecodePath;
using platform::EncodePath;

namespace {

using Names = QList<QByteArray>;

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

QString PathOf(const RawTempDir& dir, const QByteArray& name)
{
    return dir.Path() + u'/' + DecodePath(name);
}

// Each file holds its own name, so that a test sees which one went where.
void MakeNamed(const RawTempDir& dir, const Names& names)
{
    for (const QByteArray& name : names)
        ASSERT_TRUE(WriteRawNamed(dir.Path(), name, name));
}

} // namespace

TEST(ByteNames, ListsKeepEveryNamesBytes)
{
    RawTempDir dir;
    MakeNamed(dir, {kLatin1Name, kGbkName, kUtf8LookAlike, "caf\xe9.wav"});

    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.GetCount(), 3);
    Names listed;
    for (int i = 1; i <= list.GetCount(); ++i) {
        const QString path = list.GetFilePath(i);
        listed << EncodePath(list.GetFileName(i));
        EXPECT_EQ(ReadRawNamed(dir.Path(), listed.last()), listed.last());
        EXPECT_FALSE(platform::DisplayName(path).contains(QChar(0xFFFD)));
    }
    EXPECT_EQ(Sorted(listed), Sorted({kLatin1Name, kGbkName, kUtf8LookAlike}));

    CFolderNames names(dir.Path());
    Names files;
    for (const QString& name : names.Files())
        files << EncodePath(name);
    EXPECT_EQ(Sorted(files), RawEntries(dir.Path()));
    // The Latin-1 name's sound note is its own title's, not the look-alike's.
    EXPECT_EQ(names.FilesWithTitle(DecodePath("caf\xe9")).size(), 2);
    EXPECT_EQ(names.FilesWithTitle(DecodePath("caf\xc3\xa9")).size(), 1);
}

TEST(ByteNames, RenameCopyMoveDeleteAndUndoReachTheirOwnFiles)
{
    RawTempDir dir;
    MakeNamed(dir, {kLatin1Name, "caf\xe9.wav", kGbkName, kUtf8LookAlike});

    // A rename takes the sound note of the same bytes along, and only it.
    QString title;
    ASSERT_EQ(
        RenamePhotoFile(PathOf(dir, kLatin1Name), PathOf(dir, "caf\xe9-2.jpg"), nullptr, &title),
        kRenameDone);
    EXPECT_EQ(EncodePath(title), "caf\xe9-2");
    EXPECT_EQ(RawEntries(dir.Path()),
              Sorted({"caf\xe9-2.jpg", "caf\xe9-2.wav", kGbkName, kUtf8LookAlike}));
    EXPECT_EQ(ReadRawNamed(dir.Path(), "caf\xe9-2.jpg"), kLatin1Name);

    // Copy and move into a folder whose own name is GBK.
    const QString sub = PathOf(dir, "\xd5\xd5");
    ASSERT_TRUE(platform::MakeFolder(sub));
    ConflictPolicy policy{};
    ASSERT_TRUE(CopyPhotoFile(PathOf(dir, kGbkName), sub + u'/' + DecodePath(kGbkName), false,
                              nullptr, false, &policy));
    ASSERT_TRUE(MovePhotoFile(PathOf(dir, kUtf8LookAlike), sub + u'/' + DecodePath(kLatin1Name),
                              false, nullptr, &policy));
    const QByteArray subBytes = QFile::encodeName(dir.Path()) + "/\xd5\xd5";
    EXPECT_EQ(RawEntries(subBytes), Sorted({kLatin1Name, kGbkName}));
    EXPECT_EQ(ReadRawNamed(dir.Path(), "\xd5\xd5/" + kGbkName), kGbkName);
    EXPECT_EQ(ReadRawNamed(dir.Path(), "\xd5\xd5/" + kLatin1Name), kUtf8LookAlike);

    // Deleted with an undo copy, then brought back under the same bytes.
    CPhotoList list;
    list.SetPictureFilter();
    list.WatchFolder(dir.Path());
    ASSERT_TRUE(list.Load());
    ASSERT_TRUE(list.FindEntry(DecodePath("\xd5\xd5\xc6\xac"), QStringLiteral("jpg")));
    CFileUndoStore undo;
    DeleteChoices choices;
    choices.deletePicture = true;
    choices.deleteSameTitle = true;
    DeletePictureFiles(list, list.GetCurrent(), choices, &undo, nullptr);
    EXPECT_EQ(RawEntries(dir.Path()), Sorted({"caf\xe9-2.jpg", "caf\xe9-2.wav", "\xd5\xd5"}));
    undo.Undo();
    EXPECT_EQ(ReadRawNamed(dir.Path(), kGbkName), kGbkName);

    // Deleted for good, and a whole folder of such names with it.
    EXPECT_TRUE(DeletePhotoFile(PathOf(dir, "caf\xe9-2.jpg"), false));
    EXPECT_TRUE(DeleteFolderTree(sub));
    EXPECT_EQ(RawEntries(dir.Path()), Sorted({"caf\xe9-2.wav", kGbkName}));
}

// Names fold as Unicode folds them, plain ASCII ones by a shorter way.
TEST(FolderNames, EveryNameFoldsAsUnicodeFoldsIt)
{
    const QString names[] = {
        {},
        QStringLiteral("IMG_0001.JPG"),
        QStringLiteral("img_0001.jpg"),
        QStringLiteral("@[Z`a{~"),
        QStringLiteral("Café.JPG"),
        QStringLiteral("STRASSE-Straße.xmp"),
        QStringLiteral("ΣΟΦΙΑ.jpg"),
        QStringLiteral("İstanbul.jpg"),
        QStringLiteral("照片ABC.jpg"),
        DecodePath(kLatin1Name),
        DecodePath(kGbkName),
    };
    for (const QString& name : names)
        EXPECT_EQ(FoldName(name), name.toCaseFolded()) << name.toStdString();
}
