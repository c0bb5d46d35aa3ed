#pragma once

#include "base/ui/SkinDialog.h"
#include "browser/ComplexSelect.h"

#include <map>
#include <memory>

class CExifInfo;
class CPhotoList;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Changes the marks of the main dialog's photo list by a rule: all, none,
// inverted, by date, by time distance to the current picture, by a piece of
// information, by hand in the jump dialog, by numbers or names, or from a
// selection saved in the folder. The rules themselves are CComplexSelect's.
class CComplexSelectDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_APPLY = 1139;
    static constexpr int IDC_STATUS = 1080;
    static constexpr int IDC_DATE_FROM = 1144;
    static constexpr int IDC_DATE_TO = 1145;
    static constexpr int IDC_MINUTES = 1134;
    static constexpr int IDC_INFO_TEXT = 1098;
    static constexpr int IDC_INFO_KIND = 1215;
    static constexpr int IDC_ENTRIES = 1115;
    static constexpr int IDC_IN_ORDER = 1083;
    static constexpr int IDC_SAVE_NAME = 1099;
    static constexpr int IDC_SAVED = 1216;

    // current is the metadata of the picture the viewer shows, or null.
    CComplexSelectDlg(QWidget* parent, CPhotoList& list, const CExifInfo* current);
    ~CComplexSelectDlg() override;

    // Runs the checked mode; false keeps the dialog open (a message was shown).
    bool Apply();
    int GetMode() const;
    void SetMode(int mode);
    int GetRelation() const;
    void SetRelation(int relation);
    void OnOK();
    void OnApply();

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog(const CExifInfo* current);
    void RefreshEnabled();
    void FillSavedNames();
    void OnInfoKindChanged();
    void ShowStatus();
    bool PickByHand();
    void ChooseMode(int mode, QWidget* focus);
    // Enables the controls after a run and focuses what a message pointed at.
    void EnableAgain();

    CPhotoList& m_list;
    std::unique_ptr<CPictureFacts> m_facts;
    QButtonGroup* m_modes = nullptr;
    QButtonGroup* m_relations = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_minutes = nullptr;
    QLineEdit* m_infoText = nullptr;
    QComboBox* m_infoKind = nullptr;
    QPlainTextEdit* m_entries = nullptr;
    QCheckBox* m_inOrder = nullptr;
    QLineEdit* m_saveName = nullptr;
    QComboBox* m_saved = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    // The input controls and the mode a click on one of them (disabled) chooses.
    std::map<QWidget*, int> m_inputModes;
    QWidget* m_focusAfter = nullptr;
};
