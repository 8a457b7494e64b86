#include "diag/graphics_perf.h"

int GraphicsPerf::ms_DisplayFlags = 0;

// The overlay keeps no timings yet, so a marker records nothing.
void GraphicsPerf::Push(uint32_t /*colour*/, const char* /*name*/) {}

void GraphicsPerf::Pop() {}
int64_t GraphicsPerf::ms_TimingOverflow = 0;
int32_t GraphicsPerf::ms_frameCount = 0;
void (*GraphicsPerf::ms_pfnDisplayAudio)() = nullptr;

// Nothing to prepare or to time until the overlay draws.
void GraphicsPerf::Init() {}

void GraphicsPerf::BeginFrame() {}

void GraphicsPerf::EndFrame()
{
    if ((ms_DisplayFlags & 0x10) != 0 && ms_pfnDisplayAudio != nullptr) ms_pfnDisplayAudio();
    ++ms_frameCount;
}
