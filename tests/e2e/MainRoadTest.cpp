// The program as a user runs it: started as a process on a virtual X server
// with a fresh profile, driven with real keys and mouse clicks, and checked
// by its windows, its screenshots and the files it leaves.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

using shot_checks::HighlightedRow;
using shot_checks::PinButton;
using shot_checks::ShowsSomething;

namespace {

using program_windows::kAbout;
using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

} // namespace

TEST(EndToEnd, FirstStartShowsTheIntroductionUntilItIsClosed)
{
    ORVANTA_START_SESSION(s);
    const QString folder = s.MakePictureFolder();
    s.SetProfileValue(QStringLiteral("VersionUrl"), s.UnansweredUrl(QStringLiteral("/")));
    QProcess& program = s.Start({folder});

    ASSERT_FALSE(s.WaitForWindow(kAbout).isEmpty()) << "no introduction";
    EXPECT_TRUE(s.VisibleWindow(kMain).isEmpty());
    s.Shot(QStringLiteral("introduction"));
    // Enter presses "确定".
    ASSERT_TRUE(s.Key(kAbout, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kAbout));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "no main dialog after the introduction";
    EXPECT_EQ(s.ProfileValue(QStringLiteral("Version")), QStringLiteral("4.4d"));

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

TEST(EndToEnd, BrowseStepHandOverAndQuit)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& first = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QImage dialog = s.ShotUntil(QStringLiteral("main-dialog"), ShowsSomething);
    EXPECT_TRUE(ShowsSomething(dialog));

    // Enter browses: the viewer replaces the dialog and shows the first picture.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no viewer after Enter";
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();
    const QImage p1 = s.ShotUntil(QStringLiteral("viewer-p1"), ShowsSomething);
    EXPECT_TRUE(ShowsSomething(p1));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/5"); }))
        << s.LastBand().toStdString();
    const QImage p2 =
        s.ShotUntil(QStringLiteral("viewer-p2"), [&](const QImage& shot) { return shot != p1; });
    EXPECT_NE(p2, p1) << "Page Down showed the same screen";
    EXPECT_TRUE(ShowsSomething(p2));

    // Escape closes the viewer and the dialog comes back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kViewer));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "the dialog did not come back";
    s.Shot(QStringLiteral("main-again"));

    // A second start hands its picture to this program and ends.
    QProcess& second = s.Start({folder + QStringLiteral("/p3.jpg")});
    EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "the handed picture was not shown";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/5"); }))
        << s.LastBand().toStdString();
    EXPECT_TRUE(ShowsSomething(s.ShotUntil(QStringLiteral("handed-p3"), ShowsSomething)));
    EXPECT_EQ(first.state(), QProcess::Running);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("alt+F4")));
    EXPECT_EQ(OrvantaSession::WaitForExit(first), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("DirSelected")), folder);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("ShowTree")), QStringLiteral("1"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("Nailed")), QStringLiteral("0"));
}

TEST(EndToEnd, PictureOnTheCommandLineKeepsItsPosition)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder + QStringLiteral("/p5.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_TRUE(s.LastBand().startsWith("[5/5")) << s.LastBand().toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("p5"), ShowsSomething));

    // Page Up goes to the fourth picture, not to a "first picture" notice.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5"); }))
        << s.LastBand().toStdString();
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("第一张")));
    s.Shot(QStringLiteral("p4"));

    LeaveViewerAndQuit(s, program);
}

TEST(EndToEnd, RandDesktopEndsWithoutAWindowAndWithoutTheRunningProgram)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    s.SetProfileValue(QStringLiteral("RandDeskEnable"), 1);
    s.SetProfileValue(QStringLiteral("RandDeskDir"), folder);

    // Alone: the start-up thread's work and nothing of the main dialog's.
    QProcess& alone = s.Start({QStringLiteral("randdesktop")});
    EXPECT_EQ(OrvantaSession::WaitForExit(alone), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("Default")), QStringLiteral(ORVANTA_PROGRAM));
    EXPECT_TRUE(s.ProfileValue(QStringLiteral("DirSelected")).isEmpty());
    EXPECT_TRUE(s.VisibleWindow(QStringLiteral(".+")).isEmpty());

    // Beside a running program: no hand-off, the program stays as it was.
    QProcess& first = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    QProcess& wallpaper = s.Start({QStringLiteral("RandDesktop")});
    EXPECT_EQ(OrvantaSession::WaitForExit(wallpaper), 0);
    EXPECT_TRUE(s.ProfileValue(QStringLiteral("AnotherPhoto")).isEmpty());
    EXPECT_FALSE(s.VisibleWindow(kMain).isEmpty());
    EXPECT_TRUE(s.VisibleWindow(kViewer).isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    s.Shot(QStringLiteral("after-randdesktop"));

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(first), 0);
}

