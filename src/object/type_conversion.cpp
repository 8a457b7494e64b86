#include "object/type_conversion.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/json_object.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/string_object.h"
#include "value/number_text.h"
#include "value/ref_string.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "value/utf8.h"
#include "value/value_error.h"

namespace {

// The NaN that the conversions produce.
const double kNaN = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});

// Kinds number, string, undefined, int32, int64, null and bool.
constexpr uint32_t kPrimitiveKinds = 0x34A3;

// White space around a number: 9 to 13, space, no-break space, the line
// separator, and from 0xA1 up every character whose Unicode general category
// is a spacing combining mark (Mc), a separator (Zs, Zl, Zp) or one of the
// control, format, surrogate and private-use categories (Cc, Cf, Cs, Co).
bool IsWhiteSpace(unsigned c)
{
    if ((c >= 9 && c <= 13) || c == 32 || c == 0xA0 || c == 0x2028) return true;
    if (c < 0xA1) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
            return true;
        default:
            return false;
    }
}

const char* SkipWhiteSpace(const char* p)
{
    for (;;) {
        const char* next = p;
        unsigned c = utf8_extract_char(&next);
        if (c == 0 || !IsWhiteSpace(c)) return p;
        p = next;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double StringToNumber(const char* text)
{
    if (text == nullptr) return 0.0;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return 0.0;

    double number;
    const char* end;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        end = p + 2;
        if (HexDigit(*end) < 0) return kNaN;
        uint32_t bits = 0;  // wraps like a 32-bit integer
        for (int digit; (digit = HexDigit(*end)) >= 0; ++end) bits = bits * 16 + static_cast<uint32_t>(digit);
        number = static_cast<int32_t>(bits);
    } else if ((*p == '+' || *p == '-') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        number = *p == '+' ? HUGE_VAL : -HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        number = HUGE_VAL;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop;
        number = std::strtod(p, &stop);
        end = stop;
    } else {
        return kNaN;
    }
    return *SkipWhiteSpace(end) == '\0' ? number : kNaN;
}

void SetNumber(RValue& out, double d)
{
    FREE_RValue(&out);
    out.val = d;
    out.flags = 0;
    out.kind = VALUE_REAL;
}

// Replaces what out held with value, whose reference moves into out.
void MoveInto(RValue& out, RValue& value)
{
    FREE_RValue(&out);
    MOVE_RValue(&out, &value);
}

// The methods of [[DefaultValue]] now running, by object and method name. A
// method that converts its own object again (a toString returning "" + this)
// would call itself without end; while it runs it counts as not callable for
// that object, so the inner conversion tries the other method or fails.
std::vector<std::pair<const QXObjectBase*, const char*>> s_runningConversions;

bool IsRunning(const QXObjectBase* obj, const char* method)
{
    for (const auto& running : s_runningConversions)
        if (running.first == obj && running.second == method) return true;
    return false;
}

// The conversion methods now running on this thread, nested in each other.
thread_local int t_conversionDepth = 0;

struct RunningConversion {
    RunningConversion(const QXObjectBase* obj, const char* method) { s_runningConversions.emplace_back(obj, method); }
    ~RunningConversion() { s_runningConversions.pop_back(); }
    RunningConversion(const RunningConversion&) = delete;
    RunningConversion& operator=(const RunningConversion&) = delete;
};

// The text of a number: the words for NaN and the infinities, "0" for both
// zeros, else the shortest digits that read back as the same double.
std::string NumberText(double d)
{
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0.0) return "0";
    char buffer[256];
    if (g_dfmt(buffer, &d, 0, sizeof buffer) == nullptr) return "NaN";
    return buffer;
}

// Makes out (released first) an object value holding a new wrapper: an
// ordinary object with the wrapper's class name and prototype.
QXObjectBase* NewWrapper(RValue& out, const char* className, QXObjectBase* prototype)
{
    FREE_RValue(&out);
    out.v64 = 0;
    out.flags = 0;
    QXObjectBase* obj = QXSetInstance(&out);
    JS_SetupOrdinaryObject(obj);
    obj->m_className = className;
    obj->m_pPrototype = prototype;
    DeterminePotentialRoot(obj, prototype);
    return obj;
}

