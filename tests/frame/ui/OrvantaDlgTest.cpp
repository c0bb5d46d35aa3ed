/*
 * Tests the main dialog as a whole: its two folder trees, the picture list, the preview, the
 * viewer it opens, and what it stores in the profile. Most tests make a temporary folder, name it
 * in the profile as DirSelected and build the dialog, which reads that key while it is
 * constructed. Input then goes in as key presses, drops, mouse events or posted messages, and the
 * results are read from the dialog and its viewer. Work that finishes later, in the event loop or
 * on another thread, is awaited with a time limit.
 */
#include "frame/ui/OrvantaDlg.h"

#include "base/PhotoScope.h"
#include "base/ui/ResourceIcon.h"
#include "browser/FolderTreeModel.h"
#include "browser/ui/HistoryTreeCtrl.h"
#include "browser/ui/ShellTreeCtrl.h"
#include "frame/ui/ImageButton.h"
#include "options/AppState.h"
#include "options/VersionCheck.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "support/EventWait.h"
#include "support/FakeViewerHost.h"
#include "support/LoopbackHttpServer.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/HelpPages.h"
#include "viewer/ui/PhotoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>

using testing_support::TempDir;
using testing_support::WriteFile;

// Has to be outside the unnamed namespace, since GoogleTest looks it up by way of the argument's
// type.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// A folder with count pictures p1.jpg .. pN.jpg.
QString MakePictureFolder(const TempDir& dir, const QString& name, int count)
{
    // The files are empty, which is enough where names, counts and paths are tested; a count of 0
    // leaves an empty folder. The counts used here stay below 10, so p1 to pN have the same order
    // by name and by number.
    const QString folder = dir.File(name);
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i)
        WriteFile(folder + QStringLiteral("/p%1.jpg").arg(i), {});
    return folder;
}

QString PreviewText(const COrvantaDlg& dialog)
{
    return dialog.GetPreviewBox()->GetStatusText();
}

// Searches by object name and gives null when no push button below the dialog bears it.
QPushButton* Button(const COrvantaDlg& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Drags the files onto the dialog and drops them there, as the window system does.
bool DropFiles(COrvantaDlg& dialog, const QStringList& paths)
{
    // The events hold just a pointer to the mime data, so it must live until both have been
    // delivered.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint point(50, 50);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    // A refused drag never becomes a drop, so the drop event is not sent and the result is false.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    return drop.isAccepted();
}

void Key(COrvantaDlg& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Keys go to the widget that has the focus, as real ones do. When the focus is nowhere or in
    // another window, such as the viewer, the tree on show receives them, so the key still travels
    // through the dialog's own handling.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &dialog)
        target = dialog.GetShellTree()->isVisible() ? static_cast<QWidget*>(dialog.GetShellTree())
                                                    : dialog.GetHistoryTree();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// True when the painted widget (or the given part of it) shows the icon
// somewhere, whole and at its own size: every solid pixel of the icon is there.
bool PaintsIcon(QWidget* widget, int iconId, const QRect& part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    // The default part has a size of -1 by -1, which QWidget::grab takes as the whole widget.
    const QImage shot = widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage icon = LoadResourceIcon(iconId).toImage().convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull())
        return false;
    // Only fully opaque pixels are compared, because half-transparent ones mix with whatever lies
    // behind the icon. Their alpha is set to 0xff to match the pixels of an RGB32 image.
    std::vector<std::pair<QPoint, QRgb>> solid;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255)
                solid.emplace_back(QPoint(x, y), icon.pixel(x, y) | 0xff000000u);
    // The limits keep the icon wholly inside the shot: an icon 16 high in a shot 20 high is tried
    // at y 0 to 4. A shot smaller than the icon gives no position and so false.
    for (int y = 0; y + icon.height() <= shot.height(); ++y)
        for (int x = 0; x + icon.width() <= shot.width(); ++x) {
            // all_of is true for an empty list, so an icon without a single opaque pixel would
            // count as found at the first position.
            const bool whole = std::all_of(solid.begin(), solid.end(), [&](const auto& pixel) {
                return shot.pixel(x + pixel.first.x(), y + pixel.first.y()) == pixel.second;
            });
            if (whole)
                return true;
        }
    return false;
}

} // namespace

