// The display texts of CExifInfo: standard tags shown with units and value
// names, the date taken, the sixteen summary fields and the summary lines.

#include "metadata/ExifInfo.h"

#include "metadata/DateTimeText.h"
#include "metadata/TiffTags.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>

namespace {

// clang-format off
constexpr auto kOrientationNames = ValueNames({
    {1, "正常"},
    {2, "水平翻转"},
    {3, "旋转180°"},
    {4, "垂直翻转"},
    {5, "水平翻转，旋转270°"},
    {6, "旋转90°"},
    {7, "水平翻转，旋转90°"},
    {8, "旋转270°"},
});

// The keys are characters, not numbers: the lookup passes the first UTF-16 unit of the stored
// text, so "2" is looked up as '2' (50) and finds "程序模式". A key written as plain 2 would not match
// it.
constexpr auto kExposurePrograms = ValueNames({
    {'0', "普通"},
    {'1', "手动模式"},
    {'2', "程序模式"},
    {'3', "光圈优先"},
    {'4', "快门优先"},
    {'5', "静物景深优先"},
    {'6', "运动曝光模式"},
    {'7', "肖像模式"},
    {'8', "风景模式"},
});

constexpr auto kMeteringModes = ValueNames({
    {1, "平均测光"},
    {2, "中央重点平均测光"},
    {3, "点测光"},
    {4, "多点测光"},
    {5, "评价测光"},
    {6, "局部测光"},
    {255, "其它测光模式"},
});

constexpr auto kLightSources = ValueNames({
    {0, "未知"},
    {1, "日光"},
    {2, "荧光"},
    {3, "白炽灯"},
    {4, "闪光"},
    {9, "阳光"},
    {10, "多云"},
    {11, "阴影"},
    {12, "日光灯(D 5700 - 7100K)"},
    {13, "日白色荧光灯(N 4600 - 5400K)"},
    {14, "冷色荧光灯(W 3900 - 4500K)"},
    {15, "白色荧光灯(WW 3200 - 3700K)"},
    {17, "标准光源A"},
    {18, "标准光源B"},
    {19, "标准光源C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "标准摄影棚钨灯"},
    {255, "其它光源"},
});

constexpr auto kSensingMethods = ValueNames({
    {1, "未知"},
    {2, "单片彩色区域传感器"},
    {3, "双片彩色区域传感器"},
    {4, "三片彩色区域传感器"},
    {5, "彩色顺序区域传感器"},
    {7, "三线传感器"},
    {8, "彩色顺序线性传感器"},
});

// Each of these tables is searched with the integer at the start of the stored text. A number
// without a row gets the fallback that the caller hands to NameOf, so gaps in the numbering need
// no filler rows.
constexpr auto kYCbCrPositions = ValueNames({{1, "居中"}, {2, "co-sited"}});
constexpr auto kExposureModes = ValueNames({{0, "自动"}, {1, "人工"}, {2, "自动包围"}});
constexpr auto kWhiteBalanceModes = ValueNames({{0, "自动"}, {1, "人工"}});
constexpr auto kSceneCaptureTypes = ValueNames({{0, "标准"}, {1, "风景"}, {2, "人像"}, {3, "夜景"}});
constexpr auto kGainControls = ValueNames({
    {0, "无"},
    {1, "低幅上调"},
    {2, "高幅上调"},
    {3, "低幅下调"},
    {4, "高幅下调"},
});
constexpr auto kContrastSharpness = ValueNames({{0, "正常"}, {1, "柔和"}, {2, "强烈"}});
constexpr auto kSaturations = ValueNames({{0, "正常"}, {1, "低"}, {2, "高"}});
constexpr auto kSubjectDistanceRanges = ValueNames({
    {0, "未知"},
    {1, "微距"},
    {2, "近距离"},
    {3, "远距离"},
});
// Each name starts with a space because it is appended straight to the formatted resolution.
constexpr auto kFocalPlaneUnits = ValueNames({
    {1, " inches"},
    {2, " inches"},
    {3, " cm"},
    {4, " mm"},
    {5, " um"},
});
// clang-format on

QString NameOf(std::span<const ValueName> table, int value, const char* fallback)
{
    // Table names are UTF-8 C strings and a miss is a null pointer. With a null fallback as well
    // the result is an empty QString, which callers use either to add nothing or to notice the
    // miss and show the raw text.
    const char* name = FindValueName(table, value);
    if (!name)
        name = fallback;
    return name ? QString::fromUtf8(name) : QString();
}

// Gives FormatRationalList, which writes through an out parameter, a by-value form that can stand
// inside a concatenation.
QString RationalList(const QString& text, int decimals)
{
    QString out;
    return FormatRationalList(out, text, decimals);
}

// Maker-note rows that a summary field reads, per camera maker, in the order
// they are tried.
struct MakerRows
{
    // One maker's candidate keys. Aggregate initialisation fills unused places in keys with 0 and
    // RowOf stops at the first 0, so 0 can't be used as a key and a fourth candidate needs a
    // larger array.
    std::uint32_t maker;
    std::uint32_t keys[3];
};

// clang-format off
constexpr MakerRows kQualityRows[] = {
    {MakerNikon, {0x4}},
    {MakerCanon, {0x1003, 0x1010}},
    {MakerFuji, {0x1000}},
    {MakerSony, {0x102, 0xB047}},
    {MakerMinolta, {0x102, 0x3005}},
    {MakerOlympus, {0x201, 0x2020603}},
    {MakerPentax, {0x8}},
    {MakerSigma, {0x16}},
    {MakerPanasonic, {0x1, 0x300}},
    {MakerCasio, {0x20008, 0x2, 0x23002}},
    {MakerJvc, {0x3}},
};

// Only the order of keys within one maker's entry sets a preference; the order of the makers
// doesn't matter, since RowOf skips every entry of another maker. A maker without an entry gets no
// row from the table.
constexpr MakerRows kFocusModeRows[] = {
    {MakerFuji, {0x1021}},
    {MakerCanon, {0x26, 0x1007}},
    {MakerNikon, {0x7}},
    {MakerOlympus, {0x2020301}},
    {MakerPentax, {0xD}},
    {MakerPanasonic, {0x7}},
    {MakerCasio, {0x2000D, 0x3, 0x23003}},
};

constexpr MakerRows kStabilisationRows[] = {
    {MakerCanon, {0x1034}},
    {MakerNikon, {0xAC, 0x1F004}},
    {MakerMinolta, {0x18}},
    {MakerOlympus, {0x2051600}},
    {MakerPentax, {0x5C001}},
    {MakerPanasonic, {0x1A}},
    {MakerCasio, {0x23020}},
};

constexpr MakerRows kShootingModeRows[] = {
    {MakerNikon, {0xAB}},
    {MakerFuji, {0x1031}},
    {MakerMinolta, {0x3001}},
    {MakerOlympus, {0x2020200}},
    {MakerPentax, {0xB}},
    {MakerSigma, {0x8}},
};

// Unlike the rows of the other tables, a row found here is shown as it stands: WhiteBalanceField
// does not pass it through SummarySource::Text, so a text containing "未知" is kept.
constexpr MakerRows kWhiteBalanceRows[] = {
    {MakerCanon, {0x4007}},
    {MakerNikon, {0x5}},
    {MakerFuji, {0x1002}},
    {MakerSony, {0x115, 0x114011}},
    {MakerOlympus, {0x2020500, 0x1015}},
    {MakerSigma, {0x7, 0x3C}},
    {MakerPentax, {0x19}},
    {MakerPanasonic, {0x3, 0x304}},
    {MakerCasio, {0x20019, 0x7, 0x22012}},
};

constexpr MakerRows kIsoRows[] = {
    {MakerCanon, {0x1016}},
    {MakerNikon, {0x2}},
    {MakerMinolta, {0x3008, 0x3036}},
    {MakerCasio, {0x20014, 0x14, 0x23014}},
};

constexpr MakerRows kLensNameRows[] = {
    {MakerSony, {0xB027, 0x10C}},
    {MakerNikon, {0x98}},
    {MakerMinolta, {0x10C}},
    {MakerOlympus, {0x2010201}},
    {MakerPentax, {0x3F, 0x207}},
    {MakerPanasonic, {0x51, 0x310}},
};

constexpr MakerRows kLensRangeRows[] = {
    {MakerCanon, {0x1022}},
    {MakerNikon, {0x84}},
    {MakerFuji, {0x1407001}},
};

constexpr MakerRows kMeteringRows[] = {
    {MakerCanon, {0x1017}},
    {MakerMinolta, {0x3007}},
    {MakerOlympus, {0x2020202}},
    {MakerPentax, {0x17}},
    {MakerSigma, {0x9}},
};
// clang-format on

const QString kUnknown = QStringLiteral("未知");

bool ContainsUnknown(const QString& text)
{
    // Matches anywhere in the text, so a longer phrase such as "未知测光模式" counts as unknown too.
    return text.contains(kUnknown);
}

// Removes every run of spaces that stands right before a ')'.
QString DropSpacesBeforeParen(const QString& text)
{
    QString out;
    // The result can only be as long as the input or shorter, so one allocation is enough.
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u')') {
            // Looks back at what has been written rather than ahead in the input, so a run of any
            // length goes at once: "X1 (A  )" becomes "X1 (A)". Spaces elsewhere, also after the
            // ')', stay.
            while (out.endsWith(u' '))
                out.chop(1);
        }
        out += c;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Standard-tag display texts

QString& CExifInfo::FormatStdExifValue(QString& out, std::uint32_t tag, const QString& s) const
{
    // Some tags are shown together with a second standard tag. companion fetches that tag's stored
    // text, or null when it is absent; a tag that is present with an empty text still counts as
    // present. Pass s and out as different strings: the exposure program case overwrites out and
    // may then still need s.
    const auto companion = [this](std::uint32_t key) { return FindText(GROUP_STANDARD, key); };
    const auto withPrefix = [&](std::uint32_t key) {
        const QString* ref = companion(key);
        return ref ? *ref + QLatin1Char(' ') + s : s;
    };
    const auto withSubseconds = [&](std::uint32_t key) {
        const QString* sub = companion(key);
        return sub ? s + QLatin1Char('.') + *sub : s;
    };
    // Worked out once for the cases below that look up a name or compare a number. Cases showing
    // fractions or plain text work from s instead.
    const int v = LeadingInt(s);
    QString text;

    switch (tag) {
    case kTagGpsLatitudeRef:
    case kTagGpsLongitudeRef:
    case kTagGpsAltitudeRef:
    case kTagGpsDestLatitudeRef:
    case kTagGpsDestLongitudeRef:
        // A reference tag shows nothing of its own, because its text is put in front of the
        // matching coordinate or altitude: "N" and "30" give "N 30" under the latitude tag.
        out.clear();
        return out;
    case kTagGpsLatitude:
        out = withPrefix(kTagGpsLatitudeRef);
        return out;
    case kTagGpsLongitude:
        out = withPrefix(kTagGpsLongitudeRef);
        return out;
    case kTagGpsAltitude:
        out = withPrefix(kTagGpsAltitudeRef);
        return out;
    case kTagGpsDestLatitude:
        out = withPrefix(kTagGpsDestLatitudeRef);
        return out;
    case kTagGpsDestLongitude:
        out = withPrefix(kTagGpsDestLongitudeRef);
        return out;
    case kTagGpsTimeStamp:
        // Date and time are merged under the date tag. With both present the time tag goes blank
        // and the date tag shows "date time"; with only one present, that one shows its own text.
        // The two cases have to change together, or the time appears twice or not at all.
        out = companion(kTagGpsDateStamp) ? QString() : s;
        return out;
    case kTagGpsDateStamp: {
        const QString* time = companion(kTagGpsTimeStamp);
        out = time ? s + QLatin1Char(' ') + *time : s;
        return out;
    }
    case kTagOrientation:
        out = NameOf(kOrientationNames, v, "保留");
        return out;
    case kTagXResolution:
    case kTagYResolution: {
        // Keeps only the first item of a comma-separated list and shows it without decimals. The
        // unit comes from the resolution unit tag; when that is absent or is neither 2 nor 3, the
        // bare number is shown.
        out = RationalList(s.section(QLatin1Char(','), 0, 0), 0);
        if (const QString* unit = companion(kTagResolutionUnit)) {
            const int u = LeadingInt(*unit);
            if (u == 2)
                out += QStringLiteral(" DPI");
            else if (u == 3)
                out += QStringLiteral(" 厘米");
        }
        return out;
    }
    case kTagDateTime:
        // Puts the fraction from the matching sub-second tag after a dot: a time ending in
        // "10:20:30" with "25" ends in "10:20:30.25". GetDateTakenText gets its text this way and
        // drops the fraction again when it normalizes.
        out = withSubseconds(kTagSubSecTime);
        return out;
    case kTagYCbCrPositioning:
        out = NameOf(kYCbCrPositions, v, "保留");
        return out;
    case kTagRelatedImageWidth:
    case kTagRelatedImageLength:
    case kTagPixelXDimension:
    case kTagPixelYDimension:
        out = s + QStringLiteral(" 像素");
        return out;
    case kTagExposureTime:
        out = FormatExposureTime(text, s) + QLatin1Char('s');
        return out;
    case kTagFNumber:
        out = QStringLiteral("F/") + RationalList(s, 1);
        return out;
    case kTagExposureProgram:
        // The emptiness test must come first because at(0) needs at least one character. The null
        // fallback makes a miss come back empty, and the raw text is then shown: "9" has no row
        // and stays "9".
        out = s.isEmpty() ? s : NameOf(kExposurePrograms, s.at(0).unicode(), nullptr);
        if (out.isEmpty())
            out = s;
        return out;
    case kTagIsoSpeed:
    case kTagExposureIndex:
        out = QStringLiteral("ISO-") + s;
        return out;
    case kTagDateTimeOriginal:
        out = withSubseconds(kTagSubSecTimeOriginal);
        return out;
    case kTagDateTimeDigitized:
        out = withSubseconds(kTagSubSecTimeDigitized);
        return out;
    case kTagComponentsConfiguration:
        // Only the exact text "1230" is named YCbCr; an empty text is taken as sRGB and everything
        // else is an unknown format.
        if (s == QLatin1String("1230"))
            out = QStringLiteral("YCbCr");
        else if (s.isEmpty())
            out = QStringLiteral("sRGB");
        else
            out = QStringLiteral("未知格式");
        return out;
    case kTagCompressedBitsPerPixel:
        out = s + QStringLiteral(" 比特/像素");
        return out;
    case kTagShutterSpeedValue:
        out = FormatApexShutter(text, s) + QLatin1Char('s');
        return out;
    case kTagApertureValue:
    case kTagMaxApertureValue:
        out = QStringLiteral("F/") + FormatApexAperture(text, s);
        return out;
    case kTagBrightnessValue:
        out = FormatApexAperture(text, s);
        return out;
    case kTagExposureBias:
        out = RationalList(s, 1) + QStringLiteral(" EV");
        return out;
    case kTagSubjectDistance:
        out = RationalList(s, 1) + QStringLiteral(" 米");
        return out;
    case kTagMeteringMode:
        out = NameOf(kMeteringModes, v, "未知测光模式");
        return out;
    case kTagLightSource:
        out = NameOf(kLightSources, v, "保留");
        return out;
    case kTagFlash:
        out = FormatFlashText(text, s);
        return out;
    case kTagFocalLength:
        out = RationalList(s, 0) + QStringLiteral("mm");
        return out;
    case kTagTiffEpSensingMethod:
    case kTagSensingMethod:
        out = NameOf(kSensingMethods, v, "保留");
        return out;
    case kTagColorSpace:
        out = v == 1 ? QStringLiteral("sRGB") : QStringLiteral("未校准");
        return out;
    case kTagTiffEpFocalPlaneXResolution:
    case kTagTiffEpFocalPlaneYResolution:
    case kTagFocalPlaneXResolution:
    case kTagFocalPlaneYResolution: {
        out = RationalList(s, 1);
        // The TIFF/EP unit tag wins over the Exif one for all four resolution tags, whichever of
        // them is being shown. A unit number that has no name adds nothing, so the number stands
        // alone.
        const QString* unit = companion(kTagTiffEpFocalPlaneResolutionUnit);
        if (!unit)
            unit = companion(kTagFocalPlaneResolutionUnit);
        if (unit)
            out += NameOf(kFocalPlaneUnits, LeadingInt(*unit), nullptr);
        return out;
    }
    case kTagCustomRendered:
        out = v == 0 ? QStringLiteral("标准") : QStringLiteral("自定义");
        return out;
    case kTagExposureMode:
        out = NameOf(kExposureModes, v, "保留");
        return out;
    case kTagWhiteBalance:
        out = NameOf(kWhiteBalanceModes, v, "保留");
        return out;
    case kTagDigitalZoomRatio:
        out = FormatRatioText(text, s);
        return out;
    case kTagFocalLengthIn35mm: {
        int n = 0, d = 1;
        // A text that can't be parsed, a zero numerator and a zero denominator all end as "未知",
        // and the test also keeps the division below from running with 0. 157/3 is 52.33 and shows
        // as "52mm".
        if (!ParseRationalText(s, &n, &d) || n == 0 || d == 0)
            out = kUnknown;
        else
            out = QString::asprintf("%0.0f", static_cast<double>(n) / d) + QStringLiteral("mm");
        return out;
    }
    case kTagSceneCaptureType:
        out = NameOf(kSceneCaptureTypes, v, "保留");
        return out;
    case kTagGainControl:
        out = NameOf(kGainControls, v, "保留");
        return out;
    case kTagContrast:
    case kTagSharpness:
        out = NameOf(kContrastSharpness, v, "保留");
        return out;
    case kTagSaturation:
        out = NameOf(kSaturations, v, "保留");
        return out;
    case kTagSubjectDistanceRange:
        out = NameOf(kSubjectDistanceRanges, v, "保留");
        return out;
    default:
        // Tags without a case are shown as stored. Model, make and software texts pass through
        // here unchanged.
        out = s;
        return out;
    }
}

QString& CExifInfo::GetSoftwareText(QString& out) const
{
    out.clear();
    if (const QString* software = FindText(GROUP_STANDARD, kTagSoftware))
        FormatStdExifValue(out, kTagSoftware, *software);
    return out;
}

QString& CExifInfo::GetDateTakenText(QString& out, bool normalize) const
{
    // Clearing first means an absent tag gives an empty text rather than what the caller's string
    // held before. The date method below relies on the same step for its early return.
    out.clear();
    // The standard tag wins whenever it is present, even if its text is empty; the XMP value is
    // read only when the tag is absent.
    if (const QString* taken = FindText(GROUP_STANDARD, kTagDateTimeOriginal))
        FormatStdExifValue(out, kTagDateTimeOriginal, *taken);
    else if (const QString* xmp = FindText(GROUP_XMPSUMMARY, 17))
        out = *xmp;
    else
        return out;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The text is rewritten only if the scan succeeds and year, month and day are all non-zero, so
    // a date of zeros stays as it was recorded. The new text has six fields only, which removes
    // any sub-seconds: 2021, 3, 4, 5, 6, 7 becomes "2021-03-04 05:06:07".
    if (normalize && ScanDateTimeFields(out, &year, &month, &day, &hour, &minute, &second) &&
        year != 0 && month != 0 && day != 0)
        out = QString::asprintf("%i-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                                second);
    return out;
}

// ---------------------------------------------------------------------------
// Summary fields

namespace {

// The helpers the summary fields share: the standard group shown or as
// stored, the XMP summary values and the maker-note rows of the object's maker.
class SummarySource
{
public:
    // Keeps a reference, so the CExifInfo has to outlive this object. It is taken as non-const
    // because Row hands out pointers through which stored texts can be changed.
    explicit SummarySource(CExifInfo& info) : m_info(info) {}

    const QString* Std(std::uint32_t tag) const { return m_info.FindText(GROUP_STANDARD, tag); }
    // The standard tag shown; nothing when absent.
    std::optional<QString> Shown(std::uint32_t tag) const
    {
        // An absent tag gives nullopt, while a present one gives its text even if that is empty.
        // Callers that test only the optional therefore end their search at a present tag,
        // whatever it shows.
        const QString* stored = Std(tag);
        if (!stored)
            return std::nullopt;
        QString out;
        // FormatStdExifValue returns a reference to the local out; building the optional copies
        // the text before out goes away.
        return m_info.FormatStdExifValue(out, tag, *stored);
    }
    const QString* Xmp(std::uint32_t key) const { return m_info.FindText(GROUP_XMPSUMMARY, key); }
    // An XMP value that counts only when it is not empty.
    const QString* XmpNonEmpty(std::uint32_t key) const
    {
        const QString* text = Xmp(key);
        // Turns an empty value into null so that a caller's chain of fallbacks moves on to the
        // next source.
        return text && !text->isEmpty() ? text : nullptr;
    }
    bool Is(std::uint32_t maker) const { return m_info.MakerCode() == maker; }
    // A row a maker's decoder wrote; the generic text of an unclaimed entry is
    // the raw value of a tag whose meaning is not known, so it never counts.
    QString* Row(std::uint32_t key) const
    {
        if (m_info.IsUnclaimedMakerKey(key))
            return nullptr;
        TagTextMap& rows = *m_info.GroupMap(GROUP_MAKERNOTE);
        const auto it = rows.find(key);
        // The pointer leads into the stored map, not to a copy. Writing through it changes the
        // maker-note text itself, which ShootingModeField does.
        return it == rows.end() ? nullptr : &it->second;
    }
    QString* FirstRow(std::initializer_list<std::uint32_t> keys) const
    {
        for (std::uint32_t key : keys) {
            if (QString* row = Row(key))
                return row;
        }
        return nullptr;
    }
    // The first present row of the object's maker in the table.
    QString* RowOf(std::span<const MakerRows> table) const
    {
        for (const MakerRows& rows : table) {
            // Entries of other makers are passed over. When none of the matching entry's keys is
            // present, the search runs on to the end and gives null.
            if (!Is(rows.maker))
                continue;
            for (std::uint32_t key : rows.keys) {
                // Zero marks the unused end of the array, as in {0x4} stored as 0x4, 0, 0. Without
                // this stop, key 0 would be looked up as if it were a row.
                if (key == 0)
                    break;
                if (QString* row = Row(key))
                    return row;
            }
        }
        return nullptr;
    }
    // A chosen row's text, or empty when it contains "未知".
    static QString Text(const QString* row) { return ContainsUnknown(*row) ? QString() : *row; }

    // The value under key must be present, since the pointer from Xmp is dereferenced without a
    // test; callers check Xmp(key) first. kind picks the set of names and is a separate number
    // from key.
    QString XmpEnum(unsigned kind, std::uint32_t key) const
    {
        QString out;
        return FormatXmpEnumValue(out, kind, *Xmp(key));
    }

private:
    CExifInfo& m_info;
};

QString ModelField(const SummarySource& src)
{
    const QString* std = src.Std(kTagModel);
    if (const QString* xmp = src.Xmp(19)) {
        // The longer name wins and a tie keeps the standard one: "X1" (2) against "ACME X1" (7)
        // takes the XMP text. Only the XMP text has spaces before ')' removed.
        if (!std || xmp->size() > std->size())
            return DropSpacesBeforeParen(*xmp);
        return *std;
    }
    return std ? *std : QString();
}

QString FocalLengthField(const SummarySource& src)
{
    QString f;
    if (auto shown = src.Shown(kTagFocalLength))
        f = *shown;
    else if (const QString* xmp = src.XmpNonEmpty(13))
        f = RationalList(*xmp, 0) + QStringLiteral("mm");
    // A stored focal length of zero reads "0mm" after formatting and is treated as missing. The
    // comparison is on the finished text, so it depends on both sources using no decimals and the
    // "mm" suffix. Only MakerCanon has a further source; for other makers the field becomes empty.
    if (f.isEmpty() || f == QLatin1String("0mm")) {
        const QString* row = src.Is(MakerCanon) ? src.Row(0x2001) : nullptr;
        f = row && !row->isEmpty() ? *row : QString();
    }
    return f;
}

QString FocalLength35Field(const SummarySource& src)
{
    if (auto shown = src.Shown(kTagFocalLengthIn35mm))
        return *shown;
    if (const QString* xmp = src.XmpNonEmpty(14))
        return RationalList(*xmp, 0) + QStringLiteral("mm");
    return {};
}

// Tries the sources in order: the exposure time, then the shutter speed, first from the standard
// tags and then from XMP, and last a maker row. The shutter speed is an APEX value, hence its own
// formatter. Standard tags count when present, XMP values only when not empty.
QString ExposureTimeField(const SummarySource& src)
{
    QString out;
    if (const QString* t = src.Std(kTagExposureTime))
        return FormatExposureTime(out, *t) + QLatin1Char('s');
    if (const QString* t = src.Std(kTagShutterSpeedValue))
        return FormatApexShutter(out, *t) + QLatin1Char('s');
    if (const QString* t = src.XmpNonEmpty(12))
        return FormatExposureTime(out, *t) + QLatin1Char('s');
    if (const QString* t = src.XmpNonEmpty(4108))
        return FormatApexShutter(out, *t) + QLatin1Char('s');
    // Canon's target exposure time: "未定义" when the camera gave none, which
    // is no time.
    if (src.Is(MakerCanon)) {
        const QString* target = src.Row(0x4005);
        // Only the first character is tested, which is enough to tell a time from a word.
        if (target && !target->isEmpty() && target->at(0).isDigit())
            return *target + QLatin1Char('s');
    }
    return {};
}

QString ApertureField(const SummarySource& src)
{
    const QString f = QStringLiteral("F/");
    QString out;
    if (const QString* a = src.Std(kTagFNumber))
        return f + RationalList(*a, 1);
    if (const QString* a = src.Std(kTagApertureValue))
        return f + FormatApexAperture(out, *a);
    if (const QString* a = src.XmpNonEmpty(11))
        return f + RationalList(*a, 1);
    if (const QString* a = src.XmpNonEmpty(4107))
        return f + RationalList(*a, 1);
    if (src.Is(MakerCanon)) {
        // The target aperture is written "%.2f": its last digit goes. A row
        // that is not a number ("未定义") is no aperture.
        const QString* target = src.Row(0x4004);
        // With "5.60" the last character is cut and the field reads "F/5.6". The length test keeps
        // at least two characters after the cut, and the digit test sends texts such as "未定义" on
        // to the next row.
        if (target && target->size() >= 3 && target->at(0).isDigit())
            return f + target->left(target->size() - 1);
        if (const QString* fnumber = src.Row(0x4021); fnumber && !fnumber->isEmpty())
            return ContainsUnknown(*fnumber) ? QString() : f + *fnumber;
    }
    return {};
}

QString QualityField(const SummarySource& src, const CExifInfo& info)
{
    // A maker row settles the field once it is present: if its text contains "未知" the field is
    // empty and the Photoshop values are not tried. Those belong to another group, which
    // SummarySource doesn't read, so info is passed in as well.
    if (const QString* row = src.RowOf(kQualityRows))
        return SummarySource::Text(row);
    if (const QString* web = info.FindText(GROUP_PHOTOSHOP, 1))
        return QStringLiteral("PSweb:") + *web;
    if (const QString* ps = info.FindText(GROUP_PHOTOSHOP, 0x406000))
        return QStringLiteral("PS:") + *ps;
    return {};
}

QString StabilisationField(const SummarySource& src)
{
    if (src.Is(MakerSony)) {
        const QString* row = src.Row(0xB026);
        // For MakerSony an unknown first row gives way to a second one, which RowOf can't do
        // because it stops at the first row present. An unknown second row leaves the field empty.
        if (row && !ContainsUnknown(*row))
            return *row;
        row = src.Row(0x114135);
        return row ? SummarySource::Text(row) : QString();
    }
    const QString* row = src.RowOf(kStabilisationRows);
    return row ? SummarySource::Text(row) : QString();
}

// Picks the stored row without judging its text, and returns it writable because the caller trims
// it in place. Null means that no row applies.
QString* ShootingModeRow(const SummarySource& src)
{
    if (src.Is(MakerCanon)) {
        QString* mode = src.Row(0x1020);
        // compare gives 0 for equal texts, so this accepts a mode that is not empty and not "easy"
        // in any letter case. Otherwise the second row decides: a text other than "manual" is
        // returned itself, while "manual" returns mode, which at this point is null, empty or
        // "easy".
        if (mode && !mode->isEmpty() && mode->compare(QLatin1String("easy"), Qt::CaseInsensitive))
            return mode;
        QString* easy = src.Row(0x1011);
        if (!easy)
            return nullptr;
        return easy->compare(QLatin1String("manual"), Qt::CaseInsensitive) == 0 ? mode : easy;
    }
    if (src.Is(MakerSony)) {
        QString* row = src.Row(0xB041);
        if (row && !ContainsUnknown(*row))
            return row;
        return src.Row(0x114000);
    }
    return src.RowOf(kShootingModeRows);
}

QString ShootingModeField(const SummarySource& src)
{
    // The trimmed text is written back to the stored maker note, which is one reason
    // GetSummaryField can't be const. A row left empty by trimming falls through to the exposure
    // program, but one containing "未知" ends the search with an empty field.
    if (QString* row = ShootingModeRow(src)) {
        *row = row->trimmed();
        if (!row->isEmpty())
            return SummarySource::Text(row);
    }
    if (auto shown = src.Shown(kTagExposureProgram))
        return *shown;
    if (src.Xmp(16))
        return src.XmpEnum(5, 16);
    if (src.Xmp(4))
        return src.XmpEnum(4, 4);
    return {};
}

QString WhiteBalanceField(const SummarySource& src)
{
    QString light;
    if (auto shown = src.Shown(kTagLightSource)) {
        light = shown->trimmed();
        // Only the exact text "未知" is held back while better sources are tried; any other light
        // source name is final, "保留" included. If neither the white balance tag nor a maker row is
        // present, the held text is returned after all, so the XMP values are reached only when
        // both standard tags are absent.
        if (light != kUnknown)
            return light;
    }
    if (auto shown = src.Shown(kTagWhiteBalance))
        return *shown;
    if (const QString* row = src.RowOf(kWhiteBalanceRows))
        return *row;
    if (!light.isEmpty())
        return light;
    if (src.Xmp(15))
        return src.XmpEnum(11, 15);
    if (src.Xmp(5))
        return src.XmpEnum(19, 5);
    return {};
}

QString IsoField(const SummarySource& src)
{
    // Returns the stored number without the "ISO-" that FormatStdExifValue would add, since both
    // summary texts put that prefix in front themselves. Using Shown here would double it.
    if (const QString* iso = src.Std(kTagIsoSpeed))
        return *iso;
    if (const QString* row = src.RowOf(kIsoRows))
        return SummarySource::Text(row);
    if (const QString* xmp = src.Xmp(6))
        return *xmp;
    if (const QString* xmp = src.Xmp(20))
        return *xmp;
    return {};
}

QString ExposureBiasField(const SummarySource& src)
{
    if (auto shown = src.Shown(kTagExposureBias))
        return *shown;
    if (const QString* xmp = src.XmpNonEmpty(18))
        return RationalList(*xmp, 1) + QStringLiteral(" EV");
    return {};
}

QString LensNameField(const SummarySource& src)
{
    const QString* row = nullptr;
    if (src.Is(MakerCanon)) {
        row = src.Row(0x1021);
        // Here the English "Unknown" sends the search to the second row, while SummarySource::Text
        // filters on "未知". The second row may still contain "Unknown", so the users of this field
        // test for that word again.
        if (!row || row->contains(QLatin1String("Unknown")))
            row = src.Row(0x95);
    } else {
        row = src.RowOf(kLensNameRows);
    }
    if (row)
        return SummarySource::Text(row);
    if (const QString* xmp = src.Xmp(7))
        return *xmp;
    return {};
}

// Sigma records the focal range as "%i to %i" and the aperture range as
// "%f to %f"; the lens range is built from both.
QString SigmaLensRange(const SummarySource& src)
{
    int a = 0, b = 0;
    if (const QString* range = src.Row(0x000A)) {
        // sscanf may have filled a before it failed on the rest, so anything but two matches
        // resets both numbers. "18 to 50" gives 18 and 50.
        if (std::sscanf(range->toUtf8().constData(), "%i to %i", &a, &b) != 2)
            a = b = 0;
    }
    QString r;
    if (a != 0 && b != 0)
        r = QString::asprintf("%i-%imm", a, b);
    else if (const QString* focal = src.Std(kTagFocalLength))
        r = *focal + QStringLiteral("mm");
    if (r.isEmpty())
        return r;
    const QString* apertures = src.Row(0x0030);
    // Without an aperture row a range of focal lengths is still worth showing, but a single focal
    // length is dropped. If the row is there and can't be read, the text built so far is returned
    // in both cases.
    if (!apertures)
        return a != 0 ? r : QString();
    float p = 0, q = 0;
    if (std::sscanf(apertures->toUtf8().constData(), "%f to %f", &p, &q) != 2)
        return r;
    // The two apertures may come in either order. "6.3 to 3.5" after 18 and 50 gives "18-50mm
    // F/3.5-6.3"; with a single focal length only the smaller number is added.
    const double lo = std::min(p, q), hi = std::max(p, q);
    return a != 0 ? r + QString::asprintf(" F/%.1f-%.1f", lo, hi)
                  : r + QString::asprintf(" F/%.1f", lo);
}

QString LensRangeField(const SummarySource& src)
{
    // MakerSigma ends here even with an empty result; the XMP lens range is not consulted for it.
    if (src.Is(MakerSigma))
        return SigmaLensRange(src);
    if (const QString* row = src.RowOf(kLensRangeRows))
        return SummarySource::Text(row);
    if (const QString* xmp = src.Xmp(8))
        return *xmp;
    return {};
}

QString LensTypeField(const SummarySource& src)
{
    if (!src.Is(MakerNikon))
        return {};
    const QString* row = src.Row(0x83);
    // A row holding a single space means no type and would otherwise add a blank to the summary
    // lines.
    if (!row || *row == QLatin1String(" "))
        return {};
    return SummarySource::Text(row);
}

QString MeteringField(const SummarySource& src)
{
    if (auto shown = src.Shown(kTagMeteringMode))
        return *shown;
    if (const QString* row = src.RowOf(kMeteringRows))
        return SummarySource::Text(row);
    if (src.Xmp(10))
        return src.XmpEnum(12, 10);
    return {};
}

} // namespace

QString& CExifInfo::GetSummaryField(QString& out, int field)
{
    const SummarySource src(*this);
    // The field numbers are a contract: GetShootingSummary indexes its array by them and
    // GetParamStripText passes them as literals, so renumbering a case means changing both. Any
    // number outside 0 to 15 gives an empty text.
    switch (field) {
    case 0:
        out = ModelField(src);
        break;
    case 1:
        out = FocalLengthField(src);
        break;
    case 2:
        out = FocalLength35Field(src);
        break;
    case 3:
        out = ExposureTimeField(src);
        break;
    case 4:
        out = ApertureField(src);
        break;
    case 5:
        out = QualityField(src, *this);
        break;
    case 6: {
        const QString* row = src.RowOf(kFocusModeRows);
        out = row ? SummarySource::Text(row) : QString();
        break;
    }
    case 7:
        out = StabilisationField(src);
        break;
    case 8:
        out = ShootingModeField(src);
        break;
    case 9:
        out = WhiteBalanceField(src);
        break;
    case 10:
        out = IsoField(src);
        break;
    case 11:
        out = ExposureBiasField(src);
        break;
    case 12:
        out = LensNameField(src);
        break;
    case 13:
        out = LensRangeField(src);
        break;
    case 14:
        out = LensTypeField(src);
        break;
    case 15:
        out = MeteringField(src);
        break;
    default:
        out.clear();
        break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Summary lines

QString& CExifInfo::GetShootingSummary(QString& out)
{
    // The line is built once and kept in m_strSummary. Code that changes the stored tags
    // afterwards has to clear that member, or the earlier line is returned. An empty result isn't
    // remembered and is built again on the next call.
    if (!m_strSummary.isEmpty()) {
        out = m_strSummary;
        return out;
    }
    // The size has to match the field numbers 0 to 15 that GetSummaryField knows.
    std::array<QString, 16> f;
    for (std::size_t i = 0; i < f.size(); ++i)
        GetSummaryField(f.at(i), int(i));
    const QString semi = QStringLiteral("；");
    // s is the cache itself, not a copy. Appending works because the test above has shown it to be
    // empty.
    QString& s = m_strSummary;

    // The separator belongs to the part that follows it, so absent parts leave no doubled
    // separators and the line begins with the separator of its first part.
    if (!f[8].isEmpty())
        s += semi + f[8];
    if (!f[15].isEmpty())
        s += semi + f[15];
    if (!f[4].isEmpty())
        s += semi + f[4];
    // Exposure time and bias are attached to the aperture instead of starting a new part: "F/5.6",
    // "1/60s" and "0.3 EV" give "；F/5.6，1/60s(0.3 EV)".
    if (!f[3].isEmpty())
        s += QStringLiteral("，") + f[3];
    if (!f[11].isEmpty() && f[11] != QLatin1String("0.0 EV"))
        s += QLatin1Char('(') + f[11] + QLatin1Char(')');
    if (!f[1].isEmpty()) {
        s += semi + f[1];
        if (!f[2].isEmpty())
            s += f[2] == f[1] ? QStringLiteral("(全幅)") : QStringLiteral("(=") + f[2] + u')';
    }
    const QString focus = f[6].trimmed();
    // The label is added only if the text doesn't already mention focus in any letter case: "AF-S"
    // becomes "；Focus:AF-S", while "Manual focus" stays without it.
    if (!focus.isEmpty())
        s += focus.toLower().contains(QLatin1String("focus")) ? semi + focus
                                                              : QStringLiteral("；Focus:") + focus;
    const QString stabilisation = f[7].trimmed();
    if (!stabilisation.isEmpty())
        s += semi + stabilisation;
    // The range stands in for a name that is missing or contains "Unknown", and the lens type is
    // added only behind a range.
    if (!f[12].isEmpty() && !f[12].contains(QLatin1String("Unknown"))) {
        s += semi + f[12];
    } else if (!f[13].isEmpty()) {
        s += QStringLiteral("；Lens:") + f[13];
        if (!f[14].isEmpty())
            s += QLatin1Char(' ') + f[14];
    }
    const QString balance = f[9].trimmed();
    if (!balance.isEmpty())
        s += QStringLiteral("；WB:") + balance;
    // Flash has no summary field number, so it is read from its standard tag here.
    if (const QString* flash = FindText(GROUP_STANDARD, kTagFlash)) {
        QString text;
        s += QStringLiteral("；闪光:") + FormatStdExifValue(text, kTagFlash, *flash);
    }
    if (!f[10].isEmpty())
        s += QStringLiteral("；ISO-") + f[10];
    const QString model = f[0].trimmed();
    if (!model.isEmpty())
        s += semi + model;
    if (const QString* make = FindText(GROUP_STANDARD, kTagMake)) {
        QString maker;
        FormatStdExifValue(maker, kTagMake, *make);
        bool named = false;
        // The maker is added only when no word of the model occurs in it, case-sensitively. Model
        // "ACME X1" with maker "ACME CORPORATION" shares "ACME" and adds nothing; model "X1" alone
        // gives "X1(ACME CORPORATION)".
        for (const QString& word : f[0].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            named = named || maker.contains(word);
        if (!maker.isEmpty() && !named)
            s += QLatin1Char('(') + maker.trimmed() + QLatin1Char(')');
    }
    out = s;
    return out;
}

QString ShortenLensName(const QString& name)
{
    // Splits at spaces and keeps three words: the longest one before the first focal length, the
    // last focal length and the word after it. "ACME Ultrazoom 18mm - 55mm F3.5 II" becomes
    // "Ultrazoom 55mm F3.5".
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype firstFocal = -1, focal = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].endsWith(QLatin1String("mm"), Qt::CaseInsensitive)) {
            if (firstFocal < 0)
                firstFocal = i;
            focal = i;
        }
    }
    // Covers a name without a focal length (-1), one whose only focal length is the first word
    // (0), and one with nothing after the last focal length. Each comes back whole, and the test
    // keeps words[focal + 1] in range.
    if (focal <= 0 || focal + 1 >= words.size())
        return name;
    qsizetype longest = -1;
    for (qsizetype i = 0; i < firstFocal; ++i) {
        // With >= the later of two equally long words wins. If the name starts with a focal length
        // this loop doesn't run, and the full name is returned below.
        if (longest < 0 || words[i].size() >= words[longest].size())
            longest = i;
    }
    if (longest < 0)
        return name;
    return words[longest] + QLatin1Char(' ') + words[focal] + QLatin1Char(' ') + words[focal + 1];
}

// A higher level gives a shorter strip: bias and stabilisation need level 2 or less, ISO needs 1
// or less, and model, aperture, time and lens ignore the level. The result is true on both return
// paths, so it says nothing about whether out is empty.
bool CExifInfo::GetParamStripText(int level, bool compactLens, QString& out)
{
    out.clear();
    if (const QString* model = FindText(GROUP_STANDARD, kTagModel))
        out = FormatStdExifValue(out, kTagModel, *model).trimmed();
    QString field;
    // GetSummaryField returns field itself, so the test and the append see the same text, and the
    // one buffer can be reused for each field in turn.
    if (!GetSummaryField(field, 4).isEmpty())
        out += QLatin1Char(' ') + field;
    if (!GetSummaryField(field, 3).isEmpty())
        out += QLatin1Char(' ') + field;
    if (level <= 2) {
        // Reads the standard tag only, so a bias known just from XMP appears in the shooting
        // summary but not in this strip.
        if (const QString* bias = FindText(GROUP_STANDARD, kTagExposureBias)) {
            QString shown;
            FormatStdExifValue(shown, kTagExposureBias, *bias);
            if (shown != QLatin1String("0.0 EV"))
                out += QLatin1Char('(') + shown + QLatin1Char(')');
        }
    }
    if (level <= 1 && !GetSummaryField(field, 10).isEmpty())
        out += QStringLiteral(" ISO-") + field;
    if (level <= 2) {
        const QString stabilisation = GetSummaryField(field, 7).trimmed();
        if (!stabilisation.isEmpty())
            out += QLatin1Char(' ') + stabilisation;
    }
    // For MakerCanon the lens part is skipped unless the model contains "eos". The match is
    // case-sensitive and accepts lowercase only.
    if (m_nMakerCode == MakerCanon && !m_strModel.contains(QLatin1String("eos")))
        return true;
    const QString four = QStringLiteral("    ");
    QString lens;
    GetSummaryField(lens, 12);
    if (!lens.isEmpty() && !lens.contains(QLatin1String("Unknown"))) {
        // Only a lens name is shortened; a lens range is added in full, whatever compactLens says.
        out += four + (compactLens ? ShortenLensName(lens) : lens);
    } else if (!GetSummaryField(field, 13).isEmpty()) {
        out += four + field;
        if (!GetSummaryField(field, 14).isEmpty())
            out += QLatin1Char(' ') + field;
    }
    return true;
}
