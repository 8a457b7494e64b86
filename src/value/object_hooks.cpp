/*
 * Keeps the collector switch, the context stack and the object runtime's hook pointers. A push
 * stores the object first and then reports it to the marking hook, if one is installed; a pop only
 * lowers the top index. The other four hooks start on do-nothing defaults, so they can be called
 * without a null test.
 */
#include "value/object_hooks.h"

#include <cstdlib>

#include "value/console.h"
#include "value/context_marking_hook.h"
#include "value/memory_manager.h"

bool g_fJSGarbageCollection = false;

QXObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

namespace {

void NoWriteBarrier(QXObjectBase* /*container*/, QXObjectBase* /*stored*/) {}

bool NothingCallable(QXObjectBase* /*obj*/)
{
    return false;
}

int NoToNumber(RValue& /*out*/, RValue& /*in*/)
{
    return 0;
}

void NoObjectText(QXObjectBase* /*obj*/, int64_t /*thisCall*/, RValue* /*text*/) {}

}  // namespace

void (*g_pfnWriteBarrier)(QXObjectBase* container, QXObjectBase* stored) = NoWriteBarrier;
bool (*g_pfnIsCallableObject)(QXObjectBase* obj) = NothingCallable;
int (*g_pfnToNumber)(RValue& out, RValue& in) = NoToNumber;
void (*g_pfnObjectText)(QXObjectBase* obj, int64_t thisCall, RValue* text) = NoObjectText;
void (*g_pfnContextPushedWhileMarking)(QXObjectBase* obj) = nullptr;

void PushContextStack(QXObjectBase* obj)
{
    if (!g_fJSGarbageCollection) return;
    if (g_ContextStackTop == g_ContextStackMax) {
        int32_t grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
        // Sizes run 1, 2, 4, 8, so the fifth nested push grows 4 to 8. Growth copies the entries
        // and frees the old block, so pointers into it go stale.
        auto* block = static_cast<QXObjectBase**>(MemoryManager::ReAlloc(
            g_ContextStack, sizeof(QXObjectBase*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        if (block == nullptr) {
            // A push that cannot be kept would unbalance every later pop.
            rel_csol->Output("%s", "Out of memory growing the object context stack\n");
            std::abort();
        }
        g_ContextStack = block;
        g_ContextStackMax = grown;
    }
    // A null obj takes a slot too, which keeps pushes and pops paired; only the hook call skips
    // it.
    g_ContextStack[g_ContextStackTop++] = obj;
    if (g_pfnContextPushedWhileMarking != nullptr && obj != nullptr) g_pfnContextPushedWhileMarking(obj);
}

void PopContextStack()
{
    if (g_ContextStackTop > 0) --g_ContextStackTop;
}

void FINALIZE_ContextStack()
{
    if (g_ContextStack != nullptr) MemoryManager::Free(g_ContextStack);
    g_ContextStack = nullptr;
    g_ContextStackTop = 0;
    // With the maximum back at 0, the next push allocates afresh instead of writing into the freed
    // block.
    g_ContextStackMax = 0;
}
