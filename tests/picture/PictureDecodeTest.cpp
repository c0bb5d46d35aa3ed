/*
 * Exercises the loading side of CPicture: fixtures go in by path, from memory or through an open
 * device, and the tests read back status, size, frame count and pixels. A box passed with the path
 * asks for a thumbnail, and a flag after it asks for the picture to be turned upright. Tests that
 * need another name, altered bytes or a companion file write them into their own TempDir, so the
 * shared fixtures stay untouched. Status is asserted before pixels are read in most tests, because
 * a failed load leaves no image to dereference. Colours are mostly compared through Near, since
 * JPEG decoding and scaling do not reproduce exact values.
 */
#include "metadata/JpegCodec.h"
#include "picture/JpegResave.h"
#include "picture/Picture.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <array>

using namespace testing_support;

namespace {

// Compares channel by channel, so one channel out of tolerance is enough to fail, and alpha is
// ignored. The default of 24 accepts 200 against 224 but not against 225.
bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(PictureDecode, EveryPictureFormatDecodes)
{
    TempDir dir;
    struct Row
    {
        const char* file;
        const char* as; // name to load it under; null: its own
        int width, height, frames;
    };
    // Several fixtures appear again under another extension with the same expected values, which
    // ties the result to the content and not to one spelling of the name. orientation6.jpg is
    // expected at its stored 64 x 48 because this constructor call asks for no turn.
    const Row rows[] = {
        {"BlueSquare.jpg", nullptr, 360, 216, 1},
        {"jfif_unit_cm.jpg", "unit.jfif", 1, 1, 1},
        {"orientation6.jpg", "turned.jpe", 64, 48, 1},
        {"orientation6.jpg", "turned.jpeg", 64, 48, 1},
        {"BMP.bmp", nullptr, 8, 8, 1},
        {"BMP.bmp", "renamed.dib", 8, 8, 1},
        {"pal4rle.bmp", "renamed.rle", 127, 64, 1},
        {"hopper_rle8.bmp", nullptr, 128, 128, 1},
        {"pal4rle.bmp", nullptr, 127, 64, 1},
        {"PNG.png", nullptr, 16, 16, 1},
        {"GIF.gif", nullptr, 8, 8, 1},
        {"dispose_bgnd.gif", nullptr, 100, 100, 5},
        {"multipage-mmap.tiff", nullptr, 10, 10, 3},
        {"g4-multi.tiff", "g4.tif", 3307, 4677, 3},
        {"drawing.wmf", nullptr, 82, 82, 1},
    };
    for (const Row& r : rows) {
        const QString path = dir.Copy(DataPath(QString::fromLatin1(r.file)),
                                      r.as ? QString::fromLatin1(r.as) : QString());
        CPicture picture(path);
        // Has to stop the test on failure: the format check below dereferences the image, which is
        // null after a failed load.
        ASSERT_EQ(picture.GetStatus(), 1) << r.file << " as " << (r.as ? r.as : "");
        EXPECT_EQ(picture.GetSize(), QSize(r.width, r.height)) << r.file;
        EXPECT_EQ(picture.GetFrameCount(), r.frames) << r.file;
        EXPECT_EQ(picture.GetPath(), path);
        // Whatever the file's own depth or palette, the decoded image must be in one of the two
        // 32-bit layouts.
        const QImage::Format f = picture.GetImage()->format();
        EXPECT_TRUE(f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) << r.file;
    }
}

TEST(PictureDecode, RunLengthBitmapsMatchTheirPalettes)
{
    // The RLE4 sample and its renamed twin decode to the same pixels, and the
    // picture is not blank.
    TempDir dir;
    CPicture bmp(DataPath(QStringLiteral("pal4rle.bmp")));
    CPicture rle(dir.Copy(DataPath(QStringLiteral("pal4rle.bmp")), QStringLiteral("x.rle")));
    ASSERT_EQ(bmp.GetStatus(), 1);
    EXPECT_EQ(*bmp.GetImage(), *rle.GetImage());
    QSet<QRgb> colours;
    // Samples a grid of 16 rows by 32 columns, 512 pixels inside the 127 x 64 picture; at least
    // four different colours must turn up among them.
    for (int y = 0; y < 64; y += 4)
        for (int x = 0; x < 127; x += 4)
            colours.insert(bmp.GetImage()->pixel(x, y));
    EXPECT_GT(colours.size(), 3);
}

TEST(PictureDecode, MetafileMatchesItsReferenceRendering)
{
    CPicture wmf(DataPath(QStringLiteral("drawing.wmf")));
    const QImage reference(DataPath(QStringLiteral("drawing_wmf_ref.png")));
    ASSERT_EQ(wmf.GetStatus(), 1);
    // Equal sizes are a precondition of the loops below, which use the reference's coordinates to
    // read the rendered picture.
    ASSERT_EQ(wmf.GetSize(), reference.size());
    // Renderers may place an edge a pixel apart: a pixel matches when the
    // reference has its colour within one pixel of it.
    int differing = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            bool match = false;
            // Searches the 3 x 3 neighbourhood in the reference; testing match in both loop
            // conditions ends the search at the first hit.
            for (int dy = -1; dy <= 1 && !match; ++dy)
                for (int dx = -1; dx <= 1 && !match; ++dx) {
                    const QPoint at(x + dx, y + dy);
                    // The bounds test must come first: at x = 0 with dx = -1 the point lies
                    // outside the reference, and short-circuiting keeps pixel() from being called
                    // there.
                    match = reference.rect().contains(at) &&
                            Near(wmf.GetImage()->pixel(x, y), reference.pixel(at), 64);
                }
            differing += !match;
        }
    // Allows less than one percent of the pixels to differ. For the 82 x 82 drawing that is 6724 /
    // 100 = 67 in integer division, so 66 pass and 67 fail.
    EXPECT_LT(differing, reference.width() * reference.height() / 100);
    EXPECT_TRUE(Near(wmf.GetImage()->pixel(41, 41), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(wmf.GetImage()->pixel(2, 2), qRgb(255, 255, 255)));
}

TEST(PictureDecode, AnimatedFramesWrapToTheFirst)
{
    CPicture gif(DataPath(QStringLiteral("dispose_bgnd.gif")));
    ASSERT_EQ(gif.GetStatus(), 1);
    // Kept as a value, not as the pointer, so that it still holds frame 0 after the picture has
    // moved on.
    const QImage first = *gif.GetImage();
    bool changed = false;
    // Five steps over five frames give the indexes 1, 2, 3, 4, 0, so the last step is the wrap.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(gif.NextFrame(), StatusOk);
        EXPECT_EQ(gif.GetFrame(), i % 5);
        changed |= *gif.GetImage() != first;
        EXPECT_EQ(gif.GetFrameDelay(), 1000); // each frame shows for a second
    }
    // Without this, a NextFrame that only counted and left the pixels alone would also satisfy the
    // comparison with the first frame.
    EXPECT_TRUE(changed);
    EXPECT_EQ(*gif.GetImage(), first);

