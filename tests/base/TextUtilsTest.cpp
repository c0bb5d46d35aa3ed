/*
 * Checks natural ordering of file names, GBK and UTF-8 conversion, pinyin initials, modifier key
 * codes, file queries and error texts. Most tests run a table of inputs through free functions and
 * compare exact results, so the tables record which edge cases must hold. The pinyin lookups work
 * on the two GBK bytes of a character and therefore go through UnicodeToGbk first, while
 * MatchesInitial takes a whole string and draws on both the exception map and the letter table.
 */
#include "base/TextUtils.h"

#include "base/PinyinTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cerrno>

TEST(CompareNatural, OrdersNamesNaturally)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        // Compared for equality, so CompareNatural has to return exactly -1, 0 or 1 and not just
        // some negative or positive number.
        int expected;
    };
    const Case cases[] = {
        {u"x2", u"x10", -1},
        {u"IMG_9.jpg", u"IMG_10.jpg", -1},
        {u"a", u"B", -1}, // the locale's order, not the code units'
        {u"b", u"A", 1},
        {u"same", u"same", 0},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"x1", u"x01", -1}, // equal numbers: on one character past the run start
        {u"x01", u"x1", 1},
        {u"x01a", u"x1b", -1}, // "1a" against "b": digits before letters
        {u"a5b", u"a05b", 1},  // "b" against "5b"
        {u"1", u"1x", -1},
        {u"a100000000000000000000", u"a99999999999999999999", 1}, // longer than 64 bits
        {u"安10", u"安9", 1},
        {u"安", u"中", -1}, // pinyin an before zhong
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        SCOPED_TRACE(QString(a + " vs " + b).toStdString());
        EXPECT_EQ(CompareNatural(a, b), c.expected);
        // Swapping the arguments must flip the sign. An order that broke this would not be usable
        // with std::sort, which needs a strict weak ordering.
        EXPECT_EQ(CompareNatural(b, a), -c.expected);
    }
}

TEST(CompareNatural, SortsAFolderListing)
{
    QStringList names = {"IMG_10.jpg", "img_2.jpg", "IMG_1.jpg", "DSC_0100.jpg",
                         "DSC_99.jpg", "b.png",     "A.png"};
    // The test for < 0 turns the three-way result into a strict less-than. With <= 0, equal names
    // would each come before the other, which std::sort does not allow.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return CompareNatural(a, b) < 0; });
    // "img_2" differs from "IMG_10" in its first character, before any
    // digits: the rest goes to the locale's comparison, where "1" < "2".
    EXPECT_EQ(names, QStringList({"A.png", "b.png", "DSC_99.jpg", "DSC_0100.jpg", "IMG_1.jpg",
                                  "IMG_10.jpg", "img_2.jpg"}));
}

TEST(Gbk, ConversionsAndInvalidBytes)
{
    // The literal is split because a hex escape takes in every hex digit that follows: "\xd8a"
    // would be read as one escape too large for a char.
    EXPECT_EQ(UnicodeToGbk(u"重a"), QByteArray("\xd6\xd8"
                                               "a"));
    EXPECT_EQ(GbkToUnicode(QByteArray("\xd6\xd8"
                                      "a")),
              std::optional<QString>(u"重a"_qs));
    // A lead byte without its trail byte makes the whole conversion fail; the next line shows that
    // valid text before a bad byte is not returned either.
    EXPECT_FALSE(GbkToUnicode(QByteArray("\xd6")).has_value());
    EXPECT_FALSE(GbkToUnicode(QByteArray("ab\xff")).has_value());
    EXPECT_FALSE(MultiByteToUnicode(kCodePageUtf8, QByteArray("\xc3")).has_value());
    EXPECT_EQ(MultiByteToUnicode(kCodePageUtf8, QByteArray("\xc3\xa9")),
              std::optional<QString>(u"é"_qs));
    // The byte is plain ASCII, so it is the code page that leads to the empty result here.
    EXPECT_FALSE(MultiByteToUnicode(1253, QByteArray("a")).has_value());
}

