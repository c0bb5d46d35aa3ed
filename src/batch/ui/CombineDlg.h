#pragma once

#include "base/ui/SkinDialog.h"
#include "platform/KnownFile.h"

#include <QString>

#include <functional>

class CFileUndoStore;
class CPhotoList;
class CUndoManager;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// What the combined-processing dialog works with: the main photo list, the
// viewer's undo stores and how it tells the windows about changed files.
struct CombineDlgHost
{
    CPhotoList* list = nullptr;
    CFileUndoStore* fileUndo = nullptr; // deleted pictures go back from here
    CUndoManager* edits = nullptr;
    // An edit snapshot of a file before its EXIF time moves: false when none
    // could be made (the file is left alone); drop takes it back.
    std::function<bool(const QString& path)> pushSnapshot;
    std::function<void(const QString& path)> dropSnapshot;
    std::function<void()> refresh;                      // files changed or went
    std::function<void(const QString& title)> showJpeg; // after a conversion
    // The current picture as the viewer showed it when the dialog opened.
    platform::CKnownFile shown;
};

// "Orvanta 综合处理": sequential naming, deleting small pictures, converting
// to JPEG or shifting the EXIF shooting time of the current, the marked or
// all pictures. The operation last used is remembered ("WorkFunc").
class CCombineDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 231;
    static constexpr int kIdSequential = 1102;
    static constexpr int kIdDeleteSmall = 1026;
    static constexpr int kIdConvert = 1027;
    static constexpr int kIdShiftTime = 1028;
    static constexpr int kIdDeleteOriginal = 1019;
    static constexpr int kIdPrefix = 1098;
    static constexpr int kIdStep = 1099;
    static constexpr int kIdDays = 1100;
    static constexpr int kIdDigits = 1103;
    static constexpr int kIdMinSide = 1104;
    static constexpr int kIdZeroPad = 1105;
    static constexpr int kIdPreset = 1134;
    static constexpr int kIdTime = 1144;
    static constexpr int kIdQuality = 1210;
    static constexpr int kIdLater = 1240;
    static constexpr int kIdEarlier = 1241;

    enum WorkFunc
    {
        kSequential = 0,
        kDeleteSmall = 1,
        kConvert = 2,
        kShiftTime = 3,
    };

    CCombineDlg(QWidget* parent, const CombineDlgHost& host);
    ~CCombineDlg() override;

    WorkFunc GetOperation() const;

public Q_SLOTS:
    void accept() override;

private:
    void OnInitDialog();
    void UpdateEnables();
    void OnScopeChanged();
    // Asks before a run over more than the shown picture.
    bool ConfirmRun(WorkFunc operation);
    void RunOperation(WorkFunc operation);
    void Report(const QString& text, int done, int failed, const QStringList& failures);

    CombineDlgHost m_host;
    QRadioButton* m_sequential;
    QRadioButton* m_deleteSmall;
    QRadioButton* m_convert;
    QRadioButton* m_shiftTime;
    QLineEdit* m_prefix;
    QSpinBox* m_step;
    QCheckBox* m_zeroPad;
    QSpinBox* m_digits;
    QLineEdit* m_minSide;
    QCheckBox* m_deleteOriginal;
    QComboBox* m_preset;
    QSpinBox* m_quality;
    QRadioButton* m_later;
    QRadioButton* m_earlier;
    QSpinBox* m_days;
    QTimeEdit* m_time;
};
