// The Canon maker-note decoder, its lens table and lens resolution, and the
// CanonRaw record decoder, each fed small values of exactly their size.

#include "NoteBuilder.h"

#include "makernotes/CanonLensTable.h"
#include "makernotes/CanonMakerNote.h"
#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteEntry.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

// The tests build small Canon records byte by byte, run them through the decoders and compare the
// text rows left in a metadata object. CanonObject is the bridge: its Decode functions wrap raw
// bytes in a reader with the object's byte order, the decoders write rows through a sink, and Text
// reads a row back by key. Rows stay in the object from one call to the next, so tests that need a
// clean state build a new object for each case. The lens tests also need the metadata
// dictionaries, which have to be initialised before a name is looked up.
constexpr std::uint16_t II = kByteOrderIntel;
constexpr std::uint16_t MM = kByteOrderMotorola;

// A Canon metadata object with the lens table built.
struct CanonObject : NoteObject
{
    // The model text and the byte order both choose paths in the decoder, so tests of
    // model-dependent tags pass their own values here. The model names are given in lower case.
    explicit CanonObject(const QString& model = QStringLiteral("canon eos 300d digital"),
                         std::uint16_t order = II)
        : NoteObject(QStringLiteral("canon"), model, order)
    {
        // A test may build an object per case, so this call has to tolerate being repeated within
        // one process.
        InitMetadataDictionaries();
    }

    // One maker-note entry whose value is exactly these bytes.
    bool Decode(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const QByteArray& value)
    {
        // The bytes are copied into a heap block of exactly their size. QByteArray keeps a NUL
        // after its data, so a read one byte too far would go unnoticed there, while a sanitizer
        // reports it here. The copy has to live until the decoder returns.
        const std::vector<std::uint8_t> exact(value.begin(), value.end());
        MakerNoteEntry entry;
        entry.key = entry.tag = tag;
        entry.type = type;
        // The count is passed on as given and need not agree with the size of the value. The tests
        // of cut and damaged values rely on this.
        entry.count = count;
        entry.value = ByteReader(exact.data(), exact.size(), info.ByteOrder());
        MakerNoteSink sink(info);
        return DecodeCanonMakerNote(entry, sink);
    }
    // An array of 16-bit fields; field 0 holds the array's length in bytes.
    bool DecodeArray(std::uint16_t tag, const std::map<unsigned, std::uint16_t>& fields,
                     unsigned count)
    {
        // Fields not in the map are written as zero, and a map key at or above count is silently
        // dropped, so count must exceed the largest field used. A count of 28 writes 56 into field
        // 0 and leaves fields 1 to 27 for the map.
        NoteBuilder bytes(info.ByteOrder());
        bytes.U16(std::uint16_t(count * 2));
        for (unsigned i = 1; i < count; ++i)
            bytes.U16(fields.count(i) ? fields.at(i) : 0);
        return Decode(tag, kTiffShort, count, bytes.Bytes());
    }
    bool DecodeRaw(unsigned tag, const QByteArray& value)
    {
        // This is the same exact-size copy as in Decode, but a raw record has neither type nor
        // count: the decoder gets just the reader and the record number.
        const std::vector<std::uint8_t> exact(value.begin(), value.end());
        MakerNoteSink sink(info);
        return DecodeCanonRawTag(ByteReader(exact.data(), exact.size(), info.ByteOrder()), tag,
                                 sink);
    }
    QString Text(std::uint32_t key) const
    {
        // A missing row gives a marker instead of an empty string, because an empty row is a
        // result of its own: it is what a shared lens id holds until it is resolved.
        const QString* row = Row(key);
        return row ? *row : QStringLiteral("<none>");
    }
};

// With this value in the largest-aperture field, the lens text loses its F part and row 0x1026 is
// not written.
constexpr std::uint16_t kNoAperture = 0xFFFF;

} // namespace

