/*
 * Converts between calendar fields, text and a day count held as a double. Values enter through
 * SetDateTime, which checks the fields and builds the count; FromQDateTime and ParseDateTime both
 * end there. Values leave through Split, which rounds to whole seconds and yields the fields that
 * the getters, Format and ToQDateTime use. Counts before the epoch are not in time order as plain
 * doubles, so sums, differences and ordering first map them with ToLinear, and sums go back
 * through FromLinear. A status travels beside the number, and arithmetic on an operand that is not
 * valid gives an invalid result.
 */
#include "platform/OleDateTime.h"

#include <QList>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// 0001..9999 bounds as OLE day counts: 100-01-01 and 10000-01-01.
constexpr double kMinDate = -657434.0;
// Exclusive: the last day accepted is 2958465, which is 9999-12-31, with its time as the fraction.
constexpr double kMaxDate = 2958466.0;
// Days from 1970-01-01 to the OLE epoch 1899-12-30.
constexpr std::int64_t kEpochOffset = 25569;

// Starts at Sunday, so dayOfWeek - 1 is the index. Format cuts the short names from the first
// three letters, and ReadWord matches prefixes of the same tables, so a changed spelling alters
// both output and parsing.
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// Division rounded down, where C++ rounds toward zero: -1 / 86400 is 0, but the second before the
// epoch belongs to day -1. The remainder a - q * b is then never negative for the positive
// divisors used here.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end, where it shifts no other month.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * mp + 2) / 5 gives the days before a month: 0 for March, 31
    // for April, 61 for May. The -3 wraps as unsigned, and the sum wraps back to m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years are 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
    // 1899-12-30: era 4, yoe 299, doy 304, doe 109511, so 584388 + 109511 - 719468 = -25569, the
    // negated kEpochOffset.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, working in the same March-based years and 400-year eras; the two
// must change together.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: for doe 146096 it makes the dividend 145999 and the year 399; without it the year
    // would come out as 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that follows their March-based one.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table unchecked; SetDateTime tests the month first.
int DaysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A day count with a negative integer part keeps its time as a positive
// fraction; the linear form runs straight through the epoch.
double ToLinear(double dt)
{
    if (dt >= 0)
        return dt;
    // For -1.25, whole is -1 and the time 0.25, so the result is -0.75: a quarter of a day after
    // the start of day -1.
    const double whole = std::trunc(dt);
    return whole + (whole - dt);
}

double FromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    // Rounds down to the day, then hangs the time on the negative side: -0.75 gives whole -1 and
    // frac 0.25, hence -1.25.
    const double whole = std::floor(linear);
    const double frac = linear - whole;
    return frac == 0 ? whole : whole - frac;
}

// The calendar view of one value, filled by Split. dayOfWeek runs from 1 for Sunday, and dayOfYear
// from 1.
struct Fields
{
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

bool Split(double dt, Fields& f)
{
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too. f is left untouched on failure.
    if (!(dt >= kMinDate && dt < kMaxDate))
        return false;
    // Rounding the whole moment before taking it apart lets a carry reach every field: 10:59:59.6
    // becomes 11:00:00, never a second of 60.
    const auto total = static_cast<std::int64_t>(std::llround(ToLinear(dt) * kSecondsPerDay));
    const std::int64_t days = FloorDiv(total, 86400);
    const auto secs = static_cast<int>(total - days * 86400);
    // days counts from 1899-12-30 and CivilFromDays from 1970-01-01, hence the shift.
    CivilFromDays(days - kEpochOffset, f.year, f.month, f.day);
    f.hour = secs / 3600;
    f.minute = secs / 60 % 60;
    f.second = secs % 60;
    // 1899-12-30 was a Saturday.
    f.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    f.dayOfYear = static_cast<int>(days - kEpochOffset - DaysFromCivil(f.year, 1, 1)) + 1;
    return true;
}

QString Number(int value, int width, bool pad)
{
    return pad ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'))
               : QString::number(value);
}

} // namespace

// ---------------------------------------------------------------------------

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    // The parts are summed without range checks, so 36 hours are simply 1.5 days and parts of
    // different sign offset each other.
    m_span = days + hours / 24.0 + minutes / 1440.0 + seconds / kSecondsPerDay;
    m_status = valid;
}

