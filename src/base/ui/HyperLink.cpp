/*
 * Turns a label into a clickable link whose colour follows its hover, pressed and visited flags.
 * The Polish event runs PreSubclassWindow, which settles target, text, font, cursor and tooltip;
 * until then SetURL and ModifyLinkStyle leave the label's size alone. A click or Space leads to
 * GotoURL, which checks local files itself and hands the rest to OpenOrTell. Handlers that change
 * a flag call ApplyColor afterwards, since the colour reaches the screen only through the palette.
 */
#include "base/ui/HyperLink.h"

#include "base/MessageBoxCodes.h"
#include "base/ShellErrorText.h"
#include "base/ui/DesktopLink.h"
#include "base/ui/MessageDlg.h"
#include "platform/Beep.h"
#include "platform/DesktopOpen.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

const QColor CHyperLink::kLinkColor(0, 0, 255);
const QColor CHyperLink::kVisitedColor(128, 0, 128);
const QColor CHyperLink::kHoverColor(255, 0, 0);
const QColor CHyperLink::kActiveColor(0, 128, 128);

namespace {

// The shell's code for a local target whose folder is missing.
constexpr int kPathNotFound = 3;

} // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(QString(), parent) {}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Plain text keeps markup characters in a text or target from being read as rich text.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::ClickFocus);
    ApplyColor();
}

void CHyperLink::SetURL(const QString& url)
{
    m_url = url;
    if (!m_subclassed)
        return;
    // Read before hide() changes it, so that a link its owner has hidden does not appear because
    // of a new target.
    const bool shown = isVisible();
    hide();
    FitToText();
    setToolTip(m_url);
    if (shown)
        show();
}

void CHyperLink::ModifyLinkStyle(unsigned remove, unsigned add)
{
    // Bits are removed first, so a bit named in both arguments ends up set: style 5 with remove 4
    // and add 6 gives 1, then 7.
    m_style = (m_style & ~remove) | add;
    if (m_subclassed) {
        QFont f = font();
        f.setUnderline(m_style & kUnderline);
        setFont(f);
        setCursor(m_style & kNoHandCursor ? Qt::ArrowCursor : Qt::PointingHandCursor);
        FitToText();
    }
    ApplyColor();
}

void CHyperLink::PreSubclassWindow()
{
    // From here on event() no longer calls this method, and the setters apply their changes at
    // once.
    m_subclassed = true;
    // A target given earlier through SetURL wins over the text.
    if (m_url.isEmpty())
        m_url = text();
    if (text().isEmpty())
        setText(m_url);
    QFont f = font();
    f.setUnderline(m_style & kUnderline);
    setFont(f);
    FitToText();
    if (!(m_style & kNoHandCursor))
        setCursor(Qt::PointingHandCursor);
    setToolTip(m_url);
    ApplyColor();
}

void CHyperLink::FitToText()
{
    if (!(m_style & kAutoSize))
        return;
    const QMargins frame = contentsMargins();
    const QSize size = fontMetrics().size(Qt::TextSingleLine, text()) +
                       QSize(frame.left() + frame.right() + 2 * margin(),
                             frame.top() + frame.bottom() + 2 * margin());
    // Keep the label's alignment: the edge (or centre) it is aligned to stays.
    const QRect old = geometry();
    // Example: old left 10, old width 100, new width 60. Centred text gives left 10 + 20 = 30,
    // right-aligned text keeps the right edge and gives left 50, and left-aligned text stays at
    // 10.
    QRect fitted(old.topLeft(), size);
    const Qt::Alignment a = alignment();
    if (a & Qt::AlignHCenter)
        fitted.moveLeft(old.left() + (old.width() - size.width()) / 2);
    else if (a & Qt::AlignRight)
        fitted.moveRight(old.right());
    if (a & Qt::AlignVCenter)
        fitted.moveTop(old.top() + (old.height() - size.height()) / 2);
    setGeometry(fitted);
    update();
}

QColor CHyperLink::CurrentColor() const
{
    // Hover beats pressed, and pressed beats visited. Hover counts only with kUseHover, which the
    // default style leaves out.
    if (m_hover && (m_style & kUseHover))
        return kHoverColor;
    if (m_pressed && !(m_style & kNoActiveColor))
        return kActiveColor;
    return m_visited ? kVisitedColor : kLinkColor;
}

void CHyperLink::ApplyColor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CurrentColor());
    setPalette(pal);
}

bool CHyperLink::GotoURL()
{
    // Input without a scheme becomes a local path, relative to the current folder, and so passes
    // through the file check below.
    const QUrl url = QUrl::fromUserInput(m_url, QDir::currentPath(), QUrl::AssumeLocalFile);
    int code = platform::kDesktopOpened;
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        // A missing file in an existing folder and a missing folder get different codes, so the
        // user reads the matching reason.
        if (!file.exists())
            code = file.dir().exists() ? platform::kDesktopFileNotFound : kPathNotFound;
    }
    // Codes up to 32 are failures, the same limit OpenOrTell applies to the desktop's answer.
    if (code <= 32) {
        platform::Beep();
        ShowMessageDlg(this, CannotOpenLinkText(code), QStringLiteral("Orvanta"),
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Whether a browser answers is known only once xdg-open has ended.
    OpenOrTell(this, url.isLocalFile() ? url.toLocalFile() : url.toString(), [this] {
        // OpenOrTell skips this callback once the label is destroyed, so the captured pointer is
        // still valid when it runs.
        m_visited = true;
        ApplyColor();
        update();
    });
    return true;
}

bool CHyperLink::event(QEvent* e)
{
    if (e->type() == QEvent::Polish && !m_subclassed)
        PreSubclassWindow();
    return QLabel::event(e);
}

void CHyperLink::enterEvent(QEnterEvent* e)
{
    QLabel::enterEvent(e);
    m_hover = true;
    ApplyColor();
}

void CHyperLink::leaveEvent(QEvent* e)
{
    QLabel::leaveEvent(e);
    m_hover = false;
    ApplyColor();
}

void CHyperLink::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(e);
        return;
    }
    if (m_style & kGetFocusOnClick)
        setFocus(Qt::MouseFocusReason);
    // With kDownClick the target opens on the press and the release handler skips it, so one click
    // opens it once.
    if (m_style & kDownClick)
        GotoURL();
    m_pressed = true;
    ApplyColor();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_pressed && !(m_style & kDownClick) &&
        rect().contains(e->position().toPoint())) {
        GotoURL();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void CHyperLink::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        GotoURL();
        return;
    }
    QLabel::keyPressEvent(e);
}

void CHyperLink::focusInEvent(QFocusEvent* e)
{
    QLabel::focusInEvent(e);
    // Focus counts as pressed: the active colour, unless kNoActiveColor is set, lasts until
    // focusOutEvent clears the flag.
    m_pressed = true;
    ApplyColor();
}

void CHyperLink::focusOutEvent(QFocusEvent* e)
{
    QLabel::focusOutEvent(e);
    m_pressed = false;
    m_hover = false;
    ApplyColor();
}
