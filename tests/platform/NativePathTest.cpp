#include "platform/NativePath.h"

#include "platform/FileOps.h"
#include "platform/FileStamp.h"
#include "platform/RegularFile.h"
#include "platform/SafeWrite.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>

using namespace platform;
using namespace testing_support;

namespace {

QString Escaped(const QByteArray& name)
{
    return DecodePath(name);
}

} // namespace

TEST(NativePath, EveryByteSequenceComesBackAsItWas)
{
    const QByteArray cases[] = {
        "plain.jpg",
        "\xe7\x85\xa7\xe7\x89\x87.jpg", // UTF-8 照片
        "\xf0\x9f\x93\xb7.jpg",         // UTF-8 outside the BMP
        "\xf0\x9f\x93\xb7\xe9",         // ... ending in U+DCF7, then an escape
        kLatin1Name,
        kGbkName,
        "\xc0\xaf",                   // overlong '/'
        "\xed\xa0\x80\xed\xb0\x80",   // encoded surrogates
        "\xf4\x90\x80\x80",           // past U+10FFFF
        "\xe7\x85",                   // cut off
        "\x80\xbf\xfe\xff",           // stray continuation and never-valid bytes
        "a\xe9\xe7\x85\xa7\xd5\xd5z", // valid and invalid mixed
    };
    for (const QByteArray& bytes : cases) {
        const QString text = DecodePath(bytes);
        EXPECT_EQ(EncodePath(text), bytes) << bytes.toHex().constData();
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << bytes.toHex().constData();
        const bool valid = QString::fromUtf8(bytes).toUtf8() == bytes;
        EXPECT_EQ(HasEscapedBytes(text), !valid) << bytes.toHex().constData();
        if (valid) {
            EXPECT_EQ(text, QString::fromUtf8(bytes));
        }
    }
    // The Latin-1 name and its UTF-8 look-alike stay two names.
    EXPECT_NE(DecodePath(kLatin1Name), DecodePath(kUtf8LookAlike));
    EXPECT_EQ(DecodePath(kUtf8LookAlike), QStringLiteral("caf\u00e9.jpg"));
}

TEST(NativePath, DisplayNamesReadGbkElseLatin1)
{
    const struct
    {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {kLatin1Name, QStringLiteral("caf\u00e9.jpg")},
        {kGbkName, QStringLiteral("\u7167\u7247.jpg")},
        {kUtf8LookAlike, QStringLiteral("caf\u00e9.jpg")},
        // A GBK character whose second byte is ASCII.
        {"\x81\x40.jpg", QStringLiteral("\u4e02.jpg")},
        // 0x80-0x9F as Windows-1252, not as invisible controls.
        {"\x80\x99.jpg", QStringLiteral("\u20ac\u2122.jpg")},
        // A UTF-8 part stays; the invalid run alone is read.
        {"\xe7\x85\xa7-caf\xe9.jpg", QStringLiteral("\u7167-caf\u00e9.jpg")},
        // Each name of a path on its own: the UTF-8 folder is not read as GBK.
        {"/p/\xe7\x85\xa7\xe7\x89\x87/\xd5\xd5\xc6\xac.jpg",
         QStringLiteral("/p/\u7167\u7247/\u7167\u7247.jpg")},
    };
    for (const auto& c : cases) {
        const QString shown = DisplayName(DecodePath(c.bytes));
        EXPECT_EQ(shown, c.shown) << c.bytes.toHex().constData();
        EXPECT_FALSE(HasEscapedBytes(shown));
    }
}

