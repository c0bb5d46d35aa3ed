/*
 * Runs the batch resize from one dialog: scope, size, summary strip, output place and RAR packing.
 * OnInitDialog loads the profile, and UpdateControls derives from the check marks which controls
 * are usable. accept validates, turns the controls into ResizeRunOptions, disables them and calls
 * RunResize, handing over the dialog itself and the flag that reject sets during a run. A failed
 * or cancelled run gives the controls back for another try; any other run is reported where
 * needed, saved to the profile and closes the dialog. Several values depend on isEnabled, so they
 * must be read before the controls are disabled.
 */
#include "batch/ui/ResizeDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/RarArchiver.h"
#include "batch/ui/CopyMoveDlg.h"
#include "browser/PhotoList.h"
#include "picture/JpegQuality.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <vector>

namespace {

// Template 158 is 300 x 236 dialog units.
constexpr int kWidth = 450;
// Compared with text().size(), so 15 characters pass and 16 are refused, in line with the
// "小于16个字符" of the caption.
constexpr int kMaxSignature = 15;

QLineEdit* NumberEdit(QWidget* parent, int id, const char* name)
{
    auto* edit = DlgItem(new QLineEdit(parent), id, name);
    edit->setMaximumWidth(70);
    return edit;
}

// 0 doubles as "not a usable number": empty text, letters and values too large for int all give
// it, which is why Validate refuses 0.
int Number(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Stricter than toInt, which would take a sign: "-80" and "+80" fail here. Empty text passes,
// because all_of is true for an empty range, so callers must also check the number itself.
bool DigitsOnly(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The empty name is sorted out first because QDir treats it as the current directory. Hidden
// folders count, symbolic links do not.
bool HasSubFolders(const QString& folder)
{
    return !folder.isEmpty() &&
           !QDir(folder)
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)
                .isEmpty();
}

// One chooser shared by all dialogs of this class. Being local to the function, it is built on
// first use and so does not depend on the order of static initialisation.
CResizeDlg::FolderChooser& Chooser()
{
    static CResizeDlg::FolderChooser chooser;
    return chooser;
}

// A chooser set through SetFolderChooser replaces the folder dialog entirely. An empty result
// means that nothing was chosen, and OnChooseFolder then keeps the folder it had.
QString ChooseFolder(QWidget* parent, const QString& start)
{
    if (Chooser())
        return Chooser()(parent, start);
    CCopyMoveDlg dialog(parent, start, true);
    if (dialog.DoModal() != IDOK)
        return {};
    return dialog.GetChosenFolder();
}

} // namespace

// The signature used when the user's own is switched off. "Orvanta4.4d" has 11 characters and so
// keeps to the limit that Validate sets for typed ones.
QString DefaultStripSignature()
{
    return QStringLiteral("Orvanta%1").arg(QStringLiteral("4.4d"));
}

void CResizeDlg::SetFolderChooser(FolderChooser chooser)
{
    Chooser() = std::move(chooser);
}

CResizeDlg::CResizeDlg(QWidget* parent, CPhotoList* list, bool archiverFound)
    : CSkinDialog(kResizeTemplate, parent), m_list(list), m_archiverFound(archiverFound)
{
    SetTitle(QStringLiteral("Orvanta 批量缩放"));

    // Which pictures.
    auto* scopeBox = new QGroupBox(this);
    const auto radios = CreateScopeRadios(scopeBox);
    radios[0]->setText(QStringLiteral("缩放当前图片(&C)"));
    radios[1]->setText(QStringLiteral("没有选中的图片(&S)"));
    radios[2]->setText(QStringLiteral("缩放文件夹中所有图片(&A)"));
    // Shares its parent with the three scope radios, so Qt's automatic exclusion covers all four:
    // choosing this one clears the others, and the other way round.
    m_directory = DlgItem(new QRadioButton(QStringLiteral("目录模式：缩放本文件夹及所包含子文件夹中"
                                                          "所有图片(&D)"),
                                           scopeBox),
                          kIdResizeDirectory, "Directory");
    m_structure = DlgItem(new QComboBox(scopeBox), kIdResizeStructure, "Structure");
    m_structure->addItems({QStringLiteral("维持源目录结构"), QStringLiteral("汇总放入指定目录")});
    auto* scopeColumn = new QVBoxLayout(scopeBox);
    for (QRadioButton* radio : radios) {
        scopeColumn->addWidget(radio);
        // toggled fires for the radio that loses the mark as well as for the one that gains it;
        // the test of "on" makes the progress bar reset once per change. It also fires for
        // setChecked, so the shortcuts need no extra call.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            UpdateControls();
            // The bar counts the pictures of the scope chosen, by key or by click.
            if (on)
                ResetProgress();
        });
    }
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(m_directory);
    directoryRow->addStretch(1);
    auto* structureRow = new QHBoxLayout;
    structureRow->addSpacing(18);
    structureRow->addWidget(new QLabel(QStringLiteral("目录模式结构"), scopeBox));
    structureRow->addWidget(m_structure);
    structureRow->addStretch(1);
    scopeColumn->addLayout(directoryRow);
    scopeColumn->addLayout(structureRow);
    connect(m_directory, &QRadioButton::toggled, this, [this](bool on) {
        UpdateControls();
        if (on) {
            // The bar counts the pictures of one folder at a time.
            if (CFlatProgressCtrl* bar = GetProgress())
                bar->SetRange(0, m_list->GetCount());
        }
    });

    // How they shrink.
    auto* sizeBox = new QGroupBox(this);
    m_byLongEdge = DlgItem(new QRadioButton(QStringLiteral("根据长边缩放(&L)"), sizeBox),
                           kIdResizeLongEdge, "LongEdge");
    m_longEdgeEdit = NumberEdit(sizeBox, kIdResizeLongEdgeEdit, "LongEdgeEdit");
    m_minimize = DlgItem(new QRadioButton(QStringLiteral("边长不变，文件大小最小化(&M)"), sizeBox),
                         kIdResizeMinimize, "Minimize");
    m_sizeCheck = DlgItem(new QCheckBox(QStringLiteral("文件不大于"), sizeBox), kIdResizeSizeCheck,
                          "SizeCheck");
    m_sizeEdit = NumberEdit(sizeBox, kIdResizeSizeEdit, "SizeEdit");
    // Lets eventFilter see clicks on this edit while it is disabled.
    m_sizeEdit->installEventFilter(this);
    m_onlyShrink = DlgItem(new QCheckBox(QStringLiteral("仅缩小"), sizeBox), kIdResizeOnlyShrink,
                           "OnlyShrink");
    m_preset = DlgItem(new QComboBox(sizeBox), kIdResizePreset, "Preset");
    m_preset->addItems({QStringLiteral("默认"), QStringLiteral("低"), QStringLiteral("中"),
                        QStringLiteral("高"), QStringLiteral("最佳")});
    m_quality = DlgItem(new QSpinBox(sizeBox), kIdResizeQuality, "Quality");
    m_quality->setRange(0, 100);
    m_keepExif = DlgItem(new QCheckBox(QStringLiteral("保留Exif信息(&E)"), sizeBox),
                         kIdResizeKeepExif, "KeepExif");
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_byLongEdge, m_minimize, m_sizeCheck})
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    // Same pairing as between any preset and spin box here: a pick sets the number, and the number
    // sets the preset shown. It ends there, because activated is not emitted by setCurrentIndex.
    connect(m_preset, &QComboBox::activated, this, &CResizeDlg::OnPresetChosen);
    connect(m_quality, &QSpinBox::valueChanged, this,
            [this](int quality) { m_preset->setCurrentIndex(QualityToPresetIndex(quality)); });

    auto* edgeRow = new QHBoxLayout;
    edgeRow->addWidget(m_byLongEdge);
    edgeRow->addWidget(m_longEdgeEdit);
    edgeRow->addWidget(new QLabel(QStringLiteral("px"), sizeBox));
    edgeRow->addWidget(m_onlyShrink);
    edgeRow->addStretch(1);
    auto* limitRow = new QHBoxLayout;
    limitRow->addSpacing(18);
    limitRow->addWidget(m_sizeCheck);
    limitRow->addWidget(m_sizeEdit);
    limitRow->addWidget(new QLabel(QStringLiteral("K"), sizeBox));
    limitRow->addStretch(1);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addSpacing(18);
    auto* qualityLabel = new QLabel(QStringLiteral("图片质量(&Q)"), sizeBox);
    // The "&Q" belongs to the label, which cannot take the focus; as its buddy the spin box
    // receives it.
    qualityLabel->setBuddy(m_quality);
    qualityRow->addWidget(qualityLabel);
    qualityRow->addWidget(m_preset);
    qualityRow->addWidget(m_quality);
    qualityRow->addStretch(1);
    auto* sizeColumn = new QVBoxLayout(sizeBox);
    sizeColumn->addLayout(edgeRow);
    sizeColumn->addLayout(limitRow);
    sizeColumn->addLayout(qualityRow);
    sizeColumn->addWidget(m_minimize);
    sizeColumn->addWidget(m_keepExif);

    // The strip, shown when the dialog is expanded.
    m_moreBox = new QGroupBox(this);
    m_strip = DlgItem(new QCheckBox(QStringLiteral("图片增加拍摄摘要(&I)"), m_moreBox),
                      kIdResizeStrip, "Strip");
    m_signatureCheck =
        DlgItem(new QCheckBox(QStringLiteral("图片摘要签名(小于16个字符)："), m_moreBox),
                kIdResizeSignatureCheck, "SignatureCheck");
    m_signatureEdit = DlgItem(new QLineEdit(m_moreBox), kIdResizeSignatureEdit, "SignatureEdit");
    m_below = DlgItem(new QRadioButton(QStringLiteral("附加到图片底部"), m_moreBox), kIdResizeBelow,
                      "Below");
    m_overlay = DlgItem(new QRadioButton(QStringLiteral("半透明叠加到图片底部"), m_moreBox),
                        kIdResizeOverlay, "Overlay");
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{m_strip, m_signatureCheck})
        connect(button, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addSpacing(18);
    signatureRow->addWidget(m_signatureCheck);
    signatureRow->addWidget(m_signatureEdit, 1);
    auto* positionRow = new QHBoxLayout;
    positionRow->addSpacing(18);
    positionRow->addWidget(m_below);
    positionRow->addWidget(m_overlay);
    positionRow->addStretch(1);
    auto* moreColumn = new QVBoxLayout(m_moreBox);
    moreColumn->addWidget(m_strip);
    moreColumn->addLayout(signatureRow);
    moreColumn->addLayout(positionRow);

    // Where the results go.
    auto* outputBox = new QGroupBox(this);
    m_overwrite = DlgItem(new QRadioButton(QStringLiteral("覆盖原始图片(&O)"), outputBox),
                          kIdResizeOverwrite, "Overwrite");
    m_chosen = DlgItem(new QRadioButton(QStringLiteral("指定目录(&P)"), outputBox), kIdResizeChosen,
                       "Chosen");
    m_folderButton = DlgItem(new QPushButton(QStringLiteral("···"), outputBox),
                             kIdResizeFolderButton, "FolderButton");
    m_folderButton->setMaximumWidth(36);
    m_status = DlgItem(new QLabel(outputBox), kIdResizeStatus, "Status");
    m_status->setMinimumWidth(200);
    // Neither checked is the third choice, a new dated folder beside the
    // pictures: a click on the checked one clears it again.
    for (QRadioButton* radio : {m_overwrite, m_chosen}) {
        radio->setAutoExclusive(false);
        // clicked reports the state after the click. "on" clears the other radio by hand, since
        // automatic exclusion is off; a click that unchecks leaves both clear.
        connect(radio, &QRadioButton::clicked, this, [this, radio](bool on) {
            if (on)
                (radio == m_overwrite ? m_chosen : m_overwrite)->setChecked(false);
            OnOutputChanged(false);
        });
    }
    connect(m_folderButton, &QPushButton::clicked, this, &CResizeDlg::OnChooseFolder);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_overwrite);
    outputRow->addWidget(m_chosen);
    outputRow->addWidget(m_folderButton);
    outputRow->addStretch(1);
    auto* outputColumn = new QVBoxLayout(outputBox);
    outputColumn->addLayout(outputRow);
    outputColumn->addWidget(m_status);

    QWidget* progress = CreateProgressPlaceholder(this);
    m_rar = DlgItem(new QCheckBox(QStringLiteral("压缩为RAR文件(&R)"), this), kIdResizeRar, "Rar");
    // Tied to clicked, so a change made by code does not arrive here; the Ctrl+R shortcut
    // therefore calls OnRarChanged itself.
    connect(m_rar, &QCheckBox::clicked, this, [this] { OnRarChanged(); });
    m_more = DlgItem(new QPushButton(QStringLiteral("更多..."), this), kIdResizeMore, "More");
    connect(m_more, &QPushButton::clicked, this, &CResizeDlg::OnToggleMore);
    auto* ok = DlgItem(new QPushButton(QStringLiteral("确定"), this), IDOK, "IDOK");
    ok->setDefault(true);
    m_cancelButton = DlgItem(new QPushButton(QStringLiteral("取消"), this), IDCANCEL, "IDCANCEL");
    connect(ok, &QPushButton::clicked, this, &CResizeDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CResizeDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rar);
    buttons->addWidget(m_more);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(m_cancelButton);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(34, 8, 10, 8);
    column->setSpacing(3);
    column->addWidget(scopeBox);
    column->addWidget(sizeBox);
    column->addWidget(m_moreBox);
    column->addWidget(outputBox);
    column->addWidget(progress);
    column->addLayout(buttons);
    // Ties the dialog's size to the layout's size hint. This is what makes the dialog grow and
    // shrink when OnToggleMore shows or hides the strip's box.
    column->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(kWidth);
    // Must come last: the setChecked calls in it fire toggled and so run UpdateControls, which
    // touches controls from every box above.
    OnInitDialog();
}

