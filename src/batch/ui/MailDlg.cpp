/*
 * Collects the options for mailing pictures and then prepares and sends them. CMailDlg fills its
 * controls from the profile, keeps dependent controls enabled or disabled as choices change, and
 * in accept checks the numbers before copying them into the members its getters return.
 * CMailSender::Send runs that dialog and branches on the source: one current picture, or several
 * spread over mails. When resizing is asked for, both branches clone the pictures into a mail
 * folder and let ResizeCopies work on the clones, so the originals are left alone. Failures leave
 * their reason in m_error.
 */
#include "batch/ui/MailDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/BatchJobs.h"
#include "batch/MailSend.h"
#include "batch/PhotoFileOps.h"
#include "batch/RarArchiver.h"
#include "batch/ui/BatchProgressDlg.h"
#include "browser/PhotoList.h"
#include "picture/JpegQuality.h"
#include "platform/Profile.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Template 210 is 288 x 140 dialog units.
constexpr int kWidth = 432;
constexpr int kHeight = 228;
constexpr int kDefaultSizeLimitK = 200;

// Gives 0 for empty text, for anything that is not a number and for a value too large for int.
// Negative input comes through as it is, so the callers test for less than 1 rather than for 0.
int Number(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

QLineEdit* NumberEdit(QWidget* parent, int id, const char* name)
{
    auto* edit = DlgItem(new QLineEdit(parent), id, name);
    edit->setMaximumWidth(70);
    return edit;
}

} // namespace

CMailDlg::CMailDlg(QWidget* parent, CPhotoList* list, bool archiverFound)
    : CSkinDialog(kMailTemplate, parent), m_list(list), m_archiverFound(archiverFound)
{
    auto* scopeBox = new QGroupBox(this);
    const auto radios = CreateScopeRadios(scopeBox);
    radios[0]->setText(QStringLiteral("发送当前图片"));
    radios[1]->setText(QStringLiteral("没有选中的图片"));
    radios[2]->setText(QStringLiteral("发送文件夹中所有图片"));
    auto* scopeColumn = new QVBoxLayout(scopeBox);
    for (QRadioButton* radio : radios) {
        scopeColumn->addWidget(radio);
        // clicked fires for the user's clicks but not for setChecked, which is why OnInitDialog
        // calls the two update methods itself.
        connect(radio, &QRadioButton::clicked, this, [this] { OnScopeChanged(); });
    }

    auto* sizeBox = new QGroupBox(this);
    m_keepSize = DlgItem(new QRadioButton(QStringLiteral("维持图片原有大小发送"), sizeBox),
                         kIdMailKeepSize, "KeepSize");
    m_byLongEdge = DlgItem(new QRadioButton(QStringLiteral("图片象素不大于"), sizeBox),
                           kIdMailLongEdge, "LongEdge");
    m_longEdgeEdit = NumberEdit(sizeBox, kIdMailLongEdgeEdit, "LongEdgeEdit");
    m_sizeCheck = DlgItem(new QCheckBox(QStringLiteral("文件不大于"), sizeBox), kIdMailSizeCheck,
                          "SizeCheck");
    m_sizeEdit = NumberEdit(sizeBox, kIdMailSizeEdit, "SizeEdit");
    m_preset = DlgItem(new QComboBox(sizeBox), kIdMailPreset, "Preset");
    m_preset->addItems({QStringLiteral("默认"), QStringLiteral("低"), QStringLiteral("中"),
                        QStringLiteral("高"), QStringLiteral("最佳")});
    m_qualityEdit = DlgItem(new QSpinBox(sizeBox), kIdMailQuality, "Quality");
    m_qualityEdit->setRange(0, 100);
    m_qualityEdit->setSingleStep(10);
    for (QRadioButton* radio : {m_keepSize, m_byLongEdge})
        connect(radio, &QRadioButton::clicked, this, [this] { OnSizeModeChanged(); });
    connect(m_sizeCheck, &QCheckBox::clicked, this, [this] { OnSizeModeChanged(); });
    // The preset and the spin box drive each other without looping: activated comes only from a
    // pick by the user, so the setCurrentIndex in OnQualityEdited does not come back here.
    // valueChanged does fire for setValue, so a chosen preset passes through OnQualityEdited too.
    connect(m_preset, &QComboBox::activated, this, &CMailDlg::OnPresetChosen);
    connect(m_qualityEdit, &QSpinBox::valueChanged, this, &CMailDlg::OnQualityEdited);

    auto* edgeRow = new QHBoxLayout;
    edgeRow->addWidget(m_byLongEdge);
    edgeRow->addWidget(m_longEdgeEdit);
    edgeRow->addWidget(new QLabel(QStringLiteral("(长边)"), sizeBox));
    edgeRow->addWidget(m_sizeCheck);
    edgeRow->addWidget(m_sizeEdit);
    edgeRow->addWidget(new QLabel(QStringLiteral("K"), sizeBox));
    edgeRow->addStretch(1);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("图片质量"), sizeBox));
    qualityRow->addWidget(m_preset);
    qualityRow->addWidget(m_qualityEdit);
    qualityRow->addStretch(1);
    auto* sizeColumn = new QVBoxLayout(sizeBox);
    sizeColumn->addWidget(m_keepSize);
    sizeColumn->addLayout(edgeRow);
    sizeColumn->addLayout(qualityRow);

    m_attachCheck =
        DlgItem(new QCheckBox(QStringLiteral("邮件的附件不大于(至少包含一张图片)"), this),
                kIdMailAttachCheck, "AttachCheck");
    m_attachEdit = NumberEdit(this, kIdMailAttachEdit, "AttachEdit");
    connect(m_attachCheck, &QCheckBox::clicked, this, [this] { OnScopeChanged(); });
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(m_attachCheck);
    attachRow->addWidget(m_attachEdit);
    attachRow->addWidget(new QLabel(QStringLiteral("K"), this));
    attachRow->addStretch(1);
    m_rar = DlgItem(new QCheckBox(QStringLiteral("压缩成RAR文件"), this), kIdMailRar, "Rar");

    auto* ok = DlgItem(new QPushButton(QStringLiteral("发送"), this), IDOK, "IDOK");
    ok->setDefault(true);
    auto* cancel = DlgItem(new QPushButton(QStringLiteral("取消"), this), IDCANCEL, "IDCANCEL");
    connect(ok, &QPushButton::clicked, this, &CMailDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CMailDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rar);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(3);
    column->addWidget(scopeBox);
    column->addWidget(sizeBox);
    column->addLayout(attachRow);
    column->addLayout(buttons);
    // Measured after the whole layout is filled: the template's size is the minimum, and wider
    // fonts or captions enlarge the dialog.
    setFixedWidth(std::max(kWidth, sizeHint().width()));
    setFixedHeight(std::max(kHeight, sizeHint().height()));
    OnInitDialog();
}

