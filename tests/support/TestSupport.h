#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A sample picture of the shared set (read-only).
QString SamplePath(const QString& name);
// A file of tests/data.
QString DataPath(const QString& name);
// The shared lens-name tables.
QString LensNamesPath(const QString& name);
QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& bytes);

// A fresh folder for one test, removed at its end.
class TempDir
{
public:
    TempDir();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // Copies a sample (or any file) in under the given name (default: same name).
    QString Copy(const QString& source, const QString& name = {}) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testing_support
