#pragma once

#include <sched.h>

// The calling thread, and the threads and processes it starts from here on,
// on the first count of its processors until the end of the scope.
class PinnedProcessors
{
public:
    explicit PinnedProcessors(int count)
    {
        CPU_ZERO(&m_before);
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &pinned);
                ++n;
            }
        }
        sched_setaffinity(0, sizeof pinned, &pinned);
    }
    ~PinnedProcessors() { sched_setaffinity(0, sizeof m_before, &m_before); }
    PinnedProcessors(const PinnedProcessors&) = delete;
    PinnedProcessors& operator=(const PinnedProcessors&) = delete;

private:
    cpu_set_t m_before;
};