CMailDlg::~CMailDlg() = default;

void CMailDlg::OnInitDialog()
{
    SetTitle(QStringLiteral("orvanta 发送邮件"));
    m_quality = GetImageQuality();
    m_qualityEdit->setValue(m_quality);
    // Set by hand as well, because the spin box starts at 0 and a stored quality of 0 would emit
    // no valueChanged.
    m_preset->setCurrentIndex(QualityToPresetIndex(m_quality));
    // Mode 0 keeps the size, 1 limits the long edge, 2 limits the long edge and the file size. So
    // 2 checks both the long-edge radio and the size box, as accept will read them back.
    const int mode = CProfile::GetInt(QStringLiteral("MailMode"), 0);
    m_keepSize->setChecked(mode == 0);
    m_byLongEdge->setChecked(mode != 0);
    m_sizeCheck->setChecked(mode == 2);
    m_rar->setEnabled(m_archiverFound);
    InitScope(m_list->GetScopeState());
    m_longEdgeEdit->setText(
        QString::number(CProfile::GetInt(QStringLiteral("MailResizeLength"), 1200)));
    // The file size limit is not kept in the profile: it starts at 200 each time, unlike the long
    // edge and the attachment limit.
    m_sizeEdit->setText(QString::number(kDefaultSizeLimitK));
    // 0 in the profile means no limit; the box is then unchecked and the edit left empty.
    const int attach = CProfile::GetInt(QStringLiteral("MailAttachSize"), 0);
    m_attachCheck->setChecked(attach > 0);
    if (attach > 0)
        m_attachEdit->setText(QString::number(attach));
    OnSizeModeChanged();
    OnScopeChanged();
}

// An attachment limit makes sense only where several pictures may be split over mails: the whole
// folder, or a selection of two or more. Serves the scope radios and the limit box alike. The box
// keeps its check mark while disabled, so accept has to test isEnabled too.
void CMailDlg::OnScopeChanged()
{
    const PhotoScope scope = GetScope();
    const bool limitOn =
        scope == SCOPE_ALL || (scope == SCOPE_SELECTED && m_list->GetSelectedCount() >= 2);
    m_attachCheck->setEnabled(limitOn);
    m_attachEdit->setEnabled(limitOn && m_attachCheck->isChecked());
}

// The size edit depends on two conditions, the long-edge radio and its own box; the other resize
// controls follow the radio alone.
void CMailDlg::OnSizeModeChanged()
{
    const bool resize = m_byLongEdge->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_longEdgeEdit, m_sizeCheck, m_qualityEdit, m_preset})
        control->setEnabled(resize);
    m_sizeEdit->setEnabled(resize && m_sizeCheck->isChecked());
}

