/*
 * Shows one picture, plain image or message in a widget and carries it from loading through layout
 * to painting. The loading methods set the source and the picture size in m_layout, and Draw asks
 * the layout where the picture goes. m_valid chooses between message and picture, and a set
 * m_image goes before m_picture, which points either into m_ownedPicture or at a picture the
 * caller keeps. A viewer box asks the shared loader first and offers its pictures back through
 * ReleasePicture. A picture decoded at reduced size is replaced by GetFullPicture, which Draw only
 * queues, so that no decoding runs inside a paint.
 */
#include "viewer/ui/PictureBox.h"

#include "base/ui/ResourceIcon.h"
#include "base/ui/UiUtils.h"
#include "browser/PhotoList.h"
#include "options/AppState.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/Clipboard.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <new>

namespace {

// Null when there is no application state, so callers check it and then do without the loader.
CPictureLoader* SharedLoader()
{
    const CAppState* app = CAppState::Current();
    return app ? app->GetPictureLoader() : nullptr;
}

// Kinds whose pictures may leave parts of their rectangle uncovered.
bool IsTransparentKind(const QString& ext)
{
    for (const char* kind : {"GIF", "PNG", "WMF"})
        if (ext.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

CPictureBox::CPictureBox(bool viewer, QWidget* parent) : QWidget(parent), m_viewer(viewer)
{
    // A viewer box paints every pixel itself: the picture and the bands.
    setAttribute(Qt::WA_OpaquePaintEvent, viewer);
    InitLogFont(&m_messageFont, 42, QStringLiteral("黑体"), false, false, false, false);
}

CPictureBox::~CPictureBox()
{
    // The picture is offered back before RecycleCurrent is called on the loader. A dialog box uses
    // the loader for neither step.
    ReleasePicture(false);
    if (m_viewer) {
        if (CPictureLoader* loader = SharedLoader())
            loader->RecycleCurrent();
    }
}

// Lets go of the current picture, owned or borrowed. The loader gets the owning pointer itself and
// may empty it; whatever it leaves there is destroyed by the reset. A borrowed picture is only
// forgotten, never deleted.
void CPictureBox::ReleasePicture(bool discard)
{
    if (m_ownedPicture) {
        CPictureLoader* loader = m_viewer ? SharedLoader() : nullptr;
        // The loader hands a picture decoded small for the screen out only
        // for showing it again.
        if (loader)
            loader->KeepPicture(m_ownedPicture, discard);
        m_ownedPicture.reset();
    }
    m_picture = nullptr;
    m_ownsPicture = false;
}

void CPictureBox::RefreshClientRect()
{
    m_layout.SetClientRect(rect());
}

void CPictureBox::BeforeDecode(const QString&) {}

// Asks the loader for a picture it already holds and decodes on this thread only when there is
// none, so BeforeDecode is not called for a held picture. With force the loader is not asked and
// the file is read again. Running out of memory gives null, which ShowFile treats as a failed
// load.
std::unique_ptr<CPicture> CPictureBox::LoadForViewer(const QString& path, bool force,
                                                     bool autoRotate)
{
    CPictureLoader* loader = SharedLoader();
    if (loader && !force) {
        if (std::unique_ptr<CPicture> held =
                loader->TakePictureIfHeld(path, autoRotate, FollowingPath()))
            return held;
    }
    BeforeDecode(path);
    try {
        auto picture = std::make_unique<CPicture>();
        const QSize box = m_layout.GetClientRect().size();
        // The reduced decode needs a box to cover, so it is used only in fit mode with a client
        // area that is not empty. Otherwise the picture is loaded with no size limit.
        if (m_layout.IsFitMode() && !box.isEmpty())
            picture->LoadForDisplay(path, box, autoRotate);
        else
            picture->Load(path, 0, 0, autoRotate);
        return picture;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CPictureBox::ShowFile(const QString& folder, const QString& name, const QString& ext,
                           bool force, const QSize* thumbSize, bool autoRotate)
{
    RefreshClientRect();
    // Names that differ only in case are other files.
    if (!force && m_folder == folder && m_name == name && m_ext == ext) {
        const bool wasValid = m_valid;
        m_valid = true;
        return !wasValid;
    }
    m_valid = true;
    m_image = QImage();
    // Cleared before loading, so a file that fails does not leave the previous picture's size in
    // the layout.
    m_layout.SetPictureSize(QSize(-1, -1));
    m_folder = folder;
    m_name = name;
    m_ext = ext;
    const QString path = JoinFolderPath(folder, name + u'.' + ext);

    if (thumbSize && !thumbSize->isEmpty()) {
        // An owned CPicture is loaded again in place. Only a borrowed or absent one is released
        // first, so that the caller's picture is not overwritten.
        if (!m_ownedPicture) {
            ReleasePicture(false);
            m_ownedPicture = std::make_unique<CPicture>();
        }
        BeforeDecode(path);
        m_ownedPicture->Load(path, thumbSize->width(), thumbSize->height(), false);
    } else if (m_viewer) {
        // The old picture goes to the loader before the next one is requested, and force marks it
        // as one to discard.
        ReleasePicture(force);
        m_ownedPicture = LoadForViewer(path, force, autoRotate);
    } else {
        ReleasePicture(false);
        BeforeDecode(path);
        m_ownedPicture = CPictureLoader::LoadNow(path, autoRotate);
    }
    // A picture that failed to load is kept too, because GetFailureReason reads its status.
    m_picture = m_ownedPicture.get();
    m_ownsPicture = m_picture != nullptr;
    if (!m_picture || m_picture->GetStatus() != CPicture::kLoaded)
        return false;
    m_layout.SetPictureSize(m_picture->GetFullSize());
    UpdateScrollBars();
    return true;
}

// Keeps only the pointer, so the picture must outlive its use here; attaching null detaches it.
// The folder and file names are left as they were.
bool CPictureBox::AttachPicture(CPicture* picture)
{
    RefreshClientRect();
    ReleasePicture(false);
    m_image = QImage();
    m_valid = true;
    m_picture = picture;
    m_ownsPicture = false;
    if (!picture || picture->GetStatus() != CPicture::kLoaded)
        return false;
    m_layout.SetPictureSize(picture->GetFullSize());
    UpdateScrollBars();
    return true;
}

void CPictureBox::TakePicture(CPictureBox& other)
{
    ReleasePicture(false);
    // The raw pointer stays right after the move below, since moving a unique_ptr does not move
    // the object. The other box loses its pointer, so the picture never has two owners.
    m_picture = other.m_picture;
    m_ownedPicture = std::move(other.m_ownedPicture);
    m_ownsPicture = other.m_ownsPicture;
    other.m_picture = nullptr;
    other.m_ownsPicture = false;
    m_image = std::move(other.m_image);
    m_imagePath = other.m_imagePath;
    m_layout.SetPictureSize(other.m_layout.GetPictureSize());
    m_layout.SetDisplaySize(other.m_layout.GetDisplaySize());
    m_name = other.m_name;
    m_folder = other.m_folder;
    m_ext = other.m_ext;
    m_valid = other.m_valid;
}

bool CPictureBox::ShowImage(const QImage& image, const QString& path)
{
    // A null image changes nothing: what was shown before stays.
    if (image.isNull())
        return false;
    ReleasePicture(false);
    m_image = image;
    m_imagePath = path;
    m_valid = true;
    m_layout.SetPictureSize(image.size());
    return true;
}

// Covers the picture without releasing it, which lets ShowFile bring the same file back without
// loading. While a message is up only the text is compared, so a call that changes just the icon
// or the colour is ignored.
bool CPictureBox::SetMessage(const QString& text, int iconId, const QColor& colour, int position,
                             Qt::Alignment format)
{
    if (!m_valid && m_messageText.compare(text, Qt::CaseInsensitive) == 0)
        return false;
    m_valid = false;
    m_messageText = text;
    m_messageColour = colour;
    m_messagePosition = position;
    m_messageFormat = format;
    m_messageIcon = iconId != 0 ? LoadResourceIcon(iconId) : QPixmap();
    if (!m_messageIcon.isNull())
        m_messageIcon = m_messageIcon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return true;
}

bool CPictureBox::HasPicture() const
{
    if (!m_valid)
        return false;
    if (!m_image.isNull())
        return true;
    return m_picture && m_picture->GetStatus() == CPicture::kLoaded;
}

QString CPictureBox::GetShownPath() const
{
    if (!m_image.isNull())
        return m_imagePath;
    if (m_name.isEmpty() && m_ext.isEmpty())
        return {};
    return JoinFolderPath(m_folder, m_name + u'.' + m_ext);
}

// Gives a reason only when a file was asked for and no message covers it. No picture or kNotLoaded
// counts as a damaged file, and a remaining status other than kLoaded as lack of memory.
QString CPictureBox::GetFailureReason() const
{
    if (!m_valid || m_ext.isEmpty() || HasPicture())
        return {};
    const bool damaged = !m_picture || m_picture->GetStatus() == CPicture::kNotLoaded;
    return damaged ? QStringLiteral("不支持的格式或图片被破坏") : QStringLiteral("系统内存不足");
}

QString CPictureBox::GetFailureText() const
{
    const QString reason = GetFailureReason();
    if (reason.isEmpty())
        return {};
    // The reason must stay alone on the first line: DrawFailure cuts the text at the first line
    // break when it has to shorten the name.
    return reason + QStringLiteral("：\r\n") + m_name + u'.' + m_ext +
           QStringLiteral("\r\n \r\n \r\n");
}

// Replaces a reduced picture by the full one, and only if this box owns it; a borrowed one is
// returned as it is. When loading fails, the reduced picture stays in use and is returned.
CPicture* CPictureBox::GetFullPicture()
{
    if (!m_picture || !m_ownedPicture || !m_picture->IsReduced())
        return m_picture;
    const QString path = GetShownPath();
    const bool autoRotate = m_picture->GetAutoRotate();
    CPictureLoader* loader = SharedLoader();
    BeforeDecode(path);
    std::unique_ptr<CPicture> full = loader ? loader->TakePicture(path, autoRotate, false)
                                            : CPictureLoader::LoadNow(path, autoRotate);
    // A file that changed meanwhile is left to the refresh that follows.
    if (!full || full->GetStatus() != CPicture::kLoaded ||
        full->GetSize() != m_picture->GetFullSize())
        return m_picture;
    // This destroys the reduced picture, so pointers taken from GetPicture earlier are no longer
    // valid. OnPictureReplaced lets a derived class renew its own.
    m_ownedPicture = std::move(full);
    m_picture = m_ownedPicture.get();
    OnPictureReplaced();
    return m_picture;
}

void CPictureBox::ApplyZoom()
{
    m_layout.ApplyZoom();
    if (m_picture)
        m_picture->DropDisplayCache();
}

bool CPictureBox::UpdateScrollBars()
{
    return m_layout.UpdateScrollBars();
}

bool CPictureBox::IsWholePictureVisible() const
{
    return m_layout.IsWholePictureVisible();
}

void CPictureBox::OnScroll(Qt::Orientation orientation, ScrollCode code, int trackPos)
{
    // Zero means the position did not change, for example at the end of the range, and nothing is
    // painted. A move of 30 to the right gives dx = -30: the content shifts left.
    const int moved = m_layout.Scroll(orientation, code, trackPos);
    if (moved == 0)
        return;
    // What stays visible moves with the picture; only the band it uncovers
    // is painted again. Child windows stay where they are.
    const int dx = orientation == Qt::Horizontal ? -moved : 0;
    const int dy = orientation == Qt::Vertical ? -moved : 0;
    scroll(dx, dy, rect());
    OnScrolled(dx, dy);
}

// Without an area the picture itself is copied, at its full size. With an area the copy is what
// the widget paints there, at the current zoom and with anything a derived class draws on top.
bool CPictureBox::CopyToClipboard(const QRect* area)
{
    if (!HasPicture())
        return false;
    if (!area) {
        if (!m_image.isNull())
            return platform::SetClipboardImage(m_image);
        CPicture* picture = GetFullPicture();
        return picture && picture->CopyToClipboard(m_viewer ? Qt::black : Qt::white);
    }
    // Built from two corners so that cutting the left edge does not shift the right one: left -20
    // and right 99 become 0 and 99, a width of 100.
    const QRect shown = QRect(QPoint(std::max(area->left(), 0), std::max(area->top(), 0)),
                              QPoint(area->right(), area->bottom()));
    if (area->isEmpty() || shown.isEmpty())
        return false;
    return platform::SetClipboardImage(grab(shown).toImage());
}

void CPictureBox::DrawMessage(QPainter* painter, const QRect& area)
{
    if (m_messageText.isEmpty())
        return;
    QRect textArea = area;
    if (!m_messageIcon.isNull()) {
        const QRect iconRect(area.left() + (area.width() - 48) / 2, area.top() + 25, 48, 48);
        painter->drawPixmap(iconRect, m_messageIcon);
        // Moves only the top edge; the bottom stays, so the text is laid out in a shorter area. An
        // area 300 high leaves 240.
        textArea.setTop(area.top() + 60);
    }
    CTextBlock block(m_messageText);
    block.SetColor(m_messageColour);
    block.Layout(painter, textArea, 100, 2, 2);
    block.Draw(painter, m_messagePosition, m_messageFormat);
}

void CPictureBox::DrawFailure(QPainter* painter, const QRect& area)
{
    painter->fillRect(area, Qt::black);
    const QString text = GetFailureText();
    if (text.isEmpty())
        return;
    CTextBlock block(text);
    block.SetColor(Qt::white);
    block.SetFont(m_messageFont);
    // A line is cut after the character that made it too wide, so a long
    // name can stand out past both edges: the margins grow by what stood out
    // until every line fits.
    const int room = area.width() - 4;
    int margin = 2;
    block.Layout(painter, area, 99, margin, 2);
    for (int round = 0; round < 4 && block.Widest() > room; ++round) {
        // If the widest line is 430 and MaxWidth is 396, the margin grows from 2 to 36. The loop
        // stops after four rounds, and the check below deals with a text that still does not fit.
        margin += block.Widest() - block.MaxWidth();
        block.Layout(painter, area, 99, margin, 2);
    }
    const int height = static_cast<int>(block.Lines().size()) * block.LineHeight();
    if (height > area.height() || block.Widest() > room) {
        // Too long even wrapped: the name keeps its start and its end.
        const QFontMetrics metrics(m_messageFont, painter->device());
        const QString name =
            metrics.elidedText(m_name + u'.' + m_ext, Qt::ElideMiddle, block.MaxWidth());
        // The new block has none of the settings of the old one, so colour, font and layout are
        // given again.
        block = CTextBlock(text.section(u'\n', 0, 0) + u'\n' + name);
        block.SetColor(Qt::white);
        block.SetFont(m_messageFont);
        block.Layout(painter, area, 99, margin, 2);
    }
    block.Draw(painter, 5, Qt::AlignHCenter);
    m_failureRect = QRect(block.X(), block.Y(), block.Widest(),
                          static_cast<int>(block.Lines().size()) * block.LineHeight());
}

// Blackens what the picture does not cover, since an opaque viewer box gets no background from Qt.
// With under set the whole area is filled first, for pictures that may let it show through.
// Otherwise only the bands are painted, and the pixels under the picture are not painted twice.
void CPictureBox::FillBands(QPainter* painter, const QRect& area, const QRect& dest, bool under)
{
    if (under) {
        painter->fillRect(area, Qt::black);
        return;
    }
    const QRect client = rect();
    if (dest.contains(client))
        return;
    // QRect's right() and bottom() are the last pixel inside, so the edges are worked out as start
    // plus size and one is taken off again below.
    const int right = dest.left() + dest.width();
    const int bottom = dest.top() + dest.height();
    const int clientRight = client.left() + client.width();
    const int clientBottom = client.top() + client.height();
    // The top and bottom bands take the full width, the side bands only the picture's height, so
    // they do not overlap. A 600 x 600 picture at x = 100 in an 800 x 600 window gives empty top
    // and bottom bands, a left one from 0 to 99 and a right one from 700 to 799.
    const QRect bands[] = {
        QRect(QPoint(client.left(), client.top()), QPoint(clientRight - 1, dest.top() - 1)),
        QRect(QPoint(client.left(), bottom), QPoint(clientRight - 1, clientBottom - 1)),
        QRect(QPoint(client.left(), dest.top()), QPoint(dest.left() - 1, bottom - 1)),
        QRect(QPoint(right, dest.top()), QPoint(clientRight - 1, bottom - 1)),
    };
    for (const QRect& band : bands) {
        const QRect visible = band.intersected(area);
        if (!visible.isEmpty())
            painter->fillRect(visible, Qt::black);
    }
}

// Tries the sources in a fixed order: message, plain image, failure text, picture. A dialog box
// without a loaded picture draws nothing and still returns true. m_displayRect changes only when
// an image or picture is drawn, so after a message it keeps the last place.
bool CPictureBox::Draw(QPainter* painter, const QRect& area)
{
    if (!m_valid) {
        if (m_viewer)
            painter->fillRect(area, Qt::black);
        DrawMessage(painter, area);
        return false;
    }
    if (!m_image.isNull()) {
        QRect dest;
        CalcFitRect(area, m_image.rect(), &dest, false);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(dest, m_image);
        painter->restore();
        m_displayRect = dest;
        return true;
    }
    if (m_viewer && (!m_picture || m_picture->GetStatus() != CPicture::kLoaded)) {
        DrawFailure(painter, area);
        return false;
    }
    if (!m_picture || m_picture->GetStatus() != CPicture::kLoaded)
        return true;

    m_layout.SetClientRect(rect());
    QRect dest = m_layout.CalcDestRect();
    // A picture decoded small for the screen is not enough for a larger view.
    // The whole picture is decoded after this paint, not in it: the loading
    // notice shown meanwhile paints, and a paint inside a paint comes back here.
    if (m_picture->IsReduced() && !m_fullPictureQueued &&
        (dest.width() > m_picture->GetSize().width() ||
         dest.height() > m_picture->GetSize().height())) {
        m_fullPictureQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fullPictureQueued = false;
                const CPicture* before = m_picture;
                // A failed load returns the old pointer and must not cause a repaint: that paint
                // would queue the next attempt, and so on without end.
                if (GetFullPicture() != before)
                    update();
            },
            Qt::QueuedConnection);
    }
    m_displayRect = dest;
    if (m_viewer)
        FillBands(painter, area, dest, IsTransparentKind(m_ext) || m_picture->GetFrameCount() > 1);
    if (rect().contains(dest) || !m_picture->GetImage()) {
        // Whole on screen: drawn from the copy scaled once to this size.
        m_picture->Draw(painter, dest);
        return true;
    }
    // Larger than the window: only the part on screen is scaled, so a zoomed
    // picture costs no copy of its whole enlarged size, and a scroll paints
    // just the band it uncovered.
    painter->save();
    // IntersectClip narrows a clip the painter already has instead of replacing it.
    painter->setClipRect(area.intersected(rect()), Qt::IntersectClip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& image = *m_picture->GetImage();
    // The source is the image's whole rectangle, whatever size it was decoded at, so a reduced
    // picture lands in the same place as the full one.
    painter->drawImage(QRectF(dest), image, QRectF(image.rect()));
    painter->restore();
    return true;
}

bool CPictureBox::DrawClient(QPainter* painter)
{
    return Draw(painter, rect());
}

void CPictureBox::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The whole client area is passed, not the event's rectangle, because messages and images are
    // placed relative to the area. Qt clips the painting to the region that needs it.
    Draw(&painter, rect());
}

void CPictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll bars depend on the client size, so the layout learns the new size first.
    RefreshClientRect();
    UpdateScrollBars();
}

void CPictureBox::mousePressEvent(QMouseEvent* event)
{
    // A press anywhere on the picture drags the dialog it sits in.
    if (event->button() == Qt::LeftButton && window() != this) {
        m_windowDrag.Press(event);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CPictureBox::mouseMoveEvent(QMouseEvent* event)
{
    // Move tells whether a drag is under way; without one the event takes its normal course.
    if (window() != this && m_windowDrag.Move(window(), event)) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CPictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_windowDrag.Release();
    QWidget::mouseReleaseEvent(event);
}

// Passes a double click on to the parent, with the position in the parent's coordinates: (5, 5) in
// a box placed at (20, 10) becomes (25, 15).
void CPictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget* parent = parentWidget();
    if (!parent || window() == this) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPointF mapped = mapTo(parent, event->position());
    QMouseEvent forwarded(QEvent::MouseButtonDblClick, mapped, event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers());
    // sendEvent delivers before it returns, so an event on the stack is enough.
    QCoreApplication::sendEvent(parent, &forwarded);
}

// Works on a local CPicture and touches no widget. A missing or invalid thumbnail size is passed
// on as 0 x 0, and a file that cannot be loaded gives a null image.
QImage CPictureBox::DecodeFile(const QString& path, const QSize* thumbnail, bool autoUpright)
{
    const bool reduced = thumbnail && thumbnail->isValid();
    CPicture picture(path, reduced ? thumbnail->width() : 0, reduced ? thumbnail->height() : 0,
                     autoUpright);
    const QImage* image = picture.GetStatus() == CPicture::kLoaded ? picture.GetImage() : nullptr;
    // The picture is destroyed on return, so the caller gets a deep copy with its own pixels.
    return image ? image->copy() : QImage();
}
