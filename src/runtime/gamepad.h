#pragma once
// Gamepads as the frame loop sees them.

// When the game restarts: announces every connected gamepad to the game
// again.
void GamePadRestart();