TEST(OrvantaDlg, FirstStartOpensThePictureFolder)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(pictures);
    WriteFile(pictures + "/first.jpg", {});
    COrvantaDlg dialog(QString(), nullptr);
    EXPECT_EQ(dialog.GetCurrentFolder(), pictures);
    EXPECT_EQ(dialog.GetPhotoList().GetFolder(), pictures);
    // At least one, not exactly one, because this is the standard picture folder of the account
    // and may hold other files.
    EXPECT_GE(dialog.GetPhotoList().GetCount(), 1);
    EXPECT_TRUE(dialog.IsShellTreeShown());
    QString selected;
    dialog.GetShellTree()->GetSelectedPath(selected);
    EXPECT_EQ(selected, pictures);
}

TEST(OrvantaDlg, ClosingStoresTheFolderTreeAndHistoryAndTheNextStartRestoresThem)
{
    // Entries left from before would shift the numbering that is checked below, so the stored
    // history is emptied first.
    for (int i = 0; i < CHistoryList::kLimit; ++i)
        CProfile::Remove(QStringLiteral("HistroyTree%1").arg(i));
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "Trip", 2);
    const QString other = MakePictureFolder(dir, "Other", 1);
    CProfile::WriteString("DirSelected", folder);
    {
        COrvantaDlg dialog(QString(), nullptr);
        dialog.show();
        EXPECT_EQ(dialog.GetCurrentFolder(), folder);
        // A folder visited on the way, and the start folder made a favourite:
        // start-up records neither by itself.
        Key(dialog, Qt::Key_H, Qt::ControlModifier);
        EXPECT_FALSE(dialog.IsShellTreeShown());
        // Going to the other folder and back puts both into the history and leaves the start
        // folder selected.
        ASSERT_TRUE(dialog.SetCurrentFolder(other));
        ASSERT_TRUE(dialog.SetCurrentFolder(folder));
        QString selected;
        // ToggleFavourite takes no path and works on the selected entry, so the selection is
        // checked before it is called.
        dialog.GetHistoryTree()->GetSelectedPath(selected);
        EXPECT_EQ(selected, folder);
        dialog.GetHistoryTree()->ToggleFavourite();
        // Escape without a viewer closes the dialog as the exit command does.
        Key(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(CProfile::GetString("DirSelected"), folder);
    // The default handed in is the opposite of the value expected, so a key that was never written
    // fails the check as well.
    EXPECT_EQ(CProfile::GetInt("ShowTree", 1), 0);
    EXPECT_EQ(CProfile::GetInt("Nailed", 1), 0);
    // A favourite is stored with a plus sign before its path and comes first; the folder that was
    // merely visited follows without one.
    EXPECT_EQ(CProfile::GetString("HistroyTree0"), u'+' + folder);
    EXPECT_EQ(CProfile::GetString("HistroyTree1"), other);
    // Built after the first dialog was destroyed, so what it shows can only come from the profile.
    COrvantaDlg again(QString(), nullptr);
    EXPECT_FALSE(again.IsShellTreeShown());
    EXPECT_EQ(again.GetCurrentFolder(), folder);
    EXPECT_TRUE(again.GetHistoryTree()->Lists().IsKnown(other));
    EXPECT_TRUE(again.GetHistoryTree()->Lists().IsFavourite(folder));
}

TEST(OrvantaDlg, StatusTellsAnEmptyFolderAndAVirtualFolder)
{
    TempDir dir;
    const QString empty = MakePictureFolder(dir, "empty", 0);
    CProfile::WriteString("DirSelected", empty);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    // The status text appears some time after the folder is opened, so the test keeps the event
    // loop running until it is there, for ten seconds at most.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return PreviewText(dialog) == QStringLiteral("没有可见图片"); }, 10000));
    EXPECT_EQ(dialog.GetPreviewKind(), COrvantaDlg::kPreviewStatus);
    // The root of the folder tree has no path: a virtual folder.
    dialog.GetShellTree()->setCurrentIndex(dialog.GetShellTree()->Model()->RootIndex());
    EXPECT_EQ(dialog.GetCurrentFolder(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return PreviewText(dialog) == QStringLiteral("虚拟文件夹"); },
                                10000));
}

