#include "code/asset_find.h"

// The sound and audio tables are not loaded yet: no name is known.

int Sound_Find(const char* name)
{
    (void)name;
    return -1;
}

int Audio_Find(const char* name)
{
    (void)name;
    return -1;
}
