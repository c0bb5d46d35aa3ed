/*
 * Checks how property items are edited, written into EXIF blocks and JPEG files, and read back.
 * The usual path fills a CPropertyItems, builds a TIFF block or a whole file from it, loads the
 * result into a second CPropertyItems and compares values byte for byte. Where other programs must
 * agree, exiftool reads the same file. The remaining tests change existing bytes, shifting dates
 * or removing XMP and EXIF, and compare the result with bytes assembled by hand.
 */
#include "picture/MetadataWriteBack.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/JpegCodec.h"
#include "metadata/JpegSegments.h"
#include "metadata/PropertyItems.h"
#include "platform/OleDateTime.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace testing_support;

namespace {

// Reads four bytes, lowest first; the caller must make sure that at + 4 lies within the value.
std::uint32_t U32(const QByteArray& v, int at)
{
    // Through plain char, a byte above 127 could turn negative and spoil the higher bits. The top
    // byte is widened before its shift because 24 places would overflow an int.
    const auto* p = reinterpret_cast<const unsigned char*>(v.constData()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Markers of the segments in front of the scan.
QList<int> Markers(const QByteArray& jpeg)
{
    QList<int> markers;
    // Skips the two bytes of the start marker, which has no length field.
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[pos + 1]);
        // Behind this marker comes the coded picture, which is not divided into segments with
        // lengths, so the walk must end here.
        if (marker == 0xDA)
            break;
        markers.append(marker);
        // The length is stored high byte first and counts its own two bytes but not the marker's.
        // A length of 16 therefore puts the next marker 18 bytes further on.
        pos += 2 + ((static_cast<unsigned char>(jpeg[pos + 2]) << 8) |
                    static_cast<unsigned char>(jpeg[pos + 3]));
    }
    return markers;
}

QByteArray SmallJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    return jpeg_codec::Encode(image, 80);
}

