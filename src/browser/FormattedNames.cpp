/*
 * Splits a picture's base name into its parts and builds it again, in a dated form such as
 * 2005-06-12+0003（Trip：Lake） and an undated one such as （Trip：Lake+0003）. Each parser refuses a
 * name by returning false with the whole name as the detail. The two lines of text for a picture
 * rest on these parsers, with IPTC text as the fallback, and so does the check made before
 * automatic naming. The list search relies on the padded dated form.
 */
#include "browser/FormattedNames.h"

#include "base/TextUtils.h"
#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"
#include "metadata/IptcText.h"
#include "metadata/ValueTexts.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr QChar kOpen(u'（');
constexpr QChar kClose(u'）');
constexpr QChar kColon(u'：');
constexpr QChar kComma(u'，');
constexpr QChar kPlus(u'+');

// Text between two positions (from after `from` up to `to`).
QString Between(const QString& s, qsizetype from, qsizetype to)
{
    // Both ends are left out. The second position must lie above the first: equal ones would give
    // a length of -1, which mid takes as the rest of the string.
    return s.mid(from + 1, to - from - 1);
}

// The text for the C library's scanner: the number patterns only read ASCII,
// and a character outside it stops them as any other non-digit would.
QByteArray ScanText(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// dateText is written on success alone; the other outputs are reset first.
bool ParseFormattedName(const QString& name, QString& dateText, unsigned& sequence,
                        QString& summary, QString& detail)
{
    sequence = 0;
    summary.clear();
    detail.clear();
    const auto refuse = [&] {
        detail = name;
        return false;
    };
    const qsizetype plus = name.indexOf(kPlus);
    if (name.isEmpty() || plus < 0)
        return refuse();
    const qsizetype open = name.indexOf(kOpen);
    qsizetype close = -1;
    if (open >= 0) {
        close = name.lastIndexOf(kClose);
        // The number lies between plus and bracket, so a bracket before the plus is refused. A
        // missing closing bracket is -1 and fails the first test.
        if (close < open || open <= plus)
            return refuse();
    }
    const QString key = name.left(plus);
    int year = 0, month = 0, day = 0;
    const bool dated = ReadDateKeyParts(key, &year, &month, &day) != 0;
    if (dated)
        dateText = key;
    const qsizetype numberEnd = open >= 0 ? open : name.size();
    sequence = static_cast<unsigned>(LeadingInt(Between(name, plus, numberEnd)));
    if (!dated)
        return refuse();
    if (open < 0)
        return true;
    // A colon wins over an earlier comma: （A，B：C） gives the summary A，B and the detail C. A
    // separator past the closing bracket does not count.
    qsizetype sep = name.indexOf(kColon, open + 1);
    if (sep < 0 || sep > close)
        sep = name.indexOf(kComma, open + 1);
    if (sep >= 0 && sep < close) {
        summary = Between(name, open, sep);
        detail = Between(name, sep, close);
    } else {
        summary = Between(name, open, close);
    }
    return true;
}

// Text before the opening bracket is ignored, so a dated name with a colon in its brackets is
// accepted here too and its date is lost. Callers that want the date must try ParseFormattedName
// first.
bool ParseUndatedFormattedName(const QString& name, unsigned& sequence, QString& summary,
                               QString& detail)
{
    sequence = 0;
    summary.clear();
    detail.clear();
    const qsizetype open = name.indexOf(kOpen);
    const qsizetype close = open < 0 ? -1 : name.lastIndexOf(kClose);
    const qsizetype colon = open < 0 ? -1 : name.indexOf(kColon, open + 1);
    if (open < 0 || close <= open || colon < 0 || colon > close) {
        detail = name;
        return false;
    }
    summary = Between(name, open, colon);
    // Searched from the colon on, so the plus of a date key before the bracket is not met. In
    // （Trip：Lake+0003） it ends the detail at Lake and gives the sequence 3.
    const qsizetype plus = name.indexOf(kPlus, colon + 1);
    if (plus < 0 || plus > close) {
        detail = Between(name, colon, close);
    } else {
        detail = Between(name, colon, plus);
        sequence = static_cast<unsigned>(LeadingInt(name.mid(plus + 1)));
    }
    return true;
}

bool IsFormattedName(const QString& name)
{
    QString date, summary, detail;
    unsigned sequence = 0;
    return ParseFormattedName(name, date, sequence, summary, detail) ||
           ParseUndatedFormattedName(name, sequence, summary, detail);
}

QString FormatSummaryPart(const QString& summary, const QString& detail)
{
    if (summary.isEmpty() && detail.isEmpty())
        return {};
    // The colon goes in even when one part is empty, so （Trip：） parses back to the same two parts.
    return kOpen + summary + kColon + detail + kClose;
}

QString FormatDatedName(const QString& dateKey, unsigned sequence, const QString& summary,
                        const QString& detail)
{
    // Padding to four digits keeps text order equal to number order up to 9999; FindNamePosition
    // pads its key alike.
    return dateKey + kPlus + QString::asprintf("%04u", sequence) +
           FormatSummaryPart(summary, detail);
}

QString FormatUndatedName(const QString& summary, const QString& detail, unsigned sequence)
{
    QString name = kOpen + summary + kColon + detail;
    // Zero means no number, as ParseUndatedFormattedName reports it when it finds no plus.
    if (sequence != 0)
        name += kPlus + QString::asprintf("%04u", sequence);
    return name + kClose;
}

namespace {

bool ReadHeadlineCaption(const CExifInfo* info, QString& headline, QString& caption)
{
    return info && GetIptcHeadlineCaption(*info, headline, caption) && !headline.isEmpty() &&
           !caption.isEmpty();
}

} // namespace

bool GetNameInfo(const CExifInfo* info, const QString& name, QString& line1, QString& line2)
{
    QString date, summary, detail;
    unsigned sequence = 0;
    // The dated form goes first because the undated parser would accept many such names and drop
    // the date. Each parser clears its outputs, so nothing is left over from a refused attempt.
    if (ParseFormattedName(name, date, sequence, summary, detail)) {
        line1 = date + QStringLiteral("  ") + summary;
        line2 = detail;
        return true;
    }
    if (ParseUndatedFormattedName(name, sequence, summary, detail)) {
        line1 = summary;
        line2 = detail;
        return true;
    }
    QString headline, caption;
    if (ReadHeadlineCaption(info, headline, caption)) {
        line1 = headline;
        line2 = caption;
        return true;
    }
    return false;
}

bool GetNameInfoForDisplay(const CExifInfo* info, const QString& name, QString& line1,
                           QString& line2, const QString& prefix)
{
    if (prefix.isEmpty())
        return GetNameInfo(info, name, line1, line2);
    QString date, summary, detail;
    unsigned sequence = 0;
    if (ParseFormattedName(name, date, sequence, summary, detail)) {
        line1 = prefix;
        // The prefix stands where the name's date would, and a summary that is itself a month and
        // day, such as 06.12, is left out beside it.
        if (!IsMonthDayText(summary))
            line1 += QStringLiteral("  ") + summary;
        line2 = detail;
        return true;
    }
    if (ParseUndatedFormattedName(name, sequence, summary, detail)) {
        line1 = IsMonthDayText(summary) ? prefix : summary + QStringLiteral("  ") + prefix;
        line2 = detail;
        return true;
    }
    QString headline, caption;
    if (ReadHeadlineCaption(info, headline, caption)) {
        line1 = prefix;
        if (!IsMonthDayText(headline))
            line1 += QStringLiteral("  ") + headline;
        line2 = caption;
        return true;
    }
    return false;
}

bool NameMatchesInitial(const QString& name, char letter)
{
    unsigned sequence = 0;
    QString summary, detail;
    // Dated names with a colon in their brackets pass this parser as well, so they match by
    // summary or detail, not by their leading digits.
    if (ParseUndatedFormattedName(name, sequence, summary, detail))
        return MatchesInitial(summary, letter) || MatchesInitial(detail, letter);
    return MatchesInitial(name, letter);
}

QString GetNameBeforeBracket(const QString& name)
{
    const qsizetype open = name.indexOf(kOpen);
    return open < 0 ? name : name.left(open);
}

bool IsPlainAsciiName(const QString& text)
{
    bool allDigits = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!digit && !letter && u != u'-' && u != u'_')
            return false;
        allDigits = allDigits && digit;
    }
    // Digits alone are refused: 0123 fails, IMG_01 passes.
    return !text.isEmpty() && !allDigits;
}

