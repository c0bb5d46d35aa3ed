// The main dialog as a user meets it around the viewer, a second start, its
// trees, its pin and the dialogs opened over it: driven with real keys and
// mouse moves, checked by the windows that show, have the keys and move.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

using shot_checks::HighlightedRow;
using shot_checks::ShowsActiveBanner;
using shot_checks::ShowsSomething;

namespace {

using program_windows::kAbout;
using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

constexpr auto kBareServer = OrvantaSession::WindowManager::None;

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
    ORVANTA_START_SESSION(s);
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("handed-q2"), ShowsSomething));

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
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect dialog = s.WindowGeometry(kMain);
    const QRect tree(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height()));
    // The highlighted row once the keys are through: the same row on two
    // screens in a row, so that a busy machine's first screen, drawn before
    // the last key was handled, is not taken for it.
    const auto highlight = [&](const QString& label, const QRect& other) {
        QRect row;
        QRect last;
        EXPECT_TRUE(s.ShotShows(label, [&](const QImage& shot) {
            const QRect before = std::exchange(last, HighlightedRow(shot, tree));
            row = last;
            return !row.isEmpty() && row != other && row == before;
        }));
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
// main dialog over it, and the dialog the user sees has the keys: with a
// window manager and on a bare X server, where nobody raises it but the program.
void EnterInTheViewerShowsTheMainDialogOnTop(OrvantaSession::WindowManager windowManager)
{
    ORVANTA_START_SESSION_ON(s, windowManager);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    EXPECT_TRUE(s.ShotShows(QStringLiteral("viewer"), ShowsSomething));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter showed no main dialog";
    EXPECT_TRUE(MainShowsActive(s, QStringLiteral("main-over-viewer")))
        << "the main dialog is not seen on top, active";
    EXPECT_TRUE(HasTheKeys(s, kMain)) << "the keys do not go to the main dialog";

    // Escape in the dialog returns to the viewer, which has the keys again.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    LeaveViewerAndQuit(s, program);
}

TEST(MainDialog, EnterInTheViewerShowsTheMainDialogOnTopWithTheKeys)
{
    EnterInTheViewerShowsTheMainDialogOnTop(OrvantaSession::WindowManager::Openbox);
}

TEST(MainDialog, EnterInTheViewerShowsTheMainDialogOnTopWithTheKeysOnABareServer)
{
    EnterInTheViewerShowsTheMainDialogOnTop(kBareServer);
}

// The dialog moves with the mouse from its preview picture; the pin and a
// dialog opened over it and closed leave it active, with the keys: with a
// window manager and on a bare X server, where nobody moves the window or
// hands the focus back but the program.
void MovedByItsPictureAndActiveAfterThePinAndAChildDialog(
    OrvantaSession::WindowManager windowManager)
{
    ORVANTA_START_SESSION_ON(s, windowManager);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect before = s.WindowGeometry(kMain);
    ASSERT_FALSE(before.isEmpty());
    const QRect preview = shot_checks::PreviewArea(before);
    EXPECT_TRUE(s.ShotShows(QStringLiteral("preview"), [&](const QImage& shot) {
        return ShowsSomething(shot.copy(preview));
    }));
    ASSERT_TRUE(s.DragOnScreen(preview.center(), preview.center() + QPoint(120, 90)));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.WindowGeometry(kMain).topLeft() == before.topLeft() + QPoint(120, 90);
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

TEST(MainDialog, MovedByItsPictureAndActiveAfterThePinAndAChildDialog)
{
    MovedByItsPictureAndActiveAfterThePinAndAChildDialog(OrvantaSession::WindowManager::Openbox);
}

TEST(MainDialog, MovedByItsPictureAndActiveAfterThePinAndAChildDialogOnABareServer)
{
    MovedByItsPictureAndActiveAfterThePinAndAChildDialog(kBareServer);
}

namespace {

bool IsWhite(QRgb pixel)
{
    return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255;
}

bool IsInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The white body of the jump dialog's list (below its headings): the longest
// white run across the dialog's middle, then down and up from there.
QRect ListBody(const QImage& shot, const QRect& dialog)
{
    const int y = dialog.center().y();
    int bestStart = 0, bestLength = 0;
    for (int x = dialog.left(), start = -1; x <= dialog.right() + 1; ++x) {
        const bool white = x <= dialog.right() && IsWhite(shot.pixel(x, y));
        if (white && start < 0)
            start = x;
        if (!white && start >= 0) {
            if (x - start > bestLength) {
                bestLength = x - start;
                bestStart = start;
            }
            start = -1;
        }
    }
    const int x = bestStart + 2;
    int top = y, bottom = y;
    // Up through white and text, to the headings.
    while (top > dialog.top() && (IsWhite(shot.pixel(x, top - 1)) || IsInk(shot.pixel(x, top - 1))))
        --top;
    while (bottom < dialog.bottom() && IsWhite(shot.pixel(x, bottom + 1)))
        ++bottom;
    return QRect(bestStart, top, bestLength, bottom - top + 1);
}

// The rows of text inside the list body, top to bottom, as bands of lines
// that hold ink.
QList<QRect> TextRows(const QImage& shot, const QRect& body)
{
    QList<QRect> rows;
    int start = -1;
    for (int y = body.top(); y <= body.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = body.left(); y <= body.bottom() && x <= body.right() && !ink; ++x)
            ink = IsInk(shot.pixel(x, y));
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            rows << QRect(body.left(), start, body.width(), y - start);
            start = -1;
        }
    }
    return rows;
}

bool HasInk(const QImage& shot, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(shot.pixel(x, y)))
                return true;
    return false;
}

} // namespace

