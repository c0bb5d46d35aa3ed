/*
 * Ties the program into a freedesktop desktop by writing its application entry, icons and
 * autostart entry and by editing the user's mimeapps.list files. An association first stores the
 * present default in the profile, then makes sure the application entry exists, and only then
 * names the program in the lists; restoring reads the stored default back. That order matters,
 * because once the lists name the program the earlier default can no longer be read from them. The
 * profile values are shared by the extensions of a group, and the entries take their program from
 * ProgramPath.
 */
#include "options/ShellIntegration.h"

#include "base/Extensions.h"
#include "base/OptionDefaults.h"
#include "options/BrowserMenu.h"
#include "platform/DesktopFiles.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <map>

// The icon and the browser extension live in the core library's resources.
void InitDesktopResources()
{
    // The static local runs the registration once, however often the function is called. It stays
    // outside the unnamed namespace because Q_INIT_RESOURCE declares a global symbol and does not
    // work inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(desktop);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

const QString kEntryGroup = QStringLiteral("Desktop Entry");
const QString kDefaultsGroup = QStringLiteral("Default Applications");

// One row per extension; rows with the same valueName form a group and share one profile value,
// which holds a pair for each MIME type.
struct AssocExtension
{
    const char* ext;
    const char* valueName;
    // The MIME type the desktop knows the extension by; null for none.
    const char* mimeType;
};

// Every extension of a group keeps its previous default in the group's value
// (ttc and fnt too), so that switching the group off gives all of them back.
constexpr AssocExtension kAssocExtensions[] = {
    {"jpg", "IniFileAssocJPG", "image/jpeg"},      {"jpe", "IniFileAssocJPG", "image/jpeg"},
    {"jpeg", "IniFileAssocJPG", "image/jpeg"},     {"jfif", "IniFileAssocJPG", "image/jpeg"},
    {"bmp", "IniFileAssocBMP", "image/bmp"},       {"dib", "IniFileAssocBMP", "image/bmp"},
    {"rle", "IniFileAssocBMP", "image/bmp"},       {"ttf", "IniFileAssocTTF", "font/ttf"},
    {"ttc", "IniFileAssocTTF", "font/collection"}, {"fon", "IniFileAssocFON", nullptr},
    {"fnt", "IniFileAssocFON", nullptr},
};

// While this is empty, ProgramPath answers with the running executable.
QString g_programForTests;

// Matches without regard to case. The result points into the constant table, so it stays valid and
// is not to be freed; null means that no group has the extension.
const AssocExtension* FindExtension(const QString& ext)
{
    const QString lower = ext.toLower();
    for (const AssocExtension& row : kAssocExtensions) {
        if (lower == QLatin1String(row.ext))
            return &row;
    }
    return nullptr;
}

QString OwnId()
{
    return QString::fromLatin1(kDesktopEntryId);
}

// The MIME types the program opens: those of its picture, camera RAW and font
// extensions as the desktop's MIME database knows them.
QStringList OpenedMimeTypes()
{
    static const QMimeDatabase mimes;
    QStringList types;
    for (const QStringList* list : {&PictureExtensions(), &RawExtensions(), &FontExtensions()}) {
        for (const QString& ext : *list) {
            // MatchExtension judges by the name alone, so the made-up file "x.jpg" need not exist.
            const QMimeType type =
                mimes.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
            // An unknown extension yields the default type application/octet-stream; listing that
            // would offer the program for arbitrary binary files.
            if (type.isValid() && !type.isDefault())
                types << type.name();
        }
    }
    // The table's types are added as well, so that each type the program can become the default of
    // is also declared in its entry, even where the MIME database uses another name.
    for (const AssocExtension& row : kAssocExtensions) {
        if (row.mimeType)
            types << QString::fromLatin1(row.mimeType);
    }
    // Several extensions share a type (jpg and jpe both give image/jpeg), hence the removal of
    // duplicates; sorting makes the list independent of the order of the extensions.
    types.sort();
    types.removeDuplicates();
    return types;
}

// Builds the whole application entry as UTF-8. "%f" makes the desktop pass one file per start, and
// the MimeType list ends in ";" as the standard's lists do.
QByteArray DesktopEntryBytes(const QString& program)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Version=1.5\n"
                           "Name=Orvanta\n"
                           "Name[zh_CN]=Orvanta 电子相片\n"
                           "GenericName=Photo Viewer\n"
                           "GenericName[zh_CN]=数码相片浏览\n"
                           "Comment=Browse, show and manage the pictures of a digital camera\n"
                           "Comment[zh_CN]=浏览、查看和管理数码相机的相片\n");
    text += QStringLiteral("Exec=") + ExecValue(program, {}, QStringLiteral("%f")) + u'\n';
    text += QStringLiteral("Icon=orvanta\n"
                           "Terminal=false\n"
                           "Categories=Graphics;Photography;Viewer;\n");
    text += QStringLiteral("MimeType=") + OpenedMimeTypes().join(u';') + QStringLiteral(";\n");
    return text.toUtf8();
}

