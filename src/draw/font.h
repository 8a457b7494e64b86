#pragma once
// The font resources of the game data.

// Empties the font table before a game data file is loaded.
void Font_Init();
