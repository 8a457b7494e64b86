#include "world/path.h"

#include "code/asset_find.h"

// Paths are not written yet: there is no state to make.
void INITIALIZE_Path() {}

// Paths are not loaded from the game data yet, so there is no table to empty.
void Path_Init() {}

void Path_Quit() {}

// The path table is not loaded yet: no name is known.
int Path_Find(const char* name)
{
    (void)name;
    return -1;
}
