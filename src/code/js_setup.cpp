/*
 * Builds the JavaScript standard objects on the global object and holds the bodies of the global
 * number tests and parsers. INITIALIZE_JavaScript runs the set-up routines in an order they depend
 * on, because they publish prototypes in shared globals that later routines read. The usual
 * routine makes a prototype, publishes it, fills it from a method table, makes the constructor,
 * ties the two with JS_SetConstructorPrototype and adds the constructor to g_pGlobal. The global
 * object must exist beforehand. Names without an implementation still get a function object, whose
 * body throws.
 */
#include "code/js_setup.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "code/js_engine_object.h"
#include "code/variable_names.h"
#include "object/boolean_object.h"
#include "object/builtins_array.h"
#include "object/builtins_object.h"
#include "object/date_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/json_object.h"
#include "object/math_object.h"
#include "object/number_object.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object/string_object.h"
#include "object/type_conversion.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/array_class.h"
#include "value/rvalue.h"

namespace {

// Attribute flags of the set-up's properties.
constexpr int kFlagsNone = 0;
constexpr int kFlagsMethod = 6;  // writable and configurable, not enumerable

// One row of a method table, which AddMethods turns into a function object stored under name. The
// tables are locals of the set-up routines, but their names are literals and outlive them.
struct Method {
    const char* name;
    TRoutine body;
    int length;
};

// The methods this runtime leaves out share one stub.
constexpr TRoutine kStub = JS_Global_unimplemented;

// A built-in function object around body, added to obj under name.
CScriptRef* AddFunction(QXObjectBase* obj, const char* name, TRoutine body, int length, int flags)
{
    // A new function object is made on every call, so rows that share a body, such as the kStub
    // ones, still become distinct objects.
    CScriptRef* fn = JS_NewBuiltinFunction(nullptr, body, length);
    obj->Add(name, fn, flags);
    return fn;
}

// N is deduced from the array, so a table can gain or lose rows without a count to keep in step.
// One flags value covers the whole table; a method that needs other flags goes through
// AddFunction.
template <size_t N>
void AddMethods(QXObjectBase* obj, const Method (&methods)[N], int flags)
{
    for (const Method& m : methods) AddFunction(obj, m.name, m.body, m.length, flags);
}

void SetPrototype(QXObjectBase* obj, QXObjectBase* prototype)
{
    obj->m_pPrototype = prototype;
    // The prototype field is written directly, so the collector has to be told of the new
    // reference.
    DeterminePotentialRoot(obj, prototype);
}

// A plain object with the Object prototype and its own class name.
QXObjectBase* NewPrototypeObject(const char* className)
{
    // Call this only after JS_ObjectSetup has published the Object prototype, or the new object is
    // created without it.
    QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
    obj->m_className = className;
    return obj;
}

// A constructor F(call, length) with its construct body (null: none).
CScriptRef* NewConstructor(TRoutine call, int length, TRoutine construct)
{
    CScriptRef* ctor = JS_NewBuiltinFunction(nullptr, call, length);
    // Call and construct bodies are separate, so F(x) and new F(x) can differ, as they do for
    // String; Array passes the same body twice.
    ctor->m_construct = construct;
    return ctor;
}

// The undefined value that a missing argument counts as.
RValue Undefined()
{
    RValue v;
    SET_Undefined(&v);
    return v;
}

// A value with a defined kind and no payload, for conversion outputs. If a conversion writes
// nothing, the kind tests in RadixArgument and TextOf still work and choose their defaults.
RValue Unset()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

void SetNumber(RValue& result, double d)
{
    // The old content is released before the payload is overwritten; the other way round, a
    // reference held by result would be lost.
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void SetBool(RValue& result, bool b)
{
    FREE_RValue(&result);
    // A boolean keeps 1.0 or 0.0 in the number field; only the kind tells it from a real.
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// ToNumber of argument 0 (undefined when missing) into n; false when a
// script exception is unwinding.
bool FirstArgumentNumber(int argc, RValue* args, double& n)
{
    // A missing argument converts like undefined, which ToNumber turns into NaN, so isNaN() gives
    // true and isFinite() gives false.
    RValue in = argc > 0 ? args[0] : Undefined();
    RValue out = Unset();
    if (F_JS_ToNumber(out, in) == 2) return false;
    // An output that is not a real counts as NaN. When the function returns false instead, n is
    // left unwritten and must not be read.
    n = KIND_RValue(&out) == VALUE_REAL ? out.val : g_Nan;
    FREE_RValue(&out);
    return true;
}

// The text of argument 0 after ToString, for parseInt and parseFloat. A
// failed conversion throws a TypeError with message; a string without text
// counts as empty. False when nothing is to be parsed (the result stays).
bool FirstArgumentText(RValue* args, RValue& text, const char* message)
{
    text = Unset();
    // args[0] is read without a count test, so callers must first make sure there is an argument.
    // After a true return the caller owns text and has to free it on every path.
    const int status = F_JS_ToString(text, &args[0]);
    // With status 2 an exception is already unwinding, so no second one is thrown over it.
    if (status == 2) return false;
    if (status != 0) {
        JSThrowTypeError(message);
        return false;
    }
    return true;
}

// The pointer belongs to the string held by text and is good only until text is freed. Anything
// that is not a string, or has no characters, gives an empty text, so the parsers never meet a
// null pointer.
const char* TextOf(const RValue& text)
{
    if (KIND_RValue(&text) != VALUE_STRING || text.pRefString == nullptr) return "";
    const char* s = text.pRefString->get();
    return s != nullptr ? s : "";
}

// The white space parseInt and parseFloat skip: TAB, LF, FF, CR and space
// (not VT).
const char* SkipLeadingBlanks(const char* p)
{
    while (*p == '\t' || *p == '\n' || *p == '\f' || *p == '\r' || *p == ' ') ++p;
    // The terminating zero is not among the skipped characters, so the loop cannot run past the
    // end of the text.
    return p;
}

// ToInt32 of the radix argument as an int; a value outside the int range
// (which ToInt32 never gives) counts as 0.
int RadixArgument(int argc, RValue* args)
{
    // A missing radix converts like undefined, for which ToInt32 gives 0, and parseInt reads 0 as
    // "choose by prefix".
    RValue in = argc > 1 ? args[1] : Undefined();
    RValue out = Unset();
    F_JS_ToInt32(out, in);
    const double d = KIND_RValue(&out) == VALUE_REAL ? std::trunc(out.val) : 0.0;
    FREE_RValue(&out);
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. NaN fails both comparisons and so also becomes 0.
    return d >= INT32_MIN && d <= INT32_MAX ? static_cast<int>(d) : 0;
}

// The value of c as a digit in radix, or -1. 'f' is 'f' - 'a' + 10 = 15, which is valid in radix
// 16 but gives -1 in radix 10. The terminating zero gives -1 too, which is what ends the digit
// loop in parseInt.
int DigitValue(char c, int radix)
{
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    else return -1;
    return digit < radix ? digit : -1;
}

// p[1] is read only when p[0] is '0', so the test never looks beyond the terminating zero.
bool HasHexPrefix(const char* p) { return p[0] == '0' && (p[1] == 'x' || p[1] == 'X'); }

// Slot id 0 of a function object holds its prototype object, slot id 1 of
// an Array or arguments object its element store. When the game's variables
// leave those instance slots without a name, the first property names the
// set-up adds ("length" ...) would take them, and a constructor's prototype
// or an array's store would overwrite that property; "prototype" and an
// internal name (never listed) take the slots instead.
void ReserveSlot(int id, const char* name)
{
    // A slot the game's variables have already named is left alone.
    if (g_VarNamesInstance.Get(id) != nullptr) return;
    // A name that already has a slot keeps it, even when that is a different id, rather than
    // getting a second one.
    if (Code_Variable_Find_Slot_From_Local_Name(name) >= 0) return;
    Code_Variable_Find_Set(name, VARIABLE_SCOPE_INSTANCE, id);
}

void ReserveInternalSlots()
{
    ReserveSlot(0, "prototype");
    ReserveSlot(1, "[[ElementStore]]");
}

}  // namespace

// ---------------------------------------------------------------------------
// Global functions

void F_JS_IsNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double n;
    // On failure an exception is on its way: result is left alone, and n, which was never written,
    // is not read.
    if (!FirstArgumentNumber(argc, args, n)) return;
    SetBool(result, std::isnan(n));
}

void F_JS_IsFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double n;
    if (!FirstArgumentNumber(argc, args, n)) return;
    // False for NaN as well as for both infinities.
    SetBool(result, std::isfinite(n));
}

