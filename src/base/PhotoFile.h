#pragma once

#include "platform/FileOps.h"

#include <QString>

#include <cstdint>

// One file seen at one moment: its attributes, times and size as queried at
// construction, and the parts of its path. The record is a snapshot; Exists
// asks the file system again.
class CPhotoFile
{
public:
    explicit CPhotoFile(const QString& path);
    virtual ~CPhotoFile() = default;

    // Whether the file exists now.
    bool Exists() const;
    // The folder with its trailing slash ("/photos/2008/").
    QString GetFolder() const;
    // Title and extension ("a.jpg").
    QString GetFileName() const;
    // FormatFileSize of the whole size.
    QString GetSizeText() const;
    // Creation and last write time as "%m/%d/%Y %H:%M", the last write date
    // as "%y-%m-%d"; empty when the time is not known.
    QString GetCreationTimeText() const;
    QString GetWriteTimeText() const;
    QString GetWriteDateText() const;
    // GetFileIconIndex of the path.
    int GetIconIndex() const;

    // The record's fields.
    const QString& GetPath() const { return m_path; }
    const QString& GetDir() const { return m_dir; }
    const QString& GetTitle() const { return m_name; }
    const QString& GetExt() const { return m_ext; }
    // Whether the file could be queried at construction.
    bool WasFound() const { return m_exists; }
    const platform::FileAttributeData& GetAttributeData() const { return m_data; }
    std::uint64_t GetSize() const { return m_data.size; }

protected:
    platform::FileAttributeData m_data;
    bool m_exists = false;
    QString m_path;
    QString m_dir;  // with leading and trailing slash
    QString m_name; // title without extension
    QString m_ext;  // with its dot, empty when there is none
};
