#pragma once
// The input module: keyboard and mouse state, recording and playback,
// virtual keys and gamepads. None of it is kept yet, so every entry point
// here has nothing to do; they hold the places the input module takes.

class IniFile;

// Prepares the input state once in the second start-up phase.
void IO_Init();
// At the end of the game: closes the recording and frees the virtual keys.
void IO_Quit();
// Draws the virtual keys that are shown; once per frame.
void IO_Render();
// Reads the input settings of options.ini (virtual buttons, touch options);
// none are read yet.
void IO_Setup(IniFile* ini);

// Clears the keyboard, mouse-button, wheel and input-text state, so that no
// key press or click survives an interruption such as the error window.
void IO_Clear();

// When the game restarts: announces every connected gamepad to the game
// again.
void GamePadRestart();
