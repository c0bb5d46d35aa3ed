#include "viewer/ui/PhotoView.h"

#include "base/CursorHider.h"
#include "base/Extensions.h"
#include "base/OptionDefaults.h"
#include "base/PathUtils.h"
#include "base/PhotoFile.h"
#include "base/ui/ResourceIcon.h"
#include "base/ui/UiUtils.h"
#include "browser/FolderHistory.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoHistory.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "options/AppState.h"
#include "options/OptionSettings.h"
#include "options/ui/FontChooser.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "picture/PixelPool.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/ui/HistogramWnd.h"
#include "viewer/ui/InfoOverlayWnd.h"
#include "viewer/ui/ViewerHost.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor kRed(255, 0, 0);

CPictureLoader* SharedLoader()
{
    const CAppState* app = CAppState::Current();
    return app ? app->GetPictureLoader() : nullptr;
}

bool AutoUpright()
{
    const CAppState* app = CAppState::Current();
    return app ? app->GetAutoUpright() : true;
}

bool InDownloadFolder(const QString& folder)
{
    const QString download = ReadOptionString("DownloadDir");
    return !download.isEmpty() && folder == download;
}

} // namespace

CPhotoView::CPhotoView(CViewerHost* host)
    : CPictureBox(true, nullptr), m_main(host), m_mainObject(host ? host->GetHostWindow() : nullptr)
{
    setObjectName(QStringLiteral("photoView"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("图片浏览"));
    setWindowIcon(ProgramIcon());
    // Keys come as keys: no input method composes text in the viewer.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);

    // The two texts' fonts and colours as the options keep them.
    FontDescription font;
    COLORREF colour = 0;
    GetPhotoInfoFont(&m_showNameLine, &font, &colour);
    m_nameFont = FontFromDescription(font);
    m_nameColour = ColorFromColorRef(colour);
    GetFileInfoFont(nullptr, &font, &colour);
    m_infoFont = FontFromDescription(font);
    m_infoColour = ColorFromColorRef(colour);
    InitLogFont(&m_tagFont, 20, QStringLiteral("黑体"), false, false, false, false);

    m_overlay = new CInfoOverlayWnd(this);
    m_overlay->SetInfoFont(m_infoFont, m_infoColour);
    m_histogram = new CHistogramWnd(this);

    m_animationTimer.setSingleShot(true);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] { update(GetDisplayRect()); });
    m_cursorTimer.setInterval(500);
    connect(&m_cursorTimer, &QTimer::timeout, this,
            [] { CCursorHider::Instance().AutoHide(true); });
    m_cursorTimer.start();

    // Another program's write to the shown file: the main dialog opens the
    // picture again, which gives the watch the new time.
    QObject* main = m_mainObject;
    m_watch = std::make_unique<CShownFileWatch>(
        [main] { PostRegisteredMessage(main, WM_VIEW_REFRESH, 1, 0); });
    CCursorHider::Instance().Show(true, false, false);
}

std::unique_ptr<CViewerWindow> CreatePhotoView(CViewerHost* host)
{
    return std::make_unique<CPhotoView>(host);
}

CPhotoView::~CPhotoView()
{
    CCursorHider::Instance().Show(true, true, false);
    CProfile::WriteInt(QStringLiteral("ZfViewDisplay"), m_histogram->isVisible() ? 1 : 0);
    m_histogram->close();
    if (m_main && !GetShownFolder().isEmpty())
        m_main->GetPhotoHistory().Remember(GetShownFolder(), GetName(), GetExt());
    m_watch->Stop();
    CPictureLoader* loader = SharedLoader();
    if (loader)
        loader->SetDisplaySizer({}, nullptr);
    if (m_metadata) {
        if (loader)
            loader->KeepMetadata(m_metadata, false);
        m_metadata.reset();
    }
    // Pictures still held keep their buffers until they go.
    CPixelPool::Shared().Release();
    CCursorHider::Instance().Show(true, false, false);
}

QString CPhotoView::GetFullPath() const
{
    return JoinFolderPath(GetShownFolder(), GetName() + u'.' + GetExt());
}

