#pragma once

// The two lookup tables of the ICC profile decoder, keyed by a four-character
// signature (trailing blanks included): constant tables, read from any thread.

#include <QString>

#include <cstddef>

#include <cstdint>
#include <optional>
#include <string_view>

// A four-character signature as one number, its first character highest
// (the value of a value-name table of signatures); 0 for a text of another
// length.
constexpr std::int64_t IccSignature(std::string_view signature)
{
    if (signature.size() != 4)
        return 0;
    std::int64_t value = 0;
    for (char c : signature)
        value = value << 8 | std::uint8_t(c);
    return value;
}

// The ICC group key under which a profile tag's text is stored ("desc" ->
// 0x101); nothing for a tag the decoder does not show.
std::optional<std::uint32_t> IccTagKey(std::string_view signature);
// The name of a technology signature ("dcam" -> "Digital Camera").
std::optional<QString> IccTechnologyName(std::string_view signature);
