// The program's own file and font dialogs as a user meets them: the
// viewer's replace chooser, the options' program chooser and the options'
// font dialog, each in the program's skin and driven by real keys and clicks;
// and the options' folder chooser, the copy and move dialog's folder trees.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kSheet = QStringLiteral("Orvanta 选项  工具");
const QString kFileDialog = QStringLiteral("Orvanta 打开图片");
const QString kFontDialog = QStringLiteral("Orvanta 选择字体和颜色");
const QString kFolderChooser = QStringLiteral("Orvanta 选择目标文件夹");

using shot_checks::ShowsSomething;

// The dialog wears the program's skin: its left strip starts in the banner's
// blue (0xD56604 as a COLORREF: red 4, green 102, blue 213, or the inactive
// 0xD5AE7B) below the icon, right of the title written upward in it.
bool HasBanner(const QImage& shot, const QRect& window)
{
    if (window.isEmpty())
        return false;
    const QColor c = shot.pixelColor(window.left() + 24, window.top() + 40);
    return c.blue() > 180 && c.blue() - c.red() > 60;
}

bool Keys(const OrvantaSession& s, const QString& title, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!s.Key(title, key))
            return false;
    }
    return true;
}

bool Executable(const QString& path)
{
    return testing_support::WriteFile(path, "#!/bin/sh\n") &&
           QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

} // namespace

