#include "code/asset_find.h"

// The font table is not loaded yet: no name is known. (Sprite_Find and
// Background_Find are their tables', in sprite.cpp and background.cpp.)

int Font_Find(const char* name)
{
    (void)name;
    return -1;
}
