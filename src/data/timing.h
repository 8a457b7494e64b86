#pragma once
// The frame wait, over the microsecond clock of platform/clock.h (which
// this header brings in for its callers). Main thread only.
#include <cstdint>

#include "platform/clock.h"

// Milliseconds before the end of a wait at which sleeping stops and the
// wait finishes by polling the clock (10); sleeping is only as exact as the
// system's scheduler, polling is exact. Set by -sleepmargin and by the game's
// options.
extern int32_t g_SleepMargin;

// Waits the given number of microseconds: nothing below 1, at most
// 3,000,000. Sleeps for all but the sleep margin, then polls the clock
// until the wait has passed.
void Timing_Sleep(int64_t microseconds);
// The frame wait: Timing_Sleep.
void Timing_Wait(int64_t microseconds);
