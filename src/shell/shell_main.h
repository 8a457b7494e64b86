#pragma once
// The shell's driver: launch, then the repeating tick of the engine state
// machine (shell/app_delegate.h) until the game is done, then the end.


// Runs the runner: processes the arguments once, opens the view (a window,
// or the offscreen context under -headless), locates the game, then ticks
// the engine state machine: start-up, splash, frames while the game runs,
// its end, and restarts (through the second start-up state, with the
// restart's command line). Window events are taken between ticks. Returns
// the process exit status: 0 after a normal end; 1 when an argument cannot
// be passed on whole, when there is no display for a windowed run, when the
// (last) game could not be found, loaded or started, or when a fatal error
// stopped it. Each of those is said on standard error.
int RunnerMain(int argc, char** argv);

// Takes the window's pending events and hands them to the delegate: a quit
// request, a new client size. Returns after the last one.
void Shell_PumpEvents();
