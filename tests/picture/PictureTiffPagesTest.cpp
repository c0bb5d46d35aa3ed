// Turns and effects of TIFF files: every page is turned or filtered and keeps
// its own coding (compression, bits, photometric interpretation, colour map,
// resolution), checked page by page with libtiff on the file written; what
// cannot be kept is refused and the file keeps its bytes.
#include "picture/ImageFilter.h"
#include "picture/Picture.h"
#include "picture/UndoManager.h"
#include "support/TestSupport.h"
#include "support/TiffFiles.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <string>

using namespace testing_support;
using tiff_files::Page;
using tiff_files::PageSpec;

namespace {

// Pages in five codings: 8-bit RGB in LZW with the predictor and a
// resolution twice as fine across as down; 16-bit grey in Deflate with the
// predictor; bilevel group 3 fax, least significant bit first, white zero;
// a 4-bit palette in PackBits; RGB with alpha, each sample its own plane, in
// tiles.
std::vector<PageSpec> MixedPages()
{
    std::vector<PageSpec> pages(5);
    pages[0] = tiff_files::Coding(40, 30, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW);
    pages[0].predictor = PREDICTOR_HORIZONTAL;
    pages[0].xResolution = 300;
    pages[0].yResolution = 150;
    pages[0].sample = [](int x, int y, int s) {
        return std::uint32_t((x * 6 + y * (s + 2)) & 0xFF);
    };
    pages[1] = tiff_files::Coding(33, 20, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE);
    pages[1].predictor = PREDICTOR_HORIZONTAL;
    pages[1].sample = [](int x, int y, int) { return std::uint32_t(x * 1013 + y * 7 + 13); };
    pages[2] = tiff_files::Coding(45, 17, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3);
    pages[2].t4Options = GROUP3OPT_2DENCODING;
    pages[2].fillOrder = FILLORDER_LSB2MSB;
    pages[2].sample = [](int x, int y, int) { return std::uint32_t((x / 3 + y) % 4 == 0); };
    pages[3] = tiff_files::Coding(21, 9, 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 16; ++i)
            pages[3].colormap.push_back(std::uint16_t(((i * (channel + 3) * 17) & 0xFF) * 257));
    pages[3].sample = [](int x, int y, int) { return std::uint32_t((x + 2 * y) % 16); };
    pages[4] =
        tiff_files::Coding(37, 29, 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE);
    pages[4].tile = 16;
    pages[4].extraSamples = {EXTRASAMPLE_UNASSALPHA};
    pages[4].sample = [](int x, int y, int s) {
        return s == 3 ? std::uint32_t(255 - x) : std::uint32_t((x * (s + 1) + y * 5) & 0xFF);
    };
    return pages;
}

// The picture of a page turned clockwise, as QImage turns it.
QImage Turned(const QImage& image, int angle)
{
    return image.transformed(QTransform().rotate(angle));
}

// One page after a turn: its coding as it was, its sides and resolutions
// changed about, every colour and every stored sample where the turn puts it.
void ExpectTurnedPage(const Page& before, const Page& after, int angle, const std::string& what)
{
    const bool quarter = angle != 180;
    EXPECT_EQ(after.compression, before.compression) << what;
    EXPECT_EQ(after.bits, before.bits) << what;
    EXPECT_EQ(after.samples, before.samples) << what;
    EXPECT_EQ(after.photometric, before.photometric) << what;
    EXPECT_EQ(after.planar, before.planar) << what;
    EXPECT_EQ(after.fillOrder, before.fillOrder) << what;
    EXPECT_EQ(after.predictor, before.predictor) << what;
    EXPECT_EQ(after.colormap, before.colormap) << what;
    EXPECT_EQ(QSize(after.width, after.height),
              quarter ? QSize(before.height, before.width) : QSize(before.width, before.height))
        << what;
    EXPECT_EQ(after.xResolution, quarter ? before.yResolution : before.xResolution) << what;
    EXPECT_EQ(after.yResolution, quarter ? before.xResolution : before.yResolution) << what;
    ASSERT_FALSE(before.rgba.isNull()) << what;
    EXPECT_TRUE(after.rgba == Turned(before.rgba, angle)) << what << ": colours";
    if (before.rows.empty() || after.rows.empty())
        return;
    int wrong = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const int sx = angle == 90    ? y
                           : angle == 180 ? before.width - 1 - x
                                          : before.width - 1 - y;
            const int sy = angle == 90    ? before.height - 1 - x
                           : angle == 180 ? before.height - 1 - y
                                          : x;
            for (int s = 0; s < after.samples; ++s)
                wrong += after.Sample(x, y, s) != before.Sample(sx, sy, s);
        }
    EXPECT_EQ(wrong, 0) << what << ": stored samples";
}

