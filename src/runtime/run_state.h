#pragma once
// The run state: whether the game runs or is paused, the live room copies,
// the persistent instances carried between rooms, and the transitions that
// start and end the game and enter and leave rooms. Room changes are asked
// for through New_Room and carried out by the frame loop at the end of the
// frame (SwitchRoom, StartGame, Run_EndGame, LoadGame).
#include <cstdint>

class CInstance;
class CRoom;
template <typename T>
class cARRAY_CLASS;
template <typename T>
class cARRAY_CLASS_NO_DELETE;

// Frames are drawn and presented automatically.
extern bool Draw_Automatic;

// The draw colour (alpha in bits 24-31) that StartGame gives the draw state;
// opaque black unless the options chunk sets one.
extern uint32_t g_InitialDrawColor;


// The live room copies by room index: null for a room that is not live; a
// persistent room keeps its copy between visits.
extern cARRAY_CLASS<CRoom*> Run_Room_List;
// The persistent instances on their way from the room being left to the
// next room; persnumb of them are held.
extern cARRAY_CLASS_NO_DELETE<CInstance*> persinst;
extern int persnumb;

// The first room of the game: the first entry of the header's room order
// when that names a loaded room; -1 when the game has none.
int Run_FirstRoom();

// Starts the game in its first room (Game Start, then Room Start).
void StartGame();
// Enters a room; first is set only for the first room of a game.
void StartRoom(int room, bool first);
// Leaves the current room; gameEnding is set when the game ends.
void EndRoom(bool gameEnding);
// Leaves the current room and enters another.
void SwitchRoom(int room);
// Ends the game: the current room (Room End, Game End) and every live room
// copy.
void Run_EndGame();
// Loads the queued saved game (New_Room -300).
void LoadGame();


// Sets the run-state globals to their start values, at start-up.
void INITIALIZE_Run_Global();
// Releases what the run state holds (the game file name among it), at the
// end of a run.
void FINALIZE_Run_Global();
