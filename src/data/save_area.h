#pragma once
// The two folders every file name of the game is mapped into: the folder of
// the game data file (where the game's shipped files lie) and the save area.
// Both end with "/". Working them out needs the loaded game, which lives on a
// floor above this one, so the runtime installs the lookups when the program
// starts. With none installed both answer null (no such folder), and nothing
// is read from or written to them.

using SaveAreaLookup = const char* (*)();
// Writes the absolute, normalised form of name into out (size bytes,
// always terminated).
using FullPathLookup = void (*)(const char* name, char* out, int size);

// Installs the lookups (null restores the default for that folder).
void SetSaveAreaLookups(SaveAreaLookup filePrefix, SaveAreaLookup savePrefix);
// Installs the working directory (the folder relative names hang under,
// with a trailing "/") and the full-path function that makes names
// absolute. With none installed there is no working directory, and names
// are made absolute from the process's current folder.
void SetSavePathLookups(SaveAreaLookup workingDirectory, FullPathLookup fullPath);

const char* GetFilePrePend();
const char* GetSavePrePend();
// Null or "" when no working directory is set.
const char* GetWorkingDirectoryPrePend();
// The absolute form of name, "." and ".." worked out on the text alone.
void GetFullPathOf(const char* name, char* out, int size);