void CMailDlg::OnPresetChosen(int index)
{
    // Index 0, "默认", stands for no particular quality and leaves the number as it is.
    if (index >= 1)
        m_qualityEdit->setValue(PresetIndexToQuality(index));
}

void CMailDlg::OnQualityEdited(int quality)
{
    m_preset->setCurrentIndex(QualityToPresetIndex(quality));
}

// Works on local values first. A failed check returns with the dialog open and with members and
// profile untouched, so the getters are meaningful only after OK.
void CMailDlg::accept()
{
    // Both limits start at 1 so that an unused one passes the "<= 0" tests below. In mode 1, for
    // example, the size edit is not read and sizeLimit stays 1.
    int attachLimit = 1;
    int sizeLimit = 1;
    int sizeMode = 0;
    if (m_byLongEdge->isChecked()) {
        sizeMode = m_sizeCheck->isChecked() ? 2 : 1;
        if (sizeMode == 2)
            sizeLimit = Number(m_sizeEdit);
    }
    const PhotoScope scope = GetScope();
    // The numbers are those GetSource documents, and HasRawFile is asked with the same ones: 0
    // all, 1 current, 2 selected.
    const int source = scope == SCOPE_ALL ? 0 : scope == SCOPE_SELECTED ? 2 : 1;
    const bool limitOn = m_attachCheck->isEnabled() && m_attachCheck->isChecked();
    if (limitOn)
        attachLimit = Number(m_attachEdit);
    const int longEdge = Number(m_longEdgeEdit);
    const int quality = m_qualityEdit->value();

    // Resizing is refused as soon as the chosen pictures include a RAW file; at their original
    // size such files may be sent.
    if (sizeMode != 0 && m_list->HasRawFile(source)) {
        ShowNotice(this,
                   QStringLiteral("所选择的图片发送列表中包含原始图片(RAW)，不支持缩放操作！"),
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Only the first problem found is reported. The long edge is checked only when resizing, so a
    // bad number in the disabled edit does not block a plain send.
    const char* problem = nullptr;
    if (sizeMode != 0 && longEdge < 1)
        problem = "图片象素参数非法！";
    else if (sizeLimit <= 0)
        problem = "图片大小参数非法！";
    else if (attachLimit <= 0)
        problem = "附件大小参数非法！";
    if (problem) {
        ShowNotice(this, QString::fromUtf8(problem), MB_OK | MB_ICONERROR);
        return;
    }

    m_sizeMode = sizeMode;
    m_source = source;
    m_longEdge = longEdge;
    m_sizeLimit = sizeLimit;
    m_quality = quality;
    m_packAsRar = m_rar->isEnabled() && m_rar->isChecked();
    // The placeholder 1 must not escape as a real limit of 1 K; without a limit the senders get 0.
    m_attachLimit = limitOn ? attachLimit : 0;
    CProfile::WriteInt(QStringLiteral("MailMode"), sizeMode);
    CProfile::WriteInt(QStringLiteral("MailAttachSize"), m_attachLimit);
    // Sending at the original size leaves the stored quality and long edge as they were.
    // "ImageQuality" is also written by the resize dialog, so a change here shows up there.
    if (sizeMode != 0) {
        CProfile::WriteInt(QStringLiteral("ImageQuality"), quality);
        CProfile::WriteInt(QStringLiteral("MailResizeLength"), longEdge);
    }
    CSkinDialog::accept();
}

// Sending -----------------------------------------------------------------

CMailSender::CMailSender(QWidget* parent, CPhotoList* list)
    : m_parent(parent), m_list(list), m_archiver(CRarArchiver::GetArchiverPath())
{}

// Cancelling the dialog counts as true, with an empty failure text, so that the caller has nothing
// to report. The attachment limit is not passed on for the current picture, since one picture
// cannot be split.
bool CMailSender::Send()
{
    m_error.clear();
    CMailDlg dialog(m_parent, m_list, !m_archiver.isEmpty());
    if (dialog.DoModal() != IDOK)
        return true;
    if (dialog.GetSource() == 1)
        return SendCurrentPicture(dialog.GetSizeMode(), dialog.GetLongEdge(), dialog.GetSizeLimit(),
                                  dialog.GetPackAsRar(), dialog.GetQuality());
    return SendPicturesInMails(dialog.GetSource() == 2, dialog.GetSizeMode(), dialog.GetLongEdge(),
                               dialog.GetSizeLimit(), dialog.GetAttachLimit(),
                               dialog.GetPackAsRar(), dialog.GetQuality());
}

bool CMailSender::ResizeCopies(CPhotoList* copies, int sizeMode, int longEdge, int sizeLimit,
                               int quality)
{
    CMailJobParams params;
    params.nMode = sizeMode;
    params.nSize1 = longEdge;
    params.nSize2 = sizeLimit;
    params.nQuality = QualityToEncoderValue(quality);
    params.pList = copies;
    // The progress dialog and its job work on params through this pointer; the outcome is read
    // from params.result after DoModal, so params must live in this scope.
    CBatchProgressDlg progress(m_parent, &params);
    progress.DoModal();
    // Both are needed: the job must have finished, and not one picture may have been left undone.
    if (progress.GetResult() && params.result.AllDone())
        return true;
    // Nothing is sent: the user learns which picture stopped it, and why.
    m_error = QStringLiteral("图片没有缩放完成");
    // Leaves after the first problem, which replaces the general text above. With a limit of 200,
    // a picture that stays too large is reported as not fitting into 200K.
    for (const CBatchProblem& problem : params.result.problems) {
        const QString name = QFileInfo(problem.path).fileName();
        m_error = problem.result == BatchItemResult::LimitNotMet
                      ? QStringLiteral("“%1”无法压缩到 %2K 以内").arg(name).arg(sizeLimit)
                      : QStringLiteral("“%1”无法缩放").arg(name);
        break;
    }
    // A cancel gets its own text only if no picture had failed before it; otherwise the named
    // picture is the more useful reason.
    if (params.result.cancelled > 0 && params.result.problems.empty())
        m_error = QStringLiteral("缩放已取消");
    return false;
}

bool CMailSender::SendCurrentPicture(int sizeMode, int longEdge, int sizeLimit, bool packAsRar,
                                     int quality)
{
    QString path = m_list->GetCurrentPath();
    if (path.isEmpty()) {
        m_error = QStringLiteral("没有待发送的图片");
        return false;
    }
    if (sizeMode != 0) {
        // The copy is the mail client's to read after this returns: it stays
        // in the mail folder until the program ends.
        const QString folder = NewMailFolder();
        std::unique_ptr<CPhotoList> copies =
            folder.isEmpty() ? nullptr : m_list->CloneToFolder(folder, false, true);
        // Exactly one clone is expected here. An empty folder name, a failed clone and any other
        // count end in the same message.
        if (!copies || copies->GetCount() != 1) {
            m_error = QStringLiteral("无法在临时文件夹中复制图片");
            return false;
        }
        if (!ResizeCopies(copies.get(), sizeMode, longEdge, sizeLimit, quality))
            return false;
        // The list counts from 1, so this is its single entry.
        path = copies->GetFilePath(1);
    }
    return SendPicturesByMailClient({path}, packAsRar, QString(), m_archiver, &m_error) !=
           MAIL_FAILED;
}

// Sends either the resized clones or the original files. selectedOnly restricts both ways:
// CloneToFolder receives it, and the loop over the originals keeps only entries with a nonzero
// mark.
bool CMailSender::SendPicturesInMails(bool selectedOnly, int sizeMode, int longEdge, int sizeLimit,
                                      int attachLimit, bool packAsRar, int quality)
{
    QStringList files;
    if (sizeMode == 1 || sizeMode == 2) {
        const QString folder = NewMailFolder();
        std::unique_ptr<CPhotoList> copies =
            folder.isEmpty() ? nullptr : m_list->CloneToFolder(folder, selectedOnly, false);
        if (!copies) {
            m_error = QStringLiteral("无法在临时文件夹中复制图片");
            return false;
        }
        if (!ResizeCopies(copies.get(), sizeMode, longEdge, sizeLimit, quality)) {
            // No mail refers to the clones yet, so the folder can go at once. After a successful
            // resize it is kept, because the files are still to be attached.
            DeleteFolderTree(folder);
            return false;
        }
        for (int i = 1; i <= copies->GetCount(); ++i)
            files << copies->GetFilePath(i);
    } else {
        for (int i = 1; i <= m_list->GetCount(); ++i)
            if (!selectedOnly || m_list->GetMark(i) != 0)
                files << m_list->GetFilePath(i);
    }
    // Reached, for instance, when only selected pictures are wanted and none is marked.
    if (files.isEmpty()) {
        m_error = QStringLiteral("没有待发送的图片");
        return false;
    }
    // The callback asks whether to give up the mails that are left. The question is worded as
    // "cancel?", so Yes returns true.
    return SendFilesInMails(
        files, attachLimit, packAsRar, m_archiver,
        [this](int left) {
            return ShowNotice(m_parent,
                              QStringLiteral("还有%1封邮件没有发送，需要取消吗？").arg(left),
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
        },
        &m_error);
}
