#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/FolderRename.h"
#include "batch/RenameForm.h"
#include "platform/KnownFile.h"

#include <QTimer>

#include <functional>
#include <optional>

class CPhotoList;
class CPictureBox;
class QAbstractButton;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Control numbers of the rename dialog.
inline constexpr int kRenameTemplate = 143;
inline constexpr int kIdRenameDate = 1029;
inline constexpr int kIdRenameDetail = 1030;
inline constexpr int kIdRenameNumber = 1031;
inline constexpr int kIdRenameSummary = 1033;
inline constexpr int kIdRenameFormatted = 1035;
inline constexpr int kIdRenameFrame1 = 1041;
inline constexpr int kIdRenameManual = 1042;
inline constexpr int kIdRenameShooting = 1043;
inline constexpr int kIdRenameFrame2 = 1045;
inline constexpr int kIdRenameReference = 1047;
inline constexpr int kIdRenameInfo1 = 1048;
inline constexpr int kIdRenameInfo2 = 1049;
inline constexpr int kIdRenameYear = 1061;
inline constexpr int kIdRenameMonth = 1062;
inline constexpr int kIdRenameDay = 1063;
inline constexpr int kIdRenameUseDate = 1185;
inline constexpr int kIdRenameUseDetail = 1191;
inline constexpr int kIdRenameUseSummary = 1192;
inline constexpr int kIdRenameWrongMode = 1194;
inline constexpr int kIdRenameWrong = 1195;
inline constexpr int kIdRenameReplacement = 1196;
inline constexpr int kIdRenamePrev = 3;
inline constexpr int kIdRenameNext = 4;
inline constexpr int kIdRenameReset = 5;

// The rename dialog: the shown picture (or the selected pictures, or the
// whole folder) gets a formatted name of date, number, summary and detail, a
// free name, or a wrong text replaced. The fields and their rules are a
// CRenameForm; the dialog shows them, passes the user's edits in and, at
// OK, runs the rename of one picture or the folder jobs of the batch engine.
class CRenameDlg : public CSkinDialog
{
    Q_OBJECT

public:
    // The picture shown (folder, base name, extension), its shooting time
    // when its metadata has one, and the photo list the scopes work on.
    CRenameDlg(QWidget* parent, CPhotoList* list, bool formatted, const QString& folder,
               const QString& title, const QString& ext, std::optional<COleDateTime> shootingTime);
    ~CRenameDlg() override;

    // The shown picture took a new base name (told before the dialog ends).
    // The picture as the user sees it: renamed alone, it moves only while
    // its path still holds that file.
    void SetShownFile(const platform::CKnownFile& shown) { m_shown = shown; }
    void SetRenamedHandler(std::function<void(const QString& newTitle)> handler)
    {
        m_onRenamed = std::move(handler);
    }
    // The list was re-read after a job over several pictures.
    void SetRefreshHandler(std::function<void()> handler) { m_onRefresh = std::move(handler); }
    // The clock the dialog opens with (tests fix it).
    static void SetClockForTests(std::function<COleDateTime()> clock);

    const CRenameForm& Form() const { return m_form; }
    // What the last job over several pictures did.
    const CRenameReport& GetReport() const { return m_report; }
    // The two reference pictures (1-based list positions; 0 before the first refresh).
    NeighbourPair GetNeighbours() const { return m_pair; }
    CPictureBox* GetPreview(int which) const { return which == 1 ? m_view1 : m_view2; }
    // Refreshes the reference previews when the name's key changed (the
    // 1000 ms timer does it while the dialog is open).
    void RefreshPreviews(bool force = false);
    // Moves the reference pair one picture back or forward.
    void MoveNeighbours(bool forward);
    // A double click on preview 1 or 2: the jump dialog on that neighbour;
    // the picture chosen there takes its place in the pair.
    void ChooseNeighbour(int which);

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog(const CRenameForm::Picture& picture, bool formatted);
    void OnOK();
    bool RenameCurrent();
    bool RunFolderJob(PhotoScope scope);
    bool ReplaceWrongText();
    // Puts the form's fields into the controls, then the enabling rule.
    void ShowFields();
    void ApplyEnables();
    void ConnectHandlers();
    void OnTimeChoice(int choice);
    void OnScopeClicked();
    void OnFormattedToggled();
    void ToggleFormattedByKey();
    void AdoptNeighbour(bool earlier, bool before);
    void ShowNeighbour(int which, int index);
    void FitToNeighbours();
    // The list read again meanwhile (another program, a job of this dialog)
    // moves the reference pictures: they are found again by name, so that a
    // name is never fitted between other pictures than the two shown. One
    // no longer listed makes the pair anew.
    void FollowNeighbours();
    void RememberNeighbours();
    QRadioButton* PrecisionRadio(int precision) const;
    QCheckBox* Check(int id) const;

    CPhotoList* m_list;
    CRenameForm m_form;
    CRenameReport m_report;
    platform::CKnownFile m_shown;
    std::function<void(const QString&)> m_onRenamed;
    std::function<void()> m_onRefresh;
    bool m_updating = false;

    QDateEdit* m_date = nullptr;
    QSpinBox* m_number = nullptr;
    QLineEdit* m_summary = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    QCheckBox* m_formatted = nullptr;
    QCheckBox* m_useDate = nullptr;
    QCheckBox* m_useSummary = nullptr;
    QCheckBox* m_useDetail = nullptr;
    QRadioButton* m_manual = nullptr;
    QRadioButton* m_shooting = nullptr;
    QRadioButton* m_year = nullptr;
    QRadioButton* m_month = nullptr;
    QRadioButton* m_day = nullptr;
    QCheckBox* m_reference = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_wrongMode = nullptr;
    QLineEdit* m_wrong = nullptr;
    QLineEdit* m_replacement = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_previewArea = nullptr;
    QLabel* m_frame1 = nullptr;
    QLabel* m_frame2 = nullptr;
    QLabel* m_info1 = nullptr;
    QLabel* m_info2 = nullptr;
    CPictureBox* m_view1 = nullptr;
    CPictureBox* m_view2 = nullptr;
    NeighbourPair m_pair;
    QString m_firstName;
    QString m_secondName;
    bool m_previewsStarted = false;
    QTimer m_previewTimer;
    int m_collapsedHeight = 0;
    int m_expandedHeight = 0;
};
