// The Array constructor and the Array prototype's methods, called as game
// code calls them: read from the receiver through its prototype chain and
// called through the function-object call, with the standard objects set up
// on a global object. The table's expected values come from Node.js
// (tests/object/gen/make_array_tables.js); rows where the runtime's own rules
// differ say why.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/array_object.h"
#include "object/builtins_array.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/json_object.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "thrown_exceptions.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "value/value_error.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// Values as the table describes them

struct V {
    enum class K { Number, Text, Undefined, Null, Bool, Hole, Array, Object, Function, Unset, Self };
    K k = K::Undefined;
    double n = 0;
    std::string s;
    std::vector<V> items;            // an Array's elements, an object's property values
    std::vector<std::string> names;  // an object's property names
};

V Make(V::K k)
{
    V v;
    v.k = k;
    return v;
}
V N(double d)
{
    V v = Make(V::K::Number);
    v.n = d;
    return v;
}
V S(const char* text)
{
    V v = Make(V::K::Text);
    v.s = text;
    return v;
}
V B(bool b)
{
    V v = Make(V::K::Bool);
    v.n = b ? 1 : 0;
    return v;
}
V U() { return Make(V::K::Undefined); }
V Z() { return Make(V::K::Null); }
V H() { return Make(V::K::Hole); }
V Unset() { return Make(V::K::Unset); }
V Self() { return Make(V::K::Self); }
V A(std::vector<V> items)
{
    V v = Make(V::K::Array);
    v.items = std::move(items);
    return v;
}
V O(std::initializer_list<std::pair<const char*, V>> props)
{
    V v = Make(V::K::Object);
    for (const auto& [name, value] : props) {
        v.names.emplace_back(name);
        v.items.push_back(value);
    }
    return v;
}
V F(const char* name)
{
    V v = Make(V::K::Function);
    v.s = name;
    return v;
}

struct MethodRow {
    const char* method;
    V receiver;
    std::vector<V> args;
    V result;
    const char* thrown;  // the error's constructor name, or null
    V after;             // the receiver afterwards
};

#include "gen/array_tables.inc"

RValue ObjectOf(QXObjectBase* obj)
{
    RValue v = MakeUnsetValue();
    v.pObj = obj;
    v.kind = VALUE_OBJECT;
    return v;
}

// ---------------------------------------------------------------------------
// Native callbacks standing in for the table's script functions

double NumberArg(int argc, RValue* args, int i)
{
    if (i >= argc) return kNaN;
    RValue number = MakeUnsetValue();
    F_JS_ToNumber(number, args[i]);
    return KIND_RValue(&number) == VALUE_REAL ? number.val : kNaN;
}

std::string TextArg(int argc, RValue* args, int i)
{
    RValue in = MakeUnsetValue();
    if (i < argc) in = args[i];
    QXRValue text;
    F_JS_ToString(text, &in);
    return KIND_RValue(&text) == VALUE_STRING ? text.pRefString->get() : "";
}

void Number(RValue& result, double d)
{
    FREE_RValue(&result);
    result = MakeRealValue(d);
}

void Bool(RValue& result, bool b)
{
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void Text(RValue& result, const std::string& text)
{
    FREE_RValue(&result);
    result = MakeStringValue(text.c_str());
}

int s_calls = 0;

const std::map<std::string, TRoutine>& Callbacks()
{
    static const std::map<std::string, TRoutine> callbacks = {
        {"ascending", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Number(r, NumberArg(c, a, 0) - NumberArg(c, a, 1));
         }},
        {"descending", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Number(r, NumberArg(c, a, 1) - NumberArg(c, a, 0));
         }},
        {"halfDifference", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Number(r, (NumberArg(c, a, 0) - NumberArg(c, a, 1)) / 2);
         }},
        {"notANumber", [](RValue& r, CInstance*, CInstance*, int, RValue*) { Number(r, kNaN); }},
        {"throwsOnThirdCall", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             if (++s_calls == 3) {
                 JSThrowTypeError("third call");
                 return;
             }
             Number(r, NumberArg(c, a, 0) - NumberArg(c, a, 1));
         }},
        {"isEven", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Bool(r, std::fmod(NumberArg(c, a, 0), 2) == 0);
         }},
        {"isPositive", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) { Bool(r, NumberArg(c, a, 0) > 0); }},
        {"double", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) { Number(r, NumberArg(c, a, 0) * 2); }},
        {"indexColonValue", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Text(r, TextArg(c, a, 1) + ":" + TextArg(c, a, 0));
         }},
        {"argumentCount", [](RValue& r, CInstance*, CInstance*, int c, RValue*) { Number(r, c); }},
        {"joinTwo", [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             Text(r, TextArg(c, a, 0) + TextArg(c, a, 1));
         }},
        {"throws", [](RValue&, CInstance*, CInstance*, int, RValue*) { JSThrowTypeError("callback"); }},
        {"localeTag", [](RValue& r, CInstance*, CInstance*, int, RValue*) { Text(r, "L"); }},
    };
    return callbacks;
}

