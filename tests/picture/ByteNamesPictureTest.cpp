// A picture whose name is GBK bytes is decoded, read for its metadata, edited
// and saved, and undone, all under its own name.
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "picture/UndoManager.h"
#include "platform/NativePath.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(ByteNamesPicture, DecodedReadEditedAndUndoneUnderItsOwnName)
{
    RawTempDir dir;
    const QByteArray original = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kGbkName, original));
    // The look-alike of another picture beside it must stay untouched.
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kUtf8LookAlike, "other"));
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kLatin1Name, "other"));
    const QString path = dir.Path() + u'/' + platform::DecodePath(kGbkName);

    CExifInfo exif(path, false);
    QString date;
    exif.GetDateTakenText(date, true);
    EXPECT_TRUE(date.startsWith(QStringLiteral("2008"))) << date.toStdString();

    CUndoManager undo;
    ASSERT_NE(undo.Push(path), CUndoManager::kFailed);
    {
        CPicture picture(path);
        ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
        EXPECT_FALSE(picture.GetImage()->isNull());
        EXPECT_EQ(picture.RotateAndSave(90), StatusOk);
    }
    const QByteArray turned = ReadRawNamed(dir.Path(), kGbkName);
    EXPECT_FALSE(turned.isEmpty());
    EXPECT_NE(turned, original);
    EXPECT_EQ(RawEntries(dir.Path()), (QList<QByteArray>{kUtf8LookAlike, kLatin1Name, kGbkName}));
    EXPECT_EQ(ReadRawNamed(dir.Path(), kLatin1Name), "other");

    ASSERT_TRUE(undo.Undo(path));
    EXPECT_EQ(ReadRawNamed(dir.Path(), kGbkName), original);
}
