// Placeholders until the conversions and comparisons are complete.
#include "object/comparison.h"
#include "object/type_conversion.h"
#include "value/rvalue.h"

// Passes values through or gives fixed answers. The primitive and string conversions copy their
// input with COPY_RValue and return 0, and both 32-bit conversions forward to F_JS_ToNumber. The
// comparisons return constants and leave their result value unwritten.
int F_JS_ToPrimitive(RValue& out, RValue& in, int)
{
    COPY_RValue(&out, &in);
    return 0;
}
int F_JS_Object_DefaultValue(QXObjectBase*, RValue&, int) { return 1; }
bool JS_ToBoolean(RValue& in) { return in.val != 0.0; }
int F_JS_ToString(RValue& out, RValue* in)
{
    COPY_RValue(&out, in);
    return 0;
}
int F_JS_ToObject(RValue&, RValue*) { return 1; }
double F_JS_ToInteger(RValue& in) { return in.val; }
int F_JS_ToInt32(RValue& out, RValue& in) { return F_JS_ToNumber(out, in); }
int F_JS_ToUint32(RValue& out, RValue& in) { return F_JS_ToNumber(out, in); }
bool F_JS_IsPrimitive(RValue& value)
{
    // Each set bit of the mask names an accepted kind: 0, 1, 5, 7, 10, 12 and 13. Kind 5 gives
    // 0x34A3 >> 5 = 421, which is odd, so true. The bound comes first because shifting by 32 or
    // more is undefined.
    uint32_t kind = KIND_RValue(&value);
    return kind < 14 && ((0x34A3u >> kind) & 1) != 0;
}
bool qxisinf(RValue&) { return false; }
int getRadixChar(char, int) { return -1; }
bool isValidRadixChar(char, int) { return false; }
void F_JSToObject(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSBooleanConstruct(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Number_Constructor(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_String(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSTypeof(RValue&, CInstance*, CInstance*, int, RValue*) {}
int JS_Global_abstractRelationalComparison(RValue&, RValue&, RValue&, bool) { return 1; }
int JS_Global_abstractEqualityComparison(RValue&, RValue&, RValue&) { return 1; }
bool JS_Global_abstractStrictEqualityComparison(RValue&, RValue&) { return false; }
