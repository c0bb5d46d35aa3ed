#pragma once

// What the check-box picture list shows, worked out without a window: the
// texts of one picture's row in both views, the headings, the order of a
// column, and the walks between rows that the list's commands make.

#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

// One picture's row. The texts of both views are made at once, so that
// switching the view needs no second walk over the folder.
struct CheckListRow
{
    int index = 0;             // the picture's 1-based index in the photo list
    QString fileTexts[3];      // base name, extension, last-write date "%y-%m-%d"
    QString formattedTexts[3]; // summary (or detail), date key, "%04u" number
    QString ext;
    bool undated = false; // an undated formatted name
    bool checked = false;
};

// The row of folder/baseName.ext, or false when the file does not exist (a
// picture deleted since the folder was read gets no row). With withExt, the
// name shows with its extension, where it stands for the file.
bool BuildCheckListRow(const QString& folder, const QString& baseName, const QString& ext,
                       int index, CheckListRow& row, bool withExt = false);
// For each name, whether another name of the list reads alike (the same but
// for case: "CanonRaw" with ".cr2" and with ".crw"): those rows show their
// names with the extension.
std::vector<bool> NamesReadingAlike(const QStringList& baseNames);

// The column headings: file mode, formatted mode, or formatted mode when most
// names are undated formatted names.
QStringList CheckListHeadings(bool formatted, bool undatedHeads);
// More than half of the rows are undated formatted names.
bool WantsUndatedHeads(std::span<const CheckListRow> rows);
// The text a column shows for the row in the mode (column 3 the extension).
const QString& CheckListText(const CheckListRow& row, bool formatted, int column);

// Sorts rows by a column's texts in the natural order, descending when asked.
void SortCheckListRows(std::vector<CheckListRow>& rows, bool formatted, int column, bool ascending);

// The sort state after a click on a column header: the sorted column reverses
// its direction, another column sorts ascending.
struct CheckListSort
{
    int column = -1;
    bool ascending = true;
    void Click(int clicked)
    {
        ascending = clicked == column ? !ascending : true;
        column = clicked;
    }
};

// From the row after (before) `from`, or from the first (last) row when from
// is -1, the first checked row; -1 when there is none.
int FindCheckedRow(std::span<const CheckListRow> rows, int from, bool forward);

// Range selection over the rows in their shown order.
class CCheckRange
{
public:
    enum Result
    {
        Started,
        Checked,     // rows start..row were checked
        BeforeStart, // the end lies before the start: the range is dropped
        NotStarted,  // an end without a start
        AlreadyOpen  // a second start while one is open
    };
    bool IsOpen() const { return m_start >= 0; }
    int Start() const { return m_start; }
    // Ctrl+comma (the command toggles: it ends an open range).
    Result Begin(int row);
    // Ctrl+Shift+comma; on Checked, first..last are the rows to check.
    Result End(int row, int& first, int& last);
    void Cancel() { m_start = -1; }

private:
    int m_start = -1;
};

// The 1-based picture index (in photo-list order) that a name walk selects, or
// 0: the nearest picture after (before) the current one whose formatted-name
// summary (or detail) differs from the current one's. Names that do not parse
// are passed over; a current name that does not parse gives 0.
int FindDifferentName(const QStringList& baseNames, int current, bool forward, bool bySummary);
// The first picture of the next (previous) shooting day: dated formatted
// names by their date key; other names by the date the reader gives
// (an empty text when there is none). 0 when there is none.
int FindOtherDay(const QStringList& baseNames, int current, bool forward,
                 const std::function<QString(int index)>& readDate);
