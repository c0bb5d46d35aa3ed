/*
 * Keeps the display texts of one picture's metadata in ordered maps, one per group, and starts the
 * loading that fills them. Each constructor sets the sources first (path, property items, RAW
 * decoder or open file), then runs LoadFromRaw or LoadFromImage and keeps the result in m_bLoaded.
 * RecordTagText finds a group's map through GroupMap and cuts what it stores, while AddTagText
 * writes uncut into the standard or file-information map. The emptiness tests and the maker
 * detection work on this state, so they give useful answers only after a load.
 */
#include "metadata/ExifInfo.h"

#include "base/Extensions.h"
#include "metadata/FileBytes.h"
#include "metadata/IptcRecord.h"
#include "metadata/PropertyItems.h"
#include "metadata/TagDictionaries.h"
#include "metadata/ValueTexts.h"
#include "metadata/XmpMeta.h"
#include "metadata/xImageRAW.h"

#include <QFile>
#include <QIODevice>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Cuts a text to the longest one store entry keeps, without leaving half of a
// surrogate pair at the end.
void CutToStoreLength(QString& text)
{
    if (text.size() <= kMaxTagTextLength)
        return;
    qsizetype n = kMaxTagTextLength;
    // With the limit of 1023, a pair at indexes 1022 and 1023 would lose its second half, so the
    // cut moves to 1022 units.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    text.truncate(n);
}

} // namespace

void RecordTagText(CExifInfo* info, unsigned group, std::uint32_t key, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordTagTextV(info, group, key, format, args);
    va_end(args);
}

