/*
 * Checks the JPEG marker walk and the TIFF directory walk of CExifInfo on files built byte by byte
 * and on sample pictures. Walk wraps an object with no picture, feeds it a file and reads back the
 * recorded texts; Segment and the constants assemble JPEGs, TiffBuilder assembles TIFFs. The tests
 * pin what is recorded, how segments are counted, and that damaged lengths, counts and offsets end
 * or skip the reading. Results gather in the info object, so a new file gets a fresh Walk.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::ReadFile;

namespace {

// An object with nothing read, whose walkers a test runs by hand.
struct Walk
{
    // The XMP toolkit starts with the dictionaries; a packet is kept only
    // when it parses.
    Walk() { InitMetadataDictionaries(); }

    // The cast gives the null a type, which selects the constructor taking picture items. The
    // dictionaries are filled after this member is built but before a walk runs.
    CExifInfo info{static_cast<const CPropertyItems*>(nullptr), nullptr};
    QByteArray bytes;

    bool Jpeg(const QByteArray& file)
    {
        bytes = file;
        return info.ParseJpegMarkers(ByteReader(bytes.constData(), std::size_t(bytes.size())));
    }
    bool Tiff(const QByteArray& file)
    {
        bytes = file;
        return info.ParseTiffFile(ByteReader(bytes.constData(), std::size_t(bytes.size())));
    }
    QString File(std::uint32_t key) const { return Text(GROUP_FILEINFO, key); }
    QString Text(unsigned group, std::uint32_t key) const
    {
        const QString* t = info.FindText(group, key);
        return t ? *t : QStringLiteral("<none>");
    }
};

// One JPEG segment: marker, the length field (payload + 2, unless given) and payload.
QByteArray Segment(std::uint8_t marker, const QByteArray& payload, int length = -1)
{
    // A 14-byte payload gives 16, written 00 10. A given length changes only the field: the whole
    // payload still follows, so the walk can be sent to a wrong place.
    if (length < 0)
        length = int(payload.size()) + 2;
    return QByteArray("\xFF", 1) + char(marker) + char((length >> 8) & 0xFF) + char(length & 0xFF) +
           payload;
}

const QByteArray kSoi("\xFF\xD8", 2);
const QByteArray kSos = Segment(0xDA, QByteArray(10, '\0'));
// Version 1.02, unit 2 (cm) and a density of 0x48 = 72 both ways.
const QByteArray kJfif = Segment(0xE0, QByteArray("JFIF\0\x01\x02\x02\x00\x48\x00\x48\0\0", 14));
// 8 bits, height 0x01E0 = 480, width 0x0280 = 640, 3 components.
const QByteArray kSof =
    Segment(0xC2, QByteArray("\x08\x01\xE0\x02\x80\x03", 6) + QByteArray(9, '\0'));
// Version 0x0064 = 100, a first flag word of 0x4000, and the closing transform byte 2, read as
// YCCK.
const QByteArray kAdobe = Segment(0xEE, QByteArray("Adobe\x00\x64\x40\x00\x00\x00\x02", 12));
const QByteArray kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

TEST(JpegWalk, RecordsFileFactsAndAdobeFacts)
{
    Walk w;
    EXPECT_TRUE(w.Jpeg(kSoi + kJfif + kSof + kAdobe + kSos));
    EXPECT_EQ(w.File(1), "Progressive DCT, Huffman coding");
    EXPECT_EQ(w.File(4), "640");
    EXPECT_EQ(w.File(3), "480");
    EXPECT_EQ(w.File(0x102), "8");
    EXPECT_EQ(w.File(2), "3");
    EXPECT_EQ(w.File(0x10), "1.02");
    EXPECT_EQ(w.File(0x11), "cm");
    EXPECT_EQ(w.File(0x12), "72");
    EXPECT_EQ(w.File(0x13), "72");
    EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 0x1000), "100");
    EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 0x1001), "Encoded with Blend=1 downsampling");
    EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 0x1003), "YCCK");
    EXPECT_EQ(w.info.XmpSegment(), 3u) << "no XMP: every segment before SOS";
    EXPECT_EQ(w.info.IptcSegment(), 3u);
}

TEST(JpegWalk, CountsSegmentsBeforeXmpAndFirstApp13)
{
    Walk w;
    ASSERT_TRUE(w.Jpeg(ReadFile(DataPath("BlueSquare.jpg"))));
    // APP0, APP1 Exif | APP1 XMP, APP2 | APP13 ...
    EXPECT_EQ(w.info.XmpSegment(), 2u);
    EXPECT_EQ(w.info.IptcSegment(), 4u);
    EXPECT_TRUE(w.info.XmpPacket().startsWith("<?xpacket"));
    EXPECT_TRUE(w.info.XmpPacket().contains("<?xpacket end="));
    // 31 is the 2 length bytes plus the 29-byte signature, leaving 4782 bytes of packet.
    EXPECT_EQ(w.info.XmpPacket().size(), 4813 - 31);
    EXPECT_EQ(w.File(0), "MM");
    EXPECT_EQ(w.info.ByteOrder(), kByteOrderMotorola);
    EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 0x1003), "YCbCr");

    Walk nokia; // APP13 first, then APP1 Exif
    ASSERT_TRUE(nokia.Jpeg(ReadFile(DataPath("iptc-nokia-n70.jpg"))));
    EXPECT_EQ(nokia.info.IptcSegment(), 0u);
    EXPECT_EQ(nokia.info.XmpSegment(), 5u);
}

TEST(JpegWalk, ReadsTheDuckyQualityRecord)
{
    Walk w;
    ASSERT_TRUE(w.Jpeg(ReadFile(DataPath("ExifTool.jpg"))));
    EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 1), "84");
}

TEST(JpegWalk, ShortOrDamagedSegmentsAreCheckedNotOverrun)
{
    // In the rows that end with it, the Adobe segment is a probe: its text appears only if the
    // walk found the next marker. With an XMP length of 30 the walk steps over 28 payload bytes
    // and lands on the signature's closing NUL instead of 0xFF; with 31 it lands exactly on the
    // Adobe marker.
    const QByteArray tail = kAdobe + kSos;
    const struct
    {
        const char* what;
        QByteArray file;
        bool result;
        const char* adobe; // APP14 text reached after the damaged segment
    } rows[] = {
        // An XMP segment too short for its own signature has no packet (its
        // size would be L - 31); the next marker is then misplaced.
        {"XMP APP1 of 30 bytes", kSoi + Segment(0xE1, kXmpSignature, 30) + tail, false, "<none>"},
        {"XMP APP1 of 31 bytes", kSoi + Segment(0xE1, kXmpSignature, 31) + tail, true, "YCCK"},
        // A Ducky record shorter than the 4 bytes a quality needs.
        {"Ducky record of 2 bytes",
         kSoi + Segment(0xEC, QByteArray("Ducky\x00\x01\x00\x02\x00\x50\0\0\0\0", 15)) + tail, true,
         "YCCK"},
        {"length below 2", kSoi + QByteArray("\xFF\xE5\x00\x01", 4) + tail, false, "<none>"},
        {"EXIF with a bad byte order", kSoi + Segment(0xE1, QByteArray("Exif\0\0XX*\0", 10)) + tail,
         false, "<none>"},
        {"cut before SOS", kSoi + kAdobe + kJfif.left(9), false, "YCCK"},
        {"not a JPEG", QByteArray("\xFF\xD9") + tail, false, "<none>"},
    };
    for (const auto& row : rows) {
        Walk w;
        EXPECT_EQ(w.Jpeg(row.file), row.result) << row.what;
        // Facts read before a failure stay: the file cut inside JFIF returns false yet keeps the
        // YCCK of the Adobe segment before it.
        EXPECT_EQ(w.Text(GROUP_PHOTOSHOP, 0x1003), row.adobe) << row.what;
        EXPECT_TRUE(w.info.XmpPacket().isEmpty()) << row.what;
        // The Ducky row holds 0x50 = 80 but declares 2 bytes, so no quality may be recorded.
        EXPECT_EQ(w.info.FindText(GROUP_PHOTOSHOP, 1), nullptr) << row.what;
    }
}

TEST(JpegWalk, BadExifByteOrderStopsCountingToo)
{
    Walk w;
    EXPECT_FALSE(
        w.Jpeg(kSoi + kJfif + Segment(0xE1, QByteArray("Exif\0\0XX*\0", 10)) + kAdobe + kSos));
    // Only JFIF is counted: the refused Exif segment is not, and the Adobe segment is never
    // reached.
    EXPECT_EQ(w.info.XmpSegment(), 1u);
    EXPECT_EQ(w.File(0), "<none>");
}

TEST(JpegWalk, XmpPacketIsTheSegmentAfterItsSignature)
{
    Walk w;
    const QByteArray packet("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    EXPECT_TRUE(w.Jpeg(kSoi + kJfif + Segment(0xE1, kXmpSignature + packet) + kSos));
    EXPECT_EQ(w.info.XmpPacket(), packet);
    EXPECT_EQ(w.info.XmpSegment(), 1u);
    EXPECT_EQ(w.info.IptcSegment(), 2u);
}

// A TIFF file (little-endian) with IFD0 at 8 and an Exif directory after it.
struct TiffBuilder
{
    // The header is 8 bytes, so the first append lands at offset 8, where it points. A directory
    // of n entries takes 2 + 12n + 4 bytes, which puts the next free offset at 26, 38 or 62 for 1,
    // 2 or 4 entries.
    QByteArray b{"II*\0\x08\0\0\0", 8};
    void U16(std::uint32_t v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    void U32(std::uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Entry(std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }
};

TEST(TiffWalk, ReadsFirstDirectoryAndItsExifDirectory)
{
    Walk w;
    ASSERT_TRUE(w.Tiff(ReadFile(DataPath("ExifTool.tif"))));
    EXPECT_EQ(w.File(0), "MM");
    EXPECT_EQ(w.File(0x103), "LZW") << "header tags go to the file information";
    EXPECT_EQ(w.File(0x106), "RGB");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x010F), "Canon");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x011A), "1800/10") << "stored neutral";

    TiffBuilder t;
    t.U16(1);
    t.Entry(0x8769, 4, 1, 26);
    t.U32(0);
    // No next-directory link follows these entries; the walk must read them all the same.
    t.U16(2); // at 26
    // Little-endian bytes 30 32 32 31, the text 0221.
    t.Entry(0x9000, 7, 4, 0x31323230);
    t.Entry(0xA002, 4, 1, 640);
    Walk exif;
    ASSERT_TRUE(exif.Tiff(t.b));
    EXPECT_EQ(exif.Text(GROUP_STANDARD, 0x9000), "0221");
    EXPECT_EQ(exif.Text(GROUP_STANDARD, 0xA002), "640");
}

TEST(TiffWalk, ExifDirectoryOf101EntriesIsNotRead)
{
    TiffBuilder t;
    t.U16(2);
    t.Entry(0x0112, 3, 1, 6);
    t.Entry(0x8769, 4, 1, 38);
    t.U32(0);
    t.U16(101); // at 38
    t.Entry(0x9000, 7, 4, 0x31323230);
    Walk w;
    ASSERT_TRUE(w.Tiff(t.b));
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x0112), "6");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x9000), "<none>");
}

TEST(TiffWalk, ValueSizesThatOverflowOrLeaveTheFileAreSkipped)
{
    TiffBuilder t;
    t.U16(4);
    // The product is 0x100000008. Cut to 32 bits it is 8, which with offset 8 would fit the file
    // and pass a plain range check.
    t.Entry(0x010E, 5, 0x20000001, 8);    // 8 x count wraps to 8 in 32 bits
    t.Entry(0x0131, 2, 0x40, 0x7FFFFFF0); // offset outside the file
    t.Entry(0x013B, 2, 4, 0x00434241);    // "ABC" in the value field
    t.Entry(0x0110, 2, 6, 62);            // "Model" after the directory
    t.U32(0);
    t.b.append("Model\0", 6);
    Walk w;
    ASSERT_TRUE(w.Tiff(t.b));
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x010E), "<none>");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x0131), "<none>");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x013B), "ABC");
    EXPECT_EQ(w.Text(GROUP_STANDARD, 0x0110), "Model");
}

TEST(TiffWalk, RejectsBadHeaders)
{
    // The second row carries 43 instead of 42; in the third, offset 8 equals the file size, so not
    // even the entry count can be read.
    const QByteArray rows[] = {
        QByteArray("XX*\0\x08\0\0\0", 8),
        QByteArray("II+\0\x08\0\0\0", 8),
        QByteArray("II*\0\x08\0\0\0", 8), // first directory at the file's end
        QByteArray("II", 2),
    };
    for (const QByteArray& file : rows) {
        Walk w;
        EXPECT_FALSE(w.Tiff(file)) << file.toHex().constData();
    }
}

} // namespace
