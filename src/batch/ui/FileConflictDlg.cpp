/*
 * Settles what happens when a picture would land on a file that exists already. The constructor
 * builds the controls and ends in OnInitDialog, which either takes the answer from the run's
 * policy and stops, or loads the previews and lays out the rows. A button goes through Answer and
 * a cancel through reject; both set m_answer and record it in the shared policy before the dialog
 * closes. AskConflict runs the dialog and reads the answer and new path from it afterwards. Go
 * through DoModal: a dialog answered by policy has no layout to show.
 */
#include "batch/ui/FileConflictDlg.h"

#include "base/Extensions.h"
#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/CompanionFiles.h"
#include "picture/Picture.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Template 174 is 247 x 138 dialog units; a little wider here, so that the
// four buttons and "总是" share their row without touching.
constexpr int kWidth = 420;
// A cap, not the usual height: OnInitDialog adds up the rows, which come to 198 with previews and
// no companions.
constexpr int kHeight = 236;
// Where the previews go (client coordinates, right of the banner).
constexpr int kLeft = 38;
constexpr int kRightMargin = 22;
constexpr int kPreviewTop = 10;
constexpr int kArrowWidth = 30;
// 420 - 38 - 22 leaves 360 between the margins; less 30 for the arrow and halved, each preview
// gets 165 pixels.
constexpr int kInnerWidth = kWidth - kLeft - kRightMargin;
constexpr int kPreviewWidth = (kInnerWidth - kArrowWidth) / 2;
constexpr int kPreviewHeight = 100;
// The rows below the previews.
constexpr int kMessageHeight = 34;
constexpr int kGap = 6;

