#include "net/profiler.h"

CProfiler g_Profiler;
bool g_bProfile = false;

void CProfiler::Push(int /*kind*/, int /*id*/) {}

void CProfiler::Pop() {}

void CProfiler::Pause(bool /*pause*/) {}

bool DebuggerIsConnected()
{
    return false;
}

void DebuggerMessageLoop() {}
