// The main dialog as a user meets it around the viewer, a second start, its
// trees, its pin and the dialogs opened over it: driven with real keys and
// mouse moves, checked by the windows that show, have the keys and move.
#include "e2e/OrvantaSession.h"
#include "e2e/ShotChecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using shot_checks::HighlightedRow;
using shot_checks::ShowsActiveBanner;

namespace {

const QString kMain = QStringLiteral("Orvanta 4.4d");
const QString kViewer = QStringLiteral("图片浏览");
const QString kAbout = QStringLiteral("关于 Orvanta v4.4d");

#define START_SESSION(session)                                                                     \
    OrvantaSession session;                                                                        \
    ASSERT_TRUE(session.Ready()) << session.Error().toStdString()

bool ShowsSomething(const QImage& shot)
{
    return OrvantaSession::DistinctColours(shot) >= 64;
}

// The window with the title has the keyboard.
bool HasTheKeys(const OrvantaSession& s, const QString& title)
{
    return OrvantaSession::WaitFor([&] {
        const QString id = s.VisibleWindow(title);
        return !id.isEmpty() && s.FocusedWindow() == id;
    });
}

// The main dialog shows on top with the banner of the active window.
bool MainShowsActive(OrvantaSession& s, const QString& label)
{
    const QRect dialog = s.WindowGeometry(kMain);
    return !dialog.isEmpty() &&
           ShowsActiveBanner(
               s.ShotUntil(label,
                           [&](const QImage& shot) { return ShowsActiveBanner(shot, dialog); }),
               dialog);
}

} // namespace

// A second start given a path relative to its own working folder: the running
// program opens that picture, and its trees take the picture's folder, so
// that neither a refresh nor the next start goes back to the folder before.
TEST(MainDialog, ASecondStartsRelativePathOpensAndItsFolderStays)
{
    START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    const QString home = QFileInfo(folder).path();
    const QString other = home + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/p1.jpg"), other + QStringLiteral("/q1.jpg")));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/p2.jpg"), other + QStringLiteral("/q2.jpg")));
    QProcess& first = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    QProcess& second = s.Start({QStringLiteral("other/q2.jpg")}, home);
    EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "the handed picture was not shown";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/2"); }))
        << s.LastBand().toStdString();
    s.ShotUntil(QStringLiteral("handed-q2"), ShowsSomething);

    // Back in the main dialog, a refresh of the trees keeps the folder in use.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("F5")));
    s.Shot(QStringLiteral("refreshed"));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(first), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("DirSelected")), other);
}

// Up from the first folder of the history tree goes to the font node above
// "我的电脑", and down from the font node to the first folder: the highlight
// never rests on "我的电脑".
TEST(MainDialog, HistoryTreeKeysPassMyComputerBy)
{
    START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect dialog = s.WindowGeometry(kMain);
    const QRect tree(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height()));
    const auto highlight = [&](const QString& label, const QRect& other) {
        QRect row;
        s.ShotUntil(label, [&](const QImage& shot) {
            row = HighlightedRow(shot, tree);
            return !row.isEmpty() && row != other;
        });
        return row;
    };

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+h Home")));
    const QRect fonts = highlight(QStringLiteral("font-node"), {});
    ASSERT_FALSE(fonts.isEmpty()) << "nothing highlighted in the history tree";
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Down")));
    const QRect first = highlight(QStringLiteral("first-folder"), fonts);
    EXPECT_NEAR(first.top() - fonts.top(), 2 * fonts.height(), 3)
        << "Down from the font node did not pass over 我的电脑";
    EXPECT_NEAR(first.height(), fonts.height(), 2);
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Up")));
    const QRect back = highlight(QStringLiteral("back-up"), first);
    EXPECT_EQ(back, fonts) << "Up from the first folder did not go to the font node";

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// Enter in the full-screen viewer, opened from the main dialog, shows the
// main dialog over it, and the dialog the user sees has the keys.
TEST(MainDialog, EnterInTheViewerShowsTheMainDialogOnTopWithTheKeys)
{
    START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    s.ShotUntil(QStringLiteral("viewer"), ShowsSomething);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter showed no main dialog";
    EXPECT_TRUE(MainShowsActive(s, QStringLiteral("main-over-viewer")))
        << "the main dialog is not seen on top, active";
    EXPECT_TRUE(HasTheKeys(s, kMain)) << "the keys do not go to the main dialog";

    // Escape in the dialog returns to the viewer, which has the keys again.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// The dialog moves with the mouse from its preview picture, where no window
// manager moves it; the pin and a dialog opened over it and closed leave it
// active, with the keys.
TEST(MainDialog, MovedByItsPictureAndActiveAfterThePinAndAChildDialog)
{
    START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect before = s.WindowGeometry(kMain);
    ASSERT_FALSE(before.isEmpty());
    // The preview sits at the top of the right-hand column; it shows a
    // picture once the status thread has drawn one.
    const QRect preview(before.left() + before.width() * 7 / 10, before.top() + before.height() / 5,
                        before.width() / 5, before.height() / 5);
    s.ShotUntil(QStringLiteral("preview"),
                [&](const QImage& shot) { return ShowsSomething(shot.copy(preview)); });
    ASSERT_TRUE(s.DragOnScreen(preview.center(), preview.center() + QPoint(-120, 90)));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.WindowGeometry(kMain).topLeft() == before.topLeft() + QPoint(-120, 90);
    })) << "the dialog did not follow the mouse";
    s.Shot(QStringLiteral("moved"));
    const QRect dialog = s.WindowGeometry(kMain);

    const QPoint pin = shot_checks::PinButton(s.Shot(QStringLiteral("before-pin")), dialog);
    ASSERT_FALSE(pin.isNull()) << "no pin button found";
    ASSERT_TRUE(s.Click(kMain, pin.x(), pin.y()));
    EXPECT_TRUE(MainShowsActive(s, QStringLiteral("pinned"))) << "pale banner after the pin";
    EXPECT_TRUE(HasTheKeys(s, kMain));

    // F1 opens the about dialog over it; closed, the main dialog is active again.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("F1")));
    ASSERT_FALSE(s.WaitForWindow(kAbout).isEmpty());
    EXPECT_TRUE(HasTheKeys(s, kAbout));
    s.Shot(QStringLiteral("about"));
    ASSERT_TRUE(s.Key(kAbout, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kAbout));
    EXPECT_TRUE(MainShowsActive(s, QStringLiteral("after-about")))
        << "pale banner after the about dialog closed";
    EXPECT_TRUE(HasTheKeys(s, kMain)) << "the keys went nowhere after the about dialog";

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("Nailed")), QStringLiteral("1"));
}
