/*
 * Checks the display texts made from metadata that has already been read: single tags, the date
 * taken, the numbered summary fields, the shooting summary and the parameter strip. Picture fills
 * a CExifInfo by hand, and Shown and Field ask it for one text each. A field can draw on standard
 * tags, maker-note rows and XMP rows, and which of them counts first differs from field to field.
 * Some calls leave a trace in the object: the shooting summary is cached and the shooting-mode row
 * is trimmed in place.
 */
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"
#include "metadata/ValueTexts.h"

#include <gtest/gtest.h>

#include <ostream>

#include <initializer_list>
#include <memory>
#include <utility>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Rows = std::initializer_list<std::pair<std::uint32_t, const char*>>;

// A metadata object that read nothing, filled by hand the way the readers
// and maker-note decoders fill it.
std::unique_ptr<CExifInfo> Picture(Rows std, std::uint32_t maker = MakerUnknown,
                                   Rows makerRows = {}, Rows xmp = {})
{
    auto info = std::make_unique<CExifInfo>(QStringLiteral("/nonexistent/picture.jpg"), true);
    // Makes the rows passed in the whole content of the standard group, whatever the constructor
    // put there.
    info->GroupMap(GROUP_STANDARD)->clear();
    for (const auto& [key, text] : std)
        (*info->GroupMap(GROUP_STANDARD))[key] = QString::fromUtf8(text);
    // Maker rows take the decoders' route through the sink, since summary fields pass over
    // maker-note entries that no decoder claimed.
    MakerNoteSink note(*info);
    note.SetMakerCode(maker);
    for (const auto& [key, text] : makerRows)
        note.Record(key, QString::fromUtf8(text));
    // The XMP keys are small numbers of this group, not tag numbers: 17 holds the date taken and
    // 12 the exposure time.
    for (const auto& [key, text] : xmp)
        (*info->GroupMap(GROUP_XMPSUMMARY))[key] = QString::fromUtf8(text);
    return info;
}

// Formats the tag's own stored text. at() throws when the tag is not in the standard group, so
// each case has to list the tag it asks for.
QString Shown(const CExifInfo& info, std::uint32_t tag)
{
    QString out = QStringLiteral("stale");
    return info.FormatStdExifValue(out, tag, info.GroupMap(GROUP_STANDARD)->at(tag));
}

// The object is not const because asking for a field can change its rows. The text is returned by
// value, so it outlives a temporary Picture in the same expression.
QString Field(CExifInfo& info, int field)
{
    QString out = QStringLiteral("stale");
    return info.GetSummaryField(out, field);
}

