#pragma once

#include <cstdint>

class QImage;

// Grey value of a pixel, the one luminance formula of the picture engine.
inline std::uint8_t RGB2GRAY(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const unsigned grey = (306u * red + 601u * green + 117u * blue) >> 10;
    return static_cast<std::uint8_t>(grey > 255 ? 255 : grey);
}

// Counts of the grey, red, green and blue values of a picture, sampled on a
// grid of about 512 columns so that it costs the same for any picture size.
struct CHistogram
{
    std::uint32_t dwMaxGrey = 0; // largest grey count; 0 means "not computed"
    std::uint32_t grey[256] = {};
    std::uint32_t red[256] = {};
    std::uint32_t green[256] = {};
    std::uint32_t blue[256] = {};

    // Fills the counters from the picture; with bGreyOnly only grey and dwMaxGrey.
    void Calculate(const QImage& image, bool bGreyOnly);
    void Clear();
};