TEST(OrvantaDlg, EnterOpensTheViewerWhichStepsAndEscapeReturnsToIt)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "steps", 3);
    CProfile::WriteString("DirSelected", folder);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    // Return opens the viewer on p1, the first picture, since nothing is remembered for this
    // folder yet.
    Key(dialog, Qt::Key_Return);
    CPhotoView* view = ViewOf(dialog.GetPhotoView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(AsContext(view).GetFullPath(), folder + "/p1.jpg");
    EXPECT_EQ(Button(dialog, "exitButton")->text(), QStringLiteral("关闭图片浏览"));
    QTest::keyClick(view, Qt::Key_PageDown);
    // Two steps lead from p1 to p3. The third finds no further picture: it stays on p3 and tells
    // so with a message.
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(AsContext(view).GetFullPath(), folder + "/p3.jpg");
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->GetTransientMessage(), QStringLiteral("最后一张"));
    // Enter in the viewer shows the dialog; Escape there returns to the viewer.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    Key(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Hiding the dialog must not have closed the viewer, which has been open behind it all the
    // time.
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    // Closing the viewer brings the dialog back; the folder remembers p3.
    QTest::keyClick(view, Qt::Key_Escape);
    // The viewer goes away in the event loop and not within the key press, so its end has to be
    // awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetPhotoView() == nullptr; }, 5000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Button(dialog, "exitButton")->text(), QStringLiteral("退出(&Q)"));
    // The history keeps the bare file name under its folder, and the next Return opens the viewer
    // there instead of on p1.
    EXPECT_EQ(dialog.GetPhotoHistory().GetLastPhoto(folder), QStringLiteral("p3.jpg"));
    Key(dialog, Qt::Key_Return);
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    EXPECT_EQ(dialog.GetPhotoView()->GetFullPath(), folder + "/p3.jpg");
}

// F1 in the main dialog opens the introduction page.
TEST(OrvantaDlg, F1OpensTheIntroduction)
{
    TempDir dir;
    const QString folder = dir.File(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    dir.Copy(testing_support::DataPath(QStringLiteral("BlueSquare.jpg")),
             QStringLiteral("pictures/blue.jpg"));
    CProfile::WriteString(QStringLiteral("DirSelected"), folder);
    COrvantaDlg main(QString(), nullptr);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    int page = -1;
    // Armed before the key press, which does not return while the page is open.
    WhenModal([&page](QWidget* modal) {
        if (auto* about = qobject_cast<CAboutDlg*>(modal))
            page = about->Page();
        // Whatever window came up is closed, so an unexpected one leaves page at -1 and fails the
        // test instead of hanging it.
        modal->close();
    });
    QTest::keyClick(&main, Qt::Key_F1);
    EXPECT_EQ(page, kHelpIntroduction);
    CProfile::Remove(QStringLiteral("DirSelected"));
}

TEST(OrvantaDlg, SlideshowEndsOnTheLastPictureAndEnablesTheButtons)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "slides", 3);
    CProfile::WriteString("DirSelected", folder);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    Key(dialog, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(dialog.IsSlideshowRunning());
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    EXPECT_FALSE(Button(dialog, "slideshowButton")->isEnabled());
    EXPECT_FALSE(Button(dialog, "browseButton")->isEnabled());
    EXPECT_FALSE(dialog.isVisible());
    // The timer's handler is called directly, so no real interval has to pass. The show starts on
    // p1 and two ticks bring it to p3.
    dialog.OnSlideTimer();
    dialog.OnSlideTimer();
    EXPECT_EQ(dialog.GetPhotoView()->GetFullPath(), folder + "/p3.jpg");
    // Reaching the last picture does not end the show, so that picture keeps its full time. The
    // next tick finds nothing to go to and stops it.
    EXPECT_TRUE(dialog.IsSlideshowRunning());
    dialog.OnSlideTimer();
    EXPECT_FALSE(dialog.IsSlideshowRunning());
    EXPECT_EQ(ViewOf(dialog.GetPhotoView())->GetTransientMessage(),
              QStringLiteral("幻灯片放映结束"));
    for (const char* name : {"slideshowButton", "browseButton", "jumpButton", "optionsButton"})
        EXPECT_TRUE(Button(dialog, name)->isEnabled()) << name;
    // The viewer stays open after the show, so the exit button still offers to close it.
    EXPECT_EQ(Button(dialog, "exitButton")->text(), QStringLiteral("关闭图片浏览"));
}