void CPhotoView::RememberShownFile()
{
    m_shown.folder = GetShownFolder();
    m_shown.name = GetName();
    m_shown.ext = GetExt();
    // The bytes decoded, not the file as it is now: a file replaced between
    // the decode and this line is not taken for the one shown.
    const CPicture* picture = GetPicture();
    m_shown.stamp = picture && picture->GetFileStamp().exists
                        ? picture->GetFileStamp()
                        : platform::CFileStamp::Of(m_shown.Path());
    m_watch->SetStamp(m_shown.stamp);
}

float CPhotoView::OpeningZoom() const
{
    return GetSlideFullScreenSetting() ? zoom_mode::kFitEnlarge : zoom_mode::kBestFit;
}

void CPhotoView::UpdateDisplaySizer()
{
    CPictureLoader* loader = SharedLoader();
    if (!loader)
        return;
    const QRect client = rect();
    const bool enlarge = OpeningZoom() == zoom_mode::kFitEnlarge;
    // Pictures the pre-loader decodes are decoded for this window and scaled
    // ahead to the size they are shown at when they open.
    loader->SetDisplaySizer(client.size(), [client, enlarge](const QSize& size) {
        QRect out;
        CalcFitRect(client, QRect(QPoint(0, 0), size), &out, enlarge);
        return out.size();
    });
}

bool CPhotoView::OpenPicture(const QString& folder, const QString& name, const QString& ext,
                             bool force)
{
    const QString path = JoinFolderPath(folder, name + u'.' + ext);
    const CPhotoFile file(path);
    // The newest picture asked for is the one shown.
    m_stepShowPending = false;
    m_showingBackup = false;
    bool changed = true;
    if (!IsSameFolder(GetShownFolder(), folder)) {
        if (m_main && !GetShownFolder().isEmpty())
            m_main->GetPhotoHistory().Remember(GetShownFolder(), GetName(), GetExt());
        Layout().SetZoom(OpeningZoom());
    } else if (name != GetName() || ext != GetExt()) {
        Layout().SetZoom(OpeningZoom());
    } else {
        // Another file under the shown name, even one of the same time, is
        // decoded again: the pixels shown are always the file's.
        if (!m_shown.IsStillOnDisk())
            force = true;
        else if (!force)
            changed = false;
    }
    m_watch->SetFile(path, file.GetAttributeData().lastWriteTime);
    const bool slideshow = m_main && m_main->IsSlideshowRunning();
    if (m_main && !slideshow)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
    m_message.Clear();
    m_inactive = false;

    CPictureLoader* loader = SharedLoader();
    if (changed) {
        if (m_metadata) {
            if (loader)
                loader->KeepMetadata(m_metadata, force);
            m_metadata.reset();
        }
        m_animationTimer.stop();
    }

    const bool shown = ShowFile(folder, name, ext, force, nullptr, AutoUpright());
    RememberShownFile();
    if (changed)
        ComputeFileTags();
    update();
    if (shown) {
        if (changed) {
            m_metadata = loader ? loader->TakeMetadata(GetPicture(), force)
                                : CPictureLoader::BuildMetadata(GetPicture());
            // The next picture is asked for now, not after this one's paint:
            // a key pressed soon finds the pre-loader that much further on.
            // Not before the window first shows: only its size tells the
            // pre-loader the scale to decode at.
            if (isVisible())
                PreloadNeighbour(m_backwards ? 2 : 1);
            m_overlay->RequestRebuild();
            m_histogram->SetAttached(true);
            m_histogram->update();
        }
        return true;
    }
    // Pixels that cannot be decoded leave the file's metadata readable: the
    // band, the name line and F12 show what the file says (read before the
    // band is touched, which may paint the viewer at once).
    const bool failed = !GetFailureReason().isEmpty();
    if (failed && !m_metadata)
        m_metadata = CPictureLoader::ReadFileMetadata(path);
    if (!GetPicture() || GetPicture()->GetStatus() != CPicture::kLoaded)
        m_overlay->ShowText(QString());
    if (failed)
        m_overlay->RequestRebuild();
    return false;
}

