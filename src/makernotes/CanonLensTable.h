#pragma once

// The Canon lens table (LensType -> lens name) and the resolution of the ids
// that several lenses share, by the focal lengths and aperture the camera
// settings recorded.

#include <QString>

#include <cstdint>
#include <string_view>

class CanonNoteSink;

// The lens name of a LensType: null when the table lacks the id, an empty
// text for an id that several lenses share.
const QString* CanonLensName(std::uint16_t id);

// TRUE when the two texts are equal, case-sensitive.
bool IsStringEqual(const QString& text, std::string_view literal);

// The name of a shared LensType picked by the focal-length and aperture rows
// (0x1024 short, 0x1023 long, 0x1026 aperture), recorded under 0x1021; false
// when the id is not shared or the rows do not decide.
bool ResolveCanonLensName(CanonNoteSink& sink);
