// The metadata of a camera RAW picture, read from what its decoder left: the
// tag records of our own walk over the file and the decoder's camera values.

#include "metadata/ExifInfo.h"
#include "metadata/MakerNoteReader.h"

#include "metadata/RawInfo.h"
#include "metadata/TiffEnumNames.h"
#include "metadata/TiffTags.h"
#include "metadata/xImageRAW.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// This is a view, not a copy: the QByteArray must stay alive and unchanged while the span is used.
// LoadFromRaw therefore releases its buffers only after the calls that read them.
std::span<const std::byte> BytesOf(const QByteArray& bytes)
{
    return std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())));
}

// Exposure and shutter times: "1/%u" below a second, else seconds.
void RecordTime(CExifInfo* info, std::uint32_t key, float seconds)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    // Adding 0.5 rounds the reciprocal to the nearest whole number: 0.004 s gives about 250.5, cut
    // to "1/250". The cap keeps the conversion to unsigned in range for extremely short times.
    // From one second up the text has one decimal, such as "2.5".
    if (seconds < 1)
        RecordTagText(info, GROUP_STANDARD, key, "1/%u",
                      unsigned(std::min(1 / double(seconds) + 0.5, 4294967295.0)));
    else
        RecordTagText(info, GROUP_STANDARD, key, "%0.1f", double(seconds));
}

// The shutter time goes under ShutterSpeedValue, whose texts are read as APEX
// values (-log2 of the time) when shown: as an APEX rational in thousandths.
void RecordShutter(CExifInfo* info, float seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    // A quarter of a second has -log2 = 2 and becomes "2000000/1000000"; two seconds become
    // "-1000000/1000000". The check above keeps zero, negative and infinite times away from the
    // logarithm.
    const long apex = std::lround(-std::log2(double(seconds)) * 1000000);
    RecordTagText(info, GROUP_STANDARD, kTagShutterSpeedValue, "%ld/1000000", apex);
}

// Zero stands for a value the decoder does not have, and writing it would put "0.0" in place of
// what a tag record supplied.
void RecordReal(CExifInfo* info, std::uint32_t key, float value)
{
    if (value != 0)
        RecordTagText(info, GROUP_STANDARD, key, "%0.1f", double(value));
}

void RecordCount(CExifInfo* info, std::uint32_t key, std::uint32_t value)
{
    if (value != 0)
        RecordTagText(info, GROUP_STANDARD, key, "%u", value);
}

void RecordString(CExifInfo* info, std::uint32_t key, const QString& text)
{
    // The decoder has no such text: the record's own value stays.
    if (!text.isEmpty())
        RecordTagText(info, GROUP_STANDARD, key, text);
}

} // namespace