    CPicture still(DataPath(QStringLiteral("PNG.png")));
    // Stepping a picture with a single frame is no error: it reports success and stays at frame 0.
    EXPECT_EQ(still.NextFrame(), StatusOk);
    EXPECT_EQ(still.GetFrame(), 0);
}

TEST(PictureDecode, TiffPagesStepLikeFrames)
{
    CPicture tiff(DataPath(QStringLiteral("multipage-mmap.tiff")));
    ASSERT_EQ(tiff.GetFrameCount(), 3);
    const QImage page0 = *tiff.GetImage();
    ASSERT_EQ(tiff.NextFrame(), StatusOk);
    ASSERT_EQ(tiff.NextFrame(), StatusOk);
    EXPECT_EQ(tiff.GetFrame(), 2);
    EXPECT_EQ(tiff.GetSize(), QSize(10, 10));
    // The third step from page 0 goes past the last of three pages and must bring back the first
    // page's pixels, not just its index.
    ASSERT_EQ(tiff.NextFrame(), StatusOk);
    EXPECT_EQ(tiff.GetFrame(), 0);
    EXPECT_EQ(*tiff.GetImage(), page0);
}

TEST(PictureDecode, ExifOrientationTurnsThePictureUpright)
{
    // The fixture's stored quadrants: red top-left, green top-right, blue
    // bottom-left, white bottom-right; orientation 6 asks for a 90 degree turn.
    const QString path = DataPath(QStringLiteral("orientation6.jpg"));
    // With the last argument false the orientation tag is still read and reported, but the pixels
    // and the size stay as stored.
    CPicture stored(path, 0, 0, false);
    ASSERT_EQ(stored.GetStatus(), 1);
    EXPECT_EQ(stored.GetOrientation(), 6);
    EXPECT_FALSE(stored.IsRotated());
    EXPECT_EQ(stored.GetSize(), QSize(64, 48));
    EXPECT_TRUE(Near(stored.GetImage()->pixel(4, 4), qRgb(255, 0, 0)));

    CPicture upright(path, 0, 0, true);
    ASSERT_EQ(upright.GetStatus(), 1);
    EXPECT_TRUE(upright.IsRotated());
    EXPECT_TRUE(upright.GetAutoRotate());
    EXPECT_EQ(upright.GetSize(), QSize(48, 64));
    // A clockwise turn takes stored (x, y) to (47 - y, x). Red at (4, 4) therefore lands at (43,
    // 4), blue from the bottom left at (4, 4), and green from the top right at (43, 59).
    EXPECT_TRUE(Near(upright.GetImage()->pixel(4, 4), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(upright.GetImage()->pixel(43, 4), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(upright.GetImage()->pixel(43, 59), qRgb(0, 255, 0)));
}

// Every orientation, the mirrored ones too, is shown as an EXIF-aware reader
// (Qt's own, auto-transforming) shows it: decoded whole for the viewer, at the
// screen's size for the pre-loader, and as a thumbnail.
TEST(PictureDecode, EveryOrientationIsShownAsReadersShowIt)
{
    TempDir dir;
    const QByteArray stored = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
    // Takes the middle of each quadrant in proportion to the image, so results of different sizes
    // can be compared. Four distinct colours are enough to tell the eight orientations apart, as
    // each arranges them differently.
    const auto quarters = [](const QImage& image) {
        const int w = image.width(), h = image.height();
        return std::array<QRgb, 4>{image.pixel(w / 4, h / 4), image.pixel(3 * w / 4, h / 4),
                                   image.pixel(w / 4, 3 * h / 4),
                                   image.pixel(3 * w / 4, 3 * h / 4)};
    };
    const auto same = [](const std::array<QRgb, 4>& a, const std::array<QRgb, 4>& b) {
        return Near(a[0], b[0], 40) && Near(a[1], b[1], 40) && Near(a[2], b[2], 40) &&
               Near(a[3], b[3], 40);
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir.File(QStringLiteral("o%1.jpg").arg(orientation));
        ASSERT_TRUE(WriteFile(path, WithOrientation(stored, orientation)));
        QImageReader reader(path);
        // Qt leaves this off by default; without it the reader would return the stored pixels for
        // all eight values and the expectation would never turn.
        reader.setAutoTransform(true);
        const QImage readers = reader.read();
        ASSERT_FALSE(readers.isNull());
        const auto expected = quarters(readers);

        CPicture whole(path, 0, 0, true);
        ASSERT_EQ(whole.GetStatus(), 1);
        EXPECT_EQ(whole.GetOrientation(), orientation);
        EXPECT_EQ(whole.GetSize(), readers.size());
        EXPECT_TRUE(same(quarters(*whole.GetImage()), expected));

        CPicture screen;
        ASSERT_EQ(screen.LoadForDisplay(path, QSize(32, 32), true), CPicture::kLoaded);
        // The full size is compared here because the decoded image itself may be smaller when
        // loaded for a 32 x 32 box.
        EXPECT_EQ(screen.GetFullSize(), readers.size());
        EXPECT_TRUE(same(quarters(*screen.GetImage()), expected));

        CPicture thumbnail(path, 24, 24, true);
        ASSERT_EQ(thumbnail.GetStatus(), 1);
        EXPECT_TRUE(same(quarters(*thumbnail.GetImage()), expected));
    }
}

TEST(PictureDecode, ThumbnailUsesTheEmbeddedExifThumbnail)
{
    // The fixture's main picture is red, its EXIF thumbnail green.
    const QString path = DataPath(QStringLiteral("exif_thumbnail.jpg"));
    CPicture full(path);
    ASSERT_EQ(full.GetStatus(), 1);
    EXPECT_EQ(full.GetSize(), QSize(320, 240));
    EXPECT_TRUE(Near(full.GetImage()->pixel(10, 10), qRgb(200, 0, 0)));

    CPicture thumb(path, 100, 100);
    ASSERT_EQ(thumb.GetStatus(), 1);
    // The width limits the fit: 100 / 320 applied to 240 gives 75. The green pixel below then
    // shows which of the two embedded pictures was used.
    EXPECT_EQ(thumb.GetSize(), QSize(100, 75));
    EXPECT_TRUE(Near(thumb.GetImage()->pixel(10, 10), qRgb(0, 200, 0)));
}

TEST(PictureDecode, ThumbnailWithoutExifThumbnailIsAScaledDecode)
{
    TempDir dir;
    QImage source(1000, 600, QImage::Format_RGB32);
    // Red grows with x and blue-free green with y, from 0 to 255 across the picture, so a shifted,
    // mirrored or cropped decode shows up as a wrong colour at the sampled points.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            source.setPixel(x, y, qRgb(x * 255 / 999, y * 255 / 599, 128));
    const QString path = dir.File(QStringLiteral("gradient.jpg"));
    ASSERT_TRUE(WriteFile(path, jpeg_codec::Encode(source, 90)));

    CPicture thumb(path, 160, 120);
    ASSERT_EQ(thumb.GetStatus(), 1);
    // The box allows 160 / 1000 = 0.16 across and 120 / 600 = 0.2 down; the smaller factor wins,
    // giving 160 x 96.
    EXPECT_EQ(thumb.GetSize(), QSize(160, 96));
    const QImage expected = source.scaled(160, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (auto [x, y] : {std::pair{5, 5}, {80, 48}, {150, 90}})
        EXPECT_TRUE(Near(thumb.GetImage()->pixel(x, y), expected.pixel(x, y), 12)) << x << "," << y;

    // Pictures are never enlarged to fill a box; other formats scale too.
    CPicture small(DataPath(QStringLiteral("PNG.png")), 100, 100);
    EXPECT_EQ(small.GetSize(), QSize(16, 16));
    CPicture png(DataPath(QStringLiteral("PNG.png")), 8, 4);
    // Here the height limits: 4 / 16 makes the 16 x 16 picture 4 x 4, although the box is 8 wide.
    EXPECT_EQ(png.GetSize(), QSize(4, 4));
    CPicture tiff(DataPath(QStringLiteral("multipage-mmap.tiff")), 5, 5);
    // Asked for as a thumbnail, the three-page file yields a single frame.
    EXPECT_EQ(tiff.GetFrameCount(), 1);
}

TEST(PictureDecode, DamagedFilesFailCleanly)
{
    TempDir dir;
    EXPECT_EQ(CPicture(dir.File(QStringLiteral("missing.jpg"))).GetStatus(), 0);
    const QString empty = dir.File(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(WriteFile(empty, {}));
    EXPECT_EQ(CPicture(empty).GetStatus(), 0);
    const QString junk = dir.File(QStringLiteral("junk.png"));
    // A genuine PNG signature followed by text. The length of 32 counts 8 signature bytes, 23
    // characters and the closing zero; it is given explicitly so the array is not measured as a
    // string.
    ASSERT_TRUE(WriteFile(junk, QByteArray("\x89PNG\r\n\x1a\nnot really a png at all", 32)));
    CPicture bad(junk);
    EXPECT_EQ(bad.GetStatus(), 0);
    EXPECT_EQ(bad.GetImage(), nullptr);
    EXPECT_EQ(bad.GetSize(), QSize(0, 0));

    // Cut and scrambled copies of every fixture: any status, never a crash.
    const char* fixtures[] = {"BlueSquare.jpg",      "orientation6.jpg", "hopper_rle8.bmp",
                              "pal4rle.bmp",         "PNG.png",          "dispose_bgnd.gif",
                              "multipage-mmap.tiff", "drawing.wmf"};
    for (const char* name : fixtures) {
        const QByteArray bytes = ReadFile(DataPath(QString::fromLatin1(name)));
        const QString ext = QString::fromLatin1(name).section(QLatin1Char('.'), -1);
        for (int cut : {4, 16, 40, int(bytes.size() / 2), int(bytes.size()) - 3}) {
            const QString path = dir.File(QStringLiteral("cut.") + ext);
            ASSERT_TRUE(WriteFile(path, bytes.left(cut)));
            // Odd cuts load as a 32 x 32 thumbnail and even ones in full. The cuts 4, 16 and 40
            // are therefore full loads, while the last two depend on the fixture's length.
            CPicture picture(path, cut % 2 ? 32 : 0, cut % 2 ? 32 : 0, true);
            EXPECT_TRUE(picture.GetStatus() == 0 || picture.GetStatus() == 1) << name << " " << cut;
            // The result is ignored on purpose: stepping must be survivable even when the load
            // before it failed.
            picture.NextFrame();
        }
        QByteArray scrambled = bytes;
        // The first ten bytes stay intact, so the file still starts like its format and the damage
        // reaches the decoder; from there every seventh byte is changed.
        for (qsizetype i = 10; i < scrambled.size(); i += 7)
            scrambled[i] = char(scrambled[i] ^ 0x5A);
        const QString path = dir.File(QStringLiteral("scrambled.") + ext);
        ASSERT_TRUE(WriteFile(path, scrambled));
        CPicture picture(path, 0, 0, true);
        EXPECT_TRUE(picture.GetStatus() == 0 || picture.GetStatus() == 1) << name;
    }
}

TEST(PictureDecode, RawPreviewComesFromTheCompanionThumbnail)
{
    TempDir dir;
    const QString raw =
        dir.Copy(DataPath(QStringLiteral("CanonRaw.cr2")), QStringLiteral("IMG_0001.CR2"));
    const QString thm =
        dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("IMG_0001.THM"));

    CPicture preview(raw, 160, 120);
    ASSERT_EQ(preview.GetStatus(), 1);
    // The picture reports the companion's path, not the one it was given, and so is not RAW. The
    // 360 x 216 JPEG fits the box at 160 x 96.
    EXPECT_EQ(preview.GetPath(), thm);
    EXPECT_EQ(preview.GetSize(), QSize(160, 96));
    EXPECT_FALSE(preview.IsRaw());

    // Full size needs the RAW decoder, which does not take this file.
    CPicture full(raw);
    EXPECT_EQ(full.GetStatus(), 0);
    // A JPEG under a RAW name is no RAW file for the decoder.
    CPicture renamed(dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("x.nef")));
    EXPECT_EQ(renamed.GetStatus(), 0);
}

TEST(PictureDecode, FromMemoryAndFromAnOpenDevice)
{
    const QByteArray bytes = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
    CPicture memory(bytes.constData(), bytes.size());
    ASSERT_EQ(memory.GetStatus(), 1);
    EXPECT_EQ(memory.GetSize(), QSize(64, 48)); // no automatic rotation here
    EXPECT_EQ(memory.GetOrientation(), 6);

    QFile file(DataPath(QStringLiteral("dispose_bgnd.gif")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Moves the device ten bytes into the file; all five frames must still be found, so loading
    // may not depend on the position it is handed.
    file.read(10);
    CPicture device(&file);
    ASSERT_EQ(device.GetStatus(), 1);
    EXPECT_EQ(device.GetFrameCount(), 5);

    // The cast makes the null a memory pointer for overload resolution; null data of zero length
    // must end in status 0.
    CPicture nothing(static_cast<const void*>(nullptr), 0);
    EXPECT_EQ(nothing.GetStatus(), 0);
}
