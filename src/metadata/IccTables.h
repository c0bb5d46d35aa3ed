#pragma once

// The two lookup tables of the ICC profile decoder, keyed by a four-character
// signature (trailing blanks included). InitIccTables (declared with the other
// start-up builders in TagDictionaries.h) fills them once; afterwards they are
// read from any thread.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// The ICC group key under which a profile tag's text is stored ("desc" ->
// 0x101); nothing for a tag the decoder does not show.
std::optional<std::uint32_t> IccTagKey(std::string_view signature);
// The name of a technology signature ("dcam" -> "Digital Camera").
std::optional<QString> IccTechnologyName(std::string_view signature);
