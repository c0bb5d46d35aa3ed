#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/DeleteRun.h"

#include <QTimer>

class CFileUndoStore;
class CPhotoList;
class CUndoManager;
class QCheckBox;
class QPushButton;

inline constexpr int kDeleteTemplate = 228;
inline constexpr int kIdDeleteFile = 1196;
inline constexpr int kIdDeleteRaw = 1194;
inline constexpr int kIdDeleteBackup = 1195;
inline constexpr int kIdDeleteExif = 1193;
inline constexpr int kIdDeleteXmp = 1197;

// Removes pictures and what belongs to them, for the current picture, the
// marked ones or all of the folder: the picture file, the camera RAW file
// and other files of its title, the "PS" backup copy, the EXIF block and the
// XMP packet. Every file goes through the undo store first. In direct mode
// (marked pictures, Shift held) the dialog shows itself greyed out for half
// a second, deletes the marked pictures with every action and closes itself.
class CDeleteDlg : public CSkinDialog
{
    Q_OBJECT

public:
    CDeleteDlg(QWidget* parent, CPhotoList* list, CFileUndoStore* undo, CUndoManager* edits,
               bool selectedScope, bool direct);
    ~CDeleteDlg() override;

    // 0 the current picture is still the same, 1 it changed or was deleted,
    // 2 nothing is left to show.
    int GetResult() const { return m_run.result; }
    // The file the viewer shows, as the user saw it: checked at OK, right
    // before it goes, not when the dialog opened.
    void SetShownFile(const platform::CKnownFile& shown) { m_shown = shown; }
    const DeleteRunResult& GetRun() const { return m_run; }
    DeleteChoices GetChoices() const { return m_choices; }
    int GetScopeCode() const { return m_scope; }

public Q_SLOTS:
    void accept() override;

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;

private:
    void OnInitDialog();
    void OnScopeChanged();
    void OnActionChanged();
    void OnTimer();
    void ReadChoices();
    void DoDelete();

    CPhotoList* m_list;
    CFileUndoStore* m_undo;
    CUndoManager* m_edits;
    bool m_selectedScope;
    bool m_direct;
    DeleteRunResult m_run;
    platform::CKnownFile m_shown;
    DeleteChoices m_choices;
    int m_scope = 1;
    bool m_rawInScope = false;
    QTimer m_timer;

    QCheckBox* m_file;
    QCheckBox* m_raw;
    QCheckBox* m_backup;
    QCheckBox* m_exif;
    QCheckBox* m_xmp;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