// Some texts need a second tag. A coordinate or altitude takes its reference tag as a prefix, and
// 0x0003, which is such a reference, shows nothing by itself. The time in 0x0007 is empty once
// 0x001D is there, because the date's text then carries both. A resolution takes its unit from
// 0x0128 and is a bare number without it.
TEST(FormatStdExifValue, DisplayTextsOfStandardTags)
{
    struct Case
    {
        // An initializer_list only refers to its pairs. They live as long as the cases array
        // because Case is an aggregate initialised in place; with a constructor taking Rows they
        // would be gone after the initialisation.
        Rows rows;
        std::uint32_t tag;
        const char* expected;
    };
    // 0x9201 and 0x9202 hold APEX values: 8 gives 1/2^8 = 1/256s, and 5 gives 2^(5/2) = 5.66,
    // shown as F/5.7. 0x920E takes its unit from 0x9210 even when 0xA210 is present too, so that
    // case gives inches and not cm. Values outside a table differ by tag: 9 stays "9" for 0x8822
    // but becomes the word for reserved for 0x0112.
    const Case cases[] = {
        {{{0x0006, "120/1"}, {0x0005, "0"}}, 0x0006, "0 120/1"},
        {{{0x0002, "30° 15' 10.00\""}, {0x0001, "北纬"}}, 0x0002, "北纬 30° 15' 10.00\""},
        {{{0x0004, "120° 9' 0.00\""}}, 0x0004, "120° 9' 0.00\""},
        {{{0x0003, "东经"}}, 0x0003, ""},
        {{{0x0007, "2:3:4"}, {0x001D, "2008:05:01"}}, 0x0007, ""},
        {{{0x0007, "2:3:4"}, {0x001D, "2008:05:01"}}, 0x001D, "2008:05:01 2:3:4"},
        {{{0x0007, "2:3:4"}}, 0x0007, "2:3:4"},
        {{{0x8822, "2"}}, 0x8822, "程序模式"},
        {{{0x8822, "9"}}, 0x8822, "9"},
        {{{0x011A, "72/1"}, {0x0128, "2"}}, 0x011A, "72 DPI"},
        {{{0x011B, "72/1,1/1"}, {0x0128, "3"}}, 0x011B, "72 厘米"},
        {{{0x011A, "72/1"}}, 0x011A, "72"},
        {{{0x9003, "2008:05:01 10:00:00"}, {0x9291, "25"}}, 0x9003, "2008:05:01 10:00:00.25"},
        {{{0x9004, "2008:05:01 10:00:00"}}, 0x9004, "2008:05:01 10:00:00"},
        {{{0x0132, "2008:05:01 10:00:00"}, {0x9290, "5"}}, 0x0132, "2008:05:01 10:00:00.5"},
        {{{0x829A, "1/250"}}, 0x829A, "1/250s"},
        {{{0x829D, "28/10"}}, 0x829D, "F/2.8"},
        {{{0x9201, "8"}}, 0x9201, "1/256s"},
        {{{0x9202, "5"}}, 0x9202, "F/5.7"},
        {{{0x9204, "1/3"}}, 0x9204, "0.3 EV"},
        {{{0x9204, "-1/3"}}, 0x9204, "-0.3 EV"},
        {{{0x9204, "0/1"}}, 0x9204, "0.0 EV"},
        {{{0x9206, "5/2"}}, 0x9206, "2.5 米"},
        {{{0x9209, "16"}}, 0x9209, "关闭(强制)"},
        {{{0x920A, "50/1"}}, 0x920A, "50mm"},
        {{{0x8827, "100"}}, 0x8827, "ISO-100"},
        {{{0x0112, "6"}}, 0x0112, "旋转90°"},
        {{{0x0112, "9"}}, 0x0112, "保留"},
        {{{0x9207, "0"}}, 0x9207, "未知测光模式"},
        {{{0x9207, "255"}}, 0x9207, "其它测光模式"},
        {{{0x9208, "21"}}, 0x9208, "D65"},
        {{{0x9208, "16"}}, 0x9208, "保留"},
        {{{0x9101, "1230"}}, 0x9101, "YCbCr"},
        {{{0x9101, ""}}, 0x9101, "sRGB"},
        {{{0x9101, "4560"}}, 0x9101, "未知格式"},
        {{{0xA001, "65535"}}, 0xA001, "未校准"},
        {{{0xA002, "3000"}}, 0xA002, "3000 像素"},
        {{{0xA405, "50"}}, 0xA405, "50mm"},
        {{{0xA405, "0"}}, 0xA405, "未知"},
        {{{0xA404, "0/100"}}, 0xA404, "未使用"},
        {{{0xA20E, "3000/1"}, {0xA210, "3"}}, 0xA20E, "3000.0 cm"},
        {{{0x920E, "3000/1"}, {0x9210, "2"}, {0xA210, "3"}}, 0x920E, "3000.0 inches"},
        {{{0xA20F, "3000/1"}}, 0xA20F, "3000.0"},
        {{{0xA402, "2"}}, 0xA402, "自动包围"},
        {{{0xA403, "5"}}, 0xA403, "保留"},
        {{{0xA406, "3"}}, 0xA406, "夜景"},
        {{{0xA407, "4"}}, 0xA407, "高幅下调"},
        {{{0xA40A, "1"}}, 0xA40A, "柔和"},
        {{{0xA409, "2"}}, 0xA409, "高"},
        {{{0xA40C, "1"}}, 0xA40C, "微距"},
        {{{0x0213, "2"}}, 0x0213, "co-sited"},
        {{{0x010F, "Canon"}}, 0x010F, "Canon"},
    };
    for (const Case& c : cases) {
        const auto info = Picture(c.rows);
        EXPECT_EQ(Shown(*info, c.tag), QString::fromUtf8(c.expected)) << std::hex << c.tag;
    }
}