void RecordTagTextV(CExifInfo* info, unsigned group, std::uint32_t key, const char* format,
                    va_list args)
{
    // Formatted by the C library, so numbers read exactly as printf writes
    // them; the buffer grows to the text, and the store then cuts it.
    char small[256];
    // The first vsnprintf uses up args, so the copy for a possible second pass has to be taken
    // before it.
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    QString text;
    // The returned length leaves out the terminating zero: 255 characters still fit, 256 need the
    // second pass with 257 bytes. A zero or negative result leaves text empty, and that empty text
    // is still stored.
    if (needed >= int(sizeof small)) {
        std::vector<char> large(std::size_t(needed) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = QString::fromUtf8(large.data(), needed);
    } else if (needed > 0) {
        text = QString::fromUtf8(small, needed);
    }
    va_end(again);
    // The QString overload takes the finished text, so a '%' in it is not formatted again.
    RecordTagText(info, group, key, text);
}

// Storing a maker-note row also clears its unclaimed mark, so a row meant to stay unclaimed must
// be marked after its text is recorded.
void RecordTagText(CExifInfo* info, unsigned group, std::uint32_t key, const QString& text)
{
    if (!info)
        return;
    TagTextMap* map = info->GroupMap(group);
    if (!map)
        return;
    QString& slot = (*map)[key];
    slot = text;
    CutToStoreLength(slot);
    // A decoder's row replaces a generic one under the same key.
    if (group == GROUP_MAKERNOTE)
        info->SetUnclaimedMakerKey(key, false);
}

void AddDumpSection(bool* sectionOpen, const QString* title, QStringList& names,
                    QStringList& values)
{
    if (title) {
        if (*sectionOpen)
            return;
        names << QString() << QString();
        values << *title << QString();
        *sectionOpen = true;
    } else if (*sectionOpen) {
        // The flag stays true after closing, so it has to be reset before it can open another
        // section.
        names << QString() << QString();
        values << QString() << QString();
    }
}

bool IsJpegFileName(const QString& name)
{
    // The suffixes carry no dot, which lets a bare "jpg" match as well as "photo.JPG".
    return name.endsWith(u"jpg", Qt::CaseInsensitive) ||
           name.endsWith(u"jpe", Qt::CaseInsensitive) ||
           name.endsWith(u"jpeg", Qt::CaseInsensitive) ||
           name.endsWith(u"jfif", Qt::CaseInsensitive);
}

bool IsTiffFileName(const QString& name)
{
    return name.endsWith(u"tif", Qt::CaseInsensitive) ||
           name.endsWith(u"tiff", Qt::CaseInsensitive);
}

CExifInfo::CExifInfo(const QString& path, const CPropertyItems* image, CxImageRAW* raw)
    : m_strPath(path), m_pImage(image), m_pRaw(raw)
{
    m_bLoaded = m_pRaw ? LoadFromRaw() : LoadFromImage();
}

CExifInfo::CExifInfo(const CPropertyItems* image, QIODevice* file) : m_pFile(file), m_pImage(image)
{
    m_bLoaded = LoadFromImage();
}

CExifInfo::CExifInfo(const QString& path, bool bQuick) : m_strPath(path), m_bQuick(bQuick)
{
    if (IsRawFileName(path)) {
        // The decoder's identification and our walk give the records; the
        // pixels are not needed for them.
        CxImageRAW raw;
        if (raw.LoadMetadata(path)) {
            // The decoder is a local, lent to the object only while LoadFromRaw runs; the pointer
            // is cleared before raw is destroyed. When LoadMetadata fails, m_bLoaded keeps its
            // false.
            m_pRaw = &raw;
            m_bLoaded = LoadFromRaw();
            m_pRaw = nullptr;
        }
        m_bHasGps = false;
        m_bOwnsImage = true;
        return;
    }
    // The file is read once: the property items and the container walk both
    // read the same bytes, and no pixels are decoded.
    m_ownedImage = std::make_unique<CPropertyItems>();
    m_pImage = m_ownedImage.get();
    m_bOwnsImage = true;

    const CFileBytes file(path);
    if (!m_bQuick)
        m_ftWrite = file.LastWrite();
    m_ownedImage->Load(file.Bytes());
    // A view into the local file's bytes, emptied after the load because those bytes do not
    // outlive this constructor.
    m_fileBytes = file.Bytes();
    m_bLoaded = LoadFromImage();
    m_fileBytes = {};
    m_bHasGps = false;
}

// Defined here, where the classes the header only forward-declares are complete, as the unique_ptr
// members need for deletion.
CExifInfo::~CExifInfo() = default;

TagTextMap* CExifInfo::GroupMap(unsigned group)
{
    switch (group) {
    case GROUP_STANDARD:
        return &m_mapStd;
    case GROUP_MAKERNOTE:
        return &m_mapMakerNote;
    case GROUP_FILEINFO:
        return &m_mapFileInfo;
    case GROUP_PHOTOSHOP:
        return &m_mapPhotoshop;
    case GROUP_XMPSUMMARY:
        return &m_mapXmpSummary;
    case GROUP_ICC:
        return &m_mapIcc;
    default:
        return nullptr;
    }
}

const TagTextMap* CExifInfo::GroupMap(unsigned group) const
{
    // The cast is harmless because the other overload only picks a member's address, and the
    // result is const again.
    return const_cast<CExifInfo*>(this)->GroupMap(group);
}

const QString* CExifInfo::FindText(unsigned group, std::uint32_t key) const
{
    const TagTextMap* map = GroupMap(group);
    if (!map)
        return nullptr;
    // Uses find rather than [], so that asking for a missing key does not add an empty row.
    auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

void CExifInfo::AddTagText(std::uint32_t tag, const QString& text)
{
    // Header values that the file-information dictionary names (BitsPerSample,
    // Compression, PhotometricInterpretation, SamplesPerPixel) are facts of
    // the file rather than of the shot.
    const std::uint32_t key = tag & 0xFFFF;
    // Keys below 0x100, where the GPS tag numbers lie, go to the standard map even if the
    // dictionary names them. BitsPerSample, 0x0102, has a non-zero second byte and a dictionary
    // name, so it goes to the file information.
    const bool fileInfo = (key & 0xFF00) != 0 && FileInfoName(key).has_value();
    (fileInfo ? m_mapFileInfo : m_mapStd)[key] = text;
}

void CExifInfo::RecordLevelText(unsigned key, std::int16_t value)
{
    if (value == 32767)
        RecordTagText(this, GROUP_MAKERNOTE, key, QStringLiteral("Undefined"));
    else if (value == 0)
        RecordTagText(this, GROUP_MAKERNOTE, key, QStringLiteral("Normal"));
    else
        RecordTagText(this, GROUP_MAKERNOTE, key, "%+i", int(value));
}

const QString* CExifInfo::MakerNoteLabel(std::uint32_t key) const
{
    const auto it = m_mapMakerNoteLabels.find(key);
    return it == m_mapMakerNoteLabels.end() ? nullptr : &it->second;
}

void CExifInfo::SetUnclaimedMakerKey(std::uint32_t key, bool unclaimed)
{
    if (unclaimed)
        m_setUnclaimedMakerKeys.insert(key);
    else
        m_setUnclaimedMakerKeys.erase(key);
}

void CExifInfo::SetMakerNoteLabel(std::uint32_t key, const QString& label)
{
    m_mapMakerNoteLabels[key] = label;
}

int CExifInfo::GetIntValue(const ByteReader& value, int type, bool objectOrder) const
{
    return TiffIntValue(value, type, objectOrder ? m_wByteOrder : kByteOrderIntel);
}

int CExifInfo::GetIntValue(const std::uint8_t* value, unsigned, int type, unsigned,
                           bool objectOrder) const
{
    // Callers hand over a whole directory value; its first value is what is read.
    const std::size_t size = value ? TiffTypeSize(std::uint32_t(type)) : 0;
    // A null value gets here with size 0, so the reader covers no bytes.
    return GetIntValue(ByteReader(value, size), type, objectOrder);
}

void CExifInfo::Rebind(const CPropertyItems* image, CxImageRAW* raw)
{
    // Only the borrowed pointers change; texts already read stay, and an image the object owns
    // lives on in m_ownedImage.
    m_pImage = image;
    m_pRaw = raw;
}

void CExifInfo::SetMakeAndModel(const QString& make, const QString& model)
{
    // DetectMaker compares case-sensitively against lower-case words, so it relies on this
    // lowering.
    m_strMake = make.toLower();
    m_strModel = model.toLower();
}

bool CExifInfo::IsEmpty() const
{
    if (!m_bLoaded)
        return true;
    // File facts, XMP summary and ICC texts do not count: a picture holding only those is still
    // empty.
    return m_mapStd.empty() && m_mapMakerNote.empty() && m_mapPhotoshop.empty();
}

void CExifInfo::DetectMaker()
{
    // Without a make, a code already set, for example through SetMakerCode, is kept.
    if (m_strMake.isEmpty())
        return;
    struct MakerWord
    {
        const char16_t* word;
        ::MakerCode code;
    };
    static constexpr MakerWord kWords[] = {
        {u"canon", MakerCanon},         {u"nikon", MakerNikon},
        {u"fuji", MakerFuji},           {u"sony", MakerSony},
        {u"minolta", MakerMinolta},     {u"olympus", MakerOlympus},
        {u"epson", MakerOlympus},       {u"pentax", MakerPentax},
        {u"asahi", MakerPentax},        {u"sigma", MakerSigma},
        {u"panasonic", MakerPanasonic}, {u"leica", MakerPanasonic},
        {u"casio", MakerCasio},         {u"jvc", MakerJvc},
        {u"victor", MakerJvc},
    };
    for (const MakerWord& w : kWords) {
        // A match anywhere in the make is enough: "nikon corporation" gives MakerNikon. Several
        // words share a code, so "epson" gives MakerOlympus.
        if (m_strMake.contains(QStringView(w.word), Qt::CaseSensitive)) {
            m_nMakerCode = w.code;
            return;
        }
    }
}

bool CExifInfo::IsShootingInfoEmpty()
{
    if (!m_bLoaded || m_mapStd.empty())
        return true;
    QString field;
    // One non-empty field ends the search; when all three are empty, a model name alone still
    // makes the information worth showing.
    for (int number : {3, 4, 9})
        if (!GetSummaryField(field, number).isEmpty())
            return false;
    return m_strModel.isEmpty();
}
