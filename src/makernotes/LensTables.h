#pragma once

// The lens tables of the maker-note decoders: constant tables, one row per
// lens id, that the compiler sorts by id (a table that lists an id twice does
// not compile). Nothing is built when a process starts, every thread reads
// them without a lock, and a look-up is a binary search.

#include "metadata/SortedRows.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

// One row of a lens table: the id the maker note holds and the lens's name.
template <typename Key> struct LensName
{
    Key key;
    std::string_view name;
};

// Canon lens type (16 bits) -> lens name; an id that several lenses share has
// an empty name (ResolveCanonLens picks theirs). In id order.
std::span<const LensName<std::uint16_t>> CanonLensNames();
// Canon lens types that several lenses share, in order.
std::span<const std::uint16_t> CanonAmbiguousLensIds();
// Minolta and Sony lens id (32 bits) -> lens name, in id order.
std::span<const LensName<std::uint32_t>> MinoltaLensNames();
// The name of a Minolta or Sony lens id; nothing when the table has none.
std::optional<QString> FindMinoltaLens(std::uint32_t id);
// Nikon lens-data id (eight upper-case hexadecimal byte pairs separated by
// blanks) -> lens name, in key order.
std::span<const LensName<std::string_view>> NikonLensNames();

// The builders the start-up runs, in its order: each walks its constant
// table and checks, in a debug build, the order its binary search relies on.
// Nothing is filled: a look-up needs none of them first.
void InitNikonLensTable();
void InitCanonLensTable();
void InitMinoltaLensTable();
void InitOlympusLensTables();
void InitPentaxLensTable();

// True when rows stand in strictly ascending key order: one row per key, as a
// binary search needs.
template <typename Rows> constexpr bool IsLensLookupTable(const Rows& rows)
{
    const auto outOfOrder = [](const auto& a, const auto& b) { return !(a.key < b.key); };
    return std::ranges::adjacent_find(rows, outOfOrder) == std::ranges::end(rows);
}

// The name of the row of that key in a table in key order (the names are
// UTF-8); nothing when the table has none.
template <typename Rows, typename Key>
std::optional<QString> FindLensName(const Rows& rows, const Key& key)
{
    const auto* row = FindSortedRow(rows, key);
    if (!row)
        return std::nullopt;
    return QString::fromUtf8(row->name.data(), qsizetype(row->name.size()));
}
