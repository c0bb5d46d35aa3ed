/*
 * Splits a path into folder, title and extension and queries its attributes once, at construction.
 * The size and time texts are formatted from that stored record, while Exists and GetIconIndex go
 * back to the path.
 */
#include "base/PhotoFile.h"

#include "base/PathUtils.h"
#include "base/TextUtils.h"

CPhotoFile::CPhotoFile(const QString& path) : m_path(path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash stays on the folder: "/photos/a.jpg" has it at 7, so left(8) gives "/photos/".
    // Without a slash, -1 + 1 gives an empty folder.
    m_dir = path.left(slash + 1);
    m_name = GetFileTitle(path);
    m_ext = GetFileExt(path);
    m_exists = platform::GetFileAttributesEx(path, &m_data);
}

bool CPhotoFile::Exists() const
{
    return FileExists(m_path);
}

QString CPhotoFile::GetFolder() const
{
    return m_dir;
}

QString CPhotoFile::GetFileName() const
{
    return m_name + m_ext;
}

QString CPhotoFile::GetSizeText() const
{
    return FormatFileSize(m_data.size);
}

QString CPhotoFile::GetCreationTimeText() const
{
    return FileTimeToOleDate(m_data.creationTime).Format(u"%m/%d/%Y %H:%M");
}

QString CPhotoFile::GetWriteTimeText() const
{
    return FileTimeToOleDate(m_data.lastWriteTime).Format(u"%m/%d/%Y %H:%M");
}

QString CPhotoFile::GetWriteDateText() const
{
    return FileTimeToOleDate(m_data.lastWriteTime).Format(u"%y-%m-%d");
}

int CPhotoFile::GetIconIndex() const
{
    return GetFileIconIndex(m_path);
}
