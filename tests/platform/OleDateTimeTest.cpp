/*
 * Exercises a date and time value held as a double of days since 1899-12-30, from construction and
 * field reading through formatting, arithmetic, QDateTime conversion and text parsing. Most tests
 * walk a table of inputs and expected results, then read the value back through its getters or
 * Format. Impossible input must show up as an invalid status rather than as a shifted date. Each
 * test builds its own values, so none depends on another having run.
 */
#include "platform/OleDateTime.h"

#include <gtest/gtest.h>

TEST(OleDateTime, DayCountsFollowTheEpochOnBothSides)
{
    struct Case
    {
        int y, mo, d, h, mi, s;
        double dt;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1899, 12, 29, 6, 0, 0, -1.25}, // negative days keep a positive time fraction
        {2009, 3, 1, 0, 0, 0, 39873.0},
        {100, 1, 1, 0, 0, 0, -657434.0},
    };
    // Each row is checked both ways, fields to number and number to fields. For -1.25 the whole
    // part -1 gives 1899-12-29 and the fraction .25, read without its sign, gives 06:00.
    for (const Case& c : cases) {
        const COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        SCOPED_TRACE(c.dt);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
        EXPECT_DOUBLE_EQ(t.m_dt, c.dt);
        const COleDateTime back(c.dt);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
    }
}

TEST(OleDateTime, ImpossibleFieldsLeaveTheValueInvalid)
{
    // Each row breaks a single field; 2009 is no leap year, so its February 29 must be refused,
    // not rolled over to March 1.
    const int bad[][6] = {{2009, 2, 29, 0, 0, 0}, {2009, 13, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
                          {2009, 1, 1, 24, 0, 0}, {2009, 1, 1, 0, 60, 0}, {10000, 1, 1, 0, 0, 0}};
    for (const auto& f : bad) {
        COleDateTime t;
        EXPECT_EQ(t.SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]), 1);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(t.GetYear(), -1);
        EXPECT_TRUE(t.Format(u"%Y").isEmpty());
    }
    // The last second of a real leap day is accepted; SetDateTime returns 0 for success and 1 for
    // refusal.
    COleDateTime leap;
    EXPECT_EQ(leap.SetDateTime(2008, 2, 29, 23, 59, 59), 0);
}

TEST(OleDateTime, FieldsRoundToTheNearestSecond)
{
    // 10:20:30 computed in floating point is a hair short of the second.
    const COleDateTime t(39873.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0 - 1e-9);
    // 1e-9 of a day is about 0.09 ms, so cutting off the fraction would read 10:20:29.
    EXPECT_EQ(t.GetHour(), 10);
    EXPECT_EQ(t.GetMinute(), 20);
    EXPECT_EQ(t.GetSecond(), 30);
    EXPECT_EQ(t.GetDayOfWeek(), 1); // 2009-03-01 was a Sunday
    // 31 + 28 + 1 = 60, counting January 1 as day 1.
    EXPECT_EQ(t.GetDayOfYear(), 60);
}

TEST(OleDateTime, FormatCodes)
{
    // One-digit fields make the zero padding visible, and %# must drop it. May 1 of a leap year is
    // day 31 + 29 + 31 + 30 + 1 = 122. An unknown code such as %q comes through unchanged.
    const COleDateTime t(2008, 5, 1, 9, 5, 7);
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%Y-%m-%d", u"2008-05-01"},
        {u"%m/%d/%Y %H:%M", u"05/01/2008 09:05"},
        {u"%y-%m-%d", u"08-05-01"},
        {u"%H:%M:%S", u"09:05:07"},
        {u"%Y:%m:%d %H:%M:%S", u"2008:05:01 09:05:07"},
        {u"%Y%m%d %H%M%S.rar", u"20080501 090507.rar"},
        {u"%#m/%#d %I%p %a %B %j", u"5/1 09AM Thu May 122"},
        {u"100%% %q", u"100% %q"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(t.Format(format), QString::fromUtf16(expected));
}

TEST(OleDateTime, ArithmeticAndOrderAcrossTheEpoch)
{
    const COleDateTime before(1899, 12, 29, 18, 0, 0); // -1.75
    const COleDateTime after(1899, 12, 30, 6, 0, 0);   // 0.25
    EXPECT_TRUE(before < after);
    // Subtracting the raw doubles would give 2.0 days, or 48 hours. Before the epoch the fraction
    // has to be turned round first: -1.75 stands for -1 + 0.75 = -0.25, and 0.25 - -0.25 is half a
    // day.
    EXPECT_DOUBLE_EQ((after - before).GetTotalHours(), 12.0);
    const COleDateTime moved = before + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(moved, after);
    // 0.25 - 1.25 = -1.0, midnight at the start of December 29.
    const COleDateTime back = after - COleDateTimeSpan(0, 30, 0, 0);
    EXPECT_EQ(back.Format(u"%Y-%m-%d %H:%M"), QStringLiteral("1899-12-29 00:00"));
    // As doubles -1.25 > -1.75, but 06:00 comes before 18:00 of that day.
    EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.75));

    const COleDateTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
}

