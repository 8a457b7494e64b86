// JSON.parse and JSON.stringify called through the object runtime: read
// from the JSON object that the standard-object set-up builds and called as
// function objects, against results computed by Node.js
// (gen/json_tables.inc) and, for the spacing of the text, json-c's own form.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/json_object.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/property_iterator.h"
#include "object/standard_objects.h"
#include "code/game_data.h"
#include "thrown_exceptions.h"
#include "js_call_fixture.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/variable_count.h"
#include "value_makers.h"

namespace {

#include "gen/json_tables.inc"

// A global object as the game data loader makes it and the standard
// objects built on it.
class JsonObjectTest : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;  // throws without a frame are recorded
    int m_savedInstanceVariables = 0;
    bool m_savedSubFunctions = false;

    void SetUp() override
    {
        // As in a loaded game: the game's own instance variables hold the
        // first slot ids (Array objects keep their constructor holder and
        // element store under ids 0 and 1), every object has slots for them
        // (an object without slots lists no names), and names are kept per
        // slot.
        // The name tables start empty, whatever an earlier test left in them.
        FINALIZE_Code_Variable();
        ASSERT_EQ(SlotOf("first game variable"), 0);
        ASSERT_EQ(SlotOf("second game variable"), 1);
        m_savedInstanceVariables = g_nInstanceVariables;
        g_nInstanceVariables = 2;
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        // The collector stays off: nothing here collects.
        js_call::BuildStandardObjects(false);
    }
    void TearDown() override
    {
        js_call::ReleaseStandardObjects();
        g_nInstanceVariables = m_savedInstanceVariables;
        g_subFunctionsOption = m_savedSubFunctions;
    }

    static int SlotOf(const char* name) { return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name); }

    // JSON.<method>(args...) as game code calls it: the method read from
    // the JSON object and called with that object as this. The result
    // starts unset, so a call that returns at once after a throw leaves it
    // unset.
    static RValue CallJson(const char* method, std::vector<RValue> args)
    {
        RValue json = MakeUnsetValue();
        JS_GetProperty(g_pGlobal, &json, "JSON");
        RValue fn = MakeUnsetValue();
        EXPECT_EQ(KIND_RValue(&json), VALUE_OBJECT);
        if (KIND_RValue(&json) == VALUE_OBJECT) F_JS_Object_Get(json.pObj, &fn, method);
        RValue result = MakeUnsetValue();
        EXPECT_EQ(Call_RValue(json.pObj, &result, &fn, static_cast<int>(args.size()), args.data()), 0) << method;
        for (RValue& a : args) FREE_RValue(&a);
        FREE_RValue(&fn);
        FREE_RValue(&json);
        return result;
    }
    static RValue Parse(const char* text) { return CallJson("parse", {MakeStringValue(text)}); }
    // JSON.stringify(v) as text; "<no result>" when it gave no string.
    static std::string Stringify(const RValue& v)
    {
        RValue arg;
        SET_Undefined(&arg);
        COPY_RValue(&arg, &v);
        RValue result = CallJson("stringify", {arg});
        std::string text = "<no result>";
        if (KIND_RValue(&result) == VALUE_STRING) text = result.pRefString->get();
        FREE_RValue(&result);
        return text;
    }

    // The thrown error's constructor name and message, "" when nothing was
    // thrown; the throw is then forgotten.
    static std::string Thrown()
    {
        if (!g_fThrownExceptionUnwinding || KIND_RValue(&g_exceptionVar) != VALUE_OBJECT) return "";
        RValue name = MakeUnsetValue();
        RValue message = MakeUnsetValue();
        F_JS_Object_Get(g_exceptionVar.pObj, &name, "name");
        F_JS_Object_Get(g_exceptionVar.pObj, &message, "message");
        std::string text = std::string(Text(name)) + ": " + Text(message);
        FREE_RValue(&name);
        FREE_RValue(&message);
        test_support::ThrownExceptions::Clear();
        return text;
    }
    static const char* Text(const RValue& v)
    {
        return KIND_RValue(&v) == VALUE_STRING && v.pRefString != nullptr ? v.pRefString->get() : "<not text>";
    }

    static RValue Object(QXObjectBase* obj) { return test_support::ObjectValue(obj); }
    static RValue Own(QXObjectBase* obj, const char* name)
    {
        RValue v = MakeUnsetValue();
        JS_GetOwnProperty(obj, &v, name);
        return v;
    }
};