TEST(OrvantaDlg, DroppedCameraThumbnailOpensItsRawPicture)
{
    TempDir dir;
    const QString home = MakePictureFolder(dir, "home", 1);
    const QString raw = MakePictureFolder(dir, "raw", 0);
    WriteFile(raw + "/IMG_0001.CR2", {});
    WriteFile(raw + "/IMG_0001.THM", {});
    // A second RAW picture makes sure that the match goes by title and not by taking whichever RAW
    // file is there.
    WriteFile(raw + "/IMG_0002.CR2", {});
    CProfile::WriteString("DirSelected", home);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    ASSERT_TRUE(DropFiles(dialog, {raw + "/IMG_0001.THM"}));
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    EXPECT_EQ(dialog.GetPhotoView()->GetFullPath(), raw + "/IMG_0001.CR2");
    EXPECT_EQ(dialog.GetCurrentFolder(), raw);

    // The counter is shared by the process, so it is set to zero just before the drop that must
    // beep once.
    platform::ResetBeepCount();
    DropFiles(dialog, {raw + "/notes.txt"});
    EXPECT_EQ(platform::BeepCount(), 1);
}

TEST(OrvantaDlg, SecondInstancePictureIsReadFromTheProfileAtMainShow)
{
    TempDir dir;
    const QString home = MakePictureFolder(dir, "home", 1);
    const QString other = MakePictureFolder(dir, "other", 2);
    CProfile::WriteString("DirSelected", home);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    // Brings the profile file up to date first, so that nothing this process still holds back can
    // later overwrite what the block below writes.
    CProfile::Sync();
    {
        // Written by the other process, straight into the file: the path as
        // its command line gave it, made absolute.
        QSettings file(CProfile::FilePath(), QSettings::IniFormat);
        // QSettings writes to the file at the latest when it is destroyed at the end of the block,
        // and that is before the message is posted.
        file.setValue("Orvanta/AnotherPhoto", QString(other + "/p2.jpg"));
    }
    // A posted message is handled once the event loop runs, so both the viewer and the hiding of
    // the dialog are awaited.
    PostRegisteredMessage(&dialog, WM_MAIN_SHOW);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetPhotoView() != nullptr; }, 5000));
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    EXPECT_EQ(dialog.GetPhotoView()->GetFullPath(), other + "/p2.jpg");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));

    // Both trees show the folder in use, so that nothing gives the old one
    // back: not the tree switch, not a refresh, not the close.
    const auto selected = [](const CFolderTreeCtrl* tree) {
        QString path;
        tree->GetSelectedPath(path);
        return path;
    };
    EXPECT_EQ(selected(dialog.GetShellTree()), other);
    EXPECT_EQ(selected(dialog.GetHistoryTree()), other);
    QTest::keyClick(dialog.GetPhotoView()->Window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible(); }, 5000));
    Key(dialog, Qt::Key_F5);
    // Pressed twice: to the history tree and back to the folder tree, each of which could bring
    // its own selection into use.
    Key(dialog, Qt::Key_H, Qt::ControlModifier);
    Key(dialog, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(dialog.GetCurrentFolder(), other);
    EXPECT_EQ(selected(dialog.GetShellTree()), other);
    dialog.close();
    EXPECT_EQ(CProfile::GetString("DirSelected"), other);
}

