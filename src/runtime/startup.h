#pragma once
// The runner's driver: the entry points the shell calls (Mac_Startup,
// BeginToEnd_StartGame, Mac_Process, Mac_End), the fixed order in which every module
// is initialised and finalised, the restart with a new command line, and
// the platform hooks that are empty on this platform but called from fixed
// places. Main thread only.
#include <cstdint>
#include <span>

// Restart and launch state. Names are memory-manager blocks owned here.
extern bool g_ReStart;             // the runner must start again (initially true)
extern char* g_pExitGame_CMD;      // -exit: the game to start when this one ends
extern char* g_pExitDir_CMD;       // -dir
extern char* g_pExecuteGame;       // a game the running game asked to run next
extern char* g_pExitGame;          // ... and the game to come back to afterwards
extern char* g_pNextSaveDirectory; // ... and the save folder it named for that game
extern bool g_bGetResolution;      // the first start-up phase is still to run (initially true)
extern bool g_PackageBuild;        // Mac_Startup adds -game (initially true)
extern int64_t g_StartTime;        // wall-clock seconds at the first phase
// The process arguments, as the shell received them.
extern int g_argc;
extern char** g_argv;
// The game data file the shell located for the runner ("" when none: the
// runner then looks beside the executable).
extern char g_requestedExecutableFile[4096];

// One step of the module initialisation or finalisation: its name and the
// routine. Init and Quit run their tables in order.
struct StartupStep {
    const char* name;
    void (*run)();
};
std::span<const StartupStep> Init_Steps();
std::span<const StartupStep> Quit_Steps();

// The first start-up phase: banner, command line rebuilt from the process
// arguments (unless a restart left one) and parsed again, modules
// initialised, then BeginToEnd_ReadGame. False when the game could not be
// loaded.
bool Mac_Startup();
// One frame: MainLoop_Process's result.
int Mac_Process();
// Ends a run: the game (when the shell has cleared Run_Running), the
// modules, and the preparation of a restart.
void Mac_End();

// The two phases of starting a game (the shell shows its splash between
// them). The first reads the game data file and its header and makes the
// window, then clears g_bGetResolution; false when the file could not be
// read or its header is malformed.
bool BeginToEnd_ReadGame();
// The second sets up graphics, input and the interpreter, walks the game
// data, prepares the game and enters its first room; false when the walk,
// the graphics or the preparation failed.
bool BeginToEnd_StartGame();

// Module initialisation in its fixed order; true.
bool Init();
// Module finalisation in its fixed order.
void Quit();
// Input, sound and profiler shutdown at the end of a game.
void EndOfGame();
// Prepares the command line of a restart when another game is to run (the
// running game's request, or -exit) and sets g_ReStart.
void RunGame();

// Sets g_DebugMode and registers the data-structure and vertex-buffer
// built-ins in their checked (true) or unchecked form.
void SetDebugMode(bool debug);
// Records whether a player or launcher started the runner; the text is not used.
void SetLaunchedFromPlayer(const char* text, bool launched);

// One step of a multiply-with-carry generator on the states z and w.
unsigned LocalRandom(unsigned& z, unsigned& w);

// The splash: never shown on this platform.
bool ShouldDisplaySplash();
void DrawSplash();
void DrawLogo(int frame);

// Platform hooks that other platforms need and this one calls at their
// fixed places; each does nothing, or answers as noted.
void Terminate();
void ProcessMessages();
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
void SetPriority();
void AdaptWindow();
void StopShow();
void Splash_Close_In_Main(short value);
void DecryptWad(char* data, int length);
const char* QXGetFileName();                        // null: no file chooser
bool Splash_Show_Movie(const char* file, bool loop);  // true, nothing shown
bool Splash_Show_Image(const char* file, int time);   // true, nothing shown
bool Splash_Show_Text(const char* file, int time);    // true, nothing shown
bool Splash_Is_Shown_In_Main();                     // false
