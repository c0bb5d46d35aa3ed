/*
 * Checks that CRawFileStream gives the same results over a file as over the same bytes in memory.
 * Both streams get the same random operations in step, and after each one the results and
 * positions must agree, with the memory stream as the reference. A second test covers a file that
 * does not exist.
 */
#include "metadata/RawFileStream.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(RawFileStream, FileBlocksReadAsTheBytesInMemory)
{
    // A file of more blocks than the stream keeps (eight of 64 KiB), with
    // text lines for gets and scanf across a block boundary; every operation
    // the decoder may call, in a random order, must give over the file what it
    // gives over the same bytes in memory.
    std::mt19937 random(7);
    // This is 20 whole blocks of 64 KiB and a part of another, so blocks have to be replaced and
    // read again, and the file does not end on a block boundary.
    QByteArray bytes(1300 * 1024 + 17, '\0');
    for (char& b : bytes)
        b = char(random());
    const QByteArray text("12345 678\nline two\n-42 x\n");
    // The boundary falls inside the first line: "12345 6" ends one block and "78" starts the next.
    const qsizetype textAt = 64 * 1024 - 7;
    bytes.replace(textAt, text.size(), text);

    TempDir dir;
    const QString path = dir.File(QStringLiteral("stream.raw"));
    ASSERT_TRUE(WriteFile(path, bytes));
    CRawFileStream file(path);
    // bytes must stay unchanged from here on, as the file holds a copy of it and this stream is
    // given a span over it.
    CRawFileStream memory(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
    ASSERT_EQ(file.valid(), 1);
    ASSERT_EQ(file.size(), memory.size());

    const auto below = [&](std::uint32_t n) { return std::uint32_t(random() % n); };
    // Larger than the biggest request: case 1 asks for less than 70000 bytes and case 5 for less
    // than 80000. Both can exceed one block.
    std::vector<char> a(80000), b(80000);
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        switch (below(7)) {
        case 0: {
            // Anywhere, before the start or past the end; often near the text.
            const int origin = int(below(3)); // SEEK_SET, SEEK_CUR, SEEK_END
            // Gives -100 to size + 99, so both ends can be overshot.
            INT64 offset = INT64(below(std::uint32_t(bytes.size()) + 200)) - 100;
            if (origin == SEEK_SET && below(3) == 0)
                offset = textAt + INT64(below(std::uint32_t(text.size())));
            // Half the time the offset moves back by the file size, so that seeks from the end or
            // the current position also land inside the file.
            if (origin != SEEK_SET)
                offset -= INT64(below(2)) * INT64(bytes.size());
            ASSERT_EQ(file.seek(offset, origin), memory.seek(offset, origin));
            break;
        }
        case 1: {
            const std::size_t size = std::size_t(1) << below(3);
            // Items are 1, 2 or 4 bytes. The division keeps the total within the buffers and can
            // give a count of 0.
            const std::size_t count = below(below(4) == 0 ? 70000 : 40) / size;
            ASSERT_EQ(file.read(a.data(), size, count), memory.read(b.data(), size, count));
            // Compares the whole requested range even after a short read, so what earlier steps
            // left in the two buffers has to match as well.
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), size * count));
            break;
        }
        case 2:
            ASSERT_EQ(file.get_char(), memory.get_char());
            break;
        case 3: {
            const int n = int(below(30));
            char* ra = file.gets(a.data(), n);
            char* rb = memory.gets(b.data(), n);
            // The streams return pointers into different buffers, so only whether they are null
            // can be compared.
            ASSERT_EQ(ra == nullptr, rb == nullptr);
            if (ra) {
                ASSERT_STREQ(ra, rb);
            }
            break;
        }
        case 4: {
            // Both start at -1, so a failed parse must leave the two variables equal too.
            int va = -1, vb = -1;
            ASSERT_EQ(file.scanf_one("%d", &va), memory.scanf_one("%d", &vb));
            ASSERT_EQ(va, vb);
            break;
        }
        case 5: {
            const std::uint64_t offset = below(std::uint32_t(bytes.size()) + 50);
            const std::size_t n = below(below(4) == 0 ? 80000 : 300);
            const std::size_t got = file.ReadAt(offset, a.data(), n);
            ASSERT_EQ(got, memory.ReadAt(offset, b.data(), n));
            ASSERT_EQ(0, std::memcmp(a.data(), b.data(), got));
            break;
        }
        default:
            ASSERT_EQ(file.eof(), memory.eof());
            break;
        }
        // Checked after every step, so a drift in position fails at the step that caused it, whose
        // number SCOPED_TRACE prints.
        ASSERT_EQ(file.tell(), memory.tell());
    }

    // The text itself, through the file's blocks.
    ASSERT_EQ(file.seek(textAt, SEEK_SET), 0);
    int number = 0;
    EXPECT_EQ(file.scanf_one("%d", &number), 1);
    // The parse stops before the space, so the next gets returns the rest of the line, which
    // crosses the block boundary.
    EXPECT_EQ(number, 12345);
    char line[32] = {};
    ASSERT_NE(file.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, " 678\n");
    ASSERT_NE(file.gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "line two\n");
}

TEST(RawFileStream, MissingFileReadsNothing)
{
    TempDir dir;
    CRawFileStream stream(dir.File(QStringLiteral("missing.nef")));
    // The constructor reports nothing itself; valid() tells of the failure, and the reads then
    // give 0, -1 or null.
    EXPECT_EQ(stream.valid(), 0);
    char buffer[8] = {};
    EXPECT_EQ(stream.read(buffer, 1, sizeof buffer), 0);
    EXPECT_EQ(stream.get_char(), -1);
    EXPECT_EQ(stream.gets(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(stream.ReadAt(0, buffer, sizeof buffer), 0u);
}

} // namespace
