#pragma once

#include "browser/FolderHistory.h"
#include "browser/PhotoHistory.h"
#include "browser/PhotoList.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/ViewerHost.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CPhotoView;
class CViewerCanvas;
class CViewerWindow;

namespace testing_support {

// The window a viewer reports to, in place of the main dialog: it browses
// the photo list of a folder and opens pictures in the viewer as the main
// dialog does (navigation results, refreshes, other folders), and runs no
// slideshow of its own but keeps its flag. Dropped files, the folder
// histories' steps and the parent folder are the main dialog's alone: here
// they do nothing.
class CFakeViewerHost : public QWidget, public CViewerHost
{
public:
    CFakeViewerHost();
    ~CFakeViewerHost() override;

    // The viewer, made on first use and shown full-size over the current
    // picture of the list; null once it asked to be closed.
    CPhotoView* OpenViewer();
    CPhotoView* GetViewer() const { return m_view.get(); }
    // Closes the viewer at once, as the main dialog does when it closes.
    void CloseViewer() { m_view.reset(); }
    // The size the viewer is made at (a screen's, by default 1024 x 768).
    void SetWindowSize(QSize size) { m_windowSize = size; }
    // Off: opening a folder only browses its list, and no viewer is made
    // (for commands run over a stand-in context).
    void SetOpensViewer(bool on) { m_opensViewer = on; }
    // On: the viewer is told that the list is still being read.
    void SetListBeingRead(bool on) { m_listBeingRead = on; }

    QWidget* GetHostWindow() override { return this; }
    CPhotoList& GetPhotoList() override { return m_list; }
    CPhotoHistory& GetPhotoHistory() override { return m_photoHistory; }
    CFolderHistory& GetFolderHistory() override { return m_folderHistory; }
    bool IsSlideshowRunning() const override { return m_slideshow; }
    bool ShowDialog(int showCommand) override;
    int GetShowState() const override { return m_showState; }
    // Browses the folder, at that picture when one is named.
    bool OpenFolder(const QString& folder, const QString& name, const QString& ext,
                    int flags) override;
    int ShowNavigationResult(int result, int end, bool notice) override;
    bool OpenDroppedFiles(const QStringList&) override { return false; }
    bool IsListBeingRead() const override { return m_listBeingRead; }

protected:
    bool event(QEvent* event) override;

private:
    void OnRefresh(qintptr again, qintptr index);

    CPhotoList m_list;
    CPhotoHistory m_photoHistory;
    CFolderHistory m_folderHistory;
    std::unique_ptr<CPhotoView> m_view;
    QSize m_windowSize = QSize(1024, 768);
    bool m_slideshow = false;
    bool m_opensViewer = true;
    bool m_listBeingRead = false;
    int m_showState = SW_SHOW;
};

// What the viewer tests' folder holds and how the viewer is shown.
struct ViewerFolder
{
    // Copies of the samples in turn, under these names.
    QStringList pictures = {QStringLiteral("apple.jpg"), QStringLiteral("banana.jpg"),
                            QStringLiteral("cherry.jpg")};
    QStringList samples = {QStringLiteral("canon-ixus.jpg"), QStringLiteral("nikon-e950.jpg"),
                           QStringLiteral("DSCN0010.jpg")};
    // Files that hold their own name as their bytes.
    QStringList others;
    QString name = QStringLiteral("trip");
    QSize window = QSize(1024, 768);
    // Adds more before the viewer opens.
    std::function<void(const QString& folder)> more;

    ViewerFolder& Pictures(QStringList names, QStringList from = {})
    {
        pictures = std::move(names);
        if (!from.isEmpty())
            samples = std::move(from);
        return *this;
    }
    ViewerFolder& Others(QStringList names)
    {
        others = std::move(names);
        return *this;
    }
    ViewerFolder& Name(QString folderName)
    {
        name = std::move(folderName);
        return *this;
    }
    ViewerFolder& Window(QSize size)
    {
        window = size;
        return *this;
    }
    ViewerFolder& More(std::function<void(const QString& folder)> add)
    {
        more = std::move(add);
        return *this;
    }
};

// A folder of real pictures in a fresh temporary folder and the viewer open
// on its first picture over a fake host: the viewer tests' fixture (each
// test starts on an empty profile).
class ViewerFixture
{
public:
    explicit ViewerFixture(const ViewerFolder& setup = ViewerFolder());

    QString Path(const QString& name) const { return folder + u'/' + name; }
    QString Path(const char* name) const { return Path(QString::fromUtf8(name)); }
    bool Has(const QString& name) const;
    QStringList Files() const;
    // A key press into the viewer.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The viewer's transient message now.
    QString Message() const;
    // Shows that picture of the folder.
    void Show(const QString& name);
    // Marks exactly those pictures.
    void Mark(const QStringList& names);
    CPhotoList& List() { return host.GetPhotoList(); }

    // First, so that a notice the viewer opens while it is set up cannot hold the test.
    UnansweredModalGuard guard;
    TempDir dir;
    QString folder;
    CFakeViewerHost host;
    CPhotoView* view = nullptr;
};

} // namespace testing_support

// The viewer as its commands and the parts drawn over it reach it, and as
// the main dialog does; and the viewer behind the window the main dialog holds.
CViewerCanvas& AsContext(CPhotoView* view);
CViewerWindow& AsWindow(CPhotoView* view);
CPhotoView* ViewOf(CViewerWindow* window);
