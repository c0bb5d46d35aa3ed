/*
 * Turns directory offsets into bounded entries and values. A walk admits an offset, the directory
 * there clamps its stored count to the entries that fit, and each entry then finds its value
 * inside the same block. Bounds are tested before bytes are read, so damaged input gives nothing
 * or fewer entries.
 */
#include "metadata/IfdWalk.h"

#include <algorithm>

std::optional<ByteReader> IfdEntry::Value(const ByteReader& block, std::uint32_t correction) const
{
    const std::uint64_t size = Size();
    if (size == 0)
        return std::nullopt;
    const std::uint64_t at = ValueAt(correction);
    if (!block.Has(at, size))
        return std::nullopt;
    return block.Sub(std::size_t(at), std::size_t(size));
}

std::optional<std::uint32_t> IfdEntry::Number(const ByteReader& block) const
{
    // An IFD value is a LONG by another name; the type table gives it no size.
    if (type == 13)
        return count ? block.U32(at + 8) : std::nullopt;
    if (type != 3 && type != 4 && type != 9)
        return std::nullopt;
    const auto value = Value(block);
    if (!value)
        return std::nullopt;
    // A SHORT fills only the first two bytes of the field: big-endian 00 03 00 00 is 3 here but
    // 0x30000 as a LONG.
    if (type == 3)
        return value->U16(0);
    return value->U32(0);
}

std::optional<Ifd> Ifd::At(const ByteReader& block, std::uint64_t countAt)
{
    if (!block.Has(countAt, 2))
        return std::nullopt;
    return Ifd(block, countAt + 2, *block.U16(std::size_t(countAt)));
}

Ifd::Ifd(const ByteReader& block, std::uint64_t firstEntry, unsigned count)
    : m_block(block), m_first(firstEntry), m_count(count & 0xFFFF)
{
    // Only the entries that lie whole in the block: the count is the file's.
    const std::uint64_t size = block.Size();
    // With 100 bytes and the first entry at 10, room is 90 / 12 = 7, so a count of 9 leaves 7
    // readable and the directory incomplete.
    const std::uint64_t room = firstEntry < size ? (size - firstEntry) / 12 : 0;
    m_readable = unsigned(std::min<std::uint64_t>(m_count, room));
}

IfdEntry Ifd::Entry(unsigned i) const
{
    IfdEntry entry;
    entry.at = std::size_t(m_first + 12 * std::uint64_t(i));
    // Past the readable entries only the position is set; below, the clamp makes the unchecked
    // reads valid.
    if (i >= m_readable)
        return entry;
    entry.tag = *m_block.U16(entry.at);
    entry.type = *m_block.U16(entry.at + 2);
    entry.count = *m_block.U32(entry.at + 4);
    entry.field = *m_block.U32(entry.at + 8);
    return entry;
}

std::optional<std::uint32_t> Ifd::Next() const
{
    if (!Complete() || !m_block.Has(End(), 4))
        return std::nullopt;
    return m_block.U32(std::size_t(End()));
}

IfdWalk::IfdWalk(const ByteReader& block, unsigned maxDepth, unsigned maxDirectories)
    : m_block(block), m_maxDepth(maxDepth), m_maxDirectories(maxDirectories)
{}

std::optional<Ifd> IfdWalk::Enter(std::uint64_t countAt, unsigned depth)
{
    // The limits come first, so a refused offset is not recorded. An admitted one uses up a place
    // even if its count proves unreadable.
    if (depth > m_maxDepth || m_entered.size() >= m_maxDirectories ||
        !m_entered.insert(countAt).second)
        return std::nullopt;
    return Ifd::At(m_block, countAt);
}
