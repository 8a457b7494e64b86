#include "draw/sprite.h"

// Sprites are not loaded from the game data yet, so there is no table to empty.
void Sprite_Init() {}
