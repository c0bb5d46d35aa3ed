/*
 * Collects how a crop drawn in the viewer is to be saved, runs it and remembers the settings. The
 * constructor maps the selection to picture pixels, builds and connects the controls and calls
 * OnInitDialog last, which loads the stored settings. The Update methods recompute the greying,
 * the folder line and the output size from the current state of the controls. OK goes through
 * accept, which checks the input, calls RunCrop and writes the settings back once the crop has
 * succeeded. The output folder lives in the profile entry ResizePath, which the folder button, the
 * folder line and RunCrop share.
 */
#include "batch/ui/CropDlg.h"

#include "batch/ui/CopyMoveDlg.h"
#include "platform/NativePath.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "options/AppState.h"
#include "picture/JpegQuality.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// accept refuses a signature of this many characters, so 15 is the longest that passes.
constexpr int kSignatureLimit = 16;
constexpr int kSignatureKept = 31;
constexpr char kVersion[] = "4.4d";

// One chooser for the whole process, created on first use. While it is empty, ChooseFolder opens
// the copy and move dialog.
std::function<QString(QWidget*)>& FolderChooser()
{
    static std::function<QString(QWidget*)> chooser;
    return chooser;
}

// Returns an empty string when the dialog is cancelled, which OnChooseFolder takes as no change.
QString ChooseFolder(QWidget* parent)
{
    if (FolderChooser())
        return FolderChooser()(parent);
    // The copy and move dialog's folder trees, with the recent folders, as
    // the other batch tools choose their output folder.
    CCopyMoveDlg dialog(parent, CProfile::GetString(QStringLiteral("ResizePath")), true);
    if (dialog.DoModal() != IDOK)
        return {};
    return dialog.GetChosenFolder();
}

// Without an application state the answer is false, so the dialog starts on the folder choice, and
// SetOverwriteChoice stores nothing.
bool OverwriteChoice()
{
    const CAppState* app = CAppState::Current();
    return app && app->GetResizeChoice();
}

void SetOverwriteChoice(bool overwrite)
{
    if (CAppState* app = CAppState::Current())
        app->SetResizeChoice(overwrite);
}

// Hands the widget back with its own type, so that a control can be created, given its dialog id
// and stored in its member in one expression.
template <class T> T* Item(T* widget, QWidget* owner, int id, const char* name)
{
    Q_UNUSED(owner);
    SetDlgItemId(widget, id, QString::fromLatin1(name));
    return widget;
}

} // namespace

