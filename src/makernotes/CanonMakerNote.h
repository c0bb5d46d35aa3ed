#pragma once

// The Canon maker-note decoder, its array decoders and the CanonRaw (CIFF)
// record decoder. Each reads an entry's value only through its bounded
// reader, so a record shorter than a field it names gives no row for that
// field, and writes rows through a small sink over the metadata object.

#include "metadata/ByteReader.h"

#include <QString>

#include <cstdint>
#include <span>

class CExifInfo;
struct MakerNoteEntry;

// What the Canon decoders read from a metadata object and write to it.
class CanonNoteSink
{
public:
    explicit CanonNoteSink(CExifInfo& info) : m_info(info) {}

    // A maker-note row (group 1); a later row under the same key replaces it.
    void Record(std::uint32_t key, const QString& text);
    void Recordf(std::uint32_t key, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // 32767 "Undefined", 0 "Normal", else "%+i".
    void RecordLevel(std::uint32_t key, std::int16_t value);
    // The generic text of a raw value, as the walker writes it for an entry
    // that no decoder claims.
    QString GenericText(std::span<const std::byte> value, unsigned tag, unsigned type,
                        unsigned count) const;
    // The integer value of an entry's first value by its TIFF type.
    int IntValue(const ByteReader& value, int type) const;

    const QString* Row(std::uint32_t key) const;
    // A text of the standard group as stored (tag 272: the Model as written).
    const QString* Standard(std::uint32_t tag) const;
    // The Model, lower-cased.
    const QString& Model() const;

    void SetLensType(std::uint16_t type);
    std::uint16_t LensType() const;

private:
    CExifInfo& m_info;
};

// The Canon EV of a signed 16-bit value: steps of 1/32 EV, where the
// fractions 12 and 20 stand for thirds (10/32 and 21/32).
float ConvertCanonEv(std::int16_t value);
// "%.1f" of seconds from 0.25001 s up (and for 0 or less), else "1/%d".
QString FormatExposureTime(float seconds);
// The signed text of an EV in halves and thirds: 0.5 "+1/2", -2/3 "-2/3".
QString CanonEvText(float ev);

// One entry of a Canon maker note; false only for tag 0x96 on a camera that is
// not an EOS 5D, whose generic row the walker then writes.
bool DecodeCanonEntry(const MakerNoteEntry& entry, CanonNoteSink& sink);

// The Canon arrays, shared by the maker note and the CanonRaw records. count
// is the number of 16-bit fields the array holds (at most its bytes allow).
void DecodeCanonCameraSettings(const ByteReader& value, std::uint32_t count, CanonNoteSink& sink);
void DecodeCanonShotInfo(const ByteReader& value, CanonNoteSink& sink);
void DecodeCanonAfInfo(const ByteReader& value, CanonNoteSink& sink);
void DecodeCanonFileInfo(const ByteReader& value, CanonNoteSink& sink);
void DecodeCanonSensorInfo(const ByteReader& value, CanonNoteSink& sink);

// One record of a CanonRaw file; false for a record tag outside the known
// list (it still gets a row naming the tag).
bool DecodeCanonRawRecord(const ByteReader& value, unsigned tag, CanonNoteSink& sink);
