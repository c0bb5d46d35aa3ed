/*
 * Lets the user run one of four operations on the pictures of a list: number them in sequence,
 * delete the small ones, convert to JPEG, or shift the EXIF capture time. The constructor builds
 * the controls and OnInitDialog fills them; from then on, a change of scope or operation goes
 * through OnScopeChanged and UpdateEnables, which keep the controls in step. accept() checks the
 * input, asks for confirmation, runs the operation, stores the choice and closes. The host
 * supplies the list and the callbacks for refreshing and snapshots, and the list and those
 * callbacks may be absent.
 */
#include "batch/ui/CombineDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/CombineOps.h"
#include "batch/ui/BarProgress.h"
#include "browser/PhotoList.h"
#include "picture/JpegQuality.h"
#include "platform/OleDateTime.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// The range set here is what keeps the numbers within bounds: the run reads value() without
// checking it again.
QSpinBox* Spin(QWidget* parent, int id, const char* name, int low, int high, int step)
{
    auto* spin = DlgItem(new QSpinBox(parent), id, name);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    return spin;
}

} // namespace

CCombineDlg::CCombineDlg(QWidget* parent, const CombineDlgHost& host)
    : CSkinDialog(kTemplateId, parent), m_host(host)
{
    SetTitle(QStringLiteral("Orvanta 综合处理"));

    auto* scopeBox = new QGroupBox(this);
    const auto radios = CreateScopeRadios(scopeBox);
    auto* scopeColumn = new QVBoxLayout(scopeBox);
    for (QRadioButton* radio : radios) {
        scopeColumn->addWidget(radio);
        // Toggled, not clicked: the scope keys check the radios too.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // A change of scope toggles two radios, one off and one on. Acting on the one switched
            // on handles each change once.
            if (on)
                OnScopeChanged();
        });
    }

    auto* work = new QGroupBox(this);
    m_sequential =
        DlgItem(new QRadioButton(QStringLiteral("顺序命名"), work), kIdSequential, "Sequential");
    m_prefix = DlgItem(new QLineEdit(work), kIdPrefix, "Prefix");
    m_step = Spin(work, kIdStep, "Step", 1, 60, 1);
    m_zeroPad = DlgItem(new QCheckBox(QStringLiteral("补零"), work), kIdZeroPad, "ZeroPad");
    m_digits = Spin(work, kIdDigits, "Digits", 0, 6, 1);
    m_deleteSmall = DlgItem(new QRadioButton(QStringLiteral("删除小尺寸图片 <"), work),
                            kIdDeleteSmall, "DeleteSmall");
    m_minSide = DlgItem(new QLineEdit(work), kIdMinSide, "MinSide");
    m_minSide->setMaximumWidth(70);
    m_convert = DlgItem(new QRadioButton(QStringLiteral("转换为JPEG图片格式"), work), kIdConvert,
                        "Convert");
    m_deleteOriginal = DlgItem(new QCheckBox(QStringLiteral("删除原图片"), work), kIdDeleteOriginal,
                               "DeleteOriginal");
    m_preset = DlgItem(new QComboBox(work), kIdPreset, "Preset");
    m_preset->addItems({QStringLiteral("默认"), QStringLiteral("低"), QStringLiteral("中"),
                        QStringLiteral("高"), QStringLiteral("最佳")});
    m_quality = Spin(work, kIdQuality, "Quality", 0, 100, 10);
    m_shiftTime = DlgItem(new QRadioButton(QStringLiteral("EXIF拍摄时间调整"), work), kIdShiftTime,
                          "ShiftTime");
    m_later = DlgItem(new QRadioButton(QStringLiteral("延后"), work), kIdLater, "Later");
    m_earlier = DlgItem(new QRadioButton(QStringLiteral("提前"), work), kIdEarlier, "Earlier");
    m_days = Spin(work, kIdDays, "Days", 0, 10, 1);
    m_time = DlgItem(new QTimeEdit(QTime(0, 0, 0), work), kIdTime, "Time");
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    // The direction radios are a group of their own.
    auto* direction = new QButtonGroup(this);
    direction->addButton(m_later);
    direction->addButton(m_earlier);
    // All six radios share one parent, and Qt lets ungrouped radios of one parent exclude each
    // other. Without the two groups, checking "延后" would uncheck "EXIF拍摄时间调整".
    auto* operations = new QButtonGroup(this);
    for (QRadioButton* radio : {m_sequential, m_deleteSmall, m_convert, m_shiftTime}) {
        operations->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, [this] { UpdateEnables(); });
    }
    connect(m_zeroPad, &QCheckBox::toggled, this, [this] { UpdateEnables(); });
    // activated fires for the user's own choice and not for setCurrentIndex, so the update of the
    // list by the quality box does not come back here. Index 0, "默认", leaves the quality as it is.
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        if (index >= 1)
            m_quality->setValue(PresetIndexToQuality(index));
    });
    // Typing a quality moves the list to the preset that matches it, so the two controls do not
    // contradict each other.
    connect(m_quality, &QSpinBox::valueChanged, this,
            [this](int quality) { m_preset->setCurrentIndex(QualityToPresetIndex(quality)); });

    auto* grid = new QGridLayout(work);
    grid->addWidget(m_sequential, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("前缀"), work));
    nameRow->addWidget(m_prefix);
    nameRow->addWidget(new QLabel(QStringLiteral("步长"), work));
    nameRow->addWidget(m_step);
    nameRow->addWidget(m_zeroPad);
    nameRow->addWidget(m_digits);
    grid->addLayout(nameRow, 0, 1);
    grid->addWidget(m_deleteSmall, 1, 0);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_minSide);
    sizeRow->addWidget(new QLabel(QStringLiteral("px"), work));
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 1, 1);
    grid->addWidget(m_convert, 2, 0);
    auto* convertRow = new QHBoxLayout;
    convertRow->addWidget(m_deleteOriginal);
    convertRow->addWidget(m_preset);
    convertRow->addWidget(m_quality);
    convertRow->addStretch();
    grid->addLayout(convertRow, 2, 1);
    grid->addWidget(m_shiftTime, 3, 0);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_later);
    timeRow->addWidget(m_earlier);
    timeRow->addWidget(m_days);
    timeRow->addWidget(new QLabel(QStringLiteral("天"), work));
    timeRow->addWidget(m_time);
    timeRow->addStretch();
    grid->addLayout(timeRow, 3, 1);

    auto* ok = DlgItem(new QPushButton(QStringLiteral("确定"), this), IDOK, "IDOK");
    auto* cancel = DlgItem(new QPushButton(QStringLiteral("取消"), this), IDCANCEL, "IDCANCEL");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CCombineDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCombineDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CreateProgressPlaceholder(this), 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 36, 12, 12);
    column->addWidget(scopeBox);
    column->addWidget(work);
    column->addLayout(buttons);
    // Comes last, because it sets controls whose signals are already connected and reach most of
    // the others.
    OnInitDialog();
}