// The widgets get the dialog as their parent, so Qt deletes them with it and the member pointers
// own nothing.
CCropDlg::CCropDlg(QWidget* parent, const CropDlgContext& context, const QRect& cropOnScreen,
                   const QRect& displayRect, const QSize& pictureSize)
    : CSkinDialog(159, parent), m_context(context), m_cropOnScreen(cropOnScreen),
      m_displayRect(displayRect), m_pictureSize(pictureSize)
{
    SetTitle(QStringLiteral("Orvanta 图片裁剪"));
    setWindowTitle(GetTitle());
    // The selection does not change while the dialog is open, so it is mapped once. This must come
    // before OnInitDialog, because UpdateSize computes the output size from it.
    m_cropInPicture = MapCropToPicture(cropOnScreen, displayRect, pictureSize);

    m_keepExif =
        Item(new QCheckBox(QStringLiteral("保留Exif信息"), this), this, kIdKeepExif, "KeepExif");
    m_folderText = Item(new QLabel(this), this, kIdFolderText, "FolderText");
    m_folderText->setMinimumWidth(220);
    m_sizeText = Item(new QLabel(this), this, kIdSizeText, "SizeText");
    m_preset = Item(new QComboBox(this), this, kIdQualityPreset, "QualityPreset");
    m_preset->addItems({QStringLiteral("默认"), QStringLiteral("低"), QStringLiteral("中"),
                        QStringLiteral("高"), QStringLiteral("最佳")});
    m_quality = Item(new QSpinBox(this), this, kIdQuality, "Quality");
    m_quality->setRange(0, 100);
    m_chooseFolder =
        Item(new QPushButton(QStringLiteral("···"), this), this, kIdChooseFolder, "ChooseFolder");
    m_overwrite = Item(new QRadioButton(QStringLiteral("覆盖原始图片"), this), this, kIdOverwrite,
                       "Overwrite");
    m_intoFolder =
        Item(new QRadioButton(QStringLiteral("指定目录"), this), this, kIdIntoFolder, "IntoFolder");
    m_summary =
        Item(new QCheckBox(QStringLiteral("图片增加拍摄摘要"), this), this, kIdSummary, "Summary");
    m_signatureOn = Item(new QCheckBox(QStringLiteral("图片摘要签名(小于16个字符)："), this), this,
                         kIdSignatureOn, "SignatureOn");
    m_signature = Item(new QLineEdit(this), this, kIdSignature, "Signature");
    m_stripBelow = Item(new QRadioButton(QStringLiteral("附加到图片底部"), this), this,
                        kIdStripBelow, "StripBelow");
    m_stripOver = Item(new QRadioButton(QStringLiteral("半透明叠加到图片底部"), this), this,
                       kIdStripOver, "StripOver");
    m_pictureRatio = Item(new QRadioButton(QStringLiteral("原始图片比例"), this), this,
                          kIdPictureRatio, "PictureRatio");
    m_screenSize = Item(new QRadioButton(QStringLiteral("屏幕显示大小"), this), this, kIdScreenSize,
                        "ScreenSize");
    m_customSize =
        Item(new QRadioButton(QStringLiteral("自定义"), this), this, kIdCustomSize, "CustomSize");
    m_longEdge = Item(new QLineEdit(this), this, kIdLongEdge, "LongEdge");
    // The upper bound is 65536. The validator lets the field be empty during typing; toInt then
    // gives 0, which accept refuses for a custom size.
    m_longEdge->setValidator(new QIntValidator(0, 1 << 16, m_longEdge));
    m_longEdge->setMaximumWidth(70);

    // Each pair of radios is a group of its own.
    auto* target = new QButtonGroup(this);
    // Qt makes radio buttons with the same parent exclude one another, and all seven here are
    // children of the dialog. Without the groups, choosing a target would also clear the strip
    // position and the size choice.
    target->addButton(m_overwrite);
    target->addButton(m_intoFolder);
    auto* strip = new QButtonGroup(this);
    strip->addButton(m_stripBelow);
    strip->addButton(m_stripOver);
    auto* size = new QButtonGroup(this);
    size->addButton(m_pictureRatio);
    size->addButton(m_screenSize);
    size->addButton(m_customSize);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    SetDlgItemId(ok, IDOK, QStringLiteral("IDOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    SetDlgItemId(cancel, IDCANCEL, QStringLiteral("IDCANCEL"));
    connect(ok, &QPushButton::clicked, this, &CCropDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCropDlg::reject);

    auto* grid = new QGridLayout;
    int row = 0;
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_pictureRatio);
    sizeRow->addWidget(m_screenSize);
    sizeRow->addWidget(m_customSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("图片像素"), this));
    sizeRow->addWidget(m_longEdge);
    sizeRow->addWidget(new QLabel(QStringLiteral("像素"), this));
    sizeRow->addStretch(1);
    grid->addWidget(m_sizeText, row++, 0, 1, 4);
    grid->addLayout(sizeRow, row++, 0, 1, 4);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("图片质量"), this));
    qualityRow->addWidget(m_quality);
    qualityRow->addWidget(m_preset);
    qualityRow->addSpacing(16);
    qualityRow->addWidget(m_keepExif);
    qualityRow->addStretch(1);
    grid->addLayout(qualityRow, row++, 0, 1, 4);
    grid->addWidget(m_summary, row++, 0, 1, 4);
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addWidget(m_signatureOn);
    signatureRow->addWidget(m_signature, 1);
    grid->addLayout(signatureRow, row++, 0, 1, 4);
    auto* stripRow = new QHBoxLayout;
    stripRow->addWidget(new QLabel(QStringLiteral("拍摄信息位置："), this));
    stripRow->addWidget(m_stripBelow);
    stripRow->addWidget(m_stripOver);
    stripRow->addStretch(1);
    grid->addLayout(stripRow, row++, 0, 1, 4);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(m_overwrite);
    targetRow->addWidget(m_intoFolder);
    targetRow->addWidget(m_folderText, 1);
    targetRow->addWidget(m_chooseFolder);
    grid->addLayout(targetRow, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 14, 14, 10);
    column->addLayout(grid);
    column->addLayout(buttons);

    // The combo follows a typed quality; a chosen preset sets the quality.
    connect(m_preset, &QComboBox::activated, this,
            [this](int index) { m_quality->setValue(PresetIndexToQuality(index)); });
    // setCurrentIndex does not emit activated, so the two connections cannot chase each other. A
    // typed quality of 73 moves the combo to its level and stays 73.
    connect(m_quality, &QSpinBox::valueChanged, this,
            [this](int value) { m_preset->setCurrentIndex(QualityToPresetIndex(value)); });
    for (QCheckBox* box : {m_summary, m_signatureOn})
        connect(box, &QCheckBox::toggled, this, &CCropDlg::UpdateEnables);
    // In an exclusive group one click toggles two buttons, the old one off and the new one on, so
    // the handler runs twice. It reads the buttons instead of the signal's argument, so both runs
    // give the same result.
    for (QRadioButton* radio : {m_overwrite, m_intoFolder})
        connect(radio, &QRadioButton::toggled, this, &CCropDlg::UpdateFolderControls);
    for (QRadioButton* radio : {m_pictureRatio, m_screenSize, m_customSize})
        connect(radio, &QRadioButton::toggled, this, &CCropDlg::UpdateSize);
    // textEdited is emitted for typing but not for setText, so UpdateSize can fill this field
    // itself without being called again.
    connect(m_longEdge, &QLineEdit::textEdited, this, &CCropDlg::UpdateSize);
    connect(m_chooseFolder, &QPushButton::clicked, this, &CCropDlg::OnChooseFolder);

    // Has to stay last: loading the settings toggles buttons, which already runs the connected
    // handlers, and these use the controls and the mapped crop.
    OnInitDialog();
}

