#include "frame/OpenTarget.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"

#include <QFileInfo>

bool ResolveOpenTarget(const QString& path, const std::set<QString>& filter, OpenTarget& target)
{
    if (path.isEmpty())
        return false;
    QString title;
    QString ext;
    SplitTitleAndExt(path, title, ext);
    const QString folder = GetFileFolder(path);
    // A font file too: the desktop opens fonts with the program, which shows
    // them in the font browser.
    if (!ext.isEmpty() &&
        (IsPictureExtension(ext) || IsRawExtension(ext) || IsFontExtension(ext))) {
        target = {folder, title, ext};
        return true;
    }
    if (ext.compare(u"thm", Qt::CaseInsensitive) == 0) {
        // The camera's companion names the RAW picture of its exact title,
        // the extension in any letter case.
        for (const char* raw : {"crw", "cr2"}) {
            const QString found =
                platform::FindNameExtNoCase(folder, title + u'.' + QString::fromLatin1(raw));
            if (!found.isEmpty()) {
                QString foundTitle;
                QString foundExt;
                SplitTitleAndExt(found, foundTitle, foundExt);
                target = {folder, foundTitle, foundExt};
                return true;
            }
        }
    }
    if (platform::IsFolder(path)) {
        QString dir = path;
        while (dir.size() > 1 && dir.endsWith(u'/'))
            dir.chop(1);
        // The caller loads the folder's list itself: here it only counts.
        if (FolderHasPictures(dir, filter)) {
            target = {dir, QString(), QString()};
            return true;
        }
    }
    return false;
}
