#pragma once

#include "options/ui/SkinPropertyPage.h"

#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Control numbers of the edit page (template 147).
inline constexpr int kIdProgramButtons[4] = {1065, 1066, 1067, 1081};
inline constexpr int kIdProgramLabels[4] = {1068, 1079, 1080, 1082};
inline constexpr int kIdProgramClear[4] = {1075, 1076, 1077, 1078};
inline constexpr int kIdNoEditing = 1083;
inline constexpr int kIdQualityPreset = 1134;
inline constexpr int kIdQualityEdit = 1210;

// The edit page: the four external editors, whether pictures may be edited
// and the quality pictures are saved at after an edit.
class CConfigEditPage : public CSkinPropertyPage
{
    Q_OBJECT

public:
    // Chooses a program starting in the folder of the current one; empty
    // when cancelled.
    using ProgramChooser = std::function<QString(QWidget* parent, const QString& current)>;

    CConfigEditPage(CConfigViewer* viewer, std::function<void()> onClosed);

    void SaveSettings() override;
    bool ValidateSettings() override { return true; }
    bool ResetChangeFlags() override;

    // The program (1 to 4) whose chooser opens as soon as the page shows; 0 none.
    void SetProgramToChoose(int n) { m_chooseAtStart = n; }
    void SetProgramChooser(ProgramChooser chooser) { m_chooseProgram = std::move(chooser); }
    void OnProgramButton(int n);
    void OnClearButton(int n);
    QString GetProgram(int n) const { return m_programs[std::size_t(n - 1)]; }

protected:
    void OnInitDialog() override;

private:
    void ShowProgram(int n);

    ProgramChooser m_chooseProgram;
    std::array<QPushButton*, 4> m_programButtons{};
    std::array<QLabel*, 4> m_programLabels{};
    std::array<QPushButton*, 4> m_clearButtons{};
    QCheckBox* m_noEditBox;
    QSpinBox* m_qualityEdit;
    QComboBox* m_qualityCombo;

    std::array<QString, 4> m_programs;
    std::array<bool, 4> m_programChanged{};
    bool m_canDelChanged = false;
    bool m_canDel = true;
    bool m_qualityChanged = false;
    int m_quality = 0;
    int m_presetIndex = 0;
    int m_chooseAtStart = 0;
};
