#include "makernotes/ValueNames.h"
#include "metadata/ValueName.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A table listing a value twice would show only the first of its names; the
// tables are built with ValueNames, which refuses them when the program is
// compiled through this check.
TEST(ValueNames, AValueListedTwiceIsFound)
{
    constexpr ValueName kTwice[] = {{1, "a"}, {3, "b"}, {2, "c"}, {3, "d"}};
    static_assert(!HasDistinctValues(kTwice));
    constexpr ValueName kOnce[] = {{1, "a"}, {3, "b"}, {2, "c"}};
    static_assert(HasDistinctValues(kOnce));
    // The signed and unsigned readings of the same bits are different values.
    constexpr ValueName kWide[] = {{-1, "minus one"}, {0xFFFFFFFF, "all bits"}, {0xFFFF, "short"}};
    static_assert(HasDistinctValues(kWide));
    EXPECT_FALSE(HasDistinctValues(kTwice));
    EXPECT_TRUE(HasDistinctValues(kWide));
}

// No lookup depends on the order of the rows: a table in any order finds
// every value it lists, and nothing else.
TEST(ValueNames, LookupFindsAValueWhereverItsRowStands)
{
    constexpr auto kUnsorted =
        ValueNames({{5, "five"}, {-2, "minus two"}, {0x20000, "wide"}, {0, "zero"}, {3, "three"}});
    const struct
    {
        std::int64_t value;
        const char* name;
    } cases[] = {{5, "five"},  {-2, "minus two"}, {0x20000, "wide"},  {0, "zero"},  {3, "three"},
                 {4, nullptr}, {2, nullptr},      {0x10000, nullptr}, {-5, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const char* found = FindValueName(kUnsorted, c.value);
        if (c.name)
            EXPECT_STREQ(found, c.name);
        else
            EXPECT_EQ(found, nullptr);
        EXPECT_EQ(ValueNameText(kUnsorted, c.value), QString::fromUtf8(c.name ? c.name : ""));
    }
    EXPECT_EQ(FindValueName({}, 0), nullptr);
    // The unsigned reading of -1 is not -1.
    EXPECT_EQ(FindValueName(kUnsorted, std::uint32_t(-2)), nullptr);
}

TEST(ValueNames, FieldsFindTheirOwnTable)
{
    static constexpr auto kFirst = ValueNames({{0, "Off"}, {1, "On"}});
    static constexpr auto kSecond = ValueNames({{0, "Low"}, {1, "High"}});
    constexpr FieldValueNames kFields[] = {{0x20001, kSecond}, {7, kFirst}};
    EXPECT_STREQ(FindFieldValueName(kFields, 7, 1), "On");
    EXPECT_STREQ(FindFieldValueName(kFields, 0x20001, 1), "High");
    EXPECT_EQ(FindFieldValueName(kFields, 0x20001, 2), nullptr);
    EXPECT_EQ(FindFieldValueName(kFields, 8, 0), nullptr) << "a field without names";
    EXPECT_TRUE(ValueNamesOf(kFields, 8).empty());
}

TEST(ValueNames, SharedNamesOfTwoStates)
{
    EXPECT_EQ(ValueNameText(OffOnNames, 0), "Off");
    EXPECT_EQ(ValueNameText(OffOnNames, 1), "On");
    EXPECT_TRUE(ValueNameText(OffOnNames, 2).isEmpty());
    EXPECT_TRUE(ValueNameText(OffOnNames, -1).isEmpty());
    EXPECT_EQ(ValueNameText(NoYesNames, 1), "Yes");
}

} // namespace