TEST(OrvantaDlg, PictureOnTheCommandLineStaysCurrentInItsFolder)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "named", 5);
    // No show and no command is needed: a picture handed to the constructor opens the viewer by
    // itself.
    COrvantaDlg dialog(folder + "/p5.jpg", nullptr);
    CPhotoView* view = ViewOf(dialog.GetPhotoView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(AsContext(view).GetFullPath(), folder + "/p5.jpg");
    // Pictures are numbered from 1, so the fifth of five has the number 5.
    EXPECT_EQ(dialog.GetPhotoList().GetCurrent(), 5);
    // The picture shows before its folder's list is read: the band tells its
    // place once the list is there.
    EXPECT_EQ_WITHIN(5000, AsContext(view).GetInfoTextInput().index, 5);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(AsContext(view).GetFullPath(), folder + "/p4.jpg");
    // If the list had kept its first picture as the current one, stepping back would have met the
    // start of the list and shown this message.
    EXPECT_NE(view->GetTransientMessage(), QStringLiteral("第一张"));
}

// Every way the main dialog reads again the folder the viewer shows, while
// the viewer waits behind it: back in the viewer, its picture is still the
// list's current one, so that its commands act on the picture on screen.
TEST(OrvantaDlg, TheShownPictureStaysCurrentWhenTheDialogReadsItsFolderAgain)
{
    TempDir dir;
    const QString shown = MakePictureFolder(dir, "shown", 5);
    const QString other = MakePictureFolder(dir, "other", 2);
    const QString renamed = dir.File("renamed");
    CProfile::WriteString("DirSelected", shown);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    Key(dialog, Qt::Key_Return);
    CPhotoView* view = ViewOf(dialog.GetPhotoView());
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End);
    ASSERT_EQ(AsContext(view).GetFullPath(), shown + "/p5.jpg");
    // Captured by reference in the roads below, since the renaming road changes it and the checks
    // after each road must follow.
    QString folder = shown;

    // Makes sure the history tree is the one on show, then adds the folder so that there is an
    // entry to select.
    const auto history = [&](const QString& path) {
        if (dialog.IsShellTreeShown())
            Key(dialog, Qt::Key_H, Qt::ControlModifier);
        dialog.GetHistoryTree()->AddFolder(path, false);
        return dialog.GetHistoryTree()->SelectPath(path);
    };
    const auto shell = [&](const QString& path) {
        if (!dialog.IsShellTreeShown())
            Key(dialog, Qt::Key_H, Qt::ControlModifier);
        return dialog.GetShellTree()->SelectPath(path);
    };
    // A way of reading the folder again: the name appears in failure messages, and walk returns
    // false when one of its steps did not work.
    struct Road
    {
        const char* name;
        std::function<bool()> walk;
    };
    // The order matters. The fourth road leaves the dialog in another folder, so the fifth has to
    // select the old one before it can rename it. The renaming comes last because the path used
    // until then no longer exists afterwards.
    const Road roads[] = {
        {"history tree, another folder and back",
         [&] { return history(other) && history(folder); }},
        {"folder tree, the parent and back", [&] { return shell(dir.Path()) && shell(folder); }},
        {"folder tree refreshed",
         [&] {
             Key(dialog, Qt::Key_F5);
             return dialog.GetPhotoList().GetFolder() == folder;
         }},
        {"another folder, left as it is", [&] { return shell(other); }},
        {"the folder renamed in the tree",
         [&] {
             if (!shell(folder) || !dialog.GetShellTree()->EndLabelEdit("renamed"))
                 return false;
             folder = renamed;
             // The dialog takes over the new path a little later, so the road is not finished
             // until the current folder has changed.
             return QTest::qWaitFor([&] { return dialog.GetCurrentFolder() == renamed; }, 5000);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Return in the viewer brings up the dialog, and Escape after the walk goes back. Each
        // round thus starts and ends with the viewer in front.
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(dialog.isVisible());
        ASSERT_TRUE(road.walk());
        Key(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        // The same viewer object must have lasted through the walk, as a new one would hide that
        // the old one had lost its place.
        ASSERT_EQ(ViewOf(dialog.GetPhotoView()), view);
        const QString picture = folder + "/p5.jpg";
        EXPECT_EQ(AsContext(view).GetFullPath(), picture);
        // Holds after the fourth road too: the dialog was left in another folder, yet the list
        // must be back on the viewer's folder with p5 current.
        EXPECT_EQ(dialog.GetPhotoList().GetCurrentPath(), picture);
        EXPECT_EQ(AsContext(view).GetInfoTextInput().index, 5);
    }
}

// The dialog's Chinese texts are drawn with a font that has their glyphs.
// With ORVANTA_SCREENSHOT_DIR set (a run under xvfb-run) it also leaves a
// picture of the dialog there to look at.
TEST(OrvantaDlg, ChineseTextsRenderWithACjkFont)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "照片", 0);
    // A picture that can really be decoded is needed here, since the test waits for the preview to
    // show a picture and not a status.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    ASSERT_TRUE(picture.save(folder + "/sky.jpg"));
    CProfile::WriteString("DirSelected", folder);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.GetPreviewKind() == COrvantaDlg::kPreviewPicture; }, 10000));
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        const QFontMetrics metrics(button->font());
        for (const QChar c : button->text()) {
            // U+4E00 is where the main block of Chinese characters begins. In 退出(&Q) the first
            // two, U+9000 and U+51FA, are checked, and the brackets and Latin letters are passed
            // over.
            if (c.unicode() >= 0x4E00) {
                EXPECT_TRUE(metrics.inFontUcs4(c.unicode())) << button->text().toStdString();
            }
        }
    }
    const QPixmap shot = dialog.grab();
    EXPECT_FALSE(shot.isNull());
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        EXPECT_TRUE(shot.save(target + "/orvanta-main-dialog.png"));
    }
}