TEST(DateTaken, StandardThenXmpAndNormalised)
{
    QString out;
    // With true the date gets hyphens; with false the stored form is kept.
    auto exif = Picture({{0x9003, "2009:03:01 08:05:07"}});
    EXPECT_EQ(exif->GetDateTakenText(out, true), QStringLiteral("2009-03-01 08:05:07"));
    EXPECT_EQ(exif->GetDateTakenText(out, false), QStringLiteral("2009:03:01 08:05:07"));

    // The normalised text cuts the zone offset off without applying it: 10:20:30+08:00 stays
    // 10:20:30.
    auto xmp = Picture({}, MakerUnknown, {}, {{17, "2008-05-01T10:20:30+08:00"}});
    EXPECT_EQ(xmp->GetDateTakenText(out, true), QStringLiteral("2008-05-01 10:20:30"));
    EXPECT_EQ(xmp->GetDateTakenText(out, false), QStringLiteral("2008-05-01T10:20:30+08:00"));

    EXPECT_EQ(Picture({})->GetDateTakenText(out, true), QString());
    // An all-zero date is not turned into a hyphenated one, even when normalising is asked for;
    // the stored text comes back.
    auto zero = Picture({{0x9003, "0000:00:00 00:00:00"}});
    EXPECT_EQ(zero->GetDateTakenText(out, true), QStringLiteral("0000:00:00 00:00:00"));
    auto subseconds = Picture({{0x9003, "2009:03:01 08:05:07"}, {0x9291, "25"}});
    EXPECT_EQ(subseconds->GetDateTakenText(out, false), QStringLiteral("2009:03:01 08:05:07.25"));
}

TEST(SummaryFields, StandardTagsFirst)
{
    // Exposure time and APEX shutter value are both present and disagree: 1/200s against 1/256s.
    // The exposure time wins.
    auto info = Picture({{0x829A, "1/200"},
                         {0x829D, "28/10"},
                         {0x9201, "8"},
                         {0x8827, "100"},
                         {0x920A, "50/1"},
                         {0xA405, "75"},
                         {0x9204, "1/3"},
                         {0x9207, "3"}});
    EXPECT_EQ(Field(*info, 3), QStringLiteral("1/200s"));
    EXPECT_EQ(Field(*info, 4), QStringLiteral("F/2.8"));
    // The field holds the bare number; the "ISO-" prefix belongs to the tag's display text.
    EXPECT_EQ(Field(*info, 10), QStringLiteral("100"));
    EXPECT_EQ(Field(*info, 1), QStringLiteral("50mm"));
    EXPECT_EQ(Field(*info, 2), QStringLiteral("75mm"));
    EXPECT_EQ(Field(*info, 11), QStringLiteral("0.3 EV"));
    EXPECT_EQ(Field(*info, 15), QStringLiteral("点测光"));
    // A field number outside 0 to 15 gives an empty text, not the old content of the output.
    EXPECT_EQ(Field(*info, 16), QString());
    EXPECT_EQ(Field(*info, -1), QString());

    // Without the direct tags the APEX values are converted: 2^(4/2) = 4 gives F/4.0.
    auto apex = Picture({{0x9201, "8"}, {0x9202, "4"}});
    EXPECT_EQ(Field(*apex, 3), QStringLiteral("1/256s"));
    EXPECT_EQ(Field(*apex, 4), QStringLiteral("F/4.0"));
}

