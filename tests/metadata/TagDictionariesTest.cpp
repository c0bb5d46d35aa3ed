/*
 * Checks the tables that give tag numbers their display labels, and the order in which standard
 * tags are shown. The first test builds a small table from its own rows at compile time. The
 * others use the fixture, which fills the dictionaries before each test, and then call one lookup
 * per kind of tag. A lookup returns an optional, so an unknown key can be told from an empty
 * label. The last test changes a label in the shared maker note table while another thread reads
 * it.
 */
#include "metadata/TagDictionaries.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/SortedRows.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

struct Row
{
    std::uint32_t key;
    const char* label;
};
// The rows are out of order, and two keys repeat: 2 within the first table, 5 across both.
// Position decides which row is the later one, so reordering these rows changes the expected
// labels.
constexpr Row kFirst[] = {{9, "nine"}, {2, "two"}, {5, "five"}, {2, "two again"}};
constexpr Row kSecond[] = {{5, "five from the second"}, {1, "one"}};

// The tables the compiler sorts: every key once, the later row of a key kept
// (within a table and across tables), found by key.
TEST(SortedRows, KeepTheLaterRowOfAKeyInKeyOrder)
{
    constexpr auto& rows = kSortedRows<kFirst, kSecond>;
    // Six rows go in. The first row of key 2 and the first row of key 5 drop out, which leaves
    // four. A wrong merge already stops the build here.
    static_assert(rows.size() == 4);
    static_assert(std::ranges::is_sorted(rows, {}, &Row::key));
    // The missing keys cover three places a search can end: 0 lies before the smallest key, 3 in a
    // gap, and 10 after the largest.
    const struct
    {
        std::uint32_t key;
        const char* label; // null: not found
    } cases[] = {{1, "one"},   {2, "two again"}, {5, "five from the second"},
                 {9, "nine"},  {0, nullptr},     {3, nullptr},
                 {10, nullptr}};
    for (const auto& c : cases) {
        const Row* row = FindSortedRow(rows, c.key);
        // Stops at the first disagreement, so in the branch below both the row and the expected
        // label are non-null.
        ASSERT_EQ(row != nullptr, c.label != nullptr) << c.key;
        if (row) {
            EXPECT_STREQ(row->label, c.label);
        }
    }
}

// InitMetadataDictionaries runs again for each test in the same process, so it has to tolerate
// repeated calls.
class TagDictionaries : public ::testing::Test
{
protected:
    void SetUp() override { InitMetadataDictionaries(); }
};

// The order is a flat list in which a zero closes each group: 101 entries less 11 zeros leave 90
// different tags.
TEST_F(TagDictionaries, DisplayOrderIsElevenClosedGroupsOfNamedTags)
{
    InitMetadataDictionaries(); // a second call must not append the order again
    const auto order = ExifDisplayOrder();
    ASSERT_EQ(order.size(), 101u);
    EXPECT_EQ(order.back(), 0u);
    int zeros = 0;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == 0) {
            ++zeros;
            // Fails for a zero at the very start and for two zeros in a row. The test of i comes
            // first, so order[i - 1] is not read at index 0.
            EXPECT_TRUE(i > 0 && order[i - 1] != 0) << "empty group at " << i;
            continue;
        }
        // insert reports false for a tag already in the set, so a tag listed in two groups fails
        // here.
        EXPECT_TRUE(seen.insert(order[i]).second) << std::hex << order[i];
        EXPECT_TRUE(ExifTagName(order[i]).has_value()) << std::hex << order[i];
    }
    EXPECT_EQ(zeros, 11);
    // Named but shown elsewhere (GPS section) or not at all.
    for (std::uint32_t tag : {0x0128u, 0x927Cu, 0x9290u, 0x9291u, 0x9292u, 0x0002u})
        EXPECT_EQ(seen.count(tag), 0u) << std::hex << tag;
    // 0xC617 sits between 0xC616 and 0xA300 in group 10.
    const auto at = std::find(order.begin(), order.end(), 0xC617u);
    // The neighbours are read through this iterator, so the test must end here if the tag is
    // missing.
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*(at - 1), 0xC616u);
    EXPECT_EQ(*(at + 1), 0xA300u);
}

