// The batch resize as a user does it: Ctrl+R in the viewer, the dialog, Enter.
// The folder of results goes into the folder history (kept in the profile
// when the program ends), and the band says what the run did.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kResizeDialog = QStringLiteral("Orvanta 批量缩放");
const QString kNotice = QStringLiteral("Orvanta");

// The folders of the history tree the program left in its profile.
QStringList HistoryFolders(const OrvantaSession& s)
{
    QStringList folders;
    for (int i = 0; i < 20; ++i)
        folders << s.ProfileValue(QStringLiteral("HistroyTree%1").arg(i));
    folders.removeAll(QString());
    return folders;
}

QStringList DatedFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("批量缩放 *")}, QDir::Dirs);
}

// A folder of three pictures: a-big.jpg, 1200 x 900, and two of 640 x 480.
QString MakeMixedFolder(const OrvantaSession& s)
{
    const QString folder = s.HomeFile(QStringLiteral("mixed"));
    QDir().mkpath(folder);
    QImage big(1200, 900, QImage::Format_RGB32);
    big.fill(QColor(200, 120, 40));
    if (!big.save(folder + QStringLiteral("/a-big.jpg"), "JPG", 90))
        return {};
    for (const char* name : {"DSCN0010.jpg", "canon-ixus.jpg"})
        if (!QFile::copy(testing_support::DataPath(QString::fromLatin1(name)),
                         folder + QStringLiteral("/b-") + QString::fromLatin1(name)))
            return {};
    return folder;
}

// Whether two screenshots differ anywhere in the rows of the rectangle.
bool DiffersIn(const QImage& one, const QImage& other, const QRect& area)
{
    const QRect inside = area.intersected(one.rect()).intersected(other.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y))
                return true;
    return false;
}

// The dialog's low part: the bar above the buttons, below everything that
// the choice of scope changes.
QRect BarArea(const QRect& dialog)
{
    return QRect(dialog.left(), dialog.top() + dialog.height() * 7 / 10, dialog.width(),
                 dialog.height() * 3 / 10);
}

// Waits for the viewer and a band that tells band, then opens the resize
// dialog with keys (Ctrl+R, after Ctrl+A for the marked pictures).
void OpenResizeDialog(const OrvantaSession& s, const QString& band, const QString& keys)
{
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().contains(band); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, keys));
    ASSERT_FALSE(s.WaitForWindow(kResizeDialog).isEmpty()) << "Ctrl+R opened no dialog";
}

} // namespace

// The marked pictures go to the stored long edge into a new dated folder
// beside them, which joins the recent folders; the pictures themselves stay
// and the band says what was done.
TEST(EndToEnd, CtrlRResizesTheMarkedPicturesIntoANewFolder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 160);

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_NO_FATAL_FAILURE(
        OpenResizeDialog(s, QStringLiteral("[1/5"), QStringLiteral("ctrl+a ctrl+r")));
    s.Shot(QStringLiteral("dialog"));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResizeDialog));

    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().join(u'|').contains(
            QStringLiteral("批量缩放：完成 5 张，失败 0 张，跳过 0 张"));
    })) << s.Trace().join(u'|').toStdString();
    const QStringList dated = DatedFolders(folder);
    ASSERT_EQ(dated.size(), 1);
    const QString output = folder + u'/' + dated.front();
    const QStringList results = QDir(output).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(results.size(), 5);
    for (const QString& name : results) {
        SCOPED_TRACE(name.toStdString());
        const QSize size = OrvantaSession::StoredSize(output + u'/' + name);
        const QSize original = OrvantaSession::StoredSize(folder + u'/' + name);
        EXPECT_EQ(std::max(size.width(), size.height()), 160);
        EXPECT_GT(std::max(original.width(), original.height()), 160);
    }
    EXPECT_EQ(s.ProfileValue(QStringLiteral("ResizeX")), QStringLiteral("160"));
    LeaveViewerAndQuit(s, program);
    EXPECT_TRUE(HistoryFolders(s).contains(output)) << HistoryFolders(s).join(u'|').toStdString();
}

// The shown picture alone, written over, with the signature strip under it:
// the viewer shows the new picture with its strip.
TEST(EndToEnd, CtrlRWritesTheShownPictureOverWithTheSignatureStrip)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString camera = folder + QStringLiteral("/camera.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")), camera));
    s.SetProfileValue(QStringLiteral("ResizeX"), 480);
    s.SetProfileValue(QStringLiteral("ResizeLogo"), 1);
    s.SetProfileValue(QStringLiteral("ResizeLogoEnable"), 1);
    s.SetProfileValue(QStringLiteral("ResizeLogoInfo"), QStringLiteral("Orvanta e2e"));

    QProcess& program = s.Start({camera});
    ASSERT_NO_FATAL_FAILURE(
        OpenResizeDialog(s, QStringLiteral("COOLPIX"), QStringLiteral("ctrl+r")));
    // The shown picture, written over.
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("ctrl+c ctrl+o")));
    s.Shot(QStringLiteral("dialog-overwrite"));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResizeDialog));

    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return OrvantaSession::StoredSize(camera) == QSize(480, 375);
    })) << "the picture was not resized with its strip";
    EXPECT_TRUE(DatedFolders(folder).isEmpty());
    // The viewer shows the new picture: 480 x 375, the strip's rows under it
    // dark with the light signature.
    const QImage shot = s.ShotUntil(QStringLiteral("strip"), [](const QImage& image) {
        const QRect area = OrvantaSession::PictureArea(image);
        return area.isValid() && area.width() <= 482 && area.height() >= 355;
    });
    const QRect area = OrvantaSession::PictureArea(shot);
    EXPECT_LE(area.width(), 482);
    EXPECT_GE(area.height(), 355);
    LeaveViewerAndQuit(s, program);
}

