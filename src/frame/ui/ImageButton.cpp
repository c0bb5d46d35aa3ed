/*
 * A push button that paints itself from up to three icons, six colours and a caption. Mouse, focus
 * and activation events maintain the hover flag; IsPressed merges the button's own down state with
 * the check, pushed and open-menu states. CurrentIcon, DrawBackground and paintEvent derive the
 * look from these two, so a change of state only has to ask for a repaint. A click opens the
 * attached menu or, without one, the stored URL.
 */
#include "frame/ui/ImageButton.h"

#include "base/ui/DesktopLink.h"
#include "base/ui/ResourceIcon.h"
#include "frame/ImageShading.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

constexpr int kImageMargin = 3;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// The second colour is drawn last, so it also takes the two corners that both pairs of lines
// share, bottom left and top right.
void Draw3dRect(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p->setPen(topLeft);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(bottomRight);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

} // namespace

CImageButton::CImageButton(QWidget* parent) : CImageButton(QString(), parent) {}

CImageButton::CImageButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    // The palette is read once, here: even slots start with the button face, odd slots with its
    // text colour.
    const QColor face = palette().color(QPalette::Button);
    const QColor ink = palette().color(QPalette::ButtonText);
    m_colors = {face, ink, face, ink, face, ink};
    // Without tracking, move events arrive only while a mouse button is held, and TrackHover would
    // not run on a plain move.
    setMouseTracking(true);
    // Keeps a dialog from making this its default button, triggered by Enter, merely because it
    // has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CImageButton::OnClicked);
}

CImageButton::~CImageButton() = default;

// All or nothing: if the idle icon or a requested other one fails to load, all three are cleared
// and 1 is returned. An id of 0 for the disabled or hover icon means none is wanted, which is no
// failure.
int CImageButton::SetIconIds(int idIdle, int idDisabled, int idHover)
{
    std::array<QPixmap, 3> icons;
    icons[0] = LoadResourceIcon(idIdle);
    bool ok = !icons[0].isNull();
    if (ok && idDisabled == kGreyIcon) {
        icons[1] = QPixmap::fromImage(GreyCopy(icons[0].toImage()));
    } else if (ok && idDisabled != 0) {
        icons[1] = LoadResourceIcon(idDisabled);
        ok = !icons[1].isNull();
    }
    if (ok && idHover != 0) {
        icons[2] = LoadResourceIcon(idHover);
        ok = !icons[2].isNull();
    }
    m_icons = ok ? icons : std::array<QPixmap, 3>{};
    updateGeometry();
    update();
    return ok ? 0 : 1;
}

void CImageButton::SetIcons(const QPixmap& idle, const QPixmap& disabled, const QPixmap& hover)
{
    m_icons = {idle, disabled, hover};
    updateGeometry();
    update();
}

// Pressed or hovered falls back from the hover icon to the disabled one and then to the idle one.
// In check-box mode hovering alone does not change the icon.
QPixmap CImageButton::CurrentIcon() const
{
    const bool pressed = IsPressed();
    if (pressed || (!m_checkBox && m_mouseOver)) {
        if (!m_icons[2].isNull())
            return m_icons[2];
        if (!m_icons[1].isNull())
            return m_icons[1];
        return m_icons[0];
    }
    if (!isEnabled() && !m_icons[1].isNull())
        return m_icons[1];
    return m_icons[0];
}

// Returns 0 when done, 3 for a bad slot and 5 for a shade out of range; on an error the colour
// stays as it was. The shade is added to the current colour, so repeated calls add up.
int CImageButton::ShadeColor(int slot, int shade, bool repaint)
{
    if (slot < 0 || slot >= 6)
        return 3;
    if (shade < -255 || shade > 255)
        return 5;
    QColor& color = m_colors[static_cast<std::size_t>(slot)];
    color = ColorFromColorRef(ShadeColorRef(ColorRefFromColor(color), shade));
    if (repaint)
        update();
    return 0;
}

int CImageButton::SetColor(int slot, const QColor& color, bool repaint)
{
    if (slot < 0 || slot >= 6)
        return 3;
    m_colors[static_cast<std::size_t>(slot)] = color;
    if (repaint)
        update();
    return 0;
}

QColor CImageButton::GetColor(int slot) const
{
    // A slot out of range gives an invalid QColor.
    return slot >= 0 && slot < 6 ? m_colors[static_cast<std::size_t>(slot)] : QColor();
}

void CImageButton::SetFlat(bool flat)
{
    m_flat = flat;
    update();
}

