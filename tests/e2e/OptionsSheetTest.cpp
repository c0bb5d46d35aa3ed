// The options sheet as a user reaches it: from the main dialog and from the
// viewer, where a new font of the picture information shows on the next
// screen.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"

#include <gtest/gtest.h>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kSheet = QStringLiteral("Orvanta 选项  工具");
const QString kFontDialog = QStringLiteral("Orvanta 选择字体和颜色");
const QString kColourDialog = QStringLiteral("Orvanta 选择颜色");

using shot_checks::ShowsSomething;

// The band at the top of the screen where the viewer writes the picture's
// name line.
QImage NameLineBand(const QImage& shot)
{
    return shot.copy(0, 0, shot.width(), 120);
}

// Types the keys one after another into the window.
bool Keys(const OrvantaSession& s, const QString& title, const QStringList& keys)
{
    for (const QString& key : keys) {
        if (!s.Key(title, key))
            return false;
    }
    return true;
}

} // namespace

TEST(EndToEnd, OptionsSheetFromTheMainDialogAndTheViewer)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("SlideLoop"), 1);
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // From the main dialog: OK (Enter) without a change writes only the
    // start page.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet from the main dialog";
    EXPECT_TRUE(ShowsSomething(s.ShotUntil(QStringLiteral("sheet-from-main"), ShowsSomething)));
    ASSERT_TRUE(s.Key(kSheet, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.ProfileValue(QStringLiteral("activeconfigpage")) == QStringLiteral("0");
    })) << "OK did not store the start page";
    EXPECT_EQ(s.ProfileValue(QStringLiteral("SlideLoop")), QStringLiteral("1"));
    EXPECT_TRUE(s.ProfileValue(QStringLiteral("font")).isEmpty());

    // From the viewer: a larger font for the picture information.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no viewer";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }));
    const QImage before = s.ShotUntil(QStringLiteral("viewer-before"), ShowsSomething);
    EXPECT_TRUE(ShowsSomething(before));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet from the viewer";
    s.Shot(QStringLiteral("sheet-from-viewer"));
    // The sheet opens on the display page with the keys on the page tabs;
    // the first box, then the font button of the picture information.
    ASSERT_TRUE(
        Keys(s, kSheet, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_FALSE(s.WaitForWindow(kFontDialog).isEmpty()) << "no font dialog";
    s.Shot(QStringLiteral("font-dialog"));
    // Alt+C opens the colour beside the font: red 0, green 128, blue 255.
    ASSERT_TRUE(s.Key(kFontDialog, QStringLiteral("alt+c")));
    ASSERT_FALSE(s.WaitForWindow(kColourDialog).isEmpty()) << "no colour dialog";
    ASSERT_TRUE(Keys(s, kColourDialog,
                     {QStringLiteral("alt+r"), QStringLiteral("ctrl+a"), QStringLiteral("0"),
                      QStringLiteral("alt+g"), QStringLiteral("ctrl+a"), QStringLiteral("1"),
                      QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("alt+u"),
                      QStringLiteral("ctrl+a"), QStringLiteral("2"), QStringLiteral("5"),
                      QStringLiteral("5")}));
    s.Shot(QStringLiteral("colour-dialog"));
    ASSERT_TRUE(s.Key(kColourDialog, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kColourDialog));
    // Alt+S goes to the size; Enter takes the font with its colour.
    ASSERT_TRUE(Keys(s, kFontDialog,
                     {QStringLiteral("alt+s"), QStringLiteral("ctrl+a"), QStringLiteral("7"),
                      QStringLiteral("2"), QStringLiteral("Return")}));
    EXPECT_TRUE(s.WaitUntilGone(kFontDialog));
    // Apply, then leave with Escape: what was applied stays. Alt+A shows the
    // button pressed for a moment and clicks it as it comes up: Escape waits
    // for what the click did (the font stored), as a user waits to see it.
    s.Shot(QStringLiteral("sheet-font-chosen"));
    ASSERT_TRUE(s.Key(kSheet, QStringLiteral("alt+a")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return !s.ProfileValue(QStringLiteral("font")).isEmpty();
    })) << "Apply stored no font";
    s.Shot(QStringLiteral("sheet-applied"));
    ASSERT_TRUE(s.Key(kSheet, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kSheet));

    const QImage after = s.ShotUntil(QStringLiteral("viewer-after"), [&](const QImage& shot) {
        return NameLineBand(shot) != NameLineBand(before);
    });
    EXPECT_NE(NameLineBand(after), NameLineBand(before)) << "the name line did not change";
    // 72 points, kept as the height in pixels it has on this screen.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        const QStringList font = s.ProfileValue(QStringLiteral("font")).split(u',');
        return font.size() >= 4 && font[font.size() - 3].toInt() >= 72;
    })) << s.ProfileValue(QStringLiteral("font")).toStdString();
    EXPECT_EQ(s.ProfileValue(QStringLiteral("color")), QString::number(0xFF8000));

    LeaveViewerAndQuit(s, program);
}

// The sheet keeps its place and its size whichever page a click shows. Over
// the viewer, under a window manager, it grew when its network page first
// showed and so went to the screen's top-left corner.
TEST(EndToEnd, TheOptionsSheetKeepsItsPlaceAndSizeWhenItsPagesAreClicked)
{
    for (const auto windowManager :
         {OrvantaSession::WindowManager::Openbox, OrvantaSession::WindowManager::None}) {
        SCOPED_TRACE(windowManager == OrvantaSession::WindowManager::Openbox ? "openbox"
                                                                             : "bare server");
        ORVANTA_START_SESSION_ON(s, windowManager);
        s.SetUpReturningUser();
        const QString folder = s.MakePictureFolder();
        QProcess& program = s.Start({folder});
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
        ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+o")));
        ASSERT_FALSE(s.WaitForWindow(kSheet).isEmpty()) << "no options sheet from the viewer";
        QImage page = s.ShotUntil(QStringLiteral("display-page"), ShowsSomething);
        EXPECT_TRUE(ShowsSomething(page));
        const QRect placed = s.WindowGeometry(kSheet);
        ASSERT_FALSE(placed.isEmpty());

        // The page tabs lie along the sheet's top, right of its banner.
        struct Tab
        {
            const char* page;
            int x;
        };
        for (const Tab tab : {Tab{"settings", 107}, Tab{"edit", 155}, Tab{"network", 204}}) {
            SCOPED_TRACE(tab.page);
            ASSERT_TRUE(s.Click(kSheet, tab.x, 21));
            const QImage before = page;
            page = s.ShotUntil(QString::fromLatin1(tab.page), [&](const QImage& shot) {
                return shot.copy(placed) != before.copy(placed);
            });
            EXPECT_NE(page.copy(placed), before.copy(placed)) << "the click showed no other page";
            EXPECT_EQ(s.WindowGeometry(kSheet), placed);
        }
        // The network page fills in the download's state once a second: the
        // sheet keeps its size then too.
        EXPECT_FALSE(
            OrvantaSession::WaitFor([&] { return s.WindowGeometry(kSheet) != placed; }, 2500))
            << "the sheet moved or grew to " << s.WindowGeometry(kSheet).x() << ","
            << s.WindowGeometry(kSheet).y() << " " << s.WindowGeometry(kSheet).width() << "x"
            << s.WindowGeometry(kSheet).height();
        s.Shot(QStringLiteral("network-page"));

        ASSERT_TRUE(s.Key(kSheet, QStringLiteral("Escape")));
        EXPECT_TRUE(s.WaitUntilGone(kSheet));
        LeaveViewerAndQuit(s, program);
    }
}