// The value of slot id 0, the slot that holds a function's prototype object.
RValue* SlotZero(QXObjectBase* obj)
{
    if (obj->m_denseValues != nullptr && obj->m_capacity > 0) return &obj->m_denseValues[0];
    return obj->InternalGetQXVarRef(0);
}

// ToNumber of a value as a plain double: a conversion that fails or gives
// no number counts as NaN.
double NumberOf(RValue& in)
{
    RValue number = MakeUnsetValue();
    F_JS_ToNumber(number, in);
    const double d = KIND_RValue(&number) == VALUE_REAL ? number.val : kNaN;
    FREE_RValue(&number);
    return d;
}

// The low 32 bits of the integer part of d, truncated toward zero to 64
// bits first (so magnitudes of 2^63 and more give 0); NaN, the infinities
// and the zeros give 0.
uint32_t Low32Bits(double d)
{
    if (std::isnan(d) || std::isinf(d) || d == 0.0) return 0;
    const double whole = std::trunc(d);
    if (!(whole > -0x1p63 && whole < 0x1p63)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}

}  // namespace

int F_JS_ToNumber(RValue& out, RValue& in)
{
    double number;
    switch (KIND_RValue(&in)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            number = in.val;
            break;
        case VALUE_INT32:
            number = in.v32;
            break;
        case VALUE_INT64:
            number = static_cast<double>(in.v64);
            break;
        case VALUE_NULL:
            number = 0.0;
            break;
        case VALUE_UNDEFINED:
            number = kNaN;
            break;
        case VALUE_STRING:
            number = StringToNumber(in.pRefString != nullptr ? in.pRefString->get() : nullptr);
            break;
        case VALUE_OBJECT: {
            RValue primitive = MakeUnsetValue();
            int status = F_JS_ToPrimitive(primitive, in, VALUE_REAL);
            if (status == 0) status = F_JS_ToNumber(out, primitive);
            FREE_RValue(&primitive);
            // An object that gives no primitive is still made a number, NaN,
            // for the callers that read the number whatever the status.
            if (status != 0) SetNumber(out, kNaN);
            return status;
        }
        default:
            return 0;
    }
    FREE_RValue(&out);
    out.val = number;
    out.flags = 0;
    out.kind = VALUE_REAL;
    return 0;
}

bool F_JS_IsPrimitive(RValue& value)
{
    const uint32_t kind = KIND_RValue(&value);
    return kind < 14 && ((kPrimitiveKinds >> kind) & 1) != 0;
}

bool qxisinf(RValue& value)
{
    return ((static_cast<uint64_t>(value.v64) >> 52) & 0x7FF) == 0x7FF;
}

const char radixChars[37] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char upperRadixChars[37] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int getRadixChar(char c, int radix)
{
    if (radix < 2 || radix > 36) return -1;
    for (int i = 0; i < radix; ++i)
        if (c == radixChars[i] || c == upperRadixChars[i]) return i;
    return -1;
}

bool isValidRadixChar(char c, int radix) { return getRadixChar(c, radix) >= 0; }

ConversionLevel::ConversionLevel() : m_entered(t_conversionDepth < kMaxJsonEncodeDepth)
{
    if (m_entered) ++t_conversionDepth;
    else JSThrowRangeError("The value is nested too deeply to convert");
}

ConversionLevel::~ConversionLevel()
{
    if (m_entered) --t_conversionDepth;
}

