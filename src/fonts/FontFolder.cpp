/*
 * Steps through one of two lists, chosen by m_installed: the font files of a folder (m_names) or
 * the installed families (m_families). m_index is the position in either. A file's font is
 * registered with the application when it is first needed and remembered in m_loaded under its
 * position, so a new list has to begin with Release, which unregisters those fonts. Install copies
 * the current file into the user's fonts folder and has fontconfig take it in.
 */
#include "fonts/FontFolder.h"

#include "base/NaturalSort.h"
#include "base/PathUtils.h"
#include "browser/PhotoList.h"
#include "platform/FileOps.h"
#include "platform/NativePath.h"
#include "platform/RegularFile.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

namespace {

// Font files are read whole into memory; none larger is taken.
constexpr qint64 kMaxFontFileBytes = 512LL * 1024 * 1024;
// Milliseconds for each single wait: up to a minute for the start of fc-cache and another for its
// end.
constexpr int kFcCacheMs = 60000;

// The generic names the font database lists beside the real families, for
// the fall-backs of QFont's style hints: no font of their own, and none the
// user installed.
constexpr QLatin1String kGenericFamilies[] = {
    QLatin1String("Sans Serif"),
    QLatin1String("Serif"),
    QLatin1String("Monospace"),
};

// The whole name must match, in any case: "sans serif" is generic, "DejaVu Sans" is not.
bool IsGenericFamily(const QString& name)
{
    return std::any_of(
        std::begin(kGenericFamilies), std::end(kGenericFamilies),
        [&](QLatin1String generic) { return name.compare(generic, Qt::CaseInsensitive) == 0; });
}

// The name of an installed family without the foundry the font database
// adds to a family that several foundries make ("C059 [UKWN]").
QString FamilyWithoutFoundry(const QString& installed)
{
    // For "C059 [UKWN]" the bracket is found at 4 and the first four characters, "C059", remain.
    // Requiring a position above 0 keeps the result from being empty.
    const qsizetype bracket = installed.lastIndexOf(QStringLiteral(" ["));
    if (bracket > 0 && installed.endsWith(u']'))
        return installed.left(bracket);
    return installed;
}

// The one family a font file holds, with its face's style. id is the
// application font when it loaded (-1 otherwise); a file that is no font,
// that names no family of its own (one cut short before its name table is
// otherwise listed under its file name) or that holds several families (a
// collection) does not load.
struct FileFont
{
    int id = -1;
    QString family;
    QString style;
};

FileFont AddFontFile(const QString& path)
{
    FileFont result;
    QByteArray bytes;
    if (!platform::ReadRegularFile(path, kMaxFontFileBytes, &bytes) || bytes.isEmpty())
        return result;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return result;
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    // A family listed twice for the same file still counts as one in the test below.
    families.removeDuplicates();
    const QRawFont face(bytes, 12);
    if (families.size() != 1 || !face.isValid() || face.familyName().isEmpty()) {
        // Unregistered again, so that a refused file leaves nothing behind in the font database.
        QFontDatabase::removeApplicationFont(id);
        return result;
    }
    result.id = id;
    result.family = families.first();
    result.style = face.styleName();
    return result;
}

// fontconfig takes in the fonts of the folder.
bool RunFcCache(const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kFcCacheMs))
        return false;
    // On a timeout the process is killed and waited for, so that it has ended before the QProcess
    // object goes out of scope.
    if (!process.waitForFinished(kFcCacheMs)) {
        process.kill();
        process.waitForFinished(kFcCacheMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

CFontFolder::~CFontFolder()
{
    Release();
}

// The scan fills a list of pictures as well; only the font names are used, in natural order.
QStringList CFontFolder::ListFontFiles(const QString& folder)
{
    QStringList fonts;
    const CExtensionSet noPictures;
    CScanList pictures;
    ScanFolderEntries(folder, &noPictures, &fonts, pictures);
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const QString& a, const QString& b) { return NaturalLess(a, b); });
    return fonts;
}

// Failed files are remembered with id -1 and have nothing to unregister. m_folder is left as it
// is: SelectFont reads a file from it even while the installed families are listed.
void CFontFolder::Release()
{
    for (const auto& [index, font] : m_loaded) {
        if (font.id >= 0)
            QFontDatabase::removeApplicationFont(font.id);
    }
    m_loaded.clear();
    m_names.clear();
    m_families.clear();
    m_installed = false;
    m_count = 0;
    m_index = 0;
}