CResizeDlg::~CResizeDlg() = default;

// Without a stored value the dialog starts with 800 pixels, 200 K and Exif kept. The size limit's
// check mark is not restored and "仅缩小" is set each time, so these two do not carry over from the
// last run.
void CResizeDlg::OnInitDialog()
{
    m_longEdgeEdit->setText(QString::number(CProfile::GetInt(QStringLiteral("ResizeX"), 800)));
    m_sizeEdit->setText(QString::number(CProfile::GetInt(QStringLiteral("ResizeY"), 200)));
    m_keepExif->setChecked(CProfile::GetInt(QStringLiteral("ResizeExif"), 1) != 0);
    m_strip->setChecked(CProfile::GetInt(QStringLiteral("ResizeLogo"), 0) != 0);
    m_signatureCheck->setChecked(CProfile::GetInt(QStringLiteral("ResizeLogoEnable"), 0) != 0);
    // 0 means below the picture and anything else the overlay; WriteProfile stores it the same way
    // round.
    const bool below = CProfile::GetInt(QStringLiteral("ResizeLogoPosition"), 0) == 0;
    m_below->setChecked(below);
    m_overlay->setChecked(!below);
    m_signatureEdit->setText(CProfile::GetString(QStringLiteral("ResizeLogoInfo")));
    const bool longEdge = CProfile::GetInt(QStringLiteral("ResizeChangeLength"), 1) != 0;
    m_byLongEdge->setChecked(longEdge);
    m_minimize->setChecked(!longEdge);
    m_outputFolder = CProfile::GetString(QStringLiteral("ResizePath"));
    m_onlyShrink->setChecked(true);
    const int quality = GetImageQuality();
    m_quality->setValue(quality);
    // Needed besides the signal: the spin box starts at 0, and setting 0 again would emit nothing.
    m_preset->setCurrentIndex(QualityToPresetIndex(quality));
    // Directory mode is offered only if there is a subfolder to go into. CollectOptions and
    // UpdateControls test isEnabled as well as the check mark.
    m_directory->setEnabled(HasSubFolders(m_list->GetFolder()));
    m_structure->setCurrentIndex(0);
    InitScope(m_list->GetScopeState());
    m_rar->setEnabled(m_archiverFound);
    // A new dated folder beside the pictures is the safe first choice: the
    // originals are only written over when the user asks for it.
    m_overwrite->setChecked(false);
    m_chosen->setChecked(false);
    // true keeps the folder chooser from opening while the dialog is still being set up.
    OnOutputChanged(true);
    UpdateControls();
    m_moreBox->setVisible(false);
    m_initialising = false;
}

