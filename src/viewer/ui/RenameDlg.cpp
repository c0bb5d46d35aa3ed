/*
 * Runs the rename dialog: it turns a form of date, number, summary and detail into a new name for
 * one picture, or into a batch job over a photo list. The form object m_form holds the values.
 * Handlers write edits into it, and ShowFields and ApplyEnables copy its state back to the
 * widgets, with m_updating blocking the echo. OnOK picks one of three jobs (text replacement, one
 * picture, folder job) and closes the dialog when that job returns true. The reference previews
 * keep a pair of neighbouring list positions together with their file names, so the pair can be
 * found again after the list changes.
 */
#include "viewer/ui/RenameDlg.h"

#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ui/DlgItem.h"
#include "base/ui/FlatProgressCtrl.h"
#include "base/ui/MessageDlg.h"
#include "batch/PhotoFileOps.h"
#include "batch/RenameRules.h"
#include "batch/ui/BarProgress.h"
#include "batch/ui/FileConflictDlg.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "platform/Beep.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/JumpDlg.h"
#include "viewer/ui/PictureBox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <vector>

namespace {

// Handing out a reference to the function's static lets SetClockForTests replace the clock that
// Now reads.
std::function<COleDateTime()>& Clock()
{
    static std::function<COleDateTime()> clock;
    return clock;
}

// An empty clock function tests as false, and the system time is used then.
COleDateTime Now()
{
    return Clock() ? Clock()() : COleDateTime::GetCurrentTime();
}

// Fixed height of the preview area and the difference between the collapsed and the expanded
// dialog height. The frames get at least 220 - 70 = 150 of it, which leaves 70 for the names and
// the two buttons.
constexpr int kPreviewHeight = 220;
// Gap on each side between a frame and the picture box in it: a frame of 240 x 150 gives a box of
// 232 x 142.
constexpr int kPreviewInset = 4;

// The owner of the one-picture rename: errors go to the program's message
// box; a name another file holds is shown in the file-conflict dialog in
// its automatic-rename mode, which offers the next free name or no rename.
class CRenameOwner final : public IFileOpsOwner
{
public:
    explicit CRenameOwner(QWidget* dialog) : m_dialog(dialog) {}
    // Without autoRename the answer is to skip, and no dialog opens. The policy and the last
    // string are left as the caller set them.
    ConflictAnswer AskConflict(const QString& source, const QString& target, ConflictPolicy*,
                               bool autoRename, QString*) override
    {
        if (!autoRename)
            return kConflictSkip;
        CFileConflictDlg conflict(m_dialog, source, target, nullptr, true);
        conflict.DoModal();
        return conflict.GetAnswer();
    }
    // The interface passes the caption first, while ShowMessageDlg takes the text first, so the
    // two change places here.
    void ShowError(const QString& caption, const QString& text) override
    {
        ShowMessageDlg(m_dialog, text, caption, MB_ICONINFORMATION);
    }

private:
    // Parent for the message boxes, not owned. RenameCurrent keeps this object on its stack, so it
    // does not outlive the dialog.
    QWidget* m_dialog;
};

// Drops the time of day. A date that is not valid becomes today, so the date field gets a real
// date to show.
QDate ToQDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return QDate::currentDate();
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

// Gives the widget its dialog id and returns the same pointer with its own type, so creating,
// numbering and storing fit in one expression.
template <typename T> T* Numbered(T* widget, int id, const char* name)
{
    SetDlgItemId(widget, id, QString::fromLatin1(name));
    return widget;
}

} // namespace

// The clock is shared by the whole process and is read once, while a dialog is being constructed,
// so it has to be set before that. An empty function brings the system time back.
void CRenameDlg::SetClockForTests(std::function<COleDateTime()> clock)
{
    Clock() = std::move(clock);
}

// The order matters: the controls must exist before OnInitDialog fills them, and the form must be
// open before a handler can write to it.
CRenameDlg::CRenameDlg(QWidget* parent, CPhotoList* list, bool formatted, const QString& folder,
                       const QString& title, const QString& ext,
                       std::optional<COleDateTime> shootingTime)
    : CSkinDialog(kRenameTemplate, parent), m_list(list)
{
    SetTitle(QStringLiteral("Orvanta 重命名"));
    BuildControls();
    CRenameForm::Picture picture;
    picture.folder = folder;
    picture.title = title;
    // The extension comes without its dot; OnInitDialog puts the dot back when it builds the file
    // name.
    picture.ext = ext;
    picture.raw = IsRawFileName(ext);
    picture.shootingTime = shootingTime;
    OnInitDialog(picture, formatted);
    // Connected after the first fill, so setting the opening values runs none of these handlers.
    ConnectHandlers();
    // Typing does not refresh the previews at once. This tick picks the change up within about a
    // second, and RefreshPreviews returns early when the key has not changed.
    m_previewTimer.setInterval(1000);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { RefreshPreviews(); });
    m_previewTimer.start();
}

