#pragma once
// The background resources of the game data.

// Empties the background table before a game data file is loaded.
void Background_Init();