// Sets each dependent control afresh from the check marks, so it can be called at any time and in
// any order. Minimising turns off the long-edge group, and with it the strip, whose signature and
// position controls hang on the strip box in turn. While m_running is set they all stay off.
void CResizeDlg::UpdateControls()
{
    const bool longEdge = m_byLongEdge->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_longEdgeEdit, m_onlyShrink, m_strip,
                                                            m_sizeCheck, m_quality, m_preset})
        control->setEnabled(longEdge && !m_running);
    m_sizeEdit->setEnabled(longEdge && m_sizeCheck->isChecked() && !m_running);
    const bool strip = longEdge && m_strip->isChecked() && !m_running;
    for (QWidget* control : std::initializer_list<QWidget*>{m_signatureCheck, m_below, m_overlay})
        control->setEnabled(strip);
    m_signatureEdit->setEnabled(strip && m_signatureCheck->isChecked());
    m_structure->setEnabled(m_directory->isChecked() && m_directory->isEnabled() && !m_running);
}

// Shows where the results will go. Cleared first, the tooltip cannot keep an earlier path when one
// of the branches below returns.
void CResizeDlg::ShowFolder()
{
    m_status->setToolTip({});
    if (m_overwrite->isChecked()) {
        m_status->clear();
        return;
    }
    if (!m_chosen->isChecked()) {
        m_status->setText(QStringLiteral("缩放后的图片放入图片所在文件夹中新建的“批量缩放”文件夹"));
        return;
    }
    if (m_outputFolder.isEmpty()) {
        m_status->setText(QStringLiteral("请指定保存缩放图片的文件夹"));
        return;
    }
    // A long path loses its middle, so that drive and last folder stay readable, and the tooltip
    // holds it in full. The floor of 200 matters before the first layout, when the label's width
    // says little.
    const QFontMetrics metrics(m_status->font());
    m_status->setText(
        metrics.elidedText(m_outputFolder, Qt::ElideMiddle, std::max(200, m_status->width())));
    m_status->setToolTip(m_outputFolder);
}