// Parses the longest run of digits after optional blanks, a sign and a hex prefix, and ignores the
// rest, so "12px" gives 12. With no radix, " -0x1F" skips the blank, sets sign to -1, takes radix
// 16 from the prefix, reads 1 and then 1 * 16 + 15 = 31, and returns -31.
void JS_Global_parseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        SetNumber(result, g_Nan);
        return;
    }
    RValue text;
    if (!FirstArgumentText(args, text, "parseInt expects a string as the first argument")) return;
    const char* p = SkipLeadingBlanks(TextOf(text));
    int32_t sign = 1;
    // The sign is taken before the prefix test; otherwise "-0x10" would not be recognised as
    // hexadecimal.
    if (*p == '-') {
        sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    int radix = RadixArgument(argc, args);
    // Only the 0x prefix changes the default, so "010" is read as decimal 10 and not as octal.
    if (radix == 0) {
        radix = 10;
        if (HasHexPrefix(p)) {
            radix = 16;
            p += 2;
        }
    } else if (radix == 16) {
        // With an explicit radix of 16 the prefix is optional: "0xff" and "ff" both give 255. With
        // radix 10 it is not skipped, so "0x10" stops at the x and gives 0.
        if (HasHexPrefix(p)) p += 2;
    } else if (radix < 2 || radix > 36) {
        FREE_RValue(&text);
        SetNumber(result, g_Nan);
        return;
    }
    // At least one digit is required. Without this test "px", or a bare "0x" whose prefix was just
    // skipped, would give 0 instead of NaN.
    if (DigitValue(*p, radix) < 0) {
        FREE_RValue(&text);
        SetNumber(result, g_Nan);
        return;
    }
    // Signed 32-bit arithmetic that wraps on overflow, done unsigned.
    uint32_t value = 0;
    // The digit is fetched in the condition, so the first character that is no digit in this radix
    // ends the number. "4294967297" is 2^32 + 1 and wraps to 1.
    for (int digit; (digit = DigitValue(*p, radix)) >= 0; ++p)
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    // p points into this text, so it may be freed only once the digits have been read.
    FREE_RValue(&text);
    // The sign is applied in unsigned arithmetic as well: -1 becomes 4294967295, and 31 times that
    // wraps to 4294967265, which as a signed 32-bit value is -31.
    SetNumber(result, static_cast<double>(static_cast<int32_t>(value * static_cast<uint32_t>(sign))));
}

