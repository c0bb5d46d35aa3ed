#pragma once

// The Canon lens table (LensType -> lens name) and the resolution of the ids
// that several lenses share, by the focal lengths and aperture the camera
// settings recorded.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// The lens name of a LensType: nothing when the table lacks the id, an empty
// text for an id that several lenses share.
std::optional<QString> CanonLensName(std::uint16_t id);

// TRUE when the two texts are equal, case-sensitive.
bool IsStringEqual(const QString& text, std::string_view literal);