TEST(EndToEndOwnDialogs, ReplaceChoosesItsFileInTheProgramsFileDialog)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString elsewhere = QFileInfo(folder).path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")),
                            elsewhere + QStringLiteral("/y.jpg")));
    s.SetProfileValue(QStringLiteral("ViewCopyFromDir"), elsewhere);
    const QByteArray original = testing_support::ReadFile(folder + QStringLiteral("/p1.jpg"));
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }));

    // Escape leaves the picture as it was.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+w")));
    ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no file dialog";
    const QImage shot = s.ShotUntil(QStringLiteral("file-dialog"), [&](const QImage& image) {
        return HasBanner(image, s.WindowGeometry(kFileDialog));
    });
    EXPECT_TRUE(HasBanner(shot, s.WindowGeometry(kFileDialog))) << "no banner on the file dialog";
    ASSERT_TRUE(s.Key(kFileDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
    EXPECT_EQ(testing_support::ReadFile(folder + QStringLiteral("/p1.jpg")), original);

    // The dialog starts in the folder of the last choice: the name is enough.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+w")));
    ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no file dialog the second time";
    ASSERT_TRUE(Keys(s, kFileDialog,
                     {QStringLiteral("y"), QStringLiteral("period"), QStringLiteral("j"),
                      QStringLiteral("p"), QStringLiteral("g"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(folder + QStringLiteral("/p1.jpg")) ==
               testing_support::ReadFile(elsewhere + QStringLiteral("/y.jpg"));
    })) << "the picture was not replaced";
    s.ShotUntil(QStringLiteral("replaced"), ShowsSomething);

    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndOwnDialogs, TheEditorProgramIsChosenInTheFolderOfTheCurrentOne)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    const QString tools = QFileInfo(folder).path() + QStringLiteral("/tools");
    QDir().mkpath(tools);
    ASSERT_TRUE(Executable(tools + QStringLiteral("/old-editor")));
    ASSERT_TRUE(Executable(tools + QStringLiteral("/painter")));
    s.SetProfileValue(QStringLiteral("file1"), QString(tools + QStringLiteral("/old-editor")));
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 2);
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // The edit page opens with the keys on the page tabs; the first program
    // button comes next.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet";
    s.ShotUntil(QStringLiteral("edit-page"), ShowsSomething);
    ASSERT_TRUE(Keys(s, kSheet, {QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no program chooser";
    s.ShotUntil(QStringLiteral("program-chooser"), ShowsSomething);
    ASSERT_TRUE(Keys(s, kFileDialog,
                     {QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("i"),
                      QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("e"),
                      QStringLiteral("r"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
    s.Shot(QStringLiteral("program-chosen"));
    // Enter on the program button would open its chooser again: back to the
    // tabs, where Enter is the sheet's OK.
    ASSERT_TRUE(Keys(s, kSheet, {QStringLiteral("shift+Tab"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.ProfileValue(QStringLiteral("file1")) == tools + QStringLiteral("/painter");
    })) << s.ProfileValue(QStringLiteral("file1")).toStdString();

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

TEST(EndToEndOwnDialogs, TheFontDialogClosesByItsIconAndNotByItsBanner)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet";
    // The first box of the display page, then the font button of the
    // picture information.
    ASSERT_TRUE(
        Keys(s, kSheet, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_FALSE(s.WaitForWindow(kFontDialog).isEmpty()) << "no font dialog";
    const QImage shot = s.ShotUntil(QStringLiteral("font-dialog"), [&](const QImage& image) {
        return HasBanner(image, s.WindowGeometry(kFontDialog));
    });
    EXPECT_TRUE(HasBanner(shot, s.WindowGeometry(kFontDialog))) << "no banner on the font dialog";

    // A size typed, then a double click on the banner below the icon: the
    // dialog stays.
    ASSERT_TRUE(Keys(s, kFontDialog,
                     {QStringLiteral("alt+s"), QStringLiteral("ctrl+a"), QStringLiteral("4"),
                      QStringLiteral("0")}));
    const QRect window = s.WindowGeometry(kFontDialog);
    ASSERT_TRUE(s.Click(kFontDialog, 12, window.height() / 2, 2));
    QThread::msleep(500);
    EXPECT_FALSE(s.VisibleWindow(kFontDialog).isEmpty()) << "a banner double click closed it";
    // A double click on the icon closes it, and nothing was chosen.
    ASSERT_TRUE(s.Click(kFontDialog, 12, 12, 2));
    EXPECT_TRUE(s.WaitUntilGone(kFontDialog));
    EXPECT_FALSE(s.VisibleWindow(kSheet).isEmpty());
    // Back on the box before the font button, where Enter is the sheet's OK.
    ASSERT_TRUE(Keys(s, kSheet, {QStringLiteral("shift+Tab"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return s.ProfileValue(QStringLiteral("activeconfigpage")) == QStringLiteral("0"); }));
    EXPECT_TRUE(s.ProfileValue(QStringLiteral("font")).isEmpty());

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

TEST(EndToEndOwnDialogs, TheDesktopFolderIsChosenInTheFolderTrees)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("old")));
    s.SetProfileValue(QStringLiteral("RandDeskEnable"), 1);
    s.SetProfileValue(QStringLiteral("RandDeskDir"), QString(folder + QStringLiteral("/old")));
    s.SetProfileValue(QStringLiteral("activeconfigpage"), 1);
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // The settings page: six type boxes, three association boxes, the
    // browser menu and the random desktop box come before the folder button.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet";
    QStringList keys(12, QStringLiteral("Tab"));
    keys << QStringLiteral("space");
    ASSERT_TRUE(Keys(s, kSheet, keys));
    ASSERT_FALSE(s.WaitForWindow(kFolderChooser).isEmpty()) << "no folder chooser";
    s.ShotUntil(QStringLiteral("folder-chooser"), ShowsSomething);
    // It starts on the stored folder with the keys in the folder tree; the
    // third button on, "当前文件夹", goes to the folder the main dialog shows.
    ASSERT_TRUE(Keys(s, kFolderChooser,
                     {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                      QStringLiteral("space")}));
    s.Shot(QStringLiteral("current-folder"));
    ASSERT_TRUE(Keys(s, kFolderChooser, {QStringLiteral("Tab"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kFolderChooser));
    s.Shot(QStringLiteral("folder-chosen"));
    // From the box before the button, Enter is the sheet's OK.
    ASSERT_TRUE(Keys(s, kSheet, {QStringLiteral("shift+Tab"), QStringLiteral("Return")}));
    // A picture of the new folder goes on the desktop at once; this one is
    // not of the GNOME family, and the user is told.
    ASSERT_FALSE(s.WaitForWindow(QStringLiteral("Orvanta")).isEmpty()) << "no wallpaper failure";
    s.ShotUntil(QStringLiteral("wallpaper-failed"), ShowsSomething);
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.ProfileValue(QStringLiteral("RandDeskDir")) == folder;
    })) << s.ProfileValue(QStringLiteral("RandDeskDir")).toStdString();

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
