#pragma once
// Saved games. Saving writes the whole running state into a buffer at once:
// the run state, the global variables, the cameras, every live room with
// its instances, and the virtual keys, in one record of version 851. A load
// asked for by the game is queued and applied at the start of the next step,
// because it may be asked for from inside an event while the event stages
// walk the instance lists.
//
// A saved game is outside input. The load reads the whole record into new
// objects first and replaces the running state only when all of it read
// cleanly: a save cut short, altered, or made by another game is refused
// with a message on stderr and the running game goes on as it was.
#include <cstdint>

class IBuffer;

constexpr int32_t kSavedGameVersion = 851;

// Writes the game-state record into the game buffer with that id; false
// (nothing written) when there is no such buffer.
bool Command_SaveGame(int buffer);
// Saves to a file of the save area; false when the name cannot be written
// there or the write fails.
bool Command_SaveGame(const char* name);
// Queues a load from the game buffer with that id, read from its current
// position when the load is applied; true when queued.
bool Command_LoadGame(int buffer);
// Reads a file of the save area (else of the bundle) into a new buffer and
// queues it; true when queued.
bool Command_LoadGame(const char* name);
// Deletes the running instances and every room of the room list, as a
// load does before it puts the saved ones in place.
void SavedGame_DropRunningRooms();
// Applies the load queued during the previous step; true when a load was
// applied completely, false when none was queued or it was refused.
bool Check_LoadGameState();
// The version of the last record loaded (851 until a load reads another).
int Get_SaveGameVersion();

// The name LoadGame (New_Room -300) loads; a copy owned here, null for none.
extern char* Load_GameName;
