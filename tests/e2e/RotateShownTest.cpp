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
#include <QProcess>
#include <QTransform>

#include <array>
#include <cstdlib>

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

namespace {

// The colours at the middles of the four quarters of a picture, or of the
// picture's place in a screenshot.
std::array<QRgb, 4> Quarters(const QImage& image, const QRect& area)
{
    std::array<QRgb, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = image.pixel(area.left() + area.width() * (1 + 2 * (i % 2)) / 4,
                                          area.top() + area.height() * (1 + 2 * (i / 2)) / 4);
    return out;
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

bool SameQuarters(const std::array<QRgb, 4>& a, const std::array<QRgb, 4>& b)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

// The picture as an EXIF-aware reader shows it.
QImage ReaderShows(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// A picture of four coloured quarters stored with orientation 5 (mirrored and
// turned): the viewer shows it as EXIF-aware readers do, and Shift+Right
// turns what is shown by a quarter, losslessly.
TEST(EndToEndRotate, AMirroredPictureIsShownAndTurnedAsReadersShowIt)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/a-mirrored.jpg");
    QImage quarters(640, 480, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(220, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 220),
                            qRgb(230, 220, 40)};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            quarters.setPixel(x, y, colours[(x >= 320 ? 1 : 0) + (y >= 240 ? 2 : 0)]);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    ASSERT_TRUE(writer.write(quarters));
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-n", "-IFD0:Orientation=5", path});
    ASSERT_TRUE(exiftool.waitForFinished(60000) && exiftool.exitCode() == 0);
    const QImage shownByReaders = ReaderShows(path);
    ASSERT_EQ(shownByReaders.size(), QSize(480, 640));
    const auto expected = Quarters(shownByReaders, shownByReaders.rect());

    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    const auto showsAsReaders = [&](const QImage& shot) {
        return Portrait(shot) &&
               SameQuarters(Quarters(shot, OrvantaSession::PictureArea(shot)), expected);
    };
    EXPECT_TRUE(s.ShotShows(QStringLiteral("mirrored-as-readers"), showsAsReaders))
        << "not shown as readers show it";

    const QByteArray original = testing_support::ReadFile(path);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) != original;
    })) << "the picture was not turned";
    const QImage turnedByReaders = ReaderShows(path);
    const QImage expectedTurned = shownByReaders.transformed(QTransform().rotate(90));
    ASSERT_EQ(turnedByReaders.size(), QSize(640, 480));
    EXPECT_TRUE(SameQuarters(Quarters(turnedByReaders, turnedByReaders.rect()),
                             Quarters(expectedTurned, expectedTurned.rect())));
    const auto turnedExpected = Quarters(expectedTurned, expectedTurned.rect());
    const auto showsTurned = [&](const QImage& shot) {
        return Landscape(shot) &&
               SameQuarters(Quarters(shot, OrvantaSession::PictureArea(shot)), turnedExpected);
    };
    EXPECT_TRUE(s.ShotShows(QStringLiteral("mirrored-turned"), showsTurned))
        << "not shown turned by a quarter";
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));
    LeaveViewerAndQuit(s, program);
}

// The same picture with orientation 2 (mirrored left to right): Shift+Down
// makes it upright as readers show it, the mirror moved into the pixels, and
// the viewer shows what it showed before.
TEST(EndToEndRotate, ShiftDownMakesAMirroredPictureUpright)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/a-mirror.jpg");
    QImage quarters(640, 480, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(220, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 220),
                            qRgb(230, 220, 40)};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            quarters.setPixel(x, y, colours[(x >= 320 ? 1 : 0) + (y >= 240 ? 2 : 0)]);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    ASSERT_TRUE(writer.write(quarters));
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {"-q", "-overwrite_original", "-n", "-IFD0:Orientation=2", path});
    ASSERT_TRUE(exiftool.waitForFinished(60000) && exiftool.exitCode() == 0);
    const QImage shownByReaders = ReaderShows(path);
    const auto expected = Quarters(shownByReaders, shownByReaders.rect());

    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    const auto showsAsReaders = [&](const QImage& shot) {
        return Landscape(shot) &&
               SameQuarters(Quarters(shot, OrvantaSession::PictureArea(shot)), expected);
    };
    EXPECT_TRUE(s.ShotShows(QStringLiteral("mirrored"), showsAsReaders));

    const QByteArray original = testing_support::ReadFile(path);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) != original;
    })) << "the picture was not made upright";
    QImageReader stored(path);
    stored.setAutoTransform(false);
    const QImage storedPixels = stored.read();
    // Upright: the stored pixels are what readers showed, orientation or not.
    EXPECT_TRUE(SameQuarters(Quarters(storedPixels, storedPixels.rect()), expected));
    EXPECT_TRUE(SameQuarters(Quarters(ReaderShows(path), ReaderShows(path).rect()), expected));
    EXPECT_TRUE(s.ShotShows(QStringLiteral("upright"), showsAsReaders));
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法自动翻转")));
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("无法无损翻转，已重新压缩保存")));
    LeaveViewerAndQuit(s, program);
}
