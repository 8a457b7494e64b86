#pragma once
// What the value core needs from the object runtime, which stands on the
// floor above it: the collector's switch and context stack (plain data, kept
// here because the value copy reads them), and hooks for the few things only
// the object runtime can do. The object runtime installs its hooks as the
// program starts (object/value_hooks.cpp, linked into every program that
// links the engine); the defaults are what a program without objects sees.
//
// Main thread only. Included by every user of values: keep it light.
#include <cstdint>

class QXObjectBase;
struct RValue;

// Turns the collector, and the object runtime around it, on. Set from the
// game data file's header while it loads.
extern bool g_fJSGarbageCollection;

// ---------------------------------------------------------------------------
// Context stack: the object that value copies are writing into.

extern QXObjectBase** g_ContextStack;  // memory-manager block, grown on demand
extern int32_t g_ContextStackTop;      // entries in use
extern int32_t g_ContextStackMax;      // entries the block holds

// Pushes obj as the object value copies write into. Nothing when the
// collector is off. The block doubles when full (1 entry the first time).
void PushContextStack(QXObjectBase* obj);
// Pops one entry; nothing when the stack is empty. Works with the collector
// off too, so a push made before it was turned off is still matched.
void PopContextStack();
// The object value copies currently write into, or null.
inline QXObjectBase* GetContextStackTop()
{
    return g_ContextStackTop < 1 ? nullptr : g_ContextStack[g_ContextStackTop - 1];
}
// Frees the stack's block and empties it.
void FINALIZE_ContextStack();

// ---------------------------------------------------------------------------
// Hooks the object runtime installs

// The collector's write barrier (DeterminePotentialRoot): container now
// holds stored. The default records nothing.
extern void (*g_pfnWriteBarrier)(QXObjectBase* container, QXObjectBase* stored);

// The barrier as a value copy passes it, with the context-stack top as the
// container. With the collector off the barrier records nothing, so the
// copy makes no call at all.
inline void WriteBarrierOnCopy(QXObjectBase* stored)
{
    if (g_fJSGarbageCollection) g_pfnWriteBarrier(GetContextStackTop(), stored);
}

// True for a function object. The default answers false.
extern bool (*g_pfnIsCallableObject)(QXObjectBase* obj);

// ToNumber of a value (F_JS_ToNumber): out becomes a number. The default
// leaves out as it is.
extern int (*g_pfnToNumber)(RValue& out, RValue& in);

// The text of an object for STRING_RValue: when obj is not already being
// written (its visit mark against g_comparisonSTRING_RValue, see
// conversion.h) and has a callable "toString", text receives that
// function's result; thisCall is the mark obj keeps afterwards. The default
// leaves text as it is.
extern void (*g_pfnObjectText)(QXObjectBase* obj, int64_t thisCall, RValue* text);
