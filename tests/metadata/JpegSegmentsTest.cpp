#include "metadata/JpegSegments.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/FileBytes.h"
#include "metadata/PropertyItems.h"
#include "metadata/RawMetadataCapture.h"
#include "metadata/RawMetadataWalk.h"
#include "picture/JpegResave.h"
#include "picture/MetadataWriteBack.h"
#include "picture/TiffBuilder.h"
#include "platform/SafeWrite.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

using testing_support::Bytes;
using testing_support::DataPath;
using testing_support::WarningCatcher;

namespace {

QByteArray Segment(std::uint16_t marker, const QByteArray& data)
{
    const int length = int(data.size()) + 2;
    QByteArray s;
    s.append(char(marker >> 8)).append(char(marker)).append(char(length >> 8)).append(char(length));
    return s + data;
}

const QByteArray kApp0 = Segment(0xFFE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const QByteArray kDqt = Segment(0xFFDB, QByteArray(65, '\x01'));
const QByteArray kSos = Segment(0xFFDA, QByteArray(6, '\0')) + "\x12\x34\xFF\xD9";

QByteArray Jpeg(std::initializer_list<QByteArray> segments)
{
    QByteArray jpeg("\xFF\xD8", 2);
    for (const QByteArray& s : segments)
        jpeg += s;
    return jpeg + kSos;
}

// An XMP packet of exactly `size` bytes, padded with blanks as packets are.
QByteArray PacketOfSize(qsizetype size)
{
    const QByteArray head =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>"
        "<tiff:Model>Box</tiff:Model></rdf:Description></rdf:RDF></x:xmpmeta>";
    const QByteArray tail = "<?xpacket end='w'?>";
    return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
}

QByteArray XmpSegment(const QByteArray& packet)
{
    return Segment(0xFFE1, QByteArray(kXmpApp1Signature, kXmpApp1SignatureLength) + packet);
}

class JpegSegmentsTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMetadataDictionaries(); }
};

TEST_F(JpegSegmentsTest, XmpGoesBehindOneMoreSegmentThanInTheSource)
{
    const QByteArray packet = PacketOfSize(400);
    const struct
    {
        std::uint32_t before; // segments in front of XMP in the source
        qsizetype at;         // where the new segment starts
    } cases[] = {
        {0, 2 + kApp0.size()},
        {1, 2 + kApp0.size() + kDqt.size()},
        {2, 2 + kApp0.size() + kDqt.size()}, // the header ends first: before SOS
        {40, 2 + kApp0.size() + kDqt.size()},
    };
    for (const auto& c : cases) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        ASSERT_TRUE(info.LoadXmp(Bytes(packet)));
        info.SetXmpSegment(c.before);
        QByteArray jpeg = Jpeg({kApp0, kDqt});
        ASSERT_EQ(info.WriteXmpToJpeg(jpeg), SegmentWrite::Written) << c.before;
        const auto found = FindXmpSegment(Bytes(jpeg));
        ASSERT_TRUE(found) << c.before;
        EXPECT_EQ(qsizetype(found->first), c.at) << c.before;
        EXPECT_EQ(jpeg.mid(qsizetype(found->first)),
                  XmpSegment(packet) + jpeg.mid(qsizetype(found->second)));
        EXPECT_TRUE(jpeg.endsWith(kSos));
    }
}

TEST_F(JpegSegmentsTest, XmpLongerThanOneSegmentIsLeftOut)
{
    // 29 signature bytes and the packet must fit in 65533 bytes of data.
    for (const qsizetype size : {qsizetype(65504), qsizetype(65505)}) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        ASSERT_TRUE(info.LoadXmp(Bytes(PacketOfSize(size))));
        QByteArray jpeg = Jpeg({kApp0});
        const QByteArray before = jpeg;
        const WarningCatcher log;
        const SegmentWrite result = info.WriteXmpToJpeg(jpeg);
        if (size == 65504) {
            EXPECT_EQ(result, SegmentWrite::Written);
            EXPECT_EQ(jpeg.mid(2 + kApp0.size(), 4), QByteArray("\xFF\xE1\xFF\xFF", 4));
            EXPECT_TRUE(log.Warnings().isEmpty());
        } else {
            EXPECT_EQ(result, SegmentWrite::TooLarge);
            EXPECT_EQ(jpeg, before);
            // The packet is not dropped silently.
            ASSERT_EQ(log.Warnings().size(), 1);
            EXPECT_TRUE(log.Warnings()[0].contains(u"XMP packet of 65505 bytes"))
                << log.Warnings()[0].toStdString();
        }
    }
}

TEST_F(JpegSegmentsTest, XmpPutIntoAnEncodedPictureKeepsItDecodable)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG"));
    const QByteArray packet = PacketOfSize(1000);
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    ASSERT_TRUE(info.LoadXmp(Bytes(packet)));
    ASSERT_EQ(info.WriteXmpToJpeg(jpeg), SegmentWrite::Written);
    const auto found = FindXmpSegment(Bytes(jpeg));
    ASSERT_TRUE(found);
    EXPECT_EQ(jpeg.mid(qsizetype(found->first) + 4 + 29, packet.size()), packet);
    QImage back;
    ASSERT_TRUE(back.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(back.size(), image.size());
    // Not a JPEG file: nothing is written.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    EXPECT_EQ(info.WriteXmpToJpeg(png), SegmentWrite::Failed);
    EXPECT_EQ(png.size(), 8);
}

