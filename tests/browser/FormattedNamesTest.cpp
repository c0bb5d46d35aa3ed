/*
 * Pins down how picture names of the form date+number（summary：detail）, or （summary：detail+number）
 * without a date, are parsed, written, shown and placed in a sorted list. The parsers split a name
 * into its parts, the writers build names the parsers read back, and the display functions turn
 * the parts into two lines. Further tests cover date keys, matching by initial letter and the
 * decision on automatic naming. Most are tables of input and expected output, so a new rule
 * usually means a new row.
 */
#include "browser/FormattedNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The first separator, "：" or "，", splits the description: "（a：b：c）" gives "a" and "b：c". A number
// that is not one reads as 0, as in "abc+x". A plus sign inside the brackets belongs to the text,
// so "2009+0001（a+b：c）" keeps "a+b" as its summary.
TEST(FormattedNames, DatedForm)
{
    struct Case
    {
        const char* name;
        bool ok;
        const char* date;
        // Checked for refused names too: "1-2-3-4+0001" has too many date parts and is refused,
        // yet the sequence comes back as 1.
        unsigned sequence;
        const char* summary;
        const char* detail;
    };
    const Case cases[] = {
        {"2008-05-01+0003（西湖：断桥）", true, "2008-05-01", 3, "西湖", "断桥"},
        {"2008+0012", true, "2008", 12, "", ""},
        {"2008-05+0012", true, "2008-05", 12, "", ""},
        {"2008-05-01+0003（西湖，断桥）", true, "2008-05-01", 3, "西湖", "断桥"},
        {"2008-05-01+0003（西湖）", true, "2008-05-01", 3, "西湖", ""},
        {"2008-05-01+3（a：b：c）", true, "2008-05-01", 3, "a", "b：c"},
        {"2008-05-01+0003（西湖：断桥", false, "", 0, "", "2008-05-01+0003（西湖：断桥"},
        {"（西湖：断桥+0002）", false, "", 0, "", "（西湖：断桥+0002）"},
        {"DSC_0012", false, "", 0, "", "DSC_0012"},
        {"", false, "", 0, "", ""},
        {"1-2-3-4+0001", false, "", 1, "", "1-2-3-4+0001"},
        {"abc+x", true, "abc", 0, "", ""},
        {"2009-03-01+0010（beach：sunset）", true, "2009-03-01", 10, "beach", "sunset"},
        {"2009-03-01+0010（beach，sunset）", true, "2009-03-01", 10, "beach", "sunset"},
        {"2009+7", true, "2009", 7, "", ""},
        {"ABC+0001", true, "ABC", 1, "", ""},
        {"2009-0-5+0001", true, "2009-0-5", 1, "", ""},
        {"2009+0001（a+b：c）", true, "2009", 1, "a+b", "c"},
    };
    for (const Case& c : cases) {
        // Starting values no case expects, so an output left unwritten is noticed. On refusal the
        // date does stay as it was, while the sequence is set, the summary is emptied and the
        // detail receives the whole name.
        QString date = QStringLiteral("kept"), summary = QStringLiteral("x"),
                detail = QStringLiteral("y");
        unsigned sequence = 99;
        EXPECT_EQ(ParseFormattedName(U(c.name), date, sequence, summary, detail), c.ok) << c.name;
        EXPECT_EQ(date, c.ok ? U(c.date) : QStringLiteral("kept")) << c.name;
        EXPECT_EQ(sequence, c.sequence) << c.name;
        EXPECT_EQ(summary, U(c.summary)) << c.name;
        EXPECT_EQ(detail, U(c.detail)) << c.name;
    }
}

