/*
 * Finds the desktop folders from the environment, edits key files line by line, and converts Exec
 * values between arguments and text. CKeyFile holds a file as a list of lines; its lookups go
 * through FindGroup and FindKey to a line index found afresh on each call, so an edit leaves no
 * stale position behind. Values stay in their escaped form there: QuoteExecArgument produces text
 * fit for SetValue, and SplitExecValue takes what Value returns. FindDesktopEntry combines the
 * folders, the paths an id allows and a key file that tells whether the entry is hidden.
 */
#include "platform/DesktopFiles.h"

#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

QString EnvironmentFolder(const char* name, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(name);
    // The XDG base-directory rules ignore a relative path in these variables.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackUnderHome);
}

// Reads a colon-separated list of folders in its order of preference. Relative entries are dropped
// one by one; the fallback counts only when no absolute folder is left, so it is never mixed with
// folders from the variable.
QStringList EnvironmentFolders(const char* name, const QStringList& fallback)
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders.isEmpty() ? fallback : folders;
}

// The characters for which the desktop-entry standard wants an
// argument quoted.
bool IsReservedExecChar(QChar c)
{
    return QStringView(u" \t\n\"'\\><~|&;$*?#()`").contains(c);
}

// The escapes of a string value: backslash, and the control characters a
// line cannot hold.
QString EscapeStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Undoes EscapeStringValue in a single pass, so an escaped backslash followed by "n" gives a
// backslash and an "n", not a line break. It also reads "\s" as a blank, which EscapeStringValue
// leaves unescaped. An unknown escape and a lone backslash at the end stay as written.
QString UnescapeStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QLatin1Char('\\') + next;
    }
    return out;
}

QString GroupHeader(const QString& group)
{
    return u'[' + group + u']';
}

bool IsGroupHeader(const QString& line)
{
    return line.startsWith(u'[') && line.trimmed().endsWith(u']');
}

// The key of a "key=value" line (blanks around "=" allowed), or empty.
QString KeyOfLine(const QString& line)
{
    if (line.startsWith(u'#'))
        return {};
    const qsizetype equals = line.indexOf(u'=');
    // A line without "=" or with nothing before it has no key. The name is kept whole, so
    // "Name[de]" is a different key from "Name".
    return equals <= 0 ? QString() : line.left(equals).trimmed();
}

// The paths under an applications folder that a desktop-file id may name: the
// id itself, and each "-" of it taken as a folder separator or not.
QStringList DesktopIdPaths(const QString& id)
{
    QStringList paths{id};
    // An id of many dashes is looked for under its first few only.
    constexpr int kDashesTried = 6;
    qsizetype from = 0;
    for (int dash = 0; dash < kDashesTried; ++dash) {
        const qsizetype at = id.indexOf(u'-', from);
        if (at < 0)
            break;
        // The count is taken before the list grows, so each dash doubles the paths:
        // "a-b-c.desktop" gives a-b-c, a/b-c, a-b/c and a/b/c. Six dashes make at most 64. One
        // character replaces another, so positions found in the id hold in every path.
        const qsizetype count = paths.size();
        for (qsizetype i = 0; i < count; ++i) {
            QString path = paths[i];
            path[at] = u'/';
            paths << path;
        }
        from = at + 1;
    }
    return paths;
}

} // namespace