TEST(NativePath, FileCallsReachNamesThatAreNotUtf8)
{
    RawTempDir dir;
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kLatin1Name, "latin"));
    ASSERT_TRUE(WriteRawNamed(dir.Path(), kUtf8LookAlike, "utf-8"));
    const QString latin = dir.Path() + u'/' + Escaped(kLatin1Name);
    const QString lookAlike = dir.Path() + u'/' + Escaped(kUtf8LookAlike);

    QStringList listed = FolderEntryNames(dir.Path());
    listed.sort();
    QStringList expected{Escaped(kLatin1Name), Escaped(kUtf8LookAlike)};
    expected.sort();
    EXPECT_EQ(listed, expected);

    EXPECT_TRUE(PathExists(latin));
    EXPECT_TRUE(IsRegularFile(latin));
    EXPECT_FALSE(IsFolder(latin));
    EXPECT_EQ(FileSize(latin), 5);
    EXPECT_TRUE(LastWriteTime(latin).isValid());
    EXPECT_TRUE(CFileStamp::Of(latin).exists);
    EXPECT_EQ(CanonicalPath(latin).section(u'/', -1), Escaped(kLatin1Name));

    QByteArray bytes;
    ASSERT_TRUE(ReadRegularFile(latin, 100, &bytes));
    EXPECT_EQ(bytes, "latin");
    QFile file;
    ASSERT_TRUE(OpenFile(file, latin, QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "latin");
    file.close();

    // Writes: in place, through a safe file, and a copy under a GBK name.
    QFile appended;
    ASSERT_TRUE(OpenFile(appended, lookAlike, QIODevice::WriteOnly | QIODevice::Append));
    appended.write("!");
    appended.close();
    EXPECT_EQ(ReadRawNamed(dir.Path(), kUtf8LookAlike), "utf-8!");
    ASSERT_TRUE(WriteFileAtomic(latin, {"new ", "bytes"}));
    EXPECT_EQ(ReadRawNamed(dir.Path(), kLatin1Name), "new bytes");
    const QString gbk = dir.Path() + u'/' + Escaped(kGbkName);
    ASSERT_TRUE(CopyFile(latin, gbk, true));
    EXPECT_EQ(ReadRawNamed(dir.Path(), kGbkName), "new bytes");
    EXPECT_EQ(RawEntries(dir.Path()), (QList<QByteArray>{kUtf8LookAlike, kLatin1Name, kGbkName}));

    // A rename, a lookup of the extension without case, a removal: each
    // reaches its own name only.
    const QString renamed = dir.Path() + u'/' + Escaped("CAF\xc9.jpg");
    ASSERT_TRUE(MoveFile(latin, renamed, false));
    EXPECT_EQ(FindNameExtNoCase(dir.Path(), Escaped("CAF\xc9.JPG")), Escaped("CAF\xc9.jpg"));
    EXPECT_TRUE(FindNameExtNoCase(dir.Path(), Escaped("caf\xc9.jpg")).isEmpty());
    ASSERT_TRUE(RemoveFile(gbk));
    EXPECT_FALSE(RemoveFile(gbk));
    EXPECT_EQ(RawEntries(dir.Path()),
              (QList<QByteArray>{QByteArray("CAF\xc9.jpg"), kUtf8LookAlike}));
    EXPECT_EQ(ReadRawNamed(dir.Path(), kUtf8LookAlike), "utf-8!");

    // Folders under such names, made level by level.
    const QString nested = dir.Path() + u'/' + Escaped("\xd5\xd5") + u'/' + Escaped("x\xe9");
    ASSERT_TRUE(MakePath(nested));
    EXPECT_TRUE(IsFolder(nested));
    EXPECT_TRUE(MakePath(nested));
    EXPECT_FALSE(MakeFolder(nested));
    EXPECT_EQ(RawEntries(QFile::encodeName(dir.Path()) + "/\xd5\xd5"), QList<QByteArray>{"x\xe9"});
}

TEST(NativePath, FileAddressesKeepTheBytes)
{
    EXPECT_EQ(FileUri(DecodePath("/p/caf\xe9 1.jpg")), "file:///p/caf%E9%201.jpg");
    const QString utf8 = QString::fromUtf8("/p/\xe7\x85\xa7.jpg");
    EXPECT_EQ(QUrl::fromEncoded(FileUri(utf8)).toLocalFile(), utf8);
    // A UTF-8 name gets the very address QUrl gives it.
    const QString marks =
        QString::fromUtf8("/a b+c!$&'()*,;=:@~-._#?%[]{}^`|\\\"<>\xef\xbc\x88.jpg");
    EXPECT_EQ(FileUri(marks), QUrl::fromLocalFile(marks).toString(QUrl::FullyEncoded).toLatin1());
    // As a QUrl the address goes on as the same bytes (Qt's desktop services
    // hand a handler its encoded form); a UTF-8 name is the usual file URL.
    EXPECT_EQ(FileUrl(DecodePath("/p/caf\xe9 1.jpg")).toEncoded(), "file:///p/caf%E9%201.jpg");
    EXPECT_EQ(FileUrl(utf8), QUrl::fromLocalFile(utf8));
}

TEST(NativePath, MissingAndEmptyPathsFail)
{
    RawTempDir dir;
    const QString missing = dir.Path() + u'/' + Escaped(kGbkName);
    for (const QString& path : {QString(), missing}) {
        EXPECT_FALSE(PathExists(path));
        EXPECT_FALSE(IsFolder(path));
        EXPECT_EQ(FileSize(path), -1);
        EXPECT_FALSE(LastWriteTime(path).isValid());
        EXPECT_TRUE(CanonicalPath(path).isEmpty());
        QFile file;
        EXPECT_FALSE(OpenFile(file, path, QIODevice::ReadOnly));
    }
    EXPECT_TRUE(FolderEntryNames(missing).isEmpty());
}
