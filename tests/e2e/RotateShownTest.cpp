// Turning pictures through the real program: a large one the viewer shows
// decoded at the screen's scale, and after Shift+Right the turned picture
// at the scale the screen needs, whether the turned image still covers its
// place (turned in memory) or not (decoded again at the screen's scale); and
// one shown upright by its orientation, turned back to its stored pixels.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

bool Landscape(const QImage& shot)
{
    const QRect area = OrvantaSession::PictureArea(shot);
    return area.width() > area.height();
}

// Drawn and upright: a screen not yet drawn is no landscape either.
bool Portrait(const QImage& shot)
{
    const QRect area = OrvantaSession::PictureArea(shot);
    return area.width() < area.height();
}

} // namespace

// A 2400 x 4800 picture on the 1280 x 1024 screen is decoded at a quarter
// (600 x 1200 covers its 512 x 1024 place). Turned to landscape, that image
// (1200 x 600) no longer covers its 1280 x 640 place: the new file is decoded
// at half its size. Turned once more, it is turned in memory.
TEST(EndToEndRotate, ShiftRightTurnsALargePictureShownAtTheScreensScale)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/a-tall.jpg");
    QImage tall(2400, 4800, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixel(x, y, qRgb(60 + x * 190 / 2400, 60 + y * 190 / 4800, 120));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    ASSERT_TRUE(writer.write(tall));
    const QByteArray original = testing_support::FileHash(path);

    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    const QImage before = s.ShotUntil(QStringLiteral("portrait"), Portrait);
    EXPECT_LT(OrvantaSession::PictureArea(before).width(),
              OrvantaSession::PictureArea(before).height());

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return OrvantaSession::StoredSize(path) == QSize(4800, 2400);
    })) << "the picture was not turned";
    const QImage wide = s.ShotUntil(QStringLiteral("landscape"), Landscape);
    EXPECT_TRUE(Landscape(wide));
    // Fitted to the screen's width: the whole picture is shown.
    EXPECT_GT(OrvantaSession::PictureArea(wide).width(), 1200);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return OrvantaSession::StoredSize(path) == QSize(2400, 4800);
    })) << "the picture was not turned again";
    const QImage again = s.ShotUntil(QStringLiteral("portrait-again"), Portrait);
    EXPECT_TRUE(Portrait(again));
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));
    EXPECT_NE(testing_support::FileHash(path), original); // turned by 180 degrees in all

    // Two undos give the very bytes back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::FileHash(path) == original;
    })) << "undo did not restore the picture";

    LeaveViewerAndQuit(s, program);
}

// orientation6.jpg is stored lying (64 x 48) and shown standing. Shift+Left
// turns it back to its stored pixels: only the orientation byte changes in
// the file, nothing is encoded anew, and the viewer says nothing of a new
// encoding. Ctrl+Z gives the very bytes back.
TEST(EndToEndRotate, ShiftLeftBackToTheStoredPixelsChangesOnlyTheOrientation)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/a-six.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("orientation6.jpg")), path));
    const QByteArray original = testing_support::ReadFile(path);

    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.ShotShows(QStringLiteral("standing"), Portrait)) << "not shown upright";

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Left")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) != original;
    })) << "the picture was not turned";
    EXPECT_EQ(testing_support::ChangedBytes(testing_support::ReadFile(path), original), 1);
    EXPECT_EQ(OrvantaSession::StoredSize(path), QSize(64, 48));
    const QImage lying = s.ShotUntil(QStringLiteral("lying"), Landscape);
    EXPECT_TRUE(Landscape(lying));
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) == original;
    })) << "undo did not restore the picture";
    LeaveViewerAndQuit(s, program);
}
