#pragma once

#include "metadata/TiffTags.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Identifiers of property items that are not plain TIFF or EXIF tags (the
// others are their tags' numbers, TiffTags.h).
constexpr std::uint32_t kItemThumbnailData = 0x501B; // IFD1 JPEG thumbnail bytes
constexpr std::uint32_t kItemFrameDelay = 0x5100;    // GIF frame delays, 1/100 s each
// The 0x50xx id under which a tag of the thumbnail directory (IFD1) is carried,
// 0 for tags that are not; and the tag of such an id, 0 for other ids.
std::uint32_t ThumbnailItemId(std::uint16_t tag);
std::uint16_t ThumbnailItemTag(std::uint32_t id);
// Items 0 to kLastGpsTag are the GPS directory's entries and only those: an
// entry of another directory with such a tag number is not made an item.

// One property item as a decoded bitmap carries it: a tag id, a TIFF type, the
// number of values and the value bytes. Multi-byte numbers (SHORT, LONG,
// RATIONAL and their signed forms, FLOAT, DOUBLE) are in little-endian order
// whatever the file's order; other types are the file's bytes.
struct PropertyItem
{
    std::uint32_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0; // number of values, not bytes
    QByteArray value;

    std::uint32_t Length() const { return std::uint32_t(value.size()); }
    const std::uint8_t* Data() const
    {
        return reinterpret_cast<const std::uint8_t*>(value.constData());
    }
};

class ByteReader;
struct IfdEntry;

// The item of a directory entry of the TIFF block, under the id given: its
// value bytes in the item's order (none when they lie outside the block).
PropertyItem PropertyItemOf(const ByteReader& tiff, std::uint32_t id, const IfdEntry& entry);

// The property items of a picture file, read from its bytes without decoding
// pixels: IFD0 and EXIF tags under their own numbers, GPS tags 0x00-0x1E, the
// IFD1 thumbnail tags under their 0x50xx ids (the JPEG thumbnail itself as
// kItemThumbnailData), a JPEG's APP2 ICC profile as kTagIccProfile and a GIF's
// frame delays as kItemFrameDelay. Also the picture's pixel size and frame
// count from its headers. The picture engine keeps one per decoded picture and
// changes its items before saving with metadata.
class CPropertyItems
{
public:
    CPropertyItems() = default;

    // Reads the items of a whole file's bytes. FALSE when the bytes are not a
    // picture format this reader knows (JPEG, TIFF, PNG, GIF, BMP, WMF); the
    // object then holds no items.
    bool Load(std::span<const std::byte> bytes);
    bool Load(const QByteArray& bytes);
    // Reads a file: mapped into memory, or read whole when it cannot be mapped.
    bool LoadFile(const QString& path);

    // TRUE after a successful Load: the bytes were a known picture format.
    bool IsValid() const { return m_bValid; }

    const std::vector<PropertyItem>& Items() const { return m_items; }
    const PropertyItem* Find(std::uint32_t id) const;
    // Replaces the item with the same id, or appends it.
    void Set(const PropertyItem& item);
    // FALSE when there was no such item.
    bool Remove(std::uint32_t id);
    // Removes every item and everything kept beside them.
    void RemoveAll();

    // What an EXIF block and a JPEG header hold beside the items, kept so that
    // a save after an edit writes it back: the maker note's offset from the
    // TIFF header (0: none; several makers count the note's own offsets from
    // there), the entries of the Interoperability directory, and the
    // Photoshop resources of the APP13 segments (without their signature).
    std::uint32_t MakerNoteOffset() const { return m_makerNoteOffset; }
    void SetMakerNoteOffset(std::uint32_t offset) { m_makerNoteOffset = offset; }
    const std::vector<PropertyItem>& InteropItems() const { return m_interop; }
    void SetInteropItems(std::vector<PropertyItem> items) { m_interop = std::move(items); }
    const QByteArray& PhotoshopResources() const { return m_photoshop; }
    void SetPhotoshopResources(const QByteArray& resources) { m_photoshop = resources; }

    // Pixel size from the picture's headers (0 x 0 when unknown).
    QSize Size() const { return m_size; }
    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }
    void SetSize(const QSize& size) { m_size = size; }
    // Frames of an animated GIF or pages of a TIFF; 1 for other pictures.
    int FrameCount() const { return m_nFrameCount; }
    // Byte order of the EXIF or TIFF block, 0 when the file has none.
    std::uint16_t ByteOrder() const { return m_wByteOrder; }
    // The EXIF thumbnail (JPEG bytes), empty when there is none.
    QByteArray Thumbnail() const;

private:
    void ReadJpeg(std::span<const std::byte> bytes);
    void ReadTiff(std::span<const std::byte> bytes, bool wholeFile);
    void ReadGif(std::span<const std::byte> bytes);

    std::vector<PropertyItem> m_items;
    std::vector<PropertyItem> m_interop;
    QByteArray m_photoshop;
    std::uint32_t m_makerNoteOffset = 0;
    QSize m_size;
    int m_nFrameCount = 1;
    std::uint16_t m_wByteOrder = 0;
    bool m_bValid = false;
};
