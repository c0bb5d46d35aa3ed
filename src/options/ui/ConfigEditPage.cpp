/*
 * Lets the user choose up to four external editor programs, forbid picture editing and set the
 * default save quality. The page works on copies: OnInitDialog loads them, the button and control
 * handlers change them and raise flags, and SaveSettings writes the flagged ones to the profile.
 * Quality is held as a number, with a spin box and a preset list as two views of it that update
 * each other. Programs are numbered 1 to 4 in the handlers and profile keys, but 0 to 3 in the
 * arrays.
 */
#include "options/ui/ConfigEditPage.h"

#include "base/MessageBoxCodes.h"
#include "base/OptionDefaults.h"
#include "base/ui/DlgItem.h"
#include "base/ui/OvFileDialog.h"
#include "options/ConfigValues.h"
#include "options/OptionSettings.h"
#include "picture/JpegQuality.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTimer>

namespace {

// Label text for an empty slot. It is display only; the stored path stays empty.
const QString kNoProgram = QStringLiteral("请选择图片编辑程序");

// Programs here carry no extension: the chooser offers the folders and the
// files the user may run. (The dialog's own executable filter hides every
// file of the list.)
class CProgramFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Folders must pass as well, or the user could not browse into them. If the source is not a
    // file system model there is nothing to test, and each row is let through.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// Opens in the folder of the current program, so /usr/bin/gimp starts in /usr/bin. An empty result
// means the dialog was cancelled, which OnProgramButton takes as no change.
QString ChooseProgramDialog(QWidget* parent, const QString& current)
{
    const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    CovFileDialog dialog(true, QString(), QString(), QStringLiteral("可执行文件 (*)|*||"), parent,
                         start);
    dialog.setObjectName(QStringLiteral("programDialog"));
    // The filter is owned by the dialog and goes away with it. It has to be installed before
    // DoModal shows the list.
    dialog.GetFileDialog()->setProxyModel(new CProgramFilter(dialog.GetFileDialog()));
    if (dialog.DoModal() != IDOK)
        return {};
    return dialog.GetPathName();
}

} // namespace

CConfigEditPage::CConfigEditPage(CConfigViewer* viewer, std::function<void()> onClosed)
    : CSkinPropertyPage(147, QStringLiteral("编辑"), viewer, std::move(onClosed)),
      m_chooseProgram(ChooseProgramDialog)
{
    auto* programGroup = new QGroupBox(QStringLiteral("图片编辑程序"), this);
    auto* grid = new QGridLayout(programGroup);
    for (int i = 0; i < 4; ++i) {
        // The handlers capture this number by value, so each button keeps its own slot after the
        // loop has moved on.
        const int n = i + 1;
        auto* button = new QPushButton(QStringLiteral("程序%1...").arg(n), programGroup);
        SetDlgItemId(button, kIdProgramButtons[i], QStringLiteral("Program%1").arg(n));
        connect(button, &QPushButton::clicked, this, [this, n] { OnProgramButton(n); });
        auto* label = new QLabel(programGroup);
        SetDlgItemId(label, kIdProgramLabels[i], QStringLiteral("ProgramLabel%1").arg(n));
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(220);
        auto* clear = new QPushButton(QStringLiteral("清除"), programGroup);
        SetDlgItemId(clear, kIdProgramClear[i], QStringLiteral("ProgramClear%1").arg(n));
        connect(clear, &QPushButton::clicked, this, [this, n] { OnClearButton(n); });
        grid->addWidget(button, i, 0);
        grid->addWidget(label, i, 1);
        grid->addWidget(clear, i, 2);
        m_programButtons[std::size_t(i)] = button;
        m_programLabels[std::size_t(i)] = label;
        m_clearButtons[std::size_t(i)] = clear;
    }
    grid->setColumnStretch(1, 1);

    auto* editGroup = new QGroupBox(QStringLiteral("图片编辑"), this);
    m_noEditBox = new QCheckBox(QStringLiteral("禁止编辑图片"), editGroup);
    SetDlgItemId(m_noEditBox, kIdNoEditing, QStringLiteral("NoEditing"));
    // The box says the opposite of the setting: ticking it makes m_canDel false, which is saved as
    // CanDel 0.
    connect(m_noEditBox, &QCheckBox::clicked, this, [this](bool checked) {
        m_canDel = !checked;
        m_canDelChanged = true;
        SetModified();
    });
    m_qualityEdit = new QSpinBox(editGroup);
    SetDlgItemId(m_qualityEdit, kIdQualityEdit, QStringLiteral("Quality"));
    m_qualityEdit->setRange(0, 100);
    m_qualityEdit->setAccelerated(true);
    // The typed number is kept exactly as entered; just the preset entry follows it, through
    // QualityToPresetIndex.
    connect(m_qualityEdit, &QSpinBox::valueChanged, this, [this](int quality) {
        m_quality = quality;
        m_presetIndex = QualityToPresetIndex(quality);
        const QSignalBlocker quiet(m_qualityCombo);
        m_qualityCombo->setCurrentIndex(m_presetIndex);
        m_qualityChanged = true;
        SetModified();
    });
    m_qualityCombo = new QComboBox(editGroup);
    SetDlgItemId(m_qualityCombo, kIdQualityPreset, QStringLiteral("QualityPreset"));
    m_qualityCombo->addItems({QStringLiteral("默认"), QStringLiteral("低"), QStringLiteral("中"),
                              QStringLiteral("高"), QStringLiteral("最佳")});
    connect(m_qualityCombo, &QComboBox::activated, this, [this](int index) {
        m_presetIndex = index;
        // The clamp keeps the table index within 0 to 4, matching the five entries of the list.
        m_quality = kQualityPresets[std::clamp(index, 0, 4)];
        // Without the blocker, setValue would run the handler above, which works out the preset
        // again from the number and could replace the entry the user has just picked.
        const QSignalBlocker quiet(m_qualityEdit);
        m_qualityEdit->setValue(m_quality);
        m_qualityChanged = true;
        SetModified();
    });
    auto* editRow = new QHBoxLayout(editGroup);
    editRow->addWidget(m_noEditBox);
    editRow->addStretch(1);
    editRow->addWidget(new QLabel(QStringLiteral("保存质量："), editGroup));
    editRow->addWidget(m_qualityEdit);
    editRow->addWidget(m_qualityCombo);

    auto* column = new QVBoxLayout(this);
    column->addWidget(programGroup);
    column->addWidget(editGroup);
    column->addStretch(1);
}

