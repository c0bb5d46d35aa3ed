#pragma once

#include <QString>
#include <QStringList>

// The program as a citizen of the desktop, on the freedesktop standards:
// - its desktop entry "orvanta.desktop" in $XDG_DATA_HOME/applications (so
//   that "Open with" lists it), with its icon in $XDG_DATA_HOME/icons/hicolor;
// - the autostart entry $XDG_CONFIG_HOME/autostart/orvanta.desktop, which runs
//   the program with "RandDesktop" at log-in;
// - file associations: the program as the default application, in the user's
//   mimeapps.list (and the desktop-specific lists that take precedence), of
//   the MIME types of each extension group. The default each MIME type had
//   before is kept in the group's profile value (`IniFileAssocJPG`,
//   `IniFileAssocBMP`, `IniFileAssocTTF`, `IniFileAssocFON`, as
//   "mime=desktop-id" pairs apart by ";") and written back when the group is
//   switched off.

// Makes the resources the desktop gets from the program (icon, browser
// extension) readable.
void InitDesktopResources();

// The desktop-file id of the program.
inline constexpr const char* kDesktopEntryId = "orvanta.desktop";

QString ApplicationEntryPath();
QString AutostartEntryPath();
// The program the entries run: this executable, or the one a test names.
QString ProgramPath();
void SetProgramPathForTests(const QString& path);

// Writes the desktop entry and its icon when the entry is missing or runs
// another program. True when something was written.
bool EnsureDesktopEntry();
// The desktop entry's Exec value for the program with the arguments (each
// quoted as the desktop-entry standard wants; a field code such as "%f" as it is).
QString ExecValue(const QString& program, const QStringList& arguments,
                  const QString& fieldCode = {});

// With an argument: writes the autostart entry running the program with it
// (with onlyIfPresent only when the entry exists, else false); an empty
// argument removes the entry.
bool SetAutostart(const QString& argument, bool onlyIfPresent);
// The autostart entry is there while the random wallpaper (`RandDeskEnable`)
// or the daily photo as wallpaper (`DownloadEnable` and `DownloadDesktop`) is on.
void UpdateAutostart();

// The MIME types an extension (lower case, no dot) is associated through;
// empty for an extension no MIME type of the desktop names.
QStringList AssociationMimeTypes(const QString& ext);
// The profile value of the extension's group, or empty.
QString AssociationValueName(const QString& ext);
// The desktop's default application (a desktop-file id) for a MIME type, in
// the order the desktop reads its lists, passing over ids whose desktop entry
// is gone; empty when none names an installed one.
QString GetDefaultApplication(const QString& mimeType);

// Whether the extension opens with the program; when it does not, the
// current default is remembered first (SaveOriginalAssociation).
bool IsAssociated(const QString& ext);
// Remembers, for each MIME type of the extension that its group holds
// nothing for yet, the current default unless it is the program itself.
bool SaveOriginalAssociation(const QString& ext);
// The same for every extension of every group; a remembered default that
// names the program is forgotten.
void SaveOriginalAssociations();
// The program becomes the default of the extension's MIME types: 0 written,
// 1 failed, 2 unchanged.
int AssociateExtension(const QString& ext);
// Gives the extension's MIME types back to the remembered defaults, or to the
// desktop's own choice when none was remembered or its program is no longer
// installed. False when a list could not be written.
bool RestoreAssociation(const QString& ext);

// The start-up's upkeep after SaveOriginalAssociations: the desktop entry
// written or pointed at this executable, an existing autostart entry and
// browser-menu host pointed at it too (none is created). True.
bool RefreshShellIntegration();