// ---------------------------------------------------------------------------
// The fixture

std::vector<std::string> s_reports;

class ArrayMethods : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded

    void SetUp() override
    {
        g_fJSGarbageCollection = true;
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
        // A game's own instance variables hold the first slot ids; Array
        // objects keep their constructor holder and element store under ids
        // 0 and 1.
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "first game variable");
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "second game variable");
        g_pGlobal = QXObjectBase::Alloc(0, VALUE_UNSET, false);
        g_pGlobal->m_generation = kGCGenerations - 1;
        g_pScopeHead = g_pGlobal;
        g_GCGens[kGCGenerations - 1].AddRoot(g_pGlobal);
        INITIALIZE_JavaScript();
        // As when a script frame will catch the throw: the exception unwinds
        // through every native call between.
        g_pfnUnwindExceptionStack = [] { g_fDoExceptionUnwind = true; };
        m_savedFatal = g_pfnFatalError;
        g_pfnFatalError = [](const char* text) { s_reports.emplace_back(text); };
        s_reports.clear();
        s_calls = 0;
    }
    void TearDown() override
    {
        g_pfnFatalError = m_savedFatal;
        for (RValue& v : m_held) FREE_RValue(&v);
        JS_ResetStandardObjects();
        g_fJSGarbageCollection = false;
        test_support::ThrownExceptions::Clear();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
    }

    // A value held for the test's length (strings keep their reference).
    RValue Build(const V& v)
    {
        RValue out = MakeUnsetValue();
        switch (v.k) {
            case V::K::Number:
                out = MakeRealValue(v.n);
                break;
            case V::K::Text:
                out = MakeStringValue(v.s.c_str());
                m_held.push_back(out);
                break;
            case V::K::Undefined:
                SET_Undefined(&out);
                break;
            case V::K::Null:
                out.kind = VALUE_NULL;
                break;
            case V::K::Bool:
                out.val = v.n;
                out.kind = VALUE_BOOL;
                break;
            case V::K::Hole:
            case V::K::Unset:
            case V::K::Self:
                break;
            case V::K::Array: {
                QXObjectBase* array =
                    F_JSNewArray_NoArguments(out, nullptr, nullptr, static_cast<uint32_t>(v.items.size()));
                for (size_t i = 0; i < v.items.size(); ++i) {
                    if (v.items[i].k == V::K::Hole) continue;
                    RValue element = Build(v.items[i]);
                    SetArrayEntry(JS_ElementStore(array), i, &element);
                }
                break;
            }
            case V::K::Object: {
                QXObjectBase* obj = JS_NewOrdinaryObject(&out);
                for (size_t i = 0; i < v.names.size(); ++i) {
                    RValue property = Build(v.items[i]);
                    obj->Add(v.names[i].c_str(), property, 7);
                }
                break;
            }
            case V::K::Function: {
                auto found = Callbacks().find(v.s);
                EXPECT_NE(found, Callbacks().end()) << v.s;
                if (found != Callbacks().end()) JS_NewBuiltinFunction(&out, found->second, 0);
                break;
            }
        }
        return out;
    }

    static QXObjectBase* Global(const char* name)
    {
        RValue* v = g_pGlobal->FindValue(name);
        return v != nullptr && KIND_RValue(v) == VALUE_OBJECT ? v->pObj : nullptr;
    }

    // Calls method `name` of receiver as game code does; the status of the
    // call (2: an exception passes up).
    static int CallMethod(QXObjectBase* receiver, const char* name, RValue* result, std::vector<RValue> args)
    {
        QXRValue method;
        F_JS_Object_Get(receiver, &method, name);
        EXPECT_TRUE(JS_IsCallable(method)) << name;
        return Call_RValue(receiver, result, &method, static_cast<int>(args.size()), args.data());
    }

    // The constructor name of the error being thrown, or "" when none is.
    static std::string ThrownName()
    {
        if (!g_fThrownExceptionUnwinding || KIND_RValue(&g_exceptionVar) != VALUE_OBJECT) return "";
        const QXObjectBase* proto = g_exceptionVar.pObj->m_pPrototype;
        if (proto == JS_Standard_Builtin_TypeError_Prototype) return "TypeError";
        if (proto == JS_Standard_Builtin_RangeError_Prototype) return "RangeError";
        if (proto == JS_Standard_Builtin_ReferenceError_Prototype) return "ReferenceError";
        return "another error";
    }
    static std::string ThrownMessage()
    {
        if (KIND_RValue(&g_exceptionVar) != VALUE_OBJECT) return "";
        QXRValue message;
        F_JS_Object_Get(g_exceptionVar.pObj, &message, "message");
        return KIND_RValue(&message) == VALUE_STRING ? message.pRefString->get() : "";
    }

    // A description of a value, for messages and comparisons.
    static std::string Describe(const RValue& v, QXObjectBase* receiver)
    {
        switch (KIND_RValue(&v)) {
            case VALUE_REAL:
                return std::isnan(v.val) ? "N(NaN)" : "N(" + std::to_string(v.val) + (std::signbit(v.val) && v.val == 0 ? "-" : "") + ")";
            case VALUE_STRING:
                return std::string("S(\"") + (v.pRefString->get() ? v.pRefString->get() : "") + "\")";
            case VALUE_UNDEFINED:
                return "U()";
            case VALUE_NULL:
                return "Z()";
            case VALUE_BOOL:
                return v.val != 0 ? "B(true)" : "B(false)";
            case VALUE_UNSET:
                return "Unset()";
            case VALUE_OBJECT: {
                QXObjectBase* obj = v.pObj;
                if (obj == receiver) return "Self()";
                if (JS_IsCallable_Object(obj)) return "F()";
                if (obj->m_className == nullptr || std::string(obj->m_className) != "Array") return "O()";
                QXObjectBase* store = JS_ElementStore(obj);
                std::string text = "A({";
                for (uint32_t i = 0; store != nullptr && i < store->m_slotCount; ++i) {
                    if (i > 0) text += ", ";
                    const RValue& e = store->m_denseValues[i];
                    text += KIND_RValue(&e) == VALUE_UNSET ? "H()" : Describe(e, nullptr);
                }
                return text + "})";
            }
            default:
                return "kind " + std::to_string(KIND_RValue(&v));
        }
    }
    // The description the table's value has; objects other than Arrays
    // and functions compare by kind only.
    static std::string Describe(const V& v)
    {
        switch (v.k) {
            case V::K::Number: {
                RValue n = MakeRealValue(v.n);
                return Describe(n, nullptr);
            }
            case V::K::Text:
                return "S(\"" + v.s + "\")";
            case V::K::Undefined:
                return "U()";
            case V::K::Null:
                return "Z()";
            case V::K::Bool:
                return v.n != 0 ? "B(true)" : "B(false)";
            case V::K::Hole:
                return "H()";
            case V::K::Unset:
                return "Unset()";
            case V::K::Self:
                return "Self()";
            case V::K::Function:
                return "F()";
            case V::K::Object:
                return "O()";
            case V::K::Array: {
                std::string text = "A({";
                for (size_t i = 0; i < v.items.size(); ++i) text += (i > 0 ? ", " : "") + Describe(v.items[i]);
                return text + "})";
            }
        }
        return "";
    }

    std::vector<RValue> m_held;
    void (*m_savedFatal)(const char*) = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(ArrayMethods, EveryMethodAgainstTheTable)
{
    for (const MethodRow& row : kArrayMethodRows) {
        const std::string call = std::string(row.method) + " of " + Describe(row.receiver);
        SCOPED_TRACE(call);
        s_calls = 0;
        RValue receiverValue = Build(row.receiver);
        QXObjectBase* receiver = receiverValue.pObj;
        std::vector<RValue> args;
        for (const V& a : row.args) args.push_back(Build(a));
        RValue result = MakeUnsetValue();
        const int status = CallMethod(receiver, row.method, &result, args);

        if (row.thrown != nullptr) {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(ThrownName(), row.thrown);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ThrownName(), "") << ThrownMessage();
            EXPECT_EQ(Describe(result, receiver), Describe(row.result));
        }
        EXPECT_EQ(Describe(receiverValue, nullptr), Describe(row.after));
        FREE_RValue(&result);
        test_support::ThrownExceptions::Clear();
    }
}

