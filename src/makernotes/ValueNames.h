#pragma once

// Names that the maker-note decoders show for enumerated values. A decoder
// tests the value's range itself and then takes the text at index value (or
// value - 1 where its table is counted from 1). An empty text is a hole that
// is never shown as a name. The tables are constant data, so any thread may
// read them.

#include <QStringView>

#include <cstddef>
#include <iterator>

// Canon decoders.
inline constexpr QStringView CanonOnOffNamesZh[] = {u"打开", u"关闭"};
inline constexpr QStringView CanonQualityNames[] = {u"Economy", u"Normal", u"Fine", u"RAW",
                                                    u"Superfine"};
inline constexpr QStringView CanonFlashModeNames[] = {
    u"关闭", u"自动", u"打开", u"防红眼", u"慢同步", u"自动防红眼", u"防红眼打开",
};
inline constexpr QStringView CanonDriveModeNames[] = {
    u"单次", u"连续", u"电影模式", u"速度优先连续", u"慢连续", u"快连续",
};
inline constexpr QStringView CanonFocusModeNames[] = {
    u"One-shot AF", u"AI Servo AF", u"AI Focus AF",  u"Manual Focus",
    u"Single",      u"Continuous",  u"Manual Focus",
};
inline constexpr QStringView CanonImageSizeNames[] = {
    u"Large", u"Medium", u"Small", u"", u"", u"Medium 1", u"Medium 2", u"Medium 3",
};
inline constexpr QStringView CanonDigitalZoomNames[] = {u"None", u"x2", u"x4", u"Other"};
inline constexpr QStringView CanonMeteringModeNames[] = {
    u"默认", u"点测光", u"平均测光", u"评价测光", u"局部测光", u"中心重点平均测光",
};
inline constexpr QStringView CanonFocusRangeNames[] = {
    u"人工",     u"自动",   u"未知",     u"微距",   u"非常近距离", u"近距离",
    u"中等距离", u"远距离", u"扁平焦距", u"超微距", u"超焦距",
};
// Names of the set bits 0 to 14 of the flash details, joined by the decoder.
inline constexpr QStringView CanonFlashDetailNames[] = {
    u"Manual",
    u"TTL",
    u"A-TTL",
    u"E-TTL",
    u"FP sync enabled",
    u"",
    u"",
    u"2nd-curtain sync used",
    u"",
    u"",
    u"",
    u"FP sync used",
    u"",
    u"Built-in",
    u"External",
};
inline constexpr QStringView CanonWhiteBalanceNames[] = {
    u"Auto",     u"Daylight", u"Cloudy",        u"Tungsten", u"Fluorescent",
    u"Flash",    u"Custom",   u"Black & White", u"Shade",    u"Manual Temperature (Kelvin)",
    u"PC Set1",  u"PC Set2",  u"PC Set3",       u"",         u"Daylight Fluorescent",
    u"Custom 1", u"Custom 2", u"Underwater",
};
inline constexpr QStringView CanonBracketModeNames[] = {u"Off", u"AEB", u"FEB", u"ISO", u"WB"};
inline constexpr QStringView CanonRawQualityNames[] = {u"Economy", u"Normal", u"Fine", u"RAW",
                                                       u"Superfine"};
inline constexpr QStringView CanonImageSizeNames2[] = {
    u"Large",    u"Medium",   u"Small",    u"Medium 1",
    u"Medium 2", u"Medium 3", u"Postcard", u"Widescreen",
};
inline constexpr QStringView CanonStabilizerNames[] = {
    u"Off", u"On (mode 1)", u"On (mode 2)", u"On (mode 3)", u"On (mode 4)",
};
inline constexpr QStringView CanonWbBracketNames[] = {u"Off", u"On (shift AB)", u"On (shift GM)"};
inline constexpr QStringView CanonFilterNames[] = {u"None", u"Yellow", u"Orange", u"Red", u"Green"};
inline constexpr QStringView CanonToningNames[] = {u"None", u"Sepia", u"Blue", u"Purple", u"Green"};
inline constexpr QStringView CanonRecordModeNames[] = {
    u"JPEG", u"CRW+THM", u"AVI+THM", u"TIF", u"TIF+JPEG", u"CR2", u"CR2+JPEG",
};
// AF points of the cameras with seven points (set bits 0 to 6, joined by ",").
inline constexpr QStringView CanonAfPointNames7[] = {
    u"右", u"右中", u"下", u"中", u"上", u"左中", u"左", u"", u"",
};
// AF points of the cameras with nine points (set bits 0 to 8, joined by ",").
inline constexpr QStringView CanonAfPointNames9[] = {
    u"上", u"左上", u"右上", u"左", u"中", u"右", u"左下", u"右下", u"下",
};
inline constexpr QStringView CanonSettingKindNames[] = {u"Standard", u"Manual", u"Custom"};
// "Hight" is spelt as the cameras' software shows it.
inline constexpr QStringView CanonLevelNames[] = {u"n/a",      u"Lowest", u"Low",
                                                  u"Standard", u"Hight",  u"Highest"};

