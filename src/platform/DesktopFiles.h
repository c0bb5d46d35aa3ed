#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The freedesktop files through which a program takes part in the desktop:
// desktop entries (applications, autostart), the lists of default
// applications (mimeapps.list) and the user's folders that hold them.
namespace platform {

// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_STATE_HOME, or their defaults
// under the home folder.
QString UserConfigHome();
QString UserDataHome();
QString UserStateHome();
// The folders searched after them ($XDG_CONFIG_DIRS, $XDG_DATA_DIRS or their defaults).
QStringList SystemConfigDirs();
QStringList SystemDataDirs();
// The names of the desktops in use, lower case, from $XDG_CURRENT_DESKTOP.
QStringList CurrentDesktopNames();

// One argument of a desktop entry's Exec value, written as the desktop-entry
// standard reads it back: quoted when it holds a reserved character,
// "%" doubled, and the escapes of string values applied last.
QString QuoteExecArgument(const QString& argument);
// The arguments of an Exec value with those escapes undone ("%%" becomes
// "%"; field codes such as "%f" stay as they are).
QStringList SplitExecValue(const QString& value);

// A small key file (desktop entry, mimeapps.list) edited in place: groups,
// keys, comments and blank lines keep their order; values are kept as they
// are written in the file (escaped).
class CKeyFile
{
public:
    // False when the file is missing or unreadable; the key file is then empty.
    bool Load(const QString& path);
    void Parse(const QByteArray& bytes);
    QByteArray ToBytes() const;
    // Writes through a temporary file, making the folder first.
    bool Save(const QString& path) const;

    bool Contains(const QString& group, const QString& key) const;
    QString Value(const QString& group, const QString& key) const;
    // Replaces the key's line, or adds it at the end of its group (and the
    // group at the end of the file when it is missing).
    void SetValue(const QString& group, const QString& key, const QString& value);
    // False when the key was not there.
    bool Remove(const QString& group, const QString& key);

private:
    // The line index of the key, or -1.
    qsizetype FindKey(const QString& group, const QString& key) const;
    // The line index of the group header, or -1.
    qsizetype FindGroup(const QString& group) const;

    QStringList m_lines;
};

// The file of the installed desktop entry a desktop-file id names, found as
// the desktop-entry standard finds it: in the applications folder of
// $XDG_DATA_HOME, then of each of $XDG_DATA_DIRS, where a "-" of the id may
// stand for a sub-folder ("kde-okular.desktop" may be kde/okular.desktop).
// The first one found counts; empty when there is none or when that one is
// hidden (Hidden=true: deleted).
QString FindDesktopEntry(const QString& id);

// Runs update-desktop-database over a folder of desktop entries when the
// tool is installed (its cache is what some desktops read); false when it is
// missing or failed.
bool UpdateDesktopDatabase(const QString& folder);

} // namespace platform
