#include "base/NaturalSort.h"

#include "base/HugePages.h"
#include "base/TextUtils.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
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

// The collator of CompareNatural (platform::CompareStrings: the Chinese
// locale's, with its default settings), here for its sort keys, and the same
// with letter case left aside.
const QCollator& Collator(bool caseless)
{
    thread_local const QCollator cased(QLocale(QLocale::Chinese, QLocale::China));
    thread_local const QCollator withoutCase = [] {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    return caseless ? withoutCase : cased;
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

    // Gives every segment its places, 1 the first: in the natural
    // comparison's collation, and in the same with letter case left aside.
    // One sort key per segment, where sorting by comparison would ask the
    // collator at every step.
    void Rank()
    {
        const QCollatorSortKey zero = Collator(false).sortKey(QStringLiteral("0"));
        std::vector<QCollatorSortKey> keys;
        keys.reserve(m_segments.size());
        for (const Segment& segment : m_segments)
            keys.push_back(Collator(false).sortKey(segment.sortText));
        for (size_t i = 0; i < m_segments.size(); ++i)
            m_segments[i].kind = keys[i].compare(zero) < 0 ? kTextBeforeDigits : kTextAfterDigits;
        RankBy(keys, &Segment::place);
        keys.clear();
        for (const Segment& segment : m_segments)
            keys.push_back(Collator(true).sortKey(segment.sortText));
        RankBy(keys, &Segment::caselessPlace);
    }

    const Segment& operator[](std::uint32_t id) const { return m_segments[id]; }

private:
    void RankBy(const std::vector<QCollatorSortKey>& keys, char32_t Segment::*place)
    {
        std::vector<std::uint32_t> order(m_segments.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
        char32_t rank = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || keys[order[i - 1]].compare(keys[order[i]]) != 0)
                ++rank;
            m_segments[order[i]].*place = rank;
        }
    }

    std::unordered_map<std::u16string_view, std::uint32_t> m_ids[2];
    std::vector<Segment> m_segments;
};

// What the sort moves: a name's position and the start of its key, so that
// most comparisons never leave the array. The key's first units go two to a
// word, the first of them on top: words compare as the pairs of units do, in
// half the steps.
struct SortItem
{
    static constexpr size_t kHeadUnits = 6;
    std::array<std::uint64_t, kHeadUnits / 2> head{}; // 0 after the key's end
    std::uint32_t position = 0;

    void SetHead(std::u32string_view key)
    {
        const auto unit = [&key](size_t k) -> std::uint64_t {
            return k < key.size() ? key[k] : kEnd;
        };
        for (size_t word = 0; word < head.size(); ++word)
            head[word] = unit(2 * word) << 32 | unit(2 * word + 1);
    }
};

// Every name list of the program was once ordered by a tree of names,
// inserted one by one in the folder's order.
void OrderByComparison(std::span<const QString> names, HugeVector<std::uint32_t>& order)
{
    struct Less
    {
        bool operator()(QStringView a, QStringView b) const { return NaturalLess(a, b); }
    };
    std::map<QStringView, std::vector<std::uint32_t>, Less> tree;
    for (std::size_t i = 0; i < names.size(); ++i)
        tree[names[i]].push_back(static_cast<std::uint32_t>(i));
    order.clear();
    for (const auto& [name, positions] : tree)
        order.insert(order.end(), positions.begin(), positions.end());
}

} // namespace

// The keys of all names one after another in one buffer, and the sort's
// arrays, kept for the next sort. A key is made as its name is added, its
// texts standing as their segments' numbers; once every name is in, the
// texts are ranked and each key's numbers become places.
struct CNaturalSorter::Buffers
{
    CSegmentTable table;
    HugeVector<char32_t> units;
    HugeVector<std::uint32_t> starts{0};
    std::vector<char32_t> cased;
    std::vector<char32_t> zeros;
    HugeVector<SortItem> items;
    std::vector<std::uint32_t> runs;
    HugeVector<std::uint32_t> order;

    std::u32string_view Key(std::uint32_t i) const
    {
        return {units.data() + starts[i], starts[i + 1] - starts[i]};
    }

    size_t Added() const { return starts.size() - 1; }

