/*
 * Turns a picture's property items into tag texts and passes its embedded blocks on to their
 * decoders. LoadFromImage drives it: one pass formats the ordinary items through FormatStandardTag
 * and sets the maker note, XMP, Photoshop and ICC items aside. Make and model are then stored, the
 * maker is detected and WalkFile parses the file itself. The items set aside come last, because
 * the maker note needs the byte order and the XMP item is weighed against the packet the walk
 * found. FormatStandardTag tries GPS, UNDEFINED and enumerated texts before it falls back to
 * FormatRawValue.
 */
#include "metadata/ExifInfo.h"

#include "metadata/FileBytes.h"
#include "metadata/MakerNoteReader.h"
#include "metadata/PropertyItems.h"
#include "metadata/TiffEnumNames.h"
#include "metadata/TiffTags.h"
#include "metadata/ValueTexts.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QIODevice>

// Reading a picture's property items and turning each standard value into its
// read-time text.

namespace {

// The values are sums of flags: 1 for reduced resolution, 2 for a page of several, 4 for a mask.
// So 5 is 4 + 1, the mask of a reduced image, and the eight rows cover each combination.
constexpr auto kNewSubfileType = ValueNames({
    {0, "Full-resolution Image"},
    {1, "Reduced-resolution image"},
    {2, "Single page of multi-page image"},
    {3, "Single page of multi-page reduced-resolution image"},
    {4, "Transparency mask"},
    {5, "Transparency mask of reduced-resolution image"},
    {6, "Transparency mask of multi-page image"},
    {7, "Transparency mask of reduced-resolution multi-page image"},
});

constexpr auto kPlanarConfiguration = ValueNames({
    {1, "Chunky"},
    {2, "Planar"},
});

constexpr auto kCfaLayout = ValueNames({
    {1, "Rectangular"},
    {2, "Even columns offset down 1/2 ro"},
    {3, "Even columns offset up 1/2 ro"},
    {4, "Even rows offset right 1/2 column"},
    {5, "Even rows offset left 1/2 column"},
});

// YCbCrSubSampling's two values, horizontal and vertical, as one value.
constexpr std::int64_t SubSampling(std::uint16_t horizontal, std::uint16_t vertical)
{
    // The horizontal factor fills the upper 16 bits and the vertical the lower, so (4, 2) becomes
    // 0x40002 and cannot be mixed up with (2, 4), which is 0x20004. Widening before the shift
    // keeps large factors from overflowing an int.
    return std::int64_t(horizontal) << 16 | vertical;
}

constexpr auto kYCbCrSubSampling = ValueNames({
    {SubSampling(4, 2), "YCbCr4:1:0 (4 2)"},
    {SubSampling(4, 1), "YCbCr4:1:1 (4 1)"},
    {SubSampling(2, 4), "YCbCr4:2:1 (2 4)"},
    {SubSampling(2, 2), "YCbCr4:2:0 (2 2)"},
    {SubSampling(2, 1), "YCbCr4:2:2 (2 1)"},
    {SubSampling(1, 4), "YCbCr4:4:1 (1 4)"},
    {SubSampling(1, 2), "YCbCr4:4:0 (1 2)"},
    {SubSampling(1, 1), "YCbCr4:4:4 (1 1)"},
});

// The letters of the GPS references.
constexpr auto kLatLongRef =
    ValueNames({{'N', "北纬"}, {'S', "南纬"}, {'E', "东经"}, {'W', "西经"}});
constexpr auto kGpsStatus = ValueNames({{'A', "步进式测量"}, {'V', "交互式测量"}});
constexpr auto kMeasureMode = ValueNames({{'2', "2维测量"}, {'3', "3维测量"}});
constexpr auto kSpeedRef = ValueNames({{'K', "km/h"}, {'M', "mph"}, {'N', "knots"}});
constexpr auto kNorthRef = ValueNames({{'T', "正北极"}, {'M', "磁场北极"}});
constexpr auto kDistanceRef = ValueNames({{'K', "公里"}, {'M', "英里"}, {'N', "Nautical Miles"}});

const std::uint8_t* Bytes(std::span<const std::byte> value)
{
    return reinterpret_cast<const std::uint8_t*>(value.data());
}

// The i-th rational of a value as numerator and denominator; false when the
// value has no such rational.
bool RationalAt(std::span<const std::byte> value, std::uint32_t i, std::uint16_t order,
                std::uint32_t& num, std::uint32_t& den)
{
    // A rational takes eight bytes, numerator first, so number 2 has its numerator at byte 16 and
    // its denominator at byte 20. The outputs are written only when both were read.
    const ByteReader r(value, order);
    const auto n = r.U32(8 * std::size_t(i));
    const auto d = r.U32(8 * std::size_t(i) + 4);
    if (!n || !d)
        return false;
    num = *n;
    den = *d;
    return true;
}

// Integer division drops the fraction: 5938/100 gives 59. A zero denominator gives 0.
std::uint32_t Quotient(std::uint32_t num, std::uint32_t den)
{
    return den ? num / den : 0;
}

// The text of a GPS tag from GPSLatitudeRef to GPSDifferential, or nothing when the table does not
// cover it.
std::optional<QString> GpsText(std::span<const std::byte> value, unsigned tag, unsigned type,
                               std::uint32_t count, std::uint16_t order, int intValue)
{
    // An empty value gives a zero letter, which none of the letter tables holds, so the lookup
    // finds nothing and the caller goes on to its other texts.
    const char letter = value.empty() ? '\0' : char(value[0]);
    const char* text = nullptr;
    switch (tag) {
    case kTagGpsLatitudeRef:
    case kTagGpsLongitudeRef:
    case kTagGpsDestLatitudeRef:
    case kTagGpsDestLongitudeRef:
        text = FindValueName(kLatLongRef, letter);
        break;
    case kTagGpsLatitude:
    case kTagGpsLongitude:
    case kTagGpsDestLatitude:
    case kTagGpsDestLongitude: {
        std::uint32_t dn = 0, dd = 0, mn = 0, md = 0, sn = 0, sd = 0;
        if (count >= 3 && RationalAt(value, 0, order, dn, dd) &&
            RationalAt(value, 1, order, mn, md) && RationalAt(value, 2, order, sn, sd)) {
            // Cameras may write decimal minutes (5938/100) or degrees; their
            // fractions carry into the next unit instead of being dropped.
            const std::uint32_t degrees = Quotient(dn, dd);
            // For 39/1, 5938/100, 0/1 the degrees are 39 and the minutes 59.38; the whole part 59
            // is kept and 0.38 × 60 gives 22.80 seconds. For 79/2 degrees the remainder 1/2 adds
            // 30 minutes to the 39 degrees.
            const double minutes =
                (dd ? double(dn % dd) / dd * 60.0 : 0.0) + (md ? double(mn) / md : 0.0);
            const auto wholeMinutes = static_cast<std::uint32_t>(minutes);
            const double seconds =
                (minutes - wholeMinutes) * 60.0 + (sd ? double(sn) / double(sd) : 0.0);
            return QString::asprintf("%u\u00B0 %u' %.2f\"", degrees, wholeMinutes, seconds);
        }
        return std::nullopt;
    }
    case kTagGpsAltitudeRef:
        if (value.empty())
            return std::nullopt;
        return QString::fromUtf8(value[0] == std::byte{0} ? "海平面以上" : "海平面以下");
    case kTagGpsTimeStamp: {
        // Each part is cut to a whole number and printed without padding, so 9/1, 5/1, 3050/100
        // reads "9:5:30".
        std::uint32_t hn = 0, hd = 0, mn = 0, md = 0, sn = 0, sd = 0;
        // Zero denominators read as 0 rather than dividing by zero.
        if (count >= 3 && RationalAt(value, 0, order, hn, hd) &&
            RationalAt(value, 1, order, mn, md) && RationalAt(value, 2, order, sn, sd))
            return QString::asprintf("%u:%u:%u", Quotient(hn, hd), Quotient(mn, md),
                                     Quotient(sn, sd));
        return std::nullopt;
    }
    case kTagGpsStatus:
        text = FindValueName(kGpsStatus, letter);
        break;
    case kTagGpsMeasureMode:
        text = FindValueName(kMeasureMode, letter);
        break;
    case kTagGpsSpeedRef:
        text = FindValueName(kSpeedRef, letter);
        break;
    case kTagGpsTrackRef:
    case kTagGpsImgDirectionRef:
    case kTagGpsDestBearingRef:
        text = FindValueName(kNorthRef, letter);
        break;
    case kTagGpsDestDistanceRef:
        text = FindValueName(kDistanceRef, letter);
        break;
    case kTagGpsDifferential:
        if (type != 2 && intValue == 0)
            text = "未校正";
        else if (type != 2 && intValue == 1)
            text = "差异校正";
        break;
    default:
        break;
    }
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// The text of an UNDEFINED value of the tags that have one; empty for others.
QString UndefinedText(std::span<const std::byte> value, unsigned tag, std::uint32_t count,
                      std::uint16_t order)
{
    const std::size_t n = std::min<std::size_t>(value.size(), count);
    const ByteReader r(value.first(n), order);
    const auto b = [&r](std::size_t i) { return r.U8(i).value_or(0); };
    switch (tag) {
    case kTagExifVersion: {
        QString s;
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 4); ++i)
            s += QChar(b(i));
        return s;
    }
    case kTagFlashpixVersion: {
        if (n < 4)
            return QString();
        // The four characters are split in the middle: "0100" becomes "V01.00".
        return QStringLiteral("V") + QChar(b(0)) + QChar(b(1)) + u'.' + QChar(b(2)) + QChar(b(3));
    }
    case kTagComponentsConfiguration: {
        QString s;
        // The components are stored as small numbers, not characters, so each is shifted to its
        // digit: bytes 1, 2, 3, 0 give "1230".
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 4); ++i)
            s += QChar(char16_t((b(i) + '0') & 0xFF));
        return s;
    }
    case kTagUserComment: {
        // A user comment opens with an eight-byte character code. A value shorter than that has
        // none, so all of it is read as text; further down, the code is skipped.
        if (n < 8)
            return DecodeCameraText(value.first(n), std::uint32_t(n));
        if (r.Matches(0, "UNICODE\0", 8)) {
            QString s;
            // The text ends at the first zero unit, and the bound leaves an odd last byte unread.
            for (std::size_t i = 8; i + 2 <= n; i += 2) {
                const char16_t c = *r.U16(i);
                if (c == 0)
                    break;
                s += QChar(c);
            }
            return s;
        }
        return DecodeCameraText(value.subspan(8, n - 8), std::uint32_t(n - 8));
    }
    case kTagFileSource:
        if (n < 1)
            return QString();
        switch (b(0)) {
        case 1:
            return QString::fromUtf8("透明片扫描");
        case 2:
            return QString::fromUtf8("反射片扫描");
        case 3:
            return QString::fromUtf8("DSC数码相机");
        default:
            return QString::fromUtf8("其他");
        }
    case kTagSceneType:
        if (n < 1)
            return QString();
        return QString::fromUtf8(b(0) == 1 ? "直接拍摄" : "未定义");
    default:
        return QString();
    }
}