TEST(EndToEnd, SlideshowChangesPicturesByItselfUntilAKeyStopsIt)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // One second a picture, round and round, so that only the key ends it.
    s.SetProfileValue(QStringLiteral("SlideWaitTime"), 1);
    s.SetProfileValue(QStringLiteral("SlideLoop"), 1);
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+p")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no slideshow";
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    const QImage start = s.ShotUntil(QStringLiteral("slide-start"), ShowsSomething);
    EXPECT_TRUE(ShowsSomething(start));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/5"); }))
        << s.LastBand().toStdString();
    const QImage later = s.ShotUntil(QStringLiteral("slide-later"),
                                     [&](const QImage& shot) { return shot != start; });
    EXPECT_NE(later, start) << "the slideshow did not move on by itself";

    // Escape stops the show: after its notice, at most the picture the last
    // step had begun shows, where a running show would have moved twice.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    const QString stopped = QStringLiteral("停止幻灯片放映");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(stopped); }));
    const auto bandsSinceStop = [&] {
        const QStringList trace = s.Trace();
        const auto bands = trace.mid(trace.indexOf(stopped) + 1).filter(QRegularExpression("^\\["));
        return bands.size();
    };
    EXPECT_FALSE(OrvantaSession::WaitFor([&] { return bandsSinceStop() >= 2; }, 2500))
        << "still moving: " << s.LastBand().toStdString();
    s.Shot(QStringLiteral("slide-stopped"));

    LeaveViewerAndQuit(s, program);
}

TEST(EndToEnd, DoubleClicksOpenTheViewerAndThePinKeepsTheProgram)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    const QRect dialog = s.WindowGeometry(kMain);
    ASSERT_FALSE(dialog.isEmpty());

    const QRect preview = shot_checks::PreviewArea(dialog);
    const QImage shown = s.ShotUntil(QStringLiteral("preview"), [&](const QImage& shot) {
        return ShowsSomething(shot.copy(preview));
    });
    EXPECT_TRUE(ShowsSomething(shown.copy(preview))) << "the preview shows no picture";
    const QPoint centre = preview.center() - dialog.topLeft();
    ASSERT_TRUE(s.Click(kMain, centre.x(), centre.y(), 2));
    EXPECT_FALSE(s.WaitForWindow(kViewer).isEmpty())
        << "a double click in the preview opened no viewer";
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    EXPECT_TRUE(s.ShotShows(QStringLiteral("viewer"), ShowsSomething));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // A double click on the picture folder, the tree's highlighted row, browses it.
    const QRect row =
        HighlightedRow(s.ShotUntil(QStringLiteral("tree"), ShowsSomething),
                       QRect(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height())));
    ASSERT_FALSE(row.isEmpty()) << "no highlighted folder in the tree";
    const QPoint item = row.center() - dialog.topLeft();
    ASSERT_TRUE(s.Click(kMain, item.x(), item.y(), 2));
    EXPECT_FALSE(s.WaitForWindow(kViewer).isEmpty())
        << "a double click in the tree opened no viewer";
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // The pin, the last of the buttons above the tree, makes the dialog
    // stay on top: it hides and shows again, and the program runs on.
    // Under the window manager the dialog is drawn a moment after it maps.
    const QPoint pin = PinButton(
        s.ShotUntil(QStringLiteral("before-pin"),
                    [&](const QImage& shot) { return !PinButton(shot, dialog).isNull(); }),
        dialog);
    ASSERT_FALSE(pin.isNull()) << "no pin button found";
    ASSERT_TRUE(s.Click(kMain, pin.x(), pin.y()));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "the pinned dialog did not come back";
    EXPECT_EQ(program.state(), QProcess::Running);
    s.Shot(QStringLiteral("pinned"));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("Nailed")), QStringLiteral("1"));
}

TEST(EndToEnd, ShiftDownTurnsThePictureUprightWithoutReEncodingIt)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    // A picture whose orientation tag asks for a quarter turn; its size is a
    // whole number of blocks, so the turn can keep the JPEG data as it is.
    const QString path = folder + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("orientation6.jpg")), path));
    const QByteArray before = testing_support::ReadFile(path);
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return testing_support::ReadFile(path) != before; }))
        << "the picture was not saved";
    const QByteArray after = testing_support::ReadFile(path);
    QImageReader reader(path);
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.size(), QSize(48, 64)) << "the stored pixels were not turned";
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
    EXPECT_FALSE(after.contains("ImgQuality")) << "the picture was re-encoded";
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));
    s.Shot(QStringLiteral("upright"));

    LeaveViewerAndQuit(s, program);
}
