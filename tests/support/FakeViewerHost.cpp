/*
 * Drives a real viewer from a photo list in place of the main dialog. The list holds the current
 * picture, and the host passes its folder, name and extension to the viewer's context to open it.
 * The viewer answers with registered messages, which event() turns into closing, refreshing or the
 * slideshow flag. The fixture writes its files first, then opens the folder through the host, and
 * its view pointer has to be read again once the viewer may have closed.
 */
#include "support/FakeViewerHost.h"

#include "base/PathUtils.h"
#include "base/PhotoScope.h"
#include "batch/BatchRunner.h"
#include "batch/ui/CopyMoveDlg.h"
#include "options/SupportedExtensions.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/PhotoView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace testing_support {

namespace {

const QColor kRed(255, 0, 0);

CExtensionSet PictureTypes()
{
    CExtensionSet types;
    GetSupportedExtensions(types);
    return types;
}

} // namespace

CFakeViewerHost::CFakeViewerHost()
{
    setObjectName(QStringLiteral("fakeViewerHost"));
    m_list.SetExtensionFilter(PictureTypes());
    // The job dialogs count this list's pictures, and the copy and move
    // dialog works on it, as they do the main dialog's.
    SetScopeStateSource([this] { return m_list.GetScopeState(); });
    CCopyMoveDlg::SetHost([this] {
        return CopyMoveHost{&m_list, nullptr,
                            [this](const QString& f) { m_folderHistory.Visit(f); },
                            m_list.GetFolder()};
    });
    // Batch jobs stage their undo copies in the viewer's store.
    SetBatchHost([this] {
        // Evaluated at each call, so the undo manager is null while no viewer is open and follows
        // the viewer when a new one is made.
        return BatchHost{&m_list, m_view ? &AsContext(m_view.get()).GetUndoManager() : nullptr};
    });
}

CFakeViewerHost::~CFakeViewerHost()
{
    // The viewer goes first, while the list and histories it reaches through this host still
    // exist. The callbacks hold this host's address, so they are emptied before its members are
    // destroyed.
    m_view.reset();
    SetScopeStateSource({});
    CCopyMoveDlg::SetHost({});
    SetBatchHost({});
}

CPhotoView* CFakeViewerHost::OpenViewer()
{
    // An open viewer is reused at the size it has; a size set later counts only for the next one
    // made.
    if (!m_view) {
        m_view = std::make_unique<CPhotoView>(this);
        m_view->setGeometry(QRect(QPoint(0, 0), m_windowSize));
    }
    AsContext(m_view.get())
        .OpenPicture(m_list.GetFolder(), m_list.GetCurrentBaseName(), m_list.GetCurrentExt(),
                     false);
    m_view->show();
    m_view->update();
    m_folderHistory.MarkViewed(m_list.GetFolder());
    return m_view.get();
}

bool CFakeViewerHost::ShowDialog(int showCommand)
{
    m_showState = showCommand;
    return true;
}

bool CFakeViewerHost::OpenFolder(const QString& folder, const QString& name, const QString& ext,
                                 int flags)
{
    Q_UNUSED(flags);
    m_folderHistory.Visit(folder);
    m_list.WatchFolder(folder);
    m_list.SetExtensionFilter(PictureTypes());
    if (!m_list.Load())
        return false;
    // A hit needs no SetCurrent(): OpenViewer() shows the entry that FindEntry() leaves current. A
    // miss returns before the viewer or the show state changes, though the list is already on the
    // new folder.
    if (!name.isEmpty() && !m_list.FindEntry(name, ext))
        return false;
    // With no name, the folder's last photo from the history is tried, then entry 1, as positions
    // count from 1.
    if (name.isEmpty()) {
        QString title;
        QString type;
        SplitTitleAndExt(m_photoHistory.GetLastPhoto(folder), title, type);
        if (title.isEmpty() || !m_list.FindEntry(title, type))
            m_list.SetCurrent(1);
    }
    if (m_opensViewer)
        OpenViewer();
    m_showState = SW_HIDE;
    return true;
}

int CFakeViewerHost::ShowNavigationResult(int result, int end, bool notice)
{
    if (!m_view)
        return 0;
    // The list has already moved or stayed when this is called. Staying put gives a message only
    // for end 1 or 2, and a result that is neither kNoMove nor kMoved only when notice is set.
    if (result == CPhotoList::kNoMove) {
        if (end == 1 || end == 2)
            AsContext(m_view.get())
                .ShowTransientMessage(end == 1 ? QStringLiteral("第一张")
                                               : QStringLiteral("最后一张"),
                                      CViewerContext::kMessageMs, kRed);
    } else if (result == CPhotoList::kMoved) {
        AsContext(m_view.get())
            .OpenPicture(m_list.GetFolder(), m_list.GetCurrentBaseName(), m_list.GetCurrentExt(),
                         false);
    } else if (notice) {
        AsContext(m_view.get())
            .ShowTransientMessage(QStringLiteral("不存在待发送的图片列表"),
                                  CViewerContext::kMessageMs, kRed);
    }
    m_view->update();
    return 0;
}