CRenameDlg::~CRenameDlg() = default;

// Creates the widgets and lays them out, without values or handlers. They are children of the
// dialog or of the preview area, so Qt deletes them with it.
void CRenameDlg::BuildControls()
{
    m_formatted = Numbered(new QCheckBox(QStringLiteral("格式化命名(&F)"), this),
                           kIdRenameFormatted, "Formatted");
    m_useDate = Numbered(new QCheckBox(this), kIdRenameUseDate, "UseDate");
    m_date = Numbered(new QDateEdit(this), kIdRenameDate, "Date");
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_number = Numbered(new QSpinBox(this), kIdRenameNumber, "Number");
    // ShowFields clamps the form's number to the same upper limit; change both together.
    m_number->setRange(0, 9999);
    m_number->setAccelerated(true);
    m_number->setMinimumWidth(70);
    m_manual =
        Numbered(new QRadioButton(QStringLiteral("手工设置时间"), this), kIdRenameManual, "Manual");
    m_shooting = Numbered(new QRadioButton(QStringLiteral("数码Exif时间"), this), kIdRenameShooting,
                          "Shooting");
    // Radio buttons with the same parent exclude one another unless they are grouped. Without the
    // two groups, choosing a precision would clear the choice between manual and Exif time.
    auto* timeGroup = new QButtonGroup(this);
    timeGroup->addButton(m_manual);
    timeGroup->addButton(m_shooting);
    m_year = Numbered(new QRadioButton(QStringLiteral("年"), this), kIdRenameYear, "Year");
    m_month = Numbered(new QRadioButton(QStringLiteral("月"), this), kIdRenameMonth, "Month");
    m_day = Numbered(new QRadioButton(QStringLiteral("日"), this), kIdRenameDay, "Day");
    auto* precisionGroup = new QButtonGroup(this);
    for (QRadioButton* r : {m_year, m_month, m_day})
        precisionGroup->addButton(r);
    m_useSummary =
        Numbered(new QCheckBox(QStringLiteral("概要："), this), kIdRenameUseSummary, "UseSummary");
    m_summary = Numbered(new QLineEdit(this), kIdRenameSummary, "Summary");
    // Wide enough for a caption and for the two previews side by side.
    m_summary->setMinimumWidth(400);
    m_useDetail =
        Numbered(new QCheckBox(QStringLiteral("详细："), this), kIdRenameUseDetail, "UseDetail");
    m_detail = Numbered(new QPlainTextEdit(this), kIdRenameDetail, "Detail");
    // Tab moves on to the next field instead of putting a tab character into the name.
    m_detail->setTabChangesFocus(true);
    m_detail->setFixedHeight(48);
    m_wrongMode = Numbered(new QCheckBox(QStringLiteral("错误文字替换"), this), kIdRenameWrongMode,
                           "WrongMode");
    m_wrong = Numbered(new QLineEdit(this), kIdRenameWrong, "Wrong");
    m_replacement = Numbered(new QLineEdit(this), kIdRenameReplacement, "Replacement");
    m_reference =
        Numbered(new QCheckBox(QStringLiteral("参考 >"), this), kIdRenameReference, "Reference");
    m_reset = Numbered(new QPushButton(QStringLiteral("重置"), this), kIdRenameReset, "Reset");
    m_ok = Numbered(new QPushButton(QStringLiteral("确定"), this), IDOK, "IDOK");
    m_cancel = Numbered(new QPushButton(QStringLiteral("取消"), this), IDCANCEL, "IDCANCEL");
    m_ok->setDefault(true);
    // Push buttons in a dialog become the default when they get the focus. With that turned off,
    // Enter stays with OK.
    for (QPushButton* b : {m_reset, m_cancel})
        b->setAutoDefault(false);
    const auto scope = CreateScopeRadios(this);
    QWidget* progress = CreateProgressPlaceholder(this);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_formatted);
    dateRow->addSpacing(12);
    dateRow->addWidget(m_useDate);
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(new QLabel(QStringLiteral("+"), this));
    dateRow->addWidget(m_number);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_manual);
    timeRow->addWidget(m_shooting);
    timeRow->addStretch(1);
    timeRow->addWidget(m_year);
    timeRow->addWidget(m_month);
    timeRow->addWidget(m_day);
    auto* texts = new QGridLayout;
    texts->addWidget(m_useSummary, 0, 0);
    texts->addWidget(m_summary, 0, 1);
    texts->addWidget(m_useDetail, 1, 0, Qt::AlignTop);
    texts->addWidget(m_detail, 1, 1);
    auto* scopeColumn = new QVBoxLayout;
    for (QRadioButton* r : scope)
        scopeColumn->addWidget(r);
    auto* wrongRow = new QHBoxLayout;
    wrongRow->addWidget(m_wrongMode);
    wrongRow->addWidget(m_wrong, 1);
    wrongRow->addWidget(new QLabel(QStringLiteral("→"), this));
    wrongRow->addWidget(m_replacement, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_reference);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    // A widget of its own for the frames, names and arrow buttons, so that showing or hiding it
    // takes them along in one call.
    m_previewArea = new QWidget(this);
    m_frame1 = Numbered(new QLabel(m_previewArea), kIdRenameFrame1, "Frame1");
    m_frame2 = Numbered(new QLabel(m_previewArea), kIdRenameFrame2, "Frame2");
    for (QLabel* frame : {m_frame1, m_frame2}) {
        frame->setFrameShape(QFrame::Box);
        frame->setMinimumHeight(kPreviewHeight - 70);
    }
    m_info1 = Numbered(new QLabel(m_previewArea), kIdRenameInfo1, "Info1");
    m_info2 = Numbered(new QLabel(m_previewArea), kIdRenameInfo2, "Info2");
    for (QLabel* info : {m_info1, m_info2}) {
        // File names are shown literally; automatic format detection could read one with angle
        // brackets as rich text.
        info->setTextFormat(Qt::PlainText);
        info->setAlignment(Qt::AlignCenter);
        info->setWordWrap(true);
        // Together with word wrap this keeps a long file name from widening its column and,
        // through the layout, the dialog.
        info->setMinimumWidth(1);
    }
    m_prev = Numbered(new QPushButton(QStringLiteral("<<---  向前"), m_previewArea), kIdRenamePrev,
                      "Prev");
    m_next = Numbered(new QPushButton(QStringLiteral("向后   --->>"), m_previewArea), kIdRenameNext,
                      "Next");
    for (QPushButton* b : {m_prev, m_next})
        b->setAutoDefault(false);
    auto* previews = new QGridLayout(m_previewArea);
    previews->setContentsMargins(0, 0, 0, 0);
    previews->addWidget(m_frame1, 0, 0);
    previews->addWidget(m_frame2, 0, 1);
    previews->addWidget(m_info1, 1, 0);
    previews->addWidget(m_info2, 1, 1);
    previews->addWidget(m_prev, 2, 0);
    previews->addWidget(m_next, 2, 1);
    m_previewArea->setFixedHeight(kPreviewHeight);
    m_previewArea->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addLayout(dateRow);
    column->addLayout(timeRow);
    column->addLayout(texts);
    column->addLayout(scopeColumn);
    column->addLayout(wrongRow);
    column->addWidget(progress);
    column->addLayout(buttons);
    column->addWidget(m_previewArea);
    // The dialog's size follows the layout, so it grows when the preview area is shown and shrinks
    // when it is hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);

    for (QWidget* edit : {static_cast<QWidget*>(m_summary), static_cast<QWidget*>(m_detail),
                          static_cast<QWidget*>(m_wrong), static_cast<QWidget*>(m_replacement)})
        edit->installEventFilter(this);
    // A text edit gets its mouse events on the viewport, so the filter on the edit itself would
    // miss the clicks.
    m_detail->viewport()->installEventFilter(this);
}