// The jump list with one very long name keeps the type and date columns in
// view, and "CanonRaw.cr2" and "CanonRaw.crw" show as two different rows.
TEST(MainDialog, JumpListKeepsEveryColumnInViewAndTellsLookAlikeNamesApart)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // The file view: name, type, date.
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const QString folder = s.MakePictureFolder();
    for (const char* name : {"CanonRaw.cr2", "CanonRaw.crw"})
        ASSERT_TRUE(QFile::copy(testing_support::DataPath(QString::fromLatin1(name)),
                                folder + u'/' + QString::fromLatin1(name)));
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/p5.jpg"),
                    folder + QStringLiteral("/q") + QString(150, u'x') + QStringLiteral(".jpg")));
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QString jump = QStringLiteral("Orvanta 转到");
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(s.WaitForWindow(jump).isEmpty()) << "no jump dialog";
    // Away from the two look-alike rows at the top, so that neither is highlighted.
    ASSERT_TRUE(s.Key(jump, QStringLiteral("End")));
    const QRect dialog = s.WindowGeometry(jump);
    QList<QRect> rows;
    QRect body;
    const QImage shot = s.ShotUntil(QStringLiteral("jump-list"), [&](const QImage& image) {
        body = ListBody(image, dialog);
        rows = TextRows(image, body);
        return rows.size() >= 7;
    });
    // Rows: CanonRaw.cr2, CanonRaw.crw, p1 .. p5, then the long name, which
    // is highlighted (its text is not ink on white).
    ASSERT_GE(rows.size(), 7) << "the list's rows were not found";
    const QRect second(rows[0].left(), rows[1].top(), rows[0].width(), rows[0].height());
    EXPECT_NE(shot.copy(rows[0]), shot.copy(second)) << "the two CanonRaw rows read alike";
    const QRect rightPart(body.left() + body.width() * 2 / 3, 0, body.width() / 3, 0);
    for (int i = 0; i < 7; ++i) {
        const QRect right(rightPart.left(), rows[i].top(), rightPart.width(), rows[i].height());
        EXPECT_TRUE(HasInk(shot, right)) << "row " << i << " shows no type or date";
    }

    ASSERT_TRUE(s.Key(jump, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(jump));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