CCombineDlg::~CCombineDlg() = default;

void CCombineDlg::OnInitDialog()
{
    const int quality = GetImageQuality();
    m_quality->setValue(quality);
    // Set directly as well, because valueChanged stays silent when the stored quality equals the
    // box's starting value of 0.
    m_preset->setCurrentIndex(QualityToPresetIndex(quality));
    m_step->setValue(1);
    m_digits->setValue(0);
    m_days->setValue(0);
    m_later->setChecked(true);

    // A stored value that matches none of the other three operations falls back to sequential
    // naming.
    const int work = CProfile::GetInt(QStringLiteral("WorkFunc"), kSequential);
    QRadioButton* chosen = work == kDeleteSmall ? m_deleteSmall
                           : work == kConvert   ? m_convert
                           : work == kShiftTime ? m_shiftTime
                                                : m_sequential;
    chosen->setChecked(true);
    const ScopeState state = m_host.list ? m_host.list->GetScopeState() : ScopeState{};
    // Sequential naming numbers the whole folder.
    const int scope =
        chosen == m_sequential || state.selectedCount == 0 ? kIdScopeAll : kIdScopeSelected;
    // With three pictures selected and conversion stored, the scope starts at the selection; with
    // sequential naming stored, it starts at all. It has to, since OnScopeChanged would otherwise
    // switch the operation to deleting small pictures.
    InitScope(state, scope);
    m_prefix->setText(MakeFolderPrefix(m_host.list ? m_host.list->GetFolder() : QString()));
    // Called directly so that the controls are right even if setting the scope toggled no radio.
    OnScopeChanged();
    // The value the chosen operation needs first takes the keys.
    if (GetOperation() == kDeleteSmall)
        m_minSide->setFocus();
    else if (GetOperation() == kShiftTime) {
        m_days->setFocus();
        m_days->selectAll();
    }
}