TEST(Pinyin, SecondLevelTableHasItsKnownStart)
{
    // The second level of GB 2312 covers lead bytes 0xD8 to 0xF7 with 94 characters each: 32 * 94
    // = 3008. One letter too few or too many would shift the initials of the characters after it.
    EXPECT_EQ(kPinyinSecondLevel.size(), 3008u);
    EXPECT_EQ(kPinyinSecondLevel.substr(0, 20), "CJWGNSPGCGNE[Y[BTYYZ");
    EXPECT_EQ(kPinyinSecondLevel.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ["),
              std::string_view::npos);
}

TEST(Pinyin, InitialsOfBothLevelsAndOutsideThem)
{
    // Needs a character that GBK stores in two bytes, since gbk[1] is read as well. The casts keep
    // bytes from 0x80 up from turning negative where char is signed.
    auto initial = [](const char16_t* c) {
        const QByteArray gbk = UnicodeToGbk(QString::fromUtf16(c));
        return GetPinyinInitial(static_cast<unsigned char>(gbk[0]),
                                static_cast<unsigned char>(gbk[1]));
    };
    // 亍 is D8A1, the table's first entry, 'C'. 丨 is D8AD, so its index is 0xAD - 0xA1 = 12, where
    // the table holds '[' in place of a letter.
    const std::pair<const char16_t*, char> cases[] = {
        {u"啊", 'A'}, {u"北", 'B'}, {u"西", 'X'}, {u"湖", 'H'}, {u"座", 'Z'}, // first level
        {u"重", 'Z'},                                                         // table letter
        {u"亍", 'C'}, {u"丨", '['}, {u"齄", 'Z'},                             // second level
    };
    for (const auto& [c, letter] : cases)
        EXPECT_EQ(initial(c), letter) << QString::fromUtf16(c).toStdString();
    EXPECT_EQ(GetPinyinInitial('a', 0xB0), 'a'); // ASCII returns itself
    // Symbols and user-defined codes have no initial, whatever their byte sum.
    EXPECT_EQ(GetPinyinInitial(0xA1, 0xA1), 0);
    EXPECT_EQ(GetPinyinInitial(0xA1, 0xA2), 0);
    EXPECT_EQ(GetPinyinInitial(0xF8, 0xA1), 0);
    // U+91CD is 重, which the table files under Z; the exception map adds its second reading under
    // C. A result of 0 means that the character has no exception.
    EXPECT_EQ(GetExceptionInitial(QChar(0x91CD)), 'C');
    EXPECT_EQ(GetExceptionInitial(QChar(u'中')), 0);
}

TEST(Pinyin, MatchesInitial)
{
    // Just the first character counts: 西湖 matches X but not H. Latin letters match in either case,
    // and an empty text matches nothing.
    const struct
    {
        const char16_t* text;
        char letter;
        bool matches;
    } cases[] = {
        {u"重庆", 'C', true}, // through the exception map
        {u"重庆", 'Z', true}, // through the table
        {u"西湖", 'X', true},     {u"西湖", 'H', false},
        {u"dsc_0001", 'D', true}, {u"DSC_0001", 'D', true},
        {u"1.jpg", '1', true},    {u"", 'A', false},
        {u"丨", '[', true},       {u"丨", 'G', false},
        {u"한", '?', true},   // GBK cannot hold it: its '?' matches only '?'
        {u"　x", 'B', false}, // a full-width blank (A1A1) is no B
        {u"、x", 'C', false}, // nor is the ideographic comma (A1A2) a C
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesInitial(QString::fromUtf16(c.text), c.letter), c.matches)
            << QString::fromUtf16(c.text).toStdString() << " " << c.letter;
}

TEST(SystemUtils, ModifierKeysAndFiles)
{
    for (unsigned key : {16u, 17u, 18u, 20u, 91u, 92u, 144u, 145u, 136u, 186u, 255u})
        EXPECT_TRUE(IsModifierKey(key)) << key;
    for (unsigned key : {0u, 13u, 27u, 32u, 65u, 112u, 135u})
        EXPECT_FALSE(IsModifierKey(key)) << key;

    testing_support::TempDir dir;
    EXPECT_FALSE(FileExists(QString()));
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.File("missing")));

    EXPECT_FALSE(FileTimeDiffers({5}, {5}));
    // Both values have the same low 32 bits, so a comparison that dropped the high half would miss
    // the difference.
    EXPECT_TRUE(FileTimeDiffers({5}, {(1ULL << 32) + 5}));

    QString text = QStringLiteral("unchanged");
    // With no error pending the string must keep its old content. errno is set right before each
    // call because other library calls may change it.
    errno = 0;
    GetLastErrorText(&text);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    errno = ENOENT;
    GetLastErrorText(&text);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_NE(text, QStringLiteral("unchanged"));
}