// Called after each change of the two output radios. Choosing "指定目录" without a known folder asks
// for one at once, unless initialising is true; accept passes true as well when it restores the
// dialog after a run, so that no chooser pops up there.
void CResizeDlg::OnOutputChanged(bool initialising)
{
    m_folderButton->setEnabled(m_chosen->isChecked() && !m_running);
    if (m_chosen->isChecked() && m_outputFolder.isEmpty() && !initialising)
        OnChooseFolder();
    ShowFolder();
}

// An archive cannot overwrite the originals, so checking RAR moves the choice from overwrite to
// the chosen folder, which may ask for that folder. Unchecking it makes overwrite available again
// but does not select it.
void CResizeDlg::OnRarChanged()
{
    const bool rar = m_rar->isChecked();
    if (rar && m_overwrite->isChecked()) {
        m_overwrite->setChecked(false);
        m_chosen->setChecked(true);
        OnOutputChanged(false);
    }
    m_overwrite->setEnabled(!rar);
}

// Starts at the last chosen folder, or at the pictures' own. A new choice goes to the profile
// immediately and so survives even if the dialog is cancelled; leaving the chooser without one
// changes nothing.
void CResizeDlg::OnChooseFolder()
{
    const QString start = m_outputFolder.isEmpty() ? m_list->GetFolder() : m_outputFolder;
    const QString folder = ChooseFolder(this, start);
    if (!folder.isEmpty()) {
        m_outputFolder = folder;
        CProfile::WriteString(QStringLiteral("ResizePath"), folder);
    }
    ShowFolder();
}