// The scope radios are set first because opening the form reads GetScope(). Without a list the
// scope state keeps its defaults.
void CRenameDlg::OnInitDialog(const CRenameForm::Picture& picture, bool formatted)
{
    ScopeState state;
    if (m_list) {
        state.pictureCount = m_list->GetCount();
        state.selectedCount = m_list->GetSelectedCount();
        state.currentFileName = picture.title + QLatin1Char('.') + picture.ext;
        state.currentMarked = m_list->GetMark(m_list->GetCurrent()) != 0;
    }
    InitScope(state, 0);
    // ShowFields does not write these two boxes, so their opening state is set here.
    m_useSummary->setChecked(true);
    m_useDetail->setChecked(true);
    m_form.Open(picture, formatted, GetScope(), Now());
    ShowFields();
    m_collapsedHeight = sizeHint().height();
    m_expandedHeight = m_collapsedHeight + kPreviewHeight;
    // With the detail cleared the user starts in the summary. Otherwise the whole detail is
    // selected, so typing replaces it.
    if (m_form.DetailCleared()) {
        m_summary->setFocus();
    } else {
        m_detail->setFocus();
        m_detail->selectAll();
    }
}

// 1 is year, 2 is month and any other value is day, so the result can be used without a null test.
// ConnectHandlers uses the same numbers.
QRadioButton* CRenameDlg::PrecisionRadio(int precision) const
{
    switch (precision) {
    case 1:
        return m_year;
    case 2:
        return m_month;
    default:
        return m_day;
    }
}

// Null when the control with this id is not a check box.
QCheckBox* CRenameDlg::Check(int id) const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(id));
}

