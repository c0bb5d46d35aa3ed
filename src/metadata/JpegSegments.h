#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The segment level of a JPEG file, for putting metadata segments back into a
// file the program has written. (Taking the XMP segment out of a file on disk
// is RemoveXmpFromJpeg in MetadataWriteBack.h.)
// Segments are walked from the SOI marker: a 2-byte marker, a 2-byte
// big-endian length that counts itself, the data.

// The signature of an XMP APP1 segment: the XMP namespace identifier and a NUL.
inline constexpr char kXmpApp1Signature[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::size_t kXmpApp1SignatureLength = 29;

// The most data one segment can hold: its length field counts itself too.
inline constexpr std::size_t kMaxJpegSegmentData = 0xFFFF - 2;

// Where a new segment goes so that `count` + 1 segments stand in front of it:
// the position after that many segments, counted from SOI. When the file's
// header ends (SOS or EOI) first, the position of that marker, so the segment
// still lands in the header. Nothing when the bytes are not a JPEG file or a
// segment is cut off.
std::optional<std::size_t> FindJpegInsertPoint(std::span<const std::byte> jpeg,
                                               std::uint32_t count);

// Inserts a segment (marker, length, data) at a position. FALSE, with the bytes
// unchanged, when the data does not fit one segment.
bool InsertJpegSegment(QByteArray& jpeg, std::size_t at, std::uint16_t marker,
                       const QByteArray& data);

// Start and end (one past the last byte) of the first XMP APP1 segment in the
// file's header; nothing when there is none or the header is damaged.
std::optional<std::pair<std::size_t, std::size_t>> FindXmpSegment(std::span<const std::byte> jpeg);
