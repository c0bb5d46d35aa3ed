#pragma once

#include <QString>
#include <QStringList>

class CFolderHistory;
class CPhotoHistory;
class CPhotoList;
class QWidget;

// What the viewer asks of the window that opened it (the main dialog): the
// picture list and histories it browses, showing and hiding that window, and
// opening another folder there. The viewer sits below the application, so it
// knows that window only through this.
class CViewerHost
{
public:
    // Show commands and OpenFolder flags, as the main dialog takes them.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;
    static constexpr int kOpenAsIs = 0;

    // The window itself, for posted messages and closing it.
    virtual QWidget* GetHostWindow() = 0;
    virtual CPhotoList& GetPhotoList() = 0;
    virtual CPhotoHistory& GetPhotoHistory() = 0;
    virtual CFolderHistory& GetFolderHistory() = 0;
    virtual bool IsSlideshowRunning() const = 0;
    virtual bool ShowDialog(int showCommand) = 0;
    virtual int GetShowState() const = 0;
    virtual bool OpenFolder(const QString& folder, const QString& name, const QString& ext,
                            int flags) = 0;
    virtual int ShowNavigationResult(int result, int end, bool notice) = 0;
    virtual bool OpenDroppedFiles(const QStringList& paths) = 0;
    // Ctrl+Tab: the font browser over the shown folder's fonts, in place of
    // the viewer; false (nothing changes) when the folder holds none.
    virtual bool OpenFontBrowser() { return false; }
    // A tool of the viewer wrote pictures into that folder: it goes into the
    // folder history and the recent folders.
    virtual void RecordOutputFolder(const QString& folder) { Q_UNUSED(folder); }
    // The list is still being read for the picture the program started on,
    // which shows meanwhile: its place is not known yet, and whoever uses
    // the list waits for it.
    virtual bool IsListBeingRead() const { return false; }

protected:
    ~CViewerHost() = default;
};