TEST_F(ArrayMethods, PrototypeHoldsEveryMethodWithItsLength)
{
    const struct {
        const char* name;
        TRoutine body;
        double length;
    } methods[] = {
        {"toString", JS_Array_prototype_toString, 0},       {"toLocaleString", JS_Array_prototype_toLocaleString, 0},
        {"concat", JS_Array_prototype_concat, 1},           {"join", JS_Array_prototype_join, 0},
        {"pop", JS_Array_prototype_pop, 0},                 {"push", JS_Array_prototype_push, 1},
        {"reverse", JS_Array_prototype_reverse, 0},         {"shift", JS_Array_prototype_shift, 0},
        {"slice", JS_Array_prototype_slice, 2},             {"sort", JS_Array_prototype_sort, 1},
        {"splice", JS_Array_prototype_splice, 2},           {"unshift", JS_Array_prototype_unshift, 1},
        {"indexOf", JS_Array_prototype_indexOf, 1},         {"lastIndexOf", JS_Array_prototype_lastIndexOf, 1},
        {"every", JS_Array_prototype_every, 1},             {"some", JS_Array_prototype_some, 1},
        {"forEach", JS_Array_prototype_forEach, 1},         {"map", JS_Array_prototype_map, 1},
        {"filter", JS_Array_prototype_filter, 1},           {"reduce", JS_Array_prototype_reduce, 1},
        {"reduceRight", JS_Array_prototype_reduceRight, 1},
    };
    QXObjectBase* proto = JS_Standard_Builtin_Array_Prototype;
    for (const auto& m : methods) {
        SCOPED_TRACE(m.name);
        RValue* v = proto->FindValue(m.name);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(KIND_RValue(v), VALUE_OBJECT);
        EXPECT_EQ(v->flags, 6u);
        auto* fn = static_cast<CScriptRef*>(v->pObj);
        EXPECT_EQ(fn->m_callCppBuiltin, m.body);
        EXPECT_EQ(fn->FindValue("length")->val, m.length);
    }
    auto* ctor = static_cast<CScriptRef*>(Global("Array"));
    ASSERT_NE(ctor, nullptr);
    EXPECT_EQ(ctor->m_callCppBuiltin, F_JSArrayCall);
    EXPECT_EQ(ctor->m_construct, F_JSArrayCall);
    auto* isArray = static_cast<CScriptRef*>(ctor->FindValue("isArray")->pObj);
    EXPECT_EQ(isArray->m_callCppBuiltin, F_JS_Array_isArray);
}