void CPhotoView::BeforeDecode(const QString& path)
{
    if (!m_main || !m_main->IsSlideshowRunning())
        m_overlay->ShowLoadingNotice(CPhotoFile(path));
}

void CPhotoView::OnPictureReplaced()
{
    // The metadata borrowed the property items of the picture that went.
    if (m_metadata && GetPicture()) {
        m_metadata->Rebind(&GetPicture()->GetPropertyItems(), GetPicture()->GetRaw());
    }
}

void CPhotoView::ShowTurnedInPlace()
{
    CPicture* picture = GetPicture();
    if (!picture) {
        RefreshAfterEdit();
        return;
    }
    Layout().SetPictureSize(picture->GetFullSize());
    RefreshClientRect();
    const QRect dest = Layout().CalcDestRect();
    // Decoded small for the screen, the picture may be too small once turned
    // (upright on a landscape screen, then back): the new file is decoded at
    // the scale the screen needs now, never at its full size for a paint.
    if (picture->IsReduced() && (dest.width() > picture->GetSize().width() ||
                                 dest.height() > picture->GetSize().height())) {
        RefreshAfterEdit();
        return;
    }
    UpdateScrollBars();
    const QString path = GetFullPath();
    // The file written is the one shown: the watch reports any other that
    // another program has put under the name since, not the write.
    m_watch->SetFile(path, CPhotoFile(path).GetAttributeData().lastWriteTime);
    RememberShownFile();
    // The list is read again (the file's size and time changed); the picture
    // stays as it is. What another program did to the name since the write
    // is the watch's to report: this read neither follows the file to a new
    // name nor opens another picture, which would keep the user there when a
    // file comes under the name a moment later.
    if (m_main) {
        CPhotoList& list = m_main->GetPhotoList();
        if (list.Refresh() != 0 && !m_showingBackup)
            list.FindEntry(m_shown.name, m_shown.ext);
    }
    // The shooting information reads the orientation anew.
    if (m_metadata) {
        if (CPictureLoader* loader = SharedLoader())
            loader->KeepMetadata(m_metadata, true);
        m_metadata.reset();
    }
    m_metadata = CPictureLoader::BuildMetadata(picture);
    m_overlay->RequestRebuild();
    m_histogram->update();
    update();
}

platform::FileTime CPhotoView::SuspendFileWatch()
{
    return m_watch->Suspend();
}

void CPhotoView::ResumeFileWatch(platform::FileTime time)
{
    m_watch->Resume(time);
}

void CPhotoView::SetInfoMode(int mode)
{
    m_infoMode = mode;
    m_overlay->SetShowState(mode == 1 ? CInfoOverlayWnd::kShown : CInfoOverlayWnd::kHidden);
}

void CPhotoView::SetInfoFont(const QFont& font, const QColor& colour)
{
    m_infoFont = font;
    m_infoColour = colour;
    m_overlay->SetInfoFont(font, colour);
}

void CPhotoView::SetNameFont(const QFont& font, const QColor& colour)
{
    m_nameFont = font;
    m_nameColour = colour;
    update();
}

void CPhotoView::SetShowNameLine(bool show)
{
    m_showNameLine = show;
    update();
}

void CPhotoView::OnHistogram()
{
    m_histogram->ToggleVisible();
}

void CPhotoView::SetHistogramShown(bool show)
{
    if (m_histogram && m_histogram->isVisible() != show)
        m_histogram->ToggleVisible();
}

bool CPhotoView::HideHistogramForMode()
{
    const bool visible = m_histogram->isVisible();
    if (visible)
        m_histogram->hide();
    return visible;
}

void CPhotoView::RestoreHistogramAfterMode(bool wasVisible)
{
    if (wasVisible)
        m_histogram->show();
}

void CPhotoView::ShowBandNotice(const QString& text)
{
    m_overlay->ShowText(text);
    m_overlay->repaint();
}

void CPhotoView::EndBandNotice()
{
    m_overlay->RequestRebuild();
    update();
}

