#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// The date type of the program: a day count since 1899-12-30 as a double,
// the time of day as its fraction (a negative count keeps its time as a
// positive fraction: -1.25 is 1899-12-29 06:00), with a validity status.
// Valid dates run from 100-01-01 to 9999-12-31 23:59:59.

class COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus
    {
        valid = 0,
        invalid = 1,
        null = 2
    };

    COleDateTimeSpan() = default;
    explicit COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds)
    {
        SetDateTimeSpan(days, hours, minutes, seconds);
    }

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
    double GetTotalSeconds() const { return m_span * 24.0 * 60.0 * 60.0; }
    // The parts of the span rounded to whole seconds; negative spans give
    // negative parts.
    long GetDays() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const { return m_span == other.m_span; }
    auto operator<=>(const COleDateTimeSpan& other) const { return m_span <=> other.m_span; }

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime
{
public:
    enum DateTimeStatus
    {
        valid = 0,
        invalid = 1,
        null = 2
    };
    // Flags of ParseDateTime.
    static constexpr unsigned kDateValueOnly = 1;
    static constexpr unsigned kTimeValueOnly = 2;

    COleDateTime() = default;
    explicit COleDateTime(double date);
    COleDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        SetDateTime(year, month, day, hour, minute, second);
    }

    static COleDateTime GetCurrentTime();
    // The local wall-clock fields of a QDateTime (milliseconds dropped);
    // an invalid QDateTime gives an invalid date.
    static COleDateTime FromQDateTime(const QDateTime& dateTime);
    // The fields as local time; an invalid QDateTime when this is not valid.
    QDateTime ToQDateTime() const;

    // 0 when the fields make a valid date, else 1 (the value is then invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second)
    {
        return SetDateTime(1899, 12, 30, hour, minute, second);
    }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // Fields, rounded to the nearest second; -1 when the value is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const; // 1 .. 366

    // strftime-like codes: %Y %y %m %d %H %I %M %S %p %j %w %a %A %b %B %c %x
    // %X %%, with '#' after '%' dropping leading zeros ("%#d"); names in
    // English. An empty text when the value is not valid.
    QString Format(QStringView format) const;

    // Reads a date and/or time as the C locale writes it: "Mar  1 2009",
    // "1 March 2009 10:20", "2009-03-01", "3/1/2009 2:05 PM", "10:20:30".
    // A time alone lands on 1899-12-30, a date alone at 00:00:00. Returns
    // false and leaves the value invalid when the text does not read.
    bool ParseDateTime(QStringView text, unsigned flags = 0);

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    // Ordered by time (negative day counts are not ordered as plain doubles).
    bool operator==(const COleDateTime& other) const;
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

    operator double() const { return m_dt; }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
