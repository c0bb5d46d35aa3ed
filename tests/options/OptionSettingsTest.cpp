/*
 * Checks how stored settings become usable values: fonts, editor paths, the slide interval, the
 * proxy address and the set of supported extensions. The tests for fonts, editor paths and
 * extensions first write or remove profile keys, because the getters read the profile themselves;
 * the others pass their values in directly.
 */
#include "options/OptionSettings.h"
#include "options/ConfigValues.h"
#include "options/FontDescription.h"
#include "options/SupportedExtensions.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

TEST(FontDescriptionTest, RoundTripsAndRefusesWhatDoesNotParse)
{
    // The family name contains a comma, which is also the field separator, so parsing must not
    // simply cut at the first one.
    const FontDescription font{QStringLiteral("Noto Sans CJK SC, Bold"), 48, 700, true};
    EXPECT_EQ(ParseFontDescription(FormatFontDescription(font)), font);

    // A description needs all four fields. The numbers sit just outside their ranges: size 0 and
    // 501, weight 0 and 1001, and a last field that is neither 0 nor 1.
    for (const char* text :
         {"", "幼圆", "幼圆,36,700", ",36,700,0", "幼圆,x,700,0", "幼圆,0,700,0", "幼圆,501,700,0",
          "幼圆,36,0,0", "幼圆,36,1001,0", "幼圆,36,700,2", "幼圆,36,700,-1"})
        EXPECT_FALSE(ParseFontDescription(QString::fromUtf8(text))) << text;
}

TEST(OptionSettingsTest, FontsFallBackToTheDefaultWhenTheStoredValueDoesNotParse)
{
    // A block of another form (the 92-byte font record of older versions)
    // must give the default font, never bytes copied over a font.
    CProfile::WriteBinary(QStringLiteral("font"), QByteArray(92, '\x7f'));
    // Only two of the four fields, so the whole value is dropped: the result has the default's
    // family name, not a mix of both.
    CProfile::WriteString(QStringLiteral("font2"), QStringLiteral("仿宋,20"));
    CProfile::Remove(QStringLiteral("color"));
    CProfile::Remove(QStringLiteral("ShowFileInfo"));
    // The variables start with values other than the expected ones, so a getter that leaves one
    // untouched fails.
    bool show = false;
    FontDescription font;
    COLORREF colour = 0;
    GetPhotoInfoFont(&show, &font, &colour);
    EXPECT_TRUE(show);
    EXPECT_EQ(font, (FontDescription{QStringLiteral("幼圆"), 36, 700, false}));
    EXPECT_EQ(colour, 255u);
    int mode = -1;
    GetFileInfoFont(&mode, &font, &colour);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(font, (FontDescription{QStringLiteral("仿宋_GB2312"), 20, 400, false}));
    EXPECT_EQ(colour, 0xFFFFFFu);

    const FontDescription chosen{QStringLiteral("Noto Serif CJK SC"), 28, 400, true};
    CProfile::WriteString(QStringLiteral("font"), FormatFontDescription(chosen));
    // Null is accepted for the values a caller does not want.
    GetPhotoInfoFont(nullptr, &font, nullptr);
    EXPECT_EQ(font, chosen);
    CProfile::Remove(QStringLiteral("font"));
    CProfile::Remove(QStringLiteral("font2"));
}

TEST(OptionSettingsTest, EditorPaths)
{
    CProfile::WriteString(QStringLiteral("file3"), QStringLiteral("/usr/bin/gimp"));
    // The number selects the profile key, 3 reading file3. Numbers 0 and 5 give an empty path,
    // just like 1, for which this test stores nothing.
    EXPECT_EQ(GetEditorProgramPath(3), QStringLiteral("/usr/bin/gimp"));
    EXPECT_EQ(GetEditorProgramPath(1), QString());
    EXPECT_EQ(GetEditorProgramPath(0), QString());
    EXPECT_EQ(GetEditorProgramPath(5), QString());
    CProfile::Remove(QStringLiteral("file3"));
}

TEST(ConfigValuesTest, SlideWaitTimeLimits)
{
    const QString tooShort = QStringLiteral("放映等待时间最小不能少于1秒！");
    const QString tooLong = QStringLiteral("放映等待时间最大不能超过1分钟！");
    // Both limits are themselves allowed, and an empty text means the value is accepted.
    const std::pair<int, QString> rows[] = {{-5, tooShort}, {0, tooShort}, {1, {}},       {3, {}},
                                            {60, {}},       {61, tooLong}, {999, tooLong}};
    for (const auto& [seconds, error] : rows)
        EXPECT_EQ(SlideWaitTimeError(seconds), error) << seconds;
}

TEST(ConfigValuesTest, ProxyServerPortSplitsAtTheFirstColon)
{
    struct Row
    {
        const char* value;
        const char* server;
        const char* port;
    };
    // Without a colon the whole value is the server. Further colons stay in the port part, so
    // "a:1:2" gives "a" and "1:2".
    const Row rows[] = {{"proxy.lan:8080", "proxy.lan", "8080"},
                        {"proxy.lan", "proxy.lan", ""},
                        {"a:1:2", "a", "1:2"},
                        {":3128", "", "3128"},
                        {"", "", ""}};
    for (const Row& row : rows) {
        QString server;
        QString port;
        SplitProxyServerPort(QString::fromLatin1(row.value), &server, &port);
        EXPECT_EQ(server, QString::fromLatin1(row.server)) << row.value;
        EXPECT_EQ(port, QString::fromLatin1(row.port)) << row.value;
    }
    EXPECT_EQ(JoinProxyServerPort(QStringLiteral("proxy.lan"), QStringLiteral("8080")),
              QStringLiteral("proxy.lan:8080"));
}

TEST(SupportedExtensionsTest, TypeBitsAddAndRemoveTheirExtensions)
{
    CProfile::Remove(QStringLiteral("FileTypeSupport"));
    std::set<QString> types;
    GetSupportedExtensions(types);
    int mask = GetFileTypeSupportSetting();
    // 253 is 255 without bit 2, so that type is off by default.
    ASSERT_EQ(mask, 253);
    EXPECT_EQ(types.size(), 4u + 3u + 2u + 2u + 1u + 19u);

    ApplyFileTypeBit(8, false, mask, types);
    EXPECT_EQ(mask, 253 & ~8);
    EXPECT_FALSE(types.count(QStringLiteral("tif")));
    EXPECT_FALSE(types.count(QStringLiteral("tiff")));
    ApplyFileTypeBit(128, false, mask, types);
    EXPECT_FALSE(types.count(QStringLiteral("nef")));
    // Of 31 extensions, bit 8 took 2 and bit 128 took 19, which leaves 10. Mask and set change
    // together in each call.
    EXPECT_EQ(types.size(), 4u + 3u + 2u + 1u);
    ApplyFileTypeBit(8, true, mask, types);
    EXPECT_TRUE(types.count(QStringLiteral("tiff")));
    EXPECT_EQ(mask, 253 & ~128);
}

} // namespace