void ExpectTurnedFile(const std::vector<Page>& before, const QString& path, int angle,
                      const std::string& what)
{
    const std::vector<Page> after = tiff_files::ReadPages(path);
    ASSERT_EQ(after.size(), before.size()) << what << ": pages";
    for (std::size_t i = 0; i < before.size(); ++i)
        ExpectTurnedPage(before[i], after[i], angle, what + ", page " + std::to_string(i + 1));
}

QString MixedFile(const TempDir& dir, const QString& name = QStringLiteral("mixed.tif"))
{
    const QString path = dir.File(name);
    EXPECT_TRUE(tiff_files::WritePages(path, MixedPages()));
    return path;
}

} // namespace

TEST(PictureTiffPages, EveryPageTurnsInItsOwnCoding)
{
    // The turns of the viewer: the one from a fresh decode, which may
    // re-encode, and the lossless one of the picture shown.
    const struct
    {
        const char* road;
        int angle;
        std::function<int(const QString&, int)> turn;
    } roads[] = {
        {"RotateAndSave", 90,
         [](const QString& path, int angle) { return CPicture(path).RotateAndSave(angle); }},
        {"TurnShownLossless", 270,
         [](const QString& path, int angle) {
             CPicture shown;
             shown.LoadForDisplay(path, QSize(800, 600), false);
             return shown.TurnShownLossless(angle);
         }},
        {"RotateAndSave", 180,
         [](const QString& path, int angle) { return CPicture(path).RotateAndSave(angle); }},
    };
    for (const auto& road : roads) {
        // The large fax pages once: each road turns them alike, as it turns
        // the small ones.
        for (const char* name :
             {"g4-multi.tiff", "g4-small.tiff", "multipage-mmap.tiff", "mixed.tif"}) {
            if (&road != roads && QByteArray(name) == "g4-multi.tiff")
                continue;
            const std::string what =
                std::string(road.road) + " " + std::to_string(road.angle) + " of " + name;
            TempDir dir;
            const QString path = QByteArray(name) == "mixed.tif"
                                     ? MixedFile(dir)
                                     : dir.Copy(DataPath(QString::fromLatin1(name)));
            const std::vector<Page> before = tiff_files::ReadPages(path);
            ASSERT_GE(before.size(), 3u) << what;
            ASSERT_EQ(road.turn(path, road.angle), StatusOk) << what;
            ExpectTurnedFile(before, path, road.angle, what);
        }
    }
}

TEST(PictureTiffPages, SaveUprightTurnsEveryPageAndUndoBringsThemBack)
{
    TempDir dir, temp;
    std::vector<PageSpec> pages = MixedPages();
    for (PageSpec& page : pages)
        page.orientation = ORIENTATION_RIGHTTOP; // 6: a quarter turn clockwise to stand
    const QString path = dir.File(QStringLiteral("upright.tif"));
    ASSERT_TRUE(tiff_files::WritePages(path, pages));
    const QByteArray original = ReadFile(path);
    const std::vector<Page> before = tiff_files::ReadPages(path);
    CUndoManager undo(temp.Path());
    ASSERT_EQ(undo.Push(path), CUndoManager::kCopied);

    // Turned upright on load, as the viewer shows it, then made permanent.
    CPicture picture(path, 0, 0, true);
    ASSERT_TRUE(picture.IsRotated());
    bool reencoded = true;
    ASSERT_EQ(picture.SaveUpright(&reencoded), 0);
    EXPECT_FALSE(reencoded);
    ExpectTurnedFile(before, path, 90, "upright");
    for (const Page& page : tiff_files::ReadPages(path))
        EXPECT_EQ(page.orientation, ORIENTATION_TOPLEFT);
    // The picture stands for the new file: a second turn starts from it.
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    ExpectTurnedFile(before, path, 180, "upright and a quarter more");

    // The undo copy is the whole file: every page comes back, byte for byte.
    ASSERT_TRUE(undo.Undo(path));
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(tiff_files::ReadPages(path).size(), before.size());
}

