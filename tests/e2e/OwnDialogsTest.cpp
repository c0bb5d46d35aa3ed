// The program's own file and font dialogs as a user meets them: the
// viewer's replace chooser, the options' program chooser and the options'
// font dialog, each in the program's skin and driven by real keys and clicks;
// the options' folder chooser, the copy and move dialog's folder trees; and
// Qt's file list in Chinese whatever the environment's locale.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <sys/time.h>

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

// A pixel of the list's black text (grey at its edges), not of its white
// ground or of the blue folder icons.
bool IsTextPixel(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high < 160 && high - low < 40;
}

// Ranges of rows or columns of area holding text, apart by at least gap empty ones.
std::vector<std::pair<int, int>> TextRanges(const QImage& shot, const QRect& area, bool columns,
                                            int gap)
{
    std::vector<std::pair<int, int>> ranges;
    const int from = columns ? area.left() : area.top();
    const int to = columns ? area.right() : area.bottom();
    int start = -1;
    int last = -1;
    for (int i = from; i <= to; ++i) {
        bool text = false;
        for (int j = columns ? area.top() : area.left();
             j <= (columns ? area.bottom() : area.right()); ++j) {
            const QPoint point = columns ? QPoint(i, j) : QPoint(j, i);
            if (shot.rect().contains(point) && IsTextPixel(shot.pixel(point))) {
                text = true;
                break;
            }
        }
        if (text) {
            if (start < 0)
                start = i;
            last = i;
        } else if (start >= 0 && i - last >= gap) {
            ranges.emplace_back(start, last);
            start = -1;
        }
    }
    if (start >= 0)
        ranges.emplace_back(start, last);
    return ranges;
}

// The texts of each line of a list, as the pictures of its cells' texts.
std::vector<std::vector<QImage>> ListTexts(const QImage& shot, const QRect& list)
{
    std::vector<std::vector<QImage>> lines;
    for (const auto& [top, bottom] : TextRanges(shot, list, false, 1)) {
        const QRect line(list.left(), top, list.width(), bottom - top + 1);
        std::vector<QImage> cells;
        for (const auto& [left, right] : TextRanges(shot, line, true, 8))
            cells.push_back(shot.copy(QRect(left, top, right - left + 1, line.height())));
        lines.push_back(cells);
    }
    return lines;
}

// A line of a list reads name, type, date (a folder has no size): whether its
// type reads as its name does, letter for letter.
bool TypeReadsAsName(const std::vector<QImage>& cells)
{
    return cells.size() >= 3 && cells[1] == cells[0];
}

// Whether its date is two words, the second as wide as the name ("15:06"),
// as the Chinese "2021/3/4 15:06" is (the C locale's "4 Mar 2021 15:06:00"
// is four, ending wider). The letters are drawn a fraction of a pixel apart
// after the first word, so the second is measured, not compared.
bool DateEndsAsName(const std::vector<QImage>& cells)
{
    if (cells.size() < 3)
        return false;
    const QImage& date = cells.back();
    const auto words = TextRanges(date, date.rect(), true, 4);
    if (words.size() != 2)
        return false;
    const int width = words.back().second - words.back().first + 1;
    return std::abs(width - cells[0].width()) <= 1;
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("replaced"), ShowsSomething));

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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("edit-page"), ShowsSomething));
    ASSERT_TRUE(Keys(s, kSheet, {QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no program chooser";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("program-chooser"), ShowsSomething));
    ASSERT_TRUE(Keys(s, kFileDialog,
                     {QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("i"),
                      QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("e"),
                      QStringLiteral("r"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
    s.Shot(QStringLiteral("program-chosen"));
    // The window manager hands the keys back once the chooser is gone; keys
    // typed before that land on whichever window it held them for.
    const QString sheet = s.VisibleWindow(kSheet);
    ASSERT_FALSE(sheet.isEmpty()) << "the options sheet closed with the chooser";
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.FocusedWindow() == sheet; }))
        << "the options sheet did not get the keys back; they are with "
        << s.FocusedWindow().toStdString();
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("folder-chooser"), ShowsSomething));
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("wallpaper-failed"), ShowsSomething));
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.ProfileValue(QStringLiteral("RandDeskDir")) == folder;
    })) << s.ProfileValue(QStringLiteral("RandDeskDir")).toStdString();

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// Qt's own file list in the program's chooser (Ins in the viewer) speaks the
// program's Chinese under LANG=C.UTF-8: a folder's type reads as a folder
// named "文件夹" does in the same list, and the dates are written the
// Chinese way, "2021/3/4 15:06", their time as wide as a folder named
// "15:06" (in the C locale they read "Folder" and "4 Mar 2021 15:06:00").
TEST(EndToEndOwnDialogs, QtsFileListSpeaksChineseWhateverTheLocale)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    for (const char* name : {"LANG", "LC_ALL"})
        s.SetEnvironment(QString::fromLatin1(name), QStringLiteral("C.UTF-8"));
    s.SetEnvironment(QStringLiteral("LANGUAGE"), QString());
    testing_support::TempDir dir;
    const QDateTime when(QDate(2021, 3, 4), QTime(15, 6));
    const timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    for (const QString& name : {QStringLiteral("文件夹"), QStringLiteral("15:06")}) {
        ASSERT_TRUE(QDir(dir.Path()).mkdir(name));
        ASSERT_EQ(::utimes(QFile::encodeName(dir.File(name)).constData(), times), 0);
    }
    s.SetProfileValue(QStringLiteral("ViewCopyFromDir"), dir.Path());
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = program_windows::StartViewer(s, folder + QStringLiteral("/p1.jpg"));
    // The pointer away from the list: no line lit under it.
    ASSERT_TRUE(s.RunTool(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Insert")));
    ASSERT_FALSE(s.WaitForWindow(kFileDialog).isEmpty()) << "no file dialog";
    const QRect dialog = s.WindowGeometry(kFileDialog);
    // The list, right of the places and below its header, above the name field.
    const QRect list(dialog.left() + 122, dialog.top() + 68, dialog.width() - 137, 300);
    const auto speaksChinese = [&](const QImage& shot) {
        const auto lines = ListTexts(shot, list);
        return std::any_of(lines.begin(), lines.end(), TypeReadsAsName) &&
               std::any_of(lines.begin(), lines.end(), DateEndsAsName);
    };
    const QImage shot = s.ShotUntil(QStringLiteral("file-list"), speaksChinese);
    EXPECT_TRUE(speaksChinese(shot))
        << "the type or the dates are not Chinese; see " << s.ShotsFolder().toStdString();

    ASSERT_TRUE(s.Key(kFileDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kFileDialog));
    LeaveViewerAndQuit(s, program);
}
