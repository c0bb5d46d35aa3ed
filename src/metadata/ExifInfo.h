#pragma once

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CPropertyItems;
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
// The same with a ready text, stored as it is (cut at kMaxTagTextLength units).
void RecordTagText(CExifInfo* info, unsigned group, std::uint32_t key, const QString& text);

// Adds section rows to a dump's two parallel columns: with a title and the
// section not yet open, a title row (empty name, title as value) and a blank
// row, and the section is open; with no title (null) and the section open, the
// two blank rows that close it. Otherwise nothing.
void AddDumpSection(bool* sectionOpen, const QString* title, QStringList& names,
                    QStringList& values);

// File-name tests that choose the container walk (and, elsewhere, the JPEG-only
// paths). They work on a whole path or on a bare extension, without case.
bool IsJpegFileName(const QString& name);
bool IsTiffFileName(const QString& name);

// All metadata of one picture, turned into display texts when it is read. It is
// built once, by one of the constructors, and afterwards only read (apart from
// the cached summary). Not thread-safe: one thread at a time.
class CExifInfo
{
public:
    // From a decoded picture's parts: its path, the property items of its image
    // (borrowed; the picture keeps them alive while this object is used) and its
    // RAW decoder (null for pictures not decoded from a camera RAW file).
    CExifInfo(const QString& path, const CPropertyItems* image, CxImageRAW* raw);
    // From an image and an open file (the command-line metadata viewer): the
    // property items only, since the walk is chosen by the (empty) path.
    CExifInfo(const CPropertyItems* image, QIODevice* file);
    // From a path alone: the property items are read from the file's bytes (no
    // pixels are decoded); bQuick skips the maker detection and the file walk.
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
    // of tag; group 2 when the second byte is non-zero and the key is a
    // file-information key, else group 0. The text is stored unchanged.
    void AddTagText(std::uint32_t tag, const QString& text);
    // A signed level in group 1: 32767 "Undefined", 0 "Normal", else "%+i".
    void RecordLevelText(unsigned key, std::int16_t value);
    // The generic text of a raw directory value (see FormatTiffValue), in the
    // object's byte order when fileOrder is set. value must hold type size x
    // count bytes.
    QString& FormatRawValue(QString& out, const std::uint8_t* value, unsigned tag, unsigned type,
                            unsigned count, bool fileOrder, char16_t separator) const;
    // TRUE when not loaded, or when the standard, maker-note and Photoshop
    // groups are all empty.
    bool IsEmpty() const;

    // --- Byte order ------------------------------------------------------
    std::uint16_t ReadUShort(const void* p) const { return ReadUShortOrdered(p, m_wByteOrder); }
    std::uint32_t ReadULong(const void* p) const { return ReadULongOrdered(p, m_wByteOrder); }

    // --- Maker detection -------------------------------------------------
    // m_nMakerCode from m_strMake (lower-cased); nothing when m_strMake is empty.
    void DetectMaker();

    // --- Maker notes (defined in makernotes/) ----------------------------
    // Recognises the maker-note header and decodes the note into group 1.
    // FALSE only for a Nikon note whose own TIFF header is bad.
    bool ParseMakerNote(const std::uint8_t* data, std::uint32_t size);
    // One CanonRaw (CIFF) record of a .CRW file.
    bool DecodeCanonRawTag(const std::uint8_t* value, unsigned tag, unsigned size);
    // One Pentax maker-note entry (value = the entry's 4-byte value field).
    bool DecodePentaxMakerNote(const std::uint8_t* value, unsigned tag, unsigned type,
                               unsigned count);
    // The integer value of one directory entry (first value only).
    int GetIntValue(const std::uint8_t* value, unsigned ignored, int type, unsigned count,
                    bool objectOrder) const;

    // --- Value texts and summary (defined by the value-text sources) -----
    QString& FormatStdExifValue(QString& out, std::uint32_t tag, const QString& stored) const;
    QString& GetDateTakenText(QString& out, bool normalize) const;
    QString& GetSummaryField(QString& out, int field);
    QString& GetShootingSummary(QString& out);
    bool GetParamStripText(int level, bool compactLens, QString& out);
    QString& GetSoftwareText(QString& out) const;

    // --- Fields ----------------------------------------------------------
    QString m_strPath;                        // empty for the image-and-file constructor
    QIODevice* m_pFile = nullptr;             // the open file of the image-and-file constructor
    QDateTime m_ftWrite;                      // last-write time, taken by a non-quick load
    const CPropertyItems* m_pImage = nullptr; // the image whose property items are read
    CxImageRAW* m_pRaw = nullptr;             // the RAW decoder of a RAW picture
    bool m_bLoaded = false;
    bool m_bOwnsImage = false;
    bool m_bQuick = false;
    TagTextMap m_mapStd;              // GROUP_STANDARD
    QString m_strMake;                // lower-cased by the loaders
    QString m_strModel;               // lower-cased by the loaders
    TagTextMap m_mapXmpSummary;       // GROUP_XMPSUMMARY
    std::uint32_t m_nXmpSegment = 0;  // JPEG segments before the XMP segment
    QByteArray m_pXmpPacket;          // the raw XMP packet (empty when none)
    std::uint32_t m_nIptcSegment = 0; // JPEG segments before the first APP13
    std::uint32_t m_nMakerCode = MakerUnknown;
    TagTextMap m_mapMakerNote;                           // GROUP_MAKERNOTE
    std::vector<std::pair<QString, QString>> m_vecExtra; // extra rows of a RAW file
    TagTextMap m_mapPhotoshop;                           // GROUP_PHOTOSHOP
    TagTextMap m_mapFileInfo;                            // GROUP_FILEINFO
    TagTextMap m_mapIcc;                                 // GROUP_ICC
    bool m_bHasGps = false;                              // a GPS version entry was met
    QString m_strSummary;                                // cached shooting summary
    std::uint32_t m_nShutterCount = 0;                   // Nikon
    std::uint32_t m_nSerial = 0;                         // Nikon
    std::uint32_t m_nCanonLensType = 0;                  // Canon
    std::int32_t m_nPentaxValue1 = 0;                    // Pentax date word
    std::int32_t m_nPentaxValue2 = 0;                    // Pentax time word
    std::uint16_t m_wByteOrder = kByteOrderIntel;

private:
    std::unique_ptr<CPropertyItems> m_ownedImage; // the path constructor's image
};
