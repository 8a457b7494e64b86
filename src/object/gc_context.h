#pragma once
// The write barrier of the generational collector and the context stack
// that tells value copies which object they are writing into.
//
// The collector does not exist yet: no object has a generation that could
// hide a younger one, so the context stack stays empty and the barrier has
// nothing to record. Every store of an object value still calls the barrier,
// so the call sites are in place when the collector arrives.
#include <cstdint>

class QXObjectBase;

// The object that value copies currently write into, or null.
QXObjectBase* GetContextStackTop();

// Records that container now holds a reference to stored, so a collection
// of stored's generation sees it. Nothing when either is null.
void DeterminePotentialRoot(QXObjectBase* container, QXObjectBase* stored);

// Counts the barrier's calls; tests read it to see which copies pass the
// barrier. Main thread only.
extern uint64_t g_nPotentialRootCalls;