TEST_F(ArrayMethods, ArrayCalledOrConstructed)
{
    auto int32 = [](int32_t n) {
        RValue v = MakeUnsetValue();
        v.v32 = n;
        v.kind = VALUE_INT32;
        return v;
    };
    auto int64 = [](int64_t n) {
        RValue v = MakeUnsetValue();
        v.v64 = n;
        v.kind = VALUE_INT64;
        return v;
    };
    const struct {
        const char* what;
        std::vector<RValue> args;
        const char* expected;  // the Array, or the error thrown
    } cases[] = {
        {"no argument", {}, "A({})"},
        {"a length", {MakeRealValue(3)}, "A({H(), H(), H()})"},
        {"length 0", {MakeRealValue(0)}, "A({})"},
        {"int32 length", {int32(2)}, "A({H(), H()})"},
        {"int64 length", {int64(1)}, "A({H()})"},
        {"a fraction", {MakeRealValue(3.5)}, "RangeError"},
        {"a negative number", {MakeRealValue(-1)}, "RangeError"},
        {"NaN", {MakeRealValue(kNaN)}, "RangeError"},
        {"2^32", {MakeRealValue(4294967296.0)}, "RangeError"},
        {"a negative int32", {int32(-1)}, "RangeError"},
        {"int64 with upper bits", {int64(int64_t{1} << 32)}, "RangeError"},
        // Whole numbers that the runtime cannot hold: refused instead of
        // allocating 16 bytes for each element at once.
        {"2^32 - 1", {MakeRealValue(4294967295.0)}, "RangeError"},
        {"int64 2^32 - 1", {int64(4294967295)}, "RangeError"},
        {"a text", {Build(S("3"))}, "A({S(\"3\")})"},
        {"undefined", {Build(U())}, "A({U()})"},
        {"two numbers", {MakeRealValue(3), MakeRealValue(4)}, "A({N(3.000000), N(4.000000)})"},
    };
    QXObjectBase* ctor = Global("Array");
    ASSERT_NE(ctor, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called, then constructed with new.
        for (bool construct : {false, true}) {
            RValue result = MakeUnsetValue();
            std::vector<RValue> args = c.args;
            int status = 0;
            if (construct) {
                args.insert(args.begin(), ObjectOf(ctor));
                F_JSNew(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
                status = g_fDoExceptionUnwind ? 2 : 0;
            } else {
                RValue fn = ObjectOf(ctor);
                status = Call_RValue(nullptr, &result, &fn, static_cast<int>(args.size()), args.data());
            }
            const std::string got = status == 2 ? ThrownName() : Describe(result, nullptr);
            EXPECT_EQ(got, c.expected) << (construct ? "new" : "call");
            FREE_RValue(&result);
            test_support::ThrownExceptions::Clear();
        }
    }
}

TEST_F(ArrayMethods, IsArrayOnlyForArrayObjects)
{
    RValue engineArray = MakeUnsetValue();
    engineArray.kind = VALUE_ARRAY;
    engineArray.pRefArray = ARRAY_RefAlloc(&engineArray);
    m_held.push_back(engineArray);
    RValue wrapper = MakeUnsetValue();
    RValue text = Build(S("ab"));
    F_JS_ToObject(wrapper, &text);
    const struct {
        const char* what;
        std::vector<RValue> args;
        bool expected;
    } cases[] = {
        {"an Array", {Build(A({N(1)}))}, true},
        {"an engine array", {engineArray}, false},
        {"a String wrapper", {wrapper}, false},
        {"a plain object", {Build(O({}))}, false},
        {"no argument", {}, false},
    };
    QXObjectBase* ctor = Global("Array");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RValue result = MakeUnsetValue();
        std::vector<RValue> args = c.args;
        EXPECT_EQ(CallMethod(ctor, "isArray", &result, args), 0);
        EXPECT_EQ(Describe(result, nullptr), c.expected ? "B(true)" : "B(false)");
    }
}

