#include "metadata/PropertyItems.h"
#include "metadata/ByteReader.h"
#include "metadata/TiffTags.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::ReadFile;

namespace {

std::uint32_t U32LE(const PropertyItem& item, std::size_t at)
{
    const ByteReader r(item.value.constData(), std::size_t(item.value.size()), kByteOrderIntel);
    return r.U32(at).value_or(0xDEADBEEF);
}

TEST(PropertyItems, JpegCarriesIfd0ExifAndThumbnailItems)
{
    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(DataPath("iptc-nokia-n70.jpg")));
    EXPECT_EQ(items.Size(), QSize(640, 480));
    EXPECT_EQ(items.FrameCount(), 1);
    EXPECT_EQ(items.ByteOrder(), kByteOrderIntel);

    const PropertyItem* make = items.Find(0x010F);
    ASSERT_TRUE(make);
    EXPECT_EQ(make->type, 2);
    EXPECT_EQ(make->value, QByteArray("Nokia", 6)); // ASCII with its NUL, as stored
    EXPECT_EQ(make->count, 6u);
    ASSERT_TRUE(items.Find(0x9003)) << "EXIF tags keep their numbers";
    ASSERT_TRUE(items.Find(0x8769)) << "the EXIF pointer is an item too";

    // IFD1's tags come under 0x50xx ids and the JPEG thumbnail as its bytes.
    const QByteArray thumbnail = items.Thumbnail();
    EXPECT_EQ(thumbnail.size(), 4535);
    EXPECT_TRUE(thumbnail.startsWith("\xFF\xD8"));
    const PropertyItem* compression = items.Find(0x5023);
    ASSERT_TRUE(compression);
    EXPECT_EQ(compression->value, QByteArray("\x06\x00", 2));
    EXPECT_FALSE(items.Find(0x0201)) << "IFD1 offsets are not items";
}

TEST(PropertyItems, BigEndianValuesAreStoredLittleEndianWithCountApartFromLength)
{
    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(DataPath("NikonD2Hs.jpg")));
    EXPECT_EQ(items.ByteOrder(), kByteOrderMotorola);

    const PropertyItem* xres = items.Find(0x011A); // RATIONAL 300/1
    ASSERT_TRUE(xres);
    EXPECT_EQ(xres->type, 5);
    EXPECT_EQ(xres->count, 1u);
    EXPECT_EQ(xres->Length(), 8u);
    EXPECT_EQ(U32LE(*xres, 0), 300u);
    EXPECT_EQ(U32LE(*xres, 4), 1u);

    const PropertyItem* orientation = items.Find(0x0112); // SHORT
    ASSERT_TRUE(orientation);
    EXPECT_EQ(orientation->value, QByteArray("\x01\x00", 2));

    // GPS tags keep their own small numbers; this file has only the version.
    const PropertyItem* gpsVersion = items.Find(0x0000);
    ASSERT_TRUE(gpsVersion);
    EXPECT_EQ(gpsVersion->value, QByteArray("\x02\x02\x00\x00", 4));

    // The maker note is handed over as its bytes, in the file's order.
    const PropertyItem* note = items.Find(kTagMakerNote);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->value.startsWith(QByteArray("Nikon\0\x02", 7)));
}

TEST(PropertyItems, OtherFormatsGiveSizeFramesAndDelays)
{
    CPropertyItems gif;
    ASSERT_TRUE(gif.LoadFile(DataPath("dispose_bgnd.gif")));
    EXPECT_EQ(gif.Size(), QSize(100, 100));
    EXPECT_EQ(gif.FrameCount(), 5);
    const PropertyItem* delays = gif.Find(kItemFrameDelay);
    ASSERT_TRUE(delays);
    EXPECT_EQ(delays->type, 4);
    EXPECT_EQ(delays->count, 5u);
    EXPECT_EQ(delays->Length(), 20u);

    CPropertyItems tiff;
    ASSERT_TRUE(tiff.LoadFile(DataPath("multipage-mmap.tiff")));
    EXPECT_EQ(tiff.FrameCount(), 3);
    EXPECT_EQ(tiff.Size(), QSize(10, 10));
    EXPECT_TRUE(tiff.Find(0x0111)) << "a TIFF's own tags are items";
    EXPECT_TRUE(tiff.Thumbnail().isEmpty()) << "a TIFF's second directory is a page";

    CPropertyItems icc;
    ASSERT_TRUE(icc.LoadFile(DataPath("BlueSquare.jpg")));
    const PropertyItem* profile = icc.Find(kTagIccProfile);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->Length(), 3144u);
    EXPECT_EQ(profile->value.mid(36, 4), "acsp");
}

