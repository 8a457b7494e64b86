#pragma once
// The application delegate: the one object of the desktop shell that
// drives the runner. It finds the game file at launch, runs the engine
// state machine one step per tick of the shell's loop (start-up phases,
// splash, frames, end and restart), answers quit requests by steering that
// machine, and keeps the game's name and copyright. Main thread only.
//
// Engine states:
//   0  no game file: one console line, the run ends with status 1 (this
//      platform has no development download)
//   3  expand the game package given with -game (a .zip)
//   5  first start-up phase (Mac_Startup)
//   6  splash lead-in, 0.2 s      7  splash, 0.2 s      8  splash, 3.0 s
//   9  second start-up phase (BeginToEnd_StartGame); a restart begins here
//   11 running: one frame per tick
//   12 ending: end the game, then restart or stop
//   13 done: the shell's loop ends
// 1, 2 and 4 belong to the development download and 10 does nothing.
#include <cstdint>
#include <string>

#include "config/game_identity.h"

class QXGLView;

enum EngineState : int32_t {
    kEngineNoGame = 0,
    kEngineDownloading = 1,
    kEngineDownloaded = 2,
    kEngineExpand = 3,
    kEngineRetry = 4,
    kEngineStartup = 5,
    kEngineSplashLeadIn = 6,
    kEngineSplash = 7,
    kEngineSplashHold = 8,
    kEngineBegin = 9,
    kEngineIdle = 10,
    kEngineRunning = 11,
    kEngineEnding = 12,
    kEngineDone = 13,
};

// A clock in seconds; the splash states measure their time with it.
using ShellClock = double (*)();
// The monotonic clock in seconds.
double ShellSteadyClock();
// A sleep of that many microseconds; the splash's pacing sleeps with it.
using ShellSleep = void (*)(int64_t microseconds);
void ShellSleepMicroseconds(int64_t microseconds);

// True until the runner restarts within the process.
extern bool g_FirstRun;

struct Mac_RunnerAppDelegate {
    // The engine state and when it was entered (by `clock`).
    int32_t engineState = kEngineNoGame;
    double dateStateEntered = 0.0;
    // One frame is to run although the game is paused.
    bool singleStep = false;
    // Step flags: cleared by the tick and by state 12; nothing sets them.
    bool bDoGameEngineStep = false;
    bool bExecutingGameStep = false;
    // A network interface other than the loopback one was up at launch.
    bool bHaveInternet = false;
    bool bWindowResizable = false;
    QXGLView* glView = nullptr;
    ShellClock clock = ShellSteadyClock;
    // When the last splash frame was presented (by `clock`), for pacing the
    // splash where the swap does not wait for the display.
    double splashPresentedAt = -1e300;
    ShellSleep sleep = ShellSleepMicroseconds;

    // What the shell's loop returns: 0 after a normal end, 1 when the game
    // could not be found, loaded or started.
    int exitStatus = 0;
    // Mac_Startup has run and Mac_End not yet: the run's modules are up.
    bool runActive = false;
    // Why state 0 was entered, for its console line.
    std::string noGameReason;

    // Launch: command line, data path, name, network state, startGame.
    void applicationDidFinishLaunching();
    // Finds the game file: state 5 for a game data file, 3 for a .zip
    // package, 0 when there is none.
    void startGame();
    // Reads the display's refresh rate into g_DisplayRefresh (when known).
    void setupDisplayLink();
    void windowChangedScreen();
    // One tick of the shell's loop: the engine step, unless the window is
    // minimised (then a short sleep instead, so the loop does not spin).
    void timerFunc();
    // One step of the engine state machine.
    void performGameStep();
    void enterState(int32_t state);
    // Presents one splash frame, at most one per display frame; a tick that
    // comes early sleeps out the frame, but never past `stateSeconds` in the
    // current state, so the state ends on time.
    void presentSplash(double stateSeconds);
    bool beenInStateForSecs(double seconds) const;

    // Quit handling. applicationShouldTerminate: true when the application
    // may end now (state 13); false when a restart or a player launch
    // refuses it (state 12).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    bool windowShouldClose();
    void windowWillClose();
    // The main window is closing: the application is asked to end.
    void mainWindowIsClosing();
    // The window's client size changed (pixels).
    void windowResized(int width, int height);

    // The run/pause/step actions.
    void debugWindowRun();
    void debugWindowPause();
    void debugWindowSingleStep();
    void debugWindowSingleStop();

    // A whole frame bracket for screens drawn outside the game step.
    void beginFrame();
    void endFrame();

    // Mac_End, when a run is active; the one way this shell ends a run.
    void endRun();
    // Goes back to state 9 to start the runner again (g_FirstRun cleared).
    void restart();
    // Ends the run with that exit status; then a restart when the ending
    // game asked for one, else state 13.
    void finishRun(int status);
};

extern Mac_RunnerAppDelegate macRunnerDelegate;

// Puts the shell and the runner's launch state back to the start of a
// launch: the delegate (its clock kept), the game's name and copyright
// cleared, the command line not processed, no restart pending, the first
// start-up phase due, g_FirstRun set. Installs the shell's hooks into the
// runtime: the window's title follows the game's name, and the main window
// is made by CreateDesktopWindow.
void ResetForLaunch();

