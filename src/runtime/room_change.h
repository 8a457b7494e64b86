#pragma once
// The pending room change that the main loop acts on at the end of a step.

// -1 none; -100 and -400 end the game, -200 restarts it, -300 loads a saved
// game; any other value is a room index. Error reports set -400.
extern int New_Room;

// The game-end command (-100).
void Command_EndGame();
void QXZVL_game_end();
