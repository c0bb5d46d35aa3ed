#pragma once

// The Olympus lens and extender names, looked up by the id bytes of an
// Olympus equipment directory.

#include <QString>

#include <cstdint>

// The name of the lens (isLens) or extender whose id bytes 0, 2 and 3 are
// maker, type and variant; empty when the table has none. A key of three
// numbers must match all three; a key of two numbers (maker and type) stands
// for every variant of that type.
QString FindOlympusLens(bool isLens, std::uint8_t maker, std::uint8_t type, std::uint8_t variant);