// Returns the bare value: -s3 drops the tag name and -n keeps numbers unconverted. A missing tag
// gives an empty string, and so does a tool that cannot start, so a caller comparing two results
// should first check that the expected one is not empty.
QString ExifTool(const QString& path, const QString& tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-") + tag, path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(MetadataWriteBack, SoftwareStampRoundTrip)
{
    CPropertyItems items;
    // Only the encoder's value goes in. The matching user quality is worked out for the stamp, (90
    // - 50) * 2 = 80, and both are stored in the text.
    ASSERT_TRUE(StampSoftware(&items, 90));
    int quality = 0, encoder = 0;
    ASSERT_TRUE(ReadQualityStamp(items, &quality, &encoder));
    EXPECT_EQ(quality, 80);
    EXPECT_EQ(encoder, 90);
    const PropertyItem* software = items.Find(305);
    ASSERT_TRUE(software);
    EXPECT_EQ(software->type, 2);
    // The text has 47 characters; the 48th byte is the terminating zero, which EXIF counts as part
    // of an ASCII value.
    EXPECT_EQ(software->value, QByteArray("Orvanta 4.4d(www.orvanta.com); ImgQuality:80,90", 48));
    EXPECT_EQ(software->count, 48u);
    const PropertyItem* date = items.Find(306);
    ASSERT_TRUE(date);
    // A date text has 19 characters and a terminating zero.
    EXPECT_EQ(date->value.size(), 20);

    // Quality 0: no quality part, and nothing to read back.
    StampSoftware(&items, 0);
    EXPECT_FALSE(ReadQualityStamp(items, &quality, &encoder));
    // Another program's text is not ours.
    SetAsciiProperty(&items, 305, QStringLiteral("Other 1.0; ImgQuality:1,2"));
    // The quality part is well formed here, so it is the program name in front that makes the
    // reader refuse it.
    EXPECT_FALSE(ReadQualityStamp(items, nullptr, nullptr));
}

TEST(MetadataWriteBack, NumericItems)
{
    CPropertyItems items;
    struct Row
    {
        double value;
        std::uint32_t numerator, denominator;
    };
    // Values below 1 get a denominator of 1000000 and the others 100, so 0.5 is stored as
    // 500000/1000000 and 2.8 as 280/100.
    const Row rows[] = {{0.5, 500000, 1000000}, {2.8, 280, 100}, {1.0, 100, 100}};
    for (const Row& r : rows) {
        // Type 5 is an unsigned rational, two 32-bit numbers in 8 bytes. The function returns 0
        // for success.
        ASSERT_EQ(SetNumericProperty(&items, 37386, 5, r.value), 0);
        const PropertyItem* item = items.Find(37386);
        ASSERT_TRUE(item && item->value.size() == 8);
        EXPECT_EQ(U32(item->value, 0), r.numerator) << r.value;
        EXPECT_EQ(U32(item->value, 4), r.denominator) << r.value;
    }
    // Type 3 is a 16-bit integer: the fraction is cut off and not rounded, so 6.9 is stored as 6,
    // low byte first.
    ASSERT_EQ(SetNumericProperty(&items, 274, 3, 6.9), 0);
    EXPECT_EQ(items.Find(274)->value, QByteArray("\x06\x00", 2));
    // Type 2 is text, which a number cannot fill. The call reports an error and must leave no
    // half-made item behind.
    EXPECT_NE(SetNumericProperty(&items, 1000, 2, 1.0), 0);
    EXPECT_FALSE(items.Find(1000));
}

TEST(MetadataWriteBack, DateTexts)
{
    // Zero stands for no date and gives the all-zero text, not the first second of 1970.
    EXPECT_EQ(FormatExifDateTime(0), QStringLiteral("0000:00:00 00:00:00"));
    // 365 days lead from the start of 1970 to the start of 1971, and 3661 seconds are one hour,
    // one minute and one second.
    EXPECT_EQ(FormatExifDateTime(365 * 86400 + 3661), QStringLiteral("1971:01:01 01:01:01"));
    CPropertyItems items;
    SetDateTimeProperty(&items, 36867, QDateTime(QDate(2009, 3, 1), QTime(8, 5, 9)));
    EXPECT_EQ(items.Find(36867)->value, QByteArray("2009:03:01 08:05:09", 20));
}

TEST(MetadataWriteBack, CopiedItemsTakeTheNewPixelSize)
{
    // The known-only copy further down looks ids up in these dictionaries, so they must be filled
    // first.
    InitMetadataDictionaries();
    CPropertyItems source;
    ASSERT_TRUE(source.LoadFile(DataPath(QStringLiteral("BlueSquare.jpg"))));
    CPropertyItems resized;
    // The size must be set before the copy, which writes the target's size into the two dimension
    // items in place of the source's.
    resized.SetSize(QSize(90, 54));
    CopyPropertyItems(&resized, source, false);
    const PropertyItem* width = resized.Find(40962);
    const PropertyItem* height = resized.Find(40963);
    ASSERT_TRUE(width && height);
    // Joins the two low bytes, low byte first, which gives the same number whether the item is
    // stored with 16 or 32 bits.
    EXPECT_EQ(width->Data()[0] | (width->Data()[1] << 8), 90);
    EXPECT_EQ(height->Data()[0] | (height->Data()[1] << 8), 54);
    EXPECT_TRUE(resized.Find(kTagIccProfile));

    // Known only: items the dictionary does not name stay behind.
    CPropertyItems known;
    PropertyItem odd;
    odd.id = 0xC0DE;
    odd.type = 7;
    odd.count = 1;
    odd.value = "x";
    source.Set(odd);
    CopyPropertyItems(&known, source, true);
    EXPECT_FALSE(known.Find(0xC0DE));
    EXPECT_TRUE(known.Find(274));
}

TEST(MetadataWriteBack, ExifGpsAndIccAreWrittenWhereReadersFindThem)
{
    TempDir dir;
    const QString source = DataPath(QStringLiteral("GPS.jpg"));
    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(source));
    const QByteArray icc = ReadFile(DataPath(QStringLiteral("ICC_Profile.icc")));
    PropertyItem profile;
    profile.id = kTagIccProfile;
    profile.type = 7;
    profile.value = icc;
    // For type 7, raw bytes, the count is the number of bytes, so it must match the value's size.
    profile.count = std::uint32_t(icc.size());
    items.Set(profile);

    const QString path = dir.File(QStringLiteral("out.jpg"));
    ASSERT_TRUE(WriteFile(path, BuildJpegFile(SmallJpeg(), &items, QSize(16, 16))));
    for (const char* tag : {"GPSLatitude", "GPSLongitude", "GPSLatitudeRef", "Make", "Model",
                            "FNumber", "DateTimeOriginal", "ISO"}) {
        const QString expected = ExifTool(source, QString::fromLatin1(tag));
        // Without this check a tag that exiftool cannot read in the source would match an equally
        // empty answer for the new file.
        ASSERT_FALSE(expected.isEmpty()) << tag;
        EXPECT_EQ(ExifTool(path, QString::fromLatin1(tag)), expected) << tag;
    }
    EXPECT_EQ(ExifTool(path, QStringLiteral("ProfileDescription")),
              ExifTool(DataPath(QStringLiteral("ICC_Profile.icc")),
                       QStringLiteral("ProfileDescription")));

    // Our own reader gets the same items back.
    CPropertyItems back;
    ASSERT_TRUE(back.LoadFile(path));
    // Ids 2 and 4 belong to the GPS directory and the profile to a segment of its own, so this
    // covers all three places an item can be written to.
    for (std::uint32_t id : {271u, 272u, 33437u, 2u, 4u, std::uint32_t(kTagIccProfile)}) {
        ASSERT_TRUE(back.Find(id)) << id;
        EXPECT_EQ(back.Find(id)->value, items.Find(id)->value) << id;
    }
    // With an EXIF block the file starts with it: APP1, then the ICC APP2.
    const QList<int> markers = Markers(ReadFile(path));
    ASSERT_GE(markers.size(), 2);
    EXPECT_EQ(markers[0], 0xE1);
    EXPECT_EQ(markers[1], 0xE2);
    // The encoder's JFIF segment (0xE0) must be gone, as the EXIF block takes the first place.
    EXPECT_FALSE(markers.contains(0xE0));
}

