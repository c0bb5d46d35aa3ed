#pragma once

#include "options/ui/ConfigViewer.h"

#include <QString>

#include <functional>
#include <memory>

class CUndoManager;
class CViewerHost;
class QColor;

// The picture viewer as the window that opened it sees it (the main dialog):
// it shows the pictures of the host's photo list, tells the user, and takes
// the option pages' changes. The application sits above the viewer and
// reaches it only through this.
class CViewerWindow : public CConfigViewer
{
public:
    // Shows that picture; false when nothing new could be shown. A file that
    // is shown already and unchanged on disk is kept unless force is set.
    virtual bool OpenPicture(const QString& folder, const QString& name, const QString& ext,
                             bool force) = 0;
    // A short message in the middle of the screen that goes after durationMs.
    virtual bool ShowTransientMessage(const QString& text, int durationMs,
                                      const QColor& colour) = 0;
    // The shown file's folder and full path, and whether a picture is shown.
    virtual QString GetFolder() const = 0;
    virtual QString GetFullPath() const = 0;
    virtual bool IsShowingPicture() const = 0;
    // The "PS" backup copy is shown in place of the list's picture.
    virtual bool IsShowingBackup() const = 0;
    // The copies taken before edits, which the batch jobs add to.
    virtual CUndoManager& GetUndoManager() = 0;
    // Shows or hides the histogram window.
    virtual void OnHistogram() = 0;
    // Leaves the viewer whatever mode it is in: the host closes it.
    virtual void RequestClose() = 0;
    // Makes the host list's current entry the shown file, found by its exact
    // name or, where a rename gave it another, as the same file under its new
    // name (which the viewer takes). False when the list no longer holds it.
    virtual bool MakeShownFileCurrent() = 0;
    // The list the host read after the picture showed is there: the shown
    // file takes its place in it, and the band's place, the tags and the
    // pre-loading, which waited for the list, follow.
    virtual void OnListRead() = 0;
};

// A new viewer over the host's photo list, not yet shown.
std::unique_ptr<CViewerWindow> CreatePhotoView(CViewerHost* host);

// The options sheet lives with the main dialog, above the viewer: the
// application installs it here. It opens on its default page, or with the
// chooser of external editor program 1 to 4 open.
using ViewerOptionsSheet = std::function<void(CViewerWindow& viewer, int editProgram)>;
void SetViewerOptionsSheet(ViewerOptionsSheet sheet);