void JS_Global_parseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        SetNumber(result, g_Nan);
        return;
    }
    RValue text;
    if (!FirstArgumentText(args, text, "parseFloat expects a string as the first argument")) return;
    const char* p = SkipLeadingBlanks(TextOf(text));
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for one from this call.
    errno = 0;
    // strtod stops at the first character that cannot continue the number, so "3.14abc" gives
    // 3.14. If it finds no number it leaves end at p.
    const double d = std::strtod(p, &end);
    // Both outcomes are saved before the text is freed: freeing may change errno, and p and end
    // point into that text.
    const bool rangeError = errno == ERANGE;
    const bool consumed = end != p;
    FREE_RValue(&text);
    // ERANGE covers both directions. "1e999" overflows to infinity and becomes NaN, while "1e-999"
    // underflows and keeps the tiny or zero value strtod returned.
    if (rangeError) SetNumber(result, std::isinf(d) ? g_Nan : d);
    else SetNumber(result, consumed ? d : g_Nan);
}

// Names bound to this body exist as function objects, so a script can look them up and pass them
// around; the ReferenceError comes only when one is called. The result is not written.
void JS_Global_unimplemented(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JSThrowReferenceError("unimplemented function");
}

// ---------------------------------------------------------------------------
// The set-up routines

void JS_FunctionSetup()
{
    // The Function prototype is itself a function; it gets its prototype
    // (the Object prototype) once that exists.
    CScriptRef* proto = JS_NewBuiltinFunction(nullptr, JS_Function_prototype_Call, 0);
    proto->m_pPrototype = nullptr;
    proto->m_className = "[[Function]]";
    // Published before the next function object is made, so that the functions created from here
    // on can have it as their prototype.
    JS_Standard_Builtin_Function_Prototype = proto;

    const Method methods[] = {
        {"toString", JS_Function_prototype_toString, 0},
        {"apply", JS_Function_prototype_apply, 1},
        {"call", JS_Function_prototype_call, 1},
        {"bind", JS_Function_prototype_bind, 1},
    };
    AddMethods(proto, methods, kFlagsMethod);

    // One body serves both uses, so Function(...) and new Function(...) run the same code.
    CScriptRef* ctor = NewConstructor(F_JS_Function_constructor, 0, F_JS_Function_constructor);
    proto->Add("constructor", ctor, kFlagsNone);
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    // Without attribute flags the property is neither writable nor configurable, so scripts cannot
    // replace or delete it. The other constructors, Math and JSON are added to the global object
    // the same way.
    g_pGlobal->Add("Function", ctor, kFlagsNone);
}