void CImageButton::SetAlign(int alignment)
{
    // A value out of range leaves the alignment as it was. The geometry is renewed because
    // sizeHint stacks or lines up icon and caption by this value.
    if (alignment >= kImageLeft && alignment <= kImageRight)
        m_align = alignment;
    updateGeometry();
    update();
}

void CImageButton::SetDrawBorder(bool draw)
{
    m_drawBorder = draw;
    update();
}

void CImageButton::SetFocusRect(bool draw)
{
    m_focusRect = draw;
    update();
}

void CImageButton::SetAlwaysTrack(bool always)
{
    m_alwaysTrack = always;
}

void CImageButton::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    update();
}

void CImageButton::SetPushed(bool pushed)
{
    // Has no visible effect in check-box mode, where IsPressed looks at the check instead.
    m_pushed = pushed;
    update();
}

void CImageButton::SetCheckBox(bool checkBox)
{
    m_checkBox = checkBox;
    setCheckable(checkBox);
    update();
}

int CImageButton::GetCheck() const
{
    return isChecked() ? 1 : 0;
}

void CImageButton::SetCheck(int check)
{
    // The check exists only after SetCheckBox(true); before that the call is ignored. Both 1 and 2
    // count as checked.
    if (!m_checkBox)
        return;
    setChecked(check == 1 || check == 2);
    update();
}

void CImageButton::SetMenu(QMenu* menu)
{
    // The button owns its menu: the previous one is deleted, and the new one becomes a child that
    // goes with the button. The window flags are passed on because setParent would otherwise reset
    // them and the menu would no longer be a popup.
    delete m_menu;
    m_menu = menu;
    if (m_menu)
        m_menu->setParent(this, m_menu->windowFlags());
}

void CImageButton::SetURL(const QString& url)
{
    m_url = url.left(260);
}

void CImageButton::SetBtnCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void CImageButton::OnClicked()
{
    // Check-box mode toggles through the checkable button itself.
    if (m_menu) {
        // exec returns only when the menu has closed. Until then the flag makes IsPressed true,
        // and the immediate repaint shows the button pressed before the menu opens.
        m_menuTracking = true;
        repaint();
        m_menu->exec(mapToGlobal(QPoint(0, height())));
        m_menuTracking = false;
        update();
    } else if (!m_url.isEmpty()) {
        OpenOrTell(this, QUrl::fromUserInput(m_url).toString());
    }
}

bool CImageButton::IsPressed() const
{
    if (m_menuTracking)
        return true;
    // A checked box looks pressed for as long as it is checked; a plain button does so while held
    // down or after SetPushed(true).
    return m_checkBox ? (isDown() || isChecked()) : (isDown() || m_pushed);
}

void CImageButton::TrackHover()
{
    const bool over = rect().contains(mapFromGlobal(QCursor::pos())) || underMouse();
    // Hovering counts only in the active window unless m_alwaysTrack is set; otherwise an earlier
    // highlight is taken back.
    if (over && (m_alwaysTrack || (window() && window()->isActiveWindow()))) {
        if (!m_mouseOver) {
            m_mouseOver = true;
            update();
        }
    } else {
        ClearMouseOver();
    }
}

void CImageButton::ClearMouseOver()
{
    // The test saves a repaint when there was no highlight, as the event handlers call this
    // freely.
    if (m_mouseOver) {
        m_mouseOver = false;
        update();
    }
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (m_alwaysTrack || (window() && window()->isActiveWindow())) {
        m_mouseOver = true;
        update();
    }
}

void CImageButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    ClearMouseOver();
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    TrackHover();
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    ClearMouseOver();
}

void CImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A button that is disabled or whose window loses activation may get no leave event, so the
    // highlight is dropped here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        ClearMouseOver();
    else if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        ClearMouseOver();
}

void CImageButton::DrawBackground(QPainter* painter, const QRect& rect)
{
    // Hovered or pressed wins over focused, and focused over the idle colour.
    QColor color = m_colors[kColorBackgroundOut];
    if (m_mouseOver || IsPressed())
        color = m_colors[kColorBackgroundIn];
    else if (hasFocus())
        color = m_colors[kColorBackgroundFocus];
    painter->fillRect(rect, color);
}

void CImageButton::DrawFrame(QPainter* painter, const QRect& rect, bool pressed)
{
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Mid);
    if (pressed)
        Draw3dRect(painter, rect, shadow, light);
    else
        Draw3dRect(painter, rect, light, shadow);
}