// The separator of the generic text of a tag without a value text of its own.
char16_t GenericSeparator(unsigned tag)
{
    // A result of 0 means that the tag asks for no separator of its own; FormatRawValue passes it
    // on as it is.
    switch (tag) {
    case kTagWhitePoint:
    case kTagSubjectArea:
        return u',';
    case kTagDngVersion:
    case kTagDngBackwardVersion:
        return u'.';
    case kTagDefaultCropOrigin:
    case kTagDefaultCropSize:
        return u'*';
    case kTagRawDataUniqueId:
    case kTagCfaPlaneColor:
        return u'-';
    default:
        return 0;
    }
}

} // namespace

QString& CExifInfo::FormatRawValue(QString& out, std::span<const std::byte> value, unsigned tag,
                                   unsigned type, unsigned count, bool fileOrder,
                                   char16_t separator) const
{
    return FormatTiffValue(out, m_wByteOrder, value, tag, type, count, fileOrder, QChar(separator));
}

QString& CExifInfo::FormatRawValue(QString& out, const std::uint8_t* value, unsigned tag,
                                   unsigned type, unsigned count, bool fileOrder,
                                   char16_t separator) const
{
    // The caller vouches for type size x count bytes at value.
    const std::uint64_t size = std::uint64_t(TiffTypeSize(type)) * count;
    // The size was multiplied in 64 bits: 0x20000000 values of 8 bytes make 4 GiB, which would
    // wrap to 0 in 32 bits. A null pointer becomes an empty span, whatever the count says.
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(value),
                                           value ? std::size_t(size) : 0);
    return FormatRawValue(out, bytes, tag, type, count, fileOrder, separator);
}

