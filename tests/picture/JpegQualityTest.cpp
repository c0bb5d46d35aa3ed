/*
 * Checks the conversions between the user's quality, the encoder's value and the preset index, and
 * the qualities read from the profile.
 */
#include "picture/JpegQuality.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

TEST(JpegQuality, UserQualityMapsToEncoderValueAndPreset)
{
    struct Row
    {
        int quality, encoder, preset;
    };
    // The values follow two slopes that meet at 60: 60 + q / 3 below it, so 59 gives 79, and 50 +
    // q / 2 from there on, so 92 gives 96.
    const Row rows[] = {
        {80, 90, 3}, {30, 70, 1},   {92, 96, 4}, {59, 79, 2}, {60, 80, 2},
        {1, 60, 1},  {100, 100, 4}, {0, 0, 0},   {101, 0, 0}, {-5, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QualityToEncoderValue(r.quality), r.encoder) << r.quality;
        EXPECT_EQ(QualityToPresetIndex(r.quality), r.preset) << r.quality;
    }
}

TEST(JpegQuality, EncoderValueMapsBackToUserQuality)
{
    // Rounding down is not undone: 59 became 79, which returns as (79 - 60) * 3 = 57.
    const std::pair<int, int> rows[] = {{90, 80}, {70, 30}, {59, 0},    {60, 0},
                                        {79, 57}, {80, 60}, {100, 100}, {101, 0}};
    for (auto [encoder, quality] : rows)
        EXPECT_EQ(EncoderValueToQuality(encoder), quality) << encoder;
}

TEST(JpegQuality, PresetsAndProfileDefaults)
{
    EXPECT_EQ(PresetIndexToQuality(1), 30);
    EXPECT_EQ(PresetIndexToQuality(2), 60);
    EXPECT_EQ(PresetIndexToQuality(3), 80);
    EXPECT_EQ(PresetIndexToQuality(4), 92);
    EXPECT_EQ(PresetIndexToQuality(0), 0);
    EXPECT_EQ(PresetIndexToQuality(5), 0);

    // A stored value would hide the defaults, so both keys go first.
    CProfile::Remove(QStringLiteral("ImageQuality"));
    CProfile::Remove(QStringLiteral("ImageDefaultQuality"));
    EXPECT_EQ(GetImageQuality(), 80);
    EXPECT_EQ(GetDefaultEncoderQuality(), 0);
    CProfile::WriteInt(QStringLiteral("ImageDefaultQuality"), 30);
    EXPECT_EQ(GetDefaultEncoderQuality(), 70);
    CProfile::Remove(QStringLiteral("ImageDefaultQuality"));
}