// Stricter about the separator than the dated form: "（西湖）" is refused here. A dated name with a
// full description passes, but its number stands before the bracket and so reads as 0. The closing
// bracket is the last character, which is why "（a）：b）" gives the summary "a）".
TEST(FormattedNames, UndatedForm)
{
    struct Case
    {
        const char* name;
        bool ok;
        unsigned sequence;
        const char* summary;
        const char* detail;
    };
    const Case cases[] = {
        {"（西湖：断桥+0002）", true, 2, "西湖", "断桥"},
        {"（西湖：断桥）", true, 0, "西湖", "断桥"},
        {"2008-05-01+0003（西湖：断桥）", true, 0, "西湖", "断桥"},
        {"（西湖）", false, 0, "", "（西湖）"},
        {"（西湖：断桥", false, 0, "", "（西湖：断桥"},
        {"DSC_0012", false, 0, "", "DSC_0012"},
        {"（a）：b）", true, 0, "a）", "b"},
        {"（trip：day one+0003）", true, 3, "trip", "day one"},
    };
    for (const Case& c : cases) {
        QString summary = QStringLiteral("x"), detail = QStringLiteral("y");
        unsigned sequence = 99;
        EXPECT_EQ(ParseUndatedFormattedName(U(c.name), sequence, summary, detail), c.ok) << c.name;
        EXPECT_EQ(sequence, c.sequence) << c.name;
        EXPECT_EQ(summary, U(c.summary)) << c.name;
        EXPECT_EQ(detail, U(c.detail)) << c.name;
    }
    // Either form is enough to count as formatted.
    EXPECT_TRUE(IsFormattedName(U("（西湖：断桥+0002）")));
    EXPECT_TRUE(IsFormattedName(U("2008+0001")));
    EXPECT_FALSE(IsFormattedName(U("IMG_0001")));
}

TEST(FormattedNames, WritersProduceWhatTheParsersRead)
{
    // The number is padded to four digits. An empty summary or detail keeps its separator, as in
    // "（：断桥）", while the brackets vanish when both are empty.
    EXPECT_EQ(FormatDatedName(U("2008-05-01"), 3, U("西湖"), U("断桥")),
              U("2008-05-01+0003（西湖：断桥）"));
    EXPECT_EQ(FormatDatedName(U("2008-05"), 12), U("2008-05+0012"));
    EXPECT_EQ(FormatDatedName(U("2008"), 1, QString(), U("断桥")), U("2008+0001（：断桥）"));
    EXPECT_EQ(FormatUndatedName(U("西湖"), U("断桥"), 2), U("（西湖：断桥+0002）"));
    EXPECT_EQ(FormatUndatedName(U("西湖"), U("断桥")), U("（西湖：断桥）"));
    EXPECT_EQ(FormatSummaryPart(QString(), QString()), QString());
    EXPECT_EQ(FormatSummaryPart(U("西湖"), QString()), U("（西湖：）"));
    EXPECT_EQ(FormatSummaryPart(QString(), U("断桥")), U("（：断桥）"));

    QString date, summary, detail;
    unsigned sequence = 0;
    // 10000 is wider than the four padded digits and must survive the round trip without being
    // cut.
    ASSERT_TRUE(ParseFormattedName(FormatDatedName(U("2009-03"), 10000, U("a"), U("b")), date,
                                   sequence, summary, detail));
    EXPECT_EQ(sequence, 10000u);
}

TEST(FormattedNames, DisplayLines)
{
    QString line1, line2;
    ASSERT_TRUE(GetNameInfo(nullptr, U("2008-05-01+0003（西湖：断桥）"), line1, line2));
    // Date and summary are joined by two spaces, and the detail gets the second line to itself.
    EXPECT_EQ(line1, U("2008-05-01  西湖"));
    EXPECT_EQ(line2, U("断桥"));
    ASSERT_TRUE(GetNameInfo(nullptr, U("（西湖：断桥+0002）"), line1, line2));
    EXPECT_EQ(line1, U("西湖"));
    EXPECT_EQ(line2, U("断桥"));
    EXPECT_FALSE(GetNameInfo(nullptr, U("DSC_0012"), line1, line2));

    const QString prefix = U("2008-05-01 10:20");
    // The given prefix takes the place of the name's own date.
    ASSERT_TRUE(
        GetNameInfoForDisplay(nullptr, U("2008-05-01+0003（西湖：断桥）"), line1, line2, prefix));
    EXPECT_EQ(line1, prefix + U("  西湖"));
    // A summary that opens with a month and day would repeat the date, so it is dropped whole,
    // "西湖" included, and the first line is the prefix alone.
    ASSERT_TRUE(GetNameInfoForDisplay(nullptr, U("2008-05-01+0003（05.01 西湖：断桥）"), line1,
                                      line2, prefix));
    EXPECT_EQ(line1, prefix);
    EXPECT_EQ(line2, U("断桥"));
    // For an undated name the order turns round: summary first, then the prefix.
    ASSERT_TRUE(GetNameInfoForDisplay(nullptr, U("（西湖：断桥）"), line1, line2, prefix));
    EXPECT_EQ(line1, U("西湖  ") + prefix);
    ASSERT_TRUE(GetNameInfoForDisplay(nullptr, U("（05.01：断桥）"), line1, line2, prefix));
    EXPECT_EQ(line1, prefix);
    // With an empty prefix the first line falls back to the date in the name.
    ASSERT_TRUE(GetNameInfoForDisplay(nullptr, U("2008+0001（西湖：断桥）"), line1, line2, {}));
    EXPECT_EQ(line1, U("2008  西湖"));
}

