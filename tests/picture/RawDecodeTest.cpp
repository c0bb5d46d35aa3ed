#include "metadata/ExifInfo.h"
#include "metadata/xImageRAW.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"

#include "TinyDng.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The one complete RAW sample (3.6 MB).
QString CrwPath()
{
    return DataPath(QStringLiteral("CRW.CRW"));
}

// The sensor area LibRaw develops for this camera (the camera's own JPEGs are
// 2160 x 1440: a few pixels of the developed area are cropped there).
constexpr QSize kCrwSize(2176, 1448);

// Lifts a working-memory limit for one scope.
class MemoryLimit
{
public:
    explicit MemoryLimit(std::uint64_t bytes) { CxImageRAW::SetWorkingMemoryLimit(bytes); }
    ~MemoryLimit() { CxImageRAW::SetWorkingMemoryLimit(0); }
};

TEST(RawDecode, CompleteFileDecodesToTheSensorSize)
{
    CxImageRAW raw;
    ASSERT_EQ(raw.Load(CrwPath(), false, false), CxImageRAW::kDecoded)
        << qPrintable(raw.LastError());
    EXPECT_EQ(raw.Image().size(), kCrwSize);
    EXPECT_EQ(raw.Image().format(), QImage::Format_RGB32);
    // A developed picture, not a blank one.
    const QImage& image = raw.Image();
    EXPECT_NE(image.pixel(100, 100), image.pixel(1800, 1200));

    const CRawInfo& info = raw.Info();
    EXPECT_EQ(info.m_strPath, CrwPath());
    EXPECT_EQ(info.m_wByteOrder, 0x4949);
    EXPECT_EQ(info.m_pszMake, QStringLiteral("Canon"));
    EXPECT_EQ(info.m_pszModel, QStringLiteral("EOS D30"));
    EXPECT_EQ(info.m_nThumbWidth, 1440u);
    EXPECT_NE(info.m_tTimestamp, 0);
    ASSERT_NE(info.m_pExifTags, nullptr);
    EXPECT_FALSE(info.m_pExifTags->empty());
}

TEST(RawDecode, PreviewComesFromTheEmbeddedThumbnail)
{
    CxImageRAW raw;
    ASSERT_EQ(raw.Load(CrwPath(), true, false), CxImageRAW::kDecoded);
    // The thumbnail's size, not the sensor's.
    EXPECT_EQ(raw.Image().size(), QSize(1440, 960));

    // Through the picture: no companion beside it, so the RAW file's own thumbnail.
    TempDir dir;
    const QString copy = dir.Copy(CrwPath(), QStringLiteral("IMG_0001.CRW"));
    CPicture preview(copy, 320, 240);
    ASSERT_EQ(preview.GetStatus(), CPicture::kLoaded);
    EXPECT_TRUE(preview.IsRaw());
    EXPECT_EQ(preview.GetSize(), QSize(1440, 960));
}

TEST(RawDecode, SamplesOfSeveralFormats)
{
    // The small samples carry their camera's structures with the image data
    // cut short: a preview is the embedded thumbnail when it is there; sensor
    // data cut away decodes to one flat colour, which is no picture, and a
    // file whose data the decoder has no loader for fails.
    struct Row
    {
        const char* name;
        QSize preview; // empty: the load fails
        QSize full;    // empty: not decoded here
    };
    const Row rows[] = {
        {"FujiFilm.raf", QSize(160, 120), QSize()}, // the thumbnail
        {"Panasonic.rw2", QSize(8, 8), QSize()},    // the thumbnail
        {"Nikon.nef", QSize(), QSize()},            // thumbnail cut off
        {"DNG.dng", QSize(), QSize()},              // thumbnail cut off
        {"Minolta.mrw", QSize(), QSize()},
        {"CanonRaw.crw", QSize(), QSize()},
        {"CanonRaw.cr2", QSize(), QSize()},
    };
    for (const Row& row : rows) {
        const QString path = DataPath(QString::fromLatin1(row.name));
        CxImageRAW preview;
        const int result = preview.Load(path, true, false);
        EXPECT_EQ(result, row.preview.isEmpty() ? CxImageRAW::kFailed : CxImageRAW::kDecoded)
            << row.name << ": " << qPrintable(preview.LastError());
        EXPECT_EQ(preview.Image().size(), row.preview.isEmpty() ? QSize(0, 0) : row.preview)
            << row.name;
        if (!row.full.isEmpty()) {
            CxImageRAW full;
            ASSERT_EQ(full.Load(path, false, false), CxImageRAW::kDecoded) << row.name;
            EXPECT_EQ(full.Image().size(), row.full) << row.name;
        }
    }
}