TEST(CanonMakerNote, CanonEvCountsTheFractions12And20AsThirds)
{
    // One EV is 32 steps, and only the fractions 12 and 20 are replaced, by 10 and 21. The
    // fraction is taken from the magnitude and the sign put back: -44 is -(32 + 12), giving -1 -
    // 10/32, and 0x4C is 64 + 12, giving 2 + 10/32. The magnitude of -32768 does not fit in 16
    // signed bits, so it must be computed in a wider type. The neighbour 0x0B stays at 11/32.
    const struct
    {
        std::int16_t value;
        float ev;
    } cases[] = {
        {0, 0.0f},
        {32, 1.0f},
        {12, 10 / 32.0f},
        {0x14, 21 / 32.0f},
        {-44, -1 - 10 / 32.0f},
        {-32768, -1024.0f},
        {0x4C, 2 + 10 / 32.0f},
        {0x0B, 11 / 32.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(ConvertCanonEv(c.value), c.ev);
    }
}

TEST(CanonMakerNote, ExposureTimeText)
{
    // Positive times up to a quarter second become a reciprocal, longer ones a decimal, so 0.25
    // and 0.25001 fall on different sides. Zero and negative times must not reach the division.
    // For 1e-20 the reciprocal exceeds an int and is held at 2147483647.
    const struct
    {
        float seconds;
        const char* text;
    } cases[] = {
        {0.25001f, "0.3"}, {0.25f, "1/4"},  {0.004f, "1/250"},        {0.0f, "0.0"},
        {2.0f, "2.0"},     {-1.0f, "-1.0"}, {1e-20f, "1/2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatExposureTime(c.seconds), QString::fromLatin1(c.text));
    }
    // NaN fails every ordered comparison, and converting it to an integer is undefined in C++, so
    // it has to end up in the decimal form.
    EXPECT_EQ(FormatExposureTime(std::numeric_limits<float>::quiet_NaN()), "nan");
}

TEST(CanonMakerNote, EvTextInHalvesAndThirds)
{
    // Only values that match a half or a third become fractions: 0.3 and -0.33 are near a third
    // but stay decimal. Positive values carry a plus sign, zero has none. The last case is what
    // ConvertCanonEv gives for -44: -1.3125, shown as -1.31.
    const struct
    {
        float ev;
        const char* text;
    } cases[] = {
        {0, "0"},       {0.5f, "+1/2"},    {-2 / 3.0f, "-2/3"},        {1.0f, "+1"},
        {0.3f, "+0.3"}, {-0.33f, "-0.33"}, {-1 - 10 / 32.0f, "-1.31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ev);
        EXPECT_EQ(CanonEvText(c.ev), QString::fromLatin1(c.text));
    }
}

// Fields 22 to 27 of the camera settings: lens type, focal range and units,
// largest and smallest aperture.
TEST(CanonMakerNote, LensDescriptionFromTheCameraSettings)
{
    // The aperture codes fit 2^(n/64): 115 gives about 3.47, shown as 3.5, and 159 gives about
    // 5.60. Focal lengths are divided by the units, so 550 and 180 at 10 units per millimetre read
    // 18.0-55.0mm. When both focal lengths are equal, only one focal length and the largest
    // aperture appear. A smallest aperture of 120, about 3.67, is too near 3.5 and suppresses the
    // description but not the aperture row.
    const struct
    {
        const char* name;
        std::uint16_t longFocal, shortFocal, units, largest, smallest;
        const char* exifFocal; // the standard group's 0x920A, or null
        const char* description;
        const char* aperture; // row 0x1026
    } cases[] = {
        {"zoom", 55, 18, 1, 115, 159, nullptr, "18-55mm F/3.5-5.6", "3.5"},
        {"fixed focal", 50, 50, 1, 54, 285, nullptr, "50mm F/1.8", "1.8"},
        {"focal in range", 55, 18, 1, 115, 159, "35/1", "18-55mm F/3.5-5.6", "3.5"},
        {"focal outside the range", 55, 18, 1, 115, 159, "70/1", nullptr, nullptr},
        {"no aperture given", 55, 18, 1, kNoAperture, 159, nullptr, "18-55mm", nullptr},
        {"tenths of a millimetre", 550, 180, 10, 115, 159, nullptr, "18.0-55.0mm F/3.5-5.6", "3.5"},
        {"long below short", 18, 55, 1, 115, 159, nullptr, nullptr, nullptr},
        {"no units", 55, 18, 0, 115, 159, nullptr, nullptr, nullptr},
        {"smallest aperture too close", 55, 18, 1, 115, 120, nullptr, nullptr, "3.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanonObject object;
        // The standard focal length must be recorded before decoding, because the decoder checks
        // it against the lens range: 35 lies within 18-55 and changes nothing, 70 lies outside and
        // drops both the description and the aperture row.
        if (c.exifFocal)
            RecordTagText(&object.info, GROUP_STANDARD, 0x920A, QString::fromLatin1(c.exifFocal));
        EXPECT_TRUE(object.DecodeArray(1,
                                       {{23, c.longFocal},
                                        {24, c.shortFocal},
                                        {25, c.units},
                                        {26, c.largest},
                                        {27, c.smallest}},
                                       28));
        EXPECT_EQ(object.Text(0x1022),
                  c.description ? QString::fromLatin1(c.description) : "<none>");
        EXPECT_EQ(object.Text(0x1026), c.aperture ? QString::fromLatin1(c.aperture) : "<none>");
        // This row holds the undivided long focal length, 550 in the tenths case, and appears even
        // when the description is refused. Only zero units, which could not be divided by, leave
        // it out.
        EXPECT_EQ(object.Text(0x1023), c.units ? QString::number(c.longFocal) : "<none>");
    }
}

TEST(CanonMakerNote, CameraSettingsFieldsAndTheirLimits)
{
    CanonObject object;
    // A row key is 0x1000 plus the decimal field number written as hex digits, so field 22 lands
    // in 0x1022. In field 16, bit 0x4000 marks a plain ISO number in the lower bits, which gives
    // 1600.
    EXPECT_TRUE(object.DecodeArray(1,
                                   {{1, 2},
                                    {3, 4},
                                    {4, 16},
                                    {7, 7},
                                    {10, 3},
                                    {11, 261},
                                    {13, 0xFFFF},
                                    {16, 0x4000 | 1600},
                                    {20, 3},
                                    {22, 1},
                                    {29, (1 << 3) | (1 << 13) | (1 << 5)},
                                    {34, 3}},
                                   35));
    EXPECT_EQ(object.Text(0x1001), "关闭");
    EXPECT_EQ(object.Text(0x1003), "RAW");
    EXPECT_EQ(object.Text(0x1004), "外部闪光灯");
    EXPECT_EQ(object.Text(0x1007), "<none>"); // 7 is outside the focus modes
    EXPECT_EQ(object.Text(0x1010), "<none>"); // a hole in the size names
    EXPECT_EQ(object.Text(0x1011), "Sunset");
    // The field holds 0xFFFF and is read as a signed 16-bit number.
    EXPECT_EQ(object.Text(0x1013), "-1");
    EXPECT_EQ(object.Text(0x1016), "1600");
    EXPECT_EQ(object.Text(0x1020), "Aperture-priority AE");
    EXPECT_EQ(object.Text(0x1021), "Canon EF 50mm f/1.8");
    // The numeric lens id is kept beside the name row, because ResolveCanonLens starts from the id
    // when a name is shared by several lenses.
    EXPECT_EQ(object.Sink().CanonLensType(), 1u);
    // Three bits are set but two names come out: a bit without a name adds neither text nor a
    // stray comma.
    EXPECT_EQ(object.Text(0x1029), "E-TTL,Built-in");
    EXPECT_EQ(object.Text(0x1034), "IS On,Shot Only");
    // The array holds 35 fields: field 35 and later are not read.
    EXPECT_EQ(object.Text(0x1035), "<none>");

    // Without bit 0x4000 the field is a code: 16 stands for 50 and 20 for 800, four doublings
    // later. Codes past 20 are shown with their number instead of being dropped.
    const struct
    {
        std::uint16_t iso;
        const char* text;
    } isos[] = {{0, "n/a"}, {15, "Auto"}, {16, "50"}, {20, "800"}, {21, "Unknown:21"}};
    for (const auto& c : isos) {
        CanonObject iso;
        iso.DecodeArray(1, {{16, c.iso}}, 17);
        EXPECT_EQ(iso.Text(0x1016), QString::fromLatin1(c.text));
    }
    CanonObject undefined;
    // 32767 also has bit 0x4000 set, so it must be recognised before that bit is tested, or it
    // would show as ISO 16383.
    undefined.DecodeArray(1, {{16, 32767}}, 17);
    EXPECT_EQ(undefined.Text(0x1016), "<none>");
}

TEST(CanonMakerNote, ShotInfoFields)
{
    CanonObject object;
    // Most of these fields count in 1/32 EV. For ISO, 64 is two stops above 100, hence 400; for
    // the exposure time, 256 is 8 stops, hence 2^-8 or 1/256 s; -16 is half a stop down. An
    // aperture code of 0 gets the text for undefined, not F/1.
    EXPECT_TRUE(object.DecodeArray(4,
                                   {{1, 64},
                                    {3, std::uint16_t(-16)},
                                    {4, 0},
                                    {5, 256},
                                    {6, std::uint16_t(-44)},
                                    {7, 17},
                                    {14, 0x3006},
                                    {21, 115},
                                    {26, 250},
                                    {27, 0xFFFF}},
                                   28));
    EXPECT_EQ(object.Text(0x4001), "400");
    EXPECT_EQ(object.Text(0x4003), "-0.50");
    EXPECT_EQ(object.Text(0x4004), "未定义");
    EXPECT_EQ(object.Text(0x4005), "1/256");
    EXPECT_EQ(object.Text(0x4006), "-1.31");
    EXPECT_EQ(object.Text(0x4007), "Underwater");
    // Only the low bits name focus points: 0x3006 has two of them set, joined by a plus sign, and
    // the upper bits 0x3000 add no text.
    EXPECT_EQ(object.Text(0x4014), "Left+Center");
    EXPECT_EQ(object.Text(0x4021), "3.5");
    EXPECT_EQ(object.Text(0x4026), "Compact");
    EXPECT_EQ(object.Text(0x4027), "Rotated by Software");
}

// The file number is a directory-file pair for two camera families; others
// show the plain number, under "II" only the Mark II models.
TEST(CanonMakerNote, FileNumberByModel)
{
    // In this layout bits 6 to 15 hold the directory, and the low six bits are the high part of
    // the file number above the byte at bit 16: 4 * 256 + 210 = 1234.
    const std::uint32_t file = (210u << 16) | (100u << 6) | 4u; // 100-1234 in the 20D layout
    const struct
    {
        const char* model;
        std::uint16_t order;
        std::uint32_t value;
        std::uint32_t key;
        // The 30D case has directory 40 in bits 10 to 19; being below 100 it is raised by 64 to
        // 104, and the file is 2 * 16 + 5 = 37, padded to four digits. For the Mark II the 16-bit
        // halves change places: 0x00010002 becomes 0x00020001, or 131073. The Mark III must get no
        // row although its name begins with the Mark II's.
        const char* text;
    } cases[] = {
        {"canon eos 20d", II, file, 0x93001, "100-1234"},
        {"canon eos 350d digital", MM, file, 0x93001, "100-1234"},
        {"canon eos 30d", II, (5u << 20) | (40u << 10) | 2u, 0x93001, "104-0037"},
        {"canon eos-1d mark ii", II, 0x00010002, 0x93002, "131073"},
        {"canon eos-1d mark iii", II, 0x00010002, 0x93002, nullptr},
        {"canon eos 5d", II, 7, 0x93002, nullptr},
        {"canon eos 5d", MM, 7, 0x93002, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CanonObject object(QString::fromLatin1(c.model), c.order);
        NoteBuilder bytes(c.order);
        // The leading 8 is the record's length in bytes: 2 + 4 + 2. The 32-bit number therefore
        // starts at offset 2, and the final field fills row 0x93003 whatever the model.
        bytes.U16(8).U32(c.value).U16(1);
        EXPECT_TRUE(object.Decode(0x93, kTiffShort, 4, bytes.Bytes()));
        EXPECT_EQ(object.Text(c.key), c.text ? QString::fromLatin1(c.text) : "<none>");
        EXPECT_EQ(object.Text(0x93003), "AEB");
    }
}

// Records with fields at fixed offsets give only the fields they hold, and a
// text ends at the value's end when no NUL comes first.
TEST(CanonMakerNote, FixedOffsetsNeedTheRecordsLength)
{
    // The record ends exactly with the 32-bit number at 0x176, since 0x176 + 4 = 0x17A. Its low
    // byte 0x39 gives 57. Byte 13 carries lens id 2.
    QByteArray cameraInfo(0x17A, '\0');
    cameraInfo[13] = char(2);
    cameraInfo[0x176] = char(0x39);
    {
        CanonObject whole(QStringLiteral("canon eos-1d mark iii"));
        EXPECT_TRUE(whole.Decode(0x0D, kTiffByte, 0x17A, cameraInfo));
        EXPECT_EQ(whole.Text(0x1021), "Canon EF 28mm f/2.8");
        EXPECT_EQ(whole.Text(0x93002), "57");
    }
    {
        CanonObject cut(QStringLiteral("canon eos-1d mark iii"));
        // One byte less cuts the last byte of the number. That byte is zero, but the row must
        // still be left out rather than built from three bytes, while the lens near the start is
        // unaffected.
        EXPECT_TRUE(cut.Decode(0x0D, kTiffByte, 0x179, cameraInfo.left(0x179)));
        EXPECT_EQ(cut.Text(0x1021), "Canon EF 28mm f/2.8");
        EXPECT_EQ(cut.Text(0x93002), "<none>");
    }
    {
        CanonObject tiny(QStringLiteral("canon eos-1d mark iii"));
        // Thirteen bytes end just before offset 13, so not even the lens fits. The result is still
        // true: it says that the tag is known, not that a row was written.
        EXPECT_TRUE(tiny.Decode(0x0D, kTiffByte, 13, cameraInfo.left(13)));
        EXPECT_EQ(tiny.Rows(), 0u);
    }

    NoteBuilder quality(II);
    quality.U32(20).U32(3).U32(7).U32(4000).U32(3000);
    // The first word says 20 in all three sizes, so the real size has to decide. With 16 bytes the
    // width 4000 is there but the height is not, and the size row needs both.
    for (int size : {20, 16, 8}) {
        SCOPED_TRACE(size);
        CanonObject object;
        EXPECT_TRUE(object.Decode(0xB6, kTiffLong, unsigned(size / 4), quality.Bytes().left(size)));
        EXPECT_EQ(object.Text(0xB6001), "Fine");
        EXPECT_EQ(object.Text(0xB6002), size >= 12 ? "7" : "<none>");
        EXPECT_EQ(object.Text(0xB6003), size >= 20 ? "4000×3000" : "<none>");
    }

    NoteBuilder micro(II);
    micro.U32(20).U32(1).U32(0xFFFFFFFE).U32(1).U32(0);
    {
        CanonObject object;
        EXPECT_TRUE(object.Decode(0x4013, kTiffSLong, 5, micro.Bytes()));
        EXPECT_EQ(object.Text(0x4013001), "Yes");
        EXPECT_EQ(object.Text(0x4013002), "-2");
    }
    {
        CanonObject object;
        // Bytes 8 to 11 still hold the whole -2, yet the second row is missing: it also needs the
        // word at offset 12, which 15 bytes cut short.
        EXPECT_TRUE(object.Decode(0x4013, kTiffSLong, 4, micro.Bytes().left(15)));
        EXPECT_EQ(object.Text(0x4013001), "Yes");
        EXPECT_EQ(object.Text(0x4013002), "<none>");
    }

    CanonObject serial(QStringLiteral("canon eos 5d"));
    // The text starts at offset 9, so only the last three of the twelve characters are shown. For
    // the 20D below, the same tag is not taken and the result is false.
    EXPECT_TRUE(serial.Decode(0x96, kTiffByte, 12, QByteArray("123456789ABC", 12)));
    EXPECT_EQ(serial.Text(0x96), "ABC");
    CanonObject otherModel(QStringLiteral("canon eos 20d"));
    EXPECT_FALSE(otherModel.Decode(0x96, kTiffByte, 12, QByteArray("123456789ABC", 12)));
}

// Every known tag with every length of value up to past its largest fixed
// offset, under the models that choose special paths: nothing outside the
// value is read (a sanitizer build sees any such read).
TEST(CanonMakerNote, DamagedValuesOfEveryLengthReadNothingOutside)
{
    const std::uint16_t tags[] = {1,    2,    4,    8,    0x0D, 0x10, 0x12, 0x13,  0x15,
                                  0x1A, 0x1C, 0x1D, 0x1E, 0x23, 0x24, 0x25, 0x26,  0x93,
                                  0x96, 0xA0, 0xB0, 0xB1, 0xB4, 0xB6, 0xE0, 0x4013};
    for (const char* model : {"canon eos-1d mark iii", "canon eos 5d", "canon eos 30d"}) {
        for (const std::uint16_t order : {II, MM}) {
            CanonObject object(QString::fromLatin1(model), order);
            // Tag 272 is the TIFF camera model. Its row names a different model from the object's
            // own, so a decoder that consults the row finds a value there.
            RecordTagText(&object.info, GROUP_STANDARD, 272, QStringLiteral("Canon EOS 20D"));
            for (const std::uint16_t tag : tags) {
                for (int size = 0; size <= 0x180; ++size) {
                    // The filler contains no zero byte, so a search for the end of a text runs to
                    // the end of the value.
                    const QByteArray value(size, char(0xA5));
                    // Both calls claim more elements than the value holds. The second count,
                    // multiplied by four bytes, overflows 32 bits, so a size check done in 32 bits
                    // would be fooled.
                    object.Decode(tag, kTiffShort, std::uint32_t(size / 2 + 7), value);
                    object.Decode(tag, kTiffLong, 0xFFFFFFFF, value);
                }
            }
            for (unsigned record : {0x0815u, 0x102Au, 0x102Du, 0x1031u, 0x1038u, 0x1093u, 0x10AEu,
                                    0x10B4u, 0x10B5u, 0x180Eu, 0x1818u, 0x183Bu})
                for (int size = 0; size <= 0x60; ++size)
                    object.DecodeRaw(record, QByteArray(size, char(0xA5)));
        }
    }
}

TEST(CanonLensTable, HoldsTheIdsInOrderWithTheSharedOnesEmpty)
{
    // No CanonObject is built in this test, so the tables have to be initialised here before the
    // first lookup.
    InitMetadataDictionaries();
    EXPECT_EQ(CanonLensNames().size(), 150u);
    EXPECT_EQ(CanonAmbiguousLensIds().size(), 16u);
    for (const std::uint16_t id : CanonAmbiguousLensIds()) {
        SCOPED_TRACE(id);
        // A shared id must be in the table with an empty name. That differs from an unknown id
        // such as 12, for which the lookup gives null.
        ASSERT_TRUE(CanonLensName(id));
        EXPECT_TRUE(CanonLensName(id)->isEmpty());
    }
    for (const auto& [id, name] : CanonLensNames()) {
        // This is the reverse check: an empty name is allowed only for a shared id. The binary
        // search requires the list of shared ids to be sorted.
        if (!std::ranges::binary_search(CanonAmbiguousLensIds(), id)) {
            EXPECT_FALSE(name.empty()) << id;
        }
    }
    const struct
    {
        std::uint16_t id;
        const char* name;
    } given[] = {
        {1, "Canon EF 50mm f/1.8"},
        {7, "Canon EF 100-300mm F5.6L"},
        {242, "Canon EF 70-200mm f/4L IS USM"},
        {245, "Canon EF 70-200mm f/4L IS + 2.8x"},
        {247, "Canon EF 14mm f/2.8L II USM"},
    };
    for (const auto& c : given)
        EXPECT_EQ(*CanonLensName(c.id), QString::fromLatin1(c.name));
    EXPECT_EQ(CanonLensNames().front().key, 1);
    EXPECT_EQ(CanonLensNames().back().key, 247);
    EXPECT_FALSE(CanonLensName(12));
}

TEST(CanonLensTable, SharedIdsResolveFromTheFocalAndApertureRows)
{
    // For a shared id the focal rows choose among the candidates, and some ids have a fallback:
    // 150 gives the 30mm lens for 30 but another name for 31. Id 26 at 100mm also needs the
    // aperture, and rows are compared as text: "2.8" and "2.80" lead to different lenses.
    const struct
    {
        std::uint16_t id;
        const char* shortFocal;
        const char* longFocal;
        const char* aperture; // null: no row
        const char* name;     // null: nothing resolved
    } cases[] = {
        {150, "30", "30", nullptr, "Sigma 30mm f/1.4 DC HSM"},
        {150, "31", "31", nullptr, "Sigma 20mm EX f/1.8"},
        {131, "17", "35", nullptr, "Sigma 17-35mm f/2.8-4 EX DG Aspherical HSM"},
        {4, "35", "105", nullptr, "Canon EF 35-105mm f/3.5-4.5 or Sigma Lens "},
        {28, "28", "105", nullptr, "Tamron SP AF 28-105mm f/2.8 LD Aspherical IF"},
        {26, "100", "100", nullptr, nullptr},
        {26, "100", "100", "2.8", "Canon EF 100mm f/2.8 Macro"},
        {26, "100", "100", "2.80", "Cosina 100mm f/3.5 Macro AF or Tamron"},
        {10, "028", "028", nullptr, "Canon EF 50mm f/2.5 Macro or Sigma Lens"},
        {1, "50", "50", nullptr, nullptr}, // not shared
        {0, "50", "50", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CanonObject object;
        object.Sink().SetCanonLensType(c.id);
        // The empty name row is the state a shared id leaves after decoding. The id and all rows
        // must be in place before ResolveCanonLens runs, and when it finds nothing this row has to
        // stay empty.
        RecordTagText(&object.info, GROUP_MAKERNOTE, 0x1021, QString());
        RecordTagText(&object.info, GROUP_MAKERNOTE, 0x1024, QString::fromLatin1(c.shortFocal));
        RecordTagText(&object.info, GROUP_MAKERNOTE, 0x1023, QString::fromLatin1(c.longFocal));
        if (c.aperture)
            RecordTagText(&object.info, GROUP_MAKERNOTE, 0x1026, QString::fromLatin1(c.aperture));
        MakerNoteSink sink = object.Sink();
        EXPECT_EQ(ResolveCanonLens(sink), c.name != nullptr);
        EXPECT_EQ(object.Text(0x1021), c.name ? QString::fromLatin1(c.name) : QString());
    }
    CanonObject withoutFocal;
    withoutFocal.Sink().SetCanonLensType(150);
    MakerNoteSink sink = withoutFocal.Sink();
    // Id 150 is shared, but without focal rows there is nothing to choose by, so resolving fails
    // instead of taking the fallback.
    EXPECT_FALSE(ResolveCanonLens(sink));
}

TEST(CanonRawRecords, RecordsIntoRows)
{
    const auto floats = [](float tv, float av) {
        NoteBuilder bytes(II);
        // The bit pattern of each float is written as an integer, so the builder puts its bytes in
        // the record's order like those of any other 32-bit field.
        bytes.U32(0).U32(std::bit_cast<std::uint32_t>(tv)).U32(std::bit_cast<std::uint32_t>(av));
        return bytes.Bytes();
    };
    CanonObject object;
    EXPECT_TRUE(object.DecodeRaw(0x1818, floats(8.0f, 5.0f)));
    EXPECT_EQ(object.Text(0x4004), "4.00");
    // The time value 8 means 2^-8 s, and the row is the same one that the shot info of the maker
    // note fills.
    EXPECT_EQ(object.Text(0x4005), "1/256");

    NoteBuilder jpegInfo(II);
    jpegInfo.U16(10).U16(4).U16(1).U16(1536).U16(1024);
    EXPECT_TRUE(object.DecodeRaw(0x10B5, jpegInfo.Bytes()));
    // Keys of raw records are 0x0F, the record number and the field index, so field 1 of record
    // 0x10B5 is 0x0F10B501. The value 4 has no name there and leaves no row.
    EXPECT_EQ(object.Text(0x0F10B501), "<none>");
    EXPECT_EQ(object.Text(0x0F10B502), "Medium");
    EXPECT_EQ(object.Text(0x0F10B504), "1024");

    NoteBuilder time(II);
    time.U32(1072915200).U32(7200).U32(0x80000000);
    EXPECT_TRUE(object.DecodeRaw(0x180E, time.Bytes()));
    // The seconds count from 1970 in UTC. The zone offset is not added to the time but gets its
    // own row in hours: 7200 / 3600 = 2.
    EXPECT_EQ(object.Text(0x0F180E00), "2004:01:01 00:00:00");
    EXPECT_EQ(object.Text(0x0F180E01), "2");

    EXPECT_TRUE(object.DecodeRaw(0x0815, QByteArray("CRW:EOS", 7)));
    EXPECT_EQ(object.Text(6), "CRW:EOS");
    // The explicit length 17 keeps the NUL and the bytes behind it in the value; without it
    // QByteArray would stop at the NUL and the cut would not be tested.
    EXPECT_TRUE(object.DecodeRaw(0x080B, QByteArray("Firmware 1.1\0junk", 17)));
    EXPECT_EQ(object.Text(7), "Firmware 1.1");
    // A known record counts as handled even when its value is empty.
    EXPECT_TRUE(object.DecodeRaw(0x0032, QByteArray()));

    // An unknown record returns false but still leaves a row with its number, under 0x0F000000
    // plus the tag.
    EXPECT_FALSE(object.DecodeRaw(0x1234, QByteArray(4, '\0')));
    EXPECT_EQ(object.Text(0x0F001234), "Unknown tag of CanonRaw(0x1234)");
}
