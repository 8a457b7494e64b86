#pragma once
// The microsecond clock and the frame wait. The clock is monotonic: it never
// goes back, whatever happens to the wall clock. Main thread only.
#include <cstdint>

// Milliseconds before the end of a wait at which sleeping stops and the
// wait finishes by polling the clock (10); sleeping is only as exact as the
// system's scheduler, polling is exact. Set by -sleepmargin and by the game's
// options.
extern int32_t g_SleepMargin;

// Sets the clock's origin to now.
void Timing_Init();
// Microseconds since the origin.
int64_t Timing_Time();
// Waits the given number of microseconds: nothing below 1, at most
// 3,000,000. Sleeps for all but the sleep margin, then polls the clock
// until the wait has passed.
void Timing_Sleep(int64_t microseconds);
// The frame wait: Timing_Sleep.
void Timing_Wait(int64_t microseconds);
