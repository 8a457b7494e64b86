#include "runtime/input.h"

// The input state is not kept yet: nothing to prepare.
void IO_Init() {}

// No recording is opened and no virtual key is made yet: nothing to close.
void IO_Quit() {}

// No virtual key can be shown yet: nothing to draw.
void IO_Render() {}

void IO_Setup(IniFile* /*ini*/) {}

// Keyboard, mouse and input text are not kept yet, so there is nothing to
// clear.
void IO_Clear() {}

// Gamepads are not read yet, so none is connected to announce.
void GamePadRestart() {}
