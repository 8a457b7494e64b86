#include "platform/clock.h"

#include <ctime>

#include "platform/os.h"

int64_t g_TimingStart = 0;

namespace {

// The monotonic clock's reading at Timing_Init.
int64_t g_origin = 0;

int64_t WallClockMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

void Timing_Init()
{
    g_origin = platform::MonotonicMicroseconds();
    g_TimingStart = WallClockMicroseconds();
}

int64_t Timing_Time()
{
    return platform::MonotonicMicroseconds() - g_origin;
}