void CResizeDlg::OnToggleMore()
{
    m_expanded = !m_expanded;
    m_moreBox->setVisible(m_expanded);
    m_more->setText(m_expanded ? QStringLiteral("折叠...") : QStringLiteral("更多..."));
}

void CResizeDlg::OnPresetChosen(int index)
{
    // "默认" at index 0 leaves the quality alone.
    if (index >= 1)
        m_quality->setValue(PresetIndexToQuality(index));
}

// Must run while the controls still have their normal state: the directory mode, the strip and RAR
// count only if enabled, so after DisableControls they would read as off.
ResizeRunOptions CResizeDlg::CollectOptions() const
{
    ResizeRunOptions options;
    const PhotoScope scope = CSkinDialog::GetScope();
    // Directory mode comes first as scope 3. Otherwise 0 is all, 1 the current picture and 2 the
    // selection.
    if (m_directory->isChecked() && m_directory->isEnabled())
        options.scope = 3;
    else
        options.scope = scope == SCOPE_ALL ? 0 : scope == SCOPE_SELECTED ? 2 : 1;
    options.structure = m_structure->currentIndex();
    options.minimize = m_minimize->isChecked();
    options.longEdge = Number(m_longEdgeEdit);
    options.onlyShrink = m_onlyShrink->isChecked();
    options.sizeLimitOn = m_sizeCheck->isChecked();
    options.sizeLimitK = Number(m_sizeEdit);
    options.quality = m_quality->value();
    options.keepExif = m_keepExif->isChecked();
    // The strip box keeps its mark when minimising disables it; isEnabled keeps such a leftover
    // mark from taking effect.
    options.summaryStrip = m_strip->isEnabled() && m_strip->isChecked();
    if (options.summaryStrip)
        options.signature =
            m_signatureCheck->isChecked() ? m_signatureEdit->text() : DefaultStripSignature();
    options.stripBelow = m_below->isChecked();
    options.packRar = m_rar->isEnabled() && m_rar->isChecked();
    // Guards the rule of OnRarChanged once more: with RAR packing, overwrite is off whatever its
    // radio says.
    options.overwrite = m_overwrite->isChecked() && !options.packRar;
    options.chosenFolder = m_chosen->isChecked();
    options.chosenPath = m_outputFolder;
    options.shown = m_shown;
    return options;
}