// Minolta and Sony (Minolta layout) decoders.
inline constexpr QStringView MinoltaRotationNames[] = {u"0", u"270", u"90"};
inline constexpr QStringView MinoltaSubjectProgramNames[] = {
    u"标准", u"人像", u"文字", u"夜景", u"黄昏", u"运动", u"风景", u"未知", u"未知", u"超微距",
};
inline constexpr QStringView MinoltaColorModeNames[] = {
    u"标准", u"鲜艳", u"人像", u"风景", u"日落", u"夜景", u"黑白", u"Adobe RGB",
};
inline constexpr QStringView MinoltaDriveModeNames[] = {
    u"单幅", u"连续", u"自定时", u"连续包围曝光", u"单幅包围曝光", u"白平衡包围曝光",
};
inline constexpr QStringView MinoltaQualityNames[] = {
    u"Raw", u"Super Fine", u"Fine", u"Standard", u"Economy", u"Extra fine",
};
inline constexpr QStringView MinoltaExposureModeNames[] = {u"程序", u"光圈优先", u"快门优先",
                                                           u"人工"};
inline constexpr QStringView MinoltaFlashModeNames[] = {u"闪光", u"防红眼", u"后帘同步",
                                                        u"无线引闪"};
inline constexpr QStringView MinoltaImageSizeNames[] = {
    u"Full", u"1600x1200", u"1280x960",  u"640x480",   u"",
    u"",     u"2080x1560", u"2560x1920", u"3264x2176",
};
inline constexpr QStringView MinoltaDriveModeNames2[] = {
    u"Single",   u"Continuous",     u"Self-timer",    u"Bracketing",
    u"Interval", u"UHS continuous", u"HS continuous",
};
inline constexpr QStringView MinoltaMeteringModeNames[] = {u"Multi-segment", u"Center weighted",
                                                           u"Spot"};
inline constexpr QStringView MinoltaDigitalZoomNames[] = {u"Off", u"Electronic magnification",
                                                          u"2x"};
inline constexpr QStringView MinoltaBracketStepNames[] = {u"1/3 EV", u"2/3 EV", u"1 EV"};
inline constexpr QStringView MinoltaSharpnessNames[] = {u"Hard", u"Normal", u"Soft"};
inline constexpr QStringView MinoltaSceneModeNames[] = {
    u"None", u"Portrait", u"Text", u"Night portrait", u"Sunset", u"Sports action",
};
inline constexpr QStringView MinoltaIsoNames[] = {u"100", u"200", u"400", u"800", u"Auto", u"64"};
inline constexpr QStringView MinoltaColorModeNames2[] = {
    u"Natural color", u"Black & White", u"Vivid color", u"Solarization", u"Adobe RGB",
};
inline constexpr QStringView MinoltaFocusZoneNames[] = {
    u"No zone",
    u"Center zone (horizontal orientation)",
    u"Center zone (vertical orientation)",
    u"Left zone",
    u"Right zone",
};
inline constexpr QStringView MinoltaFocusModeNames[] = {u"AF", u"MF"};
inline constexpr QStringView MinoltaAfAreaNames[] = {u"Wide Focus (normal)", u"Spot Focus"};
inline constexpr QStringView MinoltaFlashMeteringNames[] = {
    u"ADI (Advanced Distance Integration)",
    u"Pre-flash TTL",
    u"Manual flash control",
};
inline constexpr QStringView MinoltaModelNames[] = {
    u"DiMAGE 7, X1, X21 or X31",
    u"DiMAGE 5",
    u"DiMAGE S304",
    u"DiMAGE S404",
    u"DiMAGE 7i",
    u"DiMAGE 7Hi",
    u"DiMAGE A1",
    u"DiMAGE A2 or S414",
};

// Shared by several makers' decoders and the metadata engine.
inline constexpr QStringView OffOnNames[] = {u"Off", u"On"};
inline constexpr QStringView NoYesNames[] = {u"No", u"Yes"};

// The text at index of a table, or an empty view when the index lies outside
// it. For decoders whose own range test already holds this is the same as
// indexing; it keeps an off-by-one in a decoder from reading past the table.
template <std::size_t N>
constexpr QStringView ValueName(const QStringView (&table)[N], long long index)
{
    return index >= 0 && static_cast<unsigned long long>(index) < N ? table[index] : QStringView();
}
