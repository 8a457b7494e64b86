#pragma once
// Finding and reading the game data file and the settings file options.ini
// beside it, taking over the compiled game's hand-over record, preparing
// the game for running, and releasing what was loaded at shutdown.
#include <cstdint>

class IniFile;

// The game data file's names (g_pGameName, g_pGameFileName, g_pOrigName)
// are in config/save_paths.h.

// The game data file in memory (g_pGameFileBuffer, config/game_header.h)
// is read and owned here.

// The largest game data file read, in bytes (the file's length is held in a
// 32-bit signed int).
constexpr int64_t kMaxGameFileLength = 0x7FFFFFFF - 128;

// The parsed options.ini (owned here), or null when there was none; and the
// path at which it was looked for (a memory-manager block owned here).
extern IniFile* g_pGameINI;
extern char* g_pGameININame;

// The options.ini keys of section "Mac": the screen orientations the game
// allows (a desktop window has none to restrict). The game's version read
// from the same section is in config/game_identity.h.
extern bool g_DefaultOrient_landscape;
extern bool g_DefaultOrient_landscapeFlipped;
extern bool g_DefaultOrient_portrait;
extern bool g_DefaultOrient_portraitFlipped;

// Loading, step one: the game data file into memory.
// Locates and reads the game: takes the compiled game's hand-over record,
// resolves the game data file's path, reads options.ini beside it and the
// debug file, and reads the game data file whole into g_pGameFileBuffer.
//
// The path: the compiled game's own game data when it carries one (the
// executable's path names it); else the name given with -game: an absolute
// path as it is, a relative one in the bundle (the executable's folder) when
// the file is there, else relative to the working directory; without a
// name, game.ios in the executable's folder.
//
// False when the file cannot be read (missing, a folder, empty, too big,
// unreadable): a console line says which, "FAILED to load File %s\n" goes to
// rel_csol and the message "Unable to find game!!: %s" is shown; a game
// launched from the player is then asked to end.
bool RunnerLoadGame();

// Reads the section "Mac" of options.ini into the globals above, the shell,
// the debug mode and the interpreter trace (see the .cpp for each key).
// Missing keys leave their variables as they are. Null does nothing.
void Platform_Setup(IniFile* ini);
// The first five keys: DisplayName, Copyright and the three version numbers.
void Platform_SetupM(IniFile* ini);

// When `from` holds the key, sets it in `to` to the same value; true then.
bool OverwriteGameINIKey(IniFile* to, IniFile* from, const char* section, const char* key);
// Nothing on this platform (nor does anything call these).
void OverwriteGameINI(IniFile* to, IniFile* from);
void Facebook_Setup(IniFile* ini);
void Misc_Setup(IniFile* ini);

// Sets up the graphics device and the resource textures; true when the game
// can be drawn.
bool InitGraphics();
// Prepares every loaded resource for running, step by step in a fixed order,
// each step announced on init_csol. The first step that fails shows its
// message (ShowMessage) and makes the result false.
bool PrepareGame();

// Releases the game data file (and what the chunk walk keeps pointing into
// it), the hand-over record, the debug file, options.ini and the game file
// name, at shutdown.
void FINALIZE_Runner_Form();