// Stops at the first bad entry, explains it and puts the focus there. Entries that the current
// choices do not use are left unchecked, so a stale number in a disabled edit does not block the
// run.
bool CResizeDlg::Validate()
{
    const QString edge = m_longEdgeEdit->text().trimmed();
    // Both tests are needed: "-800" fails the digits, while empty text and "99999999999" pass them
    // but give 0 from Number.
    if (m_byLongEdge->isChecked() && (!DigitsOnly(edge) || Number(m_longEdgeEdit) == 0)) {
        ShowNotice(this, QStringLiteral("非法参数！请检查象素是否已正确设置！"),
                   MB_OK | MB_ICONWARNING);
        m_longEdgeEdit->setFocus();
        return false;
    }
    const QString size = m_sizeEdit->text().trimmed();
    if (m_sizeEdit->isEnabled() &&
        (!DigitsOnly(size) || (m_sizeCheck->isChecked() && Number(m_sizeEdit) == 0))) {
        ShowNotice(this, QStringLiteral("非法参数！请检查文件大小是否已正确设置！"),
                   MB_OK | MB_ICONWARNING);
        m_sizeEdit->setFocus();
        return false;
    }
    if (m_signatureEdit->isEnabled() && m_signatureCheck->isChecked() &&
        m_signatureEdit->text().size() > kMaxSignature) {
        ShowNotice(this, QStringLiteral("Logo签名请不要超出16个字符，否则会影响拍摄信息显示！"),
                   MB_OK | MB_ICONWARNING);
        // The signature edit sits in the folding box; unless that is open, the focus would go to a
        // field the user cannot see.
        if (!m_expanded)
            OnToggleMore();
        m_signatureEdit->setFocus();
        return false;
    }
    return true;
}