// Writes the text into out and returns that same string; the first step that fits ends the search.
// The gps argument is needed because tag numbers alone do not tell which directory an entry came
// from. It also sets m_bHasGps, on which GetFullDump's GPS section depends.
QString& CExifInfo::FormatStandardTag(QString& out, std::span<const std::byte> value, unsigned tag,
                                      unsigned type, std::uint32_t count, bool fileOrder, bool gps)
{
    out.clear();
    // A size of 0 skips the limit below, which would otherwise divide by zero. With SHORT values,
    // a stated count of 10 over 12 bytes is cut to 6.
    const std::uint32_t typeSize = TiffTypeSize(type);
    // Never more values than the bytes hold.
    if (typeSize)
        count = std::uint32_t(std::min<std::uint64_t>(count, value.size() / typeSize));
    // Property items are passed with fileOrder false and are read as Intel order, whatever the
    // file uses.
    const std::uint16_t order = fileOrder ? m_wByteOrder : kByteOrderIntel;

    // Many writers leave out the version, so the directory itself says GPS.
    if (gps)
        m_bHasGps = true;
    // Four version bytes 2, 3, 0, 0 give "2300". With another size the text stays empty and no
    // later step is tried.
    if (gps && tag == kTagGpsVersionId) {
        if (std::uint64_t(typeSize) * count == 4 && value.size() >= 4) {
            const ByteReader r(value);
            out = QString::asprintf("%u%u%u%u", *r.U8(0), *r.U8(1), *r.U8(2), *r.U8(3));
        }
        return out;
    }

    // The integer value of the first value, read only when its bytes are there.
    int intValue = 0;
    if (typeSize && value.size() >= typeSize && type >= 1 && type <= 10)
        intValue = GetIntValue(Bytes(value), 0, int(type), count, fileOrder);

    if (gps && tag >= kTagGpsLatitudeRef && tag <= kTagGpsDifferential) {
        if (auto text = GpsText(value, tag, type, count, order, intValue)) {
            out = *text;
            return out;
        }
    }

    // UNDEFINED values end here even when their text is empty. They are opaque bytes, so a Unicode
    // comment inside is read in the file's own order, not in the order chosen above for numbers.
    if (type == 7) {
        out = UndefinedText(value, tag, count, m_wByteOrder);
        return out;
    }

    const char* text = nullptr;
    // Tells two kinds of missing text apart: an enumerated tag with an unlisted value shows "未知",
    // while a tag that is not enumerated goes on to the generic text.
    bool enumerated = true;
    switch (tag) {
    case kTagNewSubfileType:
        text = FindValueName(kNewSubfileType, intValue);
        break;
    case kTagCompression:
        text = FindValueName(kTiffCompressionNames, intValue);
        break;
    case kTagPhotometric:
        text = FindValueName(kTiffPhotometricNames, intValue);
        break;
    case kTagPlanarConfiguration:
        text = FindValueName(kPlanarConfiguration, intValue);
        break;
    case kTagYCbCrSubSampling: { // two values
        // Both factors have to be read, as intValue holds just the first. The SHORT values 2, 2
        // form the key 0x20002 and give "YCbCr4:2:0 (2 2)"; a pair not in the table falls through
        // to the generic text.
        const ByteReader r(value, order);
        std::optional<std::uint16_t> h, v;
        if (type == 3 && count >= 2) {
            h = r.U16(0);
            v = r.U16(2);
        }
        if (const char* name =
                h && v ? FindValueName(kYCbCrSubSampling, SubSampling(*h, *v)) : nullptr) {
            out = QString::fromUtf8(name);
            return out;
        }
        enumerated = false;
        break;
    }
    case kTagCfaLayout:
        text = FindValueName(kCfaLayout, intValue);
        break;
    case kTagCalibrationIlluminant1:
    case kTagCalibrationIlluminant2:
        text = FindValueName(kLightSourceNames, intValue);
        if (!text)
            text = "Other";
        break;
    case kTagXpTitle:
    case kTagXpComment:
    case kTagXpAuthor:
    case kTagXpKeywords:
    case kTagXpSubject:
        if (intValue >= 0x20 && intValue < 0x7F)
            out = QString(QChar(char16_t(intValue)));
        return out;
    default:
        enumerated = false;
        break;
    }
    if (enumerated) {
        out = QString::fromUtf8(text ? text : "未知");
        return out;
    }
    return FormatRawValue(out, value, tag, type, count, fileOrder, GenericSeparator(tag));
}