// An element made from a single constructor argument, or put in front by
// unshift, takes a later write like every other element.
TEST_F(ArrayMethods, ElementsFromTheConstructorAndUnshiftStayWritable)
{
    RValue fn = ObjectOf(Global("Array"));
    RValue single = Build(S("x"));
    RValue made = MakeUnsetValue();
    ASSERT_EQ(Call_RValue(nullptr, &made, &fn, 1, &single), 0);
    RValue shifted = Build(A({N(1)}));
    RValue result = MakeUnsetValue();
    ASSERT_EQ(CallMethod(shifted.pObj, "unshift", &result, {Build(S("y"))}), 0);
    for (QXObjectBase* array : {made.pObj, shifted.pObj}) {
        RValue written = MakeRealValue(7);
        JS_Object_Put(array, &written, "0", true);
        EXPECT_EQ(ThrownName(), "");
        QXRValue read;
        F_JS_Object_Get(array, &read, "0");
        EXPECT_EQ(Describe(read, nullptr), "N(7.000000)");
    }
}

TEST_F(ArrayMethods, ErrorsCarryTheirTexts)
{
    // An object with neither a callable toString nor valueOf has no text.
    const V noText = O({{"toString", N(1)}, {"valueOf", N(2)}});
    const struct {
        const char* method;
        V receiver;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"join", A({N(1)}), {noText}, "Array.join : toString on seperator caused exception"},
        {"join", A({noText}), {}, "Array.join : toString on element caused exception"},
        {"toString", A({noText}), {}, "Array.join : toString on element caused exception"},
        {"concat", A({}), {noText}, "Array.concat : toString on element caused exception"},
        {"sort", A({noText, N(1)}), {}, "Could not convert array entry to string in call to Array.prototype.sort."},
        {"sort", A({N(1)}), {N(1)}, "Could not call comparison function from Array.prototype.sort"},
        {"every", A({}), {}, "Could not call comparison function from Array.prototype.every"},
        {"some", A({}), {}, "Could not call comparison function from Array.prototype.some"},
        {"forEach", A({}), {S("f")}, "Could not call comparison function from Array.prototype.forEach"},
        {"map", A({}), {}, "Could not call comparison function from Array.prototype.map"},
        {"filter", A({}), {}, "Could not call comparison function from Array.prototype.filter"},
        {"reduce", A({}), {}, "Could not call comparison function from Array.prototype.reduce"},
        {"reduceRight", A({}), {}, "Could not call comparison function from Array.prototype.reduceRight"},
        {"sort", A({N(4), N(1), N(3), N(2), N(5)}), {F("throwsOnThirdCall")}, "third call"},  // the comparator's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        RValue receiver = Build(c.receiver);
        std::vector<RValue> args;
        for (const V& a : c.args) args.push_back(Build(a));
        RValue result = MakeUnsetValue();
        EXPECT_EQ(CallMethod(receiver.pObj, c.method, &result, args), 2);
        EXPECT_EQ(ThrownName(), "TypeError");
        EXPECT_EQ(ThrownMessage(), c.message);
        FREE_RValue(&result);
        test_support::ThrownExceptions::Clear();
    }
}

