/*
 * Builds the about box and keeps its help text and update status current. The constructor creates
 * the widgets and then calls OnInitDialog, which loads the chosen help page and starts a timer;
 * each tick reads the update result from CAppState again. Navigation keys, wheel turns and window
 * activation are all directed to the help text, and a double click on the icon opens the download
 * page once a newer version is known.
 */
#include "viewer/ui/AboutDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DesktopLink.h"
#include "base/ui/DlgItem.h"
#include "base/ui/HyperLink.h"
#include "options/AppState.h"
#include "options/UpdateCheck.h"
#include "options/VersionCheck.h"
#include "viewer/ui/HelpPages.h"
#include "viewer/ui/HelpRichEditCtrl.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace {

// What the status line says before the first tick, when no update check runs.
constexpr const char* kStatusBeforeCheck = "正在从网络获取版本信息……";
// Qt reports wheel turns in eighths of a degree, and a usual notch is 15 degrees, so 15 * 8 = 120.
constexpr int kWheelNotch = 120;

// Plain text is forced because QLabel otherwise guesses the format, and a status text that looks
// like markup would be rendered as such.
QLabel* MakeLabel(QWidget* parent, int id, const QString& name, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    SetDlgItemId(label, id, name);
    return label;
}

// The caption is read as UTF-8 and may be Chinese; the address is read as Latin-1 and must stay
// within it.
CHyperLink* MakeLink(QWidget* parent, int id, const QString& name, const char* text,
                     const char* url)
{
    auto* link = new CHyperLink(QString::fromUtf8(text), parent);
    SetDlgItemId(link, id, name);
    link->SetURL(QString::fromLatin1(url));
    return link;
}

} // namespace

