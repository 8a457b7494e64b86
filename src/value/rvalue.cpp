/*
 * Carries the out-of-line work of the tagged value: naming its kind, releasing a counted or owned
 * payload, assigning, and taking in C text. Assignment copies, releases and then moves, so a
 * payload shared by both sides keeps a reference throughout.
 */
#include "value/rvalue.h"

const char* KindName(const RValue* v)
{
    switch (KIND_RValue(v)) {
        case VALUE_REAL: return "number";
        case VALUE_STRING: return "string";
        case VALUE_ARRAY: return "array";
        case VALUE_PTR: return "ptr";
        case VALUE_VEC3: return "vec3";
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_OBJECT: return g_pfnIsCallableObject(v->pObj) ? "method" : "object";
        case VALUE_INT32: return "int32";
        case VALUE_VEC4: return "vec4";
        case VALUE_VEC44: return "vec44";
        case VALUE_INT64: return "int64";
        case VALUE_ACCESSOR: return "accessor";
        case VALUE_NULL: return "null";
        case VALUE_BOOL: return "bool";
        case VALUE_ITERATOR: return "iterator";
        default: return "unknown";
    }
}

void FREE_RValue__Pre(RValue* v)
{
    switch (KIND_RValue(v)) {
        case VALUE_STRING:
            if (v->pRefString != nullptr) v->pRefString->dec();
            // Release leaves the kind as string, so this null keeps a second release from dropping
            // the reference again.
            v->pRefString = nullptr;
            break;
        case VALUE_ARRAY:
            ARRAY_Release(v);
            break;
        case VALUE_PTR:
            if ((v->flags & RVALUE_FLAG_OWNED) != 0 && v->ptr != nullptr) delete static_cast<COwnedPointer*>(v->ptr);
            break;
        default:
            break;  // vec3 holds nothing
    }
}

void ASSIGN_RValue(RValue* dst, const RValue* src)
{
    if (dst == src) return;
    // A plain RValue has no destructor, so the reference gained by the copy passes to dst
    // uncounted.
    RValue copy;
    COPY_RValue(&copy, src);
    FREE_RValue(dst);
    MOVE_RValue(dst, &copy);
}

QXRValue::QXRValue(const char* text)
{
    // Set here because QXSetString leaves the flags word untouched.
    flags = 0;
    QXSetString(this, text);
}

QXRValue& QXRValue::operator=(const char* text)
{
    QXCreateString(this, text);
    return *this;
}