TEST(OleDateTime, QDateTimeConversion)
{
    const QDateTime local(QDate(2010, 7, 4), QTime(13, 14, 15, 999));
    const COleDateTime t = COleDateTime::FromQDateTime(local);
    // The 999 ms are dropped, not rounded up to second 16.
    EXPECT_EQ(t.Format(u"%Y-%m-%d %H:%M:%S"), QStringLiteral("2010-07-04 13:14:15"));
    EXPECT_EQ(t.ToQDateTime(), QDateTime(QDate(2010, 7, 4), QTime(13, 14, 15)));
    EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime()).GetStatus(), COleDateTime::invalid);
    COleDateTime invalid(2009, 2, 30, 0, 0, 0);
    EXPECT_FALSE(invalid.ToQDateTime().isValid());
}

TEST(OleDateTime, ParseDateTimeReadsCLocaleTexts)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* expected; // "%Y-%m-%d %H:%M:%S", or null when it must fail
    };
    // A leading four-digit year means year, month, day; otherwise slashes read month first. 12 AM
    // is hour 0, and a time alone falls on day zero, 1899-12-30.
    const Case cases[] = {
        {u"Mar  1 2009", u"2009-03-01 00:00:00"},
        {u"March 1, 2009", u"2009-03-01 00:00:00"},
        {u"1 mar 2009 10:20", u"2009-03-01 10:20:00"},
        {u"Sun, 1 Mar 2009 10:20:30", u"2009-03-01 10:20:30"},
        {u"2009-03-01", u"2009-03-01 00:00:00"},
        {u"2009/3/1 23:59:59", u"2009-03-01 23:59:59"},
        {u"2009-03-01T10:20:30", u"2009-03-01 10:20:30"},
        {u"3/1/2009 2:05 PM", u"2009-03-01 14:05:00"},
        {u"3/1/09 12:00 AM", u"2009-03-01 00:00:00"},
        {u"10:20:30", u"1899-12-30 10:20:30"},
        {u"", nullptr},
        {u"Foo 1 2009", nullptr},
        {u"Feb 30 2009", nullptr},
        {u"2009-03", nullptr},
        {u"1 2 3 4", nullptr},
        {u"25:00", nullptr},
        {u"13:00 PM", nullptr},
        {u"2009年3月1日", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        COleDateTime t;
        const bool ok = t.ParseDateTime(QString::fromUtf16(c.text));
        if (!c.expected) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(t.Format(u"%Y-%m-%d %H:%M:%S"), QString::fromUtf16(c.expected));
    }
    COleDateTime build, reply;
    ASSERT_TRUE(build.ParseDateTime(u"Mar  1 2009"));
    ASSERT_TRUE(reply.ParseDateTime(u"Mar  2 2009"));
    EXPECT_TRUE(reply > build);

    // The time in the text is still accepted, but the flag leaves it out of the value.
    COleDateTime dateOnly;
    ASSERT_TRUE(dateOnly.ParseDateTime(u"2009-03-01 10:20", COleDateTime::kDateValueOnly));
    EXPECT_EQ(dateOnly.Format(u"%H:%M"), QStringLiteral("00:00"));
}