// Unlike the application entry, this one has no field code, since no file is passed at log-in, and
// NoDisplay keeps it out of the menus.
QByteArray AutostartEntryBytes(const QString& program, const QString& argument)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Orvanta wallpaper\n"
                           "Name[zh_CN]=Orvanta 随机桌面\n"
                           "Comment=Changes the desktop wallpaper at log-in\n"
                           "Comment[zh_CN]=登录时更换桌面图片\n");
    text += QStringLiteral("Exec=") + ExecValue(program, {argument}) + u'\n';
    text += QStringLiteral("Icon=orvanta\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

// The program an entry runs: the first argument of its Exec value.
QString EntryProgram(const platform::CKeyFile& entry)
{
    // Splitting undoes the quoting of ExecValue, so the result can be compared directly with
    // ProgramPath. An Exec value without arguments gives an empty string.
    const QStringList arguments =
        platform::SplitExecValue(entry.Value(kEntryGroup, QStringLiteral("Exec")));
    return arguments.isEmpty() ? QString() : arguments.first();
}

// The program's icon into the user's hicolor theme, where a missing one is put back.
bool InstallIcon()
{
    // The resources must be registered before the ":/desktop/" paths below can be opened.
    InitDesktopResources();
    const QString themes = platform::UserDataHome() + QStringLiteral("/icons/hicolor/");
    bool ok = true;
    for (const auto& [resource, target] :
         {std::pair{":/desktop/orvanta.png", "32x32/apps/orvanta.png"},
          std::pair{":/desktop/orvanta.svg", "scalable/apps/orvanta.svg"}}) {
        const QString path = themes + QString::fromLatin1(target);
        QFile source(QString::fromLatin1(resource));
        // An icon file already there is kept, whatever its content.
        if (QFileInfo::exists(path))
            continue;
        // The earlier result stands last in the chain: a failure with the first icon still lets
        // the second be written, yet remains in the returned value.
        ok = source.open(QIODevice::ReadOnly) && QDir().mkpath(QFileInfo(path).absolutePath()) &&
             platform::WriteFileAtomic(path, {source.readAll()}) && ok;
    }
    return ok;
}

// The first desktop-file id of a list value ("a.desktop;b.desktop;").
QString FirstId(const QString& list)
{
    // Blank items are skipped, and the id is taken whether or not it is installed.
    // AssociateExtension and RestoreAssociation need it so, as they ask what the list says, not
    // what the desktop would start.
    for (const QString& id : list.split(u';', Qt::SkipEmptyParts)) {
        if (!id.trimmed().isEmpty())
            return id.trimmed();
    }
    return {};
}

// The first desktop-file id of a list value whose program is installed, as
// the desktop takes it: an id whose entry is gone is passed over.
QString FirstInstalledId(const QString& list)
{
    for (const QString& id : list.split(u';', Qt::SkipEmptyParts)) {
        if (!platform::FindDesktopEntry(id.trimmed()).isEmpty())
            return id.trimmed();
    }
    return {};
}

// The lists of the user that name defaults, most binding first: the lists of
// the desktops in use (only those that exist), then the plain one (always).
QStringList UserDefaultLists()
{
    const QString home = platform::UserConfigHome();
    QStringList lists;
    for (const QString& desktop : platform::CurrentDesktopNames()) {
        const QString path = home + u'/' + desktop + QStringLiteral("-mimeapps.list");
        if (QFileInfo::exists(path))
            lists << path;
    }
    // The plain list must stay last: AssociateExtension recognises it by that position.
    lists << home + QStringLiteral("/mimeapps.list");
    return lists;
}

// The group's remembered defaults: MIME type -> desktop-file id.
std::map<QString, QString> ReadRemembered(const QString& valueName)
{
    std::map<QString, QString> remembered;
    for (const QString& pair : CProfile::GetString(valueName).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        // Keeps only pairs with text on both sides of "=". In "image/jpeg=a.desktop" the sign is
        // at index 10, so the key is "image/jpeg" and the id "a.desktop"; a later pair for the
        // same type replaces an earlier one.
        if (equals > 0 && equals + 1 < pair.size())
            remembered[pair.left(equals)] = pair.mid(equals + 1);
    }
    return remembered;
}

// Replaces the whole group value, so callers read it first and change that map; otherwise the
// pairs of the group's other MIME types would be lost. An empty map writes an empty string.
void WriteRemembered(const QString& valueName, const std::map<QString, QString>& remembered)
{
    QStringList pairs;
    for (const auto& [mime, id] : remembered)
        pairs << mime + u'=' + id;
    CProfile::WriteString(valueName, pairs.join(u';'));
}

} // namespace