// "指定目录" naming the pictures' own folder is writing them over: no copy
// beside them, each original kept as an edit of its own, which Ctrl+Z over
// the marked pictures gives back byte for byte.
TEST(EndToEnd, CtrlRIntoThePicturesOwnFolderWritesThemOverAndCtrlZGivesEachBack)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 160);
    s.SetProfileValue(QStringLiteral("ResizePath"), folder);
    const std::map<QString, QByteArray> before = testing_support::FileHashes(folder);

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_NO_FATAL_FAILURE(
        OpenResizeDialog(s, QStringLiteral("[1/5"), QStringLiteral("ctrl+a ctrl+r")));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("ctrl+p")));
    s.Shot(QStringLiteral("dialog-own-folder"));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResizeDialog));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().join(u'|').contains(
            QStringLiteral("批量缩放：完成 5 张，失败 0 张，跳过 0 张"));
    })) << s.Trace().join(u'|').toStdString();

    const std::map<QString, QByteArray> after = testing_support::FileHashes(folder);
    ASSERT_EQ(after.size(), before.size()) << "a copy was made beside the pictures";
    for (const auto& [name, hash] : before) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(after.count(name));
        EXPECT_NE(after.at(name), hash);
        const QSize size = OrvantaSession::StoredSize(folder + u'/' + name);
        EXPECT_EQ(std::max(size.width(), size.height()), 160);
    }
    EXPECT_TRUE(DatedFolders(folder).isEmpty());

    // Ctrl+Z over the marked pictures, confirmed: every original comes back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    ASSERT_FALSE(s.WaitForWindow(kNotice).isEmpty()) << "no question before the undo";
    s.Shot(QStringLiteral("question"));
    ASSERT_TRUE(s.Key(kNotice, QStringLiteral("Return")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::FileHashes(folder) == before;
    })) << "the originals did not come back";
    LeaveViewerAndQuit(s, program);
}

// "仅缩小" over all three pictures: only the one larger than the long edge is
// written, and the report counts the other two as skipped and says why. The
// folder of results holds what the report says, and nothing more.
TEST(EndToEnd, CtrlROnlyShrinkCountsThePicturesItLeftAsSkipped)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = MakeMixedFolder(s);
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 800);

    QProcess& program = s.Start({folder + QStringLiteral("/a-big.jpg")});
    ASSERT_NO_FATAL_FAILURE(OpenResizeDialog(s, QStringLiteral("[1/3"), QStringLiteral("ctrl+r")));
    // "所有图片：共3张 (&A)", "仅缩小" ticked as the dialog starts, a new folder.
    // Qt clicks a button pressed by its letter a moment after the key, as it
    // comes up: Return waits until the bar counts the three pictures, as a
    // user sees the choice taken before pressing it.
    const QRect dialog = s.WindowGeometry(kResizeDialog);
    ASSERT_FALSE(dialog.isEmpty());
    const QImage current = s.Shot(QStringLiteral("scope-current"));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("alt+a")));
    const QRect low = BarArea(dialog);
    const QImage all = s.ShotUntil(QStringLiteral("dialog"), [&](const QImage& shot) {
        return DiffersIn(current, shot, low);
    });
    ASSERT_TRUE(DiffersIn(current, all, low)) << "the scope of all pictures was not taken";
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResizeDialog));

    const QString said =
        QStringLiteral("批量缩放：完成 1 张，失败 0 张，跳过 2 张（长边小于800像素，未缩放）");
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().join(u'|').contains(said); }))
        << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    const QStringList dated = DatedFolders(folder);
    ASSERT_EQ(dated.size(), 1);
    const QString output = folder + u'/' + dated.front();
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{QStringLiteral("a-big.jpg")});
    EXPECT_EQ(OrvantaSession::StoredSize(output + QStringLiteral("/a-big.jpg")), QSize(800, 600));
    LeaveViewerAndQuit(s, program);
}

// The bar under the choices counts the pictures of the scope chosen: after
// "所有图片：共3张" it no longer reads "0%, 0 of 1", the count of the current
// picture alone.
TEST(EndToEnd, TheResizeBarFollowsTheChosenScope)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = MakeMixedFolder(s);
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = s.Start({folder + QStringLiteral("/a-big.jpg")});
    ASSERT_NO_FATAL_FAILURE(OpenResizeDialog(s, QStringLiteral("[1/3"), QStringLiteral("ctrl+r")));
    const QRect dialog = s.WindowGeometry(kResizeDialog);
    ASSERT_FALSE(dialog.isEmpty());
    const QImage current = s.Shot(QStringLiteral("scope-current"));
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("alt+a")));
    // The scope radios sit in the top part of the dialog; the bar lies low.
    const QRect low = BarArea(dialog);
    const QImage all = s.ShotUntil(QStringLiteral("scope-all"), [&](const QImage& shot) {
        return DiffersIn(current, shot, low);
    });
    EXPECT_TRUE(DiffersIn(current, all, low)) << "the bar still counts one picture";
    ASSERT_TRUE(s.Key(kResizeDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kResizeDialog));
    LeaveViewerAndQuit(s, program);
}