// Tag records go in first and the decoder's values after them, then embedded profiles, GPS
// records, the maker note and extra text pairs. m_pRaw must be set. The source data is released
// along the way, so a second call would no longer find those parts. The result is true even if
// nothing was found.
bool CExifInfo::LoadFromRaw()
{
    CRawInfo& raw = m_pRaw->Info();

    const std::uint16_t order = raw.m_wByteOrder;
    if (order == kByteOrderIntel || order == kByteOrderMotorola) {
        m_wByteOrder = order;
        RecordTagText(this, GROUP_FILEINFO, 0, "%c%c", char(order >> 8), char(order & 0xFF));
    } else {
        std::uint16_t shown = order;
        if ((order & 0xFF) == 'M')
            shown = kByteOrderMotorola;
        else if ((order & 0xFF) == 'I')
            shown = kByteOrderIntel;
        RecordTagText(this, GROUP_FILEINFO, 0, "0x%x", unsigned(shown));
        // Later reads need a definite order, so an unrecognised mark falls back to little-endian.
        m_wByteOrder = kByteOrderIntel;
    }

    QString text;
    const MakerNoteReader* notes = RegisteredMakerNoteReader();
    if (raw.m_pExifTags) {
        // The make is needed inside the loop, where it selects the Panasonic and DNG private data
        // branches; lower case lets those comparisons use one spelling.
        m_strMake = raw.m_pszMake.toLower();
        m_strModel = raw.m_pszModel.toLower();
        for (const RawTagRecord& record : *raw.m_pExifTags) {
            const auto* value = reinterpret_cast<const std::uint8_t*>(record.pData.constData());
            // CIFF records have their own tag numbers, so they never reach the standard
            // formatting, even when no maker-note reader is registered.
            if (record.wType == RAW_TYPE_CIFF) {
                if (notes)
                    notes->DecodeCanonRawTag(*this, ByteReader(value, record.dwCount, m_wByteOrder),
                                             record.wTag);
                continue;
            }
            // A false result means the tag is not a Panasonic one, and the record continues as a
            // standard tag.
            if (m_strMake == u"panasonic" &&
                DecodePanasonicRawEntry(BytesOf(record.pData), record.wTag, record.wType,
                                        record.dwCount))
                continue;
            // For other makes this tag falls through and is formatted like the rest.
            if (record.wTag == kTagDngPrivateData) {
                if (m_strMake == u"pentax" || m_strMake == u"samsung") {
                    ReadDngPrivateData(BytesOf(record.pData));
                    continue;
                }
            }
            if (record.pData.isEmpty())
                continue;
            FormatStandardTag(text, BytesOf(record.pData), record.wTag, record.wType,
                              record.dwCount, true);
            AddTagText(record.wTag, text);
        }
        raw.FreeExifTags();
    }

    // Repeated outside the branch so that make and model are also set for a picture without tag
    // records.
    m_strMake = raw.m_pszMake.toLower();
    m_strModel = raw.m_pszModel.toLower();

    if (raw.m_tTimestamp != 0) {
        std::tm local{};
        const std::time_t time = raw.m_tTimestamp;
        char date[32];
        // The timestamp is shown in the local time zone of the machine, in the colon-separated
        // form EXIF uses for dates. If either conversion fails, no date is recorded.
        if (localtime_r(&time, &local) &&
            std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &local))
            RecordTagText(this, GROUP_STANDARD, kTagDateTimeOriginal, "%s", date);
    }

    RecordString(this, kTagMake, raw.m_pszMake);
    RecordString(this, kTagModel, raw.m_pszModel);
    RecordString(this, kTagArtist, raw.m_pszArtist);
    RecordString(this, kTagImageDescription, raw.m_pszDescription);
    // The upper bound is 2^31 - 1 as a float literal, which rounds to 2^31, so whatever passes
    // fits an int. NaN fails both comparisons.
    if (raw.m_fIsoSpeed >= 1 && raw.m_fIsoSpeed < 2147483647.0f)
        RecordTagText(this, GROUP_STANDARD, kTagIsoSpeed, "%d", int(raw.m_fIsoSpeed));
    RecordShutter(this, raw.m_fShutter);
    RecordTime(this, kTagExposureTime, raw.m_fExposureTime);
    RecordReal(this, kTagApertureValue, raw.m_fAperture);
    RecordReal(this, kTagFocalLength, raw.m_fFocalLength);
    RecordReal(this, kTagFNumber, raw.m_fFNumber);
    RecordCount(this, kTagPixelXDimension, raw.m_nRawWidth);
    RecordCount(this, kTagPixelYDimension, raw.m_nRawHeight);
    RecordCount(this, kTagRelatedImageWidth, raw.m_nThumbWidth);
    RecordCount(this, kTagRelatedImageLength, raw.m_nThumbHeight);

    if (!m_bQuick) {
        if (!raw.m_pIcc.isEmpty())
            DecodeIccProfile(BytesOf(raw.m_pIcc));
        if (!raw.m_pXmp.isEmpty())
            KeepXmp(BytesOf(raw.m_pXmp));
        if (!raw.m_pIptc.isEmpty())
            ParseIptc(BytesOf(raw.m_pIptc));
    }
    // Released outside the condition, so quick mode, which skips decoding, frees these buffers as
    // well.
    raw.m_pIcc = QByteArray();
    raw.m_pXmp = QByteArray();
    raw.m_pIptc = QByteArray();

    if (raw.m_pGpsTags) {
        for (const RawTagRecord& record : *raw.m_pGpsTags) {
            if (record.pData.isEmpty())
                continue;
            // GPS tags have a number space of their own that starts again near zero; the
            // additional true argument sets these calls apart from those for the main records.
            FormatStandardTag(text, BytesOf(record.pData), record.wTag, record.wType,
                              record.dwCount, true, true);
            AddTagText(record.wTag, text);
        }
        raw.FreeGpsTags();
    }

    // Runs after make and model have their final values and before the maker note is parsed.
    DetectMaker();

    if (!m_bQuick && !raw.m_pMakerNote.isEmpty() && notes)
        notes->ParseMakerNote(*this,
                              ByteReader(raw.m_pMakerNote.constData(),
                                         std::size_t(raw.m_pMakerNote.size()), m_wByteOrder));
    raw.m_pMakerNote = QByteArray();

    // The pairs are added behind whatever m_vecExtra already holds; quick mode leaves them out but
    // still frees them below.
    if (!m_bQuick && raw.m_pTextPairs)
        m_vecExtra.insert(m_vecExtra.end(), raw.m_pTextPairs->begin(), raw.m_pTextPairs->end());
    raw.m_pTextPairs.reset();
    return true;
}

// True means the tag is dealt with and the caller must not format it again, even if no row was
// written; false hands it back for standard formatting.
bool CExifInfo::DecodePanasonicRawEntry(std::span<const std::byte> value, unsigned tag,
                                        unsigned type, std::uint32_t count)
{
    const int v = GetIntValue(ByteReader(value), int(type));
    QString text;
    switch (tag) {
    // Taken without a row, which keeps the version from appearing as a standard tag.
    case kTagPanasonicRawVersion:
        return true;
    case kTagPanasonicSensorWidth:
    case kTagPanasonicSensorHeight:
    case kTagPanasonicSensorTopBorder:
    case kTagPanasonicSensorLeftBorder:
    case kTagPanasonicSensorBottomBorder:
    case kTagPanasonicSensorRightBorder:
    case kTagPanasonicRedBalance:
    case kTagPanasonicBlueBalance:
    case kTagPanasonicIso:
    case kTagPanasonicWbRedLevel:
    case kTagPanasonicWbGreenLevel:
    case kTagPanasonicWbBlueLevel:
    case kTagMake:
    case kTagModel:
        FormatRawValue(text, value, tag, type, count, true, 0);
        // Setting the top four bits gives these rows keys apart from the plain tag numbers: Make,
        // 0x010F, becomes 0xF10F. Orientation, 0x0112, follows the same scheme with 0xF112 below.
        RecordTagText(this, GROUP_MAKERNOTE, 0xF000 | tag, text);
        return true;
    case kTagOrientation:
        // A value without a name in the table yields no row, yet the tag still counts as handled.
        if (const char* name = FindValueName(kTiffOrientationNames, v))
            RecordTagText(this, GROUP_MAKERNOTE, 0xF112, QString::fromUtf8(name));
        return true;
    default:
        return false;
    }
}