// The GPS directory holds the ids the reader takes from it, no more: an entry
// of the main directory numbered just past them (the TIFF a fuzzer found)
// stays there, and a second save writes what the first one did.
TEST(MetadataWriteBack, AnEntryNumberedPastTheGpsIdsStaysInItsDirectory)
{
    CPropertyItems items;
    ASSERT_TRUE(items.LoadFile(DataPath(QStringLiteral("GPS.jpg"))));
    PropertyItem past;
    // Takes the first id past the constant, so the test follows if the range of GPS ids is ever
    // changed.
    past.id = kLastGpsTag + 1;
    past.type = 3;
    past.count = 1;
    past.value = QByteArray("\x07\x00", 2);
    items.Set(past);

    CPropertyItems once;
    // Load accepts a bare TIFF block as well, so no JPEG is needed around it.
    ASSERT_TRUE(once.Load(BuildExifTiff(items, QSize(16, 16))));
    for (std::uint32_t id : {2u, 4u, past.id}) {
        ASSERT_TRUE(once.Find(id)) << id;
        EXPECT_EQ(once.Find(id)->value, items.Find(id)->value) << id;
    }
    CPropertyItems twice;
    ASSERT_TRUE(twice.Load(BuildExifTiff(once, QSize(16, 16))));
    // An item put into the wrong directory would be lost at one of the two readings. An equal
    // count after the second round shows that the result has settled.
    EXPECT_EQ(twice.Items().size(), once.Items().size());
    EXPECT_TRUE(twice.Find(past.id));
}

TEST(MetadataWriteBack, NewHeadKeepsTheEncodersSegments)
{
    // Without items the encoder's own JFIF stays first; with them the EXIF
    // block takes its place.
    const QByteArray encoded = SmallJpeg();
    const QList<int> plain = Markers(BuildJpegFile(encoded, nullptr, QSize(16, 16)));
    EXPECT_EQ(plain, Markers(encoded));
    CPropertyItems items;
    StampSoftware(&items, 90);
    // Only the first marker may differ; the encoder's other segments must follow in their old
    // order.
    QList<int> stamped = Markers(encoded);
    stamped[0] = 0xE1;
    EXPECT_EQ(Markers(BuildJpegFile(encoded, &items, QSize(16, 16))), stamped);

    QByteArray head;
    qsizetype scan = 0;
    ASSERT_TRUE(BuildJpegHead(encoded, &items, QSize(16, 16), &head, &scan));
    // The head ends where the scan begins, so a caller can write the head and then the encoded
    // bytes from scan on without building the whole file in memory.
    EXPECT_EQ(head + encoded.mid(scan), BuildJpegFile(encoded, &items, QSize(16, 16)));
    EXPECT_EQ(encoded.mid(scan, 2), QByteArray("\xFF\xDA", 2));
    // Input that is not a JPEG gives an empty result, which a caller must check before writing it
    // over a file.
    EXPECT_TRUE(BuildJpegFile("not a jpeg", nullptr, QSize()).isEmpty());
}