TEST(RawDecode, PortraitPicturesAreTurned)
{
    TempDir dir;
    struct Row
    {
        int orientation;
        QSize full;
        QSize preview; // no thumbnail: half the sensor
    };
    const Row rows[] = {
        {1, QSize(64, 48), QSize(32, 24)},
        {3, QSize(64, 48), QSize(32, 24)},
        {6, QSize(48, 64), QSize(24, 32)},
        {8, QSize(48, 64), QSize(24, 32)},
    };
    for (const Row& row : rows) {
        const QString path = dir.File(QStringLiteral("tiny%1.dng").arg(row.orientation));
        ASSERT_TRUE(WriteFile(path, TinyDng(64, 48, row.orientation)));
        CxImageRAW full;
        ASSERT_EQ(full.Load(path, false, false), CxImageRAW::kDecoded) << row.orientation;
        EXPECT_EQ(full.Image().size(), row.full) << row.orientation;
        CxImageRAW preview;
        ASSERT_EQ(preview.Load(path, true, false), CxImageRAW::kDecoded) << row.orientation;
        EXPECT_EQ(preview.Image().size(), row.preview) << row.orientation;
    }
}

TEST(RawDecode, EveryQualityDecodes)
{
    const QByteArray dng = TinyDng(64, 48);
    const auto bytes = std::as_bytes(std::span(dng.constData(), std::size_t(dng.size())));
    for (int quality : {CxImageRAW::kQualityLinear, CxImageRAW::kQualityVng,
                        CxImageRAW::kQualityPpg, CxImageRAW::kQualityAhd}) {
        CxImageRAW raw;
        raw.SetQuality(quality);
        ASSERT_EQ(raw.Decode(bytes, false), CxImageRAW::kDecoded) << quality;
        EXPECT_EQ(raw.Image().size(), QSize(64, 48)) << quality;
    }
}

TEST(RawDecode, InformationOnlyHandsNoPixelsOrRecordsOver)
{
    CxImageRAW raw;
    ASSERT_EQ(raw.Load(CrwPath(), false, true), CxImageRAW::kDecoded);
    EXPECT_TRUE(raw.Image().isNull());
    const CRawInfo& info = raw.Info();
    EXPECT_EQ(info.m_wByteOrder, 0x4949);
    EXPECT_NE(info.m_tTimestamp, 0);
    EXPECT_EQ(info.m_pExifTags, nullptr);
    EXPECT_EQ(info.m_pGpsTags, nullptr);
    EXPECT_TRUE(info.m_pMakerNote.isNull());
    EXPECT_TRUE(info.m_pszMake.isEmpty());

    // A file whose image data the decoder cannot read is still known as a RAW
    // file by its containers, with its shooting time.
    CxImageRAW stripped;
    EXPECT_EQ(stripped.Load(DataPath(QStringLiteral("CanonRaw.cr2")), false, true),
              CxImageRAW::kDecoded);
    EXPECT_NE(stripped.Info().m_tTimestamp, 0);
    CxImageRAW strippedFull;
    EXPECT_EQ(strippedFull.Load(DataPath(QStringLiteral("CanonRaw.cr2")), false, false),
              CxImageRAW::kFailed);
}

