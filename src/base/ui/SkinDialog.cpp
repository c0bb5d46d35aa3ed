/*
 * Gives dialogs a frameless window with a painted side banner, dragging by free points, placement
 * over the owner and a common handling of job scopes. Key presses arrive through a filter on the
 * application, which offers those meant for this window to PreTranslateMessage before the control
 * gets them. InitScope needs the scope radios and the progress placeholder to exist already; it
 * stores the state, labels and checks the radios, swaps in the progress bar and only then turns
 * the scope keys on. From there the checked radio is the one record of the scope: GetScope reads
 * it, and ResetProgress combines it with the stored state.
 */
#include "base/ui/SkinDialog.h"

#include "base/MessageBoxCodes.h"
#include "base/SideBanner.h"
#include "base/TextTrace.h"
#include "base/ui/DlgItem.h"
#include "base/ui/FlatProgressCtrl.h"
#include "base/ui/ResourceIcon.h"
#include "base/ui/WindowDrag.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr int kIconSize = 32;

// Widgets that only hold controls: disabling them would keep a control inside
// disabled when the caller enables it again.
bool IsContainer(const QWidget* w)
{
    // Compared by exact class, not by inheritance: a QLabel is a QFrame too, and a cast would take
    // it for a container and leave it enabled.
    const QMetaObject* meta = w->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           meta == &QGroupBox::staticMetaObject || meta == &QStackedWidget::staticMetaObject ||
           meta == &QSplitter::staticMetaObject;
}

void DisableInside(QWidget* parent)
{
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // A dialog opened over this one is also among its children, but as a window of its own it
        // is left alone.
        if (child->isWindow())
            continue;
        if (IsContainer(child))
            DisableInside(child);
        else
            child->setEnabled(false);
    }
}

// A control the user types text into: Ctrl+A selects its text there and
// never turns the job onto every picture of the folder.
bool IsTextField(const QWidget* w)
{
    // The key may go to a part of the field, such as the line edit inside a spin box, so the
    // parents are searched too, up to the window.
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

CSkinDialog::CSkinDialog(QWidget* parent) : CSkinDialog(0, parent) {}

CSkinDialog::CSkinDialog(int templateId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_templateId(templateId),
      m_icon(LoadResourceIcon(128)), m_backgroundColor(kDialogBackground),
      m_bannerColor(kBannerActive), m_iconRect(2, 2, kIconSize, kIconSize)
{
    setWindowIcon(ProgramIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromColorRef(m_backgroundColor));
    setPalette(pal);
    setAutoFillBackground(true);
    // Layouts start right of the banner.
    setContentsMargins(kBannerWidth, 0, 0, 0);
    // Set on the application, so controls added later are covered without any registration;
    // eventFilter picks out the keys of this window.
    qApp->installEventFilter(this);
}

CSkinDialog::~CSkinDialog()
{
    // Taken off while the members still exist, since the child widgets go later, with the base
    // class. qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

void CSkinDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // The window is made at the size its layout needs: grown only after
        // the window manager took it, it would be moved to where the program
        // last heard it was, which may be the screen's corner.
        if (layout())
            layout()->activate();
        // A place already given with move() is kept, and without a parent there is no window to be
        // placed over.
        if (!testAttribute(Qt::WA_Moved) && parentWidget())
            PlaceOverOwner();
    }
    QDialog::setVisible(visible);
}

// Centres the dialog on the owner's frame, or on the screen's free area when the owner is not
// visible, then pushes it back inside that area. With an area from 0 to 1919 and a dialog 400
// wide, an owner centred at x 100 gives -100, which becomes 0; one centred at 1800 gives 1600,
// which becomes 1519.
void CSkinDialog::PlaceOverOwner()
{
    // The style must be applied before the size is computed from it; a size set explicitly is
    // kept.
    ensurePolished();
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    const QWidget* owner = parentWidget()->window();
    QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect over = owner->isVisible() ? owner->frameGeometry() : area;
    QPoint at = over.center() - QPoint(width() / 2, height() / 2);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: a dialog larger than the screen starts at the left and top edges.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    // move() marks the place as the program's own, so it reaches the window manager.
    move(at);
}

int CSkinDialog::DoModal()
{
    return exec();
}

void CSkinDialog::reject()
{
    // The base class would finish with QDialog::Rejected, which is 0. done() emits rejected() by
    // itself only for that code, hence the explicit signal after it.
    done(IDCANCEL);
    Q_EMIT rejected();
}

void CSkinDialog::SetTitle(const QString& title)
{
    m_title = title;
    setWindowTitle(title);
    update(0, 0, kBannerWidth, height());
}

void CSkinDialog::SetIcon(const QPixmap& icon)
{
    m_icon = icon;
    update();
}

// Moves the drawing only; the rectangle that takes the closing double click stays as the
// constructor set it.
void CSkinDialog::SetIconPos(int x, int y)
{
    m_iconPos = QPoint(x, y);
    update();
}

void CSkinDialog::DrawBanner(QPainter* painter)
{
    DrawSideBanner(painter, m_backgroundColor, m_bannerColor, m_title,
                   QRect(0, 0, kBannerWidth, height()));
    // Drawn after the banner because it overlaps its edge: at x 2 and 32 pixels wide it ends at
    // 34, past the banner's 27.
    if (!m_icon.isNull())
        painter->drawPixmap(QRect(m_iconPos, QSize(kIconSize, kIconSize)), m_icon);
}

void CSkinDialog::paintEvent(QPaintEvent*)
{
    if (isMinimized())
        return;
    QPainter painter(this);
    DrawBanner(&painter);
}

bool CSkinDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
        m_bannerColor = e->type() == QEvent::WindowActivate ? kBannerActive : kBannerInactive;
        update(0, 0, kBannerWidth, height());
    }
    return QDialog::event(e);
}

