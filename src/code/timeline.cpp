#include "code/asset_find.h"
#include "code/events.h"
#include "code/timeline.h"

// The timeline table is not loaded yet: no name is known.
int TimeLine_Find(const char* name)
{
    (void)name;
    return -1;
}

// No timeline table yet: no timeline has a moment.
bool TimeLine_GetMoment(int, int, intptr_t*, int*)
{
    return false;
}

const char* TimeLine_Name(int)
{
    return "<undefined>";
}

// No timeline table is ever made yet, so there is nothing to release.
void FINALIZE_Timeline_Main() {}

bool TimeLine_Prepare()
{
    return true;
}

void TimeLine_Quit() {}
