/*
 * Reads the saved quality options and converts between user quality, encoder quality and preset
 * index with integer formulas.
 */
#include "picture/JpegQuality.h"

#include "base/OptionDefaults.h"

int GetImageQuality()
{
    return ReadOptionInt("ImageQuality");
}

int GetDefaultEncoderQuality()
{
    return QualityToEncoderValue(ReadOptionInt("ImageDefaultQuality"));
}

int QualityToEncoderValue(int quality)
{
    if (quality >= 1 && quality <= 59)
        return 60 + quality / 3;
    if (quality >= 60 && quality <= 100)
        return 50 + quality / 2;
    return 0;
}

// Rounding makes the way back inexact: quality 50 encodes as 76 and returns as 48, and encoder
// value 60 returns 0.
int EncoderValueToQuality(int encoderValue)
{
    if (encoderValue >= 60 && encoderValue <= 79)
        return 3 * encoderValue - 180;
    if (encoderValue >= 80 && encoderValue <= 100)
        return 2 * encoderValue - 100;
    return 0;
}

int QualityToPresetIndex(int quality)
{
    if (quality == 0)
        return 0;
    const int e = QualityToEncoderValue(quality);
    if (e >= 60 && e <= 74)
        return 1;
    if (e >= 75 && e <= 84)
        return 2;
    if (e >= 85 && e <= 94)
        return 3;
    if (e >= 95 && e <= 100)
        return 4;
    return 0;
}

// Each preset falls back into its own range in QualityToPresetIndex: 30, 60, 80 and 92 encode as
// 70, 80, 90 and 96.
int PresetIndexToQuality(int index)
{
    switch (index) {
    case 1:
        return 30;
    case 2:
        return 60;
    case 3:
        return 80;
    case 4:
        return 92;
    default:
        return 0;
    }
}
