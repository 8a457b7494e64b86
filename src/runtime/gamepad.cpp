#include "runtime/gamepad.h"

// Gamepads are not read yet, so none is connected to announce.
void GamePadRestart() {}
