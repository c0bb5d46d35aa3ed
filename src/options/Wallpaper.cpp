#include "options/Wallpaper.h"

#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "browser/RandomPictureSet.h"
#include "picture/Picture.h"
#include "platform/Profile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr int kMinSide = 200;
constexpr int kTries = 10;
constexpr int kGsettingsMs = 10000;

const QString kSchema = QStringLiteral("org.gnome.desktop.background");

CWallpaperPrompts& Prompts()
{
    static CWallpaperPrompts prompts;
    return prompts;
}

// The desktops that draw their background from the GNOME background keys.
// Others (Cinnamon, MATE, KDE ...) keep their own settings: writing the keys
// there would change nothing the user sees.
bool IsGnomeFamilyDesktop()
{
    const QStringList names =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        for (const char* family : {"GNOME", "GNOME-Classic", "GNOME-Flashback", "Unity", "Budgie",
                                   "Pantheon", "ubuntu"}) {
            if (name.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// A GVariant string literal: gsettings parses its value argument, and a file
// name holding a quote or a backslash must stay one string.
QString VariantString(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + quoted + u'\'';
}

bool RunGsettings(const QString& program, const QString& key, const QString& value)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("set"), kSchema, key, value});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kGsettingsMs))
        return false;
    if (!process.waitForFinished(kGsettingsMs)) {
        process.kill();
        process.waitForFinished(kGsettingsMs);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The value of a key as the desktop holds it: gsettings prints a GVariant
// string between single (or, when it holds one, double) quotes.
QString ReadGsettings(const QString& program, const QString& key)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("get"), kSchema, key});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForFinished(kGsettingsMs)) {
        process.kill();
        process.waitForFinished(kGsettingsMs);
        return {};
    }
    const QString printed = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (printed.size() < 2 || printed.front() != printed.back() ||
        (printed.front() != u'\'' && printed.front() != u'"'))
        return printed;
    QString value;
    for (qsizetype i = 1; i + 1 < printed.size(); ++i) {
        if (printed.at(i) == u'\\' && i + 2 < printed.size())
            ++i;
        value += printed.at(i);
    }
    return value;
}

QString PictureOption(int style)
{
    switch (style) {
    case kWallpaperTiled:
        return QStringLiteral("wallpaper");
    case kWallpaperStretched:
        return QStringLiteral("stretched");
    default:
        return QStringLiteral("centered");
    }
}

QSize DesktopSize()
{
    if (Prompts().desktopSize)
        return Prompts().desktopSize();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->geometry().size() * screen->devicePixelRatio();
}

// The question after every picture of the folder has had its turn: another
// folder (count restarts), ask again next time, or never ask again.
void AskForAnotherFolder(int& count, QString& folder, CRandomPictureSet& pictures)
{
    if (!Prompts().askNewFolder)
        return;
    const int answer = Prompts().askNewFolder(
        QStringLiteral("您指定目录的所有图片已经设置过桌面\r\n\t选择“是”重新指定图片目录\r\n\t"
                       "选择“否”下次提醒\r\n\t选择“取消”今后不再提示"));
    if (answer == IDCANCEL) {
        count = -1;
    } else if (answer == IDYES) {
        count = 1;
        const QString chosen = Prompts().chooseFolder ? Prompts().chooseFolder(folder) : QString();
        if (!chosen.isEmpty()) {
            folder = chosen;
            pictures.Collect(folder);
            CProfile::WriteString(QStringLiteral("RandDeskDir"), folder);
        }
    }
}

} // namespace

bool SetDesktopWallpaper(const QString& path, int style)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !IsGnomeFamilyDesktop())
        return false;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty())
        return false;
    const QString plainUri =
        QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString uri = VariantString(plainUri);
    if (!RunGsettings(program, QStringLiteral("picture-uri"), uri))
        return false;
    // Older desktops have no dark-look key; the light one is what they show.
    RunGsettings(program, QStringLiteral("picture-uri-dark"), uri);
    const QString option = PictureOption(style);
    if (!RunGsettings(program, QStringLiteral("picture-options"), VariantString(option)))
        return false;
    // Without the desktop's settings service gsettings succeeds and keeps
    // nothing: only values that read back were set.
    return ReadGsettings(program, QStringLiteral("picture-uri")) == plainUri &&
           ReadGsettings(program, QStringLiteral("picture-options")) == option;
}

void SetWallpaperPrompts(CWallpaperPrompts prompts)
{
    Prompts() = std::move(prompts);
}

void SetRandomWallpaper(bool interactive)
{
    QString folder = ReadOptionString("RandDeskDir");
    int count = CProfile::GetInt(QStringLiteral("RandDeskCount"), 0);
    if (interactive)
        count = 1;
    else if (count != -1)
        ++count;

    CRandomPictureSet pictures;
    if (!folder.isEmpty())
        pictures.Collect(folder);

    // A count of -1 is the user's "never ask again", whatever the folder holds.
    if (!interactive && count != -1) {
        const unsigned found = static_cast<unsigned>(pictures.GetCount());
        if (count > 1.2 * found || found == 1)
            AskForAnotherFolder(count, folder, pictures);
    }

    if (pictures.GetCount() > 0) {
        const QSize desktop = DesktopSize();
        const QString last = CProfile::GetString(QStringLiteral("RandDeskPhoto"));
        for (int i = 0; i < kTries; ++i) {
            QString path;
            if (!pictures.PickRandom(path) || path == last)
                continue;
            QSize size;
            {
                // Only the size is needed: a reduced decode tells the full one.
                CPicture picture;
                if (picture.LoadForDisplay(path, QSize(kMinSide, kMinSide), false) ==
                    CPicture::kLoaded)
                    size = picture.GetFullSize();
            }
            if (size.width() < kMinSide || size.height() < kMinSide)
                continue;
            const bool covers = desktop.isValid() && size.width() >= desktop.width() &&
                                size.height() >= desktop.height();
            if (SetDesktopWallpaper(path, covers ? kWallpaperStretched : kWallpaperCentred))
                CProfile::WriteString(QStringLiteral("RandDeskPhoto"), path);
            else if (interactive && Prompts().tellFailure)
                Prompts().tellFailure();
            break;
        }
    }

    CProfile::WriteInt(QStringLiteral("RandDeskCount"), count);
}