// Copies the form into the widgets, then updates what is enabled. While m_updating is set, the
// date, number and text handlers ignore the change signals this causes; the check boxes and radios
// need no such guard because setChecked does not emit clicked.
void CRenameDlg::ShowFields()
{
    m_updating = true;
    m_formatted->setChecked(m_form.Formatted());
    m_useDate->setChecked(m_form.UseDate());
    m_date->setDate(ToQDate(m_form.Date()));
    // The form may hold more than the field can show: 12000 appears as 9999, and the form keeps
    // 12000 because the write-back is blocked.
    m_number->setValue(int(std::min(m_form.Sequence(), 9999u)));
    // Setting equal text again would still move the cursor and drop the undo history.
    if (m_summary->text() != m_form.Summary())
        m_summary->setText(m_form.Summary());
    if (m_detail->toPlainText() != m_form.Detail())
        m_detail->setPlainText(m_form.Detail());
    (m_form.DateChoice() == 0 ? m_manual : m_shooting)->setChecked(true);
    PrecisionRadio(m_form.Precision())->setChecked(true);
    m_reference->setChecked(m_form.Reference());
    m_wrongMode->setChecked(m_form.WrongTextMode());
    m_updating = false;
    ApplyEnables();
}

// Applies what the form allows: enabled states, the label of the Exif radio and whether the
// previews show. It changes no field values, so handlers that affect only availability call it
// alone.
void CRenameDlg::ApplyEnables()
{
    const RenameEnables e = m_form.Enables();
    m_formatted->setEnabled(e.formattedCheck);
    m_useDate->setEnabled(e.useDateCheck);
    m_summary->setEnabled(e.summary);
    m_detail->setEnabled(e.detail);
    m_number->setEnabled(e.number);
    m_date->setEnabled(e.datePicker);
    m_reference->setEnabled(e.reference);
    m_manual->setEnabled(e.timeRadios);
    m_shooting->setEnabled(e.timeRadios);
    m_shooting->setText(e.shootingLabel);
    for (QRadioButton* r : {m_year, m_month, m_day})
        r->setEnabled(e.precisionRadios);
    m_wrong->setEnabled(e.wrongTexts);
    m_replacement->setEnabled(e.wrongTexts);
    m_prev->setEnabled(e.previews);
    m_next->setEnabled(e.previews);
    // Read before setVisible, since the change from hidden to shown is what starts the first
    // refresh.
    const bool wasShown = m_previewArea->isVisible();
    m_previewArea->setVisible(e.previews);
    // The first refresh waits for the layout to give the frames their size.
    if (e.previews && !wasShown)
        QTimer::singleShot(0, this, [this] { RefreshPreviews(true); });
}

