/*
 * Builds the selection dialog, collects its controls into one ComplexSelectParams and lets
 * CComplexSelect work on the list with it. OK and the Apply button share one path: the controls
 * are disabled, Apply runs the checked mode, and the controls are enabled again unless OK
 * succeeded and closed the dialog. RefreshEnabled derives which inputs are usable from the checked
 * mode, the selected count and the saved names, so it has to run after a change to one of these.
 * Shortcuts and clicks on disabled inputs both go through ChooseMode, which respects a disabled
 * mode.
 */
#include "viewer/ui/ComplexSelectDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "browser/SelectionFile.h"
#include "metadata/DateTimeText.h"
#include "metadata/ExifInfo.h"
#include "viewer/ui/JumpDlg.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <iterator>

using namespace complex_select;

namespace {

QDate ToQDate(const COleDateTime& date)
{
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

// A date control carries no time of day, so the result is midnight at the start of that day, for
// the upper limit as well as the lower one.
COleDateTime FromQDate(const QDate& date)
{
    return COleDateTime(date.year(), date.month(), date.day(), 0, 0, 0);
}

// The dated name form is tried before the undated one. The detail stands in for an empty summary,
// and a name that fits neither form gives an empty string.
QString SummaryOrDetail(const QString& name)
{
    QString date, summary, detail;
    unsigned sequence = 0;
    if (ParseFormattedName(name, date, sequence, summary, detail) ||
        ParseUndatedFormattedName(name, sequence, summary, detail))
        return summary.isEmpty() ? detail : summary;
    return {};
}

} // namespace

CComplexSelectDlg::CComplexSelectDlg(QWidget* parent, CPhotoList& list, const CExifInfo* current)
    : CSkinDialog(232, parent), m_list(list)
{
    setObjectName(QStringLiteral("CComplexSelectDlg"));
    SetTitle(QStringLiteral("Orvanta 复杂选择"));
    // The facts must exist before OnInitDialog, which stores the current picture's metadata in
    // them and asks them for its shooting time.
    m_facts = std::make_unique<CPictureFacts>(list);
    BuildControls();
    OnInitDialog(current);
}

CComplexSelectDlg::~CComplexSelectDlg() = default;

void CComplexSelectDlg::BuildControls()
{
    // The same id goes to the control and to its place in the group, so checkedId gives the mode
    // or relation constant without a lookup table.
    const auto radio = [this](int id, const char* text, QButtonGroup* group) {
        auto* button = new QRadioButton(QString::fromUtf8(text), this);
        SetDlgItemId(button, id, QString::number(id));
        group->addButton(button, id);
        return button;
    };
    m_modes = new QButtonGroup(this);
    m_relations = new QButtonGroup(this);

    m_from = new QDateEdit(this);
    m_from->setCalendarPopup(true);
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    SetDlgItemId(m_from, IDC_DATE_FROM, QStringLiteral("1144"));
    m_to = new QDateEdit(this);
    m_to->setCalendarPopup(true);
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    SetDlgItemId(m_to, IDC_DATE_TO, QStringLiteral("1145"));
    m_minutes = new QComboBox(this);
    // The order of these rows is tied to kMinuteChoices: Apply uses the row number as the index
    // into it.
    m_minutes->addItems({QStringLiteral("15分钟"), QStringLiteral("30分钟"),
                         QStringLiteral("45分钟"), QStringLiteral("1小时"),
                         QStringLiteral("1.5小时"), QStringLiteral("2小时")});
    SetDlgItemId(m_minutes, IDC_MINUTES, QStringLiteral("1134"));
    m_infoText = new QLineEdit(this);
    SetDlgItemId(m_infoText, IDC_INFO_TEXT, QStringLiteral("1098"));
    m_infoKind = new QComboBox(this);
    // The row number is used as the information kind, by OnInfoKindChanged and by Apply, so the
    // rows have to keep the order of the kInfo constants.
    m_infoKind->addItems({QStringLiteral("名称中的信息"), QStringLiteral("照片编辑程序"),
                          QStringLiteral("相机型号"), QStringLiteral("图片类型")});
    SetDlgItemId(m_infoKind, IDC_INFO_KIND, QStringLiteral("1215"));
    m_entries = new QPlainTextEdit(this);
    m_entries->setTabChangesFocus(true);
    m_entries->setFixedHeight(60);
    SetDlgItemId(m_entries, IDC_ENTRIES, QStringLiteral("1115"));
    m_inOrder = new QCheckBox(QStringLiteral("序号按顺序排列"), this);
    SetDlgItemId(m_inOrder, IDC_IN_ORDER, QStringLiteral("1083"));
    m_saveName = new QLineEdit(this);
    SetDlgItemId(m_saveName, IDC_SAVE_NAME, QStringLiteral("1099"));
    m_saved = new QComboBox(this);
    SetDlgItemId(m_saved, IDC_SAVED, QStringLiteral("1216"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one grid row per mode. A single input spans columns 1 and 2; with two inputs each takes
    // one column, as the two dates do.
    const auto line = [&](QWidget* first, QWidget* second = nullptr, QWidget* third = nullptr) {
        grid->addWidget(first, row, 0);
        if (second)
            grid->addWidget(second, row, 1, 1, third ? 1 : 2);
        if (third)
            grid->addWidget(third, row, 2);
        ++row;
    };
    line(radio(kModeAll, "选中文件夹中所有图片(&A)", m_modes));
    line(radio(kModeNone, "去选中文件夹中所有图片(Shift+Ctrl+A)", m_modes));
    line(radio(kModeInvert, "反选文件夹中所有图片(Shift+Alt+Ctrl+A)", m_modes));
    line(radio(kModeByDate, "根据日期选择图片(&D)", m_modes), m_from, m_to);
    line(radio(kModeByTime, "根据与当前照片拍摄时间差值范围(&R)", m_modes), m_minutes);
    line(radio(kModeByInfo, "根据特定信息选择图片(&I)", m_modes), m_infoText, m_infoKind);
    line(radio(kModeByHand, "选择文件夹中任意图片(&G)", m_modes));
    line(radio(kModeByNames, "选择指定序号或文件名(&N)", m_modes), m_entries, m_inOrder);
    line(radio(kModeSave, "保存选择信息(&S)", m_modes), m_saveName);
    line(radio(kModeLoad, "加载已保存的选择信息(&L)", m_modes), m_saved);
    line(radio(kModeDelete, "删除已保存的选择信息(&C)", m_modes));

    auto* relationBox = new QGroupBox(this);
    auto* relationRow = new QHBoxLayout(relationBox);
    relationRow->addWidget(radio(kRelationReselect, "清除重选", m_relations));
    relationRow->addWidget(radio(kRelationUnion, "＋合并", m_relations));
    relationRow->addWidget(radio(kRelationExclude, "－排除", m_relations));
    relationRow->addWidget(radio(kRelationIntersect, "×交叉", m_relations));

    m_status = new QLabel(this);
    SetDlgItemId(m_status, IDC_STATUS, QStringLiteral("1080"));
    m_apply = new QPushButton(QStringLiteral("应用"), this);
    SetDlgItemId(m_apply, IDC_APPLY, QStringLiteral("1139"));
    // Without auto-default this button does not become the default one by taking the focus, so
    // Enter stays with OK.
    m_apply->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(m_ok, IDOK, QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(m_cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 8);
    column->addLayout(grid);
    column->addWidget(relationBox);
    column->addLayout(buttons);

    // Read by mousePressEvent. The box of saved names serves both loading and deleting, but a
    // click on it while disabled chooses loading, since a control can have just one entry here.
    m_inputModes = {{m_infoText, kModeByInfo}, {m_infoKind, kModeByInfo}, {m_entries, kModeByNames},
                    {m_minutes, kModeByTime},  {m_from, kModeByDate},     {m_to, kModeByDate},
                    {m_saveName, kModeSave},   {m_saved, kModeLoad}};

    // idClicked comes from the user's clicks and not from setChecked, which is why SetMode
    // refreshes the controls itself.
    connect(m_modes, &QButtonGroup::idClicked, this, [this] { RefreshEnabled(); });
    connect(m_infoKind, &QComboBox::currentIndexChanged, this, [this] { OnInfoKindChanged(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CComplexSelectDlg::OnInitDialog(const CExifInfo* current)
{
    const int index = m_list.GetCurrent();
    const QString path = m_list.GetFilePath(index);
    // Without a current picture the index is not positive and there is no path to file the
    // metadata under. It is stored before ShootingTime is asked further down, so that the answer
    // can rest on it.
    if (current && index > 0) {
        m_facts->SetMetadata(path, *current);
        QString taken;
        COleDateTime time;
        if (ParseDateTime(current->GetDateTakenText(taken, false), time))
            m_facts->SetShootingTime(path, time);
    }
    const QString name = m_list.GetBaseName(index);
    QString key, summary, detail;
    unsigned sequence = 0;
    COleDateTime date;
    // The date comes from the first source that works: a valid date in the file name, then the
    // shooting time, then today. Only the first also fills the information text. The other two
    // assign date anew, so nothing a failed parse left in it is used.
    if (ParseFormattedName(name, key, sequence, summary, detail) &&
        ParseDateKey(key, date) != kDateKeyNone && date.GetStatus() == COleDateTime::valid) {
        m_infoText->setText(summary.isEmpty() ? detail : summary);
    } else if (const std::optional<COleDateTime> taken = m_facts->ShootingTime(path)) {
        date = *taken;
    } else {
        date = COleDateTime::GetCurrentTime();
    }
    m_from->setDate(ToQDate(date));
    m_to->setDate(ToQDate(date));
    ShowStatus();
    SetRelation(kRelationReselect);
    const int count = m_list.GetCount();
    const int selected = m_list.GetSelectedCount();
    // Proposes the mode that changes something: with 10 pictures, 10 selected gives none, 0
    // selected gives all, and 4 selected gives invert. The test for count > 0 makes an empty
    // folder, where 0 equals 0, come out as all.
    SetMode(count > 0 && selected == count ? kModeNone : selected == 0 ? kModeAll : kModeInvert);
    FillSavedNames();
    // SetMode has already refreshed once, but before the saved names were filled in. This second
    // pass lets the load and delete modes become available.
    RefreshEnabled();
}

int CComplexSelectDlg::GetMode() const
{
    return m_modes->checkedId();
}

// A mode without a button leaves the current choice as it is; the inputs are refreshed either way.
void CComplexSelectDlg::SetMode(int mode)
{
    if (QAbstractButton* button = m_modes->button(mode))
        button->setChecked(true);
    RefreshEnabled();
}

int CComplexSelectDlg::GetRelation() const
{
    return m_relations->checkedId();
}

void CComplexSelectDlg::SetRelation(int relation)
{
    if (QAbstractButton* button = m_relations->button(relation))
        button->setChecked(true);
}

void CComplexSelectDlg::ShowStatus()
{
    m_status->setText(QStringLiteral("文件夹中共有照片%1张，已选中%2张")
                          .arg(m_list.GetCount())
                          .arg(m_list.GetSelectedCount()));
}

void CComplexSelectDlg::RefreshEnabled()
{
    const int mode = GetMode();
    m_from->setEnabled(mode == kModeByDate);
    m_to->setEnabled(mode == kModeByDate);
    m_minutes->setEnabled(mode == kModeByTime);
    m_infoText->setEnabled(mode == kModeByInfo);
    m_infoKind->setEnabled(mode == kModeByInfo);
    m_entries->setEnabled(mode == kModeByNames);
    m_inOrder->setEnabled(mode == kModeByNames);
    m_saveName->setEnabled(mode == kModeSave);
    m_saved->setEnabled(mode == kModeLoad || mode == kModeDelete);
    // A relation matters only where a rule finds a set of pictures to combine with the existing
    // marks. All, none and invert settle every mark themselves, and picking by hand sets the marks
    // directly.
    const bool related = mode == kModeByDate || mode == kModeByInfo || mode == kModeByNames ||
                         mode == kModeByTime || mode == kModeLoad;
    for (QAbstractButton* button : m_relations->buttons())
        button->setEnabled(related);
    // Saving needs at least one selected picture, loading and deleting at least one saved name. A
    // mode disabled here is also out of reach for its shortcut, because ChooseMode tests the
    // button.
    m_modes->button(kModeSave)->setEnabled(m_list.GetSelectedCount() > 0);
    m_modes->button(kModeLoad)->setEnabled(m_saved->count() > 0);
    m_modes->button(kModeDelete)->setEnabled(m_saved->count() > 0);
}

// When the folder's selection file cannot be loaded the box stays empty, and RefreshEnabled then
// turns the load and delete modes off. It does not refresh by itself, so callers do that
// afterwards.
void CComplexSelectDlg::FillSavedNames()
{
    m_saved->clear();
    CSelectionFile file(CSelectionFile::PathOf(m_list.GetFolder()));
    if (file.Load())
        m_saved->addItems(file.SectionNames());
    if (m_saved->count() > 0)
        m_saved->setCurrentIndex(0);
}

// Puts the current picture's own value into the text as a starting point for finding others like
// it. A fact that is not available clears the text instead of leaving the value of the previous
// kind.
void CComplexSelectDlg::OnInfoKindChanged()
{
    const int index = m_list.GetCurrent();
    QString text;
    switch (m_infoKind->currentIndex()) {
    case kInfoName:
        text = SummaryOrDetail(m_list.GetBaseName(index));
        break;
    case kInfoSoftware:
        text = m_facts->Software(m_list.GetFilePath(index)).value_or(QString());
        break;
    case kInfoModel:
        text = m_facts->Model(m_list.GetFilePath(index)).value_or(QString());
        break;
    default:
        text = m_list.GetExt(index);
        break;
    }
    m_infoText->setText(text);
}

bool CComplexSelectDlg::PickByHand()
{
    const CPhotoList::Contents contents = m_list.GetContents();
    if (contents.baseNames.isEmpty())
        return true;
    // The jump dialog changes this copy, so the list keeps its marks until the dialog has closed.
    // The contents taken before it are kept as well, because SetMarksNow needs them to match the
    // marks to names.
    std::vector<unsigned> marks = contents.marks;
    CJumpDlg jump(this, contents.folder, contents.baseNames, contents.exts, contents.current,
                  &marks, false);
    jump.DoModal();
    // Esc keeps the checks as well as OK; the Cancel button left them alone.
    // The list may have been read again meanwhile: each check goes to the
    // picture of its name.
    m_list.SetMarksNow(contents, marks);
    return true;
}

bool CComplexSelectDlg::Apply()
{
    const int mode = GetMode();
    // Picking by hand takes none of the parameters below and has its own dialog, so it leaves
    // before they are collected.
    if (mode == kModeByHand)
        return PickByHand();
    ComplexSelectParams params;
    params.mode = mode;
    params.relation = GetRelation();
    params.from = FromQDate(m_from->date());
    params.to = FromQDate(m_to->date());
    // A combo box without a choice reports -1. The clamp turns that into 0, the first choice, and
    // keeps the index inside the six rows.
    params.minutes = kMinuteChoices[std::clamp(m_minutes->currentIndex(), 0, 5)];
    params.infoText = m_infoText->text();
    params.infoKind = m_infoKind->currentIndex();
    params.entriesText = m_entries->toPlainText();
    params.inOrder = m_inOrder->isChecked();
    params.saveName = m_saveName->text();
    params.loadName = m_saved->currentText();
    CComplexSelect select(m_list, *m_facts);
    select.SetConfirm([this](const QString& question) {
        return ShowNotice(this, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
    const bool applied = select.Apply(params);
    // A run can fail without a message; then no box appears and the caller merely keeps the dialog
    // open. A focus control of 0 means that no input is to blame.
    if (!applied && !select.Message().isEmpty()) {
        ShowNotice(this, select.Message(), select.MessageStyle());
        // Focused once the controls are enabled again.
        m_focusAfter = select.FocusControl() != 0 ? GetDlgItem(select.FocusControl()) : nullptr;
    }
    // Only these two modes change the saved names. The box is filled again before EnableAgain,
    // whose refresh depends on how many names it holds.
    if (applied && (mode == kModeSave || mode == kModeDelete))
        FillSavedNames();
    return applied;
}

// After a success the controls stay disabled, since the dialog is closing. Otherwise they are
// given back for another try.
void CComplexSelectDlg::OnOK()
{
    DisableControls();
    if (Apply()) {
        done(IDOK);
        return;
    }
    EnableAgain();
}

// The dialog stays open whatever the result; the counts are shown again only when the run went
// through.
void CComplexSelectDlg::OnApply()
{
    DisableControls();
    if (Apply())
        ShowStatus();
    EnableAgain();
}

void CComplexSelectDlg::EnableAgain()
{
    // This reaches nested children too, such as the relation buttons, and enables inputs of modes
    // that are not checked. RefreshEnabled must therefore follow, and the focus comes last, when
    // its target is usable.
    for (QWidget* child : findChildren<QWidget*>())
        child->setEnabled(true);
    RefreshEnabled();
    if (m_focusAfter)
        m_focusAfter->setFocus();
    m_focusAfter = nullptr;
}

void CComplexSelectDlg::ChooseMode(int mode, QWidget* focus)
{
    QAbstractButton* button = m_modes->button(mode);
    if (!button || !button->isEnabled())
        return;
    // The mode is set before the focus because the input is normally disabled until its mode is
    // chosen.
    SetMode(mode);
    if (focus)
        focus->setFocus();
}

bool CComplexSelectDlg::PreTranslateMessage(QKeyEvent* event)
{
    // Other bits, such as the one for the numeric keypad, are masked out; they would spoil the
    // exact comparisons below.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (!(modifiers & Qt::ControlModifier))
        return CSkinDialog::PreTranslateMessage(event);
    if (event->key() == Qt::Key_A) {
        // Ctrl+A alone selects all and Shift+Ctrl+A none. The remaining combinations,
        // Shift+Alt+Ctrl+A among them, invert. The key counts as handled even if the mode is
        // disabled.
        ChooseMode(modifiers == Qt::ControlModifier                         ? kModeAll
                   : modifiers == (Qt::ControlModifier | Qt::ShiftModifier) ? kModeNone
                                                                            : kModeInvert,
                   nullptr);
        return true;
    }
    if (modifiers != Qt::ControlModifier)
        return CSkinDialog::PreTranslateMessage(event);
    const std::pair<int, QWidget*> keys[] = {
        {Qt::Key_G, nullptr},   {Qt::Key_D, m_from},     {Qt::Key_R, m_minutes},
        {Qt::Key_N, m_entries}, {Qt::Key_I, m_infoKind}, {Qt::Key_S, m_saveName},
        {Qt::Key_L, m_saved},   {Qt::Key_C, m_saved},
    };
    // Runs parallel to keys and must keep its order: Key_R is entry 2 there, with the minutes box,
    // and entry 2 here is kModeByTime.
    const int modes[] = {kModeByHand, kModeByDate, kModeByTime, kModeByNames,
                         kModeByInfo, kModeSave,   kModeLoad,   kModeDelete};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (event->key() == keys[i].first) {
            ChooseMode(modes[i], keys[i].second);
            return true;
        }
    }
    return CSkinDialog::PreTranslateMessage(event);
}

void CComplexSelectDlg::mousePressEvent(QMouseEvent* event)
{
    // A click on a disabled input chooses the mode it belongs to.
    if (event->button() == Qt::LeftButton) {
        // A disabled widget lets the click through to its parent, so it arrives here in dialog
        // coordinates, the same ones geometry uses for direct children.
        const QPoint point = event->position().toPoint();
        for (const auto& [input, mode] : m_inputModes) {
            if (input->isEnabled() || !input->geometry().contains(point))
                continue;
            // With nothing saved the load mode is off, and a click on the empty box is ignored.
            if (input == m_saved && !m_modes->button(kModeLoad)->isEnabled())
                continue;
            ChooseMode(mode, input);
            break;
        }
    }
    CSkinDialog::mousePressEvent(event);
}