// One lookup serves both the low GPS numbers and the standard tags. A label does not identify a
// tag: four different keys here share the same distance label.
TEST_F(TagDictionaries, StandardAndGpsLabels)
{
    const struct
    {
        std::uint32_t tag;
        const char* label;
    } rows[] = {
        {0x0000, "版本"},
        {0x001A, "目标距离"},
        {0x001E, "差异"},
        {0x0128, "ResolutionUnit"},
        {0x927C, "MakerNote"},
        {0x9290, "SubsecTime"},
        {0x9291, "SubsecTimeOriginal"},
        {0x9292, "SubsecTimeDigitized"},
        {0x9206, "目标距离"},
        {0x9214, "目标距离"},
        {0xA40C, "目标距离"},
        {0xC617, "CFA布局"},
        {0x9003, "照片拍摄时间"},
        {0xA405, "35mm相机等效焦距"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExifTagName(row.tag), QString::fromUtf8(row.label)) << std::hex << row.tag;
    EXPECT_FALSE(ExifTagName(0x001F).has_value());
    EXPECT_FALSE(ExifTagName(0x0103).has_value()); // a file-information key, not a standard one
}

TEST_F(TagDictionaries, FileInfoPhotoshopAndIccLabels)
{
    // Zero is an ordinary key in this table, so it cannot stand for "no key".
    EXPECT_EQ(FileInfoName(0x00), QStringLiteral("字节顺序"));
    EXPECT_EQ(FileInfoName(0x103), QStringLiteral("图像压缩"));
    EXPECT_EQ(FileInfoName(0x115), QStringLiteral("每像素采样"));
    EXPECT_FALSE(FileInfoName(0x110).has_value());
    EXPECT_EQ(PhotoshopName(0x0001), QStringLiteral("网页格式保存质量"));
    EXPECT_EQ(PhotoshopName(0x406000), QStringLiteral("JPEG图像质量"));
    EXPECT_FALSE(PhotoshopName(0x406003).has_value());
    EXPECT_EQ(IccName(0x20), QStringLiteral("PCS(配置连接空间)"));
    EXPECT_EQ(IccName(0x105), QStringLiteral("技术"));
    EXPECT_FALSE(IccName(0x106).has_value());
}

// The whole 32-bit number is the key. 0x10000002 has the label ISO, while 0x00000002, with the
// same low part, has none.
TEST_F(TagDictionaries, MakerNoteKeySetAndLabels)
{
    const struct
    {
        std::uint32_t key;
        const char* label;
    } rows[] = {
        {0x10000002, "ISO"},         {0x10091002, "快门释放总数"}, {0x100A8010, "闪光输出"},
        {0x20000006, "图像类型"},    {0x20093002, "快门释放总数"}, {0x2F000816, "原始文件名称"},
        {0x30001000, "质量"},        {0x31407001, "镜头数据"},     {0x4000B027, "镜头数据"},
        {0x50114000, "曝光模式"},    {0x62010201, "镜头型号"},     {0x70205000, "图像模式2"},
        {0x80000012, "X3FillLight"}, {0x9000F10F, "制造商"},       {0xA0023020, "图像稳定"},
        {0xB0000002, "CPU版本"},     {0xB0000003, "质量"},         {0xB000FFFF, "厂商标记版本"},
        {0x60000302, "一键白平衡"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MakerNoteName(row.key), QString::fromUtf8(row.label)) << std::hex << row.key;

    // Edges of runs in the key set: in and just outside.
    for (std::uint32_t key : {0x10000001u, 0x10000009u, 0x100A8019u, 0x2F180E02u, 0x60000104u,
                              0x70222017u, 0x8000003Cu, 0xA0023020u})
        EXPECT_TRUE(MakerNoteName(key).has_value()) << std::hex << key;
    // Several of these lie one step outside a run tested above: 0x1000000A follows 0x10000009, and
    // 0x60000103 comes just before 0x60000104.
    for (std::uint32_t key : {0x1000000Au, 0x100A801Au, 0x2F180E03u, 0x60000103u, 0x70222018u,
                              0x8000003Du, 0xB0000004u, 0xC0000001u, 0x00000002u})
        EXPECT_FALSE(MakerNoteName(key).has_value()) << std::hex << key;
}

TEST_F(TagDictionaries, RelabelIsSeenByLaterLookupsAndSafeWhileRead)
{
    // Relabelling changes existing entries only: an unknown key is refused, and the lookup below
    // shows that no entry was added for it.
    EXPECT_FALSE(RelabelMakerNoteName(0x1000000A, "x"));
    EXPECT_FALSE(MakerNoteName(0x1000000A).has_value());

    // The reader may run before the first relabel, so the label already in the dictionary has to
    // be one of these two as well.
    const char* a = "闪光A补偿";
    const char* b = "闪光组A输出";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            RelabelMakerNoteName(0x100A8017, (i & 1) ? a : b);
        stop = true;
    });
    int reads = 0;
    // The second condition forces at least one read, even if the writer finishes before this loop
    // starts.
    while (!stop || reads == 0) {
        const QString label = MakerNoteName(0x100A8017).value_or(QString());
        // A missing entry turns into an empty text above, which matches neither label and fails
        // here, as a half-written one would.
        ASSERT_TRUE(label == QString::fromUtf8(a) || label == QString::fromUtf8(b))
            << qPrintable(label);
        ++reads;
    }
    // After the join no other thread writes, so the label set next is the one the final lookup
    // must return.
    writer.join();
    ASSERT_TRUE(RelabelMakerNoteName(0x100A8017, a));
    EXPECT_EQ(MakerNoteName(0x100A8017), QStringLiteral("闪光A补偿"));
}

} // namespace