// Buttons use clicked, which only a user action emits. The date, number and text signals also fire
// when the program sets a value, so those handlers test m_updating.
void CRenameDlg::ConnectHandlers()
{
    connect(m_formatted, &QCheckBox::clicked, this, [this] { OnFormattedToggled(); });
    connect(m_useDate, &QCheckBox::clicked, this, [this](bool on) {
        m_form.SetUseDate(on);
        ShowFields();
    });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (m_updating)
            return;
        // The form gets the chosen day at midnight.
        const COleDateTime date(d.year(), d.month(), d.day(), 0, 0, 0);
        m_form.SetDate(date);
        ShowFields();
    });
    // The field already shows the typed value, so only the form is told; the same holds for the
    // two text fields below.
    connect(m_number, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_updating)
            m_form.EditSequence(unsigned(value));
    });
    connect(m_summary, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_updating)
            m_form.EditSummary(text);
    });
    connect(m_detail, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            m_form.EditDetail(m_detail->toPlainText());
    });
    connect(m_manual, &QRadioButton::clicked, this, [this] { OnTimeChoice(0); });
    connect(m_shooting, &QRadioButton::clicked, this, [this] { OnTimeChoice(1); });
    const std::pair<QRadioButton*, int> precisions[] = {{m_year, 1}, {m_month, 2}, {m_day, 3}};
    for (const auto& [radio, precision] : precisions) {
        // The number is copied under a new name because C++17 does not let a lambda capture a
        // structured binding directly.
        connect(radio, &QRadioButton::clicked, this, [this, p = precision] {
            m_form.SetPrecision(p);
            ShowFields();
        });
    }
    connect(m_useSummary, &QCheckBox::clicked, this, [this](bool on) {
        m_form.SetUseSummary(on);
        ApplyEnables();
    });
    connect(m_useDetail, &QCheckBox::clicked, this, [this](bool on) {
        m_form.SetUseDetail(on);
        ApplyEnables();
    });
    connect(m_reference, &QCheckBox::clicked, this, [this](bool on) {
        m_form.SetReference(on);
        ApplyEnables();
    });
    connect(m_wrongMode, &QCheckBox::clicked, this, [this](bool on) {
        m_form.SetWrongTextMode(on);
        ShowFields();
    });
    // CreateScopeRadios made these buttons and no member keeps them, so they are looked up by id;
    // an id without a button is skipped.
    for (int id : {kIdScopeCurrent, kIdScopeSelected, kIdScopeAll}) {
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(radio, &QAbstractButton::clicked, this, [this] { OnScopeClicked(); });
    }
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_form.Reset();
        ShowFields();
    });
    connect(m_prev, &QPushButton::clicked, this, [this] { MoveNeighbours(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { MoveNeighbours(true); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, &CRenameDlg::reject);
}

// When ChooseDate returns true, the user is told that the picture has no Exif time. ShowFields
// then sets the radios from the form's choice, whichever one was clicked.
void CRenameDlg::OnTimeChoice(int choice)
{
    if (m_form.ChooseDate(choice))
        ShowNotice(this, QStringLiteral("本图片不存在Exif信息，只能手工指定图片时间！"),
                   MB_ICONEXCLAMATION);
    ShowFields();
}

void CRenameDlg::OnScopeClicked()
{
    ResetProgress();
    if (m_form.WrongTextMode()) {
        m_form.SetScope(GetScope());
        // Set again after the scope, so the replacement mode holds for the new scope. The short
        // path through ApplyEnables leaves the field contents alone.
        m_form.SetWrongTextMode(true);
        ApplyEnables();
        return;
    }
    m_form.SetScope(GetScope());
    ShowFields();
}

void CRenameDlg::OnFormattedToggled()
{
    // Read from the box rather than from the signal's argument, so that ToggleFormattedByKey can
    // share this handler.
    m_form.SetFormatted(m_formatted->isChecked());
    ShowFields();
}

// Works only for the current-picture scope with the check box enabled. setChecked emits no clicked
// signal, so the handler is called directly.
void CRenameDlg::ToggleFormattedByKey()
{
    if (m_form.Scope() != SCOPE_CURRENT || !m_formatted->isEnabled())
        return;
    m_formatted->setChecked(!m_formatted->isChecked());
    OnFormattedToggled();
}

// Sees keys before the focused widget does; true means the key is used up. While the previews are
// on, Ctrl with the arrows therefore picks names and does not move the cursor by words.
bool CRenameDlg::PreTranslateMessage(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CAboutDlg help(3, this);
        help.DoModal();
        return true;
    }
    // Enter in the detail field is OK, as in every other field: a name
    // holds no line breaks.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        KeyReceiver() == m_detail && event->modifiers() == Qt::NoModifier) {
        OnOK();
        return true;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The key is used up even when the toggle is refused, so it never reaches a text field.
    if (ctrl && event->key() == Qt::Key_F) {
        ToggleFormattedByKey();
        return true;
    }
    const bool previews = m_form.Enables().previews;
    if (ctrl && previews) {
        switch (event->key()) {
        case Qt::Key_PageUp:
            MoveNeighbours(false);
            return true;
        case Qt::Key_PageDown:
            MoveNeighbours(true);
            return true;
        // The four arrows ask for a name beside a preview: Left just before the first picture,
        // Down just after it, Up just before the second, Right just after it.
        case Qt::Key_Left:
            AdoptNeighbour(true, true);
            return true;
        case Qt::Key_Down:
            AdoptNeighbour(true, false);
            return true;
        case Qt::Key_Up:
            AdoptNeighbour(false, true);
            return true;
        case Qt::Key_Right:
            AdoptNeighbour(false, false);
            return true;
        case Qt::Key_1:
            m_form.ToggleLastSummary();
            ShowFields();
            return true;
        case Qt::Key_2:
            m_form.ToggleLastDetail();
            ShowFields();
            return true;
        default:
            break;
        }
    }
    return CSkinDialog::PreTranslateMessage(event);
}

bool CRenameDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on a preview (the box hands it to its frame) opens the
    // jump dialog on that neighbour.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_frame1 || watched == m_frame2)) {
        ChooseNeighbour(watched == m_frame1 ? 1 : 2);
        return true;
    }
    // A click on a disabled text field turns its check box on and takes the
    // focus there; it never drags the dialog.
    if (event->type() == QEvent::MouseButtonPress) {
        // Maps the viewport back to its edit, because the enabled state and the focus belong to
        // the edit.
        QWidget* target =
            watched == m_detail->viewport() ? m_detail : qobject_cast<QWidget*>(watched);
        const bool field = target == m_summary || target == m_detail || target == m_wrong ||
                           target == m_replacement;
        if (field && !target->isEnabled()) {
            if (target == m_summary) {
                // setChecked does not run the clicked handler, so the form is told separately; the
                // other two branches do the same.
                m_useSummary->setChecked(true);
                m_form.SetUseSummary(true);
            } else if (target == m_detail) {
                m_useDetail->setChecked(true);
                m_form.SetUseDetail(true);
            } else {
                m_wrongMode->setChecked(true);
                m_form.SetWrongTextMode(true);
            }
            ShowFields();
            // The form decides whether the field really opens, so its state is tested again before
            // it gets the focus.
            if (target->isEnabled())
                target->setFocus();
            return true;
        }
    }
    return CSkinDialog::eventFilter(watched, event);
}