TEST(SummaryFields, XmpStandsInForMissingTags)
{
    // Enumerated XMP values come out in English, while the same numbers in standard tags give
    // Chinese texts: 3 is "Aperture-priority AE" here. The lens range under key 8 is passed on
    // unconverted, and the blanks before the model's closing bracket are dropped.
    auto info = Picture({}, MakerUnknown, {},
                        {{12, "1/125"},
                         {11, "56/10"},
                         {13, "35/1"},
                         {14, "52"},
                         {18, "-2/3"},
                         {6, "400"},
                         {7, "EF-S 18-55mm"},
                         {8, "18/1 55/1"},
                         {16, "3"},
                         {10, "5"},
                         {15, "255"},
                         {19, "NIKON D70 (A  )"}});
    EXPECT_EQ(Field(*info, 3), QStringLiteral("1/125s"));
    EXPECT_EQ(Field(*info, 4), QStringLiteral("F/5.6"));
    EXPECT_EQ(Field(*info, 1), QStringLiteral("35mm"));
    EXPECT_EQ(Field(*info, 2), QStringLiteral("52mm"));
    EXPECT_EQ(Field(*info, 11), QStringLiteral("-0.7 EV")); // -2/3 to the nearest tenth
    EXPECT_EQ(Field(*info, 10), QStringLiteral("400"));
    EXPECT_EQ(Field(*info, 12), QStringLiteral("EF-S 18-55mm"));
    EXPECT_EQ(Field(*info, 13), QStringLiteral("18/1 55/1"));
    EXPECT_EQ(Field(*info, 8), QStringLiteral("Aperture-priority AE"));
    EXPECT_EQ(Field(*info, 15), QStringLiteral("Multi-segment"));
    EXPECT_EQ(Field(*info, 9), QStringLiteral("Other"));
    EXPECT_EQ(Field(*info, 0), QStringLiteral("NIKON D70 (A)"));

    // An empty XMP exposure time does not count; the shutter-speed value does.
    auto shutter = Picture({}, MakerUnknown, {}, {{12, ""}, {4108, "8"}});
    EXPECT_EQ(Field(*shutter, 3), QStringLiteral("1/256s"));
    // The standard model wins unless the XMP one is longer.
    auto model = Picture({{0x110, "Canon EOS 5D"}}, MakerUnknown, {}, {{19, "EOS 5D"}});
    EXPECT_EQ(Field(*model, 0), QStringLiteral("Canon EOS 5D"));
}

TEST(SummaryFields, WhiteBalanceOrder)
{
    // Light source 0 means unknown, so the white balance mode in 0xA403 decides if it is there. A
    // known light source, such as 1, wins over that mode.
    EXPECT_EQ(Field(*Picture({{0x9208, "0"}, {0xA403, "1"}}), 9), QStringLiteral("人工"));
    EXPECT_EQ(Field(*Picture({{0x9208, "0"}}), 9), QStringLiteral("未知"));
    EXPECT_EQ(Field(*Picture({{0x9208, "1"}, {0xA403, "1"}}), 9), QStringLiteral("日光"));
    // A maker row comes before the unknown light source, and keeps "未知".
    EXPECT_EQ(Field(*Picture({{0x9208, "0"}}, MakerNikon, {{0x5, "未知 AUTO"}}), 9),
              QStringLiteral("未知 AUTO"));
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x4007, "Daylight"}}), 9),
              QStringLiteral("Daylight"));
    EXPECT_EQ(Field(*Picture({}, MakerUnknown, {}, {{5, "1"}}), 9), QStringLiteral("Manual"));
}

