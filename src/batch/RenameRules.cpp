/*
 * Holds the numbering and naming rules for renaming pictures, as free functions without state of
 * their own. Those that look for a free number or a clash probe the folder with name patterns
 * built from key and number, so their answer holds only for the files present at that moment.
 * RepeatRename is the one that renames a file, using the caption last stored in the profile.
 */
#include "batch/RenameRules.h"

#include "base/PathUtils.h"
#include "batch/PhotoFileOps.h"
#include "browser/FormattedNames.h"
#include "platform/Profile.h"

#include <algorithm>

namespace {

QString Join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                             : QString(folder + QLatin1Char('/') + name);
}

// Number 50 becomes +0050. The padding makes names under one key sort by number up to 9999; longer
// numbers are not cut.
QString DatedPrefix(const QString& dateKey, unsigned sequence)
{
    return dateKey + QStringLiteral("+%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

constexpr char16_t kForbidden[] = u"\\/:*?\"<>|";

} // namespace

// A key with no files yet gets 50, whatever current is, and previous is then not written.
// Otherwise it goes up in tens from current: with 100 and 110 taken, the result is 120.
unsigned ProposeSequenceNumber(const QString& folder, const QString& dateKey, const QString& ext,
                               unsigned current, unsigned* previous)
{
    const QString dottedExt = QLatin1Char('.') + ext;
    if (!PatternExists(Join(folder, dateKey + QStringLiteral("+*") + dottedExt)))
        return 50;
    if (previous)
        *previous = current;
    while (
        PatternExists(Join(folder, DatedPrefix(dateKey, current) + QLatin1Char('*') + dottedExt)))
        current += 10;
    return current;
}

unsigned RenameStep(int groups)
{
    if (groups <= 0)
        return 50;
    // 100 groups give 85, capped to 50; 500 give 17; 10000 give 0, raised to 1 so that numbers
    // still advance.
    return std::clamp(8500u / unsigned(groups), 1u, 50u);
}

bool HasForbiddenNameChars(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) {
        return std::char_traits<char16_t>::find(kForbidden, 9, c.unicode()) != nullptr;
    });
}

QString ForbiddenNameCharsText()
{
    QString chars;
    // The view ends before the terminating zero, which a loop over the array itself would add to
    // the text.
    for (char16_t c : std::u16string_view(kForbidden)) {
        if (!chars.isEmpty())
            chars += QLatin1Char(' ');
        chars += QChar(c);
    }
    return QStringLiteral("文件名中不能包含以下字符串：\n\t") + chars;
}

QString FindDatedClash(const QString& folder, const QString& dateKey, unsigned sequence,
                       const QString& ext, const QString& ownPath)
{
    // Goes in as the picture's own path and comes back as the path of the file found.
    QString path = ownPath;
    QString exts;
    const QString pattern =
        Join(folder, DatedPrefix(dateKey, sequence) + QStringLiteral("*.") + ext);
    if (!FindMatchingFile(pattern, path, exts, nullptr))
        return {};
    return GetFileName(path);
}

unsigned FindFreeUndatedNumber(const QString& folder, const QString& summary, const QString& detail,
                               unsigned start, const QString& ext, const QString& ownPath)
{
    // At most one round of the 9999 numbers: a start outside them (0) must
    // end too.
    unsigned n = start;
    for (int tries = 0; tries < 9999; ++tries) {
        // The search starts after start: 12 tries 13 first, and 9999 goes on with 1.
        n = n >= 9999 ? 1 : n + 1;
        if (n == start)
            break;
        const QString name = FormatUndatedName(summary, detail, n) + QLatin1Char('.') + ext;
        const QString found = platform::FindPathExtNoCase(Join(folder, name));
        // The picture's own file counts as free, so it may keep its number.
        if (found.isEmpty() || (!ownPath.isEmpty() && found == ownPath))
            return n;
    }
    return 0;
}

// Keeps the key and number of a dated name and replaces its caption. For any other name it returns
// false with newPath untouched; later failures leave the intended path in newPath.
bool RepeatRename(const QString& path, QString& newPath, const platform::CFileStamp* seen)
{
    QString key, summary, detail;
    unsigned sequence = 0;
    if (!ParseFormattedName(GetFileTitle(path), key, sequence, summary, detail))
        return false;
    summary = CProfile::GetString(QStringLiteral("RenameLastSummary"));
    detail = CProfile::GetString(QStringLiteral("RenameLastDetail"));
    newPath = Join(GetFileFolder(path), FormatDatedName(key, sequence, summary, detail)) +
              GetFileExt(path);
    if (newPath == path)
        return true;
    if (seen)
        return RenamePhotoFile(platform::CKnownFile{path, *seen}, newPath, nullptr, nullptr) ==
               kRenameDone;
    return RenamePhotoFile(path, newPath, nullptr, nullptr) == kRenameDone;
}