// True when two JSON texts hold the same value (members in any order).
::testing::AssertionResult SameJson(const std::string& actual, const char* expected)
{
    json_object* a = json_tokener_parse(actual.c_str());
    json_object* e = json_tokener_parse(expected);
    const bool same = a != nullptr && e != nullptr ? json_object_equal(a, e) != 0 : a == e;
    json_object_put(a);
    json_object_put(e);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST_F(JsonObjectTest, ParseThenStringifyGivesNodesValuesInTheRuntimesForm)
{
    for (const JsonRoundTripRow& row : kJsonRoundTrips) {
        RValue parsed = Parse(row.text);
        EXPECT_EQ(Thrown(), "") << row.text;
        EXPECT_TRUE(SameJson(Stringify(parsed), row.expected)) << row.text;
        EXPECT_EQ(Thrown(), "") << row.text;
        FREE_RValue(&parsed);
    }
    for (const JsonLenientRow& row : kJsonLenient) {
        RValue parsed = Parse(row.text);
        EXPECT_EQ(Thrown(), "") << row.text;
        EXPECT_TRUE(SameJson(Stringify(parsed), row.expected)) << row.text;
        FREE_RValue(&parsed);
    }
}

TEST_F(JsonObjectTest, ParseMakesArraysObjectsAndScalarsOfTheRuntime)
{
    // An Array of 3: 1, an object whose "a" is the number 1, undefined.
    RValue parsed = Parse("[1,{\"a\":true},null]");
    ASSERT_EQ(KIND_RValue(&parsed), VALUE_OBJECT);
    QXObjectBase* array = parsed.pObj;
    EXPECT_STREQ(array->m_className, "Array");
    EXPECT_EQ(array->m_pPrototype, JS_Standard_Builtin_Array_Prototype);
    RValue length = MakeUnsetValue();
    F_JS_Object_Get(array, &length, "length");
    EXPECT_EQ(length.val, 3.0);
    RValue first = Own(array, "0");
    EXPECT_EQ(KIND_RValue(&first), VALUE_REAL);
    EXPECT_EQ(first.val, 1.0);
    EXPECT_EQ(first.flags, 7u);  // enumerable, so that the element is written back
    RValue second = Own(array, "1");
    ASSERT_EQ(KIND_RValue(&second), VALUE_OBJECT);
    EXPECT_STREQ(second.pObj->m_className, "Object");
    EXPECT_EQ(second.pObj->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
    RValue a = Own(second.pObj, "a");
    EXPECT_EQ(KIND_RValue(&a), VALUE_REAL);
    EXPECT_EQ(a.val, 1.0);
    EXPECT_EQ(a.flags, 7u);
    RValue third = Own(array, "2");
    EXPECT_EQ(KIND_RValue(&third), VALUE_UNDEFINED);
    FREE_RValue(&parsed);

    // Values at the top level: json-c completes a number, true, false or
    // null only when it sees the end of the text, and integers keep all of
    // their digits.
    struct Scalar {
        const char* text;
        uint32_t kind;
        double number;
    };
    for (const Scalar& s : {Scalar{"1", VALUE_REAL, 1.0}, Scalar{" 42 ", VALUE_REAL, 42.0},
                            Scalar{"true", VALUE_REAL, 1.0}, Scalar{"false", VALUE_REAL, 0.0},
                            Scalar{"null", VALUE_UNDEFINED, 0.0}, Scalar{"3000000000", VALUE_REAL, 3e9},
                            Scalar{"-9007199254740993", VALUE_REAL, -9007199254740992.0},
                            Scalar{"1e400", VALUE_REAL, HUGE_VAL}}) {
        RValue v = Parse(s.text);
        EXPECT_EQ(Thrown(), "") << s.text;
        EXPECT_EQ(KIND_RValue(&v), s.kind) << s.text;
        if (s.kind == VALUE_REAL) {
            EXPECT_EQ(v.val, s.number) << s.text;
        }
    }
    RValue text = Parse("\"x\"");
    EXPECT_STREQ(Text(text), "x");
    FREE_RValue(&text);
    // The argument goes through ToString first.
    std::vector<RValue> number = {MakeRealValue(12)};
    RValue twelve = CallJson("parse", number);
    EXPECT_EQ(twelve.val, 12.0);
}

TEST_F(JsonObjectTest, ParseRefusesDamagedTextWithASyntaxError)
{
    for (const JsonDamagedRow& row : kJsonDamaged) {
        RValue v = Parse(row.text);
        EXPECT_EQ(KIND_RValue(&v), VALUE_UNSET) << row.text;
        const std::string expected =
            row.pos < 0 ? std::string("SyntaxError: JSON.parse - error parsing input data")
                        : "SyntaxError: JSON.parse - unexpected non-whitespace character at pos " +
                              std::to_string(row.pos) + " of input";
        EXPECT_EQ(Thrown(), expected) << row.text;
    }
    // No argument reads as the text "undefined".
    RValue none = CallJson("parse", {});
    EXPECT_EQ(KIND_RValue(&none), VALUE_UNSET);
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 0 of input");
    // An object with no way to become a text.
    QXObjectBase* bare = JS_NewOrdinaryObject(nullptr);
    bare->m_pPrototype = nullptr;
    RValue refused = CallJson("parse", {Object(bare)});
    EXPECT_EQ(KIND_RValue(&refused), VALUE_UNSET);
    EXPECT_EQ(Thrown(), "TypeError: Could not convert JSON.parse argument to string before parsing");
}

TEST_F(JsonObjectTest, ParseStopsAtTheTokenersNestingLimitWithoutHarm)
{
    // 32 levels parse; the 33rd is where json-c stops. A text nested a
    // hundred thousand deep is refused the same way.
    const std::string fits = std::string(32, '[') + std::string(32, ']');
    RValue ok = Parse(fits.c_str());
    EXPECT_EQ(Thrown(), "");
    EXPECT_EQ(KIND_RValue(&ok), VALUE_OBJECT);
    FREE_RValue(&ok);
    for (size_t depth : {size_t{33}, size_t{100000}}) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        RValue v = Parse(deep.c_str());
        EXPECT_EQ(KIND_RValue(&v), VALUE_UNSET);
        EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 32 of input");
    }
}

TEST_F(JsonObjectTest, StringifyWritesEveryKindInJsonCsSpacing)
{
    RValue engineArray;
    SET_Undefined(&engineArray);
    RValue cell = MakeRealValue(1);
    SET_RValue(&engineArray, &cell, 0);
    cell.val = 2;
    SET_RValue(&engineArray, &cell, 1);
    cell.val = 3;
    SET_RValue(&engineArray, &cell, ARRAY_ROW_STRIDE);
    RValue undefined;
    SET_Undefined(&undefined);
    RValue int32;
    int32.v64 = 0;
    int32.v32 = 5;
    int32.flags = 0;
    int32.kind = VALUE_INT32;
    RValue int64;
    int64.v64 = (int64_t{1} << 32) + 7;
    int64.flags = 0;
    int64.kind = VALUE_INT64;
    RValue boolean = MakeRealValue(1);
    boolean.kind = VALUE_BOOL;
    RValue null;
    null.v64 = 0;
    null.flags = 0;
    null.kind = VALUE_NULL;

    struct Case {
        const char* what;
        RValue value;
        const char* text;
    };
    const Case cases[] = {
        {"engine array of rows [1, 2] and [3]", engineArray, "[ 1, 2, 3 ]"},
        {"undefined", undefined, "null"},
        {"unset", MakeUnsetValue(), "null"},
        {"null", null, "null"},
        {"int32 5", int32, "5"},
        {"int64, low 32 bits", int64, "7"},
        {"bool", boolean, "true"},
        {"0.1", MakeRealValue(0.1), "0.1"},
        {"-0", MakeRealValue(-0.0), "0"},
        {"1e21", MakeRealValue(1e21), "1e+21"},
        {"NaN", MakeRealValue(std::nan("")), "null"},
        {"infinity", MakeRealValue(HUGE_VAL), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(Stringify(c.value), c.text) << c.what;
    FREE_RValue(&engineArray);

    // An object's enumerable members only; an Array object writes as an
    // object of its elements; "/" is escaped as json-c does.
    RValue parsed = Parse("{\"a\":[1,\"x/y\"]}");
    parsed.pObj->Add("hidden", 2.0, 6);
    EXPECT_EQ(Stringify(parsed), "{ \"a\": { \"0\": 1, \"1\": \"x\\/y\" } }");
    FREE_RValue(&parsed);
    RValue plain = MakeStringValue("plain");
    EXPECT_EQ(Stringify(plain), "\"plain\"");
    FREE_RValue(&plain);
}

TEST_F(JsonObjectTest, StringifyRefusesCyclesWithATypeError)
{
    // obj.self = obj; a -> b -> a; an Array whose element holds the Array.
    QXObjectBase* self = JS_NewOrdinaryObject(nullptr);
    self->Add("self", self, 7);
    QXObjectBase* a = JS_NewOrdinaryObject(nullptr);
    QXObjectBase* b = JS_NewOrdinaryObject(nullptr);
    a->Add("b", b, 7);
    b->Add("a", a, 7);
    RValue array = Parse("[1,{}]");
    RValue element = Own(array.pObj, "1");
    element.pObj->Add("back", array.pObj, 7);

    for (QXObjectBase* cyclic : {self, a, array.pObj}) {
        EXPECT_EQ(Stringify(Object(cyclic)), "<no result>");
        EXPECT_EQ(Thrown(), "TypeError: JSON.stringify - cannot encode a cyclic structure: an object holds itself");
    }
    // One object reached twice along different paths is no cycle.
    QXObjectBase* shared = JS_NewOrdinaryObject(nullptr);
    shared->Add("n", 1.0, 7);
    QXObjectBase* twice = JS_NewOrdinaryObject(nullptr);
    twice->Add("x", shared, 7);
    twice->Add("y", shared, 7);
    EXPECT_TRUE(SameJson(Stringify(Object(twice)), "{\"x\":{\"n\":1},\"y\":{\"n\":1}}"));
    EXPECT_EQ(Thrown(), "");
}

TEST_F(JsonObjectTest, StringifyRefusesNestingDeeperThanItsLimitWithARangeError)
{
    // A chain of objects, each holding the next under "next".
    auto chain = [](int depth) {
        QXObjectBase* top = JS_NewOrdinaryObject(nullptr);
        QXObjectBase* o = top;
        for (int i = 1; i < depth; ++i) {
            QXObjectBase* next = JS_NewOrdinaryObject(nullptr);
            o->Add("next", next, 7);
            o = next;
        }
        return top;
    };
    const std::string fits = Stringify(Object(chain(kMaxJsonEncodeDepth)));
    EXPECT_EQ(Thrown(), "");
    EXPECT_EQ(fits.size(), (kMaxJsonEncodeDepth - 1) * std::string("{ \"next\":  }").size() + 3);
    for (int depth : {kMaxJsonEncodeDepth + 1, 200000}) {
        EXPECT_EQ(Stringify(Object(chain(depth))), "<no result>") << depth;
        EXPECT_EQ(Thrown(), "RangeError: JSON.stringify - the value is nested too deeply to encode") << depth;
    }
    // The same for engine arrays nested in engine arrays.
    RValue nested;
    SET_Undefined(&nested);
    for (int i = 0; i < kMaxJsonEncodeDepth + 1; ++i) {
        RValue outer;
        SET_Undefined(&outer);
        SET_RValue(&outer, &nested, 0);
        FREE_RValue(&nested);
        nested = outer;
    }
    EXPECT_EQ(Stringify(nested), "<no result>");
    EXPECT_EQ(Thrown(), "RangeError: JSON.stringify - the value is nested too deeply to encode");
    FREE_RValue(&nested);
}

}  // namespace

namespace {

// A random JSON document of depth at most `depth`: objects and arrays,
// texts with every escape, control characters, slashes and multi-byte
// characters, whole and fractional numbers of every size, and the literals.
class DocumentMaker {
public:
    explicit DocumentMaker(uint32_t seed) : m_state(seed) {}

    std::string Value(int depth)
    {
        switch (Next(depth > 0 ? 8 : 6)) {
            case 0: return Number();
            case 1: return Text();
            case 2: return "true";
            case 3: return "false";
            case 4: return "null";
            case 5: return Number();
            case 6: {
                std::string text = "[";
                for (int i = 0, n = Next(5); i < n; ++i) text += (i ? "," : "") + Value(depth - 1);
                return text + "]";
            }
            default: {
                std::string text = "{";
                // Names may repeat: the later member wins, as for JSON.parse.
                for (int i = 0, n = Next(5); i < n; ++i) text += (i ? "," : "") + Text() + ":" + Value(depth - 1);
                return text + "}";
            }
        }
    }

private:
    uint32_t m_state;

    int Next(int n)
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<int>((m_state >> 8) % static_cast<uint32_t>(n));
    }
    std::string Number()
    {
        static const char* const kNumbers[] = {"0", "-0", "7", "-12", "0.5", "1e21", "1.5e-7", "123456789012",
                                               "3.141592653589793", "-2.5E+3", "1e300", "0.1", "9007199254740993"};
        return kNumbers[Next(static_cast<int>(std::size(kNumbers)))];
    }
    std::string Text()
    {
        static const char* const kPieces[] = {"a", "key", "/", "\\\"", "\\\\", "\\n", "\\t", "\\b", "\\f", "\\r",
                                              "\\u0001", "\\u001f", "\\u00e9", "\\u20ac", "\xC3\xA9", "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80", " ", "\\/", "0", "12"};
        std::string text = "\"";
        for (int i = 0, n = Next(4); i < n; ++i) text += kPieces[Next(static_cast<int>(std::size(kPieces)))];
        return text + "\"";
    }
};

}  // namespace

// JSON.stringify writes its text straight out; json-c's printing of the tree
// EncodeValue builds is the form it keeps. Both over generated documents,
// read by JSON.parse and also held in an engine array beside the other kinds.
TEST_F(JsonObjectTest, StringifyWritesWhatJsonCPrintsOfTheEncodedTree)
{
    const auto throughTree = [](RValue* v) {
        json_object* tree = EncodeValue(v);
        std::string text = json_object_to_json_string(tree);
        json_object_put(tree);
        return text;
    };
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const std::string document = DocumentMaker(seed).Value(4);
        SCOPED_TRACE(document);
        RValue v = Parse(document.c_str());
        ASSERT_EQ(Thrown(), "");
        EXPECT_EQ(Stringify(v), throughTree(&v));

        // The document in an engine array with every other kind.
        RValue engineArray;
        SET_Undefined(&engineArray);
        RValue cells[] = {v, MakeRealValue(std::nan("")), MakeRealValue(-HUGE_VAL), MakeRealValue(seed * 0.37),
                          MakeStringValue("x/\x01\"y")};
        RValue int32 = MakeRealValue(0);
        int32.v64 = 0;
        int32.v32 = -static_cast<int32_t>(seed);
        int32.kind = VALUE_INT32;
        RValue boolean = MakeRealValue(seed % 2);
        boolean.kind = VALUE_BOOL;
        for (int i = 0; i < 5; ++i) SET_RValue(&engineArray, &cells[i], i);
        SET_RValue(&engineArray, &int32, ARRAY_ROW_STRIDE);
        SET_RValue(&engineArray, &boolean, ARRAY_ROW_STRIDE + 1);
        EXPECT_EQ(Stringify(engineArray), throughTree(&engineArray));
        for (RValue& cell : cells) FREE_RValue(&cell);
        FREE_RValue(&engineArray);
    }
}