TEST(SummaryFields, MakerRows)
{
    // The first present row of the picture's maker, and only of that maker.
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x1010, "Large"}}), 5), QStringLiteral("Large"));
    // The row is present, but 0x1010 is not among the keys looked up for this field with Nikon.
    EXPECT_EQ(Field(*Picture({}, MakerNikon, {{0x1010, "Large"}}), 5), QString());
    EXPECT_EQ(Field(*Picture({}, MakerCasio, {{0x2, "Fine"}, {0x23002, "Normal"}}), 5),
              QStringLiteral("Fine"));
    // A row that says "未知" empties the field, without falling back further.
    auto unknown = Picture({}, MakerNikon, {{0x4, "未知(7)"}});
    (*unknown->GroupMap(GROUP_PHOTOSHOP))[1] = QStringLiteral("60");
    EXPECT_EQ(Field(*unknown, 5), QString());
    // Photoshop quality is the last resort for this field. Key 1 comes before 0x406000 and changes
    // the prefix from "PS:" to "PSweb:".
    auto web = Picture({});
    (*web->GroupMap(GROUP_PHOTOSHOP))[0x406000] = QStringLiteral("10");
    EXPECT_EQ(Field(*web, 5), QStringLiteral("PS:10"));
    (*web->GroupMap(GROUP_PHOTOSHOP))[1] = QStringLiteral("60");
    EXPECT_EQ(Field(*web, 5), QStringLiteral("PSweb:60"));

    EXPECT_EQ(Field(*Picture({}, MakerFuji, {{0x1021, "Auto"}}), 6), QStringLiteral("Auto"));
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x1007, "One-shot AF"}}), 6),
              QStringLiteral("One-shot AF"));
    // Unlike the quality field above, an unknown first row here lets the next row speak.
    EXPECT_EQ(Field(*Picture({}, MakerSony, {{0xB026, "未知"}, {0x114135, "IS On"}}), 7),
              QStringLiteral("IS On"));
    EXPECT_EQ(Field(*Picture({}, MakerNikon, {{0x1F004, "VR On"}}), 7), QStringLiteral("VR On"));
    EXPECT_EQ(Field(*Picture({}, MakerCasio, {{0x20014, "50"}}), 10), QStringLiteral("50"));
    // The standard metering tag comes before the maker's row.
    EXPECT_EQ(Field(*Picture({{0x9207, "2"}}, MakerSigma, {{0x9, "Average"}}), 15),
              QStringLiteral("中央重点平均测光"));
    EXPECT_EQ(Field(*Picture({}, MakerPentax, {{0x17, "Spot"}}), 15), QStringLiteral("Spot"));
    // A lone blank counts as empty, but a real suffix keeps its leading blank. Only Nikon's 0x83
    // is used; the same key in a Canon picture gives nothing.
    EXPECT_EQ(Field(*Picture({}, MakerNikon, {{0x83, " "}}), 14), QString());
    EXPECT_EQ(Field(*Picture({}, MakerNikon, {{0x83, " VR DG"}}), 14), QStringLiteral(" VR DG"));
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x83, " VR DG"}}), 14), QString());
    EXPECT_EQ(Field(*Picture({}, MakerFuji, {{0x1407001, "18-55mm F/2.8-4"}}), 13),
              QStringLiteral("18-55mm F/2.8-4"));
}

TEST(SummaryFields, CanonRows)
{
    // A focal length of 0 counts as absent: Canon's own row takes over, and without one the field
    // is empty instead of "0mm".
    auto zeroFocal = Picture({{0x920A, "0/1"}}, MakerCanon, {{0x2001, "18mm"}});
    EXPECT_EQ(Field(*zeroFocal, 1), QStringLiteral("18mm"));
    EXPECT_EQ(Field(*Picture({{0x920A, "0/1"}}), 1), QString());

    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x4005, "1/250"}}), 3), QStringLiteral("1/250s"));
    // "5.60" in 0x4004 loses its last digit and wins over 0x4021. A bare "5" in the same row gives
    // way to the 4.0 of 0x4021.
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x4004, "5.60"}, {0x4021, "4.0"}}), 4),
              QStringLiteral("F/5.6"));
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x4004, "5"}, {0x4021, "4.0"}}), 4),
              QStringLiteral("F/4.0"));
    // No target given by the camera: neither "F/未定" nor "未定义s".
    auto undefined = Picture({}, MakerCanon, {{0x4004, "未定义"}, {0x4005, "未定义"}});
    EXPECT_EQ(Field(*undefined, 4), QString());
    EXPECT_EQ(Field(*undefined, 3), QString());

    // A lens name starting with "Unknown" counts as missing, so 0x95 is used; a proper name in
    // 0x1021 wins over 0x95.
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x1021, "Unknown:42"}, {0x95, "EF50mm f/1.8"}}), 12),
              QStringLiteral("EF50mm f/1.8"));
    EXPECT_EQ(Field(*Picture({}, MakerCanon, {{0x1021, "Canon EF 50mm f/1.8"}, {0x95, "x"}}), 12),
              QStringLiteral("Canon EF 50mm f/1.8"));
}

