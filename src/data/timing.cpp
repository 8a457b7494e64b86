#include "data/timing.h"

#include "platform/os.h"

int32_t g_SleepMargin = 10;

namespace {

constexpr int64_t kMaxWait = 3000000;

}  // namespace

void Timing_Sleep(int64_t microseconds)
{
    if (microseconds < 1) return;
    if (microseconds > kMaxWait) microseconds = kMaxWait;
    const int64_t start = Timing_Time();
    // A negative margin (from the command line) would sleep past the wait.
    const int64_t margin = g_SleepMargin > 0 ? static_cast<int64_t>(g_SleepMargin) * 1000 : 0;
    const int64_t sleep = microseconds - margin;
    // A signal cuts the sleep short; the polling below makes up the rest.
    if (sleep >= 1) platform::SleepMicroseconds(sleep);
    for (;;) {
        const int64_t now = Timing_Time();
        if (now - start >= microseconds || now < start) break;
        platform::YieldThread();
    }
}

void Timing_Wait(int64_t microseconds)
{
    Timing_Sleep(microseconds);
}