void CSkinDialog::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    // Any point the controls leave to the dialog moves the window.
    m_drag.Press(e);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* e)
{
    m_drag.Move(this, e);
    QDialog::mouseMoveEvent(e);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_drag.Release();
    QDialog::mouseReleaseEvent(e);
}

void CSkinDialog::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // Where no window manager gives the focus back, the window this dialog
    // was opened over takes it again: it would otherwise stay inactive (its
    // banner pale) and deaf to the keys.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* active = QApplication::activeWindow();
    // A spontaneous hide comes from the window system, not from the program, and is left alone. If
    // another window of the program is already active, it keeps the focus.
    if (!e->spontaneous() && owner && owner->isVisible() && (!active || active == this))
        owner->activateWindow();
}

void CSkinDialog::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_iconRect.contains(e->position().toPoint())) {
        // Queued, so the dialog closes after this mouse event has been dealt with and not in the
        // middle of its handler.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    QDialog::mouseDoubleClickEvent(e);
}

bool CSkinDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Dialogs opened over this one are windows of their own, so their keys do not match. A key
    // that a control leaves unaccepted is passed to its parent and comes through here again, so
    // PreTranslateMessage may see one press several times, each with another receiver.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        m_keyReceiver = static_cast<QWidget*>(watched);
        const bool consumed = PreTranslateMessage(static_cast<QKeyEvent*>(e));
        m_keyReceiver = nullptr;
        if (consumed)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// An override that wants to keep the scope keys has to call this one. False lets the key go on to
// the control.
bool CSkinDialog::PreTranslateMessage(QKeyEvent* e)
{
    if (!m_scopeKeys || !(e->modifiers() & Qt::ControlModifier))
        return false;
    int id = 0;
    switch (e->key()) {
    case Qt::Key_A:
        if (IsTextField(KeyReceiver()))
            return false;
        id = kIdScopeAll;
        break;
    case Qt::Key_C:
        id = kIdScopeCurrent;
        break;
    case Qt::Key_S:
        id = kIdScopeSelected;
        break;
    default:
        return false;
    }
    QWidget* radio = GetDlgItem(id);
    // With no selected pictures the radio is disabled, and Ctrl+S must not choose what a click
    // could not.
    if (!radio || (id == kIdScopeSelected && !radio->isEnabled()))
        return false;
    CheckScopeRadio(id);
    // The dialog's radio handler runs as if the user had clicked it.
    if (auto* button = qobject_cast<QAbstractButton*>(radio)) {
        // setChecked() emits no clicked(), so the signal is sent by hand, once this key press is
        // over. The radio may be destroyed before then, hence the guard; if the dialog goes first,
        // the call is dropped.
        QPointer<QAbstractButton> guard(button);
        QMetaObject::invokeMethod(
            this,
            [guard] {
                if (guard)
                    Q_EMIT guard->clicked(true);
            },
            Qt::QueuedConnection);
    }
    ResetProgress();
    return true;
}

QWidget* CSkinDialog::KeyReceiver() const
{
    return m_keyReceiver ? m_keyReceiver.data() : QApplication::focusWidget();
}

