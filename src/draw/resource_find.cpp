#include "code/asset_find.h"

// The sprite, background and font tables are not loaded yet: no name is
// known.

int Sprite_Find(const char* name)
{
    (void)name;
    return -1;
}

int Background_Find(const char* name)
{
    (void)name;
    return -1;
}

int Font_Find(const char* name)
{
    (void)name;
    return -1;
}
