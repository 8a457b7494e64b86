#pragma once
// The path resources of the game data.

// Empties the path table before a game data file is loaded.
void Path_Init();

// Releases the path table at shutdown; paths are not loaded yet.
void Path_Quit();
