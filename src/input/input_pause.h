#pragma once
// The operating system's pause: a shell that learns the system is pausing
// the game raises it, and the game sees it through os_is_paused for exactly
// the next step. Main thread only.

// os_is_paused's answer for this step.
extern bool g_OSPauseEvent;
// A pause was raised since the last step's update.
extern bool g_OSPauseEventRaised;

// Marks a pause as raised; two raises before the next step count once.
void RaiseOSPauseEvent();
// Once per step: a raised pause becomes this step's answer, and last
// step's answer is cleared.
void UpdateOSEvents();