QString ApplicationEntryPath()
{
    return platform::UserDataHome() + QStringLiteral("/applications/") + OwnId();
}

QString AutostartEntryPath()
{
    return platform::UserConfigHome() + QStringLiteral("/autostart/orvanta.desktop");
}

QString ProgramPath()
{
    return g_programForTests.isEmpty() ? QCoreApplication::applicationFilePath()
                                       : g_programForTests;
}

void SetProgramPathForTests(const QString& path)
{
    g_programForTests = path;
}

// The field code is appended unquoted, because the standard does not allow field codes inside a
// quoted argument.
QString ExecValue(const QString& program, const QStringList& arguments, const QString& fieldCode)
{
    QStringList parts{platform::QuoteExecArgument(program)};
    for (const QString& argument : arguments)
        parts << platform::QuoteExecArgument(argument);
    if (!fieldCode.isEmpty())
        parts << fieldCode;
    return parts.join(u' ');
}

// True means that the entry itself was written. False covers both an entry that was already right
// and a failed write, and an icon put back does not count.
bool EnsureDesktopEntry()
{
    const QString path = ApplicationEntryPath();
    const QString program = ProgramPath();
    platform::CKeyFile entry;
    // Only the program path is compared. When the executable has moved, the entry is rebuilt from
    // the template, so other keys edited in it are replaced too.
    const bool current = entry.Load(path) && EntryProgram(entry) == program;
    // This comes before the early return so that a missing icon is put back even when the entry is
    // current.
    const bool iconOk = InstallIcon();
    if (current)
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
        !platform::WriteFileAtomic(path, {DesktopEntryBytes(program)}))
        return false;
    platform::UpdateDesktopDatabase(QFileInfo(path).absolutePath());
    Q_UNUSED(iconOk);
    return true;
}