TEST(RawDecode, TheMetadataDialogShowsTheDecodedSize)
{
    // The items of a RAW picture come from no container the property reader
    // knows; the brief list's pixel row is the decoded picture's size.
    TempDir dir;
    const QString copy =
        dir.Copy(DataPath(QStringLiteral("Panasonic.rw2")), QStringLiteral("P.rw2"));
    CPicture preview(copy, 320, 240);
    ASSERT_EQ(preview.GetStatus(), CPicture::kLoaded);
    const QSize size = preview.GetImage()->size();
    const auto info = CPictureLoader::BuildMetadata(&preview);
    ASSERT_NE(info, nullptr);
    QStringList names, values;
    info->GetBriefList(names, values);
    const qsizetype pixels = names.indexOf(QStringLiteral("像素"));
    ASSERT_GE(pixels, 0);
    EXPECT_EQ(values[pixels], QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
}

TEST(RawDecode, FilesWithoutImageDataShowTheirPreviewOrFail)
{
    // Their sensor data was cut away: the decode is one flat colour, which is
    // no picture. Neither keeps a readable preview either.
    for (const char* name : {"Nikon.nef", "DNG.dng"}) {
        for (const bool preview : {false, true}) {
            CxImageRAW raw;
            EXPECT_EQ(raw.Load(DataPath(QString::fromLatin1(name)), preview, false),
                      CxImageRAW::kFailed)
                << name;
            EXPECT_TRUE(raw.Image().isNull()) << name;
            EXPECT_FALSE(raw.LastError().isEmpty()) << name;
        }
    }
    // The viewer then shows the failure, not a black or white picture. (The
    // DNG shows the small picture of its first directory instead.)
    CPicture picture(DataPath(QStringLiteral("Nikon.nef")));
    EXPECT_EQ(picture.GetStatus(), CPicture::kNotLoaded);
}

TEST(RawDecode, FilesThatAreNoRawFilesFail)
{
    TempDir dir;
    const QString renamed =
        dir.Copy(DataPath(QStringLiteral("Canon.jpg")), QStringLiteral("x.nef"));
    const QString empty = dir.File(QStringLiteral("empty.cr2"));
    ASSERT_TRUE(WriteFile(empty, QByteArray()));
    for (const QString& path : {renamed, empty, dir.File(QStringLiteral("missing.dng"))}) {
        for (const bool infoOnly : {false, true}) {
            CxImageRAW raw;
            EXPECT_EQ(raw.Load(path, false, infoOnly), CxImageRAW::kFailed) << qPrintable(path);
            EXPECT_TRUE(raw.Image().isNull());
            EXPECT_FALSE(raw.LastError().isEmpty());
        }
    }
    CPicture picture(renamed);
    EXPECT_EQ(picture.GetStatus(), CPicture::kNotLoaded);
    EXPECT_FALSE(picture.IsRaw());
}

TEST(RawDecode, AReusedObjectKeepsNothingOfTheLastFile)
{
    TempDir dir;
    const QString renamed =
        dir.Copy(DataPath(QStringLiteral("Canon.jpg")), QStringLiteral("x.nef"));
    CxImageRAW raw;
    ASSERT_TRUE(raw.LoadMetadata(DataPath(QStringLiteral("Nikon.nef"))));
    ASSERT_NE(raw.Info().m_pExifTags, nullptr);
    ASSERT_FALSE(raw.Info().m_pMakerNote.isNull());
    EXPECT_EQ(raw.Load(renamed, false, false), CxImageRAW::kFailed);
    const CRawInfo& info = raw.Info();
    EXPECT_EQ(info.m_strPath, renamed);
    EXPECT_EQ(info.m_pExifTags, nullptr);
    EXPECT_TRUE(info.m_pMakerNote.isNull());
    EXPECT_TRUE(info.m_pIptc.isNull());
    EXPECT_TRUE(info.m_pszMake.isEmpty());
    EXPECT_EQ(info.m_tTimestamp, 0);
}

TEST(RawDecode, DamagedFilesFailCleanly)
{
    // Cut and scrambled copies of the complete file: a failure or a picture,
    // never a crash (this also runs under the sanitizers).
    const QByteArray whole = ReadFile(CrwPath());
    ASSERT_FALSE(whole.isEmpty());
    QByteArray scrambled = whole;
    for (qsizetype i = 26; i < scrambled.size(); i += 997)
        scrambled[i] = char(scrambled[i] ^ 0xA5);
    const QByteArray tail = whole.right(4);
    const std::vector<QByteArray> damaged = {whole.left(whole.size() / 2), whole.left(4096) + tail,
                                             scrambled};
    TempDir dir;
    int n = 0;
    for (const QByteArray& bytes : damaged) {
        const QString path = dir.File(QStringLiteral("damaged%1.crw").arg(++n));
        ASSERT_TRUE(WriteFile(path, bytes));
        for (const bool preview : {false, true}) {
            CxImageRAW raw;
            const int result = raw.Load(path, preview, false);
            EXPECT_TRUE(result == CxImageRAW::kFailed || result == CxImageRAW::kDecoded) << n;
            if (result == CxImageRAW::kDecoded) {
                EXPECT_FALSE(raw.Image().isNull()) << n;
            }
        }
    }
}

TEST(RawDecode, LackOfMemoryIsStatusTwo)
{
    MemoryLimit limit(1 << 20);
    CxImageRAW raw;
    EXPECT_EQ(raw.Load(CrwPath(), false, false), CxImageRAW::kOutOfMemory);
    EXPECT_TRUE(raw.Image().isNull());
    // The picture holds an empty picture and says why.
    CPicture picture(CrwPath());
    EXPECT_EQ(picture.GetStatus(), CPicture::kRawOutOfMemory);
    ASSERT_NE(picture.GetImage(), nullptr);
    EXPECT_EQ(picture.GetSize(), QSize(0, 0));

    // The pre-loader's worker meets the same and goes on working.
    CPictureLoader loader;
    loader.Request(CrwPath(), true);
    std::unique_ptr<CPicture> taken = loader.TakePicture(CrwPath(), false, false);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetStatus(), CPicture::kRawOutOfMemory);
    EXPECT_EQ(loader.TakeMetadata(taken.get(), false), nullptr);
    const QString jpeg = DataPath(QStringLiteral("Canon.jpg"));
    loader.Request(jpeg, true);
    std::unique_ptr<CPicture> next = loader.TakePicture(jpeg, false, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetStatus(), CPicture::kLoaded);
}

TEST(RawDecode, SeveralThreadsDecodeAtOnce)
{
    const QByteArray dng = TinyDng(96, 64, 6);
    TempDir dir;
    const QString path = dir.File(QStringLiteral("tiny.dng"));
    ASSERT_TRUE(WriteFile(path, dng));
    std::vector<std::future<QSize>> results;
    for (int i = 0; i < 6; ++i) {
        results.push_back(std::async(std::launch::async, [path, i] {
            CxImageRAW raw;
            const bool thumbnail = i % 2 == 0;
            if (raw.Load(thumbnail ? CrwPath() : path, thumbnail, false) != CxImageRAW::kDecoded)
                return QSize();
            return raw.Image().size();
        }));
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(results[i].get(), i % 2 == 0 ? QSize(1440, 960) : QSize(64, 96)) << i;
}

} // namespace
