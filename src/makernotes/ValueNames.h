#pragma once

// The value names that several makers' decoders share. Each maker's own
// tables live in that maker's file.

#include "metadata/ValueName.h"

inline constexpr auto OffOnNames = ValueNames({
    {0, "Off"},
    {1, "On"},
});

inline constexpr auto NoYesNames = ValueNames({
    {0, "No"},
    {1, "Yes"},
});
