#pragma once

#include <QString>

#include <functional>

class CPhotoView;
class QWidget;

// The viewer's file commands: delete (Del, Shift+Del), delete the companion
// files (Alt+Del), undo of the last deletion (Alt+Z), duplicate (Alt+D),
// replace and insert (Ctrl+W, Ins) and repeat the last rename (Alt+R). The
// application registers them once at start (CPhotoView::SetToolHandler).
void RegisterFileCommands();

// Seams for work that comes with other tools. Each registers its commands
// when a function is given and withdraws them when an empty one is.
//
// The desktop wallpaper: sets the picture with style 0 centred, 1 tiled,
// 2 stretched, and reports its own success or failure. The commands ask the
// user first.
using WallpaperService = std::function<void(QWidget* parent, const QString& path, int style)>;
void SetWallpaperService(WallpaperService service);
// The rename dialog (F2) for the viewer, given the formatted-names setting
// (EditFormat); true when it renamed. The command makes the automatic-naming
// offer first and moves the picture's undo snapshots after a rename.
using RenameDialogRunner = std::function<bool(CPhotoView& view, int editFormat)>;
void SetRenameDialogRunner(RenameDialogRunner runner);

// The file chooser of replace and insert: the chosen file, or empty. By
// default the program's open-file dialog; tests give their own.
using OpenFileChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
void SetOpenFileChooser(OpenFileChooser chooser);