// Called after a run that was neither cancelled nor stopped by an error. The size limit and the
// signature are written only when their boxes are checked, so switching one off keeps its last
// value for later. The choice between overwriting, a chosen folder and a new one is not stored.
void CResizeDlg::WriteProfile()
{
    CProfile::WriteInt(QStringLiteral("ImageQuality"), m_quality->value());
    CProfile::WriteInt(QStringLiteral("ResizeX"), Number(m_longEdgeEdit));
    if (m_sizeCheck->isChecked())
        CProfile::WriteInt(QStringLiteral("ResizeY"), Number(m_sizeEdit));
    CProfile::WriteInt(QStringLiteral("ResizeExif"), m_keepExif->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogo"), m_strip->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogoEnable"), m_signatureCheck->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogoPosition"), m_below->isChecked() ? 0 : 1);
    CProfile::WriteInt(QStringLiteral("ResizeChangeLength"), m_byLongEdge->isChecked() ? 1 : 0);
    if (m_signatureCheck->isChecked())
        CProfile::WriteString(QStringLiteral("ResizeLogoInfo"), m_signatureEdit->text());
}

void CResizeDlg::accept()
{
    // The dialog still reacts to the user during a run, so a second OK must not start another one
    // inside it.
    if (m_running || !Validate())
        return;
    // Taken before anything is disabled, since CollectOptions looks at isEnabled.
    const ResizeRunOptions options = CollectOptions();
    m_scope = options.scope;

    m_running = true;
    m_cancel = false;
    // What was enabled comes back when the run ends without closing the dialog.
    std::vector<QPointer<QWidget>> enabled;
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isEnabled())
            enabled.emplace_back(child);
    DisableControls();
    // DisableControls would leave no way to stop; this button leads to reject, which sets m_cancel
    // while m_running is true.
    m_cancelButton->setEnabled(true);
    if (CFlatProgressCtrl* bar = GetProgress())
        bar->SetScale(1);
    const CRarArchiver archiver;
    m_result = RunResize(options, m_list, this, &m_cancel, &archiver);
    m_running = false;
    // The program is ending: no message, no profile and no further use of the controls.
    if (QCoreApplication::closingDown())
        return;

    const char* failure = nullptr;
    switch (m_result.error) {
    case ResizeRunError::None:
        break;
    case ResizeRunError::NoChosenFolder:
        failure = "您指定的图片生成目录不存在，请重新选择";
        break;
    case ResizeRunError::CannotCreateFolder:
        failure = "不能创建用于保存缩放图片文件夹！";
        break;
    case ResizeRunError::ArchiveFailed:
        failure = "压缩RAR文件失败！";
        break;
    }
    if (failure || m_result.cancelled) {
        // The dialog stays for another try; its controls come back.
        for (const QPointer<QWidget>& child : enabled)
            if (child)
                child->setEnabled(true);
        // Both run after m_running is false again, so they work out the dependent states as before
        // the run. They also come before the cancel text below, because ShowFolder rewrites the
        // same status label.
        OnOutputChanged(true);
        UpdateControls();
        if (failure)
            ShowNotice(this, QString::fromUtf8(failure), MB_OK | MB_ICONERROR);
        else
            m_status->setText(QStringLiteral("已取消：") +
                              BatchResultText(m_result.totals, 0, m_result.skippedWhy));
        return;
    }
    const CBatchResult& totals = m_result.totals;
    // A run with failures never says success: it names the pictures left as
    // they were and why.
    const bool clean = totals.Clean();
    // Caption and icon are decided separately. If nothing failed but the run was still not clean,
    // the caption says success beside a warning icon. Failures with nothing done give "缩放失败", and
    // failures among finished pictures give the partial text.
    const QString caption = totals.NoneFailed() ? QStringLiteral("操作成功")
                            : totals.done == 0  ? QStringLiteral("缩放失败")
                                                : QStringLiteral("部分图片缩放失败");
    const unsigned icon = clean ? MB_ICONINFORMATION : MB_ICONWARNING;
    // Minimising reports each time, because the sizes saved are what the user wants to know.
    // Resizing to a long edge reports only a run that was not clean and otherwise just closes.
    if (options.minimize) {
        ShowMessageDlg(this, MinimizeReportText(m_result.sizes, totals), caption, MB_OK | icon);
    } else if (!clean) {
        ShowMessageDlg(this, BatchResultText(totals, 10, m_result.skippedWhy), caption,
                       MB_OK | icon);
    }
    WriteProfile();
    CSkinDialog::accept();
}