TEST(OrvantaDlg, BackAndForwardFollowTheShellTreeOnly)
{
    TempDir dir;
    const QString first = MakePictureFolder(dir, "first", 1);
    const QString second = MakePictureFolder(dir, "second", 1);
    CProfile::WriteString("DirSelected", first);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    // The start folder already counts as a step, so one selection is enough for Alt+Left to have
    // somewhere to go.
    ASSERT_TRUE(dialog.GetShellTree()->SelectPath(second));
    EXPECT_EQ(dialog.GetCurrentFolder(), second);
    EXPECT_EQ(dialog.GetPhotoList().GetFolder(), second);
    Key(dialog, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(dialog.GetCurrentFolder(), first);
    // The picture list is checked beside the current folder, since going back must load the
    // pictures as well.
    EXPECT_EQ(dialog.GetPhotoList().GetFolder(), first);
    Key(dialog, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(dialog.GetCurrentFolder(), second);
    // The Delete key never deletes anything from the shell tree.
    Key(dialog, Qt::Key_Delete);
    EXPECT_TRUE(QDir(second).exists());
    EXPECT_EQ(dialog.GetCurrentFolder(), second);
    // With the history tree shown, Alt+Left does nothing.
    Key(dialog, Qt::Key_H, Qt::ControlModifier);
    Key(dialog, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(dialog.GetCurrentFolder(), second);
    // Alt+Up goes to the parent folder in the shell tree.
    Key(dialog, Qt::Key_H, Qt::ControlModifier);
    Key(dialog, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(dialog.GetCurrentFolder(), dir.Path());
}

TEST(OrvantaDlg, RefreshAfterTheLastPictureWentClosesTheViewer)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "going", 1);
    CProfile::WriteString("DirSelected", folder);
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    Key(dialog, Qt::Key_Return);
    ASSERT_NE(dialog.GetPhotoView(), nullptr);
    // Removed directly on disk, so the dialog still lists the picture until it is told to refresh.
    QFile::remove(folder + "/p1.jpg");
    QStringList shown;
    // The notice is modal: answer it as the user would.
    WhenModal(
        [&](QWidget* modal) {
            if (auto* box = qobject_cast<QDialog*>(modal)) {
                // Gathers the text of each label in the box, so the check does not depend on which
                // one carries the notice.
                for (const QLabel* label : box->findChildren<QLabel*>())
                    shown << label->text();
                box->accept();
            }
        },
        "the notice of the emptied folder");
    // The message is handled before this call returns, and the notice blocks within it. That is
    // why the answer had to be prepared above.
    SendRegisteredMessage(&dialog, WM_VIEW_REFRESH, 1, 0);
    EXPECT_TRUE(shown.join("").contains(QStringLiteral("没有发现可以显示的图形格式文件")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetPhotoView() == nullptr; }, 5000));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(OrvantaDlg, JobDialogsCountTheMainDialogsPictures)
{
    TempDir dir;
    const QString folder = MakePictureFolder(dir, "Scope", 3);
    CProfile::WriteString("DirSelected", folder);
    COrvantaDlg dialog(QString(), nullptr);
    CPhotoList& list = dialog.GetPhotoList();
    ASSERT_EQ(list.GetCount(), 3);
    // Positions count from 1: p2 becomes the current picture, and p2 and p3 are marked, which
    // gives a selection of two.
    list.SetCurrent(2);
    list.SetMark(2, 1);
    list.SetMark(3, 1);

    // The query takes no argument: it gets its numbers from the main dialog that is alive, even
    // though this one was never shown.
    const ScopeState state = QueryScopeState();
    EXPECT_EQ(state.pictureCount, 3);
    EXPECT_EQ(state.selectedCount, 2);
    EXPECT_EQ(state.currentFileName, QStringLiteral("p2.jpg"));
    EXPECT_TRUE(state.currentMarked);
    // The marked current picture with another marked one starts on the selection.
    EXPECT_EQ(ChooseScopeRadio(state, 0), kIdScopeSelected);
}

TEST(OrvantaDlg, PictureButtonsAndTheStatusShowTheProgramsIcons)
{
    TempDir dir;
    CProfile::WriteString("DirSelected", MakePictureFolder(dir, "empty", 0));
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    struct ButtonIcons
    {
        const char* name;
        int idle;
        int disabled;
    };
    const ButtonIcons buttons[] = {
        {"backButton", 168, 200},    {"forwardButton", 169, 201}, {"upButton", 170, 203},
        {"historyButton", 163, 172}, {"pinButton", 204, 205},
    };
    for (const ButtonIcons& row : buttons) {
        auto* button = dialog.findChild<CImageButton*>(QString::fromLatin1(row.name));
        ASSERT_NE(button, nullptr) << row.name;
        // The icon to look for depends on the state the button is in at that moment, so one table
        // serves for enabled and disabled buttons alike.
        const int shown = button->isEnabled() ? row.idle : row.disabled;
        EXPECT_TRUE(PaintsIcon(button, shown)) << row.name << " " << shown;
    }
    // With no history yet, back and forward show their disabled pictures.
    EXPECT_FALSE(Button(dialog, "backButton")->isEnabled());

    // The pinned pin stands upright, pressed; unpinned it lies down again.
    QWidget* pin = Button(dialog, "pinButton");
    // The first click pins and the second unpins, so the button ends in the state in which it
    // began.
    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_TRUE(PaintsIcon(pin, 205));
    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_TRUE(PaintsIcon(pin, 204));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return PreviewText(dialog) == QStringLiteral("没有可见图片"); }, 10000));
    EXPECT_TRUE(PaintsIcon(dialog.GetPreviewBox(), 206));
}