int F_JS_ToPrimitive(RValue& out, RValue& in, int hint)
{
    const uint32_t kind = KIND_RValue(&in);
    if (F_JS_IsPrimitive(in)) {
        if (&out == &in) return 0;
        RValue copy;
        COPY_RValue(&copy, &in);
        MoveInto(out, copy);
        return 0;
    }
    if (kind == VALUE_OBJECT) return F_JS_Object_DefaultValue(in.pObj, out, hint);
    Value_Error("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return 1;
}

int F_JS_Object_DefaultValue(QXObjectBase* obj, RValue& out, int hint)
{
    if (obj == nullptr) return 1;
    if (hint != VALUE_REAL && hint != VALUE_STRING && hint != VALUE_INT32 && hint != VALUE_INT64)
        hint = obj->m_className != nullptr && std::strcmp(obj->m_className, "Date") == 0 ? VALUE_STRING : VALUE_REAL;
    static const char* const kToString = "toString";
    static const char* const kValueOf = "valueOf";
    const char* const methods[2] = {hint == VALUE_STRING ? kToString : kValueOf,
                                    hint == VALUE_STRING ? kValueOf : kToString};
    for (const char* method : methods) {
        RValue function = MakeUnsetValue();
        F_JS_Object_Get(obj, &function, method);
        // JS_IsCallable reports the kinds that are neither primitive, object
        // nor unset.
        const bool callable = JS_IsCallable(function) && !IsRunning(obj, method);
        if (callable) {
            RValue result;
            SET_Undefined(&result);
            int status = 2;
            {
                ConversionLevel level;
                RunningConversion running(obj, method);
                if (level.Entered())
                    status = Call_ScriptRef(obj, &result, static_cast<CScriptRef*>(function.pObj), 0, nullptr);
            }
            FREE_RValue(&function);
            if (status == 2) {
                FREE_RValue(&result);
                return 2;
            }
            if (F_JS_IsPrimitive(result)) {
                MoveInto(out, result);
                return 0;
            }
            FREE_RValue(&result);
        } else {
            FREE_RValue(&function);
        }
    }
    return 1;
}

bool JS_ToBoolean(RValue& in)
{
    const uint32_t kind = KIND_RValue(&in);
    switch (kind) {
        case VALUE_REAL:
            return !(in.val == 0.0 || std::isnan(in.val));
        case VALUE_INT32:
            return in.v32 != 0;
        case VALUE_INT64:
            return in.v64 != 0;
        case VALUE_BOOL:
            return in.val != 0.0;
        case VALUE_STRING:
            return *StringTextOrEmpty(in) != '\0';
        case VALUE_OBJECT:
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return false;
        default:
            Value_Error("unhandled type (%d) for JS_ToBoolean", static_cast<int>(kind));
            return false;
    }
}

int F_JS_ToString(RValue& out, RValue* in)
{
    RValue result = MakeUnsetValue();
    int status = 0;
    switch (KIND_RValue(in)) {
        case VALUE_STRING:
            COPY_RValue(&result, in);
            break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            QXCreateString(&result, NumberText(NumberOf(*in)).c_str());
            break;
        case VALUE_BOOL:
            QXCreateString(&result, in->val != 0.0 ? "true" : "false");
            break;
        case VALUE_UNDEFINED:
            QXCreateString(&result, "undefined");
            break;
        case VALUE_NULL:
            QXCreateString(&result, "null");
            break;
        case VALUE_OBJECT: {
            RValue primitive = MakeUnsetValue();
            status = F_JS_ToPrimitive(primitive, *in, VALUE_STRING);
            if (status == 0) status = F_JS_ToString(result, &primitive);
            FREE_RValue(&primitive);
            break;
        }
        default:
            QXCreateString(&result, "[[unknown]]");
            break;
    }
    // Replaced only now: in may be out itself. On failure out is unset.
    FREE_RValue(&out);
    if (status != 0) {
        FREE_RValue(&result);
        out = MakeUnsetValue();
        return status;
    }
    MOVE_RValue(&out, &result);
    return 0;
}

int F_JS_ToObject(RValue& out, RValue* in)
{
    RValue result = MakeUnsetValue();
    switch (KIND_RValue(in)) {
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return 1;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            JS_Number_Constructor(result, nullptr, nullptr, 1, in);
            break;
        case VALUE_BOOL:
            F_JSBooleanConstruct(result, nullptr, nullptr, 1, in);
            break;
        case VALUE_STRING:
            JS_String(result, nullptr, nullptr, 1, in);
            break;
        case VALUE_OBJECT:
            COPY_RValue(&result, in);
            break;
        default:
            Value_Error("unhandled type (%d) for F_JS_ToObject", static_cast<int>(KIND_RValue(in)));
            return 1;
    }
    MoveInto(out, result);
    return 0;
}

double F_JS_ToInteger(RValue& in)
{
    const double d = NumberOf(in);
    if (std::isnan(d)) return 0.0;
    if (d == 0.0 || std::isinf(d)) return d;
    return std::trunc(d);  // sign(n) * floor(|n|)
}

int F_JS_ToInt32(RValue& out, RValue& in)
{
    RValue number = MakeUnsetValue();
    const int status = F_JS_ToNumber(number, in);
    if (status != 0) {
        FREE_RValue(&number);
        return status;
    }
    const uint32_t bits = Low32Bits(KIND_RValue(&number) == VALUE_REAL ? number.val : 0.0);
    SetNumber(out, static_cast<int32_t>(bits));
    return 0;
}

int F_JS_ToUint32(RValue& out, RValue& in)
{
    RValue number = MakeUnsetValue();
    const int status = F_JS_ToNumber(number, in);
    if (status != 0) {
        FREE_RValue(&number);
        return status;
    }
    SetNumber(out, Low32Bits(KIND_RValue(&number) == VALUE_REAL ? number.val : 0.0));
    return 0;
}

void F_JSToObject(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    const uint32_t kind = KIND_RValue(&args[0]);
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) return;
    if (!F_JS_IsPrimitive(args[0]) && kind != VALUE_OBJECT) {
        Value_Error("Calling ToObject on an unhandled type %d", static_cast<int>(kind));
        return;
    }
    F_JS_ToObject(out, &args[0]);
}

