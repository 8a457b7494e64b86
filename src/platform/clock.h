#pragma once
// The microsecond clock of the whole runner. It lives on the lowest floor
// because the value core's random seeding reads it as well as the frame
// loop. Timing_Time is monotonic: it never goes back, whatever happens to
// the wall clock. Main thread only.
#include <cstdint>

// The wall-clock time of day at Timing_Init, in microseconds since
// 1970-01-01 UTC (0 before it). Timing_Time() + g_TimingStart is the
// absolute clock that random seeding folds into a seed.
extern int64_t g_TimingStart;

// Sets the clock's origin to now and takes g_TimingStart from the time of
// day.
void Timing_Init();
// Microseconds since the origin.
int64_t Timing_Time();
