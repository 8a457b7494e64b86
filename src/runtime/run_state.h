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

// The game is running: the shell calls a frame while it is set.
extern bool Run_Running;
// The game is paused: frames still wait, tick sound and the profiler, but
// run no step.
extern bool Run_Paused;
// Frames are drawn and presented automatically.
extern bool Draw_Automatic;
// The index of the current room (-1 before the first room).
extern int Current_Room;
// The transition asked for with the next room change (not drawn yet).
extern int Transition_Kind;
// The cursor sprite (-1 none) and its frame, advanced every step.
extern int Cursor_Sprite;
extern int Cursor_Subimage;

// The draw colour (alpha in bits 24-31) that StartGame gives the draw state;
// opaque black unless the options chunk sets one.
extern uint32_t g_InitialDrawColor;

// The game waits for a debugger before it runs: the first room is not
// entered and the run starts paused.
extern bool g_bWaitForDebuggerConnect;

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

// Room requests: each sets New_Room (and Transition_Kind to 0), and the
// frame carries the change out at its end. A room that does not exist is a
// fatal error and ends the game (-400), as is moving before the first or
// after the last room of the room order. The transition argument is not
// used. GotoRoom answers whether the room exists.
bool Command_GotoRoom(int room, int transition);
void Command_PreviousRoom(int transition);
void Command_NextRoom(int transition);
void Command_CurrentRoom(int transition);
// Restarts the game at the end of the frame (-200).
void Command_RestartGame();

// Sets the run-state globals to their start values, at start-up.
void INITIALIZE_Run_Global();
// Releases what the run state holds (the game file name among it), at the
// end of a run.
void FINALIZE_Run_Global();