    void Clear()
    {
        table = {};
        units.clear();
        starts.assign(1, 0);
    }

    void Reserve(size_t names, size_t unitCount)
    {
        units.reserve(unitCount);
        starts.reserve(names + 1);
    }

    // A text stands as kTextAfterDigits and its segment's number in the
    // first part, and as that number in the second, until PlaceTexts.
    void AddKey(QStringView name)
    {
        cased.clear();
        zeros.clear();
        for (qsizetype at = 0; at < name.size();) {
            const qsizetype end = RunEnd(name, at);
            if (IsDigit(name[at])) {
                qsizetype first = at;
                while (first + 1 < end && name[first] == u'0')
                    ++first;
                AddNumber(name.mid(first, end - first));
                zeros.push_back(static_cast<char32_t>(first - at + 1));
            } else {
                const std::uint32_t id = table.Add(name.mid(at, end - at), end < name.size());
                units.push_back(kTextAfterDigits);
                units.push_back(id);
                cased.push_back(id);
            }
            at = end;
        }
        units.push_back(kEnd);
        units.insert(units.end(), cased.begin(), cased.end());
        units.push_back(kEnd);
        units.insert(units.end(), zeros.begin(), zeros.end());
        starts.push_back(static_cast<std::uint32_t>(units.size()));
    }

    // Puts the texts' places where their numbers stand in key i.
    void PlaceTexts(std::uint32_t i)
    {
        char32_t* unit = units.data() + starts[i];
        size_t texts = 0;
        while (*unit != kEnd) {
            if (*unit == kDigits) {
                const char32_t digits = unit[1];
                unit += 2 + (digits <= 9 ? 1 : digits <= 18 ? 2 : digits);
                continue;
            }
            const Segment& segment = table[unit[1]];
            unit[0] = segment.kind;
            unit[1] = segment.caselessPlace;
            unit += 2;
            ++texts;
        }
        ++unit;
        for (size_t t = 0; t < texts; ++t, ++unit)
            *unit = table[*unit].place;
    }

    // Items whose heads are alike (a picture and its RAW twin, mostly) follow
    // each other, by position: their whole keys, then their names decide.
    // Those lie wherever the names were read, so each run's are asked for
    // some runs ahead, its key's start before the key.
    void OrderHeadsAlike(std::span<const QString> names)
    {
        runs.clear();
        for (std::uint32_t i = 1; i < items.size(); ++i) {
            if (items[i].head == items[i - 1].head &&
                (i == 1 || items[i - 1].head != items[i - 2].head))
                runs.push_back(i - 1);
        }
        const auto prefetch = [&](size_t run, bool second) {
            for (size_t at = runs[run]; at < runs[run] + 2; ++at) {
                const std::uint32_t position = items[at].position;
                if (!second) {
                    __builtin_prefetch(&starts[position]);
                    __builtin_prefetch(&names[position]);
                } else {
                    __builtin_prefetch(units.data() + starts[position]);
                    __builtin_prefetch(names[position].constData());
                }
            }
        };
        constexpr size_t kAhead = 4;
        const auto less = [&](const SortItem& x, const SortItem& y) {
            if (const int byKey = Key(x.position).compare(Key(y.position)))
                return byKey < 0;
            const QString& nameX = names[x.position];
            const QString& nameY = names[y.position];
            if (nameX != nameY)
                return nameX < nameY;
            return x.position < y.position;
        };
        for (size_t run = 0; run < runs.size(); ++run) {
            if (run + 2 * kAhead < runs.size())
                prefetch(run + 2 * kAhead, false);
            if (run + kAhead < runs.size())
                prefetch(run + kAhead, true);
            size_t end = runs[run] + 2;
            while (end < items.size() && items[end].head == items[runs[run]].head)
                ++end;
            std::sort(items.begin() + runs[run], items.begin() + static_cast<std::ptrdiff_t>(end),
                      less);
        }
    }