void CSkinDialog::CheckScopeRadio(int id)
{
    // Checked before the others are cleared: Qt refuses to uncheck the checked button of an
    // exclusive set. The loop below is for radios under different parents, which do not exclude
    // each other.
    if (auto* chosen = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        chosen->setChecked(true);
    for (int other : {kIdScopeCurrent, kIdScopeSelected, kIdScopeAll}) {
        if (other == id)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(other)))
            button->setChecked(false);
    }
}

void CSkinDialog::InitScope(int checkId)
{
    InitScope(QueryScopeState(), checkId);
}

// The order matters: ResetProgress reads the checked radio and does nothing without a bar, so both
// must be in place before it runs.
void CSkinDialog::InitScope(const ScopeState& state, int checkId)
{
    m_scopeState = state;
    const QString current = ScopeCurrentText(state.currentFileName);
    SetDlgItemText(GetDlgItem(kIdScopeCurrent), current);
    // Which picture a job dialog names as the current one.
    TraceText(current);
    SetDlgItemText(GetDlgItem(kIdScopeAll), ScopeAllText(state.pictureCount));
    if (state.selectedCount > 0) {
        if (QWidget* selected = GetDlgItem(kIdScopeSelected)) {
            SetDlgItemText(selected, ScopeSelectedText(state.selectedCount));
            selected->setEnabled(true);
        }
    }
    CheckScopeRadio(ChooseScopeRadio(state, checkId));
    AttachProgressBar();
    ResetProgress();
    m_scopeKeys = true;
}

void CSkinDialog::AttachProgressBar()
{
    QWidget* holder = GetDlgItem(kIdProgress);
    if (!holder)
        return;
    // On a repeated InitScope the bar is already there and is kept.
    if (auto* bar = qobject_cast<CFlatProgressCtrl*>(holder)) {
        m_progress = bar;
        return;
    }
    QWidget* parent = holder->parentWidget();
    auto* bar = new CFlatProgressCtrl(parent);
    // The placeholder gives up its number first, so that two controls never carry it at once.
    SetDlgItemId(holder, 0, QString());
    SetDlgItemId(bar, kIdProgress, QStringLiteral("Progress"));
    bool replaced = false;
    if (parent && parent->layout())
        replaced = parent->layout()->replaceWidget(holder, bar) != nullptr;
    // No layout holds the placeholder, so the bar takes over its rectangle.
    if (!replaced)
        bar->setGeometry(holder->geometry());
    // Not isVisible(): before the dialog is shown no child is visible, and copying that would hide
    // the bar for good.
    bar->setVisible(!holder->isHidden());
    // Pointers to the placeholder are dead from here on; a derived dialog reaches the bar through
    // GetProgress.
    delete holder;
    m_progress = bar;
}

PhotoScope CSkinDialog::GetScope() const
{
    auto checked = [this](int id) {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        return button && button->isChecked();
    };
    return ScopeFromChecks(checked(kIdScopeAll), checked(kIdScopeSelected));
}

void CSkinDialog::ResetProgress()
{
    if (!m_progress)
        return;
    m_progress->SetRange(0, ScopeItemCount(GetScope(), m_scopeState));
    if (m_progress->isVisible())
        m_progress->repaint();
}

void CSkinDialog::DisableControls()
{
    DisableInside(this);
}

bool CSkinDialog::IsDigitsOnly(int id) const
{
    const QWidget* item = GetDlgItem(id);
    if (!item || !item->isEnabled())
        return true;
    const QString text = GetDlgItemText(item);
    // Compared with 0 to 9 directly because QChar::isDigit() also accepts the digits of other
    // scripts. "12" passes, "-5" and "1.5" do not, and an empty text passes because all_of finds
    // nothing to object to.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QWidget* CSkinDialog::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

// Returned in the order current, selected, all. The first and the last have no text until
// InitScope labels them.
std::array<QRadioButton*, 3> CSkinDialog::CreateScopeRadios(QWidget* parent)
{
    auto* current = new QRadioButton(parent);
    SetDlgItemId(current, kIdScopeCurrent, QStringLiteral("ScopeCurrent"));
    auto* selected = new QRadioButton(parent);
    SetDlgItemId(selected, kIdScopeSelected, QStringLiteral("ScopeSelected"));
    selected->setText(ScopeSelectedText(0));
    selected->setEnabled(false);
    auto* all = new QRadioButton(parent);
    SetDlgItemId(all, kIdScopeAll, QStringLiteral("ScopeAll"));
    return {current, selected, all};
}

QWidget* CSkinDialog::CreateProgressPlaceholder(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    SetDlgItemId(holder, kIdProgress, QStringLiteral("Progress"));
    // Keeps the empty widget from collapsing to nothing in a layout.
    holder->setMinimumHeight(24);
    return holder;
}
