#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Byte orders of TIFF and EXIF blocks, as the two header bytes read big-endian.
constexpr std::uint16_t kByteOrderIntel = 0x4949;    // "II", little-endian
constexpr std::uint16_t kByteOrderMotorola = 0x4D4D; // "MM", big-endian

// The 16-bit or 32-bit value at p: little-endian when order is "II", big-endian
// for any other value. The caller has checked that the bytes are there; checked
// reads go through ByteReader.
inline std::uint16_t ReadUShortOrdered(const void* p, std::uint16_t order)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (order == kByteOrderIntel)
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

inline std::uint32_t ReadULongOrdered(const void* p, std::uint16_t order)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (order == kByteOrderIntel)
        return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
               (std::uint32_t(b[3]) << 24);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

// Bytes per value of the TIFF field types 0 to 12; 0 for type 0 and for any
// type number above 12, so that such an entry has no value to read.
inline std::uint32_t TiffTypeSize(std::uint32_t type)
{
    constexpr std::uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

// Bytes of one number of a TIFF type that a change of byte order turns about
// (each half of a RATIONAL; an IFD pointer is a LONG); 1 for the byte types.
inline std::uint32_t TiffSwapUnit(std::uint32_t type)
{
    constexpr std::uint8_t kUnits[14] = {1, 1, 1, 2, 4, 4, 1, 1, 2, 4, 4, 4, 8, 4};
    return type < 14 ? kUnits[type] : 1;
}

// A window on bytes of a file with a byte order. Every read is checked here,
// once, and a read outside the window gives nothing. A sub-reader covers part
// of the window and counts its offsets from its own first byte, so a maker
// note read through one cannot reach outside its own bytes.
class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::byte> bytes, std::uint16_t order = kByteOrderMotorola)
        : m_bytes(bytes), m_order(order)
    {}
    ByteReader(const void* data, std::size_t size, std::uint16_t order = kByteOrderMotorola)
        : m_bytes(static_cast<const std::byte*>(data), data ? size : 0), m_order(order)
    {}

    std::size_t Size() const { return m_bytes.size(); }
    bool Empty() const { return m_bytes.empty(); }
    std::span<const std::byte> Bytes() const { return m_bytes; }
    const std::uint8_t* Data() const
    {
        return reinterpret_cast<const std::uint8_t*>(m_bytes.data());
    }

    std::uint16_t Order() const { return m_order; }
    void SetOrder(std::uint16_t order) { m_order = order; }
    bool IsLittleEndian() const { return m_order == kByteOrderIntel; }

    // True when n bytes from off lie inside the window. Taken in 64 bits, so
    // that a length computed as type size x count cannot wrap.
    bool Has(std::uint64_t off, std::uint64_t n) const
    {
        const std::uint64_t size = m_bytes.size();
        return n <= size && off <= size - n;
    }

    // Pointer to n bytes at off, or null when they do not fit.
    const std::uint8_t* Ptr(std::size_t off, std::size_t n) const
    {
        return Has(off, n) ? Data() + off : nullptr;
    }

    std::optional<std::uint8_t> U8(std::size_t off) const
    {
        if (!Has(off, 1))
            return std::nullopt;
        return Data()[off];
    }
    std::optional<std::uint16_t> U16(std::size_t off) const
    {
        if (!Has(off, 2))
            return std::nullopt;
        return ReadUShortOrdered(Data() + off, m_order);
    }
    std::optional<std::uint32_t> U32(std::size_t off) const
    {
        if (!Has(off, 4))
            return std::nullopt;
        return ReadULongOrdered(Data() + off, m_order);
    }
    // Big-endian reads whatever the reader's order (JPEG segment fields).
    std::optional<std::uint16_t> U16BE(std::size_t off) const
    {
        if (!Has(off, 2))
            return std::nullopt;
        return ReadUShortOrdered(Data() + off, kByteOrderMotorola);
    }
    std::optional<std::uint32_t> U32BE(std::size_t off) const
    {
        if (!Has(off, 4))
            return std::nullopt;
        return ReadULongOrdered(Data() + off, kByteOrderMotorola);
    }

    // The n bytes at off, or an empty span when they do not fit.
    std::span<const std::byte> Span(std::size_t off, std::size_t n) const
    {
        return Has(off, n) ? m_bytes.subspan(off, n) : std::span<const std::byte>{};
    }

    // True when the bytes at off equal the given ones.
    bool Matches(std::size_t off, const void* expected, std::size_t n) const
    {
        const std::uint8_t* p = Ptr(off, n);
        if (!p)
            return false;
        const auto* e = static_cast<const std::uint8_t*>(expected);
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != e[i])
                return false;
        return true;
    }

    // A reader over n bytes from off, with the same byte order; empty when
    // they do not fit.
    ByteReader Sub(std::size_t off, std::size_t n) const
    {
        return Has(off, n) ? ByteReader(m_bytes.subspan(off, n), m_order)
                           : ByteReader(std::span<const std::byte>{}, m_order);
    }
    // A reader from off to the end of this one.
    ByteReader Sub(std::size_t off) const
    {
        return off <= m_bytes.size() ? ByteReader(m_bytes.subspan(off), m_order)
                                     : ByteReader(std::span<const std::byte>{}, m_order);
    }

private:
    std::span<const std::byte> m_bytes;
    std::uint16_t m_order = kByteOrderMotorola;
};
