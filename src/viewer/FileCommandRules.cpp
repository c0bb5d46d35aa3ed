/*
 * Chooses file names for duplicated and inserted pictures by probing the folder, and tells by
 * decoding whether a file is a picture. Nothing is created here, so a returned name was free only
 * at the moment it was tested. Both naming functions fall back on the same numbered search, which
 * has no upper limit.
 */
#include "viewer/FileCommandRules.h"

#include "base/PathUtils.h"
#include "base/TextUtils.h"
#include "browser/FormattedNames.h"
#include "picture/Picture.h"

#include <QDir>

namespace {

QString Join(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

QString WithExt(const QString& title, const QString& ext)
{
    return ext.isEmpty() ? title : title + u'.' + ext;
}

// The first name "base-n.ext" with n from start that no file holds.
QString FirstFreeNumbered(const QString& folder, const QString& base, qulonglong start,
                          const QString& ext)
{
    for (qulonglong n = start;; ++n) {
        const QString candidate = Join(folder, WithExt(base + u'-' + QString::number(n), ext));
        if (!FileExists(candidate))
            return candidate;
    }
}

} // namespace

QString DuplicateTarget(const QString& picturePath)
{
    const QString folder = GetFileFolder(picturePath);
    const QString title = GetFileTitle(picturePath);
    const QString ext = GetFileExt(picturePath).mid(1);

    QString dateKey;
    unsigned sequence = 0;
    QString summary;
    QString detail;
    if (ParseFormattedName(title, dateKey, sequence, summary, detail)) {
        const QString prefix =
            title.contains(QStringLiteral("备份")) ? QString() : QStringLiteral("备份 ");
        // The source's own number is tried first, since the added prefix can already make the name
        // differ. Numbers are padded to four digits, so 12 becomes 0012, and a sequence above 9999
        // skips the loop.
        for (qulonglong n = sequence; n <= 9999; ++n) {
            const QString name = QStringLiteral("%1+%2（%3%4：%5）")
                                     .arg(dateKey)
                                     .arg(n, 4, 10, QLatin1Char('0'))
                                     .arg(prefix, summary, detail);
            const QString candidate = Join(folder, WithExt(name, ext));
            if (!FileExists(candidate))
                return candidate;
        }
        // Every number of the day is taken: a plain numbered copy still goes.
        return FirstFreeNumbered(folder, title, 1, ext);
    }

    const qsizetype dash = title.lastIndexOf(u'-');
    // There must be text on both sides of the last dash: "-5" becomes "-5-1" rather than losing
    // its base.
    if (dash > 0 && dash < title.size() - 1) {
        bool ok = false;
        const qulonglong number = title.mid(dash + 1).toULongLong(&ok);
        // toULongLong also accepts a leading plus or surrounding spaces, so each character is
        // checked to be a plain digit.
        bool digits = ok;
        for (qsizetype i = dash + 1; i < title.size() && digits; ++i)
            digits = title.at(i) >= u'0' && title.at(i) <= u'9';
        // Leading zeros are not kept: "A-007" goes on to "A-8" when that is free, while "A-0"
        // counts as a plain name and gives "A-0-1".
        if (digits && number != 0)
            return FirstFreeNumbered(folder, title.left(dash), number + 1, ext);
    }
    return FirstFreeNumbered(folder, title, 1, ext);
}

QString InsertTarget(const QString& folder, const QString& chosenPath)
{
    const QString name = GetFileName(chosenPath);
    const QString direct = Join(folder, name);
    if (!FileExists(direct))
        return direct;
    return FirstFreeNumbered(folder, GetFileTitle(chosenPath), 1, GetFileExt(chosenPath).mid(1));
}

bool DecodesAsPicture(const QString& path)
{
    // A small decode is enough to know: the picture's own bytes, or a RAW
    // file's preview, not a whole camera picture.
    const CPicture picture(path, 160, 120, false);
    return picture.GetStatus() == CPicture::kLoaded;
}