// Sorts its own copy of the names and starts at position 0. False means an empty list.
bool CFontFolder::LoadFolder(const QStringList& fileNames)
{
    Release();
    m_names = fileNames;
    std::stable_sort(m_names.begin(), m_names.end(),
                     [](const QString& a, const QString& b) { return NaturalLess(a, b); });
    m_count = static_cast<int>(m_names.size());
    return m_count > 0;
}

bool CFontFolder::LoadInstalledFonts()
{
    // The fonts loaded from a folder go first: they are no installed fonts.
    Release();
    return LoadInstalledFamilies(QFontDatabase::families());
}

// The foundry is cut off before both tests, so "C059 [A]" and "C059 [B]" give a single "C059", at
// the place of the first.
QStringList CFontFolder::InstalledFamilyNames(const QStringList& families)
{
    QStringList names;
    QSet<QString> listed;
    for (const QString& family : families) {
        const QString name = FamilyWithoutFoundry(family);
        if (!IsGenericFamily(name) && !listed.contains(name)) {
            listed.insert(name);
            names << name;
        }
    }
    return names;
}

bool CFontFolder::LoadInstalledFamilies(const QStringList& families)
{
    Release();
    m_installed = true;
    m_families = InstalledFamilyNames(families);
    m_count = static_cast<int>(m_families.size());
    return m_count > 0;
}

// Any position outside m_names gives an empty name. With the installed families listed m_names is
// empty, so the methods that need a file find none.
QString CFontFolder::GetFileName(int index) const
{
    return index >= 0 && index < m_names.size() ? m_names[index] : QString();
}

QList<int> CFontFolder::GetLoadedFontIds() const
{
    QList<int> ids;
    for (const auto& [index, font] : m_loaded) {
        if (font.id >= 0)
            ids << font.id;
    }
    return ids;
}

QString CFontFolder::CurrentFilePath() const
{
    const QString name = GetFileName(m_index);
    return name.isEmpty() ? QString() : JoinFolderPath(m_folder, name);
}

