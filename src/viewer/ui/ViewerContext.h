#pragma once

#include "platform/FileOps.h"
#include "platform/KnownFile.h"

#include <QString>

class CExifInfo;
class CFileUndoStore;
class CPicture;
class CUndoManager;
class CViewerHost;
class QColor;
class QWidget;

// What a viewer command acts on: the shown file, the two undo stores, the
// window that opened the viewer, a way to tell the user and ways to move on.
// The viewer implements it; a command's handler sees only this, so that it
// can run against a stand-in as well as against the window.
class CViewerContext
{
public:
    // How long a transient message stays unless a command says otherwise.
    static constexpr int kMessageMs = 1500;

    // The window the command's dialogs open over and that it repaints.
    virtual QWidget* Window() = 0;
    // The window that opened the viewer (its photo list, its histories,
    // other folders); null when none did.
    virtual CViewerHost* GetHost() const = 0;

    // The shown file: its folder, its full path and its metadata (null when
    // none was read).
    virtual QString GetFolder() const = 0;
    virtual QString GetFullPath() const = 0;
    virtual CExifInfo* GetMetadata() const = 0;
    // The shown picture as decoded for the screen, and decoded whole; null
    // when none is shown.
    virtual CPicture* ShownPicture() = 0;
    virtual CPicture* FullPicture() = 0;
    // The "PS" backup copy is shown in place of the picture.
    virtual bool IsShowingBackup() const = 0;
    virtual void SetShowingBackup(bool on) = 0;

    // The copies taken before edits, and the backups of deleted files.
    virtual CUndoManager& GetUndoManager() = 0;
    virtual CFileUndoStore& GetFileUndoStore() = 0;

    // A short message over the picture that goes after durationMs.
    virtual bool ShowTransientMessage(const QString& text, int durationMs,
                                      const QColor& colour) = 0;
    // A notice in the shooting-information band while a command works, and
    // the band's own text back afterwards.
    virtual void ShowBandNotice(const QString& text) = 0;
    virtual void EndBandNotice() = 0;
    // Around modal dialogs: the panels disabled and the cursor shown, then back.
    virtual void HidePanels() = 0;
    virtual void RestorePanels() = 0;

    // Shows that picture; false when nothing new could be shown.
    virtual bool OpenPicture(const QString& folder, const QString& name, const QString& ext,
                             bool force) = 0;
    // After an edit: the photo list's picture is opened again.
    virtual void RefreshAfterEdit() = 0;
    // The shown file was renamed; newName is its new base name.
    virtual void OnFileRenamed(const QString& newName) = 0;
    // Runs another command of the viewer, guards and all.
    virtual void OnCommand(int id) = 0;
    // The options sheet, or with editProgram 1 to 4 the chooser of that
    // external editor; false when there is none.
    virtual bool RunOptionsSheet(int editProgram) = 0;

    // Editing the shown file in place. True when another program replaced
    // or removed the picture's file since it was decoded: the viewer then
    // shows what is on disk and says that nothing was saved.
    virtual bool RefuseChangedFile(const CPicture* picture) = 0;
    // The picture is fitted into the window (not zoomed).
    virtual bool IsFitMode() const = 0;
    // While an edit writes the shown file the watch does not take that write
    // for another program's; resume with the time Suspend gave when nothing
    // was written.
    virtual platform::FileTime SuspendFileWatch() = 0;
    virtual void ResumeFileWatch(platform::FileTime time) = 0;
    // The shown picture was turned and saved in place (its image turned in
    // memory): laid out anew without decoding the file again.
    virtual void ShowTurnedInPlace() = 0;

protected:
    ~CViewerContext() = default;
};

// Whether a picture command works on the marked pictures: the shown one is
// marked and at least two are.
bool IsBatchSelection(CViewerContext& context);
// The count message after the marks changed ("已选择%i张图片"), over the
// repainted window.
void SelectionNotice(CViewerContext& context);
// The shown file as the user saw it: its path and the identity of the bytes
// on screen (of the file as it is when no picture could be shown), which a
// command's write, rename or delete must still meet.
platform::CKnownFile SeenFile(CViewerContext& context);
// The file at the path is not the one the command was to act on (state):
// the viewer shows what is there now, then says that nothing was done
// (opening a picture clears a message).
void RefuseOtherFile(CViewerContext& context, const QString& path, platform::KnownFileState state);
