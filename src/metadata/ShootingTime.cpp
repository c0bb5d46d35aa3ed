/*
 * Reads the date-taken text of a metadata object and parses it, for a picture on disk or for
 * metadata the caller already holds.
 */
#include "metadata/ShootingTime.h"

#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"

namespace {

bool ParseDateTaken(const CExifInfo& info, COleDateTime& out)
{
    QString text;
    info.GetDateTakenText(text, false);
    return ParseDateTime(text, out);
}

} // namespace

bool ReadExifShootingTime(const QString& path, COleDateTime& out)
{
    {
        // The quick read skips the maker detection and the file walk.
        const CExifInfo quick(path, true);
        // No metadata at all ends the search here; the slower full read runs only when metadata
        // exists without a readable date.
        if (quick.IsEmpty())
            return false;
        if (ParseDateTaken(quick, out))
            return true;
    }
    const CExifInfo full(path, false);
    return ParseDateTaken(full, out);
}

bool GetShootingDateText(const CExifInfo& info, QString& out)
{
    QString text;
    info.GetDateTakenText(text, false);
    COleDateTime date;
    if (!ParseDateTime(text, date)) {
        out.clear();
        return false;
    }
    out = date.Format(u"%Y-%m-%d");
    return true;
}
