#pragma once
// The sound resources of the game data.

// Empties the sound table before a game data file is loaded.
void Sound_Init();

class IniFile;

// Starts the sound layer before the sounds are prepared; nothing to start yet.
void SND_Init();
// Prepares the loaded sounds for playing. Sounds are not loaded yet, so
// there is nothing that could fail: true.
bool Sound_Prepare();
// Reads the sound settings of options.ini; none are read yet.
void Sound_Setup(IniFile* ini);
