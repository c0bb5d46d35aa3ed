#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <span>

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

// The bytes of a byte array, as the readers take them.
inline std::span<const std::byte> Bytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::byte*>(bytes.constData()), std::size_t(bytes.size())};
}

// Collects the warnings logged while it lives (one at a time).
class WarningCatcher
{
public:
    WarningCatcher();
    ~WarningCatcher();
    const QStringList& Warnings() const;

private:
    void* m_previous = nullptr;
};

} // namespace testing_support