CAboutDlg::CAboutDlg(int page, QWidget* parent) : CSkinDialog(148, parent), m_page(page)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    SetTitle(QStringLiteral("关于 Orvanta v4.4d"));

    auto* name = new QLabel(QStringLiteral("Orvanta"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* maker = new QLabel(QStringLiteral("Orvanta 项目组 出品"), this);
    maker->setObjectName(QStringLiteral("AboutMaker"));
    m_version = MakeLabel(this, kIdAboutVersion, QStringLiteral("AboutVersion"));

    m_guestbook = MakeLink(this, kIdAboutGuestbook, QStringLiteral("AboutGuestbook"), "意见建议",
                           kGuestbookUrl);
    m_homePage = MakeLink(this, kIdAboutHomePage, QStringLiteral("AboutHomePage"),
                          "在线帮助/最新下载", kHomePageUrl);
    m_photoOfTheDay = MakeLink(this, kIdAboutPhotoOfTheDay, QStringLiteral("AboutPhotoOfTheDay"),
                               "国家地理", kPhotoOfTheDayUrl);

    // This text is replaced before the constructor ends, when OnInitDialog calls RefreshStatus.
    m_status = MakeLabel(this, kIdAboutStatus, QStringLiteral("AboutStatus"),
                         QString::fromUtf8(kStatusBeforeCheck));
    m_status->setWordWrap(true);

    m_help = new CHelpRichEditCtrl(this);
    SetDlgItemId(m_help, kIdAboutHelp, QStringLiteral("AboutHelp"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(ok, IDOK, QStringLiteral("IDOK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });

    auto* top = new QHBoxLayout;
    top->addWidget(name);
    top->addStretch(1);
    top->addWidget(maker, 0, Qt::AlignBottom);
    auto* links = new QHBoxLayout;
    links->setSpacing(18);
    links->addWidget(m_guestbook);
    links->addWidget(m_homePage);
    links->addWidget(m_photoOfTheDay);
    links->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->addLayout(top);
    column->addWidget(m_version);
    column->addLayout(links);
    column->addWidget(m_status);
    // The only stretch in the column, so the help text takes the extra height when the dialog
    // grows.
    column->addWidget(m_help, 1);
    column->addLayout(buttons);
    resize(560, 500);

    // Must stay last: it uses m_help, m_version and m_status, which are null until created above.
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog()
{
    FillHelpPage(*m_help->document(), m_page, m_help->logicalDpiX());
    m_help->moveCursor(QTextCursor::Start);
    m_version->setText(QStringLiteral("V4.4d / 编译时间：") +
                       QString::fromLatin1(CUpdateCheck::kBuildDate));
    // Called once directly, because the first tick comes only after kStatusTickMs, one second.
    RefreshStatus();
    // An update check that finishes while the box is open thus shows up at the next tick.
    connect(&m_statusTimer, &QTimer::timeout, this, &CAboutDlg::RefreshStatus);
    m_statusTimer.start(kStatusTickMs);
}

// Static, so the text can be had without a dialog. With no CAppState it falls back to the waiting
// text.
QString CAboutDlg::StatusLineText()
{
    const CAppState* app = CAppState::Current();
    if (!app)
        return QString::fromUtf8(kStatusBeforeCheck);
    return CUpdateCheck::AboutStatusText(app->GetUpdateResult(), app->GetUpdateText());
}

void CAboutDlg::RefreshStatus()
{
    m_status->setText(StatusLineText());
}

// Null when the id belongs to a widget of another class, such as the label kIdAboutStatus, so
// callers have to test the result.
CHyperLink* CAboutDlg::GetLink(int id) const
{
    return qobject_cast<CHyperLink*>(GetDlgItem(id));
}

void CAboutDlg::FocusHelp()
{
    // The caret goes to the start without moving the page the reader is on.
    const int position = m_help->ScrollPosition();
    m_help->setFocus(Qt::ActiveWindowFocusReason);
    m_help->moveCursor(QTextCursor::Start);
    // Restored last, since moveCursor scrolls the caret into view and would leave the reader at
    // the top.
    m_help->verticalScrollBar()->setValue(position);
}

// Maps the navigation keys to scroll steps of the help text and returns true to mark them as
// handled; Sub actions move towards the start. Other keys keep the base dialog's handling.
bool CAboutDlg::PreTranslateMessage(QKeyEvent* event)
{
    using Slider = QAbstractSlider;
    Slider::SliderAction action = Slider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_PageUp:
        action = Slider::SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = Slider::SliderPageStepAdd;
        break;
    case Qt::Key_End:
        action = Slider::SliderToMaximum;
        break;
    case Qt::Key_Home:
        action = Slider::SliderToMinimum;
        break;
    case Qt::Key_Up:
        action = Slider::SliderSingleStepSub;
        break;
    case Qt::Key_Down:
        action = Slider::SliderSingleStepAdd;
        break;
    default:
        return CSkinDialog::PreTranslateMessage(event);
    }
    m_help->Scroll(action);
    return true;
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel anywhere in the dialog moves the text one line per notch.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Fine wheels and touchpads send less than a notch at a time, so the turns are added up.
        // Three events of 50 make 150: one line up, and 30 is kept for the next event.
        m_wheelRest += static_cast<QWheelEvent*>(event)->angleDelta().y();
        while (m_wheelRest >= kWheelNotch) {
            m_help->Scroll(QAbstractSlider::SliderSingleStepSub);
            m_wheelRest -= kWheelNotch;
        }
        // A turn back is set off against the rest: 30 followed by -160 gives -130, one line down
        // and -10 left. After both loops the rest lies between -119 and 119.
        while (m_wheelRest <= -kWheelNotch) {
            m_help->Scroll(QAbstractSlider::SliderSingleStepAdd);
            m_wheelRest += kWheelNotch;
        }
        // Consumed even when no line was scrolled, so the widget under the mouse does not act on
        // the same turn.
        return true;
    }
    return CSkinDialog::eventFilter(watched, event);
}

bool CAboutDlg::event(QEvent* event)
{
    // The base handles the activation first, so FocusHelp has the last word on where the focus
    // goes.
    const bool handled = CSkinDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        FocusHelp();
    return handled;
}

void CAboutDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    // May be null; the condition below tests app before asking it for the update result.
    const CAppState* app = CAppState::Current();
    if (event->button() == Qt::LeftButton && GetIconRect().contains(event->position().toPoint()) &&
        app && app->GetUpdateResult() == CUpdateCheck::kNewer) {
        // The status line asks for it: with a newer version known the logo
        // leads to the download page, as the main dialog's does.
        OpenOrTell(this, QString::fromLatin1(kDownloadPageUrl));
        // Leaves the base class out, so the double click has no second effect.
        return;
    }
    CSkinDialog::mouseDoubleClickEvent(event);
}