TEST(PictureTiffPages, AnEffectRunsOnEveryPageInItsOwnCoding)
{
    const struct
    {
        const char* name;
        int effect;
    } rows[] = {
        // A palette takes the new colours in its entries.
        {"multipage-mmap.tiff", CImageFilter::Grey},
        {"multipage-mmap.tiff", CImageFilter::BrightnessUp},
        // Edges of black and white stay black and white: bilevel still.
        {"g4-small.tiff", CImageFilter::Edge},
    };
    for (const auto& row : rows) {
        const std::string what = std::string(row.name) + ", effect " + std::to_string(row.effect);
        TempDir dir;
        const QString path = dir.Copy(DataPath(QString::fromLatin1(row.name)));
        const std::vector<Page> before = tiff_files::ReadPages(path);
        CPicture picture(path);
        ASSERT_TRUE(picture.ApplyEffect(row.effect, false)) << what;
        ASSERT_EQ(picture.Save(0), StatusOk) << what;
        const std::vector<Page> after = tiff_files::ReadPages(path);
        ASSERT_EQ(after.size(), before.size()) << what;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::string page = what + ", page " + std::to_string(i + 1);
            EXPECT_EQ(after[i].compression, before[i].compression) << page;
            EXPECT_EQ(after[i].bits, before[i].bits) << page;
            EXPECT_EQ(after[i].photometric, before[i].photometric) << page;
            QImage expected = before[i].rgba.convertToFormat(QImage::Format_RGB32);
            ASSERT_TRUE(CImageFilter(&expected).Apply(row.effect, false));
            EXPECT_EQ(
                LargestDifference(after[i].rgba.convertToFormat(QImage::Format_RGB32), expected), 0)
                << page;
        }
    }
}

