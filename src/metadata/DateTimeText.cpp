#include "metadata/DateTimeText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// The text for the C library's scanner: the number patterns only read ASCII,
// and a character outside it stops them as any other non-digit would.
QByteArray ScanText(const QString& text)
{
    return text.toUtf8();
}

// A remainder that "%s" would read: at least one character that is not white
// space after the leading white space.
bool HasWord(const QByteArray& text, int from)
{
    const QByteArrayView rest = QByteArrayView(text).sliced(std::min<qsizetype>(from, text.size()));
    for (const char c : rest) {
        if (c == '\0')
            return false;
        if (c != ' ' && (c < '\t' || c > '\r'))
            return true;
    }
    return false;
}

bool ReadsExifDate(const QByteArray& part, int* year, int* month, int* day)
{
    return std::sscanf(part.constData(), "%4d:%02d:%02d", year, month, day) == 3 ||
           std::sscanf(part.constData(), "%4d/%02d/%02d", year, month, day) == 3;
}

} // namespace

bool ScanDateTimeFields(const QString& text, int* year, int* month, int* day, int* hour,
                        int* minute, int* second)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() == 2 && ReadsExifDate(ScanText(parts[0]), year, month, day) &&
        std::sscanf(ScanText(parts[1]).constData(), "%02d:%02d:%02d", hour, minute, second) == 3)
        return true;

    // The XMP forms. The time zone after the time is required but not kept:
    // it is only checked for, never copied.
    const QByteArray whole = ScanText(text);
    int consumed = -1;
    if (std::sscanf(whole.constData(), "%4d-%02d-%02dT%02d:%02d:%02d%n", year, month, day, hour,
                    minute, second, &consumed) == 6 &&
        consumed >= 0 && HasWord(whole, consumed))
        return true;
    consumed = -1;
    if (std::sscanf(whole.constData(), "%4d-%02d-%02dT%02d:%02d%n", year, month, day, hour, minute,
                    &consumed) == 5 &&
        consumed >= 0 && HasWord(whole, consumed)) {
        *second = 0;
        return true;
    }
    return false;
}

bool ParseDateTime(const QString& text, COleDateTime& out)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ScanDateTimeFields(text, &year, &month, &day, &hour, &minute, &second) || year == 0 ||
        month == 0 || day == 0)
        return false;
    out.SetDateTime(year, month, day, hour, minute, second);
    return true;
}