void CFakeViewerHost::OnRefresh(qintptr again, qintptr index)
{
    if (!m_view)
        return;
    const int result = m_list.Refresh();
    if (result == 0) {
        AsWindow(m_view.get()).RequestClose();
        return;
    }
    // Result 1 reopens the picture, forced, only when again is 1; otherwise a repaint is enough.
    if (result == 1) {
        if (again == 1)
            AsContext(m_view.get())
                .OpenPicture(m_list.GetFolder(), m_list.GetCurrentBaseName(),
                             m_list.GetCurrentExt(), true);
        m_view->update();
        return;
    }
    // Index 0 keeps the entry Refresh() left current. With again 0 and index 5, entry 5 becomes
    // current and opens unforced.
    if (index != 0)
        m_list.SetCurrent(static_cast<int>(index));
    AsContext(m_view.get())
        .OpenPicture(m_list.GetFolder(), m_list.GetCurrentBaseName(), m_list.GetCurrentExt(),
                     again == 1);
    m_view->update();
}

bool CFakeViewerHost::event(QEvent* event)
{
    const QEvent::Type type = event->type();
    // The cast below relies on this check. Registered messages with no branch here are accepted
    // too and do not reach QWidget.
    if (!IsRegisteredMessage(type))
        return QWidget::event(event);
    const auto* message = static_cast<CMessageEvent*>(event);
    if (type == WM_VIEW_CLOSE) {
        // The viewer may be the sender, still inside its own handler.
        if (m_view) {
            // Releasing the pointer makes GetViewer() null at once, while the object lives until
            // its deferred deletion runs.
            m_view->hide();
            m_view.release()->deleteLater();
        }
        m_showState = SW_SHOW;
    } else if (type == WM_VIEW_START) {
        m_slideshow = true;
    } else if (type == WM_VIEW_STOP) {
        if (m_view)
            AsContext(m_view.get())
                .ShowTransientMessage(QStringLiteral("停止幻灯片放映"), CViewerContext::kMessageMs,
                                      kRed);
        m_slideshow = false;
    } else if (type == WM_VIEW_REFRESH) {
        OnRefresh(message->WParam(), message->LParam());
    }
    event->accept();
    return true;
}

// The fixture ------------------------------------------------------------

ViewerFixture::ViewerFixture(const ViewerFolder& setup)
{
    folder = dir.File(setup.name);
    QDir().mkpath(folder);
    int n = 0;
    // Samples repeat when there are more pictures: with three samples, the fourth picture copies
    // the first again. At least one sample is needed if any picture is named.
    for (const QString& name : setup.pictures)
        QFile::copy(DataPath(setup.samples[n++ % setup.samples.size()]), Path(name));
    for (const QString& name : setup.others)
        WriteFile(Path(name), name.toUtf8());
    if (setup.more)
        setup.more(folder);
    host.SetWindowSize(setup.window);
    host.OpenFolder(folder, QString(), QString(), CViewerHost::kOpenAsIs);
    view = host.GetViewer();
    if (!view)
        return;
    // The window must be exposed before the repaint can draw it, so that tests start from a
    // painted viewer.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    view->repaint();
}

bool ViewerFixture::Has(const QString& name) const
{
    return QFileInfo::exists(Path(name));
}

QStringList ViewerFixture::Files() const
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void ViewerFixture::Key(int key, Qt::KeyboardModifiers modifiers)
{
    // An earlier key may have closed the viewer, so the pointer is fetched again; a viewer must be
    // open here.
    view = host.GetViewer();
    QTest::keyClick(view, static_cast<Qt::Key>(key), modifiers);
}

QString ViewerFixture::Message() const
{
    return host.GetViewer() ? host.GetViewer()->GetTransientMessage() : QString();
}

void ViewerFixture::Show(const QString& name)
{
    const QFileInfo info(name);
    // A failed assertion leaves only this method: view keeps its old value and the calling test
    // runs on.
    ASSERT_TRUE(
        host.OpenFolder(folder, info.completeBaseName(), info.suffix(), CViewerHost::kOpenAsIs));
    view = host.GetViewer();
}

void ViewerFixture::Mark(const QStringList& names)
{
    CPhotoList& list = host.GetPhotoList();
    // Entries not named are unmarked, so each call replaces the earlier marks; names missing from
    // the list are ignored.
    for (int i = 1; i <= list.GetCount(); ++i)
        list.SetMark(i, names.contains(list.GetFileName(i)) ? 1 : 0);
}

} // namespace testing_support

CViewerCanvas& AsContext(CPhotoView* view)
{
    return *view;
}

CViewerWindow& AsWindow(CPhotoView* view)
{
    return *view;
}

CPhotoView* ViewOf(CViewerWindow* window)
{
    // Gives null for a null window or one that is not a CPhotoView.
    return dynamic_cast<CPhotoView*>(window);
}
