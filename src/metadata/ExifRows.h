#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CExifInfo;

// The rows of the metadata dialog: two parallel columns of names and values,
// filled from the brief list or the full dump of a metadata object.
struct ExifRows
{
    QStringList names;
    QStringList values;
    bool brief = false;    // the rows are the brief list
    bool fellBack = false; // the brief list was asked for but came out empty

    int Count() const { return int(names.size()); }
};

// The rows for the dialog's mode: the brief list when brief is asked for and
// it has rows, else the full dump (fellBack tells that the brief list was
// empty). With fallBack false an empty brief list stays empty (the toggle).
ExifRows LoadExifRows(CExifInfo& info, bool brief, bool fallBack = true);

// What a row is, which decides how it is drawn.
enum class ExifRowKind
{
    Named,     // a name and a value
    Namespace, // a named row whose name holds "-->" (an XMP schema)
    Section,   // no name, a value: a section title
    Blank,     // neither
};
ExifRowKind ClassifyExifRow(const QString& name, const QString& value);

// The clipboard text of the given rows, in the order given: "name\t:\tvalue\r\n"
// for a named row, "value\r\n" for a section title, "\r\n" for a blank row.
QString ExifRowsText(const ExifRows& rows, const std::vector<int>& indexes);
