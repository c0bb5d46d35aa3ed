// What a JPEG file holds behind its picture (a motion photo's video, the
// further pictures of a multi-picture file) stays behind the picture that is
// saved over it.
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "picture/ImageFilter.h"
#include "picture/JpegTrailer.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QProcess>
#include <QtEndian>

#include <turbojpeg.h>

using namespace testing_support;

namespace {

// The start of an MP4 file, standing in for a motion photo's video; it
// holds a 0xFFD8 and a 0xFFD9 to mislead a search for the picture's end.
const QByteArray kVideo = QByteArray("\x00\x00\x00\x18"
                                     "ftypmp42\x00\x00\x00\x00mp42isom\xFF\xD8\xFF\xD9 moov",
                                     33) +
                          QByteArray(4000, 'v');

QImage Stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x / 8 % 2) * 255));
    return image;
}

QByteArray Progressive(const QImage& image)
{
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                TJPF_BGRX, &out, &size, TJSAMP_420, 90, TJFLAG_PROGRESSIVE);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

void Put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// A multi-picture file: the primary JPEG with an MPF index in an APP2
// segment right after SOI, then the second picture. The index counts offsets
// from its header, 10 bytes into the file.
QByteArray MultiPicture(const QByteArray& primary, const QByteArray& second)
{
    QByteArray index("II*\0\x08\0\0\0", 8);
    index += QByteArray("\x03\x00", 2);
    index += QByteArray("\x00\xB0\x07\x00\x04\x00\x00\x00"
                        "0100",
                        12);
    index += QByteArray("\x01\xB0\x04\x00\x01\x00\x00\x00\x02\x00\x00\x00", 12);
    index += QByteArray("\x02\xB0\x07\x00\x20\x00\x00\x00\x32\x00\x00\x00", 12);
    index += QByteArray(4, '\0');
    index += QByteArray(32, '\0'); // the two entries, at 50
    QByteArray app2("\xFF\xE2\0\0MPF\0", 8);
    app2 += index;
    app2[2] = char((app2.size() - 2) >> 8);
    app2[3] = char((app2.size() - 2) & 0xFF);
    QByteArray file = primary.left(2) + app2 + primary.mid(2);
    const int entries = 10 + 50;
    Put32(file, entries + 0, 0x20030000u);
    Put32(file, entries + 4, quint32(file.size()));
    Put32(file, entries + 16, 0x00010001u);
    Put32(file, entries + 20, quint32(second.size()));
    Put32(file, entries + 24, quint32(file.size() - 10));
    return file + second;
}

// exiftool's second picture of a multi-picture file (a large thumbnail, which
// it gives as the preview).
QByteArray SecondPicture(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-b"), QStringLiteral("-PreviewImage"), path});
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

} // namespace

TEST(JpegTrailer, ThePictureEndsAtTheEoiOfItsLastScan)
{
    const QByteArray baseline = jpeg_codec::Encode(Stripes(64, 48), 90);
    const QByteArray progressive = Progressive(Stripes(64, 48));
    ASSERT_FALSE(progressive.isEmpty());
    const struct
    {
        const char* name;
        QByteArray bytes;
        std::optional<std::size_t> end;
    } rows[] = {
        {"baseline", baseline, baseline.size()},
        {"baseline and video", baseline + kVideo, baseline.size()},
        {"progressive and video", progressive + kVideo, progressive.size()},
        {"two pictures", baseline + progressive, baseline.size()},
        {"no EOI", baseline.chopped(2), std::nullopt},
        {"cut in its header", baseline.left(100), std::nullopt},
        {"no JPEG", kVideo, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JpegPictureEnd(row.bytes), row.end) << row.name;
        EXPECT_EQ(JpegTrailer(row.bytes),
                  row.end ? row.bytes.mid(qsizetype(*row.end)) : QByteArray())
            << row.name;
    }
}

