/*
 * Keeps one QSettings object for the process, made on first use, with each read and write of it
 * behind one mutex. A write sets the value in memory, then Flush syncs it to disk and reports
 * whether that went well. Settings() and Flush() take no lock themselves, so their callers must
 * hold g_mutex. It is not recursive: a method holding it must not call another that locks.
 */
#include "platform/Profile.h"

#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::unique_ptr<QSettings> g_settings;

QString ConfigHome()
{
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

// The file holds the proxy settings among others, so only its owner may read it.
void CreatePrivateFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC an existing profile keeps its contents. The 0600 counts only for a file
    // created here, so setPermissions below narrows one that had a wider mode.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QSettings& Settings()
{
    if (!g_settings) {
        const QString path = CProfile::FilePath();
        CreatePrivateFile(path);
        // The lock Qt makes beside the file for each write, left empty by a
        // program killed as it made it.
        platform::RemoveLeftoverEmptyLock(path + QStringLiteral(".lock"));
        g_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        // The group stays open as long as the object lives, so a name "X" stands for the key
        // "Orvanta/X".
        g_settings->beginGroup(QString::fromLatin1(CProfile::kSection));
    }
    return *g_settings;
}

bool Flush(QSettings& s)
{
    s.sync();
    // sync() may put a new file in place of the old, so the mode is set again after it.
    QFile::setPermissions(s.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return s.status() == QSettings::NoError;
}

} // namespace

QString CProfile::FilePath()
{
    return ConfigHome() + QStringLiteral("/Orvanta/Orvanta.conf");
}

QString CProfile::GetString(const QString& name, const QString& defaultValue)
{
    std::lock_guard lock(g_mutex);
    const QVariant v = Settings().value(name);
    // A stored empty string is valid and is returned as it is, not replaced by the default.
    return v.isValid() ? v.toString() : defaultValue;
}

int CProfile::GetInt(const QString& name, int defaultValue)
{
    std::lock_guard lock(g_mutex);
    const QVariant v = Settings().value(name);
    bool ok = false;
    const int value = v.toInt(&ok);
    // A missing or non-numeric value leaves ok false: "12x" gives the default, not 12, while a
    // stored "0" gives 0.
    return ok ? value : defaultValue;
}

QByteArray CProfile::GetBinary(const QString& name)
{
    std::lock_guard lock(g_mutex);
    return Settings().value(name).toByteArray();
}

bool CProfile::WriteString(const QString& name, const QString& value)
{
    std::lock_guard lock(g_mutex);
    QSettings& s = Settings();
    s.setValue(name, value);
    return Flush(s);
}

bool CProfile::WriteInt(const QString& name, int value)
{
    std::lock_guard lock(g_mutex);
    QSettings& s = Settings();
    s.setValue(name, value);
    return Flush(s);
}

bool CProfile::WriteBinary(const QString& name, const QByteArray& value)
{
    std::lock_guard lock(g_mutex);
    QSettings& s = Settings();
    s.setValue(name, value);
    return Flush(s);
}

bool CProfile::WriteStrings(const QList<std::pair<QString, QString>>& values)
{
    std::lock_guard lock(g_mutex);
    QSettings& s = Settings();
    for (const auto& [name, value] : values)
        s.setValue(name, value);
    return Flush(s);
}

bool CProfile::Contains(const QString& name)
{
    std::lock_guard lock(g_mutex);
    return Settings().contains(name);
}

void CProfile::Remove(const QString& name)
{
    std::lock_guard lock(g_mutex);
    QSettings& s = Settings();
    // To QSettings an empty name means the whole open group, so it would clear all the profile's
    // values.
    s.remove(name);
    Flush(s);
}

void CProfile::Sync()
{
    std::lock_guard lock(g_mutex);
    Flush(Settings());
}

void CProfile::Reopen()
{
    std::lock_guard lock(g_mutex);
    g_settings.reset();
}
