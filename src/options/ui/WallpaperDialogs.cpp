/*
 * Reports the result of a wallpaper change in message boxes, and hands the wallpaper code
 * callbacks for asking, choosing a folder and reporting failure.
 */
#include "options/ui/WallpaperDialogs.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/MessageDlg.h"
#include "options/Wallpaper.h"
#include "options/ui/ConfigSettingsPage.h"

#include <QApplication>

namespace {

const QString kCaption = QStringLiteral("提示");

void TellFailure(QWidget* parent)
{
    ShowMessageDlg(parent, QStringLiteral("更改桌面失败！"), kCaption, MB_OK | MB_ICONERROR);
}

} // namespace

void SetDesktopWallpaperAndTell(QWidget* parent, const QString& path, int style)
{
    if (SetDesktopWallpaper(path, style))
        ShowMessageDlg(parent, QStringLiteral("更改桌面成功！"), kCaption,
                       MB_OK | MB_ICONINFORMATION);
    else
        TellFailure(parent);
}

void InstallWallpaperDialogs(
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder)
{
    CWallpaperPrompts prompts;
    prompts.askNewFolder = [](const QString& question) {
        return ShowNotice(nullptr, question, MB_YESNOCANCEL | MB_ICONQUESTION);
    };
    // An empty std::function throws when called, so the plain folder dialog takes its place before
    // the capture below.
    if (!chooseFolder)
        chooseFolder = ChooseFolderDialog;
    prompts.chooseFolder = [chooseFolder](const QString& start) {
        return chooseFolder(nullptr, start);
    };
    // The active window is looked up when the failure happens, not at installation; it may be
    // null.
    prompts.tellFailure = [] { TellFailure(QApplication::activeWindow()); };
    SetWallpaperPrompts(std::move(prompts));
}