bool CExifInfo::LoadFromImage()
{
    // Cleared ahead of the early return, so a failed load leaves no old position behind;
    // WriteIptcToJpeg later uses m_nIptcSegment to find its insertion point.
    m_nIptcSegment = 0;
    m_nXmpSegment = 0;
    if (!m_pImage || !m_pImage->IsValid())
        return false;
    // The maker note is in the EXIF block's byte order; it is known here even
    // when the file walk, which also records it, does not run.
    if (m_pImage->ByteOrder())
        m_wByteOrder = m_pImage->ByteOrder();

    // These point into the image's own item list, so the list must not change before the blocks
    // are handled below. If an id occurs twice, the later item wins.
    const PropertyItem* icc = nullptr;
    const PropertyItem* makerNote = nullptr;
    const PropertyItem* xmp = nullptr;
    const PropertyItem* photoshop = nullptr;
    QString text;
    for (const PropertyItem& item : m_pImage->Items()) {
        switch (item.id) {
        case kTagIccProfile:
            icc = &item;
            continue;
        case kTagMakerNote:
            makerNote = &item;
            continue;
        case kTagXmp:
            xmp = &item;
            continue;
        case kTagPhotoshop:
            photoshop = &item;
            continue;
        default:
            break;
        }
        if (item.value.isEmpty())
            continue;
        const auto bytes = std::as_bytes(std::span(item.value.constData(), item.value.size()));
        // Property items number the GPS directory's entries 0 to 30.
        FormatStandardTag(text, bytes, item.id, item.type, item.count, false,
                          item.id <= kLastGpsTag);
        AddTagText(item.id, text);
    }

    // Under the frame delay's id the number of frames is stored, not the delays.
    if (const PropertyItem* delays = m_pImage->Find(kItemFrameDelay); delays && delays->Length())
        RecordTagText(this, GROUP_STANDARD, kItemFrameDelay, "%i", m_pImage->FrameCount());

    if (const QString* make = FindText(GROUP_STANDARD, kTagMake))
        m_strMake = make->toLower();
    if (const QString* model = FindText(GROUP_STANDARD, kTagModel))
        m_strModel = model->toLower();

    // Reset first, so a quick load, which skips both detection and the file walk, does not carry
    // over the maker of an earlier picture.
    m_nMakerCode = MakerUnknown;
    if (!m_bQuick) {
        DetectMaker();
        WalkFile();
    }

    auto bytesOf = [](const PropertyItem* item) {
        return std::as_bytes(std::span(item->value.constData(), item->value.size()));
    };
    // Handled after detection and the walk, so that the maker code and byte order are settled.
    // Unlike the standard items, the note is read in the file's byte order. With no reader
    // registered it is passed over.
    if (makerNote && makerNote->Length()) {
        if (const MakerNoteReader* notes = RegisteredMakerNoteReader())
            notes->ParseMakerNote(*this, ByteReader(bytesOf(makerNote), m_wByteOrder));
    }
    if (xmp && xmp->Length()) {
        // The walk's packet stays unless the toolkit rejects it. The same
        // bytes again would fare no better, so a packet the walk kept
        // unparsed is parsed here only when the item holds other bytes.
        const auto item = bytesOf(xmp);
        if (m_bXmpPending && QByteArrayView(reinterpret_cast<const char*>(item.data()),
                                            qsizetype(item.size())) != QByteArrayView(m_pXmpPacket))
            ParsePendingXmp();
        // The item is a fallback: it is kept only when the walk left no packet or its packet has
        // just been dropped.
        if (m_pXmpPacket.isEmpty())
            KeepXmp(item);
    }
    if (photoshop && photoshop->Length())
        WalkImageResources(bytesOf(photoshop));
    // The decoder's result is not passed on, so a profile it turns down does not make the load
    // fail.
    if (icc && icc->Length())
        DecodeIccProfile(bytesOf(icc));
    return true;
}

