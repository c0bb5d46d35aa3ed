#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/CopyMovePictures.h"

#include <QString>

#include <functional>

class CFileUndoStore;
class CHistoryTreeCtrl;
class CPhotoList;
class CShellTreeCtrl;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the dialog reaches of the main dialog: its photo list, its
// recent-folders tree (copied, never written), its folder history and the
// folder it shows. The application installs a reader (SetHost); without
// one the dialog works as a folder chooser only.
struct CopyMoveHost
{
    CPhotoList* list = nullptr;
    CHistoryTreeCtrl* historyTree = nullptr;
    std::function<void(const QString&)> pushHistory;
    QString currentFolder;
};

// Copies or moves the pictures of the main list (the current one, the
// selected ones or all) with their companions and "PS" copies into a folder
// chosen in the folder tree or among the recently visited folders; in
// folder-only mode it only chooses a folder. A modal run returns IDOK once
// the folder was chosen (and the files handled), else IDCANCEL.
class CCopyMoveDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int kTemplateId = 230;
    static constexpr int IDC_SHELL_TREE = 1189;
    static constexpr int IDC_HISTORY_TREE = 1126;
    static constexpr int IDC_HISTORY_BUTTON = 1236;
    static constexpr int IDC_NEW_FOLDER = 3;
    static constexpr int IDC_CURRENT_FOLDER = 4;
    static constexpr int IDC_COPY = 1190;
    static constexpr int IDC_MOVE = 1191;
    static constexpr int IDC_SCOPE_GROUP = 1237;

    static void SetHost(std::function<CopyMoveHost()> host);
    // Replaces the file-conflict dialog as the question of the runs (tests);
    // an empty function brings the dialog back.
    using ConflictAsker =
        std::function<ConflictAnswer(QWidget* parent, const QString& source, const QString& target,
                                     ConflictPolicy* policy, QString* newTarget)>;
    static void SetConflictAsker(ConflictAsker asker);

    CCopyMoveDlg(QWidget* parent, const QString& initialFolder, bool folderOnly);
    ~CCopyMoveDlg() override;

    // The folder whose pictures are handled, instead of the current
    // picture's folder (the "PS" folder while the viewer shows a backup copy).
    void SetSourceFolder(const QString& folder) { m_sourceFolder = folder; }
    // The picture the user sees: it goes only while its path still holds it.
    void SetSeenFile(const platform::CKnownFile& seen) { m_seen = {seen}; }
    // Where a picture replaced by an overwrite is kept for Alt+Z.
    void SetFileUndo(CFileUndoStore* undo) { m_undo = undo; }

    QString GetChosenFolder() const { return m_chosenFolder; }
    bool IsAllMoved() const { return m_allMoved; }
    bool IsCopy() const;
    // What the last run did, for the viewer to show.
    QString GetResultText() const { return m_resultText; }
    const CopyMoveSummary& GetSummary() const { return m_summary; }
    bool IsHistoryShown() const { return m_historyShown; }

    void OnNewFolder();
    void OnCurrentFolder();
    void OnToggleHistory();
    // Creates folder name inside the chosen folder and selects it; false
    // (after the message) when it cannot be made.
    bool CreateFolder(const QString& name);

public Q_SLOTS:
    void accept() override;

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnShellSelection(const QString& path);
    void OnHistorySelection(const QString& path);
    void UpdateOkButton();
    void RunOperation();

    bool m_folderOnly;
    bool m_initialised = false;
    bool m_allMoved = false;
    bool m_historyShown = false;
    CopyMoveHost m_host;
    QToolButton* m_historyButton = nullptr;
    CHistoryTreeCtrl* m_historyTree = nullptr;
    CShellTreeCtrl* m_shellTree = nullptr;
    QPushButton* m_newFolder = nullptr;
    QPushButton* m_ok = nullptr;
    QRadioButton* m_copy = nullptr;
    QRadioButton* m_move = nullptr;
    QString m_initialFolder;
    QString m_chosenFolder;
    QString m_sourceFolder;
    std::vector<platform::CKnownFile> m_seen;
    CFileUndoStore* m_undo = nullptr;
    QString m_resultText;
    CopyMoveSummary m_summary;
};
