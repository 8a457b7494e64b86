// The standard objects hung on the global object: which property sits on
// which object with which "length", attributes and body, and the global
// functions isNaN, isFinite, parseInt and parseFloat.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "real_value.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "thrown_exceptions.h"
#include "../object/js_call_fixture.h"
#include "value/rvalue.h"

namespace {

// Builds the engine's standard JavaScript objects afresh for each test and reads them back. The
// fixture's helpers form a chain: Own finds a property, ObjectAt requires an object in it,
// FunctionAt requires that object to be callable, and CallGlobal runs such a function's native
// body on arguments that it then releases. The tests read engine globals such as g_pGlobal, which
// SetUp has to fill first. A derived fixture registers a game variable before the build, to cover
// the other slot layout. A NaN never equals itself, so where its exact pattern counts the bits are
// compared with the constant below.
constexpr uint64_t kNaNBits = 0x7FFFFFFFFFFFFFFF;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A global object as the game data loader makes it, with the collector on,
// and the standard objects built on it.
class JsSetupTest : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded

    void SetUp() override { js_call::BuildStandardObjects(); }
    void TearDown() override { js_call::ReleaseStandardObjects(); }

    // Records a failure and still hands the null back. The fatal ASSERT form is not possible here,
    // because it can stand only in functions that return void.
    static RValue* Own(QXObjectBase* obj, const char* name)
    {
        RValue* v = obj->FindValue(name);
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    // The kind is checked before pObj is read, so a number or an unset value gives a recorded
    // failure and null rather than a stray pointer.
    static QXObjectBase* ObjectAt(QXObjectBase* obj, const char* name)
    {
        RValue* v = Own(obj, name);
        if (v == nullptr || KIND_RValue(v) != VALUE_OBJECT) {
            ADD_FAILURE() << name << " is no object";
            return nullptr;
        }
        return v->pObj;
    }
    // The cast itself checks nothing, so the callable test before it is what tells a function
    // object from a plain one. A null from ObjectAt stays null through the cast, and a test can
    // stop on it with ASSERT_NE.
    static CScriptRef* FunctionAt(QXObjectBase* obj, const char* name)
    {
        QXObjectBase* fn = ObjectAt(obj, name);
        EXPECT_TRUE(fn != nullptr && JS_IsCallable_Object(fn)) << name;
        return static_cast<CScriptRef*>(fn);
    }
    static double Length(QXObjectBase* fn) { return Own(fn, "length")->val; }
    // The object in slot id 0 of a constructor: its prototype object.
    static RValue* SlotZero(QXObjectBase* ctor) { return JS_SlotValue(ctor, 0); }

    // Calls a global function through its function object's native body.
    static RValue CallGlobal(const char* name, std::vector<RValue> args)
    {
        CScriptRef* fn = FunctionAt(g_pGlobal, name);
        RValue result;
        // No table in these tests expects -7, so a body that returns without writing its result
        // shows up as a wrong value.
        result.val = -7;
        result.flags = 0;
        result.kind = VALUE_REAL;
        if (fn != nullptr && fn->m_callCppBuiltin != nullptr)
            fn->m_callCppBuiltin(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // The arguments belong to this function once they are passed in, strings included. A
        // caller must not release them or pass the same values to a second call.
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    static RValue Text(const char* text) { return MakeStringValue(text); }
    static RValue Number(double d) { return Real(d); }
};

// One row for parseInt or parseFloat. An empty radix means that no second argument is passed at
// all, which is a different call from passing radix 0; the parseFloat rows leave it empty.
struct ParseCase {
    const char* text;
    std::optional<double> radix;
    double expected;  // NaN for NaN
    const char* why;
};

// Each row is one call, with a second argument only where the row has a radix. Worked values: 0x1A
// is 26, so "  -0x1A" gives -26; "Zz" in radix 36 is 35 * 36 + 35 = 1295; 4294967297 is 2^32 + 1,
// so the 32-bit wrap leaves 1.
TEST_F(JsSetupTest, ParseIntReadsALeadingIntegerInTheRadix)
{
    const ParseCase cases[] = {
        {"  -0x1A", std::nullopt, -26, "blanks, sign, then a hexadecimal prefix"},
        {"0x1A", 10, 0, "no prefix in radix 10: the digits stop at x"},
        {"12", 1, kNaN, "radix below 2"},
        {"12", 37, kNaN, "radix above 36"},
        {"\v12", std::nullopt, kNaN, "VT is not skipped (ECMAScript skips it)"},
        {"4294967297", std::nullopt, 1, "32-bit wrap (ECMAScript gives 4294967297)"},
        {"-2147483648", std::nullopt, -2147483648.0, "the wrap keeps the smallest int"},
        {"\t\n\f\r 42abc", std::nullopt, 42, "TAB, LF, FF, CR and space skipped; stops at a non-digit"},
        {"+7", std::nullopt, 7, "plus sign"},
        {"010", std::nullopt, 10, "no octal"},
        {"0Xff", 16, 255, "prefix skipped in radix 16"},
        {"0x", 16, kNaN, "a prefix without digits"},
        {"Zz", 36, 1295, "letters of both cases"},
        {"19", 8, 1, "digits beyond the radix stop the number"},
        {"", std::nullopt, kNaN, "empty"},
        {"-", std::nullopt, kNaN, "a sign alone"},
        {"7", 0, 7, "radix 0 is 10"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<RValue> args{Text(c.text)};
        if (c.radix) args.push_back(Number(*c.radix));
        RValue r = CallGlobal("parseInt", std::move(args));
        ASSERT_EQ(KIND_RValue(&r), VALUE_REAL);
        // The bits are compared rather than only asking isnan, so a NaN with another payload, such
        // as the usual quiet_NaN, fails here.
        if (std::isnan(c.expected)) EXPECT_EQ(std::bit_cast<uint64_t>(r.val), kNaNBits);
        else EXPECT_EQ(r.val, c.expected);
    }
    // With no argument there is no text to read, and the answer is the same NaN pattern as for
    // unreadable text.
    RValue none = CallGlobal("parseInt", {});
    EXPECT_EQ(KIND_RValue(&none), VALUE_REAL);
    EXPECT_EQ(std::bit_cast<uint64_t>(none.val), kNaNBits);
}

// Worked values: "-.5e1x" is -0.5 * 10 = -5 with the x left unread, and 1e-400 lies below the
// smallest double, about 4.9e-324, so its converted value is 0. Overflow and underflow are thus
// treated differently: the first gives NaN, the second keeps the number.
TEST_F(JsSetupTest, ParseFloatReadsTheLongestNumberPrefix)
{
    const ParseCase cases[] = {
        {"1e999", std::nullopt, kNaN, "overflow is a range error: NaN (ECMAScript gives Infinity)"},
        {" .5abc", std::nullopt, 0.5, "blank skipped, stops at a"},
        {"", std::nullopt, kNaN, "empty"},
        {"abc", std::nullopt, kNaN, "nothing read"},
        {"-.5e1x", std::nullopt, -5, "sign, fraction and exponent"},
        {"1e-400", std::nullopt, 0, "underflow keeps the converted value"},
        {"-Infinity", std::nullopt, -kInf, "the word infinity"},
        {"inf", std::nullopt, kInf, "inf in any case (not in ECMAScript)"},
        {"0x10", std::nullopt, 16, "hexadecimal form (ECMAScript gives 0)"},
        {"\r\n 3.25", std::nullopt, 3.25, "CR, LF and space skipped"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.why);
        RValue r = CallGlobal("parseFloat", {Text(c.text)});
        ASSERT_EQ(KIND_RValue(&r), VALUE_REAL);
        // For these rows any NaN will do; the exact pattern is required only of the call without
        // arguments below.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(r.val));
        else EXPECT_EQ(r.val, c.expected);
    }
    RValue none = CallGlobal("parseFloat", {});
    EXPECT_EQ(std::bit_cast<uint64_t>(none.val), kNaNBits);
}

TEST_F(JsSetupTest, IsNaNAndIsFiniteConvertTheirArgumentToANumber)
{
    // The text field selects the kind of argument, and number is read only when text is null.
    // Because "-" marks the call without arguments, a row cannot use that text as a real argument.
    const struct {
        const char* text;  // null: a number argument; "-": no argument
        double number;
        bool isNaN;
        bool isFinite;
    } cases[] = {
        {"-", 0, true, false},  // a missing argument is undefined
        {"12", 0, false, true},
        {" 7 ", 0, false, true},
        {"abc", 0, true, false},
        {"", 0, false, true},  // the empty text is 0
        {nullptr, 5, false, true},
        {nullptr, kInf, false, false},
        {nullptr, -kInf, false, false},
        {nullptr, kNaN, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : std::to_string(c.number));
        // Builds new arguments for each of the two calls, since CallGlobal releases what it gets;
        // one shared list would have its string released twice. The null test has to come first,
        // because a std::string must not be made from a null pointer.
        auto args = [&]() -> std::vector<RValue> {
            if (c.text == nullptr) return {Number(c.number)};
            if (std::string(c.text) == "-") return {};
            return {Text(c.text)};
        };
        RValue nan = CallGlobal("isNaN", args());
        RValue finite = CallGlobal("isFinite", args());
        // The answer has to be of boolean kind, with 1.0 or 0.0 held in val; a real 1 would fail
        // the kind check.
        EXPECT_EQ(KIND_RValue(&nan), VALUE_BOOL);
        EXPECT_EQ(nan.val, c.isNaN ? 1.0 : 0.0);
        EXPECT_EQ(KIND_RValue(&finite), VALUE_BOOL);
        EXPECT_EQ(finite.val, c.isFinite ? 1.0 : 0.0);
    }
}

TEST_F(JsSetupTest, GlobalObjectHoldsTheGlobalValuesAndFunctions)
{
    RValue* undefinedValue = Own(g_pGlobal, "undefined");
    EXPECT_EQ(KIND_RValue(undefinedValue), VALUE_UNDEFINED);
    EXPECT_EQ(undefinedValue->flags, 0u);
    RValue* nan = Own(g_pGlobal, "NaN");
    EXPECT_EQ(KIND_RValue(nan), VALUE_REAL);
    EXPECT_EQ(std::bit_cast<uint64_t>(nan->val), kNaNBits);
    EXPECT_EQ(nan->flags, 0u);
    EXPECT_EQ(Own(g_pGlobal, "Infinity")->val, kInf);
    EXPECT_EQ(Own(g_pGlobal, "Infinity")->flags, 0u);

    // The expected native body of each global function. The four URI functions exist as callable
    // objects but share one body, the one that LeftOutMethodsThrowAReferenceError runs.
    const struct {
        const char* name;
        TRoutine body;
    } functions[] = {
        {"isNaN", F_JS_IsNaN},
        {"isFinite", F_JS_IsFinite},
        {"parseInt", JS_Global_parseInt},
        {"parseFloat", JS_Global_parseFloat},
        {"decodeURI", JS_Global_unimplemented},
        {"decodeURIComponent", JS_Global_unimplemented},
        {"encodeURI", JS_Global_unimplemented},
        {"encodeURIComponent", JS_Global_unimplemented},
    };
    for (const auto& f : functions) {
        SCOPED_TRACE(f.name);
        CScriptRef* fn = FunctionAt(g_pGlobal, f.name);
        ASSERT_NE(fn, nullptr);
        // These flags sit on the value in the global object, not on the function object, so they
        // describe the property through which the function is reached.
        EXPECT_EQ(Own(g_pGlobal, f.name)->flags, 6u);
        EXPECT_EQ(fn->m_callCppBuiltin, f.body);
        EXPECT_EQ(Length(fn), 0);
        EXPECT_EQ(fn->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
        EXPECT_STREQ(fn->m_className, "Function");
        EXPECT_EQ(fn->m_hasInstance, HasInstance);
    }
}

// The prototype links show the order of the build: the global object and g_pZVObject keep a null
// link, while Math, made later, links to the Object prototype.
TEST_F(JsSetupTest, AfterTheFirstSetUpTheGlobalAndEngineObjectsHaveNoPrototype)
{
    EXPECT_EQ(g_pGlobal->m_pPrototype, nullptr);
    EXPECT_STREQ(g_pGlobal->m_className, "Object");
    EXPECT_TRUE(g_pGlobal->IsExtensible());
    ASSERT_NE(g_pZVObject, nullptr);
    EXPECT_EQ(g_pZVObject->m_pPrototype, nullptr);
    // Objects made after the Object set-up inherit from it.
    EXPECT_EQ(ObjectAt(g_pGlobal, "Math")->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
}

TEST_F(JsSetupTest, ConstructorsHoldTheirPrototypes)
{
    // The table is local on purpose: its prototype pointers are engine globals, and a table at
    // namespace scope would read them before SetUp had filled them. slotFlags belongs to the value
    // in slot 0, where Array and String differ from the other six, and className is that of the
    // prototype, not of the constructor.
    const struct {
        const char* name;
        QXObjectBase* prototype;
        const char* className;
        uint32_t slotFlags;
        double length;
    } cases[] = {
        {"Function", JS_Standard_Builtin_Function_Prototype, "[[Function]]", 6, 0},
        {"Object", g_QXJSStandardBuiltInObjectPrototype, "[[Object]]", 6, 1},
        {"Array", JS_Standard_Builtin_Array_Prototype, "[[Array]]", 0, 0},
        {"String", JS_Standard_Builtin_String_Prototype, "[[String]]", 0, 1},
        {"Boolean", JS_Standard_Builtin_Boolean_Prototype, "Boolean", 6, 0},
        {"Number", JS_Standard_Builtin_Number_Prototype, "Number", 6, 0},
        {"Date", JS_Standard_Builtin_Date_Prototype, "Date", 6, 7},
        {"RegExp", JS_Standard_Builtin_RegExp_Prototype, "Object", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.prototype, nullptr);
        CScriptRef* ctor = FunctionAt(g_pGlobal, c.name);
        ASSERT_NE(ctor, nullptr);
        EXPECT_EQ(Own(g_pGlobal, c.name)->flags, 0u);
        EXPECT_EQ(Length(ctor), c.length);
        // The prototype is read by slot id and not by name, so this check holds even where the
        // name "prototype" has no slot, as in GameVariableKeepsSlotZero.
        RValue* slot = SlotZero(ctor);
        ASSERT_EQ(KIND_RValue(slot), VALUE_OBJECT);
        EXPECT_EQ(slot->pObj, c.prototype);
        EXPECT_EQ(slot->flags, c.slotFlags);
        EXPECT_STREQ(c.prototype->m_className, c.className);
        // Every prototype but the Object prototype inherits from it.
        const bool isObject = c.prototype == g_QXJSStandardBuiltInObjectPrototype;
        // The Object prototype ends the chain with a null link, so a walk along the prototypes
        // from any row stops there.
        EXPECT_EQ(c.prototype->m_pPrototype, isObject ? nullptr : g_QXJSStandardBuiltInObjectPrototype);
    }
    EXPECT_EQ(FunctionAt(g_pGlobal, "Object"), s_JSObject.pObj);
    // Closes the circle for Function and Object: the constructor holds its prototype in slot 0,
    // and the prototype's "constructor" leads back to that same function object.
    EXPECT_EQ(ObjectAt(JS_Standard_Builtin_Function_Prototype, "constructor"), FunctionAt(g_pGlobal, "Function"));
    EXPECT_EQ(ObjectAt(g_QXJSStandardBuiltInObjectPrototype, "constructor"), FunctionAt(g_pGlobal, "Object"));
    EXPECT_EQ(Own(g_QXJSStandardBuiltInObjectPrototype, "constructor")->flags, 6u);
    // The wrappers' construct bodies are the conversions' own.
    EXPECT_EQ(FunctionAt(g_pGlobal, "String")->m_construct, JS_String);
    EXPECT_EQ(FunctionAt(g_pGlobal, "Boolean")->m_construct, F_JSBooleanConstruct);
    EXPECT_EQ(FunctionAt(g_pGlobal, "Number")->m_construct, JS_Number_Constructor);
    EXPECT_EQ(FunctionAt(g_pGlobal, "Function")->m_construct, F_JS_Function_constructor);
    // RegExp has no native construct body, but it does carry a "[[Construct]]" property of boolean
    // kind. Code that looks only at m_construct and code that looks for the property therefore see
    // different things.
    EXPECT_EQ(FunctionAt(g_pGlobal, "RegExp")->m_construct, nullptr);
    EXPECT_EQ(Own(FunctionAt(g_pGlobal, "RegExp"), "[[Construct]]")->kind, static_cast<uint32_t>(VALUE_BOOL));
}

// The Function prototype is itself a callable object. Mind the two bodies whose names differ only
// in case: JS_Function_prototype_Call runs when the prototype is called,
// JS_Function_prototype_call is its "call" method.
TEST_F(JsSetupTest, FunctionPrototypeIsAFunctionWithItsMethods)
{
    QXObjectBase* proto = JS_Standard_Builtin_Function_Prototype;
    ASSERT_TRUE(JS_IsCallable_Object(proto));
    EXPECT_EQ(static_cast<CScriptRef*>(proto)->m_callCppBuiltin, JS_Function_prototype_Call);
    EXPECT_EQ(Length(proto), 0);
    const struct {
        const char* name;
        TRoutine body;
        double length;
    } methods[] = {
        {"toString", JS_Function_prototype_toString, 0},
        {"apply", JS_Function_prototype_apply, 1},
        {"call", JS_Function_prototype_call, 1},
        {"bind", JS_Function_prototype_bind, 1},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.name);
        CScriptRef* fn = FunctionAt(proto, m.name);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn->m_callCppBuiltin, m.body);
        EXPECT_EQ(Length(fn), m.length);
        EXPECT_EQ(Own(proto, m.name)->flags, 6u);
    }
}

// Number links straight to the Object prototype and not to the Function prototype, so the look-up
// of call, apply and bind finds nothing on it, while String does reach them.
TEST_F(JsSetupTest, NumberConstructorInheritsFromTheObjectPrototype)
{
    CScriptRef* number = FunctionAt(g_pGlobal, "Number");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
    RValue found{};
    found.kind = VALUE_UNSET;
    for (const char* name : {"call", "apply", "bind"}) {
        // From the second name on, found still holds the object from the String look-up, so this
        // check also requires a miss to write VALUE_UNSET rather than leave the old value.
        JS_GetProperty(number, &found, name);
        EXPECT_EQ(KIND_RValue(&found), VALUE_UNSET) << name;
        // Another constructor reaches them through the Function prototype.
        JS_GetProperty(FunctionAt(g_pGlobal, "String"), &found, name);
        EXPECT_EQ(KIND_RValue(&found), VALUE_OBJECT) << name;
    }
    // MIN_VALUE is the smallest positive double, the denormal 2^-1074, and so denorm_min;
    // numeric_limits' min() would be the smallest normal number, about 2.2e-308.
    const struct {
        const char* name;
        double value;
    } statics[] = {
        {"MAX_VALUE", std::numeric_limits<double>::max()},
        {"MIN_VALUE", std::numeric_limits<double>::denorm_min()},
        {"NEGATIVE_INFINITY", -kInf},
        {"POSITIVE_INFINITY", kInf},
    };
    for (const auto& s : statics) {
        EXPECT_EQ(Own(number, s.name)->val, s.value) << s.name;
        EXPECT_EQ(Own(number, s.name)->flags, 0u) << s.name;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(Own(number, "NaN")->val), kNaNBits);
}

// Length 0 holds for atan2, max, min and pow as well, where ECMAScript gives 2. The flags are 0
// here, unlike the 6 on the functions of the global object.
TEST_F(JsSetupTest, MathFunctionsHaveLengthZeroAndNoAttributes)
{
    QXObjectBase* math = ObjectAt(g_pGlobal, "Math");
    ASSERT_NE(math, nullptr);
    EXPECT_STREQ(math->m_className, "Math");
    for (const char* name : {"abs", "acos", "asin", "atan", "atan2", "ceil", "cos", "exp", "floor", "log", "max",
                             "min", "pow", "random", "round", "sin", "sqrt", "tan"}) {
        SCOPED_TRACE(name);
        CScriptRef* fn = FunctionAt(math, name);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(Length(fn), 0);
        EXPECT_EQ(Own(math, name)->flags, 0u);
    }
    // The C library's constants are the doubles nearest to the true values.
    const struct {
        const char* name;
        double value;
    } numbers[] = {
        {"E", M_E},         {"LN10", M_LN10}, {"LN2", M_LN2},         {"LOG2E", M_LOG2E},
        {"LOG10E", M_LOG10E}, {"PI", M_PI},   {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(Own(math, n.name)->val, n.value) << n.name;
        EXPECT_EQ(Own(math, n.name)->flags, 0u) << n.name;
    }
}

TEST_F(JsSetupTest, StringPrototypeToStringAndValueOfAreTwoObjectsWithOneBody)
{
    QXObjectBase* proto = JS_Standard_Builtin_String_Prototype;
    CScriptRef* toString = FunctionAt(proto, "toString");
    CScriptRef* valueOf = FunctionAt(proto, "valueOf");
    ASSERT_NE(toString, nullptr);
    ASSERT_NE(valueOf, nullptr);
    // Two function objects with one native body: a property set on toString does not appear on
    // valueOf, yet both run the same code.
    EXPECT_NE(toString, valueOf);
    EXPECT_EQ(toString->m_callCppBuiltin, valueOf->m_callCppBuiltin);
    EXPECT_EQ(Own(proto, "length")->val, 0);
    RValue* primitive = Own(proto, "[[PrimitiveValue]]");
    // The kind has to be a string before pRefString is followed in the next check, hence the fatal
    // form.
    ASSERT_EQ(KIND_RValue(primitive), VALUE_STRING);
    EXPECT_STREQ(primitive->pRefString->get(), "");
    EXPECT_EQ(primitive->flags, 0u);
}

TEST_F(JsSetupTest, LeftOutMethodsThrowAReferenceError)
{
    QXObjectBase* date = JS_Standard_Builtin_Date_Prototype;
    // The rows with stub false are the counter-check: toISOString and charAt must have bodies of
    // their own, so a set-up that gave the stub to everything would fail.
    const struct {
        QXObjectBase* owner;
        const char* name;
        bool stub;
    } cases[] = {
        {date, "getFullYear", true},
        {date, "toJSON", true},
        {date, "toISOString", false},
        {JS_Standard_Builtin_String_Prototype, "match", true},
        {JS_Standard_Builtin_String_Prototype, "toLocaleUpperCase", true},
        {JS_Standard_Builtin_RegExp_Prototype, "exec", true},
        {JS_Standard_Builtin_String_Prototype, "charAt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptRef* fn = FunctionAt(c.owner, c.name);
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn->m_callCppBuiltin == JS_Global_unimplemented, c.stub);
    }
    // The result is preset to a real 3, so the last two checks can show that the throwing body
    // leaves its result untouched.
    RValue result{};
    result.val = 3;
    result.kind = VALUE_REAL;
    // Cleared first, so that a true flag afterwards can only come from this call. The throw is
    // signalled through the flag and control comes back here as from a normal return.
    g_fThrownExceptionUnwinding = false;
    FunctionAt(date, "getFullYear")->m_callCppBuiltin(result, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 3);
}

// Slot id 0 of a function object holds its prototype. Without game
// variables the name "prototype" takes instance slot 0, so no property the
// set-up adds shares it; a game variable already there keeps it.
TEST_F(JsSetupTest, PrototypeSlotIsKeptFromOtherProperties)
{
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("prototype"), 0);
    RValue found{};
    found.kind = VALUE_UNSET;
    // The look-up by name has to lead to the same object that the constructor tests read by slot
    // id, since "prototype" owns slot 0 in this layout.
    JS_GetProperty(FunctionAt(g_pGlobal, "Date"), &found, "prototype");
    ASSERT_EQ(KIND_RValue(&found), VALUE_OBJECT);
    EXPECT_EQ(found.pObj, JS_Standard_Builtin_Date_Prototype);
}

TEST_F(JsSetupTest, ArraysKeepTheirElementsWhenTheGameNamesNoVariables)
{
    // "prototype" has taken slot 0, so the element store gets the next one. Were it to land on
    // slot 0, it would share the place kept for a function's prototype.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("[[ElementStore]]"), 1);
    RValue elements[2];
    elements[0].val = 5;
    elements[0].flags = 0;
    elements[0].kind = VALUE_REAL;
    elements[1] = elements[0];
    elements[1].val = 6;
    RValue array{};
    array.kind = VALUE_UNSET;
    // Two arguments become two elements. A single number would be a poor test, since ECMAScript
    // takes it as the length of an empty array.
    F_JSNewArray(array, nullptr, nullptr, 2, elements);
    ASSERT_EQ(KIND_RValue(&array), VALUE_OBJECT);
    // The element is read through its index as text: "1" is the second element and gives 6, while
    // "length" gives the count 2.
    for (const auto& c : {std::pair{"length", 2.0}, std::pair{"1", 6.0}}) {
        RValue read{};
        read.kind = VALUE_UNSET;
        F_JS_Object_Get(array.pObj, &read, c.first);
        EXPECT_EQ(KIND_RValue(&read), VALUE_REAL) << c.first;
        EXPECT_EQ(read.val, c.second) << c.first;
        FREE_RValue(&read);
    }
}

// Puts one instance variable of a game in place before the standard objects are built, so that
// slot 0 is taken when the set-up comes to the name "prototype".
class JsSetupAfterGameVariablesTest : public JsSetupTest {
protected:
    void SetUp() override
    {
        Code_Variable_Init(0, 8, 0);
        Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 0);
        // The base set-up must run last. Run first, it would give slot 0 to "prototype", and the
        // case under test would not arise.
        JsSetupTest::SetUp();
    }
};

TEST_F(JsSetupAfterGameVariablesTest, GameVariableKeepsSlotZero)
{
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("hp"), 0);
    // The name has no slot at all here, shown by -1, yet the constructor's slot 0 still holds its
    // prototype object when read by id, as the last check shows.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("prototype"), -1);
    EXPECT_EQ(Length(FunctionAt(g_pGlobal, "Object")), 1);
    EXPECT_EQ(SlotZero(FunctionAt(g_pGlobal, "Object"))->pObj, g_QXJSStandardBuiltInObjectPrototype);
}

}  // namespace
