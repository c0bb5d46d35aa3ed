#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/BatchJobs.h"
#include "batch/BatchProgress.h"
#include "batch/FolderRename.h"

#include <atomic>

class CFlatProgressCtrl;
class QLabel;
class QPushButton;

inline constexpr int kBatchProgressTemplate = 178;
inline constexpr int kIdBatchStatus = 1128;

// The small modal dialog that runs one long job: a status line, the flat
// progress bar and Cancel. Each constructor takes one job's record; DoModal
// shows the dialog, the job runs from the first timer tick on the
// user-interface thread (the batch runner adds its workers), and the dialog
// then ends itself with IDOK. The opener reads the results from the record.
// The dialog is also the job's progress object: SetRange, Step, SetStatus
// and the cancel query.
class CBatchProgressDlg : public CSkinDialog, public CBatchProgress
{
    Q_OBJECT

public:
    CBatchProgressDlg(QWidget* parent, CMailJobParams* params);
    CBatchProgressDlg(QWidget* parent, CRenameParams* params);
    CBatchProgressDlg(QWidget* parent, CCheckNamesParams* params);
    CBatchProgressDlg(QWidget* parent, CFilterJobParams* params);
    CBatchProgressDlg(QWidget* parent, CMinimizeJobParams* params);
    // JobUndo, JobRedo and JobAutoRotate, which work on the main list.
    CBatchProgressDlg(QWidget* parent, BatchJobKind kind);
    ~CBatchProgressDlg() override;

    BatchJobKind GetKind() const { return m_kind; }
    // The outcome of the mail and rename jobs (true until a job says otherwise).
    bool GetResult() const { return m_result; }
    // What the runner's jobs (auto-rotate, undo, redo) did.
    const CBatchResult& GetRunResult() const { return m_runResult; }
    // What the rename job did: renamed and failed pictures, the failures'
    // texts and the notice to show before the renamed folder.
    const CRenameReport& GetRenameReport() const { return m_renameReport; }
    // The job can be stopped by Cancel or Escape.
    bool IsCancellable() const;
    // The whole status text (the line shows it shortened to fit).
    const QString& GetStatusText() const { return m_statusText; }
    CFlatProgressCtrl* GetBar() const { return m_bar; }
    // Delay of the first tick, which runs the job (500 ms).
    void SetStartDelay(int ms) { m_startDelay = ms; }

    // CBatchProgress, on the user-interface thread.
    void SetRange(int count) override;
    void Step() override;
    void SetStatus(const QString& text) override;
    bool IsCancelled() const override { return m_cancel.load(); }

public Q_SLOTS:
    void reject() override;

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CBatchProgressDlg(QWidget* parent, BatchJobKind kind, void* params);
    void ReportRename();
    void OnInitDialog();
    void OnCancel();
    void RunJob();
    void ShowStatus();

    BatchJobKind m_kind;
    void* m_params = nullptr;
    bool m_result = true;
    CBatchResult m_runResult;
    CRenameReport m_renameReport;
    std::atomic<bool> m_cancel{false};
    bool m_started = false;
    bool m_finished = false;
    int m_startDelay = 500;
    QString m_statusText;
    QLabel* m_status = nullptr;
    CFlatProgressCtrl* m_bar = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
