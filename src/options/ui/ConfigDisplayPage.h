#pragma once

#include "base/ColorRef.h"
#include "options/FontDescription.h"
#include "options/ui/SkinPropertyPage.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// Control numbers of the display page (template 141).
inline constexpr int kIdShowPhotoInfo = 1005;
inline constexpr int kIdPhotoInfoFont = 1006;
inline constexpr int kIdFileInfoFont = 1008;
inline constexpr int kIdShowHistogram = 1009;
inline constexpr int kIdEditFormat = 1012;
inline constexpr int kIdSlideLoop = 1016;
inline constexpr int kIdSlideWait = 1017;
inline constexpr int kIdSlideRandom = 1019;
inline constexpr int kIdSlideFullScreen = 1174;
inline constexpr int kIdFileInfoMode = 1249;

// The display page: the viewer's two texts (font, colour, shown or not), the
// histogram, formatted names and the slideshow.
class CConfigDisplayPage : public CSkinPropertyPage
{
    Q_OBJECT

public:
    // The font dialog with colour; replaceable so that tests can answer it.
    // The font dialog: the font and colour in, and chosen run as the user
    // takes them (ChooseFontWithColour).
    using FontChooser = std::function<bool(QWidget*, FontDescription*, COLORREF*,
                                           const std::function<void()>& chosen)>;

    CConfigDisplayPage(CConfigViewer* viewer, std::function<void()> onClosed);

    void SaveSettings() override;
    bool ValidateSettings() override;
    bool ResetChangeFlags() override;

    void SetFontChooser(FontChooser chooser) { m_chooseFont = std::move(chooser); }
    // The font buttons.
    void OnPhotoInfoFont();
    void OnFileInfoFont();

protected:
    void OnInitDialog() override;

private:
    QCheckBox* AddCheck(QWidget* parent, int id, const QString& name, const QString& text,
                        bool* changed, bool* value);

    FontChooser m_chooseFont;
    QSpinBox* m_waitEdit;
    QCheckBox* m_loopBox;
    QCheckBox* m_randomBox;
    QCheckBox* m_formatBox;
    QCheckBox* m_photoInfoBox;
    QCheckBox* m_fullScreenBox;
    QCheckBox* m_histogramBox;
    QComboBox* m_modeCombo;
    QPushButton* m_photoFontButton;
    QPushButton* m_fileFontButton;

    int m_waitTime = 0;
    bool m_photoFontChanged = false;
    FontDescription m_photoFont;
    COLORREF m_photoColour = 0;
    bool m_fileFontChanged = false;
    FontDescription m_fileFont;
    COLORREF m_fileColour = 0;
    bool m_histogramChanged = false;
    bool m_histogram = false;
    bool m_photoInfoChanged = false;
    bool m_photoInfo = false;
    bool m_modeChanged = false;
    int m_mode = 0;
    bool m_formatChanged = false;
    bool m_format = false;
    bool m_loopChanged = false;
    bool m_loop = false;
    bool m_randomChanged = false;
    bool m_random = false;
    bool m_fullScreenChanged = false;
    bool m_fullScreen = false;
    bool m_waitTimeChanged = false;
};