// Reads each file at most once per list: a font that failed is remembered too and returns false
// without another read. Installed families need no loading.
bool CFontFolder::LoadCurrentFont()
{
    if (m_installed)
        return true;
    if (m_index < 0 || m_index >= m_count)
        return false;
    if (const auto it = m_loaded.find(m_index); it != m_loaded.end())
        return it->second.id >= 0;
    // A missing file is not remembered, so it is tried again on the next call.
    if (!CurrentFileExists())
        return false;
    // Override cursors need a QGuiApplication; under a plain QCoreApplication the wait cursor is
    // left out.
    const bool waitCursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (waitCursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const FileFont font = AddFontFile(CurrentFilePath());
    if (waitCursor)
        QGuiApplication::restoreOverrideCursor();
    m_loaded[m_index] = {font.id, font.family, font.style};
    return font.id >= 0;
}

bool CFontFolder::GetFamilyName(QString& out)
{
    out.clear();
    if (!LoadCurrentFont())
        return false;
    if (m_installed) {
        // LoadCurrentFont accepts any position for installed families, so the range is checked
        // here. For a file its success guarantees the entry in m_loaded.
        if (m_index < 0 || m_index >= m_families.size())
            return false;
        out = m_families[m_index];
    } else {
        out = m_loaded[m_index].family;
    }
    return !out.isEmpty();
}

QString CFontFolder::GetStyleName()
{
    if (m_installed || !LoadCurrentFont())
        return {};
    return m_loaded[m_index].style;
}

// The result tells that the position moved, not that the font loaded: a broken file can be stepped
// onto like any other.
bool CFontFolder::MoveTo(int index)
{
    m_index = index;
    LoadCurrentFont();
    return true;
}

bool CFontFolder::First()
{
    if (m_count == 0 || m_index == 0)
        return false;
    return MoveTo(0);
}

bool CFontFolder::Last()
{
    if (m_count == 0 || m_index == m_count - 1)
        return false;
    return MoveTo(m_count - 1);
}

bool CFontFolder::Next()
{
    // Also covers the empty list, where 0 + 1 >= 0.
    if (m_index + 1 >= m_count)
        return false;
    return MoveTo(m_index + 1);
}

bool CFontFolder::Prev()
{
    if (m_index - 1 < 0) {
        m_index = 0;
        return false;
    }
    return MoveTo(m_index - 1);
}

// The step is a tenth of the list, rounded down. With 95 fonts it is 9: from 80 the move goes to
// 89, while from 90 it would reach 99, so the position becomes 94 and the result is false. The max
// keeps an empty list at 0 instead of -1.
bool CFontFolder::ForwardTenth()
{
    const int index = m_index + m_count / 10;
    if (index >= m_count) {
        m_index = std::max(m_count - 1, 0);
        return false;
    }
    return MoveTo(index);
}

// Mirrors ForwardTenth: a step past the start stops at 0 and returns false.
bool CFontFolder::BackTenth()
{
    const int index = m_index - m_count / 10;
    if (index < 0) {
        m_index = 0;
        return false;
    }
    return MoveTo(index);
}

bool CFontFolder::IsNotInFontsFolder() const
{
    return m_folder != GetFontsFolder();
}

// Gives a path only for a file outside the fonts folder; with the installed families listed
// m_names is empty and the result is false.
bool CFontFolder::GetCurrentPath(QString& out) const
{
    if (!IsNotInFontsFolder() || m_names.isEmpty())
        return false;
    out = CurrentFilePath();
    return !out.isEmpty();
}

bool CFontFolder::CurrentFileExists() const
{
    // For the fonts folder itself the answer is true without a look at the disk.
    if (!IsNotInFontsFolder())
        return true;
    // The folder's entry is what counts: a link whose target is gone, or
    // that points at itself, is listed all the same and fails to load.
    const QString path = CurrentFilePath();
    return !path.isEmpty() && (platform::PathExists(path) || platform::IsSymLink(path));
}

// Goes by the file name alone: a file of the same name in the fonts folder counts as installed,
// whatever it contains.
bool CFontFolder::IsNotInstalled() const
{
    if (m_installed)
        return false;
    const QString name = GetFileName(m_index);
    return !name.isEmpty() && !QFileInfo::exists(JoinFolderPath(GetFontsFolder(), name));
}

int CFontFolder::Refresh()
{
    if (!IsNotInFontsFolder())
        return kUnchanged;
    // Family, name and position are noted first, because loading the folder again releases the
    // fonts and resets the position to 0.
    QString family;
    GetFamilyName(family);
    const QString name = GetFileName(m_index);
    const int index = m_index;
    if (!LoadFolder())
        return kRefreshFailed;
    // The list became shorter than the old position: at 4 of 5 files with one removed, the count
    // is 4 and the position becomes 3.
    if (index >= m_count) {
        m_index = m_count - 1;
        return kChanged;
    }
    m_index = index;
    // Another file at the position is another font, even of the same family.
    QString now;
    return GetFileName(m_index) == name && GetFamilyName(now) && now == family ? kUnchanged
                                                                               : kChanged;
}

bool CFontFolder::Install()
{
    if (!IsNotInstalled())
        return false;
    const QString source = CurrentFilePath();
    // The family itself is not used; asking for it makes sure that the file loads as a font before
    // it is copied.
    QString family;
    if (!GetFamilyName(family))
        return false;
    const QString fontsFolder = GetFontsFolder();
    if (fontsFolder.isEmpty() || !QDir().mkpath(fontsFolder))
        return false;
    const QString target = JoinFolderPath(fontsFolder, GetFileName(m_index));
    if (!platform::CopyFile(source, target, true))
        return false;
    // Without the copy IsNotInstalled holds again, so a failed installation can be repeated.
    if (!RunFcCache(fontsFolder)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// Among files the name is matched without regard to case and the font is not loaded yet. Among
// installed families the file only serves to learn its family, which is then looked up. The
// position changes only on success.
bool CFontFolder::SelectFont(const QString& name, const QString& ext)
{
    const QString fileName = name + u'.' + ext;
    if (!m_installed) {
        for (int i = 0; i < m_names.size(); ++i) {
            if (platform::SameNameExtNoCase(m_names[i], fileName)) {
                m_index = i;
                return true;
            }
        }
        return false;
    }
    const FileFont font = AddFontFile(JoinFolderPath(m_folder, fileName));
    if (font.id < 0)
        return false;
    // Registered just long enough to read the family; font.family is a copy and outlives the
    // registration.
    QFontDatabase::removeApplicationFont(font.id);
    for (int i = 0; i < m_families.size(); ++i) {
        if (m_families[i].compare(font.family, Qt::CaseInsensitive) == 0) {
            m_index = i;
            return true;
        }
    }
    return false;
}
