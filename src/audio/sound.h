#pragma once
// The sound resources of the game data. Until the engine's mixer is built,
// audio/null_audio.cpp provides them: nothing is loaded, and each lacking
// capability is named once on the debug console.

// Empties the sound table before a game data file is loaded.
void Sound_Init();

class IniFile;

// Starts the sound layer before the sounds are prepared.
void SND_Init();
// Prepares the loaded sounds for playing; false on failure. With no sound
// loaded nothing can fail: true.
bool Sound_Prepare();
// The sound step of reading options.ini; there is nothing to read.
void Sound_Setup(IniFile* ini);
