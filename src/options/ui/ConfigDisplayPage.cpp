/*
 * Edits the display and slideshow settings on working copies, so a change on the page reaches
 * neither the profile nor the viewer before SaveSettings. OnInitDialog loads the copies, puts them
 * into the controls and lowers the change flags; each control's handler then updates its copy,
 * raises its flag and calls SetModified. SaveSettings writes just the flagged values and hands the
 * visible ones to the viewer when there is one. It does not check the slideshow wait itself, so
 * ValidateSettings has to pass first.
 */
#include "options/ui/ConfigDisplayPage.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "options/ConfigValues.h"
#include "options/OptionSettings.h"
#include "options/ui/ConfigViewer.h"
#include "options/ui/FontChooser.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// The wait edit takes any number typed (the page refuses what is out of
// range when it is applied); its arrows stay within 1 to 60 seconds.
class CWaitSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    // The clamp also pulls in a typed value that lies outside the arrow range: from 500, one step
    // down gives 60, not 499.
    void stepBy(int steps) override
    {
        setValue(std::clamp(value() + steps, kSlideWaitMin, kSlideWaitMax));
    }

protected:
    // The base class would judge by the full 0 to 999 range. Here the arrows go dead at the wait
    // limits instead: at 60 or above just the down arrow works, at 1 or below just the up arrow.
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() < kSlideWaitMax)
            enabled |= StepUpEnabled;
        if (value() > kSlideWaitMin)
            enabled |= StepDownEnabled;
        return enabled;
    }
};

// A font takes two profile values, its description as text and its colour as a number, and both
// are written together so that they stay a pair.
void WriteFont(const char* fontName, const char* colourName, const FontDescription& font,
               COLORREF colour)
{
    CProfile::WriteString(QString::fromLatin1(fontName), FormatFontDescription(font));
    CProfile::WriteInt(QString::fromLatin1(colourName), static_cast<int>(colour));
}

} // namespace

// Creates the controls without loading any setting; that is left to OnInitDialog. The check boxes
// and the combo box report through clicked and activated, which Qt emits for user actions and not
// for setChecked or setCurrentIndex, so filling them in does not count as a change.
CConfigDisplayPage::CConfigDisplayPage(CConfigViewer* viewer, std::function<void()> onClosed)
    : CSkinPropertyPage(141, QStringLiteral("显示"), viewer, std::move(onClosed)),
      m_chooseFont(ChooseFontWithColour)
{
    auto* infoGroup = new QGroupBox(QStringLiteral("浏览信息"), this);
    m_photoInfoBox = AddCheck(infoGroup, kIdShowPhotoInfo, QStringLiteral("ShowPhotoInfo"),
                              QStringLiteral("显示图片信息"), &m_photoInfoChanged, &m_photoInfo);
    m_photoFontButton = new QPushButton(QStringLiteral("图片信息字体..."), infoGroup);
    SetDlgItemId(m_photoFontButton, kIdPhotoInfoFont, QStringLiteral("PhotoInfoFont"));
    connect(m_photoFontButton, &QPushButton::clicked, this, &CConfigDisplayPage::OnPhotoInfoFont);

    m_modeCombo = new QComboBox(infoGroup);
    SetDlgItemId(m_modeCombo, kIdFileInfoMode, QStringLiteral("ShowFileInfo"));
    m_modeCombo->addItems({QStringLiteral("关闭拍摄信息"), QStringLiteral("显示拍摄信息"),
                           QStringLiteral("自动隐藏拍摄信息")});
    // Qt emits activated even when the entry already shown is picked again, so that too marks the
    // mode as changed.
    connect(m_modeCombo, &QComboBox::activated, this, [this](int index) {
        m_mode = index;
        m_modeChanged = true;
        SetModified();
    });
    m_fileFontButton = new QPushButton(QStringLiteral("拍摄信息字体..."), infoGroup);
    SetDlgItemId(m_fileFontButton, kIdFileInfoFont, QStringLiteral("FileInfoFont"));
    connect(m_fileFontButton, &QPushButton::clicked, this, &CConfigDisplayPage::OnFileInfoFont);

    m_histogramBox = AddCheck(infoGroup, kIdShowHistogram, QStringLiteral("ShowHistogram"),
                              QStringLiteral("显示直方图"), &m_histogramChanged, &m_histogram);
    m_formatBox = AddCheck(infoGroup, kIdEditFormat, QStringLiteral("EditFormat"),
                           QStringLiteral("使用格式化名称"), &m_formatChanged, &m_format);

    auto* infoGrid = new QGridLayout(infoGroup);
    infoGrid->addWidget(m_photoInfoBox, 0, 0);
    infoGrid->addWidget(m_photoFontButton, 0, 1);
    infoGrid->addWidget(m_modeCombo, 1, 0);
    infoGrid->addWidget(m_fileFontButton, 1, 1);
    infoGrid->addWidget(m_histogramBox, 2, 0);
    infoGrid->addWidget(m_formatBox, 2, 1);

    auto* slideGroup = new QGroupBox(QStringLiteral("幻灯片放映"), this);
    m_loopBox = AddCheck(slideGroup, kIdSlideLoop, QStringLiteral("SlideLoop"),
                         QStringLiteral("循环放映"), &m_loopChanged, &m_loop);
    m_randomBox = AddCheck(slideGroup, kIdSlideRandom, QStringLiteral("SlideRandom"),
                           QStringLiteral("随机放映"), &m_randomChanged, &m_random);
    m_fullScreenBox = AddCheck(slideGroup, kIdSlideFullScreen, QStringLiteral("SlideFullScreen"),
                               QStringLiteral("放大到全屏"), &m_fullScreenChanged, &m_fullScreen);
    m_waitEdit = new CWaitSpinBox(slideGroup);
    SetDlgItemId(m_waitEdit, kIdSlideWait, QStringLiteral("SlideWaitTime"));
    // Wider than the arrows allow, so that a typed 0 or 500 reaches ValidateSettings and gets its
    // message instead of being altered silently.
    m_waitEdit->setRange(0, 999);
    m_waitEdit->setSuffix(QStringLiteral(" 秒"));
    // Unlike the signals of the other controls, valueChanged is also emitted when code sets the
    // value; OnInitDialog has to block it while loading.
    connect(m_waitEdit, &QSpinBox::valueChanged, this, [this](int seconds) {
        m_waitTime = seconds;
        m_waitTimeChanged = true;
        SetModified();
    });
    auto* slideGrid = new QGridLayout(slideGroup);
    slideGrid->addWidget(m_loopBox, 0, 0);
    slideGrid->addWidget(m_randomBox, 0, 1);
    slideGrid->addWidget(m_fullScreenBox, 1, 0);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("放映等待时间："), slideGroup));
    waitRow->addWidget(m_waitEdit);
    waitRow->addStretch(1);
    slideGrid->addLayout(waitRow, 1, 1);

    auto* column = new QVBoxLayout(this);
    column->addWidget(infoGroup);
    column->addWidget(slideGroup);
    column->addStretch(1);
}

