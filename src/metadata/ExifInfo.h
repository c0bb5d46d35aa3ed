#pragma once

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class CIptcRecord;
class CPropertyItems;
class CXmpMeta;
class CxImageRAW;
class QIODevice;

// The groups of texts a metadata object holds. Texts recorded under GROUP_NONE,
// or under any number above GROUP_ICC, are dropped.
enum ExifGroup : unsigned
{
    GROUP_STANDARD = 0,   // TIFF, EXIF and GPS tags, key = tag number
    GROUP_MAKERNOTE = 1,  // maker-note rows, keys of the maker-note decoders
    GROUP_FILEINFO = 2,   // facts of the file structure
    GROUP_PHOTOSHOP = 3,  // Photoshop image resources, APP12 and APP14 facts
    GROUP_NONE = 4,       // dropped
    GROUP_XMPSUMMARY = 5, // XMP values under XmpSummaryKey numbers
    GROUP_ICC = 6,        // ICC profile texts
};

// The camera maker, in the top four bits so that maker-note dictionary keys
// are formed as code | key.
enum MakerCode : std::uint32_t
{
    MakerUnknown = 0,
    MakerNikon = 0x10000000,
    MakerCanon = 0x20000000,
    MakerFuji = 0x30000000,
    MakerSony = 0x40000000,
    MakerMinolta = 0x50000000,
    MakerOlympus = 0x60000000,
    MakerPentax = 0x70000000,
    MakerSigma = 0x80000000,
    MakerPanasonic = 0x90000000,
    MakerCasio = 0xA0000000,
    MakerJvc = 0xB0000000,
};

// One ordered map of texts per group, iterated in ascending key order.
using TagTextMap = std::map<std::uint32_t, QString>;

// The longest text one store entry keeps, in UTF-16 code units.
constexpr int kMaxTagTextLength = 1023;

class CExifInfo;

