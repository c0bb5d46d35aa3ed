#include "makernotes/ValueNames.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct TableCase
{
    const char* name;
    std::size_t size;
    std::size_t expected;
    QStringView first;
    QStringView last;
    QStringView expectedFirst;
    QStringView expectedLast;
};

#define TABLE(t, n, a, z)                                                                          \
    {                                                                                              \
#t, std::size(t), n, t[0], t[std::size(t) - 1], a, z                                       \
    }

} // namespace

// Each decoder indexes its table after its own range test, so a missing or
// shifted row would show the wrong name for every later value.
TEST(ValueNames, TablesHoldEveryRowInOrder)
{
    const TableCase cases[] = {
        TABLE(CanonOnOffNamesZh, 2, u"打开", u"关闭"),
        TABLE(CanonQualityNames, 5, u"Economy", u"Superfine"),
        TABLE(CanonFlashModeNames, 7, u"关闭", u"防红眼打开"),
        TABLE(CanonDriveModeNames, 6, u"单次", u"快连续"),
        TABLE(CanonFocusModeNames, 7, u"One-shot AF", u"Manual Focus"),
        TABLE(CanonImageSizeNames, 8, u"Large", u"Medium 3"),
        TABLE(CanonDigitalZoomNames, 4, u"None", u"Other"),
        TABLE(CanonMeteringModeNames, 6, u"默认", u"中心重点平均测光"),
        TABLE(CanonFocusRangeNames, 11, u"人工", u"超焦距"),
        TABLE(CanonFlashDetailNames, 15, u"Manual", u"External"),
        TABLE(CanonWhiteBalanceNames, 18, u"Auto", u"Underwater"),
        TABLE(CanonBracketModeNames, 5, u"Off", u"WB"),
        TABLE(CanonRawQualityNames, 5, u"Economy", u"Superfine"),
        TABLE(CanonImageSizeNames2, 8, u"Large", u"Widescreen"),
        TABLE(CanonStabilizerNames, 5, u"Off", u"On (mode 4)"),
        TABLE(CanonWbBracketNames, 3, u"Off", u"On (shift GM)"),
        TABLE(CanonFilterNames, 5, u"None", u"Green"),
        TABLE(CanonToningNames, 5, u"None", u"Green"),
        TABLE(CanonRecordModeNames, 7, u"JPEG", u"CR2+JPEG"),
        TABLE(CanonAfPointNames7, 9, u"右", u""),
        TABLE(CanonAfPointNames9, 9, u"上", u"下"),
        TABLE(CanonSettingKindNames, 3, u"Standard", u"Custom"),
        TABLE(CanonLevelNames, 6, u"n/a", u"Highest"),
        TABLE(MinoltaRotationNames, 3, u"0", u"90"),
        TABLE(MinoltaSubjectProgramNames, 10, u"标准", u"超微距"),
        TABLE(MinoltaColorModeNames, 8, u"标准", u"Adobe RGB"),
        TABLE(MinoltaDriveModeNames, 6, u"单幅", u"白平衡包围曝光"),
        TABLE(MinoltaQualityNames, 6, u"Raw", u"Extra fine"),
        TABLE(MinoltaExposureModeNames, 4, u"程序", u"人工"),
        TABLE(MinoltaFlashModeNames, 4, u"闪光", u"无线引闪"),
        TABLE(MinoltaImageSizeNames, 9, u"Full", u"3264x2176"),
        TABLE(MinoltaDriveModeNames2, 7, u"Single", u"HS continuous"),
        TABLE(MinoltaMeteringModeNames, 3, u"Multi-segment", u"Spot"),
        TABLE(MinoltaDigitalZoomNames, 3, u"Off", u"2x"),
        TABLE(MinoltaBracketStepNames, 3, u"1/3 EV", u"1 EV"),
        TABLE(MinoltaSharpnessNames, 3, u"Hard", u"Soft"),
        TABLE(MinoltaSceneModeNames, 6, u"None", u"Sports action"),
        TABLE(MinoltaIsoNames, 6, u"100", u"64"),
        TABLE(MinoltaColorModeNames2, 5, u"Natural color", u"Adobe RGB"),
        TABLE(MinoltaFocusZoneNames, 5, u"No zone", u"Right zone"),
        TABLE(MinoltaFocusModeNames, 2, u"AF", u"MF"),
        TABLE(MinoltaAfAreaNames, 2, u"Wide Focus (normal)", u"Spot Focus"),
        TABLE(MinoltaFlashMeteringNames, 3, u"ADI (Advanced Distance Integration)",
              u"Manual flash control"),
        TABLE(MinoltaModelNames, 8, u"DiMAGE 7, X1, X21 or X31", u"DiMAGE A2 or S414"),
        TABLE(OffOnNames, 2, u"Off", u"On"),
        TABLE(NoYesNames, 2, u"No", u"Yes"),
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.size, c.expected);
        EXPECT_EQ(c.first, c.expectedFirst);
        EXPECT_EQ(c.last, c.expectedLast);
    }
    EXPECT_EQ(CanonLevelNames[4], u"Hight");
    EXPECT_EQ(CanonWhiteBalanceNames[13], u"");
    EXPECT_EQ(CanonWhiteBalanceNames[14], u"Daylight Fluorescent");
    EXPECT_EQ(CanonFlashDetailNames[7], u"2nd-curtain sync used");
    EXPECT_EQ(CanonFlashDetailNames[13], u"Built-in");
    EXPECT_EQ(CanonImageSizeNames[3], u"");
    EXPECT_EQ(MinoltaImageSizeNames[6], u"2080x1560");
}

TEST(ValueNames, ValueNameGivesNothingOutsideTheTable)
{
    EXPECT_EQ(ValueName(OffOnNames, 0), u"Off");
    EXPECT_EQ(ValueName(OffOnNames, 1), u"On");
    EXPECT_TRUE(ValueName(OffOnNames, 2).isEmpty());
    EXPECT_TRUE(ValueName(OffOnNames, -1).isEmpty());
}
