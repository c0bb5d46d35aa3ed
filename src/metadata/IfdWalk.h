#pragma once

// The one walk over TIFF directories (IFDs) of a block of bytes: a
// directory's 16-bit entry count, its 12-byte entries (tag, type, count and
// the 4-byte value field) and the 32-bit link to the next directory after
// them, read through a ByteReader in its byte order. A directory whose count
// promises more entries than the bytes after it hold gives the entries that
// are there; a walk from one directory to others (chains, sub-directories)
// enters each at most once and no deeper than its limit. The file readers,
// the maker-note walker, the RAW walk and the write-back all read their
// directories here; what an entry means stays with them.

#include "metadata/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

// One entry, as the directory holds it.
struct IfdEntry
{
    std::size_t at = 0; // the entry's first byte in the block
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // The value itself when it fits in 4 bytes, else where it stands.
    std::uint32_t field = 0;

    // Bytes of the value: type size x count in 64 bits (0 for a type without
    // a size).
    std::uint64_t Size() const { return std::uint64_t(TiffTypeSize(type)) * count; }
    bool InLine() const { return Size() <= 4; }
    // Where the value starts in the block: the field itself when it fits
    // there, else the stored offset less correction (modulo 2^32).
    std::uint64_t ValueAt(std::uint32_t correction = 0) const
    {
        return InLine() ? at + 8 : std::uint32_t(field - correction);
    }
    // The value's Size() bytes in block, or nothing for a type without a size
    // or a value that does not lie whole inside block.
    std::optional<ByteReader> Value(const ByteReader& block, std::uint32_t correction = 0) const;
    // The 4-byte value field itself.
    ByteReader Field(const ByteReader& block) const { return block.Sub(at + 8, 4); }
    // The first value of an entry of whole numbers as writers store counts,
    // sizes and directory pointers: SHORT, LONG, SLONG or IFD (an SLONG as
    // its 32 bits); nothing for another type or a value outside block.
    std::optional<std::uint32_t> Number(const ByteReader& block) const;
};

// One directory: its entries from the first one on, as many as the count says
// and the block holds.
class Ifd
{
public:
    // The directory whose count stands at countAt; nothing when the count
    // does not lie in the block.
    static std::optional<Ifd> At(const ByteReader& block, std::uint64_t countAt);
    // The entries from firstEntry on, when the count was read elsewhere.
    Ifd(const ByteReader& block, std::uint64_t firstEntry, unsigned count);

    // The count as stored, and how many of those entries lie whole in the block.
    unsigned Count() const { return m_count; }
    unsigned Readable() const { return m_readable; }
    bool Complete() const { return m_readable == m_count; }
    // Entry i, for i below Readable().
    IfdEntry Entry(unsigned i) const;
    // The first entry, and just past the last counted one (where the link stands).
    std::uint64_t First() const { return m_first; }
    std::uint64_t End() const { return m_first + 12 * std::uint64_t(m_count); }
    // The link to the next directory; nothing when the directory is not
    // complete or the link is not in the block.
    std::optional<std::uint32_t> Next() const;

    class Iterator
    {
    public:
        Iterator(const Ifd& ifd, unsigned i) : m_ifd(ifd), m_i(i) {}
        IfdEntry operator*() const { return m_ifd.Entry(m_i); }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_i != other.m_i; }

    private:
        const Ifd& m_ifd;
        unsigned m_i;
    };
    // The readable entries in order.
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_readable); }

private:
    ByteReader m_block;
    std::uint64_t m_first = 0;
    unsigned m_count = 0;
    unsigned m_readable = 0;
};

// A walk from directory to directory over one block.
class IfdWalk
{
public:
    // maxDepth: how deep directories may nest below the first (0: the first
    // level only); maxDirectories: how many the walk enters at most.
    IfdWalk(const ByteReader& block, unsigned maxDepth, unsigned maxDirectories);

    const ByteReader& Block() const { return m_block; }
    // Enters the directory whose count stands at countAt, depth levels below
    // the first: nothing when it was entered before, lies deeper than the
    // limit, the walk entered its last directory, or its count is not in the
    // block.
    std::optional<Ifd> Enter(std::uint64_t countAt, unsigned depth = 0);

private:
    ByteReader m_block;
    unsigned m_maxDepth;
    unsigned m_maxDirectories;
    std::set<std::uint64_t> m_entered;
};
