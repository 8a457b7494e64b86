#include "object/function_call.h"

#include "object/object_base.h"
#include "value/value_error.h"

namespace {

// Kinds number, string, undefined, int32, int64, null and bool.
constexpr uint32_t kPrimitiveKinds = 0x34A3;

}  // namespace

void (*g_pfnExecScriptFunction)(CScriptRef*, QXObjectBase*, RValue*, int, RValue*) = nullptr;

bool JS_IsCallable(const RValue& value)
{
    uint32_t kind = KIND_RValue(&value);
    if (kind == VALUE_OBJECT) return JS_IsCallable_Object(value.pObj);
    if (kind == VALUE_UNSET || (kind < 14 && (kPrimitiveKinds >> kind) & 1)) return false;
    Value_Error("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

int Call_RValue(QXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args)
{
    if (!JS_IsCallable(*fn)) return 1;
    auto* function = static_cast<CScriptRef*>(fn->pObj);  // kind 3 objects are CScriptRef
    if (function->m_callCppBuiltin == nullptr) {
        // Without a native body the function is script code, which needs the
        // byte-code interpreter this runner does not have yet: say so, as a
        // code object's byte code does, rather than report a call that ran
        // nothing as done.
        g_pfnCodeError("Function object without a native body cannot run: this runner has no interpreter yet", true);
        return 1;
    }
    QXRValue scratch;
    RValue& out = result != nullptr ? *result : scratch;
    // Native bodies of the object runtime take their this as self.
    CInstance* instance = reinterpret_cast<CInstance*>(self);
    function->m_callCppBuiltin(out, instance, instance, argc, args);
    return 0;
}
