#pragma once
// The sound resources of the game data.

// Empties the sound table before a game data file is loaded.
void Sound_Init();