CCropDlg::~CCropDlg() = default;

// Applies to dialogs opened later as well, until the next call. An empty function brings the copy
// and move dialog back.
void CCropDlg::SetFolderChooser(std::function<QString(QWidget*)> chooser)
{
    FolderChooser() = std::move(chooser);
}

int CCropDlg::GetQuality() const
{
    return m_quality->value();
}

int CCropDlg::GetQualityPreset() const
{
    return m_preset->currentIndex();
}

// The handlers run in between, while some controls are not yet loaded. The three Update calls at
// the end settle the final state.
void CCropDlg::OnInitDialog()
{
    m_keepExif->setChecked(CProfile::GetInt(QStringLiteral("ResizeExif"), 1) != 0);
    m_summary->setChecked(CProfile::GetInt(QStringLiteral("ResizeLogo"), 0) != 0);
    m_signatureOn->setChecked(CProfile::GetInt(QStringLiteral("ResizeLogoEnable"), 0) != 0);
    const bool over = CProfile::GetInt(QStringLiteral("ResizeLogoPosition"), 0) != 0;
    (over ? m_stripOver : m_stripBelow)->setChecked(true);
    m_signature->setText(CProfile::GetString(QStringLiteral("ResizeLogoInfo")));
    const int quality = GetImageQuality();
    m_quality->setValue(quality);
    m_preset->setCurrentIndex(QualityToPresetIndex(quality));
    (OverwriteChoice() ? m_overwrite : m_intoFolder)->setChecked(true);
    const int target = CProfile::GetInt(QStringLiteral("CutTargetPixel"), 0);
    // The sign of the stored number carries the size choice. 1600 selects the custom size with a
    // long edge of 1600, -1600 selects the screen size and still puts 1600 in the field, and 0
    // selects the picture ratio.
    QRadioButton* size = target == 0 ? m_pictureRatio : target > 0 ? m_customSize : m_screenSize;
    size->setChecked(true);
    // Comes after the radio button, because checking that one runs UpdateSize, which can put a
    // number of its own into the still empty field.
    m_longEdge->setText(QString::number(std::abs(target)));
    UpdateEnables();
    UpdateFolderControls();
    // setText emitted no textEdited, so the size is computed again with the loaded edge. A stored
    // 0 is replaced here by the longer side of the output, if there is one.
    UpdateSize();
}