TEST(FormattedNames, SmallTests)
{
    EXPECT_EQ(GetNameBeforeBracket(U("2008+0001（a：b）")), U("2008+0001"));
    EXPECT_EQ(GetNameBeforeBracket(U("DSC_0012")), U("DSC_0012"));
    EXPECT_TRUE(IsPlainAsciiName(U("DSC_0012")));
    EXPECT_TRUE(IsPlainAsciiName(U("img-1")));
    // Digits alone do not make a plain name, though "img-1" shows that digits and a hyphen are
    // allowed in one.
    EXPECT_FALSE(IsPlainAsciiName(U("0012")));
    EXPECT_FALSE(IsPlainAsciiName(U("")));
    EXPECT_FALSE(IsPlainAsciiName(U("DSC 0012")));
    EXPECT_FALSE(IsPlainAsciiName(U("照片1")));
    EXPECT_TRUE(IsMonthDayText(U("05.01 西湖")));
    EXPECT_TRUE(IsMonthDayText(U("5.1")));
    EXPECT_FALSE(IsMonthDayText(U("05-01")));
    // The month and day must open the text; later on they do not count.
    EXPECT_FALSE(IsMonthDayText(U("西湖 05.01")));
}

// Chinese text matches by the first letter of its pinyin: 西湖 is Xihu and 断桥 is Duanqiao, so X and
// D match and H does not. 重 can be read zhong or chong, and 重庆 must match C. A name without a
// description matches by its own first character.
TEST(NameMatchesInitial, UndatedNamesMatchBySummaryOrDetail)
{
    const struct
    {
        const char16_t* name;
        char letter;
        bool matches;
    } cases[] = {
        {u"（西湖：断桥+0002）", 'X', true}, // summary
        {u"（西湖：断桥+0002）", 'D', true}, // detail
        {u"（西湖：断桥）", 'H', false},
        // A dated name with a description reads as undated too: its
        // summary and detail decide, not its date.
        {u"2008-05-01+0003（西湖：断桥）", 'X', true},
        {u"2008-05-01+0003（西湖：断桥）", '2', false},
        {u"2008-05-01+0003", '2', true},
        {u"DSC_0012", 'D', true},
        {u"重庆", 'C', true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameMatchesInitial(QString::fromUtf16(c.name), c.letter), c.matches)
            << QString::fromUtf16(c.name).toStdString() << " " << c.letter;
}

TEST(DateKeys, PartsParseAndFormat)
{
    struct Case
    {
        const char* text;
        // The count can disagree with the numbers: "1-2-3-4" gives 0 although year, month and day
        // are filled, and "abc" gives 1 with year 0. Empty parts are skipped, so "2008--05" has
        // two. In "2008-0-5-6" nothing after the zero month is taken.
        int parts;
        int year, month, day;
    };
    const Case cases[] = {
        {"2008", 1, 2008, 0, 0},     {"2008-05", 2, 2008, 5, 0},    {"2008-05-01", 3, 2008, 5, 1},
        {"2008--05", 2, 2008, 5, 0}, {"1-2-3-4", 0, 1, 2, 3},       {"", 0, 0, 0, 0},
        {"abc", 1, 0, 0, 0},         {"2008-0-5-6", 2, 2008, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that missing parts are really written as 0.
        int year = -1, month = -1, day = -1;
        EXPECT_EQ(ReadDateKeyParts(U(c.text), &year, &month, &day), c.parts) << c.text;
        EXPECT_EQ(year, c.year) << c.text;
        EXPECT_EQ(month, c.month) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
    }

    COleDateTime date;
    // Parts the key lacks become 1, so a month key stands for its first day and a year key for
    // January 1.
    EXPECT_EQ(ParseDateKey(U("2008-02"), date), kDateKeyMonth);
    EXPECT_EQ(date, COleDateTime(2008, 2, 1, 0, 0, 0));
    EXPECT_EQ(ParseDateKey(U("2008"), date), kDateKeyYear);
    EXPECT_EQ(date, COleDateTime(2008, 1, 1, 0, 0, 0));
    // The kind describes the shape of the key, not whether the day exists: February 31 is still a
    // day key, and only the date's status tells that it is invalid.
    EXPECT_EQ(ParseDateKey(U("2008-02-31"), date), kDateKeyDay);
    EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(ParseDateKey(U(""), date), kDateKeyNone);

    const COleDateTime day(2008, 5, 1, 10, 20, 30);
    EXPECT_EQ(FormatDateKey(day, kDateKeyYear), U("2008"));
    EXPECT_EQ(FormatDateKey(day, kDateKeyMonth), U("2008-05"));
    EXPECT_EQ(FormatDateKey(day, kDateKeyDay), U("2008-05-01"));
    // A kind outside year, month and day gives an empty string.
    EXPECT_EQ(FormatDateKey(day, 4), QString());
}

TEST(NamePositions, PlacesByCodeUnits)
{
    const std::vector<QString> names = {U("2008-05-01+0001"), U("2008-05-01+0005（西湖：断桥）"),
                                        U("2008-06-01+0001")};
    // The expected numbers follow one rule: one past the index of the first name not below the
    // key, or the list's size when all are below. Here "2008-05-01+0003" first meets "+0005" at
    // index 1, giving 2.
    EXPECT_EQ(FindNamePosition(names, U("2008-05-01"), 3), 2);
    EXPECT_EQ(FindNamePosition(names, U("2008-05-01"), 1), 1);
    EXPECT_EQ(FindNamePosition(names, U("2008-05-01"), 5), 2);
    EXPECT_EQ(FindNamePosition(names, U("2009"), 1), 3);
    EXPECT_EQ(FindNamePosition({}, U("2008"), 1), 0);
    // A shorter name compares by the characters it has.
    const std::vector<QString> short_ = {U("2008")};
    EXPECT_EQ(FindNamePosition(short_, U("2008"), 1), 1);
    EXPECT_EQ(FindDatePosition(names, COleDateTime(2008, 5, 20, 0, 0, 0), kDateKeyDay, 1), 3);
    // The month key becomes "2008-05+0001". In code units "+" sorts before "-", so it is already
    // below the first name, at index 0, and the result is 1.
    EXPECT_EQ(FindDatePosition(names, COleDateTime(2008, 5, 20, 0, 0, 0), kDateKeyMonth, 1), 1);
}

// Add returns false once a name has neither format nor date, which also settles the result as
// false whatever came before. The result is true only if some name needs formatting, so a set of
// formatted names alone gives false.
TEST(AutoNaming, Verdict)
{
    CAutoNamingVerdict none;
    EXPECT_TRUE(none.Add(NameCheck::Formatted));
    EXPECT_FALSE(none.Result());

    CAutoNamingVerdict dated;
    EXPECT_TRUE(dated.Add(NameCheck::UnformattedWithDate));
    EXPECT_TRUE(dated.Add(NameCheck::Formatted));
    EXPECT_TRUE(dated.Result());

    CAutoNamingVerdict missing;
    missing.Add(NameCheck::UnformattedWithDate);
    EXPECT_FALSE(missing.Add(NameCheck::UnformattedWithoutDate));
    EXPECT_FALSE(missing.Result());

    // Neither file exists: a formatted name is recognised from its text, while the other has no
    // file to yield a date.
    EXPECT_EQ(CheckNameForAutoNaming(U("2008+0001"), U("/nonexistent/2008+0001.jpg")),
              NameCheck::Formatted);
    EXPECT_EQ(CheckNameForAutoNaming(U("IMG_0001"), U("/nonexistent/IMG_0001.jpg")),
              NameCheck::UnformattedWithoutDate);
}

} // namespace