void F_JSBooleanConstruct(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    const bool value = argc > 0 && JS_ToBoolean(args[0]);
    QXObjectBase* wrapper = NewWrapper(out, "Boolean", JS_Standard_Builtin_Boolean_Prototype);
    wrapper->Add("[[PrimitiveValue]]", value, 0);
    // Slot 0 holds a prototype object whose "constructor" is the wrapper.
    RValue holder = MakeUnsetValue();
    QXObjectBase* prototype = QXSetInstance(&holder);
    prototype->m_pPrototype = g_QXJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(prototype, g_QXJSStandardBuiltInObjectPrototype);
    prototype->Add("constructor", wrapper, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    if (RValue* slot = SlotZero(wrapper)) {
        FREE_RValue(slot);
        slot->pObj = prototype;
        slot->flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        slot->kind = VALUE_OBJECT;
        DeterminePotentialRoot(wrapper, prototype);
    }
}

void JS_Number_Constructor(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    double value = 0.0;
    if (argc > 0) {
        RValue number = MakeUnsetValue();
        if (F_JS_ToNumber(number, args[0]) == 0 && KIND_RValue(&number) == VALUE_REAL) value = number.val;
        FREE_RValue(&number);
    }
    QXObjectBase* wrapper = NewWrapper(out, "Number", JS_Standard_Builtin_Number_Prototype);
    wrapper->Add("[[PrimitiveValue]]", value, 0);
}

void JS_String(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    // The argument is kept apart first: out may be the argument itself.
    RValue argument = MakeUnsetValue();
    if (argc > 0) COPY_RValue(&argument, &args[0]);
    QXObjectBase* wrapper = NewWrapper(out, "String", JS_Standard_Builtin_String_Prototype);
    wrapper->m_getOwnProperty = JS_String_GetOwnProperty;
    RValue text = MakeUnsetValue();
    if (argc > 0) {
        const int status = F_JS_ToString(text, &argument);
        FREE_RValue(&argument);
        if (status == 2) return;
        if (status == 1) {
            JSThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        QXCreateString(&text, "");
    }
    wrapper->Add("[[PrimitiveValue]]", text, 0);
    auto* units = new C_UTF16String(StringTextOrEmpty(text));
    FREE_RValue(&text);
    const int count = units->count;
    wrapper->Add("[[PrimitiveValue_UTF16]]", static_cast<void*>(static_cast<COwnedPointer*>(units)),
                 RVALUE_FLAG_OWNED);
    RValue undefined;
    SET_Undefined(&undefined);
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%d", i);
        wrapper->Add(name, undefined, RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    }
    wrapper->Add("length", count, 0);
}

void F_JSTypeof(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* name = "undefined";
    if (argc > 0) {
        const RValue& value = args[0];
        switch (KIND_RValue(&value)) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
                name = "number";
                break;
            case VALUE_STRING:
                name = "string";
                break;
            case VALUE_UNDEFINED:
            case VALUE_UNSET:
                name = "undefined";
                break;
            case VALUE_OBJECT:
                name = value.pObj != nullptr && JS_IsCallable_Object(value.pObj) ? "function" : "object";
                break;
            case VALUE_NULL:
                name = "object";
                break;
            case VALUE_BOOL:
                name = "boolean";
                break;
            default:
                name = "[[unknown]]";
                break;
        }
    }
    QXCreateString(&out, name);
}
