/*
 * Recognises the shown file by its stamp: full equality means the bytes are untouched, while the
 * looser IsSameFileAs finds it again after a rename.
 */
#include "viewer/ShownFile.h"

#include "browser/PhotoList.h"

#include <QDir>

QString CShownFile::Path() const
{
    return JoinFolderPath(folder, FileName());
}

bool CShownFile::IsStillOnDisk() const
{
    return stamp.exists && platform::CFileStamp::Of(Path()) == stamp;
}

int FindRenamedEntry(const CPhotoList& list, const CShownFile& shown)
{
    if (!shown.stamp.exists)
        return 0;
    for (int i = 1; i <= list.GetCount(); ++i) {
        if (list.GetExt(i) == shown.ext &&
            platform::CFileStamp::Of(list.GetFilePath(i)).IsSameFileAs(shown.stamp))
            return i;
    }
    return 0;
}

bool IsSameFolder(const QString& a, const QString& b)
{
    // An empty folder matches nothing, not even another empty one.
    return !a.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}