// Arrays nested in Arrays convert through every level's join, each a
// conversion calling a method: as deep as JSON encoding goes they give their
// one number; deeper (10000 levels ran the process off its stack) they throw
// a RangeError. ToString of the outer Array is a level of its own; a method
// called on it is not, and toLocaleString takes a level for the number's
// own toLocaleString too.
TEST_F(ArrayMethods, ArraysNestedTooDeeplyToConvertThrowARangeError)
{
    const struct {
        const char* method;  // null: ToString of the outer Array
        int depth;           // Arrays around the number 1
        bool refused;
    } cases[] = {
        {nullptr, kMaxJsonEncodeDepth, false},
        {nullptr, kMaxJsonEncodeDepth + 1, true},
        {nullptr, 10000, true},
        {"toString", kMaxJsonEncodeDepth + 1, false},
        {"toString", kMaxJsonEncodeDepth + 2, true},
        {"join", kMaxJsonEncodeDepth + 1, false},
        {"join", 10000, true},
        {"toLocaleString", kMaxJsonEncodeDepth, false},
        {"toLocaleString", kMaxJsonEncodeDepth + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method != nullptr ? c.method : "ToString") + " of depth " +
                     std::to_string(c.depth));
        RValue nested = MakeRealValue(1);
        for (int i = 0; i < c.depth; ++i) {
            RValue outer = MakeUnsetValue();
            F_JSNewArray(outer, nullptr, nullptr, 1, &nested);
            FREE_RValue(&nested);
            nested = outer;
        }
        RValue result = MakeUnsetValue();
        const int status = c.method != nullptr ? CallMethod(nested.pObj, c.method, &result, {})
                                               : F_JS_ToString(result, &nested);
        EXPECT_EQ(status, c.refused ? 2 : 0);
        if (c.refused) {
            EXPECT_EQ(ThrownName(), "RangeError");
            EXPECT_EQ(ThrownMessage(), "The value is nested too deeply to convert");
        } else {
            EXPECT_EQ(ThrownName(), "");
            EXPECT_EQ(Describe(result, nullptr), "S(\"1\")");
        }
        FREE_RValue(&result);
        FREE_RValue(&nested);
        test_support::ThrownExceptions::Clear();
    }
}