namespace {
// The part getters all start from this rounded total, so a span such as 1/24 day reads as one hour
// and not as 59 minutes 59 seconds. Division and remainder then round toward zero: -1.25 days is
// -108000 seconds, which gives -1 day and -6 hours.
std::int64_t SpanSeconds(double span)
{
    return std::llround(span * kSecondsPerDay);
}
} // namespace

long COleDateTimeSpan::GetDays() const
{
    return static_cast<long>(SpanSeconds(m_span) / 86400);
}

int COleDateTimeSpan::GetHours() const
{
    return static_cast<int>(SpanSeconds(m_span) / 3600 % 24);
}

int COleDateTimeSpan::GetMinutes() const
{
    return static_cast<int>(SpanSeconds(m_span) / 60 % 60);
}

int COleDateTimeSpan::GetSeconds() const
{
    return static_cast<int>(SpanSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result(m_span + other.m_span);
    // A null operand also makes the result invalid, not null.
    if (m_status != valid || other.m_status != valid)
        result.m_status = invalid;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return *this + (-other);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(-m_span);
    // The status is carried over by hand because the constructor starts as valid; both
    // subtractions rely on this to pass on an invalid span.
    result.m_status = m_status;
    return result;
}

// ---------------------------------------------------------------------------

COleDateTime::COleDateTime(double date) : m_dt(date)
{
    // An out-of-range number is kept in m_dt and only marked invalid; NaN fails both comparisons
    // and ends up invalid as well.
    m_status = (date >= kMinDate && date < kMaxDate) ? valid : invalid;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

COleDateTime COleDateTime::FromQDateTime(const QDateTime& dateTime)
{
    COleDateTime result;
    if (!dateTime.isValid()) {
        result.m_status = invalid;
        return result;
    }
    // The value stores no time zone, so the fields must be taken after the change to local time. A
    // year outside 100 to 9999 is then turned down by SetDateTime.
    const QDateTime local = dateTime.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    result.SetDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    return result;
}

QDateTime COleDateTime::ToQDateTime() const
{
    Fields f{};
    // Both tests are needed: m_dt and m_status are public and can be set separately, so a valid
    // status does not prove that the number is in range.
    if (m_status != valid || !Split(m_dt, f))
        return {};
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The order counts: the month is checked before DaysInMonth uses it as an index. Nothing is
    // normalized, so February 30 or hour 24 is refused.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    const double days = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
    const double time = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    // Before the epoch the time is subtracted, as the stored form needs: 1899-12-29 06:00 has days
    // -1 and time 0.25, giving -1.25, where adding would give -0.75.
    m_dt = days >= 0 ? days + time : days - time;
    m_status = valid;
    return 0;
}

// Generates one getter per field. Each call runs Split again, so all getters round the same way,
// but reading several fields repeats the work.
#define ORVANTA_FIELD(name, member)                                                                \
    int COleDateTime::name() const                                                                 \
    {                                                                                              \
        Fields f{};                                                                                \
        return (m_status == valid && Split(m_dt, f)) ? f.member : -1;                              \
    }
ORVANTA_FIELD(GetYear, year)
ORVANTA_FIELD(GetMonth, month)
ORVANTA_FIELD(GetDay, day)
ORVANTA_FIELD(GetHour, hour)
ORVANTA_FIELD(GetMinute, minute)
ORVANTA_FIELD(GetSecond, second)
ORVANTA_FIELD(GetDayOfWeek, dayOfWeek)
ORVANTA_FIELD(GetDayOfYear, dayOfYear)
#undef ORVANTA_FIELD

QString COleDateTime::Format(QStringView format) const
{
    Fields f{};
    if (m_status != valid || !Split(m_dt, f))
        return {};
    QString out;
    out.reserve(format.size() + 16);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A '%' that ends the format has no code after it and is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        ++i;
        bool pad = true;
        if (format[i] == QLatin1Char('#') && i + 1 < format.size()) {
            pad = false;
            ++i;
        }
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
        switch (format[i].unicode()) {
        case 'Y':
            out += QString::number(f.year);
            break;
        case 'y':
            out += Number(f.year % 100, 2, pad);
            break;
        case 'm':
            out += Number(f.month, 2, pad);
            break;
        case 'd':
            out += Number(f.day, 2, pad);
            break;
        case 'H':
            out += Number(f.hour, 2, pad);
            break;
        case 'I':
            out += Number(hour12, 2, pad);
            break;
        case 'M':
            out += Number(f.minute, 2, pad);
            break;
        case 'S':
            out += Number(f.second, 2, pad);
            break;
        case 'j':
            out += Number(f.dayOfYear, 3, pad);
            break;
        case 'w':
            out += QString::number(f.dayOfWeek - 1);
            break;
        case 'p':
            out += QLatin1String(f.hour < 12 ? "AM" : "PM");
            break;
        case 'a':
            out += QLatin1String(kDayNames[f.dayOfWeek - 1]).left(3);
            break;
        case 'A':
            out += QLatin1String(kDayNames[f.dayOfWeek - 1]);
            break;
        case 'b':
            out += QLatin1String(kMonthNames[f.month - 1]).left(3);
            break;
        case 'B':
            out += QLatin1String(kMonthNames[f.month - 1]);
            break;
        case 'c':
            // The composite codes call Format again with a fixed pattern, so a '#' before them has
            // no effect.
            out += Format(u"%m/%d/%y %H:%M:%S");
            break;
        case 'x':
            out += Format(u"%m/%d/%y");
            break;
        case 'X':
            out += Format(u"%H:%M:%S");
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            // An unknown code comes out with its '%', but a '#' between them is lost: "%#q" gives
            // "%q".
            out += QLatin1Char('%');
            out += format[i];
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

struct Token
{
    enum Kind
    {
        NumberToken,
        WordToken,
        ColonToken
    } kind;
    int value = 0;  // number value, or month 1..12 / -1 AM / -2 PM / 0 weekday
    int digits = 0; // digit count of a number
};

// Month or weekday or AM/PM; false for an unknown word.
bool ReadWord(QStringView word, Token& token)
{
    const QString lower = word.toString().toLower();
    if (lower == u"am") {
        token.value = -1;
        return true;
    }
    if (lower == u"pm") {
        token.value = -2;
        return true;
    }
    // Three letters are enough to tell all the names apart, while "ma" would fit both March and
    // May. Longer prefixes such as "sept" read as well.
    if (lower.size() < 3)
        return false;
    for (int m = 0; m < 12; ++m) {
        if (QString::fromLatin1(kMonthNames[m]).toLower().startsWith(lower)) {
            token.value = m + 1;
            return true;
        }
    }
    for (const char* name : kDayNames) {
        if (QString::fromLatin1(name).toLower().startsWith(lower)) {
            token.value = 0;
            return true;
        }
    }
    return false;
}

bool Tokenize(QStringView text, QList<Token>& tokens)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            Token t{Token::NumberToken};
            while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
                // Accumulating stops after nine digits so that the int cannot overflow, while
                // digits goes on counting.
                if (t.digits < 9)
                    t.value = t.value * 10 + (text[i].unicode() - '0');
                ++t.digits;
                ++i;
            }
            tokens.append(t);
        } else if ((c.unicode() >= 'a' && c.unicode() <= 'z') ||
                   (c.unicode() >= 'A' && c.unicode() <= 'Z')) {
            const qsizetype start = i;
            while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128)
                ++i;
            const QStringView word = text.mid(start, i - start);
            // The ISO separator between a date and a time.
            if (word == u"T" && !tokens.isEmpty() && tokens.last().kind == Token::NumberToken)
                continue;
            Token t{Token::WordToken};
            if (!ReadWord(word, t))
                return false;
            if (t.value != 0) // weekday names carry nothing
                tokens.append(t);
        } else if (c == QLatin1Char(':')) {
            tokens.append(Token{Token::ColonToken});
            ++i;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('/') ||
                   c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('\t')) {
            // Separators leave no token, so "3/1/2009" and "3-1-2009" read alike; only the colon
            // is kept, as it marks a time.
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

int FullYear(const Token& t)
{
    // The digits written decide, not the value: "29" is 2029 and "30" is 1930, but "029" stays 29,
    // which SetDateTime refuses.
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

} // namespace

bool COleDateTime::ParseDateTime(QStringView text, unsigned flags)
{
    // Cleared first, so that every early return leaves an invalid value and not the former one.
    m_dt = 0;
    m_status = invalid;
    QList<Token> tokens;
    if (!Tokenize(text.trimmed(), tokens) || tokens.isEmpty())
        return false;

    // The time: a number followed by a colon, with minutes, optional seconds
    // and an optional AM/PM word.
    int hour = 0, minute = 0, second = 0;
    bool hasTime = false;
    QList<Token> rest;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Only the first time is taken out. A second one leaves its colon in rest, where the date
        // step refuses it.
        if (!hasTime && tokens[i].kind == Token::NumberToken && i + 2 < tokens.size() &&
            tokens[i + 1].kind == Token::ColonToken && tokens[i + 2].kind == Token::NumberToken) {
            hasTime = true;
            hour = tokens[i].value;
            minute = tokens[i + 2].value;
            i += 2;
            if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::ColonToken &&
                tokens[i + 2].kind == Token::NumberToken) {
                second = tokens[i + 2].value;
                i += 2;
            }
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::WordToken &&
                tokens[i + 1].value < 0) {
                if (hour < 1 || hour > 12)
                    return false;
                // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is
                // 12 and 2 PM is 14.
                hour = hour % 12 + (tokens[i + 1].value == -2 ? 12 : 0);
                ++i;
            }
            continue;
        }
        rest.append(tokens[i]);
    }

    // The date: numbers and at most one month name.
    int month = 0;
    QList<Token> numbers;
    for (const Token& t : rest) {
        // A colon or an AM/PM word left over belongs to no time, so "2 PM" without minutes does
        // not read.
        if (t.kind == Token::ColonToken || (t.kind == Token::WordToken && t.value < 0))
            return false;
        if (t.kind == Token::WordToken) {
            if (month != 0)
                return false;
            month = t.value;
        } else {
            numbers.append(t);
        }
    }

    int year = 1899, day = 30;
    const bool hasDate = month != 0 || !numbers.isEmpty();
    if (month != 0) {
        // "Mar 1 2009", "1 Mar 2009", "2009 Mar 1": the year is the number
        // written with more than two digits or too large for a day.
        if (numbers.size() != 2)
            return false;
        // "2009 Mar 1" starts with the year by its digits, "45 Mar 1" by its value; in "1 Mar 09"
        // the first number is the day and the year becomes 2009.
        const bool firstIsYear = numbers[0].digits > 2 || numbers[0].value > 31;
        const Token& y = firstIsYear ? numbers[0] : numbers[1];
        day = (firstIsYear ? numbers[1] : numbers[0]).value;
        year = FullYear(y);
    } else if (numbers.size() == 3) {
        if (numbers[0].digits > 2 || numbers[0].value > 31) { // year first
            year = FullYear(numbers[0]);
            month = numbers[1].value;
            day = numbers[2].value;
        } else { // the C locale's month/day/year
            // Day and month are never swapped to make a date fit: "13/1/2009" gives month 13,
            // which SetDateTime refuses.
            month = numbers[0].value;
            day = numbers[1].value;
            year = FullYear(numbers[2]);
        }
    } else if (!numbers.isEmpty()) {
        return false;
    }

    if (!hasDate && !hasTime)
        return false;
    if (flags & kDateValueOnly)
        hour = minute = second = 0;
    // 1899-12-30 is day 0, so the result is the bare time fraction: "06:00" gives 0.25.
    if (!hasDate || (flags & kTimeValueOnly)) {
        year = 1899;
        month = 12;
        day = 30;
    }
    return SetDateTime(year, month, day, hour, minute, second) == 0;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    // Adding on the linear scale keeps the time right before the epoch: -1.25 plus half a day is
    // -0.75 + 0.5 = -0.25, stored as -1.75, 18:00 on the same day. A plain sum of -0.75 would read
    // as 18:00 a day later. The constructor marks a result outside the range invalid.
    COleDateTime result(FromLinear(ToLinear(m_dt) + span.m_span));
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid)
        result.m_status = invalid;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    // The span is the true elapsed time: from -1.25 to 0.25 is 0.25 + 0.75, one day, where the
    // plain doubles differ by 1.5.
    COleDateTimeSpan result(ToLinear(m_dt) - ToLinear(other.m_dt));
    if (m_status != valid || other.m_status != valid)
        result.m_status = COleDateTimeSpan::invalid;
    return result;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    // Compares the exact doubles, without rounding to seconds, so two values that show the same
    // fields can still be unequal.
    return m_status == other.m_status && m_dt == other.m_dt;
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // -1.75 is the smaller double but the later time, 18:00 against 06:00 for -1.25; the linear
    // values -0.25 and -0.75 order them rightly. The status plays no part.
    return ToLinear(m_dt) < ToLinear(other.m_dt);
}