TEST(SummaryFields, ShootingModeRowIsTrimmedAndChosenPerMaker)
{
    struct Case
    {
        Rows rows;
        const char* expected;
    };
    // 0x1020 decides unless it is empty or "Easy"; then 0x1011 is taken. A manual mode in 0x1011
    // is not shown: beside it "Easy" comes back, and alone it leaves the field empty. "Easy"
    // without 0x1011 gives nothing either.
    const Case canon[] = {
        {{{0x1020, "Program AE"}, {0x1011, "Portrait"}}, "Program AE"},
        {{{0x1020, "Easy"}, {0x1011, "Portrait"}}, "Portrait"},
        {{{0x1020, ""}, {0x1011, "Sports"}}, "Sports"},
        {{{0x1020, "Easy"}, {0x1011, "Manual"}}, "Easy"},
        {{{0x1011, "MANUAL"}}, ""},
        {{{0x1020, "Easy"}}, ""},
    };
    for (const Case& c : canon)
        EXPECT_EQ(Field(*Picture({}, MakerCanon, c.rows), 8), QString::fromUtf8(c.expected));

    // The object needs a name here because the trimmed text is written back into the maker-note
    // map, which is looked at after the call.
    auto trimmed = Picture({}, MakerNikon, {{0xAB, "  PORTRAIT  "}});
    EXPECT_EQ(Field(*trimmed, 8), QStringLiteral("PORTRAIT"));
    EXPECT_EQ(trimmed->GroupMap(GROUP_MAKERNOTE)->at(0xAB), QStringLiteral("PORTRAIT"));
    // A row empty after trimming falls through to the standard tag.
    EXPECT_EQ(Field(*Picture({{0x8822, "3"}}, MakerNikon, {{0xAB, "   "}}), 8),
              QStringLiteral("光圈优先"));
    // For Sony an unknown mode passes to the next row. The Pentax row below has no further source
    // and empties the field.
    EXPECT_EQ(Field(*Picture({}, MakerSony, {{0xB041, "未知"}, {0x114000, "人像"}}), 8),
              QStringLiteral("人像"));
    EXPECT_EQ(Field(*Picture({}, MakerPentax, {{0xB, "未知模式"}}), 8), QString());
}

