/*
 * Builds and queries the rows of a picture check list that can show the same files in two ways, by
 * plain file name or by the parts of a formatted name. BuildCheckListRow fills both sets of texts
 * at once, so switching the view, sorting or changing headings needs no second parse or disk
 * access. CheckListText is the one place that maps a column to a text, and sorting goes through it
 * too. The range and search functions work on positions alone: rows count from 0, while the name
 * searches count pictures from 1 and return 0 for no match.
 */
#include "browser/CheckListRows.h"

#include "base/TextUtils.h"
#include "browser/FormattedNames.h"
#include "platform/NativePath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

const QString kNone = QStringLiteral("--");

// The summary, or the detail when the summary is empty.
QString SummaryOrDetail(const QString& summary, const QString& detail)
{
    return summary.isEmpty() ? detail : summary;
}

// The summary or detail of a formatted name of either form; false when the
// name is none.
bool NamePart(const QString& name, bool bySummary, QString& out)
{
    // The dated form is tried first; out stays untouched when neither form fits.
    QString date, summary, detail;
    unsigned sequence = 0;
    if (!ParseFormattedName(name, date, sequence, summary, detail) &&
        !ParseUndatedFormattedName(name, sequence, summary, detail))
        return false;
    out = bySummary ? summary : detail;
    return true;
}

} // namespace

// Returns false and leaves row as it was when the file does not exist. The name is parsed without
// its extension even if withExt puts the extension into the displayed text.
bool BuildCheckListRow(const QString& folder, const QString& baseName, const QString& ext,
                       int index, CheckListRow& row, bool withExt)
{
    const QString fileName = baseName + u'.' + ext;
    const QString file(folder + u'/' + fileName);
    if (!platform::PathExists(file))
        return false;
    const QString& name = withExt ? fileName : baseName;
    // Clears what a reused row still carries, such as its check mark and the undated flag, which
    // is only ever set below.
    row = CheckListRow{};
    row.index = index;
    row.ext = ext;
    row.fileTexts[0] = name;
    row.fileTexts[1] = ext;
    row.fileTexts[2] = platform::LastWriteTime(file).toString(QStringLiteral("yy-MM-dd"));

    QString date, summary, detail;
    unsigned sequence = 0;
    if (ParseFormattedName(baseName, date, sequence, summary, detail)) {
        row.formattedTexts[0] = SummaryOrDetail(summary, detail);
        row.formattedTexts[1] = date;
        // Pads to four digits, so 7 becomes "0007"; longer numbers are not cut.
        row.formattedTexts[2] = QString::asprintf("%04u", sequence);
    } else if (ParseUndatedFormattedName(baseName, sequence, summary, detail)) {
        // No fallback to the detail here, because this form shows it in its own column.
        row.formattedTexts[0] = summary;
        row.formattedTexts[1] = detail;
        row.formattedTexts[2] = kNone;
        row.undated = true;
    } else {
        row.formattedTexts[0] = name;
        row.formattedTexts[1] = kNone;
        row.formattedTexts[2] = kNone;
    }
    return true;
}

// Gives one flag per name, in input order. Names differing only in case count as alike, and every
// member of such a group is flagged, the first included: "A1", "a1", "B" gives true, true, false.
std::vector<bool> NamesReadingAlike(const QStringList& baseNames)
{
    QHash<QString, int> seen;
    seen.reserve(baseNames.size());
    for (const QString& name : baseNames)
        ++seen[name.toCaseFolded()];
    std::vector<bool> alike;
    alike.reserve(size_t(baseNames.size()));
    for (const QString& name : baseNames)
        alike.push_back(seen.value(name.toCaseFolded()) > 1);
    return alike;
}

QStringList CheckListHeadings(bool formatted, bool undatedHeads)
{
    if (!formatted)
        return {QStringLiteral("图片名称"), QStringLiteral("类型"), QStringLiteral("修改时间")};
    if (undatedHeads)
        return {QStringLiteral("类别"), QStringLiteral("描述"), QStringLiteral("序号"),
                QStringLiteral("类型")};
    return {QStringLiteral("信息"), QStringLiteral("日期"), QStringLiteral("序号"),
            QStringLiteral("类型")};
}