// OK ---------------------------------------------------------------------

void CRenameDlg::OnOK()
{
    if (m_form.WrongTextMode()) {
        if (!ReplaceWrongText())
            return;
    } else {
        const int selected = m_list ? m_list->GetSelectedCount() : 0;
        const int count = m_list ? m_list->GetCount() : 0;
        // The scope is settled from the radios and the two counts; without a list both counts are
        // 0.
        const PhotoScope scope = CRenameForm::EffectiveScope(GetScope(), selected, count);
        // This local hides the dialog's own done() inside the block, which is why the closing call
        // stands outside it.
        const bool done = scope == SCOPE_CURRENT ? RenameCurrent() : RunFolderJob(scope);
        if (!done)
            return;
    }
    // Reached only after a job returned true; a refused or failed one leaves the dialog open and
    // the profile unsaved.
    m_form.SaveProfile();
    done(IDOK);
}

// An unchanged name counts as success: the dialog closes with OK, no file is touched and the
// renamed handler is not called.
bool CRenameDlg::RenameCurrent()
{
    const RenameCheck check = m_form.CheckCurrent();
    switch (check.kind) {
    case RenameCheck::Unchanged:
        return true;
    case RenameCheck::Forbidden:
    case RenameCheck::DatedClash:
    case RenameCheck::Exhausted:
        ShowMessageDlg(this, check.text, check.caption, MB_ICONSTOP);
        // The undated form may have raised the number meanwhile.
        ShowFields();
        return false;
    case RenameCheck::Rename:
        break;
    }
    // The check may have altered the form on this path too, so the fields are brought up to date
    // before the file is renamed.
    ShowFields();
    CRenameOwner owner(this);
    QString finalTitle;
    // The record set for the shown file is used only while it still names the picture the form was
    // opened on; otherwise the path alone is passed.
    const int result = m_shown.path == m_form.OldPath()
                           ? RenamePhotoFile(m_shown, check.newPath, &owner, &finalTitle)
                           : RenamePhotoFile(m_form.OldPath(), check.newPath, &owner, &finalTitle);
    // A failure's system text was shown by the owner under "重命名失败！".
    if (result != kRenameDone)
        return false;
    // Passes on the title the file really got. It can differ from the one asked for when the
    // conflict dialog settled on another free name.
    if (m_onRenamed)
        m_onRenamed(finalTitle);
    return true;
}

// True lets OnOK close the dialog, even if some pictures failed or the job was not accepted, since
// those cases are reported here. False, for a missing list or refused captions, keeps it open.
bool CRenameDlg::RunFolderJob(PhotoScope scope)
{
    if (!m_list)
        return false;
    CBarProgress progress(GetProgress());
    m_report = CRenameReport();
    if (scope == SCOPE_ALL) {
        // Nothing here turns the controls on again: this branch always reaches the final return
        // true, and the dialog closes.
        DisableControls();
        const CRenameParams params = m_form.FolderParams(m_list);
        RenameFolderByDate(params, &progress, &m_report);
    } else if (!RewriteCaptions(*m_list, &progress, m_form.UseSummary(), m_form.UseDetail(),
                                m_form.Summary(), m_form.Detail(), false, &m_report)) {
        ShowNotice(this, RefusedCaptionText(), MB_ICONEXCLAMATION);
        return false;
    }
    // The viewer's side is told before the messages below, which wait for the user, so the refresh
    // is not held up by them.
    if (m_onRefresh)
        m_onRefresh();
    if (!m_report.accepted) {
        ShowNotice(this, m_report.notice, MB_ICONEXCLAMATION);
    } else if (!m_report.notice.isEmpty()) {
        ShowMessageDlg(this, m_report.notice, QStringLiteral("请注意！"), MB_ICONINFORMATION);
    }
    // Pictures that kept their names are said, not passed over in silence.
    if (m_report.failed > 0) {
        // The count covers all failures but the list stops at ten: with 25 failures the text says
        // 25 and names the first 10.
        ShowMessageDlg(this,
                       QStringLiteral("%1张图片未能重命名：\n").arg(m_report.failed) +
                           m_report.failures.mid(0, 10).join(QLatin1Char('\n')),
                       QStringLiteral("重命名失败！"), MB_ICONINFORMATION);
    }
    return true;
}

