#pragma once
// Where the pointer devices stand in the current step, in window pixels:
// device 0 is the mouse, 1 to 9 further fingers of a touch screen. The input
// module (input/input.h) sets them once a step from its latches or from a
// played-back record; the cursor's drawing, the views' conversions and the
// built-ins read them. Main thread only.
#include <cstdint>

constexpr int kIODevices = 10;  // device 0 is the mouse

extern int32_t g_MousePosX[kIODevices];
extern int32_t g_MousePosY[kIODevices];
