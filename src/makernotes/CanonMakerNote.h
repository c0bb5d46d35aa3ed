#pragma once

// The Canon maker-note decoder, its array decoders and the CanonRaw (CIFF)
// record decoder (MakerNoteDecoders.h names the entry points). Each reads an
// entry's value only through its bounded reader, so a record shorter than a
// field it names gives no row for that field.

#include "metadata/ByteReader.h"

#include <QString>

#include <cstdint>

class MakerNoteSink;

// The Canon EV of a signed 16-bit value: steps of 1/32 EV, where the
// fractions 12 and 20 stand for thirds (10/32 and 21/32).
float ConvertCanonEv(std::int16_t value);
// "%.1f" of seconds from 0.25001 s up (and for 0 or less), else "1/%d".
QString FormatExposureTime(float seconds);
// The signed text of an EV in halves and thirds: 0.5 "+1/2", -2/3 "-2/3".
QString CanonEvText(float ev);

// The Canon arrays, shared by the maker note and the CanonRaw records. count
// is the number of 16-bit fields the array holds (at most its bytes allow).
void DecodeCanonCameraSettings(const ByteReader& value, std::uint32_t count, MakerNoteSink& sink);
void DecodeCanonShotInfo(const ByteReader& value, MakerNoteSink& sink);
void DecodeCanonAfInfo(const ByteReader& value, MakerNoteSink& sink);
void DecodeCanonFileInfo(const ByteReader& value, MakerNoteSink& sink);
void DecodeCanonSensorInfo(const ByteReader& value, MakerNoteSink& sink);
