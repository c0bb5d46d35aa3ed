#pragma once

// Value texts: the neutral text of a directory entry by its TIFF type, and the
// small number formatters (fractions, F-numbers, exposure times, decimals)
// that the standard-tag display texts and the maker-note decoders share.
// Every formatter fills its output string and returns it.

#include "metadata/ByteReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

// TIFF field types.
enum TiffType : std::uint16_t
{
    kTiffByte = 1,
    kTiffAscii = 2,
    kTiffShort = 3,
    kTiffLong = 4,
    kTiffRational = 5,
    kTiffSByte = 6,
    kTiffUndefined = 7,
    kTiffSShort = 8,
    kTiffSLong = 9,
    kTiffSRational = 10,
    kTiffFloat = 11,
    kTiffDouble = 12,
};

// The integer value of a directory entry's first value, read in `order`:
// BYTE, SHORT, LONG, SSHORT, SLONG, and the quotient (truncated toward zero)
// of a RATIONAL or SRATIONAL, 0 for a zero denominator; 0 for any other type
// and for a value shorter than the type needs.
int TiffIntValue(const ByteReader& value, int type, std::uint16_t order);

// Number of values that a byte length holds (a property item carries its
// length in bytes, a directory entry its count of values); 0 for an unknown type.
std::uint32_t TiffCountFromLength(unsigned type, std::uint32_t byteLength);

// The neutral text of one entry's value by its TIFF type. `value` is every
// byte the caller has for the value: nothing beyond it is read, so a count
// larger than the bytes allow stops at the last whole value. `fileOrder`
// false reads 16- and 32-bit values little-endian (memory order); true reads
// them in `byteOrder` (0x4949 "II" little-endian, anything else big-endian).
// Only the first value is written unless `separator` is not 0; ASCII values
// never use the separator. The tag does not change the text.
QString& FormatTiffValue(QString& out, std::uint16_t byteOrder, std::span<const std::byte> value,
                         std::uint32_t tag, unsigned type, std::uint32_t count, bool fileOrder,
                         QChar separator);

// The 8-bit text of a picture: UTF-8 when valid, else Big5 (code page 950),
// else GBK (code page 936) when valid, else GBK with invalid bytes replaced.
// `count` 0 takes the text up to its zero byte; otherwise at most `count`
// bytes, ending early at a zero byte. Never reads past `bytes`.
QString DecodeCameraText(std::span<const std::byte> bytes, std::uint32_t count = 0);

// A rational text: only digits, '-' and '/' are allowed; reads "-n/d", "-n",
// "n/d" or "n" (a leading 0 reads as octal, as C's "%i" does). The
// denominator is 1 when absent. False leaves the outputs unspecified.
bool ParseRationalText(const QString& text, int* numerator, int* denominator);

// "%.1f" of 1.4142 raised to an APEX aperture value; the text itself when it
// does not parse.
QString& FormatApexAperture(QString& out, const QString& text);

// Exposure time from seconds as a rational: 1/250 -> "1/250", 3/10 -> "1/3",
// 10/1 -> "10.0"; the text itself when it does not parse.
QString& FormatExposureTime(QString& out, const QString& text);

// Exposure time from an APEX shutter-speed value: 8 -> "1/256", 0 -> "1.0".
QString& FormatApexShutter(QString& out, const QString& text);

// A comma-separated list of rationals as decimals with `decimals` places,
// rounded up from .51 of the last place (28/10 with 1 -> "2.8", 1/3 -> "0.4");
// the text unchanged when an item does not parse or there is no item.
QString& FormatRationalList(QString& out, const QString& text, int decimals);

// The digital zoom ratio: "不可用" when it does not parse, "未使用" for a
// zero numerator or denominator, else "%.1f".
QString& FormatRatioText(QString& out, const QString& text);

// The meaning of the EXIF Flash value (a decimal text).
QString& FormatFlashText(QString& out, const QString& text);

// A decimal integer at the start of a text as the C runtime's atoi reads it:
// leading white space and a sign allowed, 0 when no digits follow.
int LeadingInt(const QString& text);

// Value kinds of XMP properties: 1 to 25 name an EXIF or TIFF enumeration,
// the two largest write a list of rationals as decimals.
constexpr unsigned kXmpKindDecimal1 = 0xFFFE; // one decimal place
constexpr unsigned kXmpKindDecimal0 = 0xFFFF; // no decimal places

// The English text of an enumerated XMP value (a decimal integer text) by its
// kind; an empty text for a value outside the kind's table, a text that is not
// an integer, or an unknown kind.
QString& FormatXmpEnumValue(QString& out, unsigned kind, const QString& value);

// A lens name shortened for narrow places: the longest word before the first
// word ending in "mm", the last such word and the word after it
// ("Canon EF 24-105mm f/4L IS USM" -> "Canon 24-105mm f/4L"); the name
// unchanged when that focal word is first or last.
QString ShortenLensName(const QString& name);