namespace {

// A value's kind, numbers to the bit, texts and every listed property in
// listing order: equal dumps are the same values.
std::string Dump(const RValue& v, int depth = 0)
{
    char number[64];
    switch (KIND_RValue(&v)) {
        case VALUE_REAL:
            std::snprintf(number, sizeof number, "%a", v.val);
            return number;
        case VALUE_STRING:
            return "\"" + std::string(v.pRefString != nullptr && v.pRefString->get() ? v.pRefString->get() : "") + "\"";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT: {
            if (depth > 40) return "<deep>";
            std::string text = std::string(v.pObj->m_className != nullptr ? v.pObj->m_className : "?") + "{";
            QXObject_PropertyNameIterator names(v.pObj, 0);
            RValue name = MakeUnsetValue();
            while (names.Next(&name)) {
                RValue value = MakeUnsetValue();
                JS_GetProperty(v.pObj, &value, name.pRefString->get());
                text += std::string(name.pRefString->get()) + "=" + Dump(value, depth + 1) + ",";
                FREE_RValue(&value);
                FREE_RValue(&name);
                name = MakeUnsetValue();
            }
            return text + "}";
        }
        default:
            return "kind " + std::to_string(KIND_RValue(&v));
    }
}

}  // namespace

// JSON.parse reads plain documents itself; json-c's tree of the same text,
// converted as before, is the result it keeps. Texts json-c alone accepts or
// refuses still come out as json-c has them (the other JSON.parse tests).
TEST_F(JsonObjectTest, ParseBuildsWhatTheJsonCTreeConvertsTo)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::string document = DocumentMaker(seed).Value(4);
        if (seed % 3 == 0) document = " \n\t" + document + "\r\n ";
        SCOPED_TRACE(document);
        RValue direct = Parse(document.c_str());
        ASSERT_EQ(Thrown(), "");
        json_object* tree = json_tokener_parse(document.c_str());
        RValue converted = MakeUnsetValue();
        json_parse(tree, converted);
        json_object_put(tree);
        EXPECT_EQ(Dump(direct), Dump(converted));
        FREE_RValue(&direct);
        FREE_RValue(&converted);
    }
}