TEST(PictureTiffPages, WhatCannotBeKeptIsRefusedAndTheFileKeepsItsBytes)
{
    QStringList said;
    CImageFilter::SetFailureNotifier([&](const QString& text, int, int) { said << text; });
    const struct
    {
        const char* what;
        const char* file; // a fixture, or the mixed file ("mixed")
        std::function<bool(const QString&)> refused;
        bool saysSo; // the effect's failure message
    } rows[] = {
        {"a bilevel page that would need grey", "g4-small.tiff",
         [](const QString& path) {
             return !CPicture(path).ApplyEffect(CImageFilter::BrightnessUp, true);
         },
         true},
        {"samples of 16 bits", "mixed",
         [](const QString& path) { return !CPicture(path).ApplyEffect(CImageFilter::Grey, true); },
         true},
        {"a JPEG page turned", "jpeg-page",
         [](const QString& path) { return CPicture(path).RotateAndSave(90) == StatusPagesNotKept; },
         false},
        {"a JPEG page turned as shown", "jpeg-page",
         [](const QString& path) {
             CPicture shown;
             shown.LoadForDisplay(path, QSize(800, 600), false);
             return shown.TurnShownLossless(90) == StatusPagesNotKept;
         },
         false},
        {"a JPEG page filtered", "jpeg-page",
         [](const QString& path) { return !CPicture(path).ApplyEffect(CImageFilter::Grey, true); },
         true},
        // Saves of one picture over the pages: a resize, a smaller file, no metadata.
        {"a resize", "g4-small.tiff",
         [](const QString& path) {
             CPicture picture(path);
             const QImage smaller = picture.GetImage()->scaled(100, 140);
             return picture.SaveNewBitmap(nullptr, smaller, 0, nullptr, nullptr, {}, {}) ==
                    StatusPagesNotKept;
         },
         false},
        {"a smaller file", "multipage-mmap.tiff",
         [](const QString& path) {
             std::uint32_t before = 0, after = 0;
             return CPicture(path).Recompress(0, nullptr, &before, &after, {}, {}) ==
                    StatusPagesNotKept;
         },
         false},
        {"metadata removed", "multipage-mmap.tiff",
         [](const QString& path) {
             return CPicture(path).StripMetadata(true) == StatusPagesNotKept;
         },
         false},
        {"an effect saved as one picture", "g4-small.tiff",
         [](const QString& path) {
             CPicture picture(path);
             CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false);
             picture.ImageChanged();
             return picture.Save(0) == StatusPagesNotKept;
         },
         false},
    };
    for (const auto& row : rows) {
        TempDir dir;
        QString path;
        const QByteArray file = row.file;
        if (file == "mixed") {
            path = MixedFile(dir);
        } else if (file == "jpeg-page") {
            std::vector<PageSpec> pages = MixedPages();
            pages[1] = tiff_files::Coding(32, 32, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG);
            pages[1].sample = [](int x, int y, int s) { return std::uint32_t(x * 8 + y * s); };
            path = dir.File(QStringLiteral("jpeg-page.tif"));
            ASSERT_TRUE(tiff_files::WritePages(path, pages));
        } else {
            path = dir.Copy(DataPath(QString::fromLatin1(row.file)));
        }
        const QByteArray original = ReadFile(path);
        said.clear();
        EXPECT_TRUE(row.refused(path)) << row.what;
        EXPECT_EQ(ReadFile(path), original) << row.what;
        EXPECT_EQ(said, row.saysSo ? QStringList{CImageFilter::kFailureMessage} : QStringList())
            << row.what;
    }
    CImageFilter::SetFailureNotifier(nullptr);
}

TEST(PictureTiffPages, AYCbCrPictureAsCamerasWroteItShowsAndTurns)
{
    // Uncompressed YCbCr with a Cb and a Cr for each pair of pixels: fewer
    // bytes than its pixels as RGB, and still a whole picture.
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("ycbcr-2x1.tif")));
    CPicture picture(path);
    ASSERT_EQ(picture.GetStatus(), CPicture::kLoaded);
    const QImage image = *picture.GetImage();
    ASSERT_EQ(image.size(), QSize(64, 48));
    const struct
    {
        QPoint at;
        QRgb colour;
    } quadrants[] = {{{16, 12}, qRgb(255, 0, 0)},
                     {{48, 12}, qRgb(0, 255, 0)},
                     {{16, 36}, qRgb(0, 0, 255)},
                     {{48, 36}, qRgb(255, 255, 255)}};
    for (const auto& q : quadrants) {
        const QRgb shown = image.pixel(q.at);
        EXPECT_LE(std::abs(qRed(shown) - qRed(q.colour)) +
                      std::abs(qGreen(shown) - qGreen(q.colour)) +
                      std::abs(qBlue(shown) - qBlue(q.colour)),
                  6)
            << q.at.x() << "," << q.at.y();
    }

    const std::vector<Page> before = tiff_files::ReadPages(path);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    const std::vector<Page> after = tiff_files::ReadPages(path);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].photometric, PHOTOMETRIC_YCBCR);
    EXPECT_EQ(after[0].compression, COMPRESSION_NONE);
    EXPECT_EQ(after[0].bits, 8);
    EXPECT_EQ(QSize(after[0].width, after[0].height), QSize(48, 64));
    // Each pixel keeps its luma and its pair's chroma: the colours are the
    // very ones turned.
    EXPECT_TRUE(after[0].rgba == Turned(before[0].rgba, 90));
    CPicture turned(path);
    ASSERT_EQ(turned.GetStatus(), CPicture::kLoaded);
    EXPECT_EQ(LargestDifference(*turned.GetImage(), Turned(image, 90)), 0);
}