// Sequential naming is the answer when none of the other three is checked. The value returned is
// also what accept() stores in the profile.
CCombineDlg::WorkFunc CCombineDlg::GetOperation() const
{
    if (m_deleteSmall->isChecked())
        return kDeleteSmall;
    if (m_convert->isChecked())
        return kConvert;
    if (m_shiftTime->isChecked())
        return kShiftTime;
    return kSequential;
}

// Sequential naming works on the whole folder, so any other scope moves a checked "顺序命名" on to
// deleting small pictures before disabling it. Going back to all pictures enables it again but
// does not check it. UpdateEnables comes last because it reads whether that radio is enabled.
void CCombineDlg::OnScopeChanged()
{
    const bool all = GetScope() == SCOPE_ALL;
    if (!all && m_sequential->isChecked())
        m_deleteSmall->setChecked(true);
    m_sequential->setEnabled(all);
    ResetProgress();
    UpdateEnables();
}

void CCombineDlg::UpdateEnables()
{
    const WorkFunc operation = GetOperation();
    const bool sequential = operation == kSequential && m_sequential->isEnabled();
    for (QWidget* control : std::initializer_list<QWidget*>{m_prefix, m_step, m_zeroPad})
        control->setEnabled(sequential);
    // The digit count needs both sequential naming and zero padding, which is why the padding
    // checkbox calls this method too.
    m_digits->setEnabled(sequential && m_zeroPad->isChecked());
    m_minSide->setEnabled(operation == kDeleteSmall);
    for (QWidget* control : std::initializer_list<QWidget*>{m_deleteOriginal, m_preset, m_quality})
        control->setEnabled(operation == kConvert);
    for (QWidget* control : std::initializer_list<QWidget*>{m_later, m_earlier, m_days, m_time})
        control->setEnabled(operation == kShiftTime);
}

