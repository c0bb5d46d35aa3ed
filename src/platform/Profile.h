#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The program's settings profile: one INI file, group "Orvanta", holding the
// values every part of the program reads with a built-in default and writes
// when the user changes them. All operations are safe from any thread.
class CProfile
{
public:
    static constexpr const char* kSection = "Orvanta";
    // The profile's unnamed default value (the executable's path) as a named key.
    static constexpr const char* kDefaultValueName = "Default";

    static QString GetString(const QString& name, const QString& defaultValue = {});
    static int GetInt(const QString& name, int defaultValue);
    static QByteArray GetBinary(const QString& name);
    static bool WriteString(const QString& name, const QString& value);
    static bool WriteInt(const QString& name, int value);
    static bool WriteBinary(const QString& name, const QByteArray& value);
    // Writes several values in one replacement of the file, so that a list
    // kept in numbered values is never left half old and half new.
    static bool WriteStrings(const QList<std::pair<QString, QString>>& values);
    static bool Contains(const QString& name);
    static void Remove(const QString& name);

    // Writes pending changes and picks up what another process wrote meanwhile.
    static void Sync();
    // Path of the INI file: $XDG_CONFIG_HOME/Orvanta/Orvanta.conf.
    static QString FilePath();
    // Forgets the open file so the next call re-reads the environment (tests).
    static void Reopen();
};