// Fills the copies and the controls, then lowers the flags, and last of all may open the program
// chooser, so that a choice made there is not wiped by ResetChangeFlags.
void CConfigEditPage::OnInitDialog()
{
    for (int n = 1; n <= 4; ++n) {
        m_programs[std::size_t(n - 1)] = GetEditorProgramPath(unsigned(n));
        ShowProgram(n);
    }
    m_quality = ReadOptionInt("ImageDefaultQuality");
    m_presetIndex = QualityToPresetIndex(m_quality);
    {
        // Both controls are set from one loaded number. With signals on, the spin box's handler
        // would mark the page as modified before the user did anything.
        const QSignalBlocker quietEdit(m_qualityEdit);
        const QSignalBlocker quietCombo(m_qualityCombo);
        m_qualityEdit->setValue(m_quality);
        m_qualityCombo->setCurrentIndex(m_presetIndex);
    }
    m_canDel = GetCanDelSetting();
    m_noEditBox->setChecked(!m_canDel);
    ResetChangeFlags();
    // A value outside 1 to 4 opens no chooser; 2, for example, clicks the second button, at array
    // index 1.
    if (m_chooseAtStart >= 1 && m_chooseAtStart <= 4) {
        const int n = m_chooseAtStart;
        // Once the page is on screen, as a click on the program's button.
        QTimer::singleShot(0, this, [this, n] { m_programButtons[std::size_t(n - 1)]->click(); });
    }
}

// Brings one slot's row in line with its path and has to follow each change to m_programs. The
// label shows the bare file name, the tooltip the full path, and the clear button is enabled just
// when there is something to clear.
void CConfigEditPage::ShowProgram(int n)
{
    const QString& path = m_programs[std::size_t(n - 1)];
    m_programLabels[std::size_t(n - 1)]->setText(path.isEmpty() ? kNoProgram
                                                                : QFileInfo(path).fileName());
    m_programLabels[std::size_t(n - 1)]->setToolTip(path);
    m_clearButtons[std::size_t(n - 1)]->setEnabled(!path.isEmpty());
}

// A cancelled choice returns before anything is touched, so the old program stays and no flag is
// raised.
void CConfigEditPage::OnProgramButton(int n)
{
    const QString path = m_chooseProgram(this, m_programs[std::size_t(n - 1)]);
    if (path.isEmpty())
        return;
    m_programs[std::size_t(n - 1)] = path;
    m_programChanged[std::size_t(n - 1)] = true;
    ShowProgram(n);
    SetModified();
}

// An emptied slot still counts as a change: SaveSettings then writes an empty string over the old
// path.
void CConfigEditPage::OnClearButton(int n)
{
    m_programs[std::size_t(n - 1)].clear();
    m_programChanged[std::size_t(n - 1)] = true;
    ShowProgram(n);
    SetModified();
}

// Each program has its own flag, so changing just the third one writes file3 and leaves the other
// three keys untouched. The new values go to the profile alone; the viewer is not involved.
void CConfigEditPage::SaveSettings()
{
    for (int n = 1; n <= 4; ++n) {
        if (m_programChanged[std::size_t(n - 1)])
            CProfile::WriteString(QStringLiteral("file%1").arg(n), m_programs[std::size_t(n - 1)]);
    }
    if (m_canDelChanged)
        CProfile::WriteInt(QStringLiteral("CanDel"), m_canDel ? 1 : 0);
    if (m_qualityChanged)
        CProfile::WriteInt(QStringLiteral("ImageDefaultQuality"), m_quality);
    ResetChangeFlags();
}

// Runs after loading and after saving, the two moments when the copies match the profile. The
// copies themselves are kept.
bool CConfigEditPage::ResetChangeFlags()
{
    m_programChanged.fill(false);
    m_canDelChanged = false;
    m_qualityChanged = false;
    return false;
}
