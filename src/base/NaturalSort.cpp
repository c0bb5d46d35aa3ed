#include "base/NaturalSort.h"

#include "base/TextUtils.h"
#include "platform/Collator.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// A key is a string of numbers compared one by one. Its first part holds each
// run of digits by value and each stretch of other text by its place among
// all the texts of the names, letter case left aside; 0 ends the part. The
// second part holds the texts' places with case, the third the leading zeros
// of each number, each ended by 0.
constexpr char32_t kEnd = 0;
constexpr char32_t kTextBeforeDigits = 1;
constexpr char32_t kDigits = 2;
constexpr char32_t kTextAfterDigits = 3;

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

qsizetype RunEnd(QStringView name, qsizetype from)
{
    const bool digits = IsDigit(name[from]);
    qsizetype end = from + 1;
    while (end < name.size() && IsDigit(name[end]) == digits)
        ++end;
    return end;
}

// A stretch of text between numbers. One that a number follows is compared
// with a "0" after it: the natural comparison sets the digit against whatever
// the other name holds there.
struct Segment
{
    QString sortText;
    char32_t kind = kTextAfterDigits;
    char32_t caselessPlace = 0;
    char32_t place = 0;
};

class CSegmentTable
{
public:
    // The segment's number; the same text gives the same number.
    std::uint32_t Add(QStringView text, bool digitFollows)
    {
        auto& ids = m_ids[digitFollows ? 1 : 0];
        const std::u16string_view view(text.utf16(), static_cast<size_t>(text.size()));
        const auto [it, added] =
            ids.try_emplace(view, static_cast<std::uint32_t>(m_segments.size()));
        if (added) {
            Segment segment;
            segment.sortText = text.toString();
            if (digitFollows)
                segment.sortText += u'0';
            m_segments.push_back(std::move(segment));
        }
        return it->second;
    }

    // Gives every segment its places: in the program's comparison, and in the
    // same comparison with letter case left aside. 1 is the first place.
    void Rank()
    {
        thread_local QCollator caseless = [] {
            QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            return collator;
        }();
        for (Segment& segment : m_segments) {
            segment.kind = platform::CompareStrings(segment.sortText, u"0") < 0 ? kTextBeforeDigits
                                                                                : kTextAfterDigits;
        }
        RankBy([](const QString& a, const QString& b) { return platform::CompareStrings(a, b); },
               &Segment::place);
        RankBy([](const QString& a, const QString& b) { return caseless.compare(a, b); },
               &Segment::caselessPlace);
    }

    const Segment& operator[](std::uint32_t id) const { return m_segments[id]; }

private:
    template <typename Compare> void RankBy(Compare compare, char32_t Segment::*place)
    {
        std::vector<std::uint32_t> order(m_segments.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compare(m_segments[a].sortText, m_segments[b].sortText) < 0;
        });
        char32_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 ||
                compare(m_segments[order[i - 1]].sortText, m_segments[order[i]].sortText) != 0)
                ++rank;
            m_segments[order[i]].*place = rank;
        }
    }

    std::unordered_map<std::u16string_view, std::uint32_t> m_ids[2];
    std::vector<Segment> m_segments;
};

// The segments of every name, in the names' order, as numbers of the table.
std::vector<std::uint32_t> CollectSegments(std::span<const QString> names, CSegmentTable& table)
{
    std::vector<std::uint32_t> ids;
    ids.reserve(names.size());
    for (const QString& name : names) {
        for (qsizetype at = 0; at < name.size();) {
            const qsizetype end = RunEnd(name, at);
            if (!IsDigit(name[at]))
                ids.push_back(table.Add(QStringView(name).mid(at, end - at), end < name.size()));
            at = end;
        }
    }
    return ids;
}

// The keys of all names one after another in one buffer: no allocation per name.
class CKeyStore
{
public:
    explicit CKeyStore(size_t names) { m_starts.reserve(names + 1); }