bool IsMonthDayText(const QString& text)
{
    int month = 0, day = 0;
    // Each number takes at most two digits: 06.12 gives both, while 2005.06 stops after 20, where
    // a dot is expected. Text after the second number is ignored, so 06.12 Trip counts too.
    return std::sscanf(ScanText(text).constData(), "%02d.%02d", &month, &day) == 2;
}

int ReadDateKeyParts(const QString& text, int* year, int* month, int* day)
{
    int* const outs[] = {year, month, day};
    for (int* out : outs)
        *out = 0;
    int count = 0;
    for (const QString& part : text.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        const int value = LeadingInt(part);
        // Parts past the third are counted but not stored, which keeps the write inside the array
        // and lets 2005-06-12-1, with a count of 4, end as 0.
        if (count < 3)
            *outs[count] = value;
        ++count;
        if (value == 0)
            break;
    }
    return count <= 3 ? count : 0;
}

// Missing parts become 1, so 2005-06 gives 1 June 2005 at midnight. When the result is 0, out
// keeps its old value.
int ParseDateKey(const QString& text, COleDateTime& out)
{
    int year = 0, month = 0, day = 0;
    const int type = ReadDateKeyParts(text, &year, &month, &day);
    switch (type) {
    case kDateKeyYear:
        out.SetDateTime(year, 1, 1, 0, 0, 0);
        break;
    case kDateKeyMonth:
        out.SetDateTime(year, month, 1, 0, 0, 0);
        break;
    case kDateKeyDay:
        out.SetDateTime(year, month, day, 0, 0, 0);
        break;
    default:
        break;
    }
    return type;
}

