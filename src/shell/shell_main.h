#pragma once
// The shell's driver: the order in which the desktop shell calls the runner
// from launch to exit. The desktop shell proper (window, per-tick state
// machine, splash timing) comes later; this is the least of its call order.

// The process arguments, as the shell received them.
extern int g_argc;
extern char** g_argv;
// The game data file the shell located for the runner ("" when none: the
// runner then looks beside the executable).
extern char g_requestedExecutableFile[4096];
// The shell's folder paths are worked out (cleared when a game ends, so the
// next game's are worked out again).
extern bool g_InitFilePathBuffer;

// Runs the runner: parses the arguments once, starts the game (first and
// second phase), runs frames while the game runs, ends it, and starts again
// when the game asked for a restart (that run goes through both phases with
// the restart's command line). Returns the process exit status: 0 after a
// normal end, 1 when the (last) game could not be loaded or started.
int RunnerMain(int argc, char** argv);