QString UserConfigHome()
{
    return EnvironmentFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString UserDataHome()
{
    return EnvironmentFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString UserStateHome()
{
    return EnvironmentFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QStringList SystemConfigDirs()
{
    return EnvironmentFolders("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList SystemDataDirs()
{
    return EnvironmentFolders("XDG_DATA_DIRS",
                              {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList CurrentDesktopNames()
{
    QStringList names;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names << name.toLower();
    return names;
}

QString QuoteExecArgument(const QString& argument)
{
    QString quoted;
    // An empty argument is quoted too, since bare it would vanish between the blanks around it.
    if (argument.isEmpty() || std::any_of(argument.begin(), argument.end(), IsReservedExecChar)) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    quoted.replace(u'%', QLatin1String("%%"));
    // This layer goes over the quoting, whose own backslashes are doubled by it: the argument a $b
    // is first "a \$b", then "a \\$b". SplitExecValue takes the layers off in the opposite order.
    return EscapeStringValue(quoted);
}

QStringList SplitExecValue(const QString& value)
{
    const QString text = UnescapeStringValue(value);
    QStringList arguments;
    QString current;
    // Kept apart from the text gathered so far, so that "" still counts as an argument, an empty
    // one.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, whichever it is; outside
            // them it is an ordinary character. A closing quote does not end the argument: a"b c"d
            // is the one argument ab cd.
            if (c == u'\\' && i + 1 < text.size()) {
                current += text.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"')
            quoted = true;
        else
            current += c;
    }
    if (inArgument)
        arguments << current;
    for (QString& argument : arguments)
        argument.replace(QLatin1String("%%"), QLatin1String("%"));
    return arguments;
}

bool CKeyFile::Load(const QString& path)
{
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(file.readAll());
    return true;
}

void CKeyFile::Parse(const QByteArray& bytes)
{
    // Carriage returns are dropped below and ToBytes ends every line with a line feed, so a file
    // saved again has plain line feeds and a final line break, whatever it had before.
    m_lines = QString::fromUtf8(bytes).split(u'\n');
    // A last line break leaves one empty piece behind it.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    for (QString& line : m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
}

QByteArray CKeyFile::ToBytes() const
{
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

bool CKeyFile::Save(const QString& path) const
{
    const QByteArray bytes = ToBytes();
    // The folder must exist before the write; when it cannot be made, nothing is written.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && WriteFileAtomic(path, {bytes});
}

qsizetype CKeyFile::FindGroup(const QString& group) const
{
    const QString header = GroupHeader(group);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].trimmed() == header)
            return i;
    }
    return -1;
}

// Searches only the first group of that name, up to the next header, and returns the first match.
// Value, SetValue and Remove therefore all act on the same line when a key is repeated.
qsizetype CKeyFile::FindKey(const QString& group, const QString& key) const
{
    const qsizetype start = FindGroup(group);
    if (start < 0)
        return -1;
    for (qsizetype i = start + 1; i < m_lines.size() && !IsGroupHeader(m_lines[i]); ++i) {
        if (KeyOfLine(m_lines[i]) == key)
            return i;
    }
    return -1;
}

bool CKeyFile::Contains(const QString& group, const QString& key) const
{
    return FindKey(group, key) >= 0;
}

QString CKeyFile::Value(const QString& group, const QString& key) const
{
    const qsizetype line = FindKey(group, key);
    if (line < 0)
        return {};
    // Cut at the first "=", so a value may hold more of them: "Exec=env A=b" gives "env A=b". A
    // missing key and an empty value both come back empty; Contains tells them apart.
    return m_lines[line].mid(m_lines[line].indexOf(u'=') + 1).trimmed();
}

// The value goes into the line as given, so the caller must have escaped it: a raw line break
// would become a second line in the file.
void CKeyFile::SetValue(const QString& group, const QString& key, const QString& value)
{
    const QString line = key + u'=' + value;
    const qsizetype existing = FindKey(group, key);
    if (existing >= 0) {
        m_lines[existing] = line;
        return;
    }
    qsizetype start = FindGroup(group);
    if (start < 0) {
        // A new group is parted from the text before it by one blank line, unless the file is
        // empty or already ends in one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << GroupHeader(group) << line;
        return;
    }
    // After the group's last key, before the blank lines that part it from the next group.
    qsizetype end = start + 1;
    while (end < m_lines.size() && !IsGroupHeader(m_lines[end]))
        ++end;
    // With the lines [A], x=1, a blank and [B], end runs to 3 and steps back to 2, so the new key
    // lands right below x=1. It never steps back past the header.
    while (end > start + 1 && m_lines[end - 1].trimmed().isEmpty())
        --end;
    m_lines.insert(end, line);
}

bool CKeyFile::Remove(const QString& group, const QString& key)
{
    const qsizetype line = FindKey(group, key);
    if (line < 0)
        return false;
    m_lines.removeAt(line);
    return true;
}

QString FindDesktopEntry(const QString& id)
{
    // An id is a bare file name; its slashes come in only through DesktopIdPaths.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(u'/') || id.startsWith(u'.'))
        return {};
    const QStringList paths = DesktopIdPaths(id);
    // The user's folder comes first, so an entry there takes precedence over a system one with the
    // same id.
    for (const QString& data : QStringList{UserDataHome()} + SystemDataDirs()) {
        for (const QString& path : paths) {
            const QString file = data + QStringLiteral("/applications/") + path;
            if (!QFileInfo(file).isFile())
                continue;
            CKeyFile entry;
            entry.Load(file);
            const bool hidden = entry.Value(QStringLiteral("Desktop Entry"),
                                            QStringLiteral("Hidden")) == QLatin1String("true");
            // A hidden entry ends the search rather than passing on to the next folder; this is
            // how a user's file masks an installed application.
            return hidden ? QString() : file;
        }
    }
    return {};
}

bool UpdateDesktopDatabase(const QString& folder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return false;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("--quiet"), folder});
    // Blocks the calling thread for up to 30 seconds, and up to one more after the kill. A tool
    // that could not be started also ends up here.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace platform
