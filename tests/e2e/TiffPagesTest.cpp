// TIFF files through the real program: a turn, an upright turn and an effect
// of a file of several pages act on every page and keep each page's coding;
// an effect a page cannot hold is refused and leaves the file's bytes; a
// YCbCr picture as cameras wrote it is shown and turned.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"
#include "support/TiffFiles.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

const QString kNotLossless = QStringLiteral("无法无损翻转，已重新压缩保存");
const QString kCannotFilter = QStringLiteral("本图片编码格式暂不支持滤镜处理");

bool Landscape(const QImage& shot)
{
    const QRect area = OrvantaSession::PictureArea(shot);
    return area.width() > area.height();
}

// A picture is drawn, and it is taller than wide: a screen not yet drawn is
// neither way.
bool Portrait(const QImage& shot)
{
    const QRect area = OrvantaSession::PictureArea(shot);
    return !area.isEmpty() && area.height() > area.width();
}

// The file's pages, once each is as large as asked (the write is done).
bool PagesAre(const QString& path, std::size_t count, const QSize& size)
{
    const std::vector<tiff_files::Page> pages = tiff_files::ReadPages(path);
    return pages.size() == count &&
           std::all_of(pages.begin(), pages.end(), [&](const tiff_files::Page& page) {
               return QSize(page.width, page.height) == size;
           });
}

// The colour a screenshot shows at a share of the picture's place.
QRgb ShownAt(const QImage& shot, double across, double down)
{
    const QRect area = OrvantaSession::PictureArea(shot);
    return shot.pixel(area.left() + int(area.width() * across),
                      area.top() + int(area.height() * down));
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) <
           40;
}

} // namespace

