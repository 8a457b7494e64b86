#pragma once
// Whether the game runs, is paused or waits for a debugger, and the cursor
// it shows: the driver sets them, the shell, the debugger and the built-ins
// read them. Main thread only.

// The game is running: the shell calls a frame while it is set.
extern bool Run_Running;
// The game is paused: frames still wait, tick sound and the profiler, but
// run no step.
extern bool Run_Paused;
// The game waits for a debugger before it runs: the first room is not
// entered and the run starts paused.
extern bool g_bWaitForDebuggerConnect;
// The cursor sprite (-1 none) and its frame, advanced every step.
extern int Cursor_Sprite;
extern int Cursor_Subimage;