TEST(JpegTrailer, EverySaveInPlaceKeepsTheBytesBehindThePicture)
{
    const QImage aligned = Stripes(64, 48);
    const QImage unaligned = Stripes(60, 44);
    const struct
    {
        const char* name;
        QByteArray picture;
        QSize saved;
        std::function<int(CPicture&)> save;
    } rows[] = {
        {"lossless turn", jpeg_codec::Encode(aligned, 90), QSize(48, 64),
         [](CPicture& p) { return p.RotateAndSave(90); }},
        {"progressive lossless turn", Progressive(aligned), QSize(48, 64),
         [](CPicture& p) { return p.RotateAndSave(270); }},
        {"re-encoded turn", jpeg_codec::Encode(unaligned, 90), QSize(44, 60),
         [](CPicture& p) { return p.RotateAndSave(90); }},
        {"filter", jpeg_codec::Encode(aligned, 90), QSize(64, 48),
         [](CPicture& p) {
             CImageFilter(p.GetImage()).Apply(CImageFilter::Grey, false);
             p.ImageChanged();
             return p.Save(80);
         }},
        {"recompression", jpeg_codec::Encode(aligned, 100), QSize(64, 48),
         [](CPicture& p) { return p.Recompress(50, nullptr, nullptr, nullptr, {}, {}); }},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const QString path = dir.File(QStringLiteral("motion.jpg"));
        ASSERT_TRUE(WriteFile(path, row.picture + kVideo));
        CPicture picture(path);
        ASSERT_EQ(row.save(picture), StatusOk) << row.name;
        const QByteArray saved = ReadFile(path);
        EXPECT_TRUE(saved.endsWith(kVideo)) << row.name;
        EXPECT_EQ(JpegTrailer(saved), kVideo) << row.name;
        EXPECT_EQ(jpeg_codec::ImageSize(saved), row.saved) << row.name;
        EXPECT_NE(saved.left(saved.size() - kVideo.size()), row.picture) << row.name;
    }
}

TEST(JpegTrailer, ALosslessTurnKeepsTheMultiPictureIndexRight)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("mpf.jpg"));
    const QByteArray second = jpeg_codec::Encode(Stripes(32, 24), 80);
    const QByteArray file = MultiPicture(jpeg_codec::Encode(Stripes(64, 48), 90), second);
    ASSERT_TRUE(WriteFile(path, file));
    ASSERT_EQ(SecondPicture(path), second) << "the fixture's index is not read as one";

    CPicture picture(path);
    ASSERT_EQ(picture.RotateAndSave(90), StatusOk);
    const QByteArray turned = ReadFile(path);
    ASSERT_NE(turned.size(), file.size()) << "the picture in front did not change its size";
    EXPECT_EQ(JpegTrailer(turned), second);
    // The index finds the second picture where it went, and the first one's
    // new size.
    EXPECT_EQ(SecondPicture(path), second);
    const qsizetype entries = turned.indexOf(QByteArray("\x00\x00\x03\x20", 4));
    ASSERT_GT(entries, 0);
    EXPECT_EQ(qFromLittleEndian<quint32>(turned.constData() + entries + 4),
              quint32(turned.size() - second.size()));
}

// A new encoding carries the index with the file's other segments: in place
// it counts the new picture and finds the second behind it; a copy into
// another folder, which goes without the second, has none.
TEST(JpegTrailer, ANewEncodingKeepsTheMultiPictureIndexRight)
{
    TempDir dir;
    const QString path = dir.File(QStringLiteral("mpf.jpg"));
    const QByteArray second = jpeg_codec::Encode(Stripes(32, 24), 80);
    const QByteArray file = MultiPicture(jpeg_codec::Encode(Stripes(64, 48), 90), second);
    ASSERT_TRUE(WriteFile(path, file));
    const QString out = dir.File(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    CPicture picture(path);
    ASSERT_TRUE(CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false));
    const std::unique_ptr<CExifInfo> info = CPictureLoader::BuildMetadata(&picture);
    ASSERT_EQ(picture.Save(85, nullptr, nullptr, nullptr, out, info.get()), StatusOk);
    const QByteArray copy = ReadFile(out + QStringLiteral("/mpf.jpg"));
    EXPECT_FALSE(copy.contains(QByteArray("MPF\0", 4)));
    EXPECT_TRUE(JpegTrailer(copy).isEmpty());

    ASSERT_EQ(picture.Save(85, nullptr, nullptr, nullptr, {}, info.get()), StatusOk);
    const QByteArray saved = ReadFile(path);
    ASSERT_NE(saved, file);
    EXPECT_TRUE(saved.contains(QByteArray("MPF\0", 4)));
    EXPECT_EQ(JpegTrailer(saved), second);
    EXPECT_EQ(SecondPicture(path), second);
}