TEST(SummaryFields, SigmaLensRange)
{
    struct Case
    {
        Rows std;
        Rows rows;
        const char* expected;
    };
    // The smaller f-number is put first, so "4.5 to 2.8" becomes F/2.8-4.5, and equal ends shrink
    // to one number. An aperture text without a range, like "wide", is left out. Without the range
    // in 0xA the focal length from 0x920A is used, but only together with an aperture; either one
    // alone gives nothing.
    const Case cases[] = {
        {{}, {{0xA, "18 to 50"}, {0x30, "4.5 to 2.8"}}, "18-50mm F/2.8-4.5"},
        {{}, {{0xA, "18 to 50"}}, "18-50mm"},
        {{}, {{0xA, "18 to 50"}, {0x30, "wide"}}, "18-50mm"},
        {{{0x920A, "30"}}, {{0x30, "1.4 to 1.4"}}, "30mm F/1.4"},
        {{{0x920A, "30"}}, {}, ""},
        {{}, {{0x30, "1.4 to 1.4"}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(*Picture(c.std, MakerSigma, c.rows), 13), QString::fromUtf8(c.expected));
}

TEST(ShootingSummary, PiecesInOrderAndCached)
{
    // An exposure bias of 0 is left out. The 35mm equivalent equals the focal length, so the text
    // says full frame; in the Nikon picture below, 8 and 38 differ and give "8mm(=38mm)".
    auto info = Picture({{0x010F, "Canon"},
                         {0x0110, "Canon EOS 5D"},
                         {0x8822, "2"},
                         {0x9207, "5"},
                         {0x829D, "28/10"},
                         {0x829A, "1/200"},
                         {0x9204, "0/1"},
                         {0x920A, "50/1"},
                         {0xA405, "50"},
                         {0x9208, "0"},
                         {0xA403, "0"},
                         {0x9209, "16"},
                         {0x8827, "100"}});
    QString out;
    const QString expected =
        QStringLiteral("；程序模式；评价测光；F/2.8，1/"
                       "200s；50mm(全幅)；WB:自动；闪光:关闭(强制)；ISO-100；Canon EOS 5D");
    EXPECT_EQ(info->GetShootingSummary(out), expected);
    // The text is kept from the first call, so removing the ISO row no longer shows. Rows changed
    // after that call need a new object to be seen.
    info->GroupMap(GROUP_STANDARD)->erase(0x8827);
    EXPECT_EQ(info->GetShootingSummary(out), expected);

    // The unknown lens in 0x98 gives way to the range in 0x84. The suffix from 0x83 is added after
    // a blank and brings its own, hence two blanks before VR. The maker follows in brackets, since
    // E4500 does not name it.
    auto nikon = Picture({{0x010F, "NIKON CORPORATION"},
                          {0x0110, "E4500"},
                          {0x9204, "-1/3"},
                          {0x920A, "8/1"},
                          {0xA405, "38"}},
                         MakerNikon,
                         {{0x7, "AF-S  "},
                          {0xAC, " VR-On "},
                          {0x98, "Unknown:00 FF"},
                          {0x84, "18-55mm F/3.5-5.6"},
                          {0x83, " VR DG"}});
    EXPECT_EQ(nikon->GetShootingSummary(out),
              QStringLiteral("(-0.3 EV)；8mm(=38mm)；Focus:AF-S；VR-On；Lens:18-55mm F/3.5-5.6  VR "
                             "DG；E4500(NIKON CORPORATION)"));

    // A lens name from 0x1021 stands alone, while a range as in the Nikon picture gets the "Lens:"
    // prefix.
    auto focus = Picture({}, MakerCanon, {{0x26, "Single-point AF"}, {0x1021, "EF 50mm"}});
    EXPECT_EQ(focus->GetShootingSummary(out), QStringLiteral("；Focus:Single-point AF；EF 50mm"));
    // Manual focus is shown without the "Focus:" prefix that other focus modes get.
    auto manual = Picture({}, MakerCanon, {{0x1007, "Manual Focus"}});
    EXPECT_EQ(manual->GetShootingSummary(out), QStringLiteral("；Manual Focus"));
    EXPECT_EQ(Picture({})->GetShootingSummary(out), QString());
}

TEST(ParamStrip, LevelsAndLens)
{
    auto info = Picture({{0x0110, " Canon EOS 5D "},
                         {0x829D, "4/1"},
                         {0x829A, "1/100"},
                         {0x9204, "1/3"},
                         {0x8827, "200"}},
                        MakerCanon, {{0x1034, "IS On"}, {0x1021, "Canon EF 24-105mm f/4L IS USM"}});
    // The model set here is separate from the 0x0110 row that supplies the strip's first words. It
    // decides whether the lens is shown, as the second call further down demonstrates.
    info->SetMakeAndModel(QString(), QStringLiteral("canon eos 5d"));
    QString out;
    struct Case
    {
        int level;
        bool compact;
        const char* expected;
    };
    // Higher levels say less: 2 drops the ISO value, and 3 also drops the exposure bias and the
    // stabiliser. The compact flag shortens the lens name independently of the level. The strip is
    // built anew on each call, so one object can serve all levels.
    const Case cases[] = {
        {0, false,
         "Canon EOS 5D F/4.0 1/100s(0.3 EV) ISO-200 IS On    Canon EF 24-105mm f/4L IS USM"},
        {1, true, "Canon EOS 5D F/4.0 1/100s(0.3 EV) ISO-200 IS On    Canon 24-105mm f/4L"},
        {2, true, "Canon EOS 5D F/4.0 1/100s(0.3 EV) IS On    Canon 24-105mm f/4L"},
        {3, true, "Canon EOS 5D F/4.0 1/100s    Canon 24-105mm f/4L"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(info->GetParamStripText(c.level, c.compact, out));
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.level;
    }
    // With this model the lens is left out along with the four blanks before it, though its row is
    // still in the object. The model text still comes from 0x0110.
    info->SetMakeAndModel(QString(), QStringLiteral("canon powershot g9"));
    info->GetParamStripText(3, false, out);
    EXPECT_EQ(out, QStringLiteral("Canon EOS 5D F/4.0 1/100s"));

    // A Nikon lens is put together from 0x84 and 0x83. This name holds no words to drop, so
    // compact leaves it unchanged.
    auto nikon =
        Picture({{0x0110, "NIKON D80"}}, MakerNikon, {{0x84, "18-135mm F/3.5-5.6"}, {0x83, " DG"}});
    nikon->GetParamStripText(3, true, out);
    EXPECT_EQ(out, QStringLiteral("NIKON D80    18-135mm F/3.5-5.6  DG"));
}

TEST(ShortenLensName, Words)
{
    // What remains is the leading name, the last word with "mm" and the word after it. In the
    // Tamron row the second "mm" word wins, which gives "75mm x". The AF-S row keeps "Zoom-Nikkor"
    // in front in place of its first word. "EF 50mm", where nothing follows the focal length, and
    // "Lens", which has none, stay whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Canon EF 24-105mm f/4L IS USM", "Canon 24-105mm f/4L"},
        {"Sigma 18-50mm F2.8 EX DC Macro", "Sigma 18-50mm F2.8"},
        {"AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED", "Zoom-Nikkor 18-70mm f/3.5-4.5G"},
        {"EF 50mm", "EF 50mm"},
        {"50mm f/1.8", "50mm f/1.8"},
        {"Canon EF 100mm f/2.8 Macro", "Canon 100mm f/2.8"},
        {"Tamron AF 28-75mm f/2.8 XR Di 75mm x", "Tamron 75mm x"},
        {"Lens", "Lens"},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(ShortenLensName(QString::fromUtf8(in)), QString::fromUtf8(expected)) << in;
}

TEST(FormatXmpEnumValue, KindsAndFallbacks)
{
    // The second argument selects the table and is not the XMP key used in Picture: key 7 there is
    // a lens name, while kind 7 here turns 3 into "Auto". A number its table lacks, or a text that
    // is no number, gives an empty text and not the raw value.
    QString out;
    EXPECT_EQ(FormatXmpEnumValue(out, 1, QStringLiteral("65535")), QStringLiteral("Uncalibrated"));
    EXPECT_EQ(FormatXmpEnumValue(out, 1, QStringLiteral("7")), QString());
    EXPECT_EQ(FormatXmpEnumValue(out, 7, QStringLiteral("3")), QStringLiteral("Auto"));
    EXPECT_EQ(FormatXmpEnumValue(out, 8, QStringLiteral("1")), QString());
    EXPECT_EQ(FormatXmpEnumValue(out, 11, QStringLiteral("255")), QStringLiteral("Other"));
    EXPECT_EQ(FormatXmpEnumValue(out, 21, QStringLiteral("6")), QStringLiteral("Rotate 90 CW"));
    EXPECT_EQ(FormatXmpEnumValue(out, 25, QStringLiteral("2")), QStringLiteral("Co-sited"));
    EXPECT_EQ(FormatXmpEnumValue(out, 26, QStringLiteral("1")), QString());
    EXPECT_EQ(FormatXmpEnumValue(out, 5, QStringLiteral("x")), QString());
    // The two highest kinds are no tables but turn a fraction into a number: 28/10 gives 2.8, and
    // 300/1 gives 300 without decimals.
    EXPECT_EQ(FormatXmpEnumValue(out, 0xFFFE, QStringLiteral("28/10")), QStringLiteral("2.8"));
    EXPECT_EQ(FormatXmpEnumValue(out, 0xFFFF, QStringLiteral("300/1")), QStringLiteral("300"));
}

} // namespace