void CCombineDlg::accept()
{
    const WorkFunc operation = GetOperation();
    // toInt gives 0 for text that is not a number, so an empty field, "abc", "0" and "-5" are all
    // refused here. RunOperation relies on this and converts the text again without a check.
    if (operation == kDeleteSmall && m_minSide->text().trimmed().toInt() <= 0) {
        ShowNotice(this, QStringLiteral("请输入需要保留图片的最小尺寸！"),
                   MB_OK | MB_ICONINFORMATION);
        m_minSide->setFocus();
        return;
    }
    // A shift of no days and 00:00:00 would change nothing, so the dialog stays open for a value.
    if (operation == kShiftTime && m_days->value() == 0 && m_time->time() == QTime(0, 0, 0)) {
        ShowNotice(this, QStringLiteral("请输入需要调整的EXIF时间偏差！"),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Without a list there is nothing to work on, and the methods below use the pointer unchecked.
    if (!m_host.list)
        return;
    if (!ConfirmRun(operation))
        return;
    // Done after the question, so that answering no leaves the dialog usable.
    DisableControls();
    RunOperation(operation);
    // Written after the run, so an operation that was refused or declined does not become the next
    // default. The dialog closes whether or not pictures failed, as the report has been shown by
    // then.
    CProfile::WriteInt(QStringLiteral("WorkFunc"), operation);
    CSkinDialog::accept();
}

bool CCombineDlg::ConfirmRun(WorkFunc operation)
{
    const ScopeState state = m_host.list->GetScopeState();
    const PhotoScope scope = GetScope();
    // A scope other than all or selected stands for a single picture. One picture or none runs
    // without a question.
    const int count = scope == SCOPE_ALL        ? state.pictureCount
                      : scope == SCOPE_SELECTED ? state.selectedCount
                                                : 1;
    if (count <= 1)
        return true;
    // None of these runs goes back in one step: the user says yes to the
    // number first, and Enter alone answers no.
    QString what;
    switch (operation) {
    case kSequential:
        what = QStringLiteral("按“%1”顺序重新命名").arg(m_prefix->text());
        break;
    case kDeleteSmall:
        what = QStringLiteral("删除其中小于 %1 像素的").arg(m_minSide->text().trimmed());
        break;
    case kConvert:
        what = m_deleteOriginal->isChecked() ? QStringLiteral("转换为JPEG图片并删除原图片")
                                             : QStringLiteral("转换为JPEG图片");
        break;
    case kShiftTime:
        what = QStringLiteral("调整EXIF拍摄时间");
        break;
    }
    return ShowNotice(this,
                      QStringLiteral("将对 %1 张图片%2，这一操作不能一步撤消。\n确定要继续吗？")
                          .arg(count)
                          .arg(what),
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The caption follows the two counts, not the list of names: failed 0 gives success, done 0 with
// failures gives failure, and done 8 with failed 2 gives the partial caption with a warning icon.
// Callers therefore have to count whatever should keep the caption from saying success.
void CCombineDlg::Report(const QString& text, int done, int failed, const QStringList& failures)
{
    // Success only when nothing failed; the files that failed are named.
    QString body = text;
    for (int i = 0; i < failures.size(); ++i) {
        // Ten names are shown at most; an eleventh is replaced by the dots and ends the list.
        if (i == 10) {
            body += QStringLiteral("\n……");
            break;
        }
        // Keeps what follows the last "/", so the message shows file names and not whole paths.
        body += u'\n' + failures[i].section(u'/', -1);
    }
    const bool ok = failed == 0;
    const QString caption = ok          ? QStringLiteral("操作成功")
                            : done == 0 ? QStringLiteral("操作失败")
                                        : QStringLiteral("部分图片操作失败");
    ShowMessageDlg(this, body, caption, MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONWARNING));
}

// Expects the checks of accept() to have passed: the list is set, and the smallest size or the
// time shift is not zero. Each case runs its operation to the end, builds a text from the result,
// reports it and has the host's view brought up to date.
void CCombineDlg::RunOperation(WorkFunc operation)
{
    CPhotoList& list = *m_host.list;
    const PhotoScope scope = GetScope();
    CBarProgress progress(GetProgress());
    const auto refresh = [this] {
        if (m_host.refresh)
            m_host.refresh();
    };

    switch (operation) {
    case kSequential: {
        // The digit box keeps its number while disabled, so the checkbox decides whether it
        // counts.
        const int digits = m_zeroPad->isChecked() ? m_digits->value() : 0;
        const SequentialRenameResult result =
            SequentialRename(list, m_prefix->text(), m_step->value(), digits, &progress);
        refresh();
        // A run that was stopped shows its reason in place of the counts, with no picture counted
        // as done.
        if (!result.stopped.isEmpty()) {
            Report(result.stopped, 0, result.failed, {});
            break;
        }
        // Pictures given another name count on both sides. With 7 renamed, 2 under other names and
        // 1 failed, Report gets done 9 and failed 3, which leads to the partial caption.
        QString text = QStringLiteral("待处理 %1 张图片，%2 张图片已顺序命名，%3 张图片未能重命名")
                           .arg(result.total)
                           .arg(result.renamed)
                           .arg(result.failed);
        // Renamed under another name is renamed, and said so by its names.
        if (!result.otherNames.isEmpty())
            text += QStringLiteral("，%1 张图片已改用其他名称：\n%2")
                        .arg(result.otherNames.size())
                        .arg(result.otherNames.join(u'\n'));
        // Not all in sequence: the caption never says success.
        Report(text, result.renamed + int(result.otherNames.size()),
               result.failed + int(result.otherNames.size()), result.failures);
        break;
    }
    case kDeleteSmall: {
        const DeleteSmallResult result =
            DeleteSmallPictures(list, scope, m_minSide->text().trimmed().toInt(), m_host.fileUndo,
                                m_host.edits, &progress);
        QString text = QStringLiteral("待处理 %1 张图片，删除 %2 张图片")
                           .arg(result.total)
                           .arg(result.deleted);
        if (!result.failed.isEmpty())
            text += QStringLiteral("，%1 张图片未能删除").arg(result.failed.size());
        if (!result.unreadable.isEmpty())
            text += QStringLiteral("，%1 张图片无法读取，已保留").arg(result.unreadable.size());
        // Unreadable pictures are listed by name along with the failed ones, but they were kept
        // and do not add to the failed count.
        Report(text, result.deleted, int(result.failed.size()), result.failed + result.unreadable);
        refresh();
        break;
    }
    case kConvert: {
        const int quality = m_quality->value();
        const ConvertResult result =
            ConvertListToJpeg(list, scope, quality, m_deleteOriginal->isChecked(), m_host.fileUndo,
                              m_host.edits, &progress);
        CProfile::WriteInt(QStringLiteral("ImageQuality"), quality);
        // showJpeg takes the place of the plain refresh and gets the first converted title. When
        // nothing was converted or the host has no such callback, the refresh runs instead.
        if (m_host.showJpeg && result.converted > 0)
            m_host.showJpeg(result.firstTitle);
        else
            refresh();
        QString text = QStringLiteral("待处理 %1 张图片，%2 张图片转换成功，%3张图片转换失败")
                           .arg(result.total)
                           .arg(result.converted)
                           .arg(result.failed);
        if (result.skipped > 0)
            text += QStringLiteral("，跳过 %1 张").arg(result.skipped);
        if (!result.notDeleted.isEmpty())
            text += QStringLiteral("，%1 张原图片未能删除").arg(result.notDeleted.size());
        QStringList failures;
        // A problem marked as done with a warning belongs to a picture that was converted, so it
        // adds a line to the text; the others go to the list of failures.
        for (const CBatchProblem& problem : result.run.problems) {
            if (!problem.DoneWithWarning())
                failures << problem.path;
            else
                text += DoneWithWarningLine(problem);
        }
        // An original that could not be deleted counts as failed although its conversion worked: 5
        // converted with 1 original left gives done 5 and failed 1, so the caption is the partial
        // one.
        Report(text, result.converted, result.failed + int(result.notDeleted.size()),
               failures + result.notDeleted);
        break;
    }
    case kShiftTime: {
        const QTime time = m_time->time();
        // The span itself is not negative; the direction goes separately, as the state of "延后".
        // Two days and 01:30:00 make a shift of 49.5 hours.
        const COleDateTimeSpan span(m_days->value(), time.hour(), time.minute(), time.second());
        // The pictures as the user chose them: the one shown, the ones marked.
        const std::vector<platform::CKnownFile> files =
            CBatchRunner::CollectFiles(scope, &list, m_host.shown);
        QStringList failures;
        // Notes the picture as failed and lets the host drop the snapshot for it, if it has a
        // callback for that.
        const auto drop = [this, &failures](const QString& path) {
            failures << path;
            if (m_host.dropSnapshot)
                m_host.dropSnapshot(path);
        };
        // A host without a snapshot callback counts as success, so the shift also works where no
        // snapshots are kept. When the callback fails, the picture goes on the list of failures
        // and false is returned.
        const auto snapshot = [this, &failures](const QString& path) {
            if (!m_host.pushSnapshot || m_host.pushSnapshot(path))
                return true;
            failures << path;
            return false;
        };
        QStringList unsynced;
        const int adjusted =
            ShiftExifTimes(files, span, m_later->isChecked(), snapshot, drop, &progress, &unsynced);
        // Failures are worked out from the total: 12 pictures with 10 adjusted report 2 that were
        // not.
        const int total = int(files.size());
        QString text = QStringLiteral("待处理 %1 张图片，%2 张图片已成功调整EXIF时间")
                           .arg(total)
                           .arg(adjusted);
        if (adjusted < total)
            text += QStringLiteral("，%1 张图片未能调整").arg(total - adjusted);
        // These pictures get a line of their own in the text and are not added to the failures
        // here.
        for (const QString& path : unsynced)
            text += UnsyncedLine(path);
        Report(text, adjusted, total - adjusted, failures);
        refresh();
        break;
    }
    }
}
