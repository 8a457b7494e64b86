#include "data/timing.h"

#include <ctime>
#include <sched.h>

int32_t g_SleepMargin = 10;

namespace {

constexpr int64_t kMaxWait = 3000000;

int64_t g_origin = 0;

int64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepMicroseconds(int64_t microseconds)
{
    timespec request{};
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    timespec remaining{};
    // A signal cuts the sleep short; the polling below makes up the rest.
    nanosleep(&request, &remaining);
}

}  // namespace

void Timing_Init()
{
    g_origin = MonotonicMicroseconds();
}

int64_t Timing_Time()
{
    return MonotonicMicroseconds() - g_origin;
}

void Timing_Sleep(int64_t microseconds)
{
    if (microseconds < 1) return;
    if (microseconds > kMaxWait) microseconds = kMaxWait;
    const int64_t start = Timing_Time();
    // A negative margin (from the command line) would sleep past the wait.
    const int64_t margin = g_SleepMargin > 0 ? static_cast<int64_t>(g_SleepMargin) * 1000 : 0;
    const int64_t sleep = microseconds - margin;
    if (sleep >= 1) SleepMicroseconds(sleep);
    for (;;) {
        const int64_t now = Timing_Time();
        if (now - start >= microseconds || now < start) break;
        sched_yield();
    }
}

void Timing_Wait(int64_t microseconds)
{
    Timing_Sleep(microseconds);
}