TEST(OrvantaDlg, IconBlinksOnceASecondOnlyWhileANewerVersionIsKnown)
{
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    CProfile::WriteString("DirSelected", MakePictureFolder(dir, "quiet", 0));
    // A proxy setting left in the profile could send the request elsewhere, so it is removed and
    // the loopback server is asked directly.
    CProfile::Remove(QStringLiteral("ProxyEnable"));
    testing_support::LoopbackHttpServer server;
    // Sent for whatever path is asked for. The version 4.5 in it is above the program's own 4.4d,
    // so the check must find a newer one.
    server.SetDefaultReply(testing_support::HttpReply::Ok(
        "var OrvantaVersion = \"4.5\";\nvar OrvantaDate = \"2009-04-01\";\n"));
    CProfile::WriteString(QString::fromLatin1(kVersionUrlKey),
                          server.Url(QStringLiteral("/app/orvanta/version2.asp")));
    // Declared before the dialog and therefore destroyed after it, so it is there for as long as
    // the dialog and its status thread run.
    CAppState app;
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    // Searching just the icon's corner keeps each sample quick and leaves out the icons in the
    // rest of the dialog.
    const QRect corner = dialog.GetIconRect();
    const auto newerShown = [&] { return PaintsIcon(&dialog, 285, corner); };
    ASSERT_TRUE(PaintsIcon(&dialog, 128, corner));

    // No answer yet: two passes of the status thread leave the icon alone.
    const auto quietEnd = Clock::now() + std::chrono::milliseconds(2200);
    while (Clock::now() < quietEnd) {
        QTest::qWait(50);
        ASSERT_FALSE(newerShown());
    }

    app.UpdateCheck().Start(app.Downloader(), 10);
    // Blocks until the answer has been read, so the result below is final and the counting starts
    // with the newer version known.
    app.UpdateCheck().Wait();
    ASSERT_EQ(app.GetUpdateResult(), CUpdateCheck::kNewer);
    // Each pass of the status thread (a second) swaps 128 and 285.
    std::vector<Clock::time_point> changes;
    bool last = newerShown();
    const auto end = Clock::now() + std::chrono::milliseconds(4500);
    while (Clock::now() < end) {
        QTest::qWait(50);
        // A sample every 50 ms is far finer than the one-second pass, so a swap is not missed.
        // Comparing with the sample before counts the swaps and not the samples.
        const bool now = newerShown();
        if (now != last)
            changes.push_back(Clock::now());
        last = now;
        // At each sample one of the two icons must be whole; a blank or half-drawn corner fails.
        EXPECT_TRUE(now || PaintsIcon(&dialog, 128, corner));
    }
    // About four swaps fit into 4.5 seconds. The limits of 2 and 6 leave room for a slow machine
    // but still catch an icon that swaps once and stops, or one that flickers.
    EXPECT_GE(changes.size(), 2u);
    EXPECT_LE(changes.size(), 6u);
}

// The dialog moves with the mouse from its preview picture as from any free
// point, also where no window manager moves it.
TEST(OrvantaDlg, DraggedByItsPreviewPicture)
{
    TempDir dir;
    CProfile::WriteString("DirSelected", MakePictureFolder(dir, "drag", 1));
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A known starting point for the sum at the end, set once the window is on screen.
    dialog.move(100, 100);
    QWidget* preview = dialog.GetPreviewBox();
    const QPoint press = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, {}, press);
    // The mouse moves 30 right and 40 down from the press, so the dialog must go from 100,100 to
    // 130,140.
    QTest::mouseMove(preview, press + QPoint(30, 40));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, press + QPoint(30, 40));
    EXPECT_EQ(dialog.pos(), QPoint(130, 140));
}