bool SetAutostart(const QString& argument, bool onlyIfPresent)
{
    const QString path = AutostartEntryPath();
    // Removal ignores onlyIfPresent, and an entry that is already gone counts as success.
    if (argument.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    platform::CKeyFile entry;
    // A file that does not load is treated as absent: left alone with onlyIfPresent, otherwise
    // written anew from the template.
    const bool present = entry.Load(path);
    if (onlyIfPresent && !present)
        return false;
    // The comparison below covers the complete Exec text, so a moved program and a different
    // argument both lead to an update.
    const QString exec = ExecValue(ProgramPath(), {argument});
    if (!present)
        return QDir().mkpath(QFileInfo(path).absolutePath()) &&
               platform::WriteFileAtomic(path, {AutostartEntryBytes(ProgramPath(), argument)});
    // An entry the user changed keeps its other keys; only what it runs is set.
    if (entry.Value(kEntryGroup, QStringLiteral("Exec")) == exec)
        return true;
    entry.SetValue(kEntryGroup, QStringLiteral("Exec"), exec);
    return entry.Save(path);
}

void UpdateAutostart()
{
    // The download alone is not enough: with `DownloadEnable` 1 but `DownloadDesktop` and
    // `RandDeskEnable` 0, the entry is removed.
    const bool wanted =
        ReadOptionInt("RandDeskEnable") != 0 ||
        (ReadOptionInt("DownloadEnable") != 0 && ReadOptionInt("DownloadDesktop") != 0);
    SetAutostart(wanted ? QStringLiteral("RandDesktop") : QString(), false);
}

// Gives at most one type. A known extension without a type, such as "fon", gives the same empty
// list as an unknown one, so AssociateExtension answers 1 for both.
QStringList AssociationMimeTypes(const QString& ext)
{
    const AssocExtension* row = FindExtension(ext);
    if (!row || !row->mimeType)
        return {};
    return {QString::fromLatin1(row->mimeType)};
}

QString AssociationValueName(const QString& ext)
{
    const AssocExtension* row = FindExtension(ext);
    return row ? QString::fromLatin1(row->valueName) : QString();
}

QString GetDefaultApplication(const QString& mimeType)
{
    // Folders run from most to least binding: the user's configuration, the system's, then the
    // applications folders of the user's and the system's data.
    QStringList folders{platform::UserConfigHome()};
    folders << platform::SystemConfigDirs();
    folders << platform::UserDataHome() + QStringLiteral("/applications");
    for (const QString& data : platform::SystemDataDirs())
        folders << data + QStringLiteral("/applications");
    QStringList prefixes;
    for (const QString& desktop : platform::CurrentDesktopNames())
        prefixes << desktop + u'-';
    // The empty prefix gives the plain "mimeapps.list", tried in each folder after the
    // desktop-specific names.
    prefixes << QString();
    for (const QString& folder : folders) {
        for (const QString& prefix : prefixes) {
            platform::CKeyFile list;
            if (!list.Load(folder + u'/' + prefix + QStringLiteral("mimeapps.list")))
                continue;
            // A list that names only ids without an installed entry does not end the search; the
            // next list is asked.
            const QString id = FirstInstalledId(list.Value(kDefaultsGroup, mimeType));
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

bool IsAssociated(const QString& ext)
{
    const QStringList types = AssociationMimeTypes(ext);
    if (!types.isEmpty() && GetDefaultApplication(types.first()) == OwnId())
        return true;
    // The question has a side effect: the other program's id goes into the profile while the lists
    // still name it.
    SaveOriginalAssociation(ext);
    return false;
}

bool SaveOriginalAssociation(const QString& ext)
{
    const QString valueName = AssociationValueName(ext);
    if (valueName.isEmpty())
        return true;
    std::map<QString, QString> remembered = ReadRemembered(valueName);
    bool changed = false;
    for (const QString& mime : AssociationMimeTypes(ext)) {
        // The first default remembered for a type stays. If "a.desktop" is stored and the user
        // later picks "b.desktop", restoring still gives "a.desktop".
        if (remembered.count(mime))
            continue;
        const QString current = GetDefaultApplication(mime);
        if (!current.isEmpty() && current != OwnId()) {
            remembered[mime] = current;
            changed = true;
        }
    }
    if (changed)
        WriteRemembered(valueName, remembered);
    return true;
}

void SaveOriginalAssociations()
{
    // A remembered default that is the program itself would never give the
    // extension back: it is forgotten, and the desktop's choice taken again.
    for (const AssocExtension& row : kAssocExtensions) {
        // Rows of one group read the same value again; once the first has cleaned it, the others
        // find nothing to erase. All groups are cleaned before the second loop, because
        // SaveOriginalAssociation skips types that still have a pair.
        const QString valueName = QString::fromLatin1(row.valueName);
        std::map<QString, QString> remembered = ReadRemembered(valueName);
        if (std::erase_if(remembered, [](const auto& pair) {
                return pair.second.compare(OwnId(), Qt::CaseInsensitive) == 0;
            }) > 0)
            WriteRemembered(valueName, remembered);
    }
    for (const AssocExtension& row : kAssocExtensions)
        SaveOriginalAssociation(QString::fromLatin1(row.ext));
}

int AssociateExtension(const QString& ext)
{
    const QStringList types = AssociationMimeTypes(ext);
    if (types.isEmpty())
        return 1;
    // Must run before the lists are edited, since afterwards GetDefaultApplication could return
    // the program itself.
    SaveOriginalAssociation(ext);
    // Without an installed entry, GetDefaultApplication would pass over the id written below.
    EnsureDesktopEntry();
    bool changed = false;
    const QStringList lists = UserDefaultLists();
    for (const QString& path : lists) {
        platform::CKeyFile list;
        const bool exists = list.Load(path);
        bool edited = false;
        for (const QString& mime : types) {
            // A desktop's own list is changed only where it names a default of its own.
            if (path != lists.last() && !list.Contains(kDefaultsGroup, mime))
                continue;
            // Only a list naming the program alone is left as it is; "orvanta.desktop;b.desktop;"
            // is cut down to "orvanta.desktop;".
            if (FirstId(list.Value(kDefaultsGroup, mime)) == OwnId() &&
                list.Value(kDefaultsGroup, mime).split(u';', Qt::SkipEmptyParts).size() == 1)
                continue;
            list.SetValue(kDefaultsGroup, mime, OwnId() + u';');
            edited = true;
        }
        if (!edited)
            continue;
        // A failed save ends the work at once; lists saved earlier in the loop keep their change.
        if (!list.Save(path))
            return 1;
        changed = changed || edited || !exists;
    }
    return changed ? 0 : 2;
}

bool RestoreAssociation(const QString& ext)
{
    const QString valueName = AssociationValueName(ext);
    const std::map<QString, QString> remembered =
        valueName.isEmpty() ? std::map<QString, QString>() : ReadRemembered(valueName);
    bool ok = true;
    // The remembered pairs stay in the profile after this, so a later association finds them and
    // does not replace them.
    for (const QString& path : UserDefaultLists()) {
        platform::CKeyFile list;
        if (!list.Load(path))
            continue;
        bool edited = false;
        for (const QString& mime : AssociationMimeTypes(ext)) {
            // A type whose list now starts with another program is left alone, which respects a
            // choice made since.
            if (FirstId(list.Value(kDefaultsGroup, mime)) != OwnId())
                continue;
            // A program removed since is not named again: the desktop chooses.
            const auto previous = remembered.find(mime);
            if (previous != remembered.end() &&
                !platform::FindDesktopEntry(previous->second).isEmpty())
                list.SetValue(kDefaultsGroup, mime, previous->second + u';');
            else
                list.Remove(kDefaultsGroup, mime);
            edited = true;
        }
        // Unlike in AssociateExtension, a failed save does not stop the loop; the remaining lists
        // are still given back.
        if (edited && !list.Save(path))
            ok = false;
    }
    return ok;
}

bool RefreshShellIntegration()
{
    SetAutostart(QStringLiteral("RandDesktop"), true);
    EnsureDesktopEntry();
    RefreshBrowserMenuHost();
    return true;
}
