#include "object/value_hooks.h"

#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"

namespace {

// The "toString" result of obj for STRING_RValue, guarded against objects
// that reach themselves while their text is written.
void ObjectText(QXObjectBase* obj, int64_t thisCall, RValue* text)
{
    if (obj->m_visitMark >= g_comparisonSTRING_RValue) return;
    obj->m_visitMark = kVisitInProgress;
    RValue function;
    function.v64 = 0;
    function.flags = 0;
    function.kind = VALUE_UNSET;
    JS_GetProperty(obj, &function, "toString");
    if (JS_IsCallable(function)) {
        ConversionLevel level;
        if (level.Entered()) Call_RValue(obj, text, &function, 0, nullptr);
    }
    FREE_RValue(&function);
    obj->m_visitMark = thisCall;
}

struct ValueHooksInstaller {
    ValueHooksInstaller() { InstallObjectValueHooks(); }
} s_valueHooksInstaller;

}  // namespace

extern "C" void InstallObjectValueHooks()
{
    g_pfnWriteBarrier = DeterminePotentialRoot;
    g_pfnIsCallableObject = JS_IsCallable_Object;
    g_pfnToNumber = F_JS_ToNumber;
    g_pfnObjectText = ObjectText;
}
