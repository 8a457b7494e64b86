#pragma once
// The pending room change that the main loop acts on at the end of a step,
// and the room it leaves.

// -1 none; -100 and -400 end the game, -200 restarts it, -300 loads a saved
// game; any other value is a room index. Error reports set -400.
extern int New_Room;

// The index of the current room (-1 before the first room).
extern int Current_Room;
// The transition asked for with the next room change (not drawn yet).
extern int Transition_Kind;

// Restarts the game at the end of the frame (-200).
void Command_RestartGame();
// The game-end command (-100).
void Command_EndGame();
void QXZVL_game_end();
