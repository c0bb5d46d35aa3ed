/*
 * Turns keys, the wheel, the mouse and menu choices into command ids, and runs them through one
 * table whose entries act on the font model, the preview settings or the main dialog. State
 * changes only ask for a repaint; painting then brings the cached texts up to date from the model
 * and draws the background, caption, sample and any passing message. The model belongs to the main
 * dialog, so code that uses it needs a host. Closing and re-reading the folder are requested from
 * the main dialog by registered messages.
 */
#include "fonts/ui/FontView.h"

#include "base/CursorHider.h"
#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/TextBlock.h"
#include "base/TextTrace.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/ResourceIcon.h"
#include "base/ui/UiUtils.h"
#include "browser/PhotoList.h"
#include "fonts/FontCommands.h"
#include "fonts/FontFolder.h"
#include "fonts/ui/FontTextDlg.h"
#include "fonts/ui/FontViewHost.h"
#include "options/FontDescription.h"
#include "options/OptionSettings.h"
#include "options/ui/FontChooser.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/AboutDlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <memory>

using namespace font_cmd;

// The background picture lives in this library's resources.
static QImage LoadBackground()
{
    // Q_INIT_RESOURCE registers resources that are linked in from a static library, and the static
    // local makes it run on the first call only. The macro cannot be used inside a namespace,
    // which is why this function stands outside the unnamed one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(fonts_ui);
        return true;
    }();
    Q_UNUSED(done);
    return QImage(QStringLiteral(":/backgrounds/270.png"));
}

namespace {

const QString kSizeIndexKey = QStringLiteral("FontSizeIndex");
const QString kFontEditInfoKey = QStringLiteral("FontEditInfo");
const QString kInstallFailed =
    QStringLiteral("安装字体失败！您可以按住Ctrl键用鼠标将当前字体拖进您的字体目录进行安装。"
                   "需要这样做吗？");
// A font file that does not load says so as an unreadable picture does.
const QString kLoadFailed = QStringLiteral("不支持的格式或图片被破坏：\n");
const QColor kRed(255, 0, 0);

// The cursor shown and kept while a menu or a dialog is open.
class CursorShownWhile
{
public:
    // The pair is tied to a scope, so the closing call is made on every way out of a handler,
    // early returns included.
    CursorShownWhile() { CCursorHider::Instance().Show(true, true, false); }
    ~CursorShownWhile() { CCursorHider::Instance().Show(true, false, false); }
};

} // namespace

// A null host is accepted: the window still paints its background and messages, while commands and
// model access are skipped. The size index from the profile needs no check here because the
// CFontPreview constructor replaces one that is out of range.
CFontView::CFontView(CFontViewHost* host)
    : QWidget(nullptr), m_main(host), m_mainObject(host ? host->GetHostWindow() : nullptr),
      m_preview(CProfile::GetInt(kSizeIndexKey, CFontPreview::kDefaultSizeIndex))
{
    setObjectName(QStringLiteral("fontView"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("字体浏览"));
    setWindowIcon(ProgramIcon());
    // Keys come as keys: no input method composes text here.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);

    InitLogFont(&m_messageFont, 42, QStringLiteral("黑体"), true, false, false, false);
    FontDescription info;
    COLORREF colour = 0;
    GetFileInfoFont(nullptr, &info, &colour);
    m_infoFont = FontFromDescription(info);
    m_background = LoadBackground();

    m_cursorTimer.setInterval(500);
    connect(&m_cursorTimer, &QTimer::timeout, this,
            [] { CCursorHider::Instance().AutoHide(true); });
    m_cursorTimer.start();
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_messageShown = false;
        // Only the area the message last covered is repainted; PaintMessage records it.
        update(m_messageRect);
    });
    CCursorHider::Instance().Show(true, false, false);
}

CFontView::~CFontView()
{
    // Only the size outlives the window; the four styles start switched off the next time.
    CProfile::WriteInt(kSizeIndexKey, m_preview.GetSizeIndex());
    CCursorHider::Instance().Show(true, false, false);
}

// Dereferences the host without a check, so callers make sure first that m_main is set, as
// OnCommand, ShowContextMenu, DragCurrentFile and paintEvent do.
CFontFolder& CFontView::Model() const
{
    return m_main->GetFontFolder();
}

