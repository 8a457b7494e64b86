#include "code/asset_find.h"

// The path table is not loaded yet: no name is known.
int Path_Find(const char* name)
{
    (void)name;
    return -1;
}
