#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Sorting many names at once in the natural order (CompareNatural), as a
// folder of 100,000 pictures needs it: the names are sorted once by keys made
// beforehand, so that most of the comparisons are plain comparisons of numbers.

// The natural order, and names that it holds equal by their code units, so
// that no two different names are ever equal.
bool NaturalLess(QStringView a, QStringView b);

// How NaturalOrder came to its result.
enum class NaturalOrderPath
{
    Keys,       // the key order, confirmed pair by pair
    Comparison, // the keys disagreed somewhere: one comparison per tree step
};

// Puts names in NaturalLess order; equal names follow each other in their
// given order. The key order is checked on every neighbouring pair; where the
// natural comparison decides otherwise (its quirks around leading zeros, or
// letter case ahead of numbers), the names are ordered the way every name
// list of the program was ordered before, by inserting them one by one in
// their given order, so the result is the same either way. A sorter keeps its
// buffers from one sort to the next: a folder read again costs no new memory.
class CNaturalSorter
{
public:
    CNaturalSorter();
    ~CNaturalSorter();
    CNaturalSorter(const CNaturalSorter&) = delete;
    CNaturalSorter& operator=(const CNaturalSorter&) = delete;

    // The names may be added one by one ahead of Order, as they are read
    // (by one thread at a time): their keys are made then, and Order has less
    // left to do. Order takes the keys added when they are as many as its
    // names (which must be the names added, in their order, unchanged since),
    // else makes them all anew; either way it leaves none added.
    void Reserve(std::size_t names);
    void Add(QStringView name);
    void ClearAdded();

    // The positions of the names in order; valid until the next call.
    std::span<const std::uint32_t> Order(std::span<const QString> names,
                                         NaturalOrderPath* path = nullptr);

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
};

// Asks for a name of names[order[at]] to be on its way into the cache: a
// pass over names in an order other than their own (a sort's result) reads
// each from wherever it lies, which at 100,000 names is mostly main memory.
// The entry is asked for twice as far ahead as its text, which can only be
// found once the entry is there.
void PrefetchNameAhead(std::span<const QString> names, std::span<const std::uint32_t> order,
                       std::size_t at);

// The same with a sorter of its own.
std::vector<std::size_t> NaturalOrder(std::span<const QString> names,
                                      NaturalOrderPath* path = nullptr);
