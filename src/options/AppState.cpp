/*
 * Publishes the newest CAppState through an atomic pointer and stores the SSE2 check's result.
 */
#include "options/AppState.h"

namespace {

std::atomic<CAppState*> g_current{nullptr};

bool ProcessorHasSse2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

} // namespace

CAppState::CAppState() : m_sse2(ProcessorHasSse2())
{
    g_current = this;
}

CAppState::~CAppState()
{
    // Clears the pointer only while it still names this object.
    CAppState* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CAppState* CAppState::Current()
{
    return g_current.load();
}