void CFontView::ShowMessage(const QString& text, int durationMs)
{
    TraceText(text);
    m_messageText = text;
    m_messageShown = true;
    // The whole window is repainted because the new text's frame is not known until PaintMessage
    // has laid it out.
    update();
    // Starting a running timer restarts it, so a message that replaces another gets its own full
    // time. A negative duration counts as 0, which hides the message as soon as the event loop
    // gets to the timer.
    m_messageTimer.start(std::max(durationMs, 0));
}

// Keys ---------------------------------------------------------------------

bool CFontView::event(QEvent* event)
{
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
    // triggering a matching shortcut. KeyPress is taken here, ahead of QWidget::event, because
    // that would use Tab to move the focus before the command table could see it.
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key is the window's own.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (m_main && PreTranslateMessage(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool CFontView::PreTranslateMessage(QKeyEvent* event)
{
    // The decision is made outside the window: it gets the translated key and a lookup into the
    // command table, and only the resulting action is carried out here.
    const FontKeyDecision d =
        DecideFontKey(ViewerKeyInputFromQt(event->key(), event->modifiers()), &FindCommandByKey);
    switch (d.action) {
    case FontKeyAction::Consume:
        break;
    case FontKeyAction::Command:
        OnCommand(d.command);
        break;
    case FontKeyAction::Help:
        OnHelp();
        break;
    case FontKeyAction::ContextMenu:
        ShowContextMenu(QCursor::pos());
        break;
    case FontKeyAction::CloseProgram:
        CloseProgram();
        break;
    case FontKeyAction::Undefined:
        ShowMessage(QStringLiteral("错误：未定义该快捷键！"));
        break;
    }
    // Unassigned keys count as handled too, so with a host no key press goes on to QWidget.
    return true;
}

// Commands -----------------------------------------------------------------

std::span<const FontCommandRow> CFontView::CommandRows()
{
    using V = CFontView;
    // The table serves both the keys and the context menu, and its row order is the menu's order.
    // A null menu name keeps a row out of the menu while its keys still work, an empty one puts it
    // on the top level, and a null label makes a separator. For the moves, the second argument of
    // Navigate tells which end to report when the model refuses: true for the first font, false
    // for the last.
    constexpr unsigned C = accel::kCtrl;
    constexpr unsigned A = accel::kAlt;
    constexpr unsigned kNone = viewer_guard::kNone;
    // clang-format off
    static constexpr FontCommandRow kRows[] = {
        {ID_EXIT, "", "退出字体浏览", "Esc", {{vk::kEscape}}, kNone, [](V& v) { PostRegisteredMessage(v.m_mainObject, WM_VIEW_CLOSE); }},
        {ID_SHOW_MAIN, "", "显示主界面", "Enter", {{vk::kReturn}}, kNone, [](V& v) { v.OnShowMain(); }},
        {ID_REFRESH, "", "刷新", "F5", {{vk::Fn(5)}}, kNone, [](V& v) { SendRegisteredMessage(v.m_mainObject, WM_VIEW_REFRESH, 1, 0); }},
        {0, "", nullptr, nullptr, {}, kNone, nullptr},
        {ID_FIRST, "", "首页", "Home", {{vk::kHome}}, kNone, [](V& v) { v.Navigate(v.Model().First(), true); }},
        {ID_LAST, "", "末页", "End", {{vk::kEnd}}, kNone, [](V& v) { v.Navigate(v.Model().Last(), false); }},
        {ID_PREV, "", "上一张", "PgUp", {{vk::kPrior}, {vk::kLeft}, {vk::kUp}}, kNone, [](V& v) { v.Navigate(v.Model().Prev(), true); }},
        {ID_NEXT, "", "下一张", "PgDn", {{vk::kNext}, {vk::kRight}, {vk::kDown}}, kNone, [](V& v) { v.Navigate(v.Model().Next(), false); }},
        // A tenth of the fonts back or on: keys and the wheel only.
        {ID_BACK_TENTH, nullptr, "", "", {{vk::kPrior, C}, {vk::kLeft, C}, {vk::kUp, C}}, kNone, [](V& v) { v.Navigate(v.Model().BackTenth(), true); }},
        {ID_FORWARD_TENTH, nullptr, "", "", {{vk::kNext, C}, {vk::kRight, C}, {vk::kDown, C}}, kNone, [](V& v) { v.Navigate(v.Model().ForwardTenth(), false); }},
        {0, "", nullptr, nullptr, {}, kNone, nullptr},
        // The + and - keys are the key map's.
        {ID_ZOOM_IN, "", "放大", "+", {}, kNone, [](V& v) { if (v.m_preview.Enlarge()) v.update(); }},
        {ID_ZOOM_OUT, "", "缩小", "-", {}, kNone, [](V& v) { if (v.m_preview.Shrink()) v.update(); }},
        {ID_RESTORE, "", "恢复", "Back", {{vk::kBack}, {vk::kTab}}, kNone, [](V& v) { v.m_preview.Restore(); v.update(); }},
        {ID_BOLD, kFontFormatMenu, "加粗", "Ctrl+B", {{'B', C}}, kNone, [](V& v) { v.ToggleStyle(&CFontPreview::bold); }},
        {ID_ITALIC, kFontFormatMenu, "倾斜", "Ctrl+I", {{'I', C}}, kNone, [](V& v) { v.ToggleStyle(&CFontPreview::italic); }},
        {ID_UNDERLINE, kFontFormatMenu, "下划线", "Ctrl+U", {{'U', C}}, kNone, [](V& v) { v.ToggleStyle(&CFontPreview::underline); }},
        {ID_STRIKEOUT, kFontFormatMenu, "删除线", "Ctrl+S", {{'S', C}}, kNone, [](V& v) { v.ToggleStyle(&CFontPreview::strikeout); }},
        {0, kFontFormatMenu, nullptr, nullptr, {}, kNone, nullptr},
        {ID_STANDARD_TEXT, kFontFormatMenu, "标准字符集", "Ctrl+F", {{'F', C}}, kNone, [](V& v) { v.m_preview.ToggleCustomText(CProfile::GetString(kFontEditInfoKey)); v.update(); }},
        {ID_SET_TEXT, kFontFormatMenu, "设置显示字符...", "F2", {{vk::Fn(2)}}, kNone, [](V& v) { v.OnSetText(); }},
        {0, "", nullptr, nullptr, {}, kNone, nullptr},
        {ID_SWITCH_PICTURES, "", "切换到图片", "Ctrl+Tab", {{vk::kTab, C}}, kNone, [](V& v) { v.OnSwitchPictures(); }},
        {ID_INSTALL, "", "安装字体", "Alt+I", {{'I', A}}, kNone, [](V& v) { v.OnInstall(); }},
    };
    // clang-format on
    return kRows;
}

int CFontView::FindCommandByKey(ViewerKeyChord chord)
{
    return FindCommandRowByKey(CommandRows(), chord);
}

void CFontView::OnCommand(int id)
{
    if (!m_main)
        return;
    // An id without a row, or a row without a handler such as a separator, does nothing.
    if (const FontCommandRow* row = FindCommandRow(CommandRows(), id); row && row->run)
        row->run(*this);
}

void CFontView::OnShowMain()
{
    if (m_main->GetShowState() == CViewerHost::SW_SHOW)
        m_main->ShowDialog(CViewerHost::SW_HIDE);
    m_main->ShowDialog(CViewerHost::SW_SHOW);
    // Showing a window need not bring it in front of this one or give it the keyboard, so both are
    // asked for. When activation passes over, changeEvent marks this window inactive.
    m_main->GetHostWindow()->raise();
    m_main->GetHostWindow()->activateWindow();
}

// The pointer to member lets the four style commands share this one toggle.
void CFontView::ToggleStyle(bool CFontPreview::*style)
{
    m_preview.*style = !(m_preview.*style);
    update();
}

void CFontView::Navigate(bool moved, bool backward)
{
    if (!moved)
        ShowMessage(backward ? QStringLiteral("第一种字体") : QStringLiteral("最后一种字体"));
    // The repaint is needed even when the move was refused: a tenth step past an end still changes
    // the position. With 30 fonts the step is 3, so from index 28 the model goes to 29 and returns
    // false, and both the message and the new font must appear.
    update();
}

void CFontView::OnSetText()
{
    CursorShownWhile shown;
    CFontTextDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog's accept has already stored the text, so it is read back from the profile. This
    // also switches the sample to the user's text if the standard one was showing.
    m_preview.ReadCustomText(CProfile::GetString(kFontEditInfoKey));
    update();
}

void CFontView::OnSwitchPictures()
{
    if (m_main->GetPhotoList().GetCount() > 0)
        m_main->OpenPhotoView();
    else
        ShowMessage(QStringLiteral("本目录中没有可以显示的图片"));
}

void CFontView::OnInstall()
{
    CFontFolder& model = Model();
    // Tested before Install so that a font already in place gets its own message rather than the
    // failure question.
    if (!model.IsNotInstalled()) {
        ShowMessage(QStringLiteral("本字体已安装！"));
        return;
    }
    if (model.Install()) {
        ShowMessage(QStringLiteral("安装字体成功！"));
        update();
        return;
    }
    CursorShownWhile shown;
    if (ShowNotice(this, kInstallFailed, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // The user drags the font in there.
        const QString folder = GetFontsFolder();
        // The user's font folder may not exist yet, and the file manager needs a folder to open.
        QDir().mkpath(folder);
        QDesktopServices::openUrl(platform::FileUrl(folder));
    }
}

void CFontView::OnHelp()
{
    CursorShownWhile shown;
    CAboutDlg dialog(2, this);
    dialog.DoModal();
}

// The context menu ---------------------------------------------------------

QMenu* CFontView::BuildContextMenu()
{
    // The menu is built anew for each showing, so check marks, enabled items and labels match the
    // state at that moment.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fontViewMenu"));
    QMenu* format = nullptr;
    const CFontFolder& model = Model();
    for (const FontCommandRow& command : CommandRows()) {
        if (!command.menu)
            continue;
        const bool inFormat = QLatin1String(command.menu) == QLatin1String(kFontFormatMenu);
        // The submenu is created at the first row that belongs to it, which fixes its place among
        // the top-level items; later rows of that group reuse it.
        if (inFormat && !format)
            format = menu->addMenu(QString::fromUtf8(kFontFormatMenu));
        QMenu* into = inFormat ? format : menu;
        if (!command.label) {
            into->addSeparator();
            continue;
        }
        // While the standard text shows, the item offers the user's own.
        const bool offersOwnText = command.id == ID_STANDARD_TEXT && !m_preview.HasCustomText();
        // The same command toggles both ways, so its label has to name the text the user would
        // switch to.
        QAction* action = into->addAction(offersOwnText ? QStringLiteral("自定义字符    Ctrl+F")
                                                        : CommandMenuText(command));
        action->setData(command.id);
        switch (command.id) {
        case ID_BOLD:
        case ID_ITALIC:
        case ID_UNDERLINE:
        case ID_STRIKEOUT: {
            const bool on = command.id == ID_BOLD        ? m_preview.bold
                            : command.id == ID_ITALIC    ? m_preview.italic
                            : command.id == ID_UNDERLINE ? m_preview.underline
                                                         : m_preview.strikeout;
            action->setCheckable(true);
            action->setChecked(on);
            break;
        }
        case ID_SWITCH_PICTURES:
            action->setEnabled(m_main->GetPhotoList().GetCount() > 0);
            break;
        case ID_INSTALL:
            action->setEnabled(model.IsNotInstalled());
            break;
        default:
            break;
        }
        const int id = command.id;
        // Menu choices take the same path as keys. The id is captured by value because the lambda
        // runs after this loop has ended.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

void CFontView::ShowContextMenu(const QPoint& globalPos)
{
    if (!m_main)
        return;
    CursorShownWhile shown;
    // The pointer deletes the menu when the function ends; otherwise, as a child of the window, it
    // would stay until the window is destroyed. Declared after the cursor guard, it goes first.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(globalPos);
}

// Mouse, activation, drops -------------------------------------------------

void CFontView::changeEvent(QEvent* event)
{
    // A window on its way out leaves the main dialog alone.
    if (event->type() == QEvent::ActivationChange && m_main && isVisible()) {
        // Only one of the two windows is meant to be in front: gaining activation hides the main
        // dialog. While inactive, the flag keeps UpdateTexts from asking for a refresh when the
        // current file is missing.
        if (isActiveWindow()) {
            m_inactive = false;
            CCursorHider::Instance().Show(true, false, false);
            m_main->ShowDialog(CViewerHost::SW_HIDE);
        } else {
            m_inactive = true;
            CCursorHider::Instance().Show(true, true, false);
        }
    }
    QWidget::changeEvent(event);
}

void CFontView::CloseProgram()
{
    QPointer<QWidget> main(m_main->GetHostWindow());
    // The call is queued so that the main dialog is not closed from inside this window's own key
    // or close handler. With this window as the context, the call is dropped if the window is
    // destroyed first, and the QPointer covers the main dialog having gone by then.
    QMetaObject::invokeMethod(
        this,
        [main] {
            if (main)
                main->close();
        },
        Qt::QueuedConnection);
}

void CFontView::closeEvent(QCloseEvent* event)
{
    // The window manager's close (its Alt+F4) is the window's own Alt+F4:
    // the program ends, as it does from the picture viewer.
    if (event->spontaneous() && m_main) {
        // A spontaneous close comes from the window system. Ignoring it leaves this window open
        // until the main dialog's close deals with the program.
        event->ignore();
        CloseProgram();
        return;
    }
    // Closed by the program: through the main dialog, which shows itself again.
    event->accept();
    PostRegisteredMessage(m_mainObject, WM_VIEW_CLOSE);
}

void CFontView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        DragCurrentFile();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CFontView::DragCurrentFile()
{
    QString path;
    // There is no path for the installed fonts or an empty list, so nothing is dragged then.
    if (!m_main || !Model().GetCurrentPath(path))
        return;
    {
        // The inner scope ends the cursor guard before the folder is read again.
        CursorShownWhile shown;
        auto* mime = new QMimeData;
        // The address keeps the name's bytes, so a name that is not UTF-8 drops as that file.
        mime->setUrls({platform::FileUrl(path)});
        QDrag drag(this);
        // The drag object takes ownership of the MIME data, so it is not deleted here.
        drag.setMimeData(mime);
        // The call returns only when the drag is over. Copy is the default action, but the target
        // may choose a move; the check that follows looks for the file itself rather than relying
        // on the action returned.
        drag.exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }
    // Moved away: the folder is read again.
    if (!QFileInfo::exists(path))
        OnCommand(ID_REFRESH);
}

void CFontView::mouseReleaseEvent(QMouseEvent* event)
{
    unsetCursor();
    CCursorHider::Instance().Show(true, false, false);
    QWidget::mouseReleaseEvent(event);
}

void CFontView::mouseMoveEvent(QMouseEvent* event)
{
    CCursorHider::Instance().AutoHide(false);
    QWidget::mouseMoveEvent(event);
}

void CFontView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll has no vertical part and is left for others to handle.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Only the sign counts: a delta of 120 and one of 240 both move a single step, back when
    // positive and forward when negative.
    if (delta > 0)
        OnCommand(ctrl ? ID_BACK_TENTH : ID_PREV);
    else
        OnCommand(ctrl ? ID_FORWARD_TENTH : ID_NEXT);
    event->accept();
}

void CFontView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag was accepted on entry, so drags without URLs never
    // reach dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CFontView::dropEvent(QDropEvent* event)
{
    const QStringList paths = DroppedLocalFiles(event->mimeData());
    event->acceptProposedAction();
    if (m_main)
        m_main->OpenDroppedFiles(paths);
}

// Painting -----------------------------------------------------------------

void CFontView::UpdateTexts()
{
    // Runs at the start of painting and leaves its results in members that the paint methods read.
    // With an empty model neither branch below applies, and the previous texts stay.
    CFontFolder& model = Model();
    if (!m_inactive && model.HoldsFonts() && !model.CurrentFileExists()) {
        // The main dialog reads the folder again; the texts stay till then.
        if (!m_refreshAsked) {
            // Repaints can come many times before the main dialog answers; the flag limits them to
            // one posted request until a later paint gets past this check.
            m_refreshAsked = true;
            PostRegisteredMessage(m_mainObject, WM_VIEW_REFRESH, 0, 0);
        }
        return;
    }
    m_refreshAsked = false;
    const QString sizeText = m_preview.SizeText();
    QString family;
    // Asking for the name loads the font on its first showing, so a file is opened only when it is
    // about to be drawn.
    if (model.GetFamilyName(family)) {
        m_family = family;
        m_failedText.clear();
        m_infoLine = CFontPreview::InfoLine(model.GetIndex(), model.GetCount(), family, sizeText);
    } else if (model.HoldsFonts()) {
        const QString name = model.GetFileName(model.GetIndex());
        // Family and failure text exclude each other: each branch fills one and clears the other,
        // and PaintSample relies on that to choose what to draw.
        m_family.clear();
        m_failedText = kLoadFailed + name;
        m_infoLine = CFontPreview::InfoLine(model.GetIndex(), model.GetCount(), name, sizeText);
    }
    // Compared with the last traced line so that plain repaints do not fill the trace with copies.
    if (m_infoLine != m_tracedInfoLine) {
        TraceText(m_infoLine);
        m_tracedInfoLine = m_infoLine;
    }
}

void CFontView::PaintInfoLine(QPainter& painter)
{
    if (m_infoLine.isEmpty())
        return;
    CTextBlock block(m_infoLine);
    block.SetFont(m_infoFont);
    block.SetColor(Qt::white);
    block.Layout(&painter, rect(), 85, 0, height() * 2 / 100, QStringLiteral("；"));
    const int blockHeight = int(block.Lines().size()) * block.LineHeight();
    const QRect frame = block.GetFrameRect();
    // The dark strip goes down before the text and reaches 10 pixels above it and 5 below. In a
    // window 1000 wide and 800 high with a block 40 high, the strip starts at (25, 730) and is 55
    // high, while the text starts at (50, 740).
    painter.fillRect(
        QRect(width() * 25 / 1000, height() - blockHeight - 30, frame.width(), blockHeight + 15),
        QColor(0, 0, 0, 100));
    block.DrawAtPoint(&painter, width() * 5 / 100, height() - blockHeight - 20, Qt::AlignLeft,
                      false);
}

void CFontView::PaintSample(QPainter& painter)
{
    if (!m_failedText.isEmpty()) {
        CTextBlock block(m_failedText);
        block.SetFont(m_messageFont);
        block.SetColor(Qt::black);
        block.Layout(&painter, rect(), 99, 2, 2);
        block.Draw(&painter, 5, Qt::AlignHCenter);
        m_drawnText = m_failedText;
        return;
    }
    // No font has been named yet, so only the background shows.
    if (m_family.isEmpty())
        return;
    QFont font;
    InitLogFont(&font, m_preview.GetSize(), m_family, m_preview.bold, m_preview.italic,
                m_preview.underline, m_preview.strikeout);
    // Unstyled, the sample shows the file's own face (a family's bold file
    // in bold, its italic file in italic).
    const QString style = Model().GetStyleName();
    // In Qt a style name takes precedence over weight and slant when a font is matched, so setting
    // it while the user has bold or italic on would hide that choice.
    if (!m_preview.IsStyled() && !style.isEmpty())
        font.setStyleName(style);
    m_sampleFont = font;
    m_drawnText = m_preview.SampleText(m_family);
    CTextBlock block(m_drawnText);
    block.SetFont(font);
    block.SetColor(Qt::black);
    block.Layout(&painter, rect(), 90, 0, 0);
    block.Draw(&painter, 5, Qt::AlignHCenter);
}

void CFontView::PaintMessage(QPainter& painter)
{
    CTextBlock block(m_messageText);
    block.SetFont(m_messageFont);
    block.SetColor(kRed);
    block.Layout(&painter, rect(), 90, 0, 0);
    block.Draw(&painter, 5, Qt::AlignHCenter);
    // Kept for the message timer, which repaints just this frame when the message expires.
    m_messageRect = block.GetFrameRect();
}

void CFontView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
    else
        painter.fillRect(rect(), Qt::white);
    if (m_main) {
        // Must come before the two paint calls, which draw from the members it sets.
        UpdateTexts();
        PaintInfoLine(painter);
        PaintSample(painter);
    }
    // Drawn last so that the message lies over the sample, and without a host too.
    if (m_messageShown)
        PaintMessage(painter);
    ++m_paintCount;
}