// Only the idle icon counts, so larger icons for other states do not widen the button. An icon of
// 16x16 beside a caption of 40x14 gives 16 + 40 + 3 = 59 by 16, and with the margins 71x28; the
// result is at least 24x22.
QSize CImageButton::sizeHint() const
{
    const QSize image = m_icons[0].isNull() ? QSize() : m_icons[0].deviceIndependentSize().toSize();
    const QSize caption =
        text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, text());
    int w = 0;
    int h = 0;
    if (m_align == kImageTop) {
        w = std::max(image.width(), caption.width());
        h = image.height() + caption.height() + (caption.isEmpty() ? 0 : kImageMargin);
    } else {
        w = image.width() + caption.width() + (caption.isEmpty() ? 0 : kImageMargin);
        h = std::max(image.height(), caption.height());
    }
    return QSize(w + 4 * kImageMargin, h + 4 * kImageMargin).expandedTo(QSize(24, 22));
}

// Paints from back to front: outline, background, edge, icon, caption, focus rectangle. The
// outline shrinks item, and all but the focus rectangle are laid out within what is left.
void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect item = rect();
    const bool pressed = IsPressed();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    const QPalette& pal = palette();

    if (!m_flat && (focused || isDefault())) {
        p.setPen(pal.color(QPalette::Shadow));
        // drawRect with a one-pixel pen covers one pixel more than the width and height, hence the
        // -1.
        p.drawRect(item.adjusted(0, 0, -1, -1));
        item.adjust(1, 1, -1, -1);
    }

    // With the transparent flag the parent's background shows through.
    if (!m_transparent)
        DrawBackground(&p, item);

    if (!pressed) {
        if (!m_flat) {
            // Two nested rings make the raised edge, the outer one with the stronger contrast.
            Draw3dRect(&p, item, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
            Draw3dRect(&p, item.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight),
                       pal.color(QPalette::Mid));
        } else if (m_mouseOver && m_drawBorder) {
            DrawFrame(&p, item, false);
        }
    } else if (!m_flat || m_drawBorder) {
        DrawFrame(&p, item, true);
    }

    const QPixmap icon = CurrentIcon();
    const QSize image = icon.isNull() ? QSize() : icon.deviceIndependentSize().toSize();
    const bool hasCaption = !text().isEmpty();
    // Icon and caption move one pixel with a press; in check-box mode they stay put.
    const QPoint shift = (pressed && !m_checkBox) ? QPoint(1, 1) : QPoint();

    QRect imageRect(QPoint(), image);
    QRect captionSpace = item;
    if (!icon.isNull()) {
        switch (m_align) {
        case kImageTop:
            imageRect.moveTo(item.left() + (item.width() - image.width()) / 2,
                             item.top() + kImageMargin);
            captionSpace.setTop(imageRect.bottom() + 1);
            break;
        case kImageRight:
            // right() is the last pixel inside, hence the +1: in an item from 0 to 99, a 16-pixel
            // icon starts at 81 and ends at 96, leaving three pixels free.
            imageRect.moveTo(item.right() - kImageMargin - image.width() + 1,
                             item.top() + (item.height() - image.height()) / 2);
            captionSpace.setRight(imageRect.left() - 1);
            break;
        default:
            // Without a caption the icon is centred instead of standing at the left margin.
            imageRect.moveTo(hasCaption ? item.left() + kImageMargin
                                        : item.left() + (item.width() - image.width()) / 2,
                             item.top() + (item.height() - image.height()) / 2);
            captionSpace.setLeft(imageRect.right() + 1);
            break;
        }
        p.drawPixmap(imageRect.translated(shift), icon);
    }

    if (hasCaption) {
        // Measures the wrapped caption within the space the icon left, so that it is centred there
        // and not in the whole button.
        QRect textRect = p.boundingRect(captionSpace, kTextFlags, text());
        textRect.moveCenter(captionSpace.center());
        textRect.translate(shift);
        if (disabled) {
            // A light copy one pixel down and right under the darker text gives the engraved look
            // of a disabled caption.
            p.setPen(pal.color(QPalette::Light));
            p.drawText(textRect.translated(1, 1), kTextFlags, text());
            p.setPen(pal.color(QPalette::Mid));
            p.drawText(textRect, kTextFlags, text());
        } else {
            const bool in = m_mouseOver || pressed;
            p.setPen(m_colors[in ? kColorTextIn : kColorTextOut]);
            p.drawText(textRect, kTextFlags, text());
        }
    }

    // A flat button shows the focus rectangle only when SetFocusRect asked for it.
    if (focused && (!m_flat || m_focusRect)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Taken from the full rect, not from item, so it stays in place whether or not the outline
        // was drawn.
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}
