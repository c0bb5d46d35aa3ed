#include "base/NaturalSort.h"

#include "base/TextUtils.h"
#include "platform/Collator.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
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
using Key = std::u32string;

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

Key MakeKey(QStringView name, const CSegmentTable& table, const std::uint32_t*& nextId)
{
    Key key;
    key.reserve(static_cast<size_t>(name.size()) + 8);
    Key cased;
    Key zeros;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype end = RunEnd(name, at);
        if (IsDigit(name[at])) {
            qsizetype first = at;
            while (first + 1 < end && name[first] == u'0')
                ++first;
            key += kDigits;
            key += static_cast<char32_t>(end - first);
            for (qsizetype i = first; i < end; ++i)
                key += name[i].unicode();
            zeros += static_cast<char32_t>(first - at + 1);
        } else {
            const Segment& segment = table[*nextId++];
            key += segment.kind;
            key += segment.caselessPlace;
            cased += segment.place;
        }
        at = end;
    }
    key += kEnd;
    key += cased;
    key += kEnd;
    key += zeros;
    return key;
}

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
    std::vector<Key> keys;
    keys.reserve(names.size());
    const std::uint32_t* nextId = ids.data();
    for (const QString& name : names)
        keys.push_back(MakeKey(name, table, nextId));

    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int byKey = keys[a].compare(keys[b]))
            return byKey < 0;
        if (names[a] != names[b])
            return names[a] < names[b];
        return a < b;
    });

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