void JS_GlobalObjectSetup()
{
    QXObjectBase* global = g_pGlobal;
    global->Add("undefined", s_JSundefined, kFlagsNone);
    global->Add("NaN", s_JSnan, kFlagsNone);
    global->Add("Infinity", s_JSinfinity, kFlagsNone);

    const Method functions[] = {
        {"isNaN", F_JS_IsNaN, 0},
        {"isFinite", F_JS_IsFinite, 0},
        {"parseInt", JS_Global_parseInt, 0},
        {"parseFloat", JS_Global_parseFloat, 0},
        {"decodeURI", kStub, 0},
        {"decodeURIComponent", kStub, 0},
        {"encodeURI", kStub, 0},
        {"encodeURIComponent", kStub, 0},
    };
    // These are added with kFlagsMethod, so a script may replace isNaN or parseInt, unlike the
    // three values above.
    AddMethods(global, functions, kFlagsMethod);

    // The Object prototype as it stands now: none in the first set-up.
    JS_SetupOrdinaryObject(global);

    // Has to come after JS_FunctionSetup, because it makes a function object for every named
    // built-in and needs the Function prototype in place.
    JS_EngineObjectSetup();
}

void JS_ObjectSetup()
{
    // Passing &s_JSObject also leaves the new constructor in that shared value, which is what is
    // added to the global object at the end.
    CScriptRef* ctor = JS_NewBuiltinFunction(&s_JSObject, F_JSObjectCall, 0);

    QXObjectBase* proto = JS_NewOrdinaryObject(nullptr);
    // This object ends the prototype chains, so its own link must be null whatever
    // JS_NewOrdinaryObject gave it.
    proto->m_pPrototype = nullptr;
    proto->m_className = "[[Object]]";
    proto->Add("constructor", ctor, kFlagsMethod);
    const Method methods[] = {
        {"toString", F_JS_Object_prototype_toString, 0},
        {"toLocaleString", F_JS_Object_prototype_toLocaleString, 0},
        {"valueOf", F_JS_Object_prototype_valueOf, 0},
        {"hasOwnProperty", F_JS_Object_prototype_hasOwnProperty, 0},
        {"isPrototypeOf", F_JS_Object_prototype_isPrototypeOf, 0},
        {"propertyIsEnumerable", F_JS_Object_prototype_propertyIsEnumerable, 0},
    };
    AddMethods(proto, methods, kFlagsMethod);
    // From here on new plain objects can pick up this prototype; the routines that use
    // NewPrototypeObject depend on it.
    g_QXJSStandardBuiltInObjectPrototype = proto;
    // Completes the link JS_FunctionSetup left null, so functions reach hasOwnProperty and the
    // other Object methods through the Function prototype.
    SetPrototype(JS_Standard_Builtin_Function_Prototype, proto);

    ctor->Add("length", 1, kFlagsNone);
    const Method statics[] = {
        {"getPrototypeOf", F_JS_Object_getPrototypeOf, 1},
        {"getOwnPropertyDescriptor", F_JS_Object_getOwnPropertyDescriptor, 2},
        {"getOwnPropertyNames", F_JS_Object_getOwnPropertyNames, 1},
        {"create", F_JS_Object_create, 2},
        {"defineProperty", F_JS_Object_defineProperty, 3},
        {"defineProperties", F_JS_Object_defineProperties, 2},
        {"seal", F_JS_Object_seal, 1},
        {"freeze", F_JS_Object_freeze, 1},
        {"preventExtensions", F_JS_Object_preventExtensions, 1},
        {"isSealed", F_JS_Object_isSealed, 1},
        {"isFrozen", F_JS_Object_isFrozen, 1},
        {"isExtensible", F_JS_Object_isExtensible, 1},
        {"keys", F_JS_Object_keys, 1},
    };
    AddMethods(ctor, statics, kFlagsMethod);
    // Set by hand because this constructor was not made by NewConstructor.
    ctor->m_construct = F_JSObjectConstructor_Internal;
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    g_pGlobal->Add("Object", s_JSObject, kFlagsNone);
}