// A null image stands for "no preview" and is skipped when painting. Proportions are kept, so 4000
// x 3000 in a 165 x 100 box becomes 133 x 100.
QImage LoadPreview(const QString& path, const QSize& box)
{
    CPicture picture;
    if (picture.LoadForDisplay(path, box, true) != CPicture::kLoaded || !picture.GetImage())
        return {};
    return picture.GetImage()->scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, int id, const char* name)
{
    auto* button = new QPushButton(text, parent);
    SetDlgItemId(button, id, QString::fromLatin1(name));
    // An auto-default button takes over the Enter key when it gets the focus; without this,
    // tabbing would move the default away from the rename button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The policy is kept as a pointer and written to when the user answers, so it must outlive the
// dialog.
CFileConflictDlg::CFileConflictDlg(QWidget* parent, const QString& source, const QString& target,
                                   ConflictPolicy* policy, bool autoRenameMode)
    : CSkinDialog(kFileConflictTemplate, parent), m_policy(policy), m_autoRename(autoRenameMode)
{
    m_sourceFolder = GetFileFolder(source);
    m_targetFolder = GetFileFolder(target);
    SplitTitleAndExt(GetFileName(source), m_sourceName, m_sourceExt);
    SplitTitleAndExt(GetFileName(target), m_targetName, m_targetExt);

    // The frame first: a later sibling lies over an earlier one, and the
    // frame must never lie over the buttons it surrounds.
    m_group = new QGroupBox(this);
    SetDlgItemId(m_group, kIdConflictGroup, QStringLiteral("Group"));
    m_overwrite = MakeButton(this, QStringLiteral("覆盖"), kIdConflictOverwrite, "IDOK");
    m_skip = MakeButton(this, QStringLiteral("忽略"), kIdConflictSkip, "Skip");
    m_rename = MakeButton(this, QStringLiteral("重命名"), kIdConflictRename, "Rename");
    m_rename->setDefault(true);
    m_cancel = MakeButton(this, QStringLiteral("取消"), kIdConflictCancel, "IDCANCEL");
    m_always = new QCheckBox(QStringLiteral("总是"), this);
    SetDlgItemId(m_always, kIdConflictAlways, QStringLiteral("Always"));
    m_message = new QLabel(this);
    SetDlgItemId(m_message, kIdConflictMessage, QStringLiteral("Message"));
    m_message->setWordWrap(true);
    // Folder and file names go into this label; plain text keeps a name with markup characters
    // from being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_arrow = new QLabel(QStringLiteral("→"), this);
    SetDlgItemId(m_arrow, kIdConflictArrow, QStringLiteral("Arrow"));
    m_arrow->setAlignment(Qt::AlignCenter);
    m_sourceFrame = new QWidget(this);
    SetDlgItemId(m_sourceFrame, kIdConflictSourceFrame, QStringLiteral("SourceFrame"));
    m_targetFrame = new QWidget(this);
    SetDlgItemId(m_targetFrame, kIdConflictTargetFrame, QStringLiteral("TargetFrame"));

    // The template's places: target left, arrow, source right.
    m_targetFrame->setGeometry(kLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
    m_arrow->setGeometry(kLeft + kPreviewWidth, kPreviewTop, kArrowWidth, kPreviewHeight);
    m_sourceFrame->setGeometry(kLeft + kPreviewWidth + kArrowWidth, kPreviewTop, kPreviewWidth,
                               kPreviewHeight);

    connect(m_overwrite, &QPushButton::clicked, this, [this] { Answer(kConflictOverwrite); });
    connect(m_skip, &QPushButton::clicked, this, [this] { Answer(kConflictSkip); });
    connect(m_rename, &QPushButton::clicked, this, [this] { Answer(kConflictRename); });
    connect(m_cancel, &QPushButton::clicked, this, &CFileConflictDlg::reject);
    // Last, because it hides, measures and moves the controls made above and reads the frames'
    // geometry.
    OnInitDialog();
}

CFileConflictDlg::~CFileConflictDlg() = default;

void CFileConflictDlg::OnInitDialog()
{
    SetTitle(QStringLiteral("图片覆盖"));
    ConflictAnswer answer = kConflictSkip;
    if (ConflictAnswerFromPolicy(m_policy, &answer)) {
        // The run said "always": this clash is answered without a question.
        m_answer = answer;
        // From here on no previews or layout exist, so DoModal must return before showing
        // anything.
        m_answeredByPolicy = true;
        if (answer == kConflictRename && !m_autoRename)
            m_newPath = ConflictRenamePath(m_targetFolder, m_targetName, m_targetExt);
        return;
    }

    // The two frame widgets are mere placeholders: their rectangles are kept for paintEvent, which
    // draws the previews itself.
    m_sourceRect = m_sourceFrame->geometry();
    m_targetRect = m_targetFrame->geometry();
    m_sourceFrame->hide();
    m_targetFrame->hide();

    int top = kPreviewTop;
    if (!IsRawExtension(m_sourceExt)) {
        auto pathOf = [](const QString& folder, const QString& name, const QString& ext) {
            return QDir(folder).filePath(ext.isEmpty() ? name : name + u'.' + ext);
        };
        m_sourceImage =
            LoadPreview(pathOf(m_sourceFolder, m_sourceName, m_sourceExt), m_sourceRect.size());
        m_targetImage =
            LoadPreview(pathOf(m_targetFolder, m_targetName, m_targetExt), m_targetRect.size());
        // 10 + 100 + 6 puts the next row at 116; for a RAW source it stays at 10.
        top += kPreviewHeight + kGap;
    } else {
        // No previews: the rest moves up into their place.
        m_arrow->hide();
    }

    if (m_autoRename) {
        m_cancel->hide();
        m_skip->hide();
        m_always->setEnabled(false);
        m_rename->setText(QStringLiteral("自动重命名"));
        m_overwrite->setText(QStringLiteral("取消"));
    }
    // An overwrite takes the picture's companions and its "PS" copy too:
    // the question names them on a line of its own.
    const QString targetName =
        m_targetName + (m_targetExt.isEmpty() ? QString() : u'.' + m_targetExt);
    const QStringList along = m_autoRename
                                  ? QStringList()
                                  : ReplacedWithPicture(QDir(m_targetFolder).filePath(targetName));
    // Companions get half a row more: 51 pixels instead of 34.
    const int messageHeight = kMessageHeight + (along.isEmpty() ? 0 : kMessageHeight / 2);
    m_message->setGeometry(kLeft, top + kGap, kInnerWidth, messageHeight);
    const int buttonsTop = top + kGap + messageHeight + kGap;
    // The buttons from the right edge, "总是" at the left: nothing overlaps,
    // however wide the fonts make them (the dialog grows instead).
    int x = kLeft + kInnerWidth;
    // Placed from right to left, so on screen the order is overwrite, skip, rename, cancel.
    // isHidden is the right test here: the dialog is not shown yet, so isVisible would be false
    // for all of them.
    for (QPushButton* button : {m_cancel, m_rename, m_skip, m_overwrite}) {
        if (button->isHidden())
            continue;
        const int width = std::max(kConflictButtonWidth, button->sizeHint().width());
        x -= width;
        button->setGeometry(x, buttonsTop, width, kConflictButtonHeight);
        x -= kGap;
    }
    const int alwaysWidth = m_always->sizeHint().width();
    // What is left between "总是" and the leftmost button. With four buttons of 72, x ends at 398 -
    // 4 * 78 = 86; a box 60 wide then gives 86 - 98 = -12, so the dialog grows to 432 and the
    // buttons move 12 to the right.
    const int spare = x - (kLeft + alwaysWidth);
    int width = kWidth;
    if (spare < 0) {
        width -= spare;
        for (QPushButton* button : {m_cancel, m_rename, m_skip, m_overwrite})
            button->move(button->x() - spare, button->y());
    }
    m_always->setGeometry(kLeft, buttonsTop, alwaysWidth, kConflictButtonHeight);
    m_group->setGeometry(kLeft - 4, top - 2, width - kLeft - kRightMargin + 8,
                         messageHeight + kConflictButtonHeight + 3 * kGap + 4);
    m_group->lower();
    const int height = buttonsTop + kConflictButtonHeight + 2 * kGap;
    setFixedSize(width, std::min(kHeight, height));

    m_message->setText(QStringLiteral("目录“") + m_targetFolder +
                       QStringLiteral("”中已存在图片：“") + m_targetName +
                       (m_targetExt.isEmpty() ? QString() : u'.' + m_targetExt) +
                       QStringLiteral("”"));
    if (!along.isEmpty())
        m_message->setText(m_message->text() + QStringLiteral("\n覆盖时一并替换：") +
                           along.join(QStringLiteral("、")));
    m_rename->setFocus();
}

// IDOK here means only that an answer exists; which one it is comes from GetAnswer.
int CFileConflictDlg::DoModal()
{
    if (m_answeredByPolicy)
        return IDOK;
    return CSkinDialog::DoModal();
}

// Handles overwrite, skip and rename. The new path is worked out before accept closes the dialog,
// and stays empty in automatic-rename mode.
void CFileConflictDlg::Answer(ConflictAnswer answer)
{
    m_answer = answer;
    RecordConflictAnswer(m_policy, answer, m_always->isChecked());
    if (answer == kConflictRename && !m_autoRename)
        m_newPath = ConflictRenamePath(m_targetFolder, m_targetName, m_targetExt);
    accept();
}

// Overridden so that closing without a choice also counts as cancelling the run and reaches the
// policy. "总是" is passed as false whatever the box says.
void CFileConflictDlg::reject()
{
    m_answer = kConflictCancel;
    RecordConflictAnswer(m_policy, kConflictCancel, false);
    CSkinDialog::reject();
}

// The base class paints first, otherwise its background would cover the previews. Null images, as
// for a RAW source, draw nothing.
void CFileConflictDlg::paintEvent(QPaintEvent* event)
{
    CSkinDialog::paintEvent(event);
    QPainter painter(this);
    auto draw = [&painter](const QImage& image, const QRect& rect) {
        if (image.isNull())
            return;
        // The scaled image is often smaller than its box, so it is centred in it.
        QRect place(QPoint(), image.size());
        place.moveCenter(rect.center());
        painter.drawImage(place, image);
    };
    draw(m_targetImage, m_targetRect);
    draw(m_sourceImage, m_sourceRect);
}

// The result of DoModal can be ignored, since m_answer is set on each way out. newTarget is
// written for a rename only and may be null.
ConflictAnswer CDialogFileOpsOwner::AskConflict(const QString& source, const QString& target,
                                                ConflictPolicy* policy, bool autoRename,
                                                QString* newTarget)
{
    CFileConflictDlg dialog(m_parent, source, target, policy, autoRename);
    dialog.DoModal();
    const ConflictAnswer answer = dialog.GetAnswer();
    if (answer == kConflictRename && newTarget)
        *newTarget = dialog.GetNewPath();
    return answer;
}

void CDialogFileOpsOwner::ShowError(const QString& caption, const QString& text)
{
    ShowMessageDlg(m_parent, text, caption, MB_OK | MB_ICONERROR);
}