TEST(MetadataWriteBack, MakerNoteStaysAtItsOffsetFromTheTiffHeader)
{
    // Its offset inside where IFD0 would go, after everything else, odd.
    for (const std::uint32_t offset : {26u, 400u, 401u}) {
        CPropertyItems items;
        SetAsciiProperty(&items, 271, QStringLiteral("Canon"));
        SetAsciiProperty(&items, 272, QStringLiteral("Canon EOS DIGITAL REBEL"));
        SetNumericProperty(&items, 33434, 5, 0.004);
        PropertyItem note;
        note.id = kTagMakerNote;
        note.type = 7;
        note.value = QByteArray(60, '\x5A');
        note.count = 60;
        items.Set(note);
        // Many maker notes hold offsets counted from the TIFF header, so moving the note would
        // break them. An IFD0 at byte 8 would already cover bytes 10 to 34 with its first two
        // entries, so for offset 26 the builder has to lay the directory out around the note.
        items.SetMakerNoteOffset(offset);

        const QByteArray tiff = BuildExifTiff(items, QSize());
        EXPECT_EQ(tiff.mid(offset, 60), note.value) << offset;
        CPropertyItems back;
        // The smallest wrapping that can be loaded: start marker, one EXIF segment, end marker.
        // The TIFF block begins 12 bytes into it (2 + 4 + 6), yet the offset read back must still
        // count from the TIFF header.
        ASSERT_TRUE(back.Load(QByteArray("\xFF\xD8", 2) +
                              MakeJpegSegment(kMarkerApp1, QByteArray("Exif\0\0", 6) + tiff) +
                              QByteArray("\xFF\xD9", 2)));
        EXPECT_EQ(back.MakerNoteOffset(), offset);
        for (const std::uint32_t id : {271u, 272u, 33434u, std::uint32_t(kTagMakerNote)}) {
            ASSERT_TRUE(back.Find(id)) << offset << ' ' << id;
            EXPECT_EQ(back.Find(id)->value, items.Find(id)->value) << offset << ' ' << id;
        }
    }
}

TEST(MetadataWriteBack, OversizedItemsAreLeftOutRatherThanBreakingTheFile)
{
    CPropertyItems items;
    PropertyItem huge;
    huge.id = 37500; // MakerNote
    huge.type = 7;
    // A JPEG segment's length field has 16 bits, so a segment cannot hold more than 65533 bytes of
    // content. 70000 bytes do not fit.
    huge.value = QByteArray(70000, 'm');
    huge.count = 70000;
    items.Set(huge);
    SetAsciiProperty(&items, 271, QStringLiteral("Maker"));
    const QByteArray out = BuildJpegFile(SmallJpeg(), &items, QSize(16, 16));
    ASSERT_FALSE(out.isEmpty());
    CPropertyItems back;
    ASSERT_TRUE(back.Load(out));
    // Only the item that is too large is dropped; the small one beside it must still be written.
    EXPECT_TRUE(back.Find(271));
    EXPECT_FALSE(back.Find(37500));
}

TEST(MetadataWriteBack, ShiftingTheShootingDateRewritesTheWholeFileSafely)
{
    TempDir dir;
    const QString path = dir.Copy(DataPath(QStringLiteral("GPS.jpg")));
    const QByteArray before = ReadFile(path);
    // The span is one day and two hours, and true adds it. The shooting date therefore stood at
    // 2002:07:13 15:58:28 before.
    ASSERT_TRUE(ShiftExifDateInFile(path, true, COleDateTimeSpan(1, 2, 0, 0)));
    EXPECT_EQ(ExifTool(path, QStringLiteral("DateTimeOriginal")),
              QStringLiteral("2002:07:14 17:58:28"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("ModifyDate")), QStringLiteral("2002:07:19 13:28:10"));
    // Date texts have a fixed length, so the shift replaces characters without moving anything
    // else.
    EXPECT_EQ(ReadFile(path).size(), before.size());
    // Subtracting the same span must restore the file to the byte, which also shows that the first
    // shift touched nothing but dates.
    ASSERT_TRUE(ShiftExifDateInFile(path, false, COleDateTimeSpan(1, 2, 0, 0)));
    EXPECT_EQ(ReadFile(path), before);

    // The EXIF block beyond the first kilobyte is not searched for.
    const QString late = dir.File(QStringLiteral("late.jpg"));
    // A comment segment of length 0x07D2 = 2002: 2000 blanks and the two length bytes. Put behind
    // the start marker, it pushes the EXIF block past byte 2006.
    QByteArray comment("\xFF\xFE\x07\xD2", 4);
    comment.append(QByteArray(2000, ' '));
    ASSERT_TRUE(WriteFile(late, before.left(2) + comment + before.mid(2)));
    EXPECT_FALSE(ShiftExifDateInFile(late, true, COleDateTimeSpan(1, 0, 0, 0)));
    EXPECT_EQ(ReadFile(late), before.left(2) + comment + before.mid(2));

    // A write that cannot complete leaves the file as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process when a file grows past the limit. With the signal
    // ignored, the write returns an error that the code under test can handle.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Lowers the soft limit only, so it can be raised again without special rights.
    limit.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool shifted = ShiftExifDateInFile(path, true, COleDateTimeSpan(0, 1, 0, 0));
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // might otherwise be cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(shifted);
    EXPECT_EQ(ReadFile(path), before);
}