void JS_ArrayObjectSetup()
{
    QXObjectBase* proto = NewPrototypeObject("[[Array]]");
    JS_Standard_Builtin_Array_Prototype = proto;
    const Method methods[] = {
        {"toString", JS_Array_prototype_toString, 0},
        {"toLocaleString", JS_Array_prototype_toLocaleString, 0},
        {"concat", JS_Array_prototype_concat, 1},
        {"join", JS_Array_prototype_join, 0},
        {"pop", JS_Array_prototype_pop, 0},
        {"push", JS_Array_prototype_push, 1},
        {"reverse", JS_Array_prototype_reverse, 0},
        {"shift", JS_Array_prototype_shift, 0},
        {"slice", JS_Array_prototype_slice, 2},
        {"sort", JS_Array_prototype_sort, 1},
        {"splice", JS_Array_prototype_splice, 2},
        {"unshift", JS_Array_prototype_unshift, 1},
        {"indexOf", JS_Array_prototype_indexOf, 1},
        {"lastIndexOf", JS_Array_prototype_lastIndexOf, 1},
        {"every", JS_Array_prototype_every, 1},
        {"some", JS_Array_prototype_some, 1},
        {"forEach", JS_Array_prototype_forEach, 1},
        {"map", JS_Array_prototype_map, 1},
        {"filter", JS_Array_prototype_filter, 1},
        {"reduce", JS_Array_prototype_reduce, 1},
        {"reduceRight", JS_Array_prototype_reduceRight, 1},
    };
    AddMethods(proto, methods, kFlagsMethod);

    // Array(...) and new Array(...) share one body.
    CScriptRef* ctor = NewConstructor(F_JSArrayCall, 0, F_JSArrayCall);
    AddFunction(ctor, "isArray", F_JS_Array_isArray, 0, kFlagsNone);
    JS_SetConstructorPrototype(ctor, proto, kFlagsNone);
    g_pGlobal->Add("Array", ctor, kFlagsNone);
}