bool CRenameDlg::ReplaceWrongText()
{
    // These two fields have no change handlers, so their text reaches the form only here.
    m_form.SetWrongTexts(m_wrong->text(), m_replacement->text());
    // Both texts are required, so an empty replacement cannot be used to delete text from names.
    if (m_form.WrongText().isEmpty() || m_form.Replacement().isEmpty()) {
        ShowNotice(this, QStringLiteral("请填写需要替换的错误信息文字！"), MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_list)
        return false;
    // Comes after the last return false, so a dialog that stays open keeps its controls usable.
    DisableControls();
    m_report = CRenameReport();
    const int count =
        ReplaceNameText(*m_list, GetScope(), m_form.WrongText(), m_form.Replacement(), &m_report);
    if (m_onRefresh)
        m_onRefresh();
    ShowMessageDlg(this, ReplaceResultText(count), QStringLiteral("ok"), MB_OK);
    return true;
}

// Reference previews ------------------------------------------------------

void CRenameDlg::RefreshPreviews(bool force)
{
    // Taken before any return, so a change made while the previews are off does not linger;
    // showing them forces a refresh anyway.
    const bool changed = m_form.TakeKeyChanged();
    if (!m_list || !m_form.Enables().previews)
        return;
    if (!force && !changed && m_previewsStarted)
        return;
    // The pair may have moved or vanished with a list change, so it is brought up to date before
    // it is compared with the new one.
    FollowNeighbours();
    const int count = m_list->GetCount();
    if (count <= 0)
        return;
    // The first refresh starts from the list's current picture; later ones look up where the
    // form's date key and number would stand.
    int p = m_list->GetCurrent();
    if (m_previewsStarted)
        p = m_list->FindNamePosition(m_form.DateKey(), m_form.Sequence());
    m_previewsStarted = true;
    const NeighbourPair pair = CRenameForm::NeighboursAt(p, count);
    // A pair one step on keeps one picture: it passes to the other box.
    if (m_view1 && m_view2 && pair.first == m_pair.second && pair.first != pair.second) {
        // Going from pair 4, 5 to 5, 6, the first box takes picture 5 from the second, and only 6
        // has to be loaded.
        m_view1->TakePicture(*m_view2);
        m_info1->setText(m_info2->text());
        m_pair.first = pair.first;
        // List positions start at 1, so 0 marks this box as out of date and the comparison below
        // loads it.
        m_pair.second = 0;
    } else if (m_view1 && m_view2 && pair.second == m_pair.first && pair.first != pair.second) {
        m_view2->TakePicture(*m_view1);
        m_info2->setText(m_info1->text());
        m_pair.second = pair.second;
        m_pair.first = 0;
    }
    if (pair.first != m_pair.first)
        ShowNeighbour(1, pair.first);
    if (pair.second != m_pair.second)
        ShowNeighbour(2, pair.second);
    m_pair = pair;
    RememberNeighbours();
}

// Shows the picture at a list position in box 1 or 2. The box is created on first use as a child
// of its frame; view refers to the member pointer, so the new box is stored there.
void CRenameDlg::ShowNeighbour(int which, int index)
{
    CPictureBox*& view = which == 1 ? m_view1 : m_view2;
    QLabel* frame = which == 1 ? m_frame1 : m_frame2;
    if (!view) {
        view = new CPictureBox(false, frame);
        view->setObjectName(which == 1 ? QStringLiteral("view1") : QStringLiteral("view2"));
        view->setGeometry(
            frame->rect().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset));
        view->show();
    }
    // Repeated on each call because the frame may have another size than when the box was made.
    // The thumbnail size is read afterwards for the same reason.
    view->setGeometry(
        frame->rect().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset));
    const QSize thumb = view->size();
    view->ShowFile(m_list->GetFolder(), m_list->GetBaseName(index), m_list->GetExt(index), false,
                   &thumb, true);
    view->update();
    (which == 1 ? m_info1 : m_info2)->setText(m_list->GetBaseName(index));
}

// Moves both boxes one picture on or back, then lets the form fit its name between the new pair.
// It beeps when there is no further pair.
void CRenameDlg::MoveNeighbours(bool forward)
{
    if (!m_list || !m_form.Enables().previews)
        return;
    if (!m_previewsStarted)
        RefreshPreviews(true);
    FollowNeighbours();
    const int count = m_list->GetCount();
    // 0 means that no pair is shown, so there is nothing to step from.
    if (m_pair.first == 0)
        return;
    // Two pictures make a single pair. With 10 pictures, pair 9, 10 cannot go forward and pair 1,
    // 2 cannot go back.
    if (count < 3 || (!forward && m_pair.first <= 1) || (forward && m_pair.second >= count)) {
        platform::Beep();
        return;
    }
    const NeighbourPair next = forward ? NeighbourPair{m_pair.first + 1, m_pair.second + 1}
                                       : NeighbourPair{m_pair.first - 1, m_pair.second - 1};
    // The picture that stays in view passes to the other box.
    if (m_view1 && m_view2) {
        if (forward) {
            // Going from 3, 4 to 4, 5, picture 4 has to be handed over before ShowNeighbour loads
            // 5 into the second box.
            m_view1->TakePicture(*m_view2);
            m_info1->setText(m_info2->text());
            m_pair = next;
            ShowNeighbour(2, next.second);
        } else {
            m_view2->TakePicture(*m_view1);
            m_info2->setText(m_info1->text());
            m_pair = next;
            ShowNeighbour(1, next.first);
        }
    } else {
        m_pair = next;
        ShowNeighbour(1, next.first);
        ShowNeighbour(2, next.second);
    }
    RememberNeighbours();
    // Both boxes exist by now: either they were tested above or ShowNeighbour has just made them.
    m_view1->update();
    m_view2->update();
    FitToNeighbours();
}