// Takes its bytes from the open device if there is one, else from those already in memory, else
// from the file at the path, and parses them as JPEG or TIFF. Other kinds are left alone.
void CExifInfo::WalkFile()
{
    bool jpeg = IsJpegFileName(m_strPath);
    bool tiff = !jpeg && IsTiffFileName(m_strPath);

    // Both buffers are declared out here because bytes only refers to them; inside their branches
    // they would be gone before the parsers run.
    QByteArray copy;
    CFileBytes file;
    std::span<const std::byte> bytes = m_fileBytes;
    if (m_pFile) {
        if (!m_pFile->seek(0))
            return;
        // An open file without a name (the command-line viewer's picture)
        // is walked as its first bytes say.
        if (m_strPath.isEmpty()) {
            // Peeking leaves the position at the start, so readAll still returns the whole file.
            // The TIFF marks are built with a length of 4 because they contain a zero byte, at
            // which a plain C string would end.
            const QByteArray head = m_pFile->peek(4);
            jpeg = head.startsWith("\xFF\xD8");
            tiff = head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
        }
        if (!jpeg && !tiff)
            return;
        copy = m_pFile->readAll();
        bytes = std::as_bytes(std::span(copy.constData(), std::size_t(copy.size())));
    } else if (!m_fileBytes.empty()) {
        // Read by the constructor, which took the time of the regular file
        // it read.
        if (!jpeg && !tiff)
            return;
    } else {
        // The write time is taken before the type check, so pictures that are neither JPEG nor
        // TIFF get one too.
        m_ftWrite = platform::LastWriteTime(m_strPath);
        // Only a regular file is opened again: a pipe's bytes are gone once
        // the picture has read them, and opening it would wait for a writer.
        if ((!jpeg && !tiff) || !platform::IsRegularFile(m_strPath))
            return;
        if (bytes.empty() && file.Open(m_strPath))
            bytes = file.Bytes();
    }

    // JPEG segment lengths are big-endian, hence Motorola; a TIFF file names its order in its
    // first two bytes.
    const ByteReader reader(bytes, kByteOrderMotorola);
    if (jpeg)
        ParseJpegMarkers(reader);
    else
        ParseTiffFile(reader);
}

unsigned CExifInfo::ReadDngPrivateData(std::span<const std::byte> block)
{
    // The maker code is set even when no reader is registered, in which case the result is 0. From
    // here on, maker note names are looked up under Pentax.
    m_nMakerCode = MakerPentax;
    const MakerNoteReader* notes = RegisteredMakerNoteReader();
    return notes ? notes->DecodePentaxPrivateData(*this, block) : 0;
}
