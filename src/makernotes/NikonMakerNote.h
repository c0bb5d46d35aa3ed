#pragma once

// The Nikon maker-note decoders: the tag decoder, the two enciphered blocks
// (lens data, shot information) and the lens table they name lenses from.
// They read a note only through the entry's bounded reader and write rows
// only through the sink, so the metadata object stays a store.

#include "metadata/ByteReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class CExifInfo;
struct MakerNoteEntry;

// What one note's decoding reads from and writes to its metadata object: the
// rows, the per-object labels, the byte order and model, and the note's own
// state (serial number, shutter count, lens type).
class NikonNoteSink
{
public:
    explicit NikonNoteSink(CExifInfo& info) : m_info(info) {}

    void Record(std::uint32_t key, const QString& text);
    void Record(std::uint32_t key, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Names one row of this picture other than the dictionary does.
    void Relabel(std::uint32_t key, const char* label);

    std::uint16_t ByteOrder() const;
    const QString& Model() const;
    std::uint32_t Serial() const;
    std::uint32_t ShutterCount() const;
    // Tag 0x83 of this note; none when the note has no such tag.
    std::optional<std::uint8_t> LensType() const;
    void SetLensType(std::uint8_t type);
    // The entry's integer value (first value only), in the note's byte order.
    int IntValue(const MakerNoteEntry& entry) const;

private:
    CExifInfo& m_info;
};

// One entry of a Nikon note: true when it is dealt with. False with
// entry.mayDefer still set asks for the generic row; false with it cleared
// asks for the entry to be decoded again once the deciphering key is known.
bool DecodeNikonEntry(MakerNoteEntry& entry, NikonNoteSink& sink);

// The two enciphered blocks: tag 0x98 (lens data) and tag 0x91 (shot
// information). While firstPass is set an enciphered block records its
// version only and clears firstPass; otherwise it is deciphered from a
// private copy (the note's own bytes are never changed).
void DecodeNikonLensData(const ByteReader& value, bool& firstPass, NikonNoteSink& sink);
void DecodeNikonShotInfo(const ByteReader& value, bool& firstPass, NikonNoteSink& sink);

// Deciphers `length` bytes from `start` in place; nothing when they do not
// all lie in the buffer. The same call again restores the bytes.
void NikonDecrypt(std::span<std::uint8_t> buffer, std::uint8_t serialKey,
                  std::uint32_t shutterCount, std::size_t start, std::size_t length);

// The name of a lens key ("%02X %02X ... %02X" of the seven lens bytes and
// the lens type), or null when the table has none.
const QString* FindNikonLens(const QString& key);

// Value texts of the tag table.
QString NikonEvText(float v);
QString NikonAdjustText(const char* zeroText, const char* format, std::uint8_t raw);
QString NikonRetouchName(int v);