// The one store entry: formats the arguments with the C library's printf
// rules ("%s" takes UTF-8 text, e.g. qUtf8Printable(text); "%c" a char;
// "%i"/"%d"/"%u"/"%x" a 32-bit integer; "%f" a double) and stores the text, cut
// at kMaxTagTextLength UTF-16 units, in the group's map under key; a later text
// under the same key replaces the earlier one. A group without a map
// (GROUP_NONE, numbers above GROUP_ICC) stores nothing. A text taken from a
// picture goes in as an argument, never as the format (or through the
// overload below).
void RecordTagText(CExifInfo* info, unsigned group, std::uint32_t key, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same with the arguments in a va_list.
void RecordTagTextV(CExifInfo* info, unsigned group, std::uint32_t key, const char* format,
                    va_list args) __attribute__((format(printf, 4, 0)));
// The same with a ready text, stored as it is (cut at kMaxTagTextLength units).
void RecordTagText(CExifInfo* info, unsigned group, std::uint32_t key, const QString& text);

// Adds section rows to a dump's two parallel columns: with a title and the
// section not yet open, a title row (empty name, title as value) and a blank
// row, and the section is open; with no title (null) and the section open, the
// two blank rows that close it. Otherwise nothing.
void AddDumpSection(bool* sectionOpen, const QString* title, QStringList& names,
                    QStringList& values);

// What putting a metadata segment back into an encoded JPEG file came to.
enum class SegmentWrite
{
    Written,        // the segment was inserted
    NothingToWrite, // the picture has no such metadata; the file is unchanged
    TooLarge,       // the block does not fit one segment and was left out
    Failed,         // the bytes are not a JPEG file the segment could go into
};

// What a picture's maker note keeps for a later step of its reading: Nikon's
// deciphering key and lens type, Canon's lens type for the resolution of a
// shared lens id, and the Pentax date and time words that decipher the shot's
// time. Only the maker-note decoders read and write it, through their sink;
// the metadata object holds it so that it lasts as long as the picture's
// reading, across the notes and records that one picture may hold.
struct MakerNoteState
{
    std::uint32_t nikonSerial = 0;
    std::uint32_t nikonShutterCount = 0;
    // The lens type of the note's tag 0x83 (part of its lens key); none when
    // the note has no such tag.
    std::optional<std::uint8_t> nikonLensType;
    std::uint16_t canonLensType = 0;
    std::uint32_t pentaxDateWord = 0;
    std::uint32_t pentaxTimeWord = 0;
};

// File-name tests that choose the container walk (and, elsewhere, the JPEG-only
// paths). They work on a whole path or on a bare extension, without case.
bool IsJpegFileName(const QString& name);
bool IsTiffFileName(const QString& name);

// All metadata of one picture, turned into display texts when it is read. It is
// built once, by one of the constructors, and afterwards only read (apart from
// the cached summary and an XMP packet parsed on first use). Not thread-safe:
// one thread at a time.
class CExifInfo
{
public:
    // From a decoded picture's parts: its path, the property items of its image
    // (borrowed; the picture keeps them alive while this object is used) and its
    // RAW decoder (null for pictures not decoded from a camera RAW file).
    CExifInfo(const QString& path, const CPropertyItems* image, CxImageRAW* raw);
    // From an image and an open file (the command-line metadata viewer): the
    // property items, and the file walked as its first bytes say (JPEG or
    // TIFF), since there is no name to go by.
    CExifInfo(const CPropertyItems* image, QIODevice* file);
    // From a path alone: the property items are read from the file's bytes (no
    // pixels are decoded); bQuick skips the maker detection and the file walk.
    // A camera RAW file is identified and its records read without decoding
    // its pixels.
    CExifInfo(const QString& path, bool bQuick);
    ~CExifInfo();

    CExifInfo(const CExifInfo&) = delete;
    CExifInfo& operator=(const CExifInfo&) = delete;

    // --- Store -----------------------------------------------------------
    // The map of a group; null for GROUP_NONE and numbers above GROUP_ICC.
    TagTextMap* GroupMap(unsigned group);
    const TagTextMap* GroupMap(unsigned group) const;
    // The text under key in a group, or null.
    const QString* FindText(unsigned group, std::uint32_t key) const;

    // Store of the property-item and directory readers: key = the low 16 bits
    // of tag; group 2 when the second byte is non-zero and the file-information
    // dictionary names the key, else group 0. The text is stored unchanged.
    void AddTagText(std::uint32_t tag, const QString& text);
    // A signed level in group 1: 32767 "Undefined", 0 "Normal", else "%+i".
    void RecordLevelText(unsigned key, std::int16_t value);
    // The generic text of a raw directory value (see FormatTiffValue), in the
    // object's byte order when fileOrder is set. value must hold type size x
    // count bytes.
    QString& FormatRawValue(QString& out, const std::uint8_t* value, unsigned tag, unsigned type,
                            unsigned count, bool fileOrder, char16_t separator) const;
    // The same over the value's bytes; nothing beyond them is read.
    QString& FormatRawValue(QString& out, std::span<const std::byte> value, unsigned tag,
                            unsigned type, unsigned count, bool fileOrder,
                            char16_t separator) const;
    // TRUE when not loaded, or when the standard, maker-note and Photoshop
    // groups are all empty.
    bool IsEmpty() const;

    // --- Byte order ------------------------------------------------------
    std::uint16_t ReadUShort(const void* p) const { return ReadUShortOrdered(p, m_wByteOrder); }
    std::uint32_t ReadULong(const void* p) const { return ReadULongOrdered(p, m_wByteOrder); }

    // --- Readers ---------------------------------------------------------
    // Reads the property items of m_pImage, then (unless quick) walks the file
    // by the extension of m_strPath, then hands the maker-note, XMP, Photoshop
    // and ICC items to their readers. FALSE only when there is no readable image.
    bool LoadFromImage();
    // Reads the camera information m_pRaw's decoder left (its tag records,
    // camera values and metadata copies) and releases the records and copies
    // as it goes, so that they belong to the first object built from the
    // picture. Always TRUE.
    bool LoadFromRaw();
    // An entry of a Panasonic RAW file's main directory whose tag clashes with
    // a standard TIFF tag: recorded as a maker-note row under 0xF000 | tag.
    // TRUE when the entry was taken (then it gets no standard row).
    bool DecodePanasonicRawEntry(std::span<const std::byte> value, unsigned tag, unsigned type,
                                 std::uint32_t count);
    // Walks a JPEG file's segments up to SOS: file facts, JFIF, Adobe and Ducky
    // facts, the XMP packet, ICC profile and Photoshop resources, and the
    // segment counts before the XMP and first APP13 segments. TRUE when the
    // walk reached SOS or EOI.
    bool ParseJpegMarkers(const ByteReader& file);
    // Reads a TIFF file's first directory and its Exif directory. TRUE when the
    // first directory was walked.
    bool ParseTiffFile(const ByteReader& file);
    // Reads the byte-order word at `at`, records it and keeps it; FALSE
    // when it is missing or neither "II" nor "MM".
    bool ReadByteOrder(const ByteReader& file, std::size_t at);
    // The read-time text of one standard value. value holds the value's bytes
    // (nothing beyond them is read); count is the number of values. fileOrder:
    // the bytes are in m_wByteOrder rather than little-endian. gps: the entry
    // was read from the GPS directory (whose tag numbers are its own); such an
    // entry sets m_bHasGps.
    QString& FormatStandardTag(QString& out, std::span<const std::byte> value, unsigned tag,
                               unsigned type, std::uint32_t count, bool fileOrder,
                               bool gps = false);
    // The integer value of one directory entry (first value only): BYTE,
    // SHORT, LONG, SSHORT, SLONG, and the truncated quotient of a RATIONAL or
    // SRATIONAL (0 for a zero denominator); 0 for any other type. objectOrder
    // reads in the object's byte order, else little-endian.
    int GetIntValue(const ByteReader& value, int type, bool objectOrder = true) const;
    // The same at a pointer that holds at least the first value's bytes.
    int GetIntValue(const std::uint8_t* value, unsigned ignored, int type, unsigned count,
                    bool objectOrder) const;

    // The entries of a Pentax or Samsung DNGPrivateData block (a RAW file's
    // tag 50740) go to the Pentax maker-note decoder, and the maker becomes
    // Pentax. Entries are read only when the block holds all that its count
    // says; returns how many were handed to the decoder (none while no
    // maker-note reader is registered, MakerNoteReader.h).
    unsigned ReadDngPrivateData(std::span<const std::byte> block);

    // --- Readers of embedded blocks ----------------------------------------
    // Keeps a copy of an XMP packet (for the save path) and parses it;
    // FALSE, with neither packet nor tree kept, when it does not parse.
    bool LoadXmp(std::span<const std::byte> packet);
    // What the loaders do with a packet met in a file: LoadXmp when the packet
    // may hold a summary property (XmpMayHoldSummary). Otherwise its parse
    // would record nothing, and the toolkit's parse costs more than the rest
    // of a load, so the packet is kept as it is and parsed when first asked
    // for (HasXmp, DumpXmp); a packet the toolkit then rejects is dropped.
    void KeepXmp(std::span<const std::byte> packet);
    // Parses m_pXmpPacket and records the summary properties in group 5.
    bool ParseXmp();
    // TRUE when a packet is kept and parsed.
    bool HasXmp() const;
    // Inserts the kept packet as an APP1 segment into an encoded JPEG file,
    // behind m_nXmpSegment + 1 segments (or before SOS when the file has
    // fewer). A packet longer than one segment can hold is left out.
    SegmentWrite WriteXmpToJpeg(QByteArray& jpeg) const;

    // Reads an IPTC-IIM record; a later record replaces an earlier one.
    bool ParseIptc(std::span<const std::byte> record);
    // TRUE when the record holds at least one dataset.
    bool HasIptc() const;
    // Inserts the record as a Photoshop APP13 segment (one 8BIM resource
    // 0x0404 named "OV") into an encoded JPEG file, behind m_nIptcSegment + 1
    // segments (or before SOS). A record longer than one segment can hold is
    // left out.
    SegmentWrite WriteIptcToJpeg(QByteArray& jpeg) const;

    // Walks Photoshop image resource blocks (an APP13 segment's data, or the
    // 34377 item); every block is read only inside the given bytes. FALSE when
    // no block is found, a block is cut off, or a resource is too short.
    bool WalkImageResources(std::span<const std::byte> block);
    // One resource into group 3 (0x0404 to ParseIptc); FALSE when a resource
    // that needs a minimum size is shorter.
    bool DecodeImageResource(const ByteReader& data, std::uint16_t id);

    // The header fields and text tags of an ICC profile (from its first byte,
    // the size field) into group 6; FALSE when the CMM type is not printable
    // text. Nothing outside the given bytes is read.
    bool DecodeIccProfile(std::span<const std::byte> profile);

    // --- Dumps -------------------------------------------------------------
    // The brief property list and the full sectioned dump: rows appended to two
    // parallel columns (a blank row is an empty name with an empty value).
    void GetBriefList(QStringList& names, QStringList& values);
    void GetFullDump(QStringList& names, QStringList& values);
    // The maker-note section under a maker code: clears *sectionOpen and sets it
    // when the section's header was written; does not close the section.
    void DumpMakerNote(QStringList& names, QStringList& values, std::uint32_t makerCode,
                       bool* sectionOpen, const QString& title);
    // The IPTC section (datasets by their titles) and the XMP section (every
    // schema and property); TRUE when they wrote any row.
    bool DumpIptc(QStringList& names, QStringList& values);
    bool DumpXmp(QStringList& names, QStringList& values);

    // --- Maker detection and the shooting-information query ---------------
    // m_nMakerCode from m_strMake (lower-cased): the first of the words canon,
    // nikon, fuji, sony, minolta, olympus, epson, pentax, asahi, sigma,
    // panasonic, leica, casio, jvc, victor found in it decides; nothing changes
    // when m_strMake is empty or holds none of them.
    void DetectMaker();
    // TRUE when nothing worth showing as shooting information was read: not
    // loaded, no standard tags, or no exposure time, aperture, white balance
    // and model.
    bool IsShootingInfoEmpty();

    // --- Value texts and summary (defined by the value-text sources) -----
    QString& FormatStdExifValue(QString& out, std::uint32_t tag, const QString& stored) const;
    QString& GetDateTakenText(QString& out, bool normalize) const;
    QString& GetSummaryField(QString& out, int field);
    QString& GetShootingSummary(QString& out);
    bool GetParamStripText(int level, bool compactLens, QString& out);
    QString& GetSoftwareText(QString& out) const;

    // --- What was read -----------------------------------------------------
    // The picture's path: empty for the image-and-file constructor.
    const QString& Path() const { return m_strPath; }
    bool IsLoaded() const { return m_bLoaded; }
    // The file's last-write time, taken by a non-quick load.
    const QDateTime& LastWrite() const { return m_ftWrite; }
    // The image whose property items were read (null once unbound), and the
    // RAW decoder of a RAW picture.
    const CPropertyItems* Image() const { return m_pImage; }
    CxImageRAW* Raw() const { return m_pRaw; }
    // TRUE when the object read its own items (the path constructor).
    bool OwnsImage() const { return m_bOwnsImage; }
    // Make and Model, lower-cased as the loaders keep them.
    const QString& Make() const { return m_strMake; }
    const QString& Model() const { return m_strModel; }
    std::uint32_t MakerCode() const { return m_nMakerCode; }
    // The EXIF block's byte order, which the maker note is read in.
    std::uint16_t ByteOrder() const { return m_wByteOrder; }
    // TRUE when a GPS directory entry was met.
    bool HasGps() const { return m_bHasGps; }
    // The IPTC record, or null.
    const CIptcRecord* Iptc() const { return m_pIptc.get(); }
    // The raw XMP packet (empty when none); TRUE while a packet KeepXmp kept
    // waits for its parse.
    const QByteArray& XmpPacket() const { return m_pXmpPacket; }
    bool IsXmpPending() const { return m_bXmpPending; }
    // JPEG segments before the XMP segment and before the first APP13: where
    // a save puts the packet and the record back.
    std::uint32_t XmpSegment() const { return m_nXmpSegment; }
    std::uint32_t IptcSegment() const { return m_nIptcSegment; }
    // The extra rows of a RAW file (name, value), shown with the maker note.
    const std::vector<std::pair<QString, QString>>& ExtraRows() const { return m_vecExtra; }
    // TRUE when the maker-note row under key is the generic text of an entry
    // that no maker's decoder claimed: shown in the dump, never read as a
    // summary field.
    bool IsUnclaimedMakerKey(std::uint32_t key) const
    {
        return m_setUnclaimedMakerKeys.count(key) != 0;
    }
    // The label this picture gives a maker-note row (MakerCode | key) in place
    // of the shared dictionary's, or null.
    const QString* MakerNoteLabel(std::uint32_t key) const;

    // --- What the maker-note decoders write ---------------------------------
    // The decoders live in makernotes/, the layer above this one, and reach
    // the object through their sink (makernotes/MakerNoteSink.h), which
    // writes rows with RecordTagText and the rest here.
    // Marks the maker-note row under key as the generic text of an entry that
    // no maker's decoder claimed, or takes the mark away.
    void SetUnclaimedMakerKey(std::uint32_t key, bool unclaimed);
    // Names a maker-note row (MakerCode | key) of this picture other than the
    // shared dictionary does.
    void SetMakerNoteLabel(std::uint32_t key, const QString& label);
    // The maker a note's header names, and the byte order it is read in.
    void SetMakerCode(std::uint32_t code) { m_nMakerCode = code; }
    void SetByteOrder(std::uint16_t order) { m_wByteOrder = order; }
    // What the picture's maker note keeps for a later step of its reading.
    MakerNoteState& NoteState() { return m_noteState; }

    // --- Named changes -----------------------------------------------------
    // The same file decoded again: the property items and RAW decoder the
    // object reads from now belong to that picture (null when none).
    void Rebind(const CPropertyItems* image, CxImageRAW* raw);
    // The file was renamed; the object's texts stay.
    void SetPath(const QString& path) { m_strPath = path; }
    // The camera's Make and Model texts, kept lower-cased (DetectMaker reads
    // the make).
    void SetMakeAndModel(const QString& make, const QString& model);
    // Where a save puts the XMP packet and the IPTC record back: behind this
    // many segments (the JPEG walk counts them).
    void SetXmpSegment(std::uint32_t segments) { m_nXmpSegment = segments; }
    void SetIptcSegment(std::uint32_t segments) { m_nIptcSegment = segments; }

private:
    // Walks the file (m_pFile, the path constructor's bytes, or m_strPath) as
    // its extension says (an unnamed m_pFile: as its first bytes say):
    // ParseJpegMarkers or ParseTiffFile.
    void WalkFile();
    // Parses a packet KeepXmp kept unparsed (it records no summary row).
    void ParsePendingXmp() const;

    QString m_strPath;                        // empty for the image-and-file constructor
    QIODevice* m_pFile = nullptr;             // the open file of the image-and-file constructor
    QDateTime m_ftWrite;                      // last-write time, taken by a non-quick load
    const CPropertyItems* m_pImage = nullptr; // the image whose property items are read
    CxImageRAW* m_pRaw = nullptr;             // the RAW decoder of a RAW picture
    bool m_bLoaded = false;
    bool m_bOwnsImage = false;
    bool m_bQuick = false;
    TagTextMap m_mapStd;             // GROUP_STANDARD
    QString m_strMake;               // lower-cased by the loaders
    QString m_strModel;              // lower-cased by the loaders
    TagTextMap m_mapXmpSummary;      // GROUP_XMPSUMMARY
    std::uint32_t m_nXmpSegment = 0; // JPEG segments before the XMP segment
    // The raw XMP packet (empty when none) and its parse (null when none).
    // Both change when a packet KeepXmp kept is parsed on first use.
    mutable QByteArray m_pXmpPacket;
    mutable std::unique_ptr<CXmpMeta> m_pXmpMeta;
    mutable bool m_bXmpPending = false;   // m_pXmpPacket kept by KeepXmp, not yet parsed
    std::unique_ptr<CIptcRecord> m_pIptc; // the IPTC record, or null
    std::uint32_t m_nIptcSegment = 0;     // JPEG segments before the first APP13
    std::uint32_t m_nMakerCode = MakerUnknown;
    TagTextMap m_mapMakerNote; // GROUP_MAKERNOTE
    // Keys of m_mapMakerNote whose row is the generic text of an entry that no
    // maker's decoder claimed: shown in the dump, never read as a summary field.
    std::set<std::uint32_t> m_setUnclaimedMakerKeys;
    std::vector<std::pair<QString, QString>> m_vecExtra; // extra rows of a RAW file
    TagTextMap m_mapPhotoshop;                           // GROUP_PHOTOSHOP
    TagTextMap m_mapFileInfo;                            // GROUP_FILEINFO
    TagTextMap m_mapIcc;                                 // GROUP_ICC
    bool m_bHasGps = false;                              // a GPS directory entry was met
    QString m_strSummary;                                // cached shooting summary
    MakerNoteState m_noteState;
    std::uint16_t m_wByteOrder = kByteOrderIntel;

    // Labels of this picture's maker-note rows (MakerCode | key) that differ
    // from the shared dictionary's; the dump names a row by them first.
    std::map<std::uint32_t, QString> m_mapMakerNoteLabels;

    std::unique_ptr<CPropertyItems> m_ownedImage; // the path constructor's image
    std::span<const std::byte> m_fileBytes; // the file's bytes while the path constructor loads
};
