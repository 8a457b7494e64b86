#pragma once
// Start-up, shutdown and the per-frame overlay of the input module
// (keyboard and mouse state, recording and playback, virtual keys).

// Prepares the input state once in the second start-up phase.
void IO_Init();
// At the end of the game: closes the recording and frees the virtual keys.
void IO_Quit();
// Draws the virtual keys that are shown; once per frame.
void IO_Render();

class IniFile;
// Reads the input settings of options.ini (virtual buttons, touch options);
// none are read yet.
void IO_Setup(IniFile* ini);
