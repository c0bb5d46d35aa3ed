#pragma once

#include "batch/BatchProgress.h"

class CFlatProgressCtrl;

// A dialog's flat progress bar as the progress of a job run on the
// user-interface thread: one step a picture, no status line, no cancel. The
// user interface stays alive after each picture.
class CBarProgress final : public CBatchProgress
{
public:
    // bar may be null: the job then runs without showing its progress.
    explicit CBarProgress(CFlatProgressCtrl* bar) : m_bar(bar) {}
    void SetRange(int count) override;
    void Step() override;
    void SetStatus(const QString&) override {}
    bool IsCancelled() const override { return false; }

private:
    CFlatProgressCtrl* m_bar;
};
