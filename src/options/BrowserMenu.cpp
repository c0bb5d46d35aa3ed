/*
 * Puts the browser menu for picture information on disk, removes it and checks whether it is
 * there. InstallMenuExt clears an earlier installation, writes the extension, the launcher and the
 * two host manifests, and calls UninstallMenuExt when a step fails. The path functions are the one
 * source for where each piece lies, so installing, checking and removing agree. Nothing is
 * remembered in memory: what is installed is read from the file system each time.
 */
#include "options/BrowserMenu.h"

#include "base/MessageBoxCodes.h"
#include "options/ShellIntegration.h"
#include "platform/DesktopFiles.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kHostManifestName = QString::fromLatin1(kNativeHostName) + QStringLiteral(".json");

QString OrvantaDataFolder()
{
    return platform::UserDataHome() + QStringLiteral("/Orvanta");
}

// A word of a shell script: single-quoted, each quote closed, escaped and reopened.
QString ShellQuoted(const QString& text)
{
    // A quote cannot be escaped inside single quotes, so /opt/it's/orvanta becomes
    // '/opt/it'\''s/orvanta', which the shell joins back into one word.
    QString quoted = text;
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

// exec replaces the shell with the program, which thus inherits the standard streams the browser
// talks over, and "$@" passes on the browser's own arguments unsplit. The path is fixed in the
// text, which is why RefreshBrowserMenuHost rewrites the file when the program moves.
QByteArray LauncherBytes(const QString& program)
{
    return (QStringLiteral("#!/bin/sh\n"
                           "# Started by the browser for its \"[Orvanta] 查看Exif信息\" menu:\n"
                           "# Orvanta as the native-messaging host.\n"
                           "exec ") +
            ShellQuoted(program) + QStringLiteral(" --native-host \"$@\"\n"))
        .toUtf8();
}

QByteArray HostManifestBytes(bool firefox)
{
    QJsonObject manifest{
        {QStringLiteral("name"), QString::fromLatin1(kNativeHostName)},
        {QStringLiteral("description"), QStringLiteral("Orvanta: 查看网页图片的Exif信息")},
        {QStringLiteral("path"), NativeHostLauncherPath()},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    // The browsers name the permitted extension differently: Firefox takes its bare id, Chromium
    // an origin that must end in a slash.
    if (firefox)
        manifest.insert(QStringLiteral("allowed_extensions"),
                        QJsonArray{QString::fromLatin1(kFirefoxExtensionId)});
    else
        manifest.insert(QStringLiteral("allowed_origins"),
                        QJsonArray{QStringLiteral("chrome-extension://%1/")
                                       .arg(QString::fromLatin1(kChromiumExtensionId))});
    return QJsonDocument(manifest).toJson();
}

// Missing parent folders are created first, as the browser may not have made the one for host
// manifests. False means a folder, the opening, the write or the commit failed.
bool WriteFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    platform::CSafeFile file(path);
    return file.Open() && file.Write(bytes) && file.Commit(mode, true);
}

// The extension's files from the program's resources into its folder.
bool UnpackExtension()
{
    InitDesktopResources();
    const QString folder = BrowserExtensionFolder();
    bool any = false;
    QDirIterator files(QStringLiteral(":/browser-extension"), QDir::Files);
    while (files.hasNext()) {
        QFile source(files.next());
        if (!source.open(QIODevice::ReadOnly) ||
            !WriteFile(folder + u'/' + QFileInfo(source.fileName()).fileName(), source.readAll(),
                       0644))
            return false;
        any = true;
    }
    return any;
}

// Success is judged by the file being gone, not by the remove call, so a file that was never there
// counts as removed.
bool RemoveFile(const QString& path)
{
    QFile::remove(path);
    return !QFileInfo::exists(path);
}

} // namespace

QString BrowserExtensionFolder()
{
    return OrvantaDataFolder() + QStringLiteral("/browser-extension");
}

QString NativeHostLauncherPath()
{
    return OrvantaDataFolder() + QStringLiteral("/orvanta-native-host");
}

QString ChromiumHostManifestPath()
{
    return platform::UserConfigHome() + QStringLiteral("/chromium/NativeMessagingHosts/") +
           kHostManifestName;
}

QString FirefoxHostManifestPath()
{
    return QDir::homePath() + QStringLiteral("/.mozilla/native-messaging-hosts/") +
           kHostManifestName;
}