QString FormatDateKey(const COleDateTime& date, int type)
{
    switch (type) {
    case kDateKeyYear:
        return date.Format(u"%Y");
    case kDateKeyMonth:
        return date.Format(u"%Y-%m");
    case kDateKeyDay:
        return date.Format(u"%Y-%m-%d");
    default:
        return {};
    }
}

// Stops at the first name not below the key, so the names must be in ascending code-unit order.
// Positions count from one, and an empty list gives 0.
int FindNamePosition(std::span<const QString> baseNames, const QString& dateKey, unsigned sequence)
{
    const QString key = dateKey + kPlus + QString::asprintf("%04u", sequence);
    const std::u16string_view keyView(reinterpret_cast<const char16_t*>(key.utf16()),
                                      static_cast<std::size_t>(key.size()));
    for (std::size_t i = 0; i < baseNames.size(); ++i) {
        const QString& name = baseNames[i];
        const std::u16string_view head(reinterpret_cast<const char16_t*>(name.utf16()),
                                       std::min<std::size_t>(name.size(), keyView.size()));
        // The name is cut to the key's length, so the key 2005-06-12+0003 equals the start of
        // 2005-06-12+0003（Trip：Lake） and the scan ends there.
        if (keyView.compare(head) <= 0)
            return static_cast<int>(i + 1);
    }
    return static_cast<int>(baseNames.size());
}

int FindDatePosition(std::span<const QString> baseNames, const COleDateTime& date, int type,
                     unsigned sequence)
{
    return FindNamePosition(baseNames, FormatDateKey(date, type), sequence);
}

NameCheck CheckNameForAutoNaming(const QString& baseName, const QString& path)
{
    // A formatted name settles the answer before the picture's metadata is opened.
    if (IsFormattedName(baseName))
        return NameCheck::Formatted;
    CExifInfo info(path, false);
    QString taken;
    info.GetDateTakenText(taken, true);
    return taken.isEmpty() ? NameCheck::UnformattedWithoutDate : NameCheck::UnformattedWithDate;
}

// Sets its flags but never clears them, so once a name without a date is added, later calls return
// false whatever they are given. A formatted name changes neither flag.
bool CAutoNamingVerdict::Add(NameCheck check)
{
    if (check == NameCheck::UnformattedWithDate)
        m_unformatted = true;
    if (check == NameCheck::UnformattedWithoutDate) {
        m_unformatted = true;
        m_missingDate = true;
    }
    return !m_missingDate;
}
