#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/BatchProgress.h"
#include "batch/ResizeRun.h"

#include <QString>

#include <atomic>
#include <functional>

class CPhotoList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

inline constexpr int kResizeTemplate = 158;
inline constexpr int kIdResizeDirectory = 1191;
inline constexpr int kIdResizeStructure = 1135;
inline constexpr int kIdResizeLongEdge = 1244;
inline constexpr int kIdResizeMinimize = 1243;
inline constexpr int kIdResizeLongEdgeEdit = 1196;
inline constexpr int kIdResizeSizeCheck = 1178;
inline constexpr int kIdResizeSizeEdit = 1197;
inline constexpr int kIdResizeOnlyShrink = 1198;
inline constexpr int kIdResizePreset = 1134;
inline constexpr int kIdResizeQuality = 1210;
inline constexpr int kIdResizeKeepExif = 1171;
inline constexpr int kIdResizeStrip = 1226;
inline constexpr int kIdResizeSignatureCheck = 1229;
inline constexpr int kIdResizeSignatureEdit = 1230;
inline constexpr int kIdResizeBelow = 1231;
inline constexpr int kIdResizeOverlay = 1232;
inline constexpr int kIdResizeOverwrite = 1223;
inline constexpr int kIdResizeChosen = 1224;
inline constexpr int kIdResizeFolderButton = 1221;
inline constexpr int kIdResizeStatus = 1080;
inline constexpr int kIdResizeRar = 1172;
inline constexpr int kIdResizeMore = 1227;

// The batch resize: the pictures of the viewer's list (the current one, the
// selected ones, all, or every picture of the folder and its sub-folders) to
// a long edge, to a file size or at their own size with the smallest file,
// with or without their EXIF data and a shooting-summary strip, into a new
// dated folder beside them, a chosen folder or over themselves, optionally
// packed into a RAR archive. The dialog is the run's progress object; Cancel
// while it runs only stops it.
class CResizeDlg : public CSkinDialog, public CBatchProgress
{
    Q_OBJECT

public:
    // archiverFound: whether the RAR choice is offered.
    CResizeDlg(QWidget* parent, CPhotoList* list, bool archiverFound);
    ~CResizeDlg() override;

    // Replaces the folder chooser (the copy and move dialog in folder-only
    // mode) for tests; it gets the start folder and gives the chosen one or
    // an empty text. An empty function brings the dialog back.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    static void SetFolderChooser(FolderChooser chooser);
    // The current picture as the viewer showed it when the dialog opened.
    void SetShownFile(const platform::CKnownFile& shown) { m_shown = shown; }

    // The outcome of the run that closed the dialog with OK.
    const ResizeRunResult& GetResult() const { return m_result; }
    bool IsRunning() const { return m_running; }
    bool IsExpanded() const { return m_expanded; }
    int GetScope() const { return m_scope; }

    void OnChooseFolder();
    void OnToggleMore();
    // The options the controls give now (signature resolved).
    ResizeRunOptions CollectOptions() const;

    // CBatchProgress, on the user-interface thread.
    void SetRange(int count) override;
    void Step() override;
    void SetStatus(const QString& text) override;
    bool IsCancelled() const override { return m_cancel.load(); }

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void UpdateControls();
    void OnOutputChanged(bool initialising);
    void OnRarChanged();
    void OnPresetChosen(int index);
    void ShowFolder();
    bool Validate();
    void WriteProfile();

    CPhotoList* m_list;
    platform::CKnownFile m_shown;
    bool m_archiverFound;
    bool m_initialising = true;
    bool m_running = false;
    bool m_expanded = false;
    std::atomic<bool> m_cancel{false};
    int m_scope = 0;
    QString m_outputFolder;
    ResizeRunResult m_result;

    QRadioButton* m_directory = nullptr;
    QComboBox* m_structure = nullptr;
    QRadioButton* m_byLongEdge = nullptr;
    QRadioButton* m_minimize = nullptr;
    QLineEdit* m_longEdgeEdit = nullptr;
    QCheckBox* m_sizeCheck = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    QCheckBox* m_onlyShrink = nullptr;
    QComboBox* m_preset = nullptr;
    QSpinBox* m_quality = nullptr;
    QCheckBox* m_keepExif = nullptr;
    QCheckBox* m_strip = nullptr;
    QCheckBox* m_signatureCheck = nullptr;
    QLineEdit* m_signatureEdit = nullptr;
    QRadioButton* m_below = nullptr;
    QRadioButton* m_overlay = nullptr;
    QRadioButton* m_overwrite = nullptr;
    QRadioButton* m_chosen = nullptr;
    QPushButton* m_folderButton = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_rar = nullptr;
    QPushButton* m_more = nullptr;
    QGroupBox* m_moreBox = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// The signature written when the strip is on and no own signature is given.
QString DefaultStripSignature();
