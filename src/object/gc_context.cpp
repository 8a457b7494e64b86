#include "object/gc_context.h"

uint64_t g_nPotentialRootCalls = 0;

QXObjectBase* GetContextStackTop()
{
    return nullptr;
}

void DeterminePotentialRoot(QXObjectBase* /*container*/, QXObjectBase* /*stored*/)
{
    ++g_nPotentialRootCalls;
}
