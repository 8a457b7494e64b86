#pragma once
// The sprite resources of the game data.

// Empties the sprite table before a game data file is loaded.
void Sprite_Init();
