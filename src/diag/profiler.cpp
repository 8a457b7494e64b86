#include "diag/profiler.h"

CProfiler g_Profiler;
bool g_bProfile = false;
int64_t g_ProfileCodeTime = 0;

void CProfiler::Push(int /*kind*/, int /*id*/) {}

void CProfiler::Pop() {}

void CProfiler::Pause(bool /*pause*/) {}

// Profiling is not written yet: a session records no frames, writes no dump
// and holds nothing to release.
void CProfiler::BeginFrame() {}

void CProfiler::EndFrame() {}

void CProfiler::BeginStep() {}

void CProfiler::EndStep() {}

void CProfiler::Init(const char* /*file*/, int /*interval*/) {}

void CProfiler::ProfileDump() {}

void CProfiler::Clean() {}