// "删除XMP信息" takes every XMP segment, the packet's and those of its
// extended XMP, and leaves every other byte; a file without XMP stays as it
// is and says so.
TEST(MetadataWriteBack, RemovingXmpTakesEveryPacketAndItsExtension)
{
    TempDir dir;
    const auto isXmp = [](const JpegSegment& s) {
        return s.Is(kMarkerApp1, kXmpSignature) || s.Is(kMarkerApp1, kExtendedXmpSignature);
    };
    // The same packet twice in BlueSquare.jpg, and ExtendedXMP.jpg's packet
    // with its two extension segments.
    const QByteArray blue = ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")));
    // The result is a pair of offsets, start and end of the segment, so their difference is its
    // size.
    const auto packet = FindXmpSegment(Bytes(blue));
    ASSERT_TRUE(packet);
    const QByteArray twice =
        blue.left(2) +
        blue.mid(qsizetype(packet->first), qsizetype(packet->second - packet->first)) + blue.mid(2);
    for (const QByteArray& source :
         {twice, ReadFile(DataPath(QStringLiteral("ExtendedXMP.jpg")))}) {
        const auto segments = JpegHeaderSegments(Bytes(source), nullptr);
        ASSERT_TRUE(segments);
        QByteArray expected = source;
        // Removes from the back, because taking out a segment shifts everything behind it and
        // would make the later offsets wrong.
        for (auto s = segments->rbegin(); s != segments->rend(); ++s)
            if (isXmp(*s))
                expected.remove(qsizetype(s->offset), qsizetype(s->size));
        // Makes sure that more than 1000 bytes of XMP were really there, so the comparison below
        // cannot pass on a file with nothing to remove.
        ASSERT_LT(expected.size() + 1000, source.size());
        const QString path = dir.File(QStringLiteral("x.jpg"));
        ASSERT_TRUE(WriteFile(path, source));
        // Starts with the opposite of the expected answer, so the call has to write it.
        bool none = true;
        ASSERT_TRUE(RemoveXmpFromJpeg(path, &none));
        EXPECT_FALSE(none);
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_TRUE(ExifTool(path, QStringLiteral("XMP:All")).isEmpty());

        // A second call returns false although nothing failed. A caller must look at none to tell
        // a file without XMP from an error.
        EXPECT_FALSE(RemoveXmpFromJpeg(path, &none));
        EXPECT_TRUE(none);
        EXPECT_EQ(ReadFile(path), expected);
    }
}

// "删除EXIF信息" of a PNG takes its eXIf chunk and no other byte.
TEST(MetadataWriteBack, APngLosesItsExifChunkOnly)
{
    const QByteArray png = ReadFile(DataPath(QStringLiteral("palette-bkgd.png")));
    // The search finds the chunk's type, and the four length bytes stand in front of it, so the
    // chunk starts 4 bytes earlier.
    const qsizetype iend = png.lastIndexOf("IEND") - 4;
    ASSERT_GT(iend, 8);
    // eXIf: length 8, a TIFF header without directories, and its CRC.
    const QByteArray exif = QByteArray::fromHex("000000086558496649492a000800000000000000");
    // IEND has to be the last chunk of a PNG, so the new one goes in front of it.
    const QByteArray with = png.left(iend) + exif + png.mid(iend);
    EXPECT_EQ(WithoutExif(with), png);
    // Without such a chunk the bytes must come back unchanged.
    EXPECT_EQ(WithoutExif(png), png);
}
