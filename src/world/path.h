#pragma once
// The path resources of the game data. Paths are not loaded yet, so every
// entry point here has nothing to do; they hold the places the path module
// takes. Path_Find is declared with the other resource finders
// (code/asset_find.h) and answers -1 for every name.

// Makes the empty path state at program start.
void INITIALIZE_Path();
// Empties the path table before a game data file is loaded.
void Path_Init();
// Releases the path table at shutdown; paths are not loaded yet.
void Path_Quit();
