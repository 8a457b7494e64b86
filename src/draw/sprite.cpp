#include "draw/sprite.h"

// Sprites are not loaded from the game data yet, so there is no table to
// empty and no index names a sprite.
void Sprite_Init() {}

bool Sprite_Exists(int index) { return Sprite_Data(index) != nullptr; }

CSprite* Sprite_Data(int) { return nullptr; }