    // By the count of its digits, then by value: one unit for up to 9
    // digits, two for up to 18, one unit a digit beyond. The count comes
    // first, so numbers of one count take the same units; a camera's file
    // number then takes one unit, and its name's key fits the sort's head.
    void AddNumber(QStringView digits)
    {
        units.push_back(kDigits);
        units.push_back(static_cast<char32_t>(digits.size()));
        if (digits.size() <= 9) {
            char32_t value = 0;
            for (QChar digit : digits)
                value = value * 10 + (digit.unicode() - u'0');
            units.push_back(value);
            return;
        }
        if (digits.size() <= 18) {
            std::uint64_t value = 0;
            for (QChar digit : digits)
                value = value * 10 + (digit.unicode() - u'0');
            units.push_back(static_cast<char32_t>(value >> 32));
            units.push_back(static_cast<char32_t>(value & 0xFFFFFFFFu));
            return;
        }
        for (QChar digit : digits)
            units.push_back(digit.unicode());
    }
};

bool NaturalLess(QStringView a, QStringView b)
{
    const int order = CompareNatural(a, b);
    if (order != 0)
        return order < 0;
    return a < b;
}

CNaturalSorter::CNaturalSorter() : m_buffers(std::make_unique<Buffers>()) {}

CNaturalSorter::~CNaturalSorter() = default;

void CNaturalSorter::Reserve(std::size_t names)
{
    // A camera's name takes some ten units; more comes in as needed.
    m_buffers->Reserve(names, names * 16);
}

void CNaturalSorter::Add(QStringView name)
{
    m_buffers->AddKey(name);
}

void CNaturalSorter::ClearAdded()
{
    m_buffers->Clear();
}

std::span<const std::uint32_t> CNaturalSorter::Order(std::span<const QString> names,
                                                     NaturalOrderPath* path)
{
    Buffers& b = *m_buffers;
    if (b.Added() != names.size()) {
        b.Clear();
        // No key grows beyond five units a character and two more: the buffer
        // is taken once, and only the part the keys fill is ever touched.
        size_t bound = 0;
        for (const QString& name : names)
            bound += 5 * static_cast<size_t>(name.size()) + 2;
        b.Reserve(names.size(), bound);
        for (const QString& name : names)
            b.AddKey(name);
    }
    b.table.Rank();
    b.items.resize(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        b.PlaceTexts(i);
        SortItem& item = b.items[i];
        item.SetHead(b.Key(i));
        item.position = i;
    }

    // A head padded with 0 orders as the whole key does wherever the heads
    // differ: a key that ended there is the shorter one of two alike. Heads
    // alike are put in order afterwards, so that the sort never leaves the
    // array.
    std::sort(b.items.begin(), b.items.end(), [](const SortItem& x, const SortItem& y) {
        // One pass over the heads, where != and then < would take two.
        for (size_t k = 0; k < x.head.size(); ++k) {
            if (x.head[k] != y.head[k])
                return x.head[k] < y.head[k];
        }
        return x.position < y.position;
    });
    b.OrderHeadsAlike(names);
    b.order.resize(b.items.size());
    std::transform(b.items.begin(), b.items.end(), b.order.begin(),
                   [](const SortItem& item) { return item.position; });

    // Sorted pair by pair in the natural order means sorted in it.
    for (std::size_t i = 1; i < b.order.size(); ++i) {
        PrefetchNameAhead(names, b.order, i);
        const QString& before = names[b.order[i - 1]];
        const QString& after = names[b.order[i]];
        if (before != after && !NaturalLess(before, after)) {
            if (path)
                *path = NaturalOrderPath::Comparison;
            OrderByComparison(names, b.order);
            b.Clear();
            return b.order;
        }
    }
    if (path)
        *path = NaturalOrderPath::Keys;
    b.Clear();
    return b.order;
}

void PrefetchNameAhead(std::span<const QString> names, std::span<const std::uint32_t> order,
                       std::size_t at)
{
    constexpr std::size_t kText = 8;
    constexpr std::size_t kEntry = 2 * kText;
    if (at + kEntry < order.size())
        __builtin_prefetch(&names[order[at + kEntry]]);
    if (at + kText < order.size())
        __builtin_prefetch(names[order[at + kText]].constData());
}

std::vector<std::size_t> NaturalOrder(std::span<const QString> names, NaturalOrderPath* path)
{
    CNaturalSorter sorter;
    const std::span<const std::uint32_t> order = sorter.Order(names, path);
    return {order.begin(), order.end()};
}
