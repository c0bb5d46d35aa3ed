#pragma once

#include <QString>

#include <functional>

class CViewerContext;
class QWidget;

// The viewer's file commands, the handlers of their rows in the command
// table: each has passed its guards. Each returns whether it did its work.

// Del, Shift+Del: the delete dialog, or at once with Shift.
bool OnDelete(CViewerContext& view);
// Alt+Del: the files beside the picture with its name and another type.
bool DeleteCompanionFiles(CViewerContext& view);
// Alt+Z: the last deletion back.
bool UndoDelete(CViewerContext& view);
// Alt+D: a copy of the picture in its folder under the next free name.
bool DuplicatePicture(CViewerContext& view);
// Ctrl+W, Ins: a chosen picture replaces the shown one, or joins the folder.
bool ReplaceOrInsertPicture(CViewerContext& view, bool replace);
// F2: the rename dialog, after the offer to name the folder by date.
bool OnRename(CViewerContext& view);
// Alt+R: renamed again with the last summary and detail.
bool OnRepeatRename(CViewerContext& view);
// The picture as desktop wallpaper, style 0 centred, 1 tiled, 2 stretched,
// after asking.
bool SetWallpaper(CViewerContext& view, int style);

// The file chooser of replace and insert: the chosen file, or empty. By
// default the program's open-file dialog; tests give their own (an empty
// function brings the default back).
using OpenFileChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;
void SetOpenFileChooser(OpenFileChooser chooser);
