#pragma once
// The two folders every file name of the game is mapped into: the folder of
// the game data file (where the game's shipped files lie) and the save area.
// Both end with "/". Working them out needs the loaded game, which lives on a
// floor above this one, so the runtime installs the lookups when the program
// starts. With none installed both answer null (no such folder), and nothing
// is read from or written to them.

using SaveAreaLookup = const char* (*)();

// Installs the lookups (null restores the default for that folder).
void SetSaveAreaLookups(SaveAreaLookup filePrefix, SaveAreaLookup savePrefix);

const char* GetFilePrePend();
const char* GetSavePrePend();