// The click handler keeps both pointers for as long as the box lives, so they must point to
// members of this page, never to locals.
QCheckBox* CConfigDisplayPage::AddCheck(QWidget* parent, int id, const QString& name,
                                        const QString& text, bool* changed, bool* value)
{
    auto* box = new QCheckBox(text, parent);
    SetDlgItemId(box, id, name);
    connect(box, &QCheckBox::clicked, this, [this, changed, value](bool checked) {
        *value = checked;
        *changed = true;
        SetModified();
    });
    return box;
}

// The order matters: copies first, then the controls from the copies, and the change flags last,
// so that the page starts with nothing to save.
void CConfigDisplayPage::OnInitDialog()
{
    GetPhotoInfoFont(&m_photoInfo, &m_photoFont, &m_photoColour);
    GetFileInfoFont(&m_mode, &m_fileFont, &m_fileColour);
    m_histogram = GetShowHistogramSetting();
    m_format = GetEditFormatSetting();
    m_loop = GetSlideLoopSetting();
    m_random = GetSlideRandomSetting();
    m_fullScreen = GetSlideFullScreenSetting();
    m_waitTime = GetSlideWaitTimeSetting();

    m_photoInfoBox->setChecked(m_photoInfo);
    // Just the shown entry is limited. A loaded mode of 7 would show the third entry while m_mode
    // stays 7 until the user picks one.
    m_modeCombo->setCurrentIndex(std::clamp(m_mode, 0, 2));
    m_histogramBox->setChecked(m_histogram);
    m_formatBox->setChecked(m_format);
    m_loopBox->setChecked(m_loop);
    m_randomBox->setChecked(m_random);
    m_fullScreenBox->setChecked(m_fullScreen);
    {
        // Without the blocker, setValue would run the valueChanged handler and call SetModified,
        // which ResetChangeFlags below does not take back.
        const QSignalBlocker quiet(m_waitEdit);
        m_waitEdit->setValue(m_waitTime);
    }
    ResetChangeFlags();
}