void CPhotoView::SetBandShown(bool shown)
{
    m_overlay->SetShowState(shown ? CInfoOverlayWnd::kShown : CInfoOverlayWnd::kHidden);
}

bool CPhotoView::IsHistogramShown() const
{
    return m_histogram && m_histogram->isVisible();
}

void CPhotoView::RequestClose()
{
    if (!m_main)
        return;
    if (m_main->IsSlideshowRunning())
        SendRegisteredMessage(m_mainObject, WM_VIEW_STOP);
    hide();
    PostRegisteredMessage(m_mainObject, WM_VIEW_CLOSE);
}

void CPhotoView::OnFileRenamed(const QString& newName)
{
    if (newName.isEmpty())
        return;
    if (m_main) {
        CPhotoList& list = m_main->GetPhotoList();
        list.SetBaseName(list.GetCurrent(), newName);
    }
    SetShownName(newName);
    const QString path = GetFullPath();
    if (m_metadata)
        m_metadata->SetPath(path);
    if (GetPicture())
        GetPicture()->SetPath(path);
    m_watch->SetFile(path, CPhotoFile(path).GetAttributeData().lastWriteTime);
    RememberShownFile();
    update();
    PreloadNeighbour(0);
}

// Pre-loading ------------------------------------------------------------

bool CPhotoView::IsListReady() const
{
    return m_main && !m_main->IsListBeingRead();
}

void CPhotoView::OnListRead()
{
    // A shown file that went while the list was read leaves the list's own
    // current picture to be shown, as any file that goes does.
    if (!m_showingBackup && !MakeShownFileCurrent())
        PostRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 1, 0);
    // The paint tells the place and asks for the next picture.
    ComputeFileTags();
    m_overlay->RequestRebuild();
    update();
}

QString CPhotoView::NeighbourPath(int direction)
{
    if (!IsListReady())
        return {};
    CPhotoList& list = m_main->GetPhotoList();
    const int current = list.GetCurrent();
    const int count = list.GetCount();
    int target = 0;
    if (direction == 3) {
        if (list.GoNextSelected() != CPhotoList::kMoved)
            return {};
        target = list.GetCurrent();
        list.SetCurrent(current);
    } else if (current == count) {
        target = count >= 2 ? current - 1 : 0;
    } else if (current == 1) {
        target = count >= 2 ? 2 : 0;
    } else if (direction == 0 || direction == 1) {
        target = current + 1;
    } else if (direction == 2) {
        target = current - 1;
    }
    return target > 0 ? list.GetFilePath(target) : QString();
}

void CPhotoView::PreloadNeighbour(int direction)
{
    CPictureLoader* loader = SharedLoader();
    if (!loader)
        return;
    const QString path = NeighbourPath(direction);
    if (!path.isEmpty())
        loader->Request(path, AutoUpright());
}

QString CPhotoView::FollowingPath()
{
    // Only while the window shows: the second decoder needs its size too.
    return isVisible() ? NeighbourPath(m_backwards ? 2 : 1) : QString();
}

// Transient messages ---------------------------------------------------------

bool CPhotoView::ShowTransientMessage(const QString& text, int durationMs, const QColor& colour)
{
    m_message.Show(text, durationMs, colour);
    return true;
}

// Painting ---------------------------------------------------------------

void CPhotoView::resizeEvent(QResizeEvent* event)
{
    CPictureBox::resizeEvent(event);
    UpdateDisplaySizer();
    m_overlay->RequestRebuild();
}

void CPhotoView::ComputeFileTags()
{
    m_fileTags.clear();
    // The folder is not listed beside the list's own read at the start: the
    // tags follow the list.
    if (m_main && !IsListReady())
        return;
    const QString folder = GetShownFolder();
    QStringList tags;
    if (!IsRawFileName(GetExt())) {
        // A companion of the same name that is not a picture (a RAW file).
        const QString companion = m_companions.CompanionExt(folder, GetName());
        if (!companion.isEmpty())
            tags << companion;
    }
    if (m_companions.MayHoldBackups(folder) && !FindBackupFile(GetFullPath()).isEmpty())
        tags << QStringLiteral("PS");
    m_fileTags = tags.join(u',');
}