void CRenameDlg::ChooseNeighbour(int which)
{
    if (!m_list || !m_form.Enables().previews)
        return;
    FollowNeighbours();
    if (m_pair.first == 0)
        return;
    // The jump dialog works on this copy of the list. The list itself may change while the dialog
    // is open, so the chosen index is translated by IndexNow before use.
    const CPhotoList::Contents contents = m_list->GetContents();
    int count = int(contents.baseNames.size());
    if (count == 0)
        return;
    CJumpDlg jump(this, contents.folder, contents.baseNames, contents.exts,
                  which == 1 ? m_pair.first : m_pair.second, nullptr, false);
    jump.SetStillListed([&](int chosen) { return m_list->IndexNow(contents, chosen) != 0; });
    if (jump.DoModal() != IDOK)
        return;
    // The chosen picture, found by its name in the list as it is now, stands
    // where the one double-clicked stood.
    const int chosen = m_list->IndexNow(contents, jump.GetChosen());
    count = m_list->GetCount();
    // The chosen file may have left the list meanwhile; the previews then stay as they are.
    if (chosen < 1 || count == 0)
        return;
    // For the first box the position after the choice is asked for, held to the count. Of 10
    // pictures, choosing 5 asks for 6 in the first box and 5 in the second; choosing 10 asks for
    // 10 in both.
    const NeighbourPair pair =
        CRenameForm::NeighboursAt(which == 1 ? std::min(chosen + 1, count) : chosen, count);
    m_pair = pair;
    ShowNeighbour(1, pair.first);
    ShowNeighbour(2, pair.second);
    RememberNeighbours();
    FitToNeighbours();
}

// Offers the form the names of both neighbours. If it changes its name to fit, the pending key
// change is dropped, because the next timer tick would otherwise look up a position for that name
// and could move the pair.
void CRenameDlg::FitToNeighbours()
{
    FollowNeighbours();
    if (m_form.FitBetween(m_list->GetBaseName(m_pair.first), m_list->GetBaseName(m_pair.second))) {
        // The fitted name is the dialog's own: the previews stay where they are.
        m_form.TakeKeyChanged();
        ShowFields();
    }
}

// Finds the pair again by its file names. If a file was added ahead of pair 4, 5, it becomes 5, 6
// without loading anything. Callers should read m_pair after this call, not before it.
void CRenameDlg::FollowNeighbours()
{
    if (!m_list || m_pair.first == 0)
        return;
    const NeighbourPair now{m_list->FindIndex(m_firstName), m_list->FindIndex(m_secondName)};
    if (now.first != 0 && now.second != 0) {
        m_pair = now;
        return;
    }
    // Must be cleared before the refresh: RefreshPreviews calls this method again, and the zero
    // ends that second call at once. If the refresh finds no pair, the zero stays, and callers
    // test for it.
    m_pair = {};
    RefreshPreviews(true);
}

// Has to follow each change of the pair, or FollowNeighbours would return to the old pictures.
void CRenameDlg::RememberNeighbours()
{
    m_firstName = m_list->GetFileName(m_pair.first);
    m_secondName = m_list->GetFileName(m_pair.second);
}

// Takes a name beside one of the two previews: earlier picks the first or second picture, before
// picks the side. The form also gets the title of the next picture on that side, and a beep says
// that it found no name to take.
void CRenameDlg::AdoptNeighbour(bool earlier, bool before)
{
    if (!m_list)
        return;
    FollowNeighbours();
    if (m_pair.first == 0)
        return;
    const int index = earlier ? m_pair.first : m_pair.second;
    // With pair 4, 5, before the first gives 4 and 3, after the first 4 and 5, before the second 5
    // and 4. Past either end of the list the title is empty.
    const int beyond = before ? index - 1 : index + 1;
    const QString beyondTitle =
        beyond >= 1 && beyond <= m_list->GetCount() ? m_list->GetBaseName(beyond) : QString();
    if (m_form.Adopt(m_list->GetBaseName(index), beyondTitle, before)) {
        // The change came from the previews themselves, so it is dropped and they do not move.
        m_form.TakeKeyChanged();
        ShowFields();
    } else {
        platform::Beep();
    }
}
