#pragma once
// Where the game's files are: the folder of the game data file (the bundle:
// the files shipped with the game lie beside it) and the save area, the
// user's writable folder for the game, $XDG_DATA_HOME/<game name>/
// (~/.local/share/<game name>/ when XDG_DATA_HOME is not set). Main thread
// only.
#include <string>

// The game data file named by -game (a memory-manager block owned here), or
// null; after a load it holds the path that was resolved.
extern char* g_pGameName;
// The path of the game data file that was resolved (a memory-manager block
// owned here), or null.
extern char* g_pGameFileName;
// The first path ever resolved (a memory-manager block owned here), kept
// across restarts.
extern char* g_pOrigName;

// The folder of the game data file, with its final separator; null until
// SetWorkingDirectory first runs (a memory-manager block owned here).
extern char* g_pWorkingDirectory;
// Settles g_pWorkingDirectory from g_pGameFileName, once: the path up to and
// including its last '/' (else its last '\\'); empty when there is none or
// it is the first character. Game loading calls it.
void SetWorkingDirectory();
// Frees g_pWorkingDirectory, at the end of a run.
void FreeWorkingDirectory();

// The folder paths are worked out (cleared when a game ends or a new game
// file is located, so that they are worked out again).
extern bool g_InitFilePathBuffer;

// The name of the game's folder in the save area: the display name of the
// game data header when one is loaded, else the name the game propagated,
// else "Ashen Drift". A "/" or "\" in it becomes "_", and "." or ".." is
// not a name (the default is used).
std::string ShellGameFolderName();

// The save area's folder (no trailing "/"), created with its parents when
// missing; a failure to create it is ignored.
std::string pathForDataFile();

// The game data file's folder with a trailing "/": the text of g_pGameName
// before its last "/" (else its last "\"); the current folder when the name
// has neither, and the executable's folder when no game is named. Computed on first use and again after g_InitFilePathBuffer
// is cleared, together with the save prefix.
const char* sysGetFilePrePend();
// The save area's folder with a trailing "/".
const char* sysGetSavePrePend();

// An absolute, normalised path for `name` in `out` (`size` bytes): a name
// that does not begin with "/" is taken relative to the working directory
// (g_pWorkingDirectory), else to the game file's folder. "." and ".."
// components are resolved on the text alone, and a leading "~" is the home
// folder. A result longer than size - 1 bytes is cut there; the buffer is
// always terminated. Nothing is written when size is 0 or less.
void GetFullPathName(const char* name, char* out, int size);

// The process's current folder, as a new memory-manager block (the caller
// frees it); an empty text when it cannot be read.
char* GetCurrentDir();

// Removes a file or a whole folder tree; null does nothing, errors are
// ignored.
void iDeleteDirectory(const char* path);

// The game data file that a name given to the runner means: an absolute
// path as it is; a relative one in the executable's folder when the file is
// there, else relative to the current folder (the game loader's order).
std::string ShellResolveGamePath(const char* name);
// The folder of the executable, where the game's own game.ios is shipped.
std::string ShellBundleFolder();