void CPhotoView::ComputeNameTexts()
{
    m_nameSummary.clear();
    m_nameDetail.clear();
    const bool editFormat = GetEditFormatSetting();
    const QString name = platform::DisplayName(GetName());
    QString date;
    if (m_metadata && m_metadata->IsLoaded())
        m_metadata->GetDateTakenText(date, true);
    if (date.isEmpty() || date.startsWith(QLatin1String("0000"))) {
        if (editFormat)
            GetNameInfo(nullptr, name, m_nameSummary, m_nameDetail);
        return;
    }
    if (editFormat &&
        GetNameInfoForDisplay(m_metadata.get(), name, m_nameSummary, m_nameDetail, date))
        return;
    m_nameSummary = date;
    m_nameDetail = name;
}

void CPhotoView::PaintNameLine(QPainter& painter)
{
    if (!m_inactive)
        ComputeNameTexts();
    const QRect client = rect();
    const bool download = InDownloadFolder(GetShownFolder());
    if (!download && (!m_nameSummary.isEmpty() || !m_nameDetail.isEmpty())) {
        CTextBlock summary(m_nameSummary);
        summary.SetFont(m_nameFont);
        summary.SetColor(m_nameColour);
        summary.Layout(&painter, client, 85, 10, 5);
        summary.Draw(&painter, 1, Qt::AlignLeft);
        const int below =
            summary.Y() + static_cast<int>(summary.Lines().size()) * summary.LineHeight();
        CTextBlock detail(m_nameDetail);
        detail.SetFont(m_nameFont);
        detail.SetColor(m_nameColour);
        detail.Layout(&painter, client, 85, 10, 5);
        if (detail.Lines().size() > 2) {
            QFont smaller = m_nameFont;
            smaller.setPixelSize(m_infoFont.pixelSize() > 0 ? m_infoFont.pixelSize() : 20);
            detail.SetFont(smaller);
            detail.Layout(&painter, client, 85, 10, 5);
        }
        detail.DrawAtPoint(&painter, summary.X(), below, Qt::AlignLeft, false);
        const int bottom = below + static_cast<int>(detail.Lines().size()) * detail.LineHeight();
        m_nameRect = summary.GetFrameRect().united(QRect(0, 0, width(), bottom + 4));
        return;
    }
    CTextBlock line(platform::DisplayName(GetName()));
    line.SetFont(m_nameFont);
    line.SetColor(m_nameColour);
    line.Layout(&painter, client, 92, 10, 5, download ? QStringLiteral(",") : QString());
    line.Draw(&painter, 1, Qt::AlignLeft);
    m_nameRect = line.GetFrameRect();
}

void CPhotoView::PaintTags(QPainter& painter)
{
    if (!m_inactive) {
        QStringList tags;
        if (m_showingBackup) {
            tags << QStringLiteral("RAW");
        } else {
            if (!m_fileTags.isEmpty())
                tags << m_fileTags;
            if (IsListReady()) {
                CPhotoList& list = m_main->GetPhotoList();
                if (list.GetMark(list.GetCurrent()) != 0)
                    tags << QStringLiteral("SEL");
            }
        }
        if (m_crop.IsOn())
            tags.prepend(QStringLiteral("剪切模式"));
        m_tagText = tags.isEmpty() ? QString() : u'[' + tags.join(u',') + u']';
    }
    if (m_tagText.isEmpty())
        return;
    CTextBlock block(m_tagText);
    block.SetFont(m_tagFont);
    block.SetColor(kRed);
    block.Layout(&painter, rect(), 85, 10, 5);
    block.Draw(&painter, 3, Qt::AlignRight);
    m_tagRect = block.GetFrameRect();
}

void CPhotoView::StartAnimation()
{
    CPicture* picture = GetPicture();
    if (!picture || picture->GetStatus() != CPicture::kLoaded || picture->GetFrameCount() < 2 ||
        !picture->GetPropertyItems().Find(kItemFrameDelay) || m_animationTimer.isActive())
        return;
    m_animationTimer.start(picture->GetFrameDelay());
    picture->NextFrame();
}