void JS_StringSetup()
{
    QXObjectBase* proto = NewPrototypeObject("[[String]]");
    JS_Standard_Builtin_String_Prototype = proto;
    // toString and valueOf are two function objects around one body.
    const Method methods[] = {
        {"toString", JS_String_prototype_toString, 0},
        {"valueOf", JS_String_prototype_toString, 0},
        {"charAt", JS_String_prototype_charAt, 1},
        {"charCodeAt", JS_String_prototype_charCodeAt, 1},
        {"concat", JS_String_prototype_concat, 1},
        {"indexOf", JS_String_prototype_indexOf, 1},
        {"lastIndexOf", JS_String_prototype_lastIndexOf, 1},
        {"localeCompare", JS_String_prototype_localeCompare, 1},
        {"match", kStub, 1},
        {"replace", JS_String_prototype_replace, 1},
        {"search", kStub, 1},
        {"slice", JS_String_prototype_slice, 2},
        {"split", JS_String_prototype_split, 2},
        {"substring", JS_String_prototype_substring, 2},
        {"toLowerCase", JS_String_prototype_toLowerCase, 0},
        {"toLocaleLowerCase", kStub, 0},
        {"toUpperCase", JS_String_prototype_toUpperCase, 0},
        {"toLocaleUpperCase", kStub, 0},
        {"trim", JS_String_prototype_trim, 0},
    };
    // match, search and the two locale case methods are in the table with kStub, so they can be
    // found but throw when called.
    AddMethods(proto, methods, kFlagsMethod);
    proto->Add("length", 0, kFlagsNone);
    proto->Add("[[PrimitiveValue]]", "", kFlagsNone);

    // String(x) and new String(x) run different bodies: F_JSStringCall for the plain call and
    // JS_String for construction.
    CScriptRef* ctor = NewConstructor(F_JSStringCall, 1, JS_String);
    AddFunction(ctor, "fromCharCode", JS_String_fromCharCode, 1, kFlagsNone);
    JS_SetConstructorPrototype(ctor, proto, kFlagsNone);
    g_pGlobal->Add("String", ctor, kFlagsNone);
}

