#pragma once

// The program's two JPEG quality scales: the user quality 1..100 (the profile
// value "ImageQuality" and the quality combo boxes with their four presets) and
// the encoder quality handed to the JPEG encoder. 0 means "no quality" on both.

// The profile int "ImageQuality" (default 80).
int GetImageQuality();
// QualityToEncoderValue of the profile int "ImageDefaultQuality" (default 0),
// used for the saves after an effect.
int GetDefaultEncoderQuality();

// 1..59 -> 60 + q / 3; 60..100 -> 50 + q / 2; anything else 0.
int QualityToEncoderValue(int quality);
// 60..79 -> 3e - 180; 80..100 -> 2e - 100; anything else 0.
int EncoderValueToQuality(int encoderValue);
// Combo box index by the encoder value: 60..74 -> 1, 75..84 -> 2, 85..94 -> 3,
// 95..100 -> 4, else 0 (a quality of its own).
int QualityToPresetIndex(int quality);
// 1 -> 30, 2 -> 60, 3 -> 80, 4 -> 92, anything else 0.
int PresetIndexToQuality(int index);
