#include "code/script.h"

#include "value/console.h"

// No script chunk is loaded yet, so no script has a name.
int Script_Find(const char* name)
{
    (void)name;
    return -1;
}

// No script table yet: a script cannot run, and says so.
bool Script_Perform(int index, CInstance*, CInstance*, int, RValue*, DynamicArrayOfRValue*)
{
    rel_csol->Output("Script %d cannot run: there is no script table\n", index);
    return false;
}

// No script table is ever made yet, so there is nothing to release.
void FINALIZE_Script_Main() {}

bool Script_Prepare()
{
    return true;
}
