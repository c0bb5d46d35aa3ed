// A folder whose picture names are Latin-1 and GBK bytes, not UTF-8, as a
// card from another system brings them: the program shows both pictures with
// their names readable, deletes one and renames the other, each under its own
// bytes (the folder is read as bytes to check), and leaves the UTF-8 name
// that looks like the Latin-1 one alone.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using namespace testing_support;

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kRename = QStringLiteral("Orvanta 重命名");
// The band names the picture's size: the two fixtures differ in it.
const QString kGbkPictureSize = QStringLiteral("jpg:640×480");    // DSCN0010.jpg
const QString kLatin1PictureSize = QStringLiteral("jpg:360×216"); // BlueSquare.jpg
const QString kLookAlikeSize = QStringLiteral("jpg:320×240");     // exif_thumbnail.jpg

using shot_checks::ShowsSomething;

QString Listing(const QString& folder)
{
    QStringList names;
    for (const QByteArray& name : RawEntries(folder))
        names << QString::fromLatin1(name.toHex());
    return names.join(u' ');
}

// Pages forward, then back (Page Down, Page Up) until the band shows a
// picture of that size.
bool GoTo(const OrvantaSession& s, const QString& size)
{
    for (const char* key : {"Next", "Next", "Prior", "Prior", "Prior", "Prior"}) {
        if (OrvantaSession::WaitFor([&] { return s.LastBand().contains(size); }, 2000))
            return true;
        if (!s.Key(kViewer, QString::fromLatin1(key)))
            return false;
    }
    return OrvantaSession::WaitFor([&] { return s.LastBand().contains(size); });
}

} // namespace

TEST(EndToEndByteNames, ShowsDeletesAndRenamesPicturesNamedInLatin1AndGbk)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    RawTempDir dir;
    const QString folder = dir.Path();
    ASSERT_TRUE(
        WriteRawNamed(folder, kGbkName, ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")))));
    ASSERT_TRUE(
        WriteRawNamed(folder, kLatin1Name, ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")))));
    // Without a shooting time it also keeps F2 from offering the whole
    // folder's automatic naming first.
    ASSERT_TRUE(WriteRawNamed(folder, kUtf8LookAlike,
                              ReadFile(DataPath(QStringLiteral("exif_thumbnail.jpg")))));
    const QByteArray gbkBytes = ReadRawNamed(folder, kGbkName);
    const QByteArray lookAlikeBytes = ReadRawNamed(folder, kUtf8LookAlike);

    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no viewer after Enter";
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/3"); }))
        << s.LastBand().toStdString();
    // Each decodes and shows with its size (a name the program could not
    // open would leave no size in the band).
    ASSERT_TRUE(GoTo(s, kLookAlikeSize)) << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(GoTo(s, kLatin1PictureSize)) << s.Trace().join(u'|').toStdString();
    // Its name line reads "café" (look at the screenshot).
    EXPECT_TRUE(s.ShotShows(QStringLiteral("latin1-cafe"), ShowsSomething));

    // Shift+Del deletes the shown picture: the Latin-1 name, nothing else.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return RawEntries(folder).size() == 2; }))
        << Listing(folder).toStdString();
    EXPECT_EQ(RawEntries(folder), (QList<QByteArray>{kUtf8LookAlike, kGbkName}));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().contains("/2 "); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(GoTo(s, kGbkPictureSize)) << s.Trace().join(u'|').toStdString();
    // Its name line reads "照片".
    EXPECT_TRUE(s.ShotShows(QStringLiteral("gbk-photo"), ShowsSomething));

    // F2 proposes a name from the shooting date, with the old name, now
    // readable, as its detail (focused, so Tab leaves it); Enter renames the
    // GBK file.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("rename-dialog"), ShowsSomething));
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("Tab")));
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !RawEntries(folder).contains(kGbkName); }))
        << Listing(folder).toStdString();
    QList<QByteArray> after = RawEntries(folder);
    ASSERT_EQ(after.size(), 2) << Listing(folder).toStdString();
    after.removeOne(kUtf8LookAlike);
    ASSERT_EQ(after.size(), 1) << "the look-alike went";
    const QString renamed = QString::fromUtf8(after.first());
    EXPECT_EQ(renamed.toUtf8(), after.first()) << "the new name is UTF-8";
    EXPECT_TRUE(renamed.startsWith(QStringLiteral("2008-10-22+"))) << renamed.toStdString();
    EXPECT_TRUE(renamed.contains(QStringLiteral("照片"))) << renamed.toStdString();
    EXPECT_EQ(ReadRawNamed(folder, after.first()), gbkBytes);
    EXPECT_EQ(ReadRawNamed(folder, kUtf8LookAlike), lookAlikeBytes);
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(s.ShotShows(QStringLiteral("renamed"), ShowsSomething));

    LeaveViewerAndQuit(s, program);
}