void CConfigDisplayPage::OnPhotoInfoFont()
{
    // The chooser works directly on the page's font and colour through the pointers. The flag is
    // raised by the callback, not by the chooser's return value, so each time the user takes a
    // font it is marked at once.
    m_chooseFont(this, &m_photoFont, &m_photoColour, [this] {
        m_photoFontChanged = true;
        SetModified();
    });
}

void CConfigDisplayPage::OnFileInfoFont()
{
    m_chooseFont(this, &m_fileFont, &m_fileColour, [this] {
        m_fileFontChanged = true;
        SetModified();
    });
}

// An empty error text means the wait is acceptable. The value comes from the control and is
// checked even if the user never touched it, so a bad stored wait is caught too. On failure the
// focus goes to the edit, ready for correction.
bool CConfigDisplayPage::ValidateSettings()
{
    const QString error = SlideWaitTimeError(m_waitEdit->value());
    if (error.isEmpty())
        return true;
    ShowMessageDlg(this, error, QStringLiteral("幻灯片放映等待时间错误！"), MB_ICONEXCLAMATION);
    m_waitEdit->setFocus();
    return false;
}

void CConfigDisplayPage::SaveSettings()
{
    // May be null; the settings are then still written and just the live update is skipped.
    CConfigViewer* viewer = Viewer();
    // Collects the need to redraw, so that several changed settings cost one Invalidate at the
    // end.
    bool repaint = false;
    if (m_photoFontChanged) {
        if (viewer)
            viewer->SetNameFont(FontFromDescription(m_photoFont), ColorFromColorRef(m_photoColour));
        WriteFont("font", "color", m_photoFont, m_photoColour);
        repaint = true;
    }
    if (m_fileFontChanged) {
        if (viewer)
            viewer->SetInfoFont(FontFromDescription(m_fileFont), ColorFromColorRef(m_fileColour));
        WriteFont("font2", "color2", m_fileFont, m_fileColour);
        repaint = true;
    }
    if (m_photoInfoChanged) {
        CProfile::WriteInt(QStringLiteral("ShowPhotoInfo"), m_photoInfo ? 1 : 0);
        if (viewer)
            viewer->SetShowNameLine(m_photoInfo);
        repaint = true;
    }
    // The profile key differs from the control's name. No repaint is requested here; the viewer
    // learns of the change through SetHistogramShown alone.
    if (m_histogramChanged) {
        CProfile::WriteInt(QStringLiteral("ZfViewDisplay"), m_histogram ? 1 : 0);
        if (viewer)
            viewer->SetHistogramShown(m_histogram);
    }
    if (m_modeChanged) {
        CProfile::WriteInt(QStringLiteral("ShowFileInfo"), m_mode);
        if (viewer)
            viewer->SetInfoMode(m_mode);
        repaint = true;
    }
    // The viewer gets no value for this one, just the repaint.
    if (m_formatChanged) {
        CProfile::WriteInt(QStringLiteral("EditFormat"), m_format ? 1 : 0);
        repaint = true;
    }
    // Loop, random and the wait time below go to the profile alone; the viewer is not told.
    if (m_loopChanged)
        CProfile::WriteInt(QStringLiteral("SlideLoop"), m_loop ? 1 : 0);
    if (m_randomChanged)
        CProfile::WriteInt(QStringLiteral("SlideRandom"), m_random ? 1 : 0);
    // The call to the viewer carries no value, so the profile must already hold the new one when
    // it is made.
    if (m_fullScreenChanged) {
        CProfile::WriteInt(QStringLiteral("SlideFullScreen"), m_fullScreen ? 1 : 0);
        if (viewer)
            viewer->ReapplyOpeningZoom();
    }
    if (m_waitTimeChanged)
        CProfile::WriteInt(QStringLiteral("SlideWaitTime"), m_waitTime);
    if (repaint && viewer)
        viewer->Invalidate();
    // Saving again without a further edit then writes nothing.
    ResetChangeFlags();
}

// Lowers the flags but leaves the edited copies as they are, so it neither saves nor undoes
// anything. A new setting needs its flag added here, or it would be written again on each later
// save.
bool CConfigDisplayPage::ResetChangeFlags()
{
    m_photoFontChanged = false;
    m_fileFontChanged = false;
    m_histogramChanged = false;
    m_photoInfoChanged = false;
    m_modeChanged = false;
    m_formatChanged = false;
    m_loopChanged = false;
    m_randomChanged = false;
    m_fullScreenChanged = false;
    m_waitTimeChanged = false;
    return false;
}
