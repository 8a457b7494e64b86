#pragma once
// The run state: whether the game runs or is paused, and the transitions
// that start and end the game and switch rooms. Rooms are not entered yet
// (their loader and the room transitions come later), so the transitions
// are the least that start-up and the frame loop call.

// The game is running: the shell calls a frame while it is set.
extern bool Run_Running;
// The game is paused: frames still wait, tick sound and the profiler, but
// run no step.
extern bool Run_Paused;
// Frames are drawn and presented automatically.
extern bool Draw_Automatic;

// The first room of the game: the first entry of the header's room order
// when that names a loaded room; -1 when the game has none.
int Run_FirstRoom();

// Starts the game in its first room.
void StartGame();
// Leaves the current room and enters another.
void SwitchRoom(int room);
// Ends the game: the current room and every live room copy.
void Run_EndGame();
// Loads the queued saved game (New_Room -300).
void LoadGame();

// Sets the run-state globals to their start values, at start-up.
void INITIALIZE_Run_Global();
// Releases what the run state holds (the game file name among it), at the
// end of a run.
void FINALIZE_Run_Global();
