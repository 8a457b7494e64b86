#include "code/extension.h"

// No package is loaded yet, so no function has a name or an id.

int Extension_Function_GetId(const char* name)
{
    (void)name;
    return -1;
}

int Extension_Function_GetArguments(int id)
{
    (void)id;
    return -100;
}

bool Extension_Prepare()
{
    return true;
}

bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result)
{
    (void)id;
    (void)argc;
    (void)args;
    (void)result;
    return false;
}