void CPhotoView::paintEvent(QPaintEvent* event)
{
    m_painted += event->region();
    QPainter painter(this);
    DrawClient(&painter);
    // The band tells the picture's place in the list: a list read again (a
    // rename sorted it anew, a picture went) asks for the band anew, even
    // when the picture shown stays.
    if (IsListReady()) {
        const CPhotoList& list = m_main->GetPhotoList();
        const QPoint place(list.GetCurrent(), list.GetCount());
        if (place != m_bandPlace) {
            m_bandPlace = place;
            m_overlay->RequestRebuild();
        }
    }
    m_overlay->RefreshOnErase();
    if (m_histogram->IsAttached() && m_histogram->isVisible())
        m_histogram->update();
    if (m_crop.IsOn() && m_crop.IsRectDrawn()) {
        // Only the picture, the crop frame and its information box.
        m_crop.Paint(painter);
        ++m_paintCount;
        return;
    }
    if (m_showNameLine)
        PaintNameLine(painter);
    PaintTags(painter);
    StartAnimation();
    if (m_message.IsShown())
        m_message.Paint(painter, rect(), GetMessageFont());
    if (m_readout.IsOn())
        m_readout.Paint(painter);
    if (m_overlay->TakeHideRequest())
        m_overlay->SetShowState(CInfoOverlayWnd::kHidden);
    PreloadNeighbour(m_backwards ? 2 : 1);
    ++m_paintCount;
}

void CPhotoView::OnScrolled(int dx, int dy)
{
    // The texts over the picture moved with it: where they went and where
    // they belong are painted again; the rest of the picture just moved.
    // The shooting-information band is a child that stays in place, but what
    // it showed through was copied along with the picture.
    QRegion stale;
    const QRect none;
    // The name line and the tags share the top: its whole width, as their
    // letters may stand a little outside their blocks' frames.
    const QRect top = m_nameRect.united(m_tagRect);
    const QRect topBand = top.isEmpty() ? none : QRect(0, top.top(), width(), top.height());
    for (const QRect& r : {m_showNameLine || !m_tagText.isEmpty() ? topBand : none,
                           m_message.IsShown() ? m_message.GetRect() : none,
                           m_readout.IsOn() ? m_readout.Area(0) : none,
                           m_overlay->isVisible() ? m_overlay->geometry() : none}) {
        if (r.isEmpty())
            continue;
        const QRect grown = r.adjusted(-4, -4, 4, 4);
        stale += grown;
        stale += grown.translated(dx, dy);
    }
    if (!stale.isEmpty())
        update(stale);
}

QRegion CPhotoView::TakePaintedRegion()
{
    QRegion painted;
    painted.swap(m_painted);
    return painted;
}

InfoTextInput CPhotoView::GetInfoTextInput() const
{
    InfoTextInput in;
    const QString path = GetFullPath();
    const CPhotoFile file(path);
    in.fileExists = file.Exists();
    in.inDownloadFolder = InDownloadFolder(GetShownFolder());
    if (in.inDownloadFolder) {
        QString detail;
        GetNameInfo(nullptr, GetName(), in.nameSummary, detail);
    }
    if (m_main) {
        in.placeKnown = IsListReady();
        if (in.placeKnown) {
            const CPhotoList& list = m_main->GetPhotoList();
            in.index = list.GetCurrent();
            in.count = list.GetCount();
        }
    }
    in.pictureSize = Layout().GetPictureSize();
    in.failure = GetFailureReason();
    in.ext = GetExt();
    in.sizeText = file.GetSizeText();
    in.zoomPercent = Layout().GetZoomPercent();
    in.rotated = GetPicture() && GetPicture()->IsRotated();
    if (m_metadata) {
        m_metadata->GetSummaryField(in.quality, 5);
        in.hasShootingInfo = !m_metadata->IsShootingInfoEmpty();
        if (in.hasShootingInfo)
            m_metadata->GetShootingSummary(in.shootingSummary);
    }
    in.creationText = file.GetCreationTimeText();
    in.writeText = file.GetWriteTimeText();
    return in;
}
