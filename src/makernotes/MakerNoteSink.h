#pragma once

// What a maker-note decoder reads from the picture's metadata object and
// writes into it: rows of the maker-note group, the note's byte order and
// maker code, the camera texts the decoders depend on, and the few values a
// note keeps for later (Nikon's deciphering key and lens type, Canon's lens
// type, Pentax's date and time words). The decoders see the object through
// this one sink, and the sink goes through the object's public face, so the
// object stays a store of rows with its readers.

#include "makernotes/MakerNoteEntry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

class CExifInfo;

class MakerNoteSink
{
public:
    explicit MakerNoteSink(CExifInfo& info) : m_info(info) {}

    // --- Rows of the maker-note group ------------------------------------
    // A later row under the same key replaces an earlier one.
    void Record(std::uint32_t key, const QString& text);
    void Recordf(std::uint32_t key, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A signed level: 32767 "Undefined", 0 "Normal", else "%+i".
    void RecordLevel(std::uint32_t key, std::int16_t value);
    // The generic row of an entry that no decoder claimed, under entry.key:
    // shown in the dump, never read as a summary field.
    void RecordGeneric(const MakerNoteEntry& entry);
    // The same for a value read outside the walker (the Olympus readers).
    void RecordGeneric(std::uint32_t key, const ByteReader& value, unsigned type,
                       std::uint32_t count);
    // The generic text of a value, in the note's byte order.
    QString GenericText(std::span<const std::byte> value, unsigned tag, unsigned type,
                        std::uint32_t count) const;
    const QString* Row(std::uint32_t key) const;
    void Erase(std::uint32_t key);
    // Names one row of this picture (key under the maker code) other than the
    // shared dictionary does; label is UTF-8.
    void Relabel(std::uint32_t key, const char* label);

    // --- The picture -----------------------------------------------------
    // A text of the standard group as stored (tag 272: the Model as written).
    const QString* Standard(std::uint32_t tag) const;
    // Make and Model, lower-cased.
    const QString& Make() const;
    const QString& Model() const;
    // The date taken as the standard rows hold it.
    QString DateTaken() const;
    // The picture file (empty when the object has no name) and whether it is
    // a camera RAW picture.
    const QString& Path() const;
    bool IsRaw() const;

    // --- The note --------------------------------------------------------
    std::uint32_t MakerCode() const;
    void SetMakerCode(std::uint32_t code);
    std::uint16_t ByteOrder() const;
    void SetByteOrder(std::uint16_t order);
    // The integer value of an entry's first value by its TIFF type, in the
    // note's byte order.
    int IntValue(const ByteReader& value, int type) const;
    int IntValue(const MakerNoteEntry& entry) const { return IntValue(entry.value, entry.type); }

    // --- What a note keeps for later ---------------------------------------
    // Nikon's deciphering key: the serial number and the shutter count.
    std::uint32_t NikonSerial() const;
    std::uint32_t NikonShutterCount() const;
    void SetNikonKey(std::uint32_t serial, std::uint32_t shutterCount);
    // Nikon's tag 0x83; none when the note has no such tag.
    std::optional<std::uint8_t> NikonLensType() const;
    void SetNikonLensType(std::uint8_t type);
    std::uint16_t CanonLensType() const;
    void SetCanonLensType(std::uint16_t type);
    // The Pentax date and time words that tag 0x5D deciphers with.
    std::uint32_t PentaxDateWord() const;
    std::uint32_t PentaxTimeWord() const;
    void SetPentaxDateWord(std::uint32_t word);
    void SetPentaxTimeWord(std::uint32_t word);

private:
    CExifInfo& m_info;
};
