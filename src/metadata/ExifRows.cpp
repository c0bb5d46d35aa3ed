/*
 * Fills the dialog's two parallel columns, names the kind of a row and turns picked rows into
 * clipboard text, the last two by testing which of a row's two cells is empty.
 */
#include "metadata/ExifRows.h"

#include "metadata/ExifInfo.h"

ExifRows LoadExifRows(CExifInfo& info, bool brief, bool fallBack)
{
    ExifRows rows;
    if (brief) {
        info.GetBriefList(rows.names, rows.values);
        if (!rows.names.isEmpty() || !fallBack) {
            rows.brief = true;
            return rows;
        }
        // Reached only when the brief list came out empty; brief stays false because the full dump
        // fills the rows.
        rows.fellBack = true;
    }
    info.GetFullDump(rows.names, rows.values);
    return rows;
}

ExifRowKind ClassifyExifRow(const QString& name, const QString& value)
{
    if (!name.isEmpty())
        return name.contains(u"-->") ? ExifRowKind::Namespace : ExifRowKind::Named;
    return value.isEmpty() ? ExifRowKind::Blank : ExifRowKind::Section;
}

QString ExifRowsText(const ExifRows& rows, const std::vector<int>& indexes)
{
    QString text;
    for (int i : indexes) {
        // An index outside the rows adds nothing, not even a blank line.
        if (i < 0 || i >= rows.Count())
            continue;
        const QString& name = rows.names[i];
        const QString& value = rows.values[i];
        if (!name.isEmpty())
            text += name + u"\t:\t" + value + u"\r\n";
        else if (!value.isEmpty())
            text += value + u"\r\n";
        else
            text += u"\r\n";
    }
    return text;
}