TEST_F(JpegSegmentsTest, RemovalFailsWithoutChangingTheFile)
{
    TempDir dir;
    // No XMP segment, a file that is not a JPEG, a missing file.
    const QString plain = dir.File(QStringLiteral("plain.jpg"));
    ASSERT_TRUE(WriteFile(plain, Jpeg({kApp0, kDqt})));
    EXPECT_FALSE(RemoveXmpFromJpeg(plain));
    EXPECT_EQ(ReadFile(plain), Jpeg({kApp0, kDqt}));
    const QString text = dir.File(QStringLiteral("text.jpg"));
    ASSERT_TRUE(WriteFile(text, "not a picture"));
    EXPECT_FALSE(RemoveXmpFromJpeg(text));
    EXPECT_EQ(ReadFile(text), QByteArray("not a picture"));
    EXPECT_FALSE(RemoveXmpFromJpeg(dir.File(QStringLiteral("missing.jpg"))));

    // A file whose new content cannot be put in place reports failure and
    // keeps its content.
    const QString failing = dir.File(QStringLiteral("failing.jpg"));
    const QByteArray withXmp = Jpeg({kApp0, XmpSegment(PacketOfSize(300))});
    ASSERT_TRUE(WriteFile(failing, withXmp));
    platform::FailNextWriteStep(platform::WriteStep::Rename, EACCES);
    EXPECT_FALSE(RemoveXmpFromJpeg(failing));
    EXPECT_EQ(ReadFile(failing), withXmp);
}

// Every reader and writer steps through a header by the same rule: fill bytes
// and standalone markers are passed over, SOS and EOI end the header, and
// anything else that is no marker is damage that stops the walk.
TEST_F(JpegSegmentsTest, EveryReaderStepsByTheSameRule)
{
    TiffBuilder tiff;
    tiff.Add(tiff.NewDir(), 271, 2, 6, TiffBuilder::Ascii("Canon"));
    const QByteArray exif = Segment(0xFFE1, QByteArray("Exif\0\0", 6) + tiff.Build());
    const QByteArray xmp = XmpSegment(PacketOfSize(400));
    // A scan long enough that a file read stops at its start.
    const QByteArray scan = kSos + QByteArray(70000, '\x55') + "\xFF\xD9";
    const QByteArray soi("\xFF\xD8", 2);
    const struct
    {
        const char* what;
        QByteArray header; // between SOI and the scan
        bool found;        // EXIF and XMP after the odd bytes are read
        bool complete;     // the walk reached the end of the header
    } rows[] = {
        {"plain", kApp0 + exif + xmp, true, true},
        // Three readers stopped here, or took 0xFFFF for a marker with a length.
        {"fill bytes before markers", kApp0 + "\xFF\xFF\xFF" + exif + "\xFF" + xmp, true, true},
        // One reader called these damage, two read a length after them.
        {"RST0, TEM and a second SOI", kApp0 + "\xFF\xD0\xFF\x01\xFF\xD8" + exif + xmp, true, true},
        // The RAW walk read on past EOI as if it had a length.
        {"EOI ends the header", kApp0 + "\xFF\xD9" + exif + xmp, false, true},
        {"a stuffed zero is no marker", kApp0 + QByteArray("\xFF\x00", 2) + exif + xmp, false,
         false},
        {"a byte that is no marker", kApp0 + "\x12" + exif + xmp, false, false},
    };
    TempDir dir;
    for (const auto& row : rows) {
        const QByteArray file = soi + row.header + scan;
        const auto bytes = Bytes(file);

        JpegSegmentWalker walker(bytes);
        int segments = 0;
        while (walker.Next())
            ++segments;
        EXPECT_EQ(walker.ReachedHeaderEnd(), row.complete) << row.what;
        EXPECT_EQ(segments, row.found ? 3 : 1) << row.what;

        CPropertyItems items;
        ASSERT_TRUE(items.Load(file)) << row.what;
        EXPECT_EQ(items.Find(271) != nullptr, row.found) << row.what;

        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        EXPECT_EQ(info.ParseJpegMarkers(ByteReader(bytes)), row.complete) << row.what;
        EXPECT_EQ(!info.XmpPacket().isEmpty(), row.found) << row.what;
        if (row.found) {
            EXPECT_EQ(info.XmpSegment(), 2u) << row.what << ": only segments are counted";
        }
        EXPECT_EQ(FindXmpSegment(bytes).has_value(), row.found) << row.what;

        RawMetadataCapture capture;
        RawMetadataWalk raw(bytes, capture);
        raw.Run();
        EXPECT_EQ(raw.Make() == "Canon", row.found) << row.what;

        QByteArray head;
        qsizetype scanStart = 0;
        EXPECT_EQ(BuildTurnedJpegHead(file, file, 3, &head, &scanStart), row.complete) << row.what;
        if (row.complete) {
            EXPECT_EQ(head.contains(exif), row.found) << row.what;
            EXPECT_EQ(std::size_t(scanStart), walker.HeaderEnd()) << row.what;
        }

        // A large file is read up to its scan only when the walk got there.
        const QString path = dir.File(QStringLiteral("walk.jpg"));
        ASSERT_TRUE(WriteFile(path, file));
        const CFileBytes read(path);
        EXPECT_EQ(read.Bytes().size() < std::size_t(file.size()), row.complete) << row.what;
    }
}

} // namespace
