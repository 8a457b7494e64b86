#pragma once
// Finding and reading the game data file, preparing the game for running,
// and releasing what was loaded at shutdown.
#include <cstdint>

// The game data file named by -game (a memory-manager block owned here), or
// null; after a successful load it holds the path that was read.
extern char* g_pGameName;
// The path of the game data file that was read (a memory-manager block
// owned here), or null.
extern char* g_pGameFileName;

// The game data file in memory (a memory-manager block owned here) and its
// length in bytes; g_GameFileSize is the length + 128. Null and 0 when no
// file is loaded.
extern uint8_t* g_pGameFileBuffer;
extern int g_GameFileLength;
extern int g_GameFileSize;

// The largest game data file read, in bytes (the file's length is held in a
// 32-bit signed int).
constexpr int64_t kMaxGameFileLength = 0x7FFFFFFF - 128;

// Reads the game data file whole into g_pGameFileBuffer: the file named by
// -game, else game.ios beside the executable. A file that is missing, is a
// directory, is empty, is too big or cannot be read gives a console line
// saying which, "FAILED to load File %s\n" on rel_csol, the message
// "Unable to find game!!: %s", and false.
bool RunnerLoadGame();

// Sets up the graphics device and the resource textures; true when the game
// can be drawn.
bool InitGraphics();
// Prepares every loaded resource for running; true when the game can run.
bool PrepareGame();

// Releases the game data file (and what the chunk walk keeps pointing into
// it) and the game file name, at shutdown.
void FINALIZE_Runner_Form();