void JS_MathObjectSetup()
{
    // Math is a plain object, not a constructor. NewPrototypeObject is used here only for its
    // class name and its link to the Object prototype.
    QXObjectBase* math = NewPrototypeObject("Math");
    // The digits identify particular doubles, so shortening one of these constants would change
    // the value scripts see.
    const struct {
        const char* name;
        double value;
    } numbers[] = {
        {"E", 2.718281828459045},       {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634},  {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
    };
    for (const auto& n : numbers) math->Add(n.name, n.value, kFlagsNone);
    // Every Math function has "length" 0 and is neither writable nor
    // configurable.
    const Method functions[] = {
        {"abs", JS_Math_abs, 0},     {"acos", JS_Math_acos, 0},     {"asin", JS_Math_asin, 0},
        {"atan", JS_Math_atan, 0},   {"atan2", JS_Math_atan2, 0},   {"ceil", JS_Math_ceil, 0},
        {"cos", JS_Math_cos, 0},     {"exp", JS_Math_exp, 0},       {"floor", JS_Math_floor, 0},
        {"log", JS_Math_log, 0},     {"max", JS_Math_max, 0},       {"min", JS_Math_min, 0},
        {"pow", JS_Math_pow, 0},     {"random", JS_Math_random, 0}, {"round", JS_Math_round, 0},
        {"sin", JS_Math_sin, 0},     {"sqrt", JS_Math_sqrt, 0},     {"tan", JS_Math_tan, 0},
    };
    AddMethods(math, functions, kFlagsNone);
    g_pGlobal->Add("Math", math, kFlagsNone);
}

void JS_BooleanObjectSetup()
{
    QXObjectBase* proto = NewPrototypeObject("Boolean");
    JS_Standard_Builtin_Boolean_Prototype = proto;
    proto->Add("[[PrimitiveValue]]", false, kFlagsNone);
    const Method methods[] = {{"toString", JS_Boolean_prototype_toString, 0},
                              {"valueOf", JS_Boolean_prototype_valueOf, 0}};
    // Added without flags, so unlike the String and Number methods these two cannot be replaced by
    // a script.
    AddMethods(proto, methods, kFlagsNone);

    CScriptRef* ctor = NewConstructor(F_JSBooleanCall, 0, F_JSBooleanConstruct);
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    g_pGlobal->Add("Boolean", ctor, kFlagsNone);
}

void JS_ErrorObjectSetup()
{
    // Error has to come first: the call fills JS_Standard_Builtin_Error_Prototype, which the loop
    // below passes on as the parent of the six others. That is what makes a RangeError inherit
    // from Error.
    QXObjectBase* error = JS_CreateNativeErrorSetup("Error", F_JSErrorCall, &JS_Standard_Builtin_Error_Prototype,
                                                    g_QXJSStandardBuiltInObjectPrototype);
    // Each row names the global that receives the prototype, so the helper is given the address of
    // the pointer and not its present value.
    const struct {
        const char* name;
        TRoutine call;
        QXObjectBase** prototype;
    } derived[] = {
        {"EvalError", F_JSEvalErrorCall, &JS_Standard_Builtin_EvalError_Prototype},
        {"RangeError", F_JSRangeErrorCall, &JS_Standard_Builtin_RangeError_Prototype},
        {"ReferenceError", F_JSReferenceErrorCall, &JS_Standard_Builtin_ReferenceError_Prototype},
        {"SyntaxError", F_JSSyntaxErrorCall, &JS_Standard_Builtin_SyntaxError_Prototype},
        {"TypeError", F_JSTypeErrorCall, &JS_Standard_Builtin_TypeError_Prototype},
        {"URIError", F_JSURIErrorCall, &JS_Standard_Builtin_URIError_Prototype},
    };
    // The 6 here and in both loops must match the number of rows in derived; a new error type
    // means changing all of them.
    QXObjectBase* ctors[6];
    for (size_t i = 0; i < 6; ++i)
        ctors[i] = JS_CreateNativeErrorSetup(derived[i].name, derived[i].call, derived[i].prototype,
                                             JS_Standard_Builtin_Error_Prototype);
    g_pGlobal->Add("Error", error, kFlagsNone);
    for (size_t i = 0; i < 6; ++i) g_pGlobal->Add(derived[i].name, ctors[i], kFlagsNone);
}

void JS_NumberObjectSetup()
{
    QXObjectBase* proto = NewPrototypeObject("Number");
    JS_Standard_Builtin_Number_Prototype = proto;
    const Method methods[] = {
        {"toString", JS_Number_Prototype_toString, 0},
        {"toLocaleString", JS_Number_Prototype_toLocaleString, 0},
        {"valueOf", JS_Number_Prototype_valueOf, 0},
        {"toFixed", JS_Number_Prototype_toFixed, 1},
        {"toExponential", JS_Number_Prototype_toExponential, 1},
        {"toPrecision", JS_Number_Prototype_toPrecision, 1},
    };
    AddMethods(proto, methods, kFlagsMethod);
    proto->Add("[[PrimitiveValue]]", 0.0, kFlagsNone);

    CScriptRef* ctor = NewConstructor(JS_Number_Call, 0, JS_Number_Constructor);
    ctor->Add("MAX_VALUE", 1.7976931348623157e308, kFlagsNone);
    // The smallest positive double, a subnormal; the smallest normal one is about 2.2e-308.
    ctor->Add("MIN_VALUE", 5e-324, kFlagsNone);
    ctor->Add("NaN", g_Nan, kFlagsNone);
    // The double is taken out of the shared infinity value so that it can be negated.
    ctor->Add("NEGATIVE_INFINITY", -s_JSinfinity.val, kFlagsNone);
    ctor->Add("POSITIVE_INFINITY", s_JSinfinity.val, kFlagsNone);
    // Number's own prototype is the Object prototype, not the Function
    // prototype: call, apply and bind are not reachable from it.
    SetPrototype(ctor, g_QXJSStandardBuiltInObjectPrototype);
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    g_pGlobal->Add("Number", ctor, kFlagsNone);
}

void JS_DateObjectSetup()
{
    // parseInt, parseFloat and FirstArgumentNumber read g_Nan too, so this assignment reaches
    // beyond dates.
    g_Nan = s_JSnan.val;
    QXObjectBase* proto = NewPrototypeObject("Date");
    JS_Standard_Builtin_Date_Prototype = proto;
    // The Date methods this runtime leaves out; they throw when called.
    for (const char* name :
         {"toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
          "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
          "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
          "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
          "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
          "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
          "setUTCFullYear", "toUTCString"})
        AddFunction(proto, name, kStub, 0, kFlagsMethod);
    // The one Date prototype method with a body of its own; toJSON and the names in the list above
    // are stubs.
    AddFunction(proto, "toISOString", JS_Date_toISOString, 0, kFlagsMethod);
    AddFunction(proto, "toJSON", kStub, 0, kFlagsMethod);

    // The 7 stands for the year, month, day, hours, minutes, seconds and milliseconds that Date
    // accepts; UTC below has the same length.
    CScriptRef* ctor = NewConstructor(JS_DateCall, 7, JS_Date_constructor);
    const Method statics[] = {{"now", JS_Date_now, 0}, {"UTC", JS_Date_UTC, 7}, {"parse", JS_Date_parse, 0}};
    AddMethods(ctor, statics, kFlagsNone);
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    g_pGlobal->Add("Date", ctor, kFlagsNone);
}

void JS_RegExpObjectSetup()
{
    QXObjectBase* proto = NewPrototypeObject("Object");
    JS_Standard_Builtin_RegExp_Prototype = proto;
    // The bracketed names are stored as ordinary named properties. They are separate from the
    // m_className and m_pPrototype fields that NewPrototypeObject has already set.
    proto->Add("[[Class]]", "RegExp", kFlagsNone);
    proto->Add("[[Prototype]]", g_QXJSStandardBuiltInObjectPrototype, kFlagsNone);
    proto->Add("[[Extensible]]", true, kFlagsNone);
    const Method methods[] = {{"toString", kStub, 0}, {"exec", kStub, 0}, {"test", kStub, 0}};
    AddMethods(proto, methods, kFlagsMethod);

    // RegExp has a stub as its call body and no construct body, so a plain call throws the
    // ReferenceError.
    CScriptRef* ctor = NewConstructor(kStub, 0, nullptr);
    ctor->Add("[[Construct]]", true, kFlagsNone);
    JS_SetConstructorPrototype(ctor, proto, kFlagsMethod);
    g_pGlobal->Add("RegExp", ctor, kFlagsNone);
}

void JS_JSONObjectSetup()
{
    // Like Math, JSON is a plain object holding functions and has no constructor. Its methods are
    // replaceable by scripts, whereas those of Math are not.
    QXObjectBase* json = NewPrototypeObject("JSON");
    const Method methods[] = {{"parse", JS_JSON_parse, 0}, {"stringify", JS_JSON_stringify, 0}};
    AddMethods(json, methods, kFlagsMethod);
    g_pGlobal->Add("JSON", json, kFlagsNone);
}

void INITIALIZE_JavaScript()
{
    // Must run before anything adds a property, since the first new names could otherwise take
    // slots 0 and 1.
    ReserveInternalSlots();
    // The Function prototype comes before the global functions, which are function objects, and
    // before JS_ObjectSetup, which writes the Object prototype into it.
    JS_FunctionSetup();
    JS_GlobalObjectSetup();
    // The routines after this one create their objects with the Object prototype published here,
    // so none of them may move above it.
    JS_ObjectSetup();
    JS_ArrayObjectSetup();
    JS_StringSetup();
    JS_MathObjectSetup();
    JS_BooleanObjectSetup();
    JS_ErrorObjectSetup();
    JS_NumberObjectSetup();
    JS_DateObjectSetup();
    JS_RegExpObjectSetup();
    JS_JSONObjectSetup();
}