    void Add(QStringView name, const CSegmentTable& table, const std::uint32_t*& nextId)
    {
        m_starts.push_back(m_units.size());
        m_cased.clear();
        m_zeros.clear();
        for (qsizetype at = 0; at < name.size();) {
            const qsizetype end = RunEnd(name, at);
            if (IsDigit(name[at])) {
                qsizetype first = at;
                while (first + 1 < end && name[first] == u'0')
                    ++first;
                AddNumber(name.mid(first, end - first));
                m_zeros.push_back(static_cast<char32_t>(first - at + 1));
            } else {
                const Segment& segment = table[*nextId++];
                m_units.push_back(segment.kind);
                m_units.push_back(segment.caselessPlace);
                m_cased.push_back(segment.place);
            }
            at = end;
        }
        m_units.push_back(kEnd);
        m_units.insert(m_units.end(), m_cased.begin(), m_cased.end());
        m_units.push_back(kEnd);
        m_units.insert(m_units.end(), m_zeros.begin(), m_zeros.end());
    }

    std::u32string_view operator[](size_t i) const
    {
        const size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_units.size();
        return {m_units.data() + m_starts[i], end - m_starts[i]};
    }

private:
    // By the count of its digits, then by value: two units for up to 18
    // digits, one unit a digit beyond.
    void AddNumber(QStringView digits)
    {
        m_units.push_back(kDigits);
        m_units.push_back(static_cast<char32_t>(digits.size()));
        if (digits.size() <= 18) {
            std::uint64_t value = 0;
            for (QChar digit : digits)
                value = value * 10 + (digit.unicode() - u'0');
            m_units.push_back(static_cast<char32_t>(value >> 32));
            m_units.push_back(static_cast<char32_t>(value & 0xFFFFFFFFu));
            return;
        }
        for (QChar digit : digits)
            m_units.push_back(digit.unicode());
    }

    std::vector<char32_t> m_units;
    std::vector<size_t> m_starts;
    std::vector<char32_t> m_cased;
    std::vector<char32_t> m_zeros;
};

// What the sort moves: a name's position and the start of its key, so that
// most comparisons never leave the array.
struct SortItem
{
    static constexpr size_t kHead = 6;
    std::array<char32_t, kHead> head{}; // the key's first units, 0 after its end
    std::uint32_t position = 0;
};

// Every name list of the program was once ordered by a tree of names,
// inserted one by one in the folder's order.
std::vector<std::size_t> OrderByComparison(std::span<const QString> names)
{
    struct Less
    {
        bool operator()(QStringView a, QStringView b) const { return NaturalLess(a, b); }
    };
    std::map<QStringView, std::vector<std::size_t>, Less> tree;
    for (std::size_t i = 0; i < names.size(); ++i)
        tree[names[i]].push_back(i);
    std::vector<std::size_t> order;
    order.reserve(names.size());
    for (const auto& [name, positions] : tree)
        order.insert(order.end(), positions.begin(), positions.end());
    return order;
}

} // namespace

bool NaturalLess(QStringView a, QStringView b)
{
    const int order = CompareNatural(a, b);
    if (order != 0)
        return order < 0;
    return a < b;
}

std::vector<std::size_t> NaturalOrder(std::span<const QString> names, NaturalOrderPath* path)
{
    CSegmentTable table;
    const std::vector<std::uint32_t> ids = CollectSegments(names, table);
    table.Rank();
    CKeyStore keys(names.size());
    std::vector<SortItem> items(names.size());
    const std::uint32_t* nextId = ids.data();
    for (size_t i = 0; i < names.size(); ++i) {
        keys.Add(names[i], table, nextId);
        const std::u32string_view key = keys[i];
        std::copy_n(key.begin(), std::min(key.size(), SortItem::kHead), items[i].head.begin());
        items[i].position = static_cast<std::uint32_t>(i);
    }

    // A head padded with 0 orders as the whole key does wherever the heads
    // differ: a key that ended there is the shorter one of two alike.
    std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (const int byKey = keys[a.position].compare(keys[b.position]))
            return byKey < 0;
        const QString& nameA = names[a.position];
        const QString& nameB = names[b.position];
        if (nameA != nameB)
            return nameA < nameB;
        return a.position < b.position;
    });
    std::vector<std::size_t> order(items.size());
    std::transform(items.begin(), items.end(), order.begin(),
                   [](const SortItem& item) { return std::size_t{item.position}; });

    // Sorted pair by pair in the natural order means sorted in it.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const QString& before = names[order[i - 1]];
        const QString& after = names[order[i]];
        if (before != after && !NaturalLess(before, after)) {
            if (path)
                *path = NaturalOrderPath::Comparison;
            return OrderByComparison(names);
        }
    }
    if (path)
        *path = NaturalOrderPath::Keys;
    return order;
}
