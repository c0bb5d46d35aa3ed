#pragma once

#include <QSize>
#include <QString>

#include <functional>

// Wallpaper styles: how the desktop lays the picture out.
inline constexpr int kWallpaperCentred = 0;
inline constexpr int kWallpaperTiled = 1;
inline constexpr int kWallpaperStretched = 2;

// Sets the picture file as the desktop wallpaper, for the light and the dark
// look alike, through `gsettings` (found on PATH) on GNOME-family desktops.
// False, with nothing changed, on other desktops, without `gsettings`, for a
// path that is not a file, or when `gsettings` refuses; the caller tells the
// user.
bool SetDesktopWallpaper(const QString& path, int style);

// What the random wallpaper needs from the user and the screen. The
// application installs its dialogs; without them the desktop size is the
// primary screen's, the folder question is answered "No" and nothing is told.
struct CWallpaperPrompts
{
    // The desktop's size in device pixels.
    std::function<QSize()> desktopSize;
    // Whether to choose another picture folder: IDYES, IDNO or IDCANCEL.
    std::function<int(const QString& question)> askNewFolder;
    // A folder chooser opened on the given folder; empty when cancelled.
    std::function<QString(const QString& start)> chooseFolder;
    // An interactive random wallpaper could not be set.
    std::function<void()> tellFailure;
};
void SetWallpaperPrompts(CWallpaperPrompts prompts);

// Sets a random picture of `RandDeskDir` (at least 200 x 200, not the one set
// last time) as the wallpaper: stretched when it covers the desktop, centred
// otherwise. Runs without a window ask, after about every picture of the
// folder has had its turn, whether to choose another folder (`RandDeskCount`
// counts them; -1 means never ask). Interactive runs restart the count and
// tell the user when the desktop refused the picture.
void SetRandomWallpaper(bool interactive);
