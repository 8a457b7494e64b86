#include "code/asset_find.h"

// The shader table is not loaded yet: no name is known.
int Shader_Find(const char* name)
{
    (void)name;
    return -1;
}
