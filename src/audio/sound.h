#pragma once
// The legacy sound resources of the game data (audio/legacy_sound.cpp) as
// game loading sees them.

#include <cstdint>

// Empties the sound table before a game data file is loaded.
void Sound_Init();
// The SOND and AUDO chunks of a game of the legacy sound layer; false
// (with one line naming the problem) for a damaged chunk.
bool Sound_Load(uint8_t* body, uint32_t length, uint8_t* base);
bool Sound_WAVs(uint8_t* body, uint32_t length, uint8_t* base);

class IniFile;

// Starts the sound layer before the sounds are prepared.
void SND_Init();
// Prepares the loaded sounds for playing; false on failure. With no sound
// loaded nothing can fail: true.
bool Sound_Prepare();
// The sound step of reading options.ini; there is nothing to read.
void Sound_Setup(IniFile* ini);