// Needs a strict majority: 2 undated rows of 4 give false, 3 of 4 give true, and an empty list
// gives false.
bool WantsUndatedHeads(std::span<const CheckListRow> rows)
{
    const auto undated = std::count_if(rows.begin(), rows.end(),
                                       [](const CheckListRow& row) { return row.undated; });
    return undated * 2 > static_cast<std::ptrdiff_t>(rows.size());
}

const QString& CheckListText(const CheckListRow& row, bool formatted, int column)
{
    // Static because the function returns a reference, which must outlive the call.
    static const QString empty;
    if (column == 3 || (!formatted && column == 1))
        return row.ext;
    if (column < 0 || column > 2)
        return empty;
    return formatted ? row.formattedTexts[column] : row.fileTexts[column];
}

void SortCheckListRows(std::vector<CheckListRow>& rows, bool formatted, int column, bool ascending)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const CheckListRow& a, const CheckListRow& b) {
        const int order = CompareNatural(CheckListText(a, formatted, column),
                                         CheckListText(b, formatted, column));
        // Descending tests for greater instead of negating the ascending result, so equal rows
        // compare false both ways, as the sort requires, and keep their order.
        return ascending ? order < 0 : order > 0;
    });
}

int FindCheckedRow(std::span<const CheckListRow> rows, int from, bool forward)
{
    const int count = static_cast<int>(rows.size());
    const int step = forward ? 1 : -1;
    // The search excludes the row it starts from; a negative from means starting at the first row,
    // or at the last when going backwards.
    int row = from < 0 ? (forward ? 0 : count - 1) : from + step;
    for (; row >= 0 && row < count; row += step)
        if (rows[row].checked)
            return row;
    return -1;
}

CCheckRange::Result CCheckRange::Begin(int row)
{
    if (m_start >= 0)
        return AlreadyOpen;
    m_start = row;
    return Started;
}

CCheckRange::Result CCheckRange::End(int row, int& first, int& last)
{
    if (m_start < 0)
        return NotStarted;
    const int start = m_start;
    // The range is closed even when the end lies before the start, so a new Begin is needed after
    // either outcome.
    m_start = -1;
    if (row < start)
        return BeforeStart;
    first = start;
    last = row;
    return Checked;
}

int FindDifferentName(const QStringList& baseNames, int current, bool forward, bool bySummary)
{
    const int count = static_cast<int>(baseNames.size());
    QString key;
    if (current < 1 || current > count || !NamePart(baseNames[current - 1], bySummary, key))
        return 0;
    const int step = forward ? 1 : -1;
    // Names of neither form are skipped, not taken as different.
    for (int i = current + step; i >= 1 && i <= count; i += step) {
        QString part;
        if (NamePart(baseNames[i - 1], bySummary, part) && part != key)
            return i;
    }
    return 0;
}

// Going forward, stops at the first picture of another day. Going backwards, it lands on the
// earliest picture of the adjoining run: with days A, B, B, C, C and current 5, it passes 4, finds
// 3, moves to 2 and stops at 1, returning 2.
int FindOtherDay(const QStringList& baseNames, int current, bool forward,
                 const std::function<QString(int index)>& readDate)
{
    const int count = static_cast<int>(baseNames.size());
    if (current < 1 || current > count)
        return 0;
    const auto dayOf = [&](int index) {
        QString date, summary, detail;
        unsigned sequence = 0;
        if (ParseFormattedName(baseNames[index - 1], date, sequence, summary, detail))
            return date;
        // Days are compared as text, so readDate has to write dates just as the formatted names
        // do.
        return readDate ? readDate(index) : QString();
    };
    const QString today = dayOf(current);
    if (today.isEmpty())
        return 0;
    const int step = forward ? 1 : -1;
    int found = 0;
    QString day;
    for (int i = current + step; i >= 1 && i <= count; i += step) {
        const QString date = dayOf(i);
        // Pictures without a date are passed over and do not end a run.
        if (date.isEmpty() || date == today)
            continue;
        if (found == 0) {
            found = i;
            day = date;
            if (forward)
                break;
        } else if (date == day) {
            found = i; // backwards: walk on to that day's first picture
        } else {
            break;
        }
    }
    return found;
}