// manifest.json stands for the whole extension folder; its other files are not looked at. The
// launcher must also be executable, because the browser starts it directly.
bool IsMenuExtInstalled()
{
    return QFileInfo::exists(BrowserExtensionFolder() + QStringLiteral("/manifest.json")) &&
           QFileInfo(NativeHostLauncherPath()).isExecutable() &&
           QFileInfo::exists(ChromiumHostManifestPath()) &&
           QFileInfo::exists(FirefoxHostManifestPath());
}

bool InstallMenuExt(const MenuExtNotice& notice)
{
    auto tell = [&](const QString& text, unsigned icon) {
        if (notice)
            notice(text, icon);
    };
    // Tells the reason first, then silently removes what the earlier steps wrote, so the user sees
    // one message per failure.
    auto fail = [&](const QString& text) {
        tell(text, MB_ICONERROR);
        UninstallMenuExt(notice, false);
        return false;
    };
    if (QFileInfo::exists(BrowserExtensionFolder()) ||
        QFileInfo::exists(NativeHostLauncherPath()) ||
        QFileInfo::exists(ChromiumHostManifestPath()) ||
        QFileInfo::exists(FirefoxHostManifestPath())) {
        tell(QStringLiteral("检查到原有已安装程序，将在卸载后重新安装！"), MB_ICONINFORMATION);
        if (!UninstallMenuExt(notice, true))
            return false;
    }
    if (!UnpackExtension())
        return fail(QStringLiteral("创建浏览器扩展程序失败！"));
    if (!WriteFile(NativeHostLauncherPath(), LauncherBytes(ProgramPath()), 0755))
        return fail(QStringLiteral("创建浏览器本地程序失败！"));
    if (!WriteFile(ChromiumHostManifestPath(), HostManifestBytes(false), 0644) ||
        !WriteFile(FirefoxHostManifestPath(), HostManifestBytes(true), 0644))
        return fail(QStringLiteral("创建浏览器本地程序清单失败！"));
    if (!IsMenuExtInstalled())
        return fail(QStringLiteral("未知原因导致安装失败！"));
    tell(QStringLiteral("安装成功！请按选项“网络”页的说明在浏览器中加载扩展程序（文件夹 %1），"
                        "之后在网页图片上通过右键“[Orvanta] 查看Exif信息”即可查看EXIF/XMP/IPTC等"
                        "拍摄信息！")
             .arg(BrowserExtensionFolder()),
         0);
    return true;
}

bool UninstallMenuExt(const MenuExtNotice& notice, bool withMessages)
{
    auto tell = [&](const QString& text, unsigned icon) {
        if (notice && withMessages)
            notice(text, icon);
    };
    // The manifests go first because they lead the browser to the launcher. A failure returns
    // early and leaves the later pieces; a repeated call can finish the job, since missing files
    // count as removed.
    RemoveFile(ChromiumHostManifestPath());
    RemoveFile(FirefoxHostManifestPath());
    tell(QStringLiteral("请同时在浏览器的扩展程序页面中移除“Orvanta 查看Exif信息”扩展程序。"),
         MB_ICONINFORMATION);
    if (QFileInfo::exists(ChromiumHostManifestPath()) ||
        QFileInfo::exists(FirefoxHostManifestPath())) {
        tell(QStringLiteral("删除浏览器本地程序清单失败！请检查文件权限并重新进行卸载！"),
             MB_ICONERROR);
        return false;
    }
    if (!RemoveFile(NativeHostLauncherPath())) {
        tell(QStringLiteral("删除浏览器本地程序失败！请检查文件权限并重新进行卸载！"),
             MB_ICONERROR);
        return false;
    }
    QDir(BrowserExtensionFolder()).removeRecursively();
    if (QFileInfo::exists(BrowserExtensionFolder())) {
        tell(QStringLiteral("删除浏览器扩展程序失败！请检查文件权限并重新进行卸载！"),
             MB_ICONERROR);
        return false;
    }
    tell(QStringLiteral("已全部删除！浏览器重新启动后生效！"), 0);
    return true;
}

void RefreshBrowserMenuHost()
{
    const QString launcher = NativeHostLauncherPath();
    QFile file(launcher);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray wanted = LauncherBytes(ProgramPath());
    // Rewritten only when the bytes differ, so an ordinary start leaves the file alone. A launcher
    // with a different script text is replaced too.
    if (file.readAll() != wanted)
        WriteFile(launcher, wanted, 0755);
}
