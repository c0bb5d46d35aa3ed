#pragma once

#include "batch/BatchProgress.h"

namespace testing_support {

// A job's progress that counts what it is told: the range, the steps, and a
// cancel that comes once the job has made cancelAt steps (never when -1).
class CountingProgress : public CBatchProgress
{
public:
    explicit CountingProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    void SetRange(int count) override { range = count; }
    void Step() override { ++steps; }
    void SetStatus(const QString&) override {}
    bool IsCancelled() const override { return m_cancelAt >= 0 && steps >= m_cancelAt; }

    int range = 0;
    int steps = 0;

private:
    int m_cancelAt;
};

} // namespace testing_support
