#pragma once
// The frame loop. One call of MainLoop_Process is one frame of the game: it
// measures how long the previous frame took, waits for the rest of the
// frame's time budget (or leaves the pacing to the display's swap interval),
// counts frames per second, runs one game step between the start and the end
// of a render frame, and then acts on a pending room change.
//
// The game timer g_GameTimer (config/frame_clock.h) paces games of the newer
// data format; its rate comes from the game data header. Main thread only.
#include <cstdint>

// Frame timing state, in microseconds of Timing_Time.
extern int64_t curtime;      // the start of this frame
extern int64_t lasttime;     // the end of the previous frame's wait
extern int64_t lastfpstime;  // the start of the second being counted
extern int newfps;           // frames counted in that second so far
extern int g_RoomSpeed;      // the speed of this frame's budget, frames per second (60)
extern bool g_bRoomSpeedSync;    // false: frames do not wait at all (the debugger clears it)
extern bool g_ForceSleepTiming;  // pace by sleeping; leave the swap interval alone
extern int g_SyncInterval;       // the swap interval for this frame, used when presenting
extern float g_DisplayRefresh;   // the display's refresh rate in hertz (60), set by the shell
// Presenting a frame waits for the display's vertical blank at the swap
// interval given: set by the shell only from what it measured on the open
// window, false without one. While it is false no frame leaves its pacing
// to the swap interval: every frame sleeps out its budget.
extern bool g_PresentWaitsForVBlank;
extern int g_DoReset;            // pending graphics reset: 1 full, 2 or more partial ones to do
extern int64_t g_ZVL_LastTime;   // the time of the last game step

// One frame; returns the game speed in frames per second.
int MainLoop_Process();
// Resets the frame timing and writes the main-loop banner, as Run_Start does.
void MainLoop_Init();
// Enters the running state and starts the game. A game without a first room
// has nothing to run: the run ends at once (a console line, Run_Running clear).
void Run_Start();

// The frame's decisions, apart so that they can be checked without waiting.

// The game speed of this frame in frames per second, and whether the swap
// interval may pace it. Newer format: the game timer is advanced; its rate
// (truncated) when above 0, else 60 with no swap pacing. Older format: the
// current room's speed (a speed of 0 or less is set to 1 in the room), or
// 60 without a room.
int MainLoop_GameSpeed(bool* swapPacingAllowed);
// The wait of a frame at `speed` when `spentUs` microseconds have already
// passed: 1,000,000 / speed - spent, in single precision, clamped to
// 0 .. 1,000,000 and truncated.
int64_t MainLoop_FrameWait(int speed, int64_t spentUs);
// The swap interval (1 to 4) that paces `speed` on a display of `refresh`
// hertz: when refresh / speed lies within 0.1 of a whole number n from 1 to
// 4. 0 when no interval fits and the frame has to sleep; that includes
// speeds well above the refresh rate (n = 0), which no swap interval can
// pace.
int MainLoop_SwapInterval(float refresh, int speed);
// Counts a frame that ended at time t: when t passes into a new whole
// second, Fps (config/frame_clock.h) takes the count of the second before.
void MainLoop_CountFrame(int64_t t);

// Sets the counts of the instance change queues to 0.
void INITIALIZE_Main();
// Releases what the frame loop holds at shutdown.
void FINALIZE_Run_Main();
