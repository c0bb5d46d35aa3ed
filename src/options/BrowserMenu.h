#pragma once

#include <QString>

#include <functional>

// The browsers' "[Orvanta] 查看Exif信息" menu on pictures: a small
// WebExtension (browser-extension/ of the sources, carried in the program's
// resources) that hands the picture's address to a native-messaging host,
// which starts the program with the address as its one argument (the
// command-line metadata viewer then shows the picture's information).
//
// Installed, it is four files of the user's:
// - the extension, unpacked into $XDG_DATA_HOME/Orvanta/browser-extension
//   (the user loads it into the browser once: the network page says how);
// - the host's launcher $XDG_DATA_HOME/Orvanta/orvanta-native-host, which
//   runs this program with "--native-host";
// - the host manifests "com.orvanta.exif.json" for Chromium
//   ($XDG_CONFIG_HOME/chromium/NativeMessagingHosts) and Firefox
//   (~/.mozilla/native-messaging-hosts).

inline constexpr const char* kNativeHostName = "com.orvanta.exif";
// The extension's id in Chromium (from the key of its manifest) and in Firefox.
inline constexpr const char* kChromiumExtensionId = "copoaekobkonpfeafbkfoemkgebijhcd";
inline constexpr const char* kFirefoxExtensionId = "exif@orvanta.app";

QString BrowserExtensionFolder();
QString NativeHostLauncherPath();
QString ChromiumHostManifestPath();
QString FirefoxHostManifestPath();

// Tells the user something (text, message-box icon flags); null for silence.
using MenuExtNotice = std::function<void(const QString& text, unsigned icon)>;

// The extension, the launcher and both host manifests are there.
bool IsMenuExtInstalled();
// Installs all four (removing an earlier installation first, with a notice).
// Every failure is told and leaves nothing behind.
bool InstallMenuExt(const MenuExtNotice& notice);
// Removes all four; messages only withMessages.
bool UninstallMenuExt(const MenuExtNotice& notice, bool withMessages);
// At start-up: an installed launcher that runs another program file (the
// program moved) is pointed at this one. Nothing is created.
void RefreshBrowserMenuHost();