// The signature text needs both ticks, the summary's and its own. Clearing the summary greys the
// signature box but keeps its tick, so the former choice is back when the summary is ticked again.
void CCropDlg::UpdateEnables()
{
    const bool summary = m_summary->isChecked();
    m_stripBelow->setEnabled(summary);
    m_stripOver->setEnabled(summary);
    m_signatureOn->setEnabled(summary);
    m_signature->setEnabled(summary && m_signatureOn->isChecked());
}

void CCropDlg::UpdateFolderControls()
{
    const bool folder = m_intoFolder->isChecked();
    m_chooseFolder->setEnabled(folder);
    if (!folder) {
        m_folderText->clear();
        return;
    }
    // Read from the profile each time, so OnChooseFolder just stores the new folder and calls this
    // method.
    const QString path =
        QDir::toNativeSeparators(CProfile::GetString(QStringLiteral("ResizePath")));
    m_folderText->setText(
        m_folderText->fontMetrics().elidedText(path, Qt::ElideMiddle, m_folderText->width()));
    // The label may show the path shortened in the middle; the tooltip keeps it whole.
    m_folderText->setToolTip(path);
}

CropSizeChoice CCropDlg::SizeChoice() const
{
    if (m_customSize->isChecked())
        return CropSizeChoice::LongEdge;
    if (m_screenSize->isChecked())
        return CropSizeChoice::ScreenSize;
    return CropSizeChoice::PictureRatio;
}

// Sets m_outputSize, which RunCrop hands on as it is. Whatever changes the size choice or the long
// edge must therefore end up here.
void CCropDlg::UpdateSize()
{
    const CropSizeChoice choice = SizeChoice();
    m_outputSize =
        CropOutputSize(choice, m_cropInPicture, m_cropOnScreen, m_longEdge->text().toInt());
    m_sizeText->setText(QStringLiteral("原图大小为%1×%2，截图大小为%3×%4")
                            .arg(m_pictureSize.width())
                            .arg(m_pictureSize.height())
                            .arg(m_outputSize.width())
                            .arg(m_outputSize.height()));
    // An empty or zero edge is filled with the longer side of the output, so 1200×800 gives 1200.
    // An output without width leaves the field alone.
    if (m_longEdge->text().toInt() == 0 && m_outputSize.width() != 0)
        m_longEdge->setText(QString::number(std::max(m_outputSize.width(), m_outputSize.height())));
    m_longEdge->setEnabled(choice == CropSizeChoice::LongEdge);
}

// The folder is stored at once, not at OK, so it stays chosen even if the dialog is cancelled
// afterwards.
void CCropDlg::OnChooseFolder()
{
    const QString folder = ChooseFolder(this);
    if (folder.isEmpty())
        return;
    CProfile::WriteString(QStringLiteral("ResizePath"), folder);
    UpdateFolderControls();
}

// Calls come in pairs, true and then false. A second true in between would clear the list while
// the controls are grey, and nothing would enable them again.
void CCropDlg::SetWorking(bool working)
{
    if (working) {
        m_disabledForWork.clear();
        for (QWidget* child : findChildren<QWidget*>())
            if (child->isEnabled() && !child->isWindow()) {
                // Noting just the children that are enabled now keeps those grey that
                // UpdateEnables, UpdateSize or UpdateFolderControls had greyed before the work.
                m_disabledForWork << child;
                child->setEnabled(false);
            }
        return;
    }
    for (QWidget* child : std::as_const(m_disabledForWork))
        child->setEnabled(true);
    m_disabledForWork.clear();
}

