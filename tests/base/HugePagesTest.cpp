#include "base/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

// A buffer grown one element at a time, past a megabyte and on: each growth
// takes a new buffer and gives the old one back, the small ones from malloc,
// the large ones mapped on their own from the start of a huge page, and every
// element stays what it was.
TEST(HugePageAllocator, AGrowingBufferKeepsItsElementsAndLargeOnesStartOnAHugePage)
{
    HugeVector<std::uint32_t> values;
    constexpr std::uint32_t kCount = 3'000'000; // 12 MB
    int large = 0;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const std::size_t room = values.capacity();
        values.push_back(i);
        if (values.capacity() != room && values.capacity() * sizeof(std::uint32_t) >= (1u << 20)) {
            ++large;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % kHugePageBytes, 0u)
                << values.capacity() << " elements";
        }
    }
    EXPECT_GE(large, 3);
    std::vector<std::uint32_t> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), expected.begin(), expected.end()));
    // Made anew and given back at once, of sizes around a megabyte and a
    // huge page; a buffer under a megabyte comes from malloc.
    for (const std::size_t count : {262'143u, 262'144u, 524'287u, 524'288u, 524'289u, 786'432u}) {
        HugeVector<std::uint32_t> buffer(count, 7);
        EXPECT_EQ(buffer.front() + buffer.back(), 14u);
        if (count * sizeof(std::uint32_t) >= (1u << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kHugePageBytes, 0u)
                << count;
        }
    }
}