TEST(EndToEndTiff, ShiftRightTurnsEveryFaxPageAndCtrlZBringsThemBack)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Three pages of group 4 fax, 240 x 340 each.
    const QString path = folder + QStringLiteral("/a-fax.tiff");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("g4-small.tiff")), path));
    const QByteArray original = testing_support::ReadFile(path);
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_TRUE(s.ShotShows(QStringLiteral("portrait"), Portrait));

    // Shift+Right: every page a quarter turn clockwise, still bilevel group 4.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return PagesAre(path, 3, QSize(340, 240)); }))
        << "the pages were not all turned";
    for (const tiff_files::Page& page : tiff_files::ReadPages(path)) {
        EXPECT_EQ(page.compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(page.bits, 1);
        EXPECT_EQ(page.photometric, PHOTOMETRIC_MINISWHITE);
    }
    EXPECT_TRUE(Landscape(s.ShotUntil(QStringLiteral("turned"), Landscape)));
    // Nothing of the pages was coded anew with loss, and nothing says so.
    EXPECT_FALSE(s.Trace().contains(kNotLossless));

    // Ctrl+Z: the very bytes of all three pages come back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) == original;
    })) << "undo did not restore the pages";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("undone"), Portrait));

    // Alt+L (more brightness) would need grey levels a bilevel page has not:
    // refused, and said so; the file keeps its bytes.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+l")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(kCannotFilter); }))
        << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("refused"));
    EXPECT_EQ(testing_support::ReadFile(path), original);

    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndTiff, ShiftAltWMakesEveryPalettePageGrey)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Three pages of 8-bit palette colour.
    const QString path = folder + QStringLiteral("/a-palette.tiff");
    ASSERT_TRUE(
        QFile::copy(testing_support::DataPath(QStringLiteral("multipage-mmap.tiff")), path));
    const std::vector<tiff_files::Page> before = tiff_files::ReadPages(path);
    ASSERT_EQ(before.size(), 3u);
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    // Shift+Alt+W (grey): every page grey, still a palette of 8 bits.
    const QByteArray original = testing_support::ReadFile(path);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+alt+w")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) != original;
    })) << "the effect was not saved";
    const std::vector<tiff_files::Page> grey = tiff_files::ReadPages(path);
    ASSERT_EQ(grey.size(), 3u);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        EXPECT_EQ(grey[i].photometric, PHOTOMETRIC_PALETTE) << i;
        EXPECT_EQ(grey[i].bits, 8) << i;
        EXPECT_EQ(grey[i].compression, before[i].compression) << i;
        EXPECT_EQ(QSize(grey[i].width, grey[i].height), QSize(before[i].width, before[i].height));
        const QImage rgb = grey[i].rgba.convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(rgb.isGrayscale()) << "page " << i + 1 << " is not grey";
    }
    s.Shot(QStringLiteral("grey"));
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndTiff, ShiftDownStandsEveryPageUpright)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Three pages in their own codings, each marked to be turned a quarter
    // clockwise to stand (orientation 6).
    const QString path = folder + QStringLiteral("/a-sideways.tif");
    std::vector<tiff_files::PageSpec> pages(3);
    pages[0] = tiff_files::Coding(120, 80, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW);
    pages[0].sample = [](int x, int y, int c) {
        return std::uint32_t(c == 0 ? (x < 60 ? 230 : 20) : c == 1 ? (y < 40 ? 200 : 30) : 90);
    };
    pages[1] = tiff_files::Coding(90, 60, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
    pages[1].sample = [](int x, int y, int) { return std::uint32_t((x / 10 + y / 10) % 2); };
    pages[2] = tiff_files::Coding(64, 40, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
    pages[2].sample = [](int x, int y, int) { return std::uint32_t(x * 900 + y * 300); };
    for (tiff_files::PageSpec& page : pages)
        page.orientation = ORIENTATION_RIGHTTOP;
    ASSERT_TRUE(tiff_files::WritePages(path, pages));
    const std::vector<tiff_files::Page> before = tiff_files::ReadPages(path);
    const QByteArray original = testing_support::ReadFile(path);
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    // Shown upright: taller than wide.
    const QImage upright = s.ShotUntil(QStringLiteral("upright"), Portrait);
    EXPECT_TRUE(Portrait(upright)) << "not shown upright";

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(path) != original;
    })) << "nothing was saved";
    const std::vector<tiff_files::Page> after = tiff_files::ReadPages(path);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(QSize(after[i].width, after[i].height), QSize(before[i].height, before[i].width));
        EXPECT_EQ(after[i].compression, before[i].compression) << i;
        EXPECT_EQ(after[i].bits, before[i].bits) << i;
        EXPECT_EQ(after[i].photometric, before[i].photometric) << i;
        EXPECT_EQ(after[i].orientation, ORIENTATION_TOPLEFT) << i;
    }
    // Shown as before, now from pixels that stand so: the screen is read
    // until the saved picture is drawn, which takes a while on a busy machine.
    const auto asBefore = [&](const QImage& shot) {
        if (!Portrait(shot))
            return false;
        for (const double across : {0.25, 0.75})
            for (const double down : {0.25, 0.75})
                if (!Near(ShownAt(shot, across, down), ShownAt(upright, across, down)))
                    return false;
        return true;
    };
    const QImage saved = s.ShotUntil(QStringLiteral("saved"), asBefore);
    EXPECT_TRUE(Portrait(saved)) << "no longer shown upright";
    for (const double across : {0.25, 0.75})
        for (const double down : {0.25, 0.75})
            EXPECT_TRUE(Near(ShownAt(saved, across, down), ShownAt(upright, across, down)))
                << across << "," << down;
    EXPECT_FALSE(s.Trace().contains(kNotLossless));
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndTiff, AYCbCrTiffAsCamerasWroteItShowsAndTurns)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/a-camera.tif");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("ycbcr-2x1.tif")), path));
    QProcess& program = s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    // Red, green, blue and white quadrants, left to right and top to bottom.
    const QImage shown = s.ShotUntil(QStringLiteral("shown"), [](const QImage& shot) {
        return Near(ShownAt(shot, 0.25, 0.25), qRgb(255, 0, 0)) &&
               Near(ShownAt(shot, 0.75, 0.75), qRgb(255, 255, 255));
    });
    EXPECT_TRUE(Near(ShownAt(shown, 0.25, 0.25), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(ShownAt(shown, 0.75, 0.25), qRgb(0, 255, 0)));
    EXPECT_TRUE(Near(ShownAt(shown, 0.25, 0.75), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(ShownAt(shown, 0.75, 0.75), qRgb(255, 255, 255)));
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral("64×48"))) << s.LastBand().toStdString();

    // Shift+Right: a quarter turn clockwise; blue comes to the top left.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return PagesAre(path, 1, QSize(48, 64)); }))
        << "the picture was not turned";
    const std::vector<tiff_files::Page> turned = tiff_files::ReadPages(path);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].photometric, PHOTOMETRIC_YCBCR);
    EXPECT_EQ(turned[0].compression, COMPRESSION_NONE);
    const QImage after = s.ShotUntil(QStringLiteral("turned"), [](const QImage& shot) {
        return Near(ShownAt(shot, 0.25, 0.25), qRgb(0, 0, 255));
    });
    EXPECT_TRUE(Near(ShownAt(after, 0.25, 0.25), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(ShownAt(after, 0.75, 0.25), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(ShownAt(after, 0.25, 0.75), qRgb(255, 255, 255)));
    EXPECT_TRUE(Near(ShownAt(after, 0.75, 0.75), qRgb(0, 255, 0)));
    LeaveViewerAndQuit(s, program);
}