// Returns true when the crop was saved; on false, accept keeps the dialog open. The early returns
// lie before SetWorking(true), so they leave no control greyed.
bool CCropDlg::RunCrop()
{
    QString folder;
    // Also turns true when the chosen folder is the list's own. cleanPath drops a trailing slash,
    // so "P/x/" and "P/x" count as the same folder.
    bool inPlace = m_overwrite->isChecked();
    if (!inPlace) {
        // Taken from the profile, since the label may hold a shortened path. It is checked at OK
        // because the folder can have vanished since it was chosen.
        folder = CProfile::GetString(QStringLiteral("ResizePath"));
        if (folder.isEmpty() || !platform::IsFolder(folder)) {
            ShowNotice(this, QStringLiteral("您指定的图片生成目录不存在，请重新选择"), MB_ICONSTOP);
            return false;
        }
        // "P/x" is not "P/X": only the list's own folder is written in place.
        if (QDir::cleanPath(folder) == QDir::cleanPath(m_context.listFolder))
            inPlace = true;
    }

    CCropOptions options;
    options.source = m_cropInPicture;
    options.size = m_outputSize;
    options.nEncoderQuality = QualityToEncoderValue(m_quality->value());
    options.bKeepExif = m_keepExif->isChecked();
    options.bLogoStrip = m_summary->isChecked();
    // Without a signature the strip gets a fixed text that ends in kVersion.
    options.logo.szLogo = m_signatureOn->isChecked()
                              ? m_signature->text().left(kSignatureKept)
                              : QStringLiteral("Orvanta%1").arg(QLatin1String(kVersion));
    options.logo.bBelow = !m_stripOver->isChecked();
    options.bUpright = m_context.upright;
    // QRect and QSize count as empty when either side is zero or negative, so a crop without area
    // stops here, before any picture is written.
    if (options.source.isEmpty() || options.size.isEmpty()) {
        ShowNotice(this, QStringLiteral("剪切区域与图片没有重叠范围！"), MB_ICONSTOP);
        return false;
    }

    SetWorking(true);
    bool done = false;
    if (inPlace) {
        // Without an edit history the crop is not even tried: it counts as NoSnapshot and the
        // picture stays untouched.
        const CropResult result = m_context.undo
                                      ? CropInPlace(m_context.picturePath, options, *m_context.undo)
                                      : CropResult::NoSnapshot;
        done = result == CropResult::Done;
        if (done && m_context.refresh)
            m_context.refresh();
        // The picture stays as it was in both failures: say why.
        if (result == CropResult::NoSnapshot)
            ShowNotice(this, QStringLiteral("无法保存用于撤销的图片备份，图片没有被裁剪！"),
                       MB_ICONSTOP);
        else if (result == CropResult::Failed)
            ShowNotice(this, QStringLiteral("图片裁剪保存失败，原图片没有改变！"), MB_ICONSTOP);
    } else {
        options.folder = folder;
        done = CropPictureFile(m_context.picturePath, options);
        // The callbacks of the context are optional, and calling an empty std::function throws,
        // hence the test before each call.
        if (done && m_context.recordFolder)
            m_context.recordFolder(folder);
        if (!done)
            ShowNotice(this, QStringLiteral("图片裁剪保存失败！"), MB_ICONSTOP);
    }
    SetWorking(false);
    return done;
}

// The settings are written after a successful crop. A refused input or a failed crop returns
// earlier and leaves the values stored here as they were.
void CCropDlg::accept()
{
    if (m_signatureOn->isChecked() && m_signature->text().size() >= kSignatureLimit) {
        ShowNotice(this, QStringLiteral("Logo签名请不要超出16个字符，否则会影响拍摄信息显示！"),
                   MB_ICONEXCLAMATION);
        m_signature->setFocus();
        return;
    }
    if (m_customSize->isChecked() && m_longEdge->text().toInt() <= 0) {
        ShowNotice(this, QStringLiteral("请指定裁剪后保存图片的长边像素！"), MB_ICONEXCLAMATION);
        m_longEdge->setFocus();
        return;
    }
    if (!RunCrop())
        return;

    const int edge = m_longEdge->text().toInt();
    // The same sign code that OnInitDialog reads: an edge of 1600 is stored as -1600 for the
    // screen size and as 1600 for the custom size, while the picture ratio stores 0.
    CProfile::WriteInt(QStringLiteral("CutTargetPixel"), m_pictureRatio->isChecked() ? 0
                                                         : m_screenSize->isChecked() ? -edge
                                                                                     : edge);
    CProfile::WriteInt(QStringLiteral("ImageQuality"), m_quality->value());
    CProfile::WriteInt(QStringLiteral("ResizeExif"), m_keepExif->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogo"), m_summary->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogoEnable"), m_signatureOn->isChecked() ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("ResizeLogoPosition"), m_stripOver->isChecked() ? 1 : 0);
    // With the signature switched off, the text stored earlier is kept for the next time.
    if (m_signatureOn->isChecked())
        CProfile::WriteString(QStringLiteral("ResizeLogoInfo"), m_signature->text());
    SetOverwriteChoice(m_overwrite->isChecked());
    done(IDOK);
}
