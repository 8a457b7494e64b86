#pragma once
// The game-speed built-ins of the miscellaneous area, thin over the main
// loop's game timer.

class CInstance;
struct RValue;

// game_set_speed(speed, type): type 0 frames per second, type 1
// microseconds per frame; speed 0 runs free. game_get_speed(type).
void F_GameSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers game_set_speed and game_get_speed, in that order, at their
// place in the miscellaneous area.
void InitGameSpeedFunctions();
