#include "metadata/IfdWalk.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Little-endian bytes of a TIFF block, written by hand.
class Block
{
public:
    Block& U16(std::uint16_t v)
    {
        m_bytes += char(v & 0xFF);
        m_bytes += char(v >> 8);
        return *this;
    }
    Block& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Block& Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field)
    {
        return U16(tag).U16(type).U32(count).U32(field);
    }
    Block& Bytes(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // An exact-size copy, so that a read past the end is seen by the sanitizers.
    std::vector<char> Copy() const { return {m_bytes.begin(), m_bytes.end()}; }

private:
    QByteArray m_bytes;
};

ByteReader Reader(const std::vector<char>& bytes)
{
    return ByteReader(bytes.data(), bytes.size(), kByteOrderIntel);
}

// Two entries and the link: 2 + 24 + 4 bytes, then an 8-byte value at 30.
Block TwoEntries()
{
    return Block()
        .U16(2)
        .Entry(0x100, 3, 1, 640)
        .Entry(0x10F, 2, 8, 30)
        .U32(0)
        .Bytes(QByteArray("Camera!\0", 8));
}

TEST(IfdWalk, EntriesAndTheLinkEndAtTheBlocksLastByte)
{
    const std::vector<char> whole = TwoEntries().Copy();
    const auto ifd = Ifd::At(Reader(whole), 0);
    ASSERT_TRUE(ifd);
    EXPECT_EQ(ifd->Count(), 2u);
    EXPECT_TRUE(ifd->Complete());
    EXPECT_EQ(ifd->Next(), std::optional<std::uint32_t>(0));

    // The link's last byte is the block's last: it reads; one byte less, it
    // does not, though both entries still do.
    const std::vector<char> link(whole.begin(), whole.begin() + 30);
    EXPECT_EQ(Ifd::At(Reader(link), 0)->Next(), std::optional<std::uint32_t>(0));
    const std::vector<char> noLink(whole.begin(), whole.begin() + 29);
    EXPECT_TRUE(Ifd::At(Reader(noLink), 0)->Complete());
    EXPECT_FALSE(Ifd::At(Reader(noLink), 0)->Next());

    // The second entry's last byte one short: only the first entry is read,
    // and the directory has no link.
    const std::vector<char> cut(whole.begin(), whole.begin() + 25);
    const auto partial = Ifd::At(Reader(cut), 0);
    EXPECT_EQ(partial->Count(), 2u);
    EXPECT_EQ(partial->Readable(), 1u);
    EXPECT_FALSE(partial->Next());
    unsigned seen = 0;
    for (const IfdEntry entry : *partial) {
        EXPECT_EQ(entry.tag, 0x100);
        ++seen;
    }
    EXPECT_EQ(seen, 1u);

    // A count that promises 65535 entries reads the two the block has room for.
    std::vector<char> liar = link;
    liar[0] = liar[1] = char(0xFF);
    EXPECT_EQ(Ifd::At(Reader(liar), 0)->Count(), 65535u);
    EXPECT_EQ(Ifd::At(Reader(liar), 0)->Readable(), 2u);
    EXPECT_FALSE(Ifd::At(Reader(whole), whole.size() - 1));
}

TEST(IfdWalk, ValuesLieWholeInsideTheBlockOrNotAtAll)
{
    const std::vector<char> whole = TwoEntries().Copy();
    const ByteReader block = Reader(whole);
    const auto ifd = Ifd::At(block, 0);
    const IfdEntry width = ifd->Entry(0);
    EXPECT_TRUE(width.InLine());
    EXPECT_EQ(width.Value(block)->U16(0), std::optional<std::uint16_t>(640));
    EXPECT_EQ(width.Field(block).Size(), 4u);

    const IfdEntry make = ifd->Entry(1);
    EXPECT_FALSE(make.InLine());
    const auto text = make.Value(block);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->Matches(0, "Camera!", 7));
    // The value ends at the block's last byte; one byte less, it is not read.
    const std::vector<char> cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(Ifd::At(Reader(cut), 0)->Entry(1).Value(Reader(cut)));
    // A correction counts offsets from elsewhere, modulo 2^32.
    EXPECT_TRUE(make.Value(block, 0));
    EXPECT_FALSE(make.Value(block, 0xFFFFFFFFu)) << "one byte further on";
    IfdEntry wrapped = make;
    wrapped.field = 20;
    EXPECT_EQ(wrapped.ValueAt(0xFFFFFFF6u), 30u);

    // A type without a size has no value, however small its count.
    IfdEntry unknown = width;
    unknown.type = 13 + 1;
    EXPECT_EQ(unknown.Size(), 0u);
    EXPECT_FALSE(unknown.Value(block));
}

TEST(IfdWalk, EachDirectoryOnceAndNoDeeperThanTheLimit)
{
    // A directory at 0 whose link points back at itself.
    const std::vector<char> loop = Block().U16(1).Entry(1, 3, 1, 0).U32(0).Copy();
    IfdWalk walk(Reader(loop), 1, 10);
    ASSERT_TRUE(walk.Enter(0));
    EXPECT_FALSE(walk.Enter(0)) << "entered before";

    IfdWalk shallow(Reader(loop), 1, 10);
    EXPECT_FALSE(shallow.Enter(0, 2)) << "too deep";
    EXPECT_TRUE(shallow.Enter(0, 1));

    // Two directories at most: the third is refused, whatever it is.
    const std::vector<char> three = Block().U16(0).U32(0).U16(0).U32(0).U16(0).U32(0).Copy();
    IfdWalk two(Reader(three), 0, 2);
    EXPECT_TRUE(two.Enter(0));
    EXPECT_TRUE(two.Enter(6));
    EXPECT_FALSE(two.Enter(12));
    // A count outside the block is no directory.
    IfdWalk outside(Reader(three), 0, 10);
    EXPECT_FALSE(outside.Enter(three.size() - 1));
}

} // namespace