// The comparator changes the Array while it sorts: grows it (the store's
// block moves), cuts it to nothing, or stretches it. The sort keeps to the
// elements it can still reach (ASan would see a read of the old block).
TEST_F(ArrayMethods, SortSurvivesAComparatorThatChangesTheArray)
{
    static QXObjectBase* s_sorted = nullptr;
    static double s_newLength = 0;
    const struct {
        const char* what;
        TRoutine comparator;
        double expectedLength;  // -1: the original length plus one per call
    } cases[] = {
        {"pushes on every call",
         [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             QXRValue pushed;
             RValue value = MakeRealValue(-1);
             CallMethod(s_sorted, "push", &pushed, {value});
             Number(r, NumberArg(c, a, 0) - NumberArg(c, a, 1));
         },
         -1},
        {"sets length",
         [](RValue& r, CInstance*, CInstance*, int c, RValue* a) {
             RValue length = MakeRealValue(s_newLength);
             JS_Object_Put(s_sorted, &length, "length", false);
             Number(r, NumberArg(c, a, 0) - NumberArg(c, a, 1));
         },
         0},
    };
    for (const auto& c : cases) {
        for (double newLength : {0.0, 3.0, 200.0}) {
            if (c.expectedLength == -1 && newLength != 0.0) continue;
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(newLength));
            std::vector<V> numbers;
            for (int i = 0; i < 40; ++i) numbers.push_back(N((i * 17) % 40));
            RValue array = Build(A(numbers));
            s_sorted = array.pObj;
            s_newLength = newLength;
            RValue comparator = MakeUnsetValue();
            JS_NewBuiltinFunction(&comparator, c.comparator, 2);
            RValue result = MakeUnsetValue();
            EXPECT_EQ(CallMethod(array.pObj, "sort", &result, {comparator}), 0);
            EXPECT_EQ(ThrownName(), "");
            QXObjectBase* store = JS_ElementStore(array.pObj);
            if (c.expectedLength == -1) {
                // The 40 sorted numbers stay among the first 40; every call
                // pushed one -1.
                EXPECT_GT(store->m_slotCount, 40u);
                double sum = 0;
                for (uint32_t i = 0; i < 40; ++i) sum += store->m_denseValues[i].val;
                EXPECT_EQ(sum, 780.0);
            } else {
                EXPECT_EQ(store->m_slotCount, newLength);
            }
        }
    }
}

// "length" set smaller and larger, seen through the methods: elements cut
// off are gone, elements added hold undefined (they are no holes).
TEST_F(ArrayMethods, LengthSetSmallerAndLargerThroughTheMethods)
{
    RValue array = Build(A({N(1), N(2), N(3), N(4), N(5)}));
    auto setLength = [&](double n) {
        RValue length = MakeRealValue(n);
        JS_Object_Put(array.pObj, &length, "length", true);
    };
    auto join = [&] {
        RValue text = MakeUnsetValue();
        CallMethod(array.pObj, "join", &text, {});
        std::string out = Describe(text, nullptr);
        FREE_RValue(&text);
        return out;
    };
    setLength(2);
    EXPECT_EQ(join(), "S(\"1,2\")");
    setLength(4);
    EXPECT_EQ(join(), "S(\"1,2,,\")");
    RValue found = MakeUnsetValue();
    RValue undefinedValue = Build(U());
    CallMethod(array.pObj, "indexOf", &found, {undefinedValue});
    EXPECT_EQ(Describe(found, nullptr), "N(2.000000)");
    CallMethod(array.pObj, "push", &found, {MakeRealValue(9)});
    EXPECT_EQ(Describe(found, nullptr), "N(5.000000)");
    EXPECT_EQ(Describe(array, nullptr), "A({N(1.000000), N(2.000000), U(), U(), N(9.000000)})");
    EXPECT_TRUE(s_reports.empty());
}

// slice, splice and indexOf read their numbers with the engine's argument
// getter: an explicit undefined is reported as the wrong type and counts
// as 0.
TEST_F(ArrayMethods, ExplicitUndefinedNumberArgumentsAreReportedAndCountAsZero)
{
    const struct {
        const char* method;
        std::vector<V> args;
        const char* expected;
    } cases[] = {
        {"slice", {N(0), U()}, "A({})"},
        {"splice", {N(1), U()}, "A({})"},
        {"indexOf", {N(1), U()}, "N(0.000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        s_reports.clear();
        RValue receiver = Build(A({N(1), N(2)}));
        std::vector<RValue> args;
        for (const V& a : c.args) args.push_back(Build(a));
        RValue result = MakeUnsetValue();
        EXPECT_EQ(CallMethod(receiver.pObj, c.method, &result, args), 0);
        EXPECT_EQ(Describe(result, nullptr), c.expected);
        ASSERT_EQ(s_reports.size(), 1u);
        EXPECT_NE(s_reports[0].find("incorrect type (undefined)"), std::string::npos) << s_reports[0];
        EXPECT_EQ(Describe(receiver, nullptr), "A({N(1.000000), N(2.000000)})");
        FREE_RValue(&result);
    }
}

}  // namespace
