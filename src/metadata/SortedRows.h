#pragma once

// Lookup tables that the compiler sorts: the rows of one or more constant
// tables (each row with a `key` member) merged into one array sorted by key,
// one row per key, a key given again keeping its later row. Nothing is built
// when a process starts or torn down when it ends, and a lookup is a binary
// search.
//
//   constexpr Row kNames[] = {...};
//   ... FindSortedRow(kSortedRows<kNames>, key)

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorted_rows_detail {

template <const auto& First, const auto&... Rest> struct RowOf
{
    using Type = std::remove_cvref_t<decltype(*std::begin(First))>;
};
template <const auto&... Tables> using Row = typename RowOf<Tables...>::Type;

template <const auto&... Tables> constexpr std::vector<Row<Tables...>> Merged()
{
    using R = Row<Tables...>;
    std::vector<std::pair<R, std::size_t>> rows;
    (..., [&rows](const auto& table) {
        for (const R& row : table)
            rows.emplace_back(row, rows.size());
    }(Tables));
    // Equal keys, the later row first: it is the one kept.
    std::ranges::sort(rows, [](const auto& a, const auto& b) {
        return a.first.key != b.first.key ? a.first.key < b.first.key : a.second > b.second;
    });
    std::vector<R> merged;
    for (const auto& [row, position] : rows)
        if (merged.empty() || merged.back().key != row.key)
            merged.push_back(row);
    return merged;
}

template <const auto&... Tables> constexpr std::size_t MergedSize()
{
    const std::vector<Row<Tables...>> merged = Merged<Tables...>();
    return merged.size();
}

template <const auto&... Tables> constexpr auto Sorted()
{
    std::array<Row<Tables...>, MergedSize<Tables...>()> rows{};
    const std::vector<Row<Tables...>> merged = Merged<Tables...>();
    std::ranges::copy(merged, rows.begin());
    return rows;
}

} // namespace sorted_rows_detail

template <const auto&... Tables>
constexpr auto kSortedRows = sorted_rows_detail::Sorted<Tables...>();

// The row of `key` in a table of kSortedRows (or a copy of one), or null.
template <typename Rows, typename Key> auto* FindSortedRow(Rows& rows, const Key& key)
{
    const auto it =
        std::ranges::lower_bound(rows, key, {}, [](const auto& row) { return row.key; });
    return it != std::ranges::end(rows) && it->key == key ? &*it : nullptr;
}