TEST(PropertyItems, UnknownOrMissingFilesAreInvalid)
{
    CPropertyItems items;
    const testing_support::TempDir dir;
    EXPECT_FALSE(items.LoadFile(dir.File("no-such-file.jpg")));
    EXPECT_FALSE(items.IsValid());
    EXPECT_FALSE(items.Load(QByteArray("not a picture")));
    EXPECT_FALSE(items.Load(QByteArray()));
    EXPECT_TRUE(items.Items().empty());
}

// A little-endian EXIF block: "II", 42, IFD0 at 8 with the given entries
// (tag, type, count, value field), then any extra bytes.
QByteArray TiffBlock(const std::vector<std::array<std::uint32_t, 4>>& entries,
                     const QByteArray& extra = {}, std::uint32_t next = 0)
{
    QByteArray b("II*\0\x08\0\0\0", 8);
    auto put16 = [&b](std::uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(std::uint32_t(entries.size()));
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
        put32(e[3]);
    }
    put32(next);
    b.append(extra);
    return b;
}

QByteArray JpegWithExif(const QByteArray& tiff)
{
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + app1 +
           QByteArray("\xFF\xD9", 2);
}

TEST(PropertyItems, DamagedDirectoriesGiveWhatCanBeRead)
{
    // An entry whose size (type size x count) wraps in 32 bits, one whose value
    // lies outside the block, one of an unknown type, then a good one.
    const QByteArray tiff = TiffBlock({{0x010E, 12, 0x20000001, 8},
                                       {0x010F, 2, 100, 0xFFFFFF00},
                                       {0x0131, 13, 1, 0},
                                       {0x0112, 3, 1, 6}});
    CPropertyItems items;
    ASSERT_TRUE(items.Load(JpegWithExif(tiff)));
    ASSERT_EQ(items.Items().size(), 1u);
    EXPECT_EQ(items.Items()[0].id, 0x0112u);

    // An EXIF pointer back to IFD0 and an IFD1 link to itself are not followed twice.
    const QByteArray loop = TiffBlock({{0x8769, 4, 1, 8}, {0x0112, 3, 1, 1}}, {}, 8);
    ASSERT_TRUE(items.Load(JpegWithExif(loop)));
    EXPECT_EQ(items.Items().size(), 2u);

    // A directory that states more entries than the block holds.
    QByteArray cut = TiffBlock({{0x0112, 3, 1, 1}, {0x0128, 3, 1, 2}});
    cut[8] = char(0xFF);
    cut.chop(4 + 12);
    ASSERT_TRUE(items.Load(JpegWithExif(cut)));
    EXPECT_EQ(items.Items().size(), 1u);
}

} // namespace

TEST(PropertyItems, DirectoryPointersOfEveryIntegerTypeAreFollowed)
{
    // The fixture's GPS pointer is an SLONG; its type field (file offset 192,
    // an "II" file) is set to each type writers use for a pointer.
    const QByteArray slong = ReadFile(DataPath(QStringLiteral("gps-slong.jpg")));
    ASSERT_EQ(slong[192], char(9));
    struct Case
    {
        std::uint8_t type;
        const char* name;
    };
    for (const Case c : {Case{3, "SHORT"}, Case{4, "LONG"}, Case{9, "SLONG"}, Case{13, "IFD"}}) {
        QByteArray bytes = slong;
        bytes[192] = char(c.type);
        CPropertyItems items;
        ASSERT_TRUE(items.Load(bytes)) << c.name;
        const PropertyItem* latitude = items.Find(kTagGpsLatitude);
        ASSERT_NE(latitude, nullptr) << c.name;
        // 54 deg 59' 22.80": three RATIONALs, the first 54/1.
        EXPECT_EQ(latitude->count, 3u) << c.name;
        EXPECT_EQ(U32LE(*latitude, 0), 54u) << c.name;
        EXPECT_EQ(U32LE(*latitude, 4), 1u) << c.name;
    }
    // Another type is no pointer: no GPS directory is read.
    QByteArray ascii = slong;
    ascii[192] = char(2);
    CPropertyItems items;
    ASSERT_TRUE(items.Load(ascii));
    EXPECT_EQ(items.Find(kTagGpsLatitude), nullptr);
}
