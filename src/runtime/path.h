#pragma once
// The path resources of the game data.

// Empties the path table before a game data file is loaded.
void Path_Init();
