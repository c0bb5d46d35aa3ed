#pragma once

// The one row of every value-name table: the text shown for one value of an
// enumerated field (the standard tags, the XMP values, the maker-note
// decoders). Tables are written with ValueNames, which refuses a value listed
// twice when the program is compiled (the second row could never be shown),
// and read with FindValueName, which takes the value's row wherever it stands:
// no lookup depends on the order of the rows.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct ValueName
{
    std::int64_t value;
    const char* name; // UTF-8
};

// True when no value stands in two rows.
constexpr bool HasDistinctValues(std::span<const ValueName> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].value == rows[j].value)
                return false;
    return true;
}

// A table of rows, checked at compile time: a value listed twice stops the
// build here.
template <std::size_t N> consteval std::array<ValueName, N> ValueNames(const ValueName (&rows)[N])
{
    if (!HasDistinctValues(rows))
        throw "a value-name table lists a value twice";
    std::array<ValueName, N> table{};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = rows[i];
    return table;
}

// The name of value, or null when the table has none.
constexpr const char* FindValueName(std::span<const ValueName> table, std::int64_t value)
{
    for (const ValueName& row : table)
        if (row.value == value)
            return row.name;
    return nullptr;
}

// The same as a text: empty when the table has none.
inline QString ValueNameText(std::span<const ValueName> table, std::int64_t value)
{
    const char* name = FindValueName(table, value);
    return name ? QString::fromUtf8(name) : QString();
}

// The value names of one field among several: a maker's tags, or the bytes
// of a record under composite keys.
struct FieldValueNames
{
    std::uint32_t key;
    std::span<const ValueName> names;
};

// The names of one field's values; an empty table for a field that has none.
constexpr std::span<const ValueName> ValueNamesOf(std::span<const FieldValueNames> fields,
                                                  std::uint32_t key)
{
    for (const FieldValueNames& field : fields)
        if (field.key == key)
            return field.names;
    return {};
}

// The name of one field's value, or null.
constexpr const char* FindFieldValueName(std::span<const FieldValueNames> fields, std::uint32_t key,
                                         std::int64_t value)
{
    return FindValueName(ValueNamesOf(fields, key), value);
}