// During a run this only asks it to stop; the dialog stays open, and accept shows the cancelled
// result once RunResize returns. A further cancel then closes it.
void CResizeDlg::reject()
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    CSkinDialog::reject();
}

// Starts the bar anew for count steps; the position has to be set back too, since one dialog can
// go through several runs.
void CResizeDlg::SetRange(int count)
{
    if (CFlatProgressCtrl* bar = GetProgress()) {
        bar->SetRange(0, count);
        bar->SetPos(0);
    }
}

void CResizeDlg::Step()
{
    if (CFlatProgressCtrl* bar = GetProgress())
        bar->StepIt();
}

// Shares the label with ShowFolder and shortens in the same way, but leaves the tooltip alone.
void CResizeDlg::SetStatus(const QString& text)
{
    const QFontMetrics metrics(m_status->font());
    m_status->setText(metrics.elidedText(text, Qt::ElideMiddle, std::max(200, m_status->width())));
}

// Offers the letters marked in the captions with Ctrl as well. True means the key is used up.
// During a run, and for other keys, the base class decides, so none of these shortcuts can change
// an option while pictures are being written.
bool CResizeDlg::PreTranslateMessage(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || !(event->modifiers() & Qt::ControlModifier) ||
        m_running)
        return CSkinDialog::PreTranslateMessage(event);
    switch (event->key()) {
    case Qt::Key_D:
        if (m_directory->isEnabled()) {
            m_directory->setChecked(true);
            return true;
        }
        return false;
    case Qt::Key_E:
        // Needs no follow-up, as no other control depends on the Exif box; the strip and the two
        // size radios update the rest through toggled.
        m_keepExif->toggle();
        return true;
    case Qt::Key_I:
        if (m_strip->isEnabled())
            m_strip->toggle();
        return true;
    case Qt::Key_L:
        m_byLongEdge->setChecked(true);
        return true;
    case Qt::Key_M:
        m_minimize->setChecked(true);
        return true;
    case Qt::Key_P:
        // Pressed again when already chosen, Ctrl+P asks for another folder. The first time it
        // only selects, and OnOutputChanged asks if no folder is known yet.
        if (m_chosen->isChecked())
            OnChooseFolder();
        else {
            m_chosen->setChecked(true);
            m_overwrite->setChecked(false);
            OnOutputChanged(false);
        }
        return true;
    case Qt::Key_O:
        if (m_overwrite->isEnabled()) {
            // setChecked does not emit clicked, so the other radio must be cleared and
            // OnOutputChanged called here. With RAR on, overwrite is disabled and the key does
            // nothing.
            m_overwrite->setChecked(true);
            m_chosen->setChecked(false);
            OnOutputChanged(false);
        }
        return true;
    case Qt::Key_Q:
        m_quality->setFocus();
        return true;
    case Qt::Key_R:
        if (m_rar->isEnabled()) {
            m_rar->toggle();
            OnRarChanged();
        }
        return true;
    default:
        return CSkinDialog::PreTranslateMessage(event);
    }
}

// An event filter runs before the widget's own handling, so it sees the press even though a
// disabled edit would ignore it. When minimising or during a run the size box is disabled too, and
// the click then has no effect.
bool CResizeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the disabled size edit turns the limit on.
    if (watched == m_sizeEdit && event->type() == QEvent::MouseButtonPress &&
        !m_sizeEdit->isEnabled() && m_sizeCheck->isEnabled()) {
        m_sizeCheck->setChecked(true);
        m_sizeEdit->setEnabled(true);
        m_sizeEdit->setFocus();
        return true;
    }
    return CSkinDialog::eventFilter(watched, event);
}
