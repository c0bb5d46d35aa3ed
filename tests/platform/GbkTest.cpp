#include "platform/Gbk.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using platform::FromGbk;
using platform::FromGbkLenient;
using platform::ToGbk;

TEST(Gbk, RoundTripsChineseAndAscii)
{
    const QString text = QStringLiteral("重庆 IMG_0001（西湖：断桥）€");
    const QByteArray gbk = ToGbk(text);
    EXPECT_EQ(gbk.left(2), QByteArray("\xd6\xd8"));
    EXPECT_EQ(gbk.mid(2, 2), QByteArray("\xc7\xec"));
    const auto back = FromGbk(gbk);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, text);
}

TEST(Gbk, UnmappableCharactersBecomeOneQuestionMarkEach)
{
    // A Hangul syllable, an emoji (a surrogate pair) and a lone surrogate.
    QString text = QStringLiteral("a한b😀c");
    text += QChar(0xD800);
    EXPECT_EQ(ToGbk(text), QByteArray("a?b?c?"));
    EXPECT_TRUE(ToGbk(QString()).isEmpty());
}

TEST(Gbk, InvalidBytesGiveNoTextStrictlyAndReplacementsLeniently)
{
    struct Case
    {
        QByteArray bytes;
        const char16_t* lenient;
    };
    const Case cases[] = {
        {QByteArray("\xd6"), u"\uFFFD"}, // lead byte cut off at the end
        {QByteArray("a\xff"
                    "b"),
         u"a\uFFFDb"},                          // 0xFF is never valid
        {QByteArray("\xd6\x20x"), u"\uFFFD x"}, // trail byte out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_FALSE(FromGbk(c.bytes).has_value());
        EXPECT_EQ(FromGbkLenient(c.bytes), QString::fromUtf16(c.lenient));
    }
    ASSERT_TRUE(FromGbk(QByteArray()).has_value());
    EXPECT_TRUE(FromGbk(QByteArray())->isEmpty());
}

namespace {

// Whether this process has mapped the code page's conversion module.
bool CodePageLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/gconv/GBK.so");
}

} // namespace

TEST(Gbk, AsciiConvertsAsItselfWithoutLoadingTheCodePage)
{
    QByteArray ascii;
    for (int c = 0; c < 0x80; ++c)
        ascii += char(c);
    const QString text = QString::fromLatin1(ascii);
    EXPECT_EQ(ToGbk(text), ascii);
    EXPECT_EQ(FromGbk(ascii), text);
    EXPECT_EQ(FromGbkLenient(ascii), text);
    // Each in a fresh process (the test program run again), which loaded no
    // code page before: plain ASCII leaves it unloaded, one Chinese
    // character loads it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ToGbk(text);
            FromGbkLenient(ascii);
            std::exit(CodePageLoaded() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            FromGbkLenient("\xd6\xd8");
            std::exit(CodePageLoaded() ? 1 : 0);
        },
        testing::ExitedWithCode(1), "");
    GTEST_FLAG_SET(death_test_style, style);
}
