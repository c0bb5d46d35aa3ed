// The viewer's picture edits through the real program: keys on the viewer
// change the picture's file, and Ctrl+Z gives it back.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

using shot_checks::ShowsSomething;

} // namespace

TEST(EndToEndEdits, ShiftRightTurnsLosslesslyCtrlZRestoresAndAltSFilters)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    // A landscape picture whose size is a whole number of JPEG blocks.
    const QString path = folder + QStringLiteral("/a-turn.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("canon-ixus.jpg")), path));
    const QByteArray original = testing_support::FileHash(path);
    const QByteArray originalBytes = testing_support::ReadFile(path);
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    const QImage before = s.ShotUntil(QStringLiteral("landscape"), ShowsSomething);
    const QRect wide = OrvantaSession::PictureArea(before);
    EXPECT_GT(wide.width(), wide.height());

    // Shift+Right: a quarter turn clockwise, saved without re-encoding.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::FileHash(path) != original;
    })) << "the picture was not saved";
    EXPECT_EQ(OrvantaSession::StoredSize(path), QSize(480, 640));
    EXPECT_FALSE(testing_support::ReadFile(path).contains("ImgQuality")) << "re-encoded";
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));
    const QImage turned = s.ShotUntil(QStringLiteral("turned"), [](const QImage& shot) {
        const QRect area = OrvantaSession::PictureArea(shot);
        return area.height() > area.width();
    });
    const QRect tall = OrvantaSession::PictureArea(turned);
    EXPECT_GT(tall.height(), tall.width());

    // Ctrl+Z: the very bytes of the picture come back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::FileHash(path) == original;
    })) << "undo did not restore the picture";
    const QImage back = s.ShotUntil(QStringLiteral("undone"), [](const QImage& shot) {
        const QRect area = OrvantaSession::PictureArea(shot);
        return area.width() > area.height();
    });
    EXPECT_GT(OrvantaSession::PictureArea(back).width(),
              OrvantaSession::PictureArea(back).height());

    // Alt+S: more saturation, saved in place; the file is another one now.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+s")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::FileHash(path) != original;
    })) << "the filter did not change the picture";
    EXPECT_EQ(OrvantaSession::StoredSize(path), QSize(640, 480));
    s.Shot(QStringLiteral("saturated"));
    // And Ctrl+Z takes the filter back too.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(
        OrvantaSession::WaitFor([&] { return testing_support::FileHash(path) == original; }));
    EXPECT_EQ(testing_support::ReadFile(path), originalBytes);

    LeaveViewerAndQuit(s, program);
}
