// Conversions of objects and of the kinds outside the language's own:
// [[DefaultValue]] and its method order, a toString that converts its own
// object, the wrapper objects of ToObject, the String wrapper's characters,
// and @@typeof@@ resolved through the function table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/json_object.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/string_object.h"
#include "object/type_conversion.h"
#include "object_test_support.h"
#include "recording_console.h"
#include "config/room_change.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value_makers.h"

namespace {

using object_test::ObjectValue;
using object_test::Unset;

using test_support::Bool;
using test_support::Int32;
using test_support::Kind;

std::string Text(const RValue& v)
{
    if (KIND_RValue(&v) != VALUE_STRING) return "<kind " + std::to_string(KIND_RValue(&v)) + ">";
    return v.pRefString != nullptr && v.pRefString->get() != nullptr ? v.pRefString->get() : "";
}

// The methods a test object answers with. Each records its name and answers
// as the test set it up.
struct Answer {
    enum { Text, Number, Object, ConvertSelf } what;
    const char* text;
    double number;
};
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}
Answer g_toString;
Answer g_valueOf;
int g_innerStatus = -1;

void Respond(const char* name, const Answer& answer, RValue& result, CInstance* self)
{
    CallLog().push_back(name);
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    switch (answer.what) {
        case Answer::Text:
            QXCreateString(&result, answer.text);
            break;
        case Answer::Number:
            FREE_RValue(&result);
            result = MakeRealValue(answer.number);
            break;
        case Answer::Object:
            FREE_RValue(&result);
            result = ObjectValue(obj);
            break;
        case Answer::ConvertSelf: {
            // Converts its own object to text again, as "" + this would.
            RValue self = ObjectValue(obj);
            RValue inner = Unset();
            g_innerStatus = F_JS_ToString(inner, &self);
            QXCreateString(&result, ("<" + Text(inner) + ">").c_str());
            FREE_RValue(&inner);
            break;
        }
    }
}
void ToStringBody(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Respond("toString", g_toString, result, self);
}
void ValueOfBody(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Respond("valueOf", g_valueOf, result, self);
}

class Conversion : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // Slot id 0 is the game's first instance variable, where function
        // objects (and Boolean wrappers) keep a prototype object: no
        // property name of these tests may take it.
        object_test::SlotOf("first instance variable");
        CallLog().clear();
        g_toString = {Answer::Text, "from toString", 0};
        g_valueOf = {Answer::Number, nullptr, 7};
        g_innerStatus = -1;
        m_savedExit = g_pfnErrorExit;
        m_savedNoWindow = g_fNoErrorWindow;
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        Code_Error_Occured = false;
        test_support::ExitStatuses().clear();
    }
    void TearDown() override
    {
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_pfnErrorExit = m_savedExit;
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
        JS_ResetStandardObjects();
        ObjectRuntimeTest::TearDown();
    }
    std::vector<std::string> Errors() const { return test_support::ErrorMessages(m_console.lines); }

    // A plain object with the two test methods, and the class name given.
    QXObjectBase* ObjectWithMethods(const char* className = "Object")
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        obj->m_className = className;
        obj->Add("toString", JS_NewBuiltinFunction(nullptr, ToStringBody, 0), 6);
        obj->Add("valueOf", JS_NewBuiltinFunction(nullptr, ValueOfBody, 0), 6);
        return obj;
    }

    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_route{rel_csol, m_console};
    void (*m_savedExit)(int) = nullptr;
    bool m_savedNoWindow = false;
};

TEST_F(Conversion, ToNumberOfTheKindsBesideText)
{
    struct Row {
        RValue in;
        double expected;
    };
    const Row rows[] = {
        {Kind(VALUE_UNDEFINED), std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF})},
        {Kind(VALUE_NULL), 0.0},
        {Bool(true), 1.0},
        {Bool(false), 0.0},
        {Int32(-5), -5.0},
        {Kind(VALUE_INT64, int64_t{1} << 40), 1099511627776.0},
    };
    for (const Row& row : rows) {
        RValue in = row.in;
        RValue out = MakeStringValue("replaced");
        EXPECT_EQ(F_JS_ToNumber(out, in), 0);
        EXPECT_EQ(KIND_RValue(&out), VALUE_REAL);
        EXPECT_EQ(std::bit_cast<uint64_t>(out.val), std::bit_cast<uint64_t>(row.expected)) << KIND_RValue(&in);
    }
    // An array is no number: the result stays as the caller set it.
    RValue array = Kind(VALUE_ARRAY);
    RValue out = MakeRealValue(77.0);
    EXPECT_EQ(F_JS_ToNumber(out, array), 0);
    EXPECT_EQ(out.val, 77.0);
    // An object through its valueOf; a text through toString's answer.
    RValue object = ObjectValue(ObjectWithMethods());
    EXPECT_EQ(F_JS_ToNumber(out, object), 0);
    EXPECT_EQ(out.val, 7.0);
    g_valueOf = {Answer::Object, nullptr, 0};
    g_toString = {Answer::Text, " 0x10 ", 0};
    EXPECT_EQ(F_JS_ToNumber(out, object), 0);
    EXPECT_EQ(out.val, 16.0);
}

TEST_F(Conversion, ToStringOfTheKindsBesideNumbers)
{
    QXObjectBase* plain = JS_NewOrdinaryObject(nullptr);
    struct Row {
        RValue in;
        const char* expected;
    };
    const Row rows[] = {
        {Int32(5), "5"},
        {Kind(VALUE_INT64, -12), "-12"},
        {Bool(true), "true"},
        {Bool(false), "false"},
        {Kind(VALUE_UNDEFINED), "undefined"},
        {Kind(VALUE_NULL), "null"},
        {Kind(VALUE_ARRAY), "[[unknown]]"},
        {Kind(VALUE_PTR), "[[unknown]]"},
        {Kind(VALUE_VEC3), "[[unknown]]"},
        {Kind(VALUE_ACCESSOR, reinterpret_cast<intptr_t>(plain)), "[[unknown]]"},
        {Kind(VALUE_UNSET), "[[unknown]]"},
    };
    for (const Row& row : rows) {
        RValue in = row.in;
        RValue out = MakeRealValue(1.0);
        EXPECT_EQ(F_JS_ToString(out, &in), 0);
        EXPECT_EQ(Text(out), row.expected);
        FREE_RValue(&out);
    }
    // A string is the same record with one more reference, its flags kept.
    RValue text = MakeStringValue("shared");
    text.flags = 5;
    RValue copy = Unset();
    EXPECT_EQ(F_JS_ToString(copy, &text), 0);
    EXPECT_EQ(copy.pRefString, text.pRefString);
    EXPECT_EQ(copy.flags, 5u);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 2);
    FREE_RValue(&copy);
    FREE_RValue(&text);
}

TEST_F(Conversion, ToBooleanOfTheKindsBesideNumbersAndText)
{
    RValue noRecord = Kind(VALUE_STRING);
    struct Row {
        RValue in;
        bool expected;
    };
    const Row rows[] = {
        {Int32(0), false}, {Int32(5), true},       {Kind(VALUE_INT64, 0), false},
        {Kind(VALUE_INT64, -1), true}, {Bool(false), false}, {Bool(true), true},
        {Kind(VALUE_UNDEFINED), false}, {Kind(VALUE_NULL), false}, {noRecord, false},
        {ObjectValue(JS_NewOrdinaryObject(nullptr)), true},
    };
    for (const Row& row : rows) {
        RValue in = row.in;
        EXPECT_EQ(JS_ToBoolean(in), row.expected) << KIND_RValue(&in);
    }
    EXPECT_TRUE(Errors().empty());
    RValue array = Kind(VALUE_ARRAY);
    EXPECT_FALSE(JS_ToBoolean(array));
    EXPECT_EQ(Errors(), std::vector<std::string>{"unhandled type (2) for JS_ToBoolean"});
}

// Which method [[DefaultValue]] tries first: toString for the text hint and
// for a Date without hint, valueOf for the number hints and for any other
// object without hint.
TEST_F(Conversion, DefaultValueTriesTheMethodsInTheOrderOfTheHint)
{
    struct Row {
        const char* className;
        int hint;
        const char* first;
    };
    const Row rows[] = {
        {"Object", VALUE_STRING, "toString"}, {"Object", VALUE_REAL, "valueOf"},
        {"Object", VALUE_INT32, "valueOf"},   {"Object", VALUE_INT64, "valueOf"},
        {"Object", VALUE_UNDEFINED, "valueOf"}, {"Date", VALUE_UNDEFINED, "toString"},
        {"Date", VALUE_REAL, "valueOf"},      {"Date", 99, "toString"},
    };
    for (const Row& row : rows) {
        CallLog().clear();
        RValue object = ObjectValue(ObjectWithMethods(row.className));
        RValue out = Unset();
        EXPECT_EQ(F_JS_ToPrimitive(out, object, row.hint), 0);
        ASSERT_EQ(CallLog().size(), 1u) << row.className << " hint " << row.hint;
        EXPECT_EQ(CallLog()[0], row.first) << row.className << " hint " << row.hint;
        FREE_RValue(&out);
    }
}

TEST_F(Conversion, DefaultValueFallsBackToTheSecondMethodAndFailsWhenNeitherGivesAPrimitive)
{
    RValue object = ObjectValue(ObjectWithMethods());
    // toString gives an object, valueOf 7: the text is "7".
    g_toString = {Answer::Object, nullptr, 0};
    RValue out = MakeStringValue("old");
    EXPECT_EQ(F_JS_ToString(out, &object), 0);
    EXPECT_EQ(Text(out), "7");
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"toString", "valueOf"}));
    // Both give objects: status 1 and the result stays unset.
    g_valueOf = {Answer::Object, nullptr, 0};
    EXPECT_EQ(F_JS_ToString(out, &object), 1);
    EXPECT_EQ(KIND_RValue(&out), VALUE_UNSET);
    RValue primitive = MakeRealValue(3.0);
    EXPECT_EQ(F_JS_ToPrimitive(primitive, object, VALUE_REAL), 1);
    // ToNumber still makes its result a number: NaN.
    EXPECT_EQ(F_JS_ToNumber(primitive, object), 1);
    EXPECT_EQ(KIND_RValue(&primitive), VALUE_REAL);
    EXPECT_TRUE(std::isnan(primitive.val));

    // A method property that is no function is skipped; one of a kind that is
    // neither primitive nor object is reported as well.
    QXObjectBase* odd = JS_NewOrdinaryObject(nullptr);
    RValue array = Kind(VALUE_ARRAY);
    odd->Add("valueOf", array, 6);
    odd->Add("toString", JS_NewBuiltinFunction(nullptr, ToStringBody, 0), 6);
    g_toString = {Answer::Text, "12", 0};
    RValue oddValue = ObjectValue(odd);
    EXPECT_EQ(F_JS_ToNumber(primitive, oddValue), 0);
    EXPECT_EQ(primitive.val, 12.0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"unhandled type for JS_IsCallable 2"});
    FREE_RValue(&out);
}

TEST_F(Conversion, ToPrimitiveCopiesPrimitivesAndRefusesOtherKinds)
{
    RValue text = MakeStringValue("kept");
    RValue out = MakeStringValue("released");
    EXPECT_EQ(F_JS_ToPrimitive(out, text, VALUE_REAL), 0);
    EXPECT_EQ(out.pRefString, text.pRefString);
    FREE_RValue(&out);
    FREE_RValue(&text);

    RValue array = Kind(VALUE_ARRAY);
    out = MakeRealValue(1.0);
    EXPECT_EQ(F_JS_ToPrimitive(out, array, VALUE_REAL), 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"unhandled type for F_JS_ToPrimitive (2)"});
}

// A toString that converts its own object again ("" + this) once recursed
// without end. While an object's method runs, it is not called again for
// the same object: the inner conversion goes on to the other method, and
// fails when that gives no primitive either.
TEST_F(Conversion, ToStringOfAnObjectWhoseToStringConvertsItselfEnds)
{
    RValue object = ObjectValue(ObjectWithMethods());
    g_toString = {Answer::ConvertSelf, nullptr, 0};
    g_valueOf = {Answer::Object, nullptr, 0};
    RValue out = Unset();
    EXPECT_EQ(F_JS_ToString(out, &object), 0);
    EXPECT_EQ(g_innerStatus, 1);
    EXPECT_EQ(Text(out), "<<kind 16777215>>");
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"toString", "valueOf"}));
    FREE_RValue(&out);

    // With a valueOf that answers, the inner conversion uses it.
    CallLog().clear();
    g_valueOf = {Answer::Number, nullptr, 4};
    EXPECT_EQ(F_JS_ToString(out, &object), 0);
    EXPECT_EQ(g_innerStatus, 0);
    EXPECT_EQ(Text(out), "<4>");
    FREE_RValue(&out);

    // The same method of another object still runs: a and b convert each
    // other, and the cycle ends when it comes back to a.
    QXObjectBase* a = ObjectWithMethods();
    QXObjectBase* b = ObjectWithMethods();
    struct Pair {
        static void Body(RValue& result, CInstance* self, CInstance*, int, RValue*)
        {
            auto* obj = reinterpret_cast<QXObjectBase*>(self);
            RValue other = Unset();
            JS_GetProperty(obj, &other, "other");
            RValue text = Unset();
            CallLog().push_back(F_JS_ToString(text, &other) == 0 ? Text(text) : "failed");
            QXCreateString(&result, ("[" + Text(text) + "]").c_str());
            FREE_RValue(&text);
            FREE_RValue(&other);
        }
    };
    for (QXObjectBase* obj : {a, b}) obj->Add("toString", JS_NewBuiltinFunction(nullptr, Pair::Body, 0), 6);
    a->Add("other", b, 6);
    b->Add("other", a, 6);
    g_valueOf = {Answer::Object, nullptr, 0};
    CallLog().clear();
    RValue aValue = ObjectValue(a);
    EXPECT_EQ(F_JS_ToString(out, &aValue), 0);
    EXPECT_EQ(Text(out), "[[<kind 16777215>]]");
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"valueOf", "failed", "[<kind 16777215>]"}));
    FREE_RValue(&out);
}

// Methods that convert other objects nest: a chain of objects, each
// converting the next, is converted while it is no deeper than JSON encoding
// goes, and one level deeper throws a RangeError instead of running off the
// stack. So does a method that makes a fresh object and converts it, which
// would never end. Checked for toString through ToString, valueOf through
// ToNumber, and toString through the game language's text of a value.
TEST_F(Conversion, ConversionsNestedTooDeeplyThrowARangeError)
{
    // As the interpreter's handler does: the throw makes the calls unwind.
    g_pfnUnwindExceptionStack = [] { g_fDoExceptionUnwind = true; };
    enum class Way { ToString, ToNumber, GameText };
    static Way s_way = Way::ToString;
    static bool s_endless = false;
    static int s_calls = 0;
    struct Nested {
        static QXObjectBase* Make()
        {
            QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
            if (s_way == Way::ToNumber) obj->Add("valueOf", JS_NewBuiltinFunction(nullptr, Method, 0), 6);
            else obj->Add("toString", JS_NewBuiltinFunction(nullptr, Method, 0), 6);
            return obj;
        }
        // Converts the next object of the chain, or a fresh one when
        // endless; the chain's last object answers "end" (or 42).
        static void Method(RValue& result, CInstance* self, CInstance*, int, RValue*)
        {
            ++s_calls;
            RValue next = Unset();
            JS_GetProperty(reinterpret_cast<QXObjectBase*>(self), &next, "next");
            if (KIND_RValue(&next) != VALUE_OBJECT && s_endless) next = ObjectValue(Make());
            FREE_RValue(&result);
            result = Convert(next, KIND_RValue(&next) == VALUE_OBJECT);
            FREE_RValue(&next);
        }
        // The value's conversion the test's way; "end" (42) for no object.
        // Unset when the conversion fails.
        static RValue Convert(RValue& value, bool isObject)
        {
            RValue out = Unset();
            switch (s_way) {
                case Way::ToString:
                    if (!isObject) return MakeStringValue("end");
                    F_JS_ToString(out, &value);
                    break;
                case Way::ToNumber:
                    if (!isObject) return MakeRealValue(42);
                    F_JS_ToNumber(out, value);
                    break;
                case Way::GameText:
                    if (!isObject) return MakeStringValue("end");
                    out = MakeStringValue(QXGetString(&value, 0));
                    break;
            }
            return out;
        }
    };
    const char* const kRefused = "RangeError: The value is nested too deeply to convert";
    struct Row {
        Way way;
        int length;  // of the chain; 0 for endless
        const char* expected;
    };
    const Row rows[] = {
        {Way::ToString, kMaxJsonEncodeDepth, "end"},
        {Way::ToString, kMaxJsonEncodeDepth + 1, kRefused},
        {Way::ToString, 0, kRefused},
        {Way::ToNumber, kMaxJsonEncodeDepth, "42"},
        {Way::ToNumber, kMaxJsonEncodeDepth + 1, kRefused},
        {Way::ToNumber, 0, kRefused},
        {Way::GameText, kMaxJsonEncodeDepth, "end"},
        {Way::GameText, kMaxJsonEncodeDepth + 1, kRefused},
        {Way::GameText, 0, kRefused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("way " + std::to_string(static_cast<int>(row.way)) + ", chain of " +
                     std::to_string(row.length));
        s_way = row.way;
        s_endless = row.length == 0;
        s_calls = 0;
        QXObjectBase* top = Nested::Make();
        QXObjectBase* o = top;
        for (int i = 1; i < row.length; ++i) {
            QXObjectBase* next = Nested::Make();
            o->Add("next", next, 6);
            o = next;
        }
        RValue topValue = ObjectValue(top);
        RValue out = Nested::Convert(topValue, true);
        std::string got;
        if (KIND_RValue(&g_exceptionVar) == VALUE_OBJECT) {
            // The error's own values: its prototype chain is not set up here.
            const RValue* name = g_exceptionVar.pObj->FindValue("name");
            const RValue* message = g_exceptionVar.pObj->FindValue("message");
            got = (name != nullptr ? Text(*name) : "?") + ": " + (message != nullptr ? Text(*message) : "?");
        } else {
            got = row.way == Way::ToNumber ? std::to_string(static_cast<int>(out.val)) : Text(out);
        }
        EXPECT_EQ(got, row.expected);
        // The methods ran at every level up to the limit, and no deeper.
        EXPECT_EQ(s_calls, kMaxJsonEncodeDepth);
        FREE_RValue(&out);
        test_support::ThrownExceptions::Clear();
    }
}

TEST_F(Conversion, ToObjectMakesWrappers)
{
    QXObjectBase* numberPrototype = JS_NewOrdinaryObject(nullptr);
    QXObjectBase* booleanPrototype = JS_NewOrdinaryObject(nullptr);
    JS_Standard_Builtin_Number_Prototype = numberPrototype;
    JS_Standard_Builtin_Boolean_Prototype = booleanPrototype;

    // The int32 5: a Number wrapper holding the number 5.
    RValue five = Int32(5);
    RValue out = MakeStringValue("released");
    ASSERT_EQ(F_JS_ToObject(out, &five), 0);
    ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
    QXObjectBase* number = out.pObj;
    EXPECT_STREQ(number->m_className, "Number");
    EXPECT_EQ(number->m_pPrototype, numberPrototype);
    EXPECT_TRUE(number->IsExtensible());
    RValue primitive = Unset();
    JS_GetProperty(number, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(KIND_RValue(&primitive), VALUE_REAL);
    EXPECT_EQ(primitive.val, 5.0);
    EXPECT_EQ(primitive.flags, 0u);

    // true: a Boolean wrapper whose slot 0 holds an object that names the
    // wrapper as its constructor.
    RValue yes = Bool(true);
    ASSERT_EQ(F_JS_ToObject(out, &yes), 0);
    QXObjectBase* boolean = out.pObj;
    EXPECT_STREQ(boolean->m_className, "Boolean");
    EXPECT_EQ(boolean->m_pPrototype, booleanPrototype);
    JS_GetProperty(boolean, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(KIND_RValue(&primitive), VALUE_BOOL);
    EXPECT_EQ(primitive.val, 1.0);
    RValue* slot0 = boolean->InternalGetQXVarRef(0);
    ASSERT_EQ(KIND_RValue(slot0), VALUE_OBJECT);
    EXPECT_EQ(slot0->flags, 6u);
    RValue* constructor = slot0->pObj->FindValue("constructor");
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->pObj, boolean);
    EXPECT_EQ(constructor->flags, 6u);

    // An object is itself; undefined and null fail and leave out alone.
    RValue same = Unset();
    EXPECT_EQ(F_JS_ToObject(same, &out), 0);
    EXPECT_EQ(same.pObj, boolean);
    for (uint32_t kind : {VALUE_UNDEFINED, VALUE_NULL}) {
        RValue in = Kind(kind);
        RValue kept = MakeRealValue(2.0);
        EXPECT_EQ(F_JS_ToObject(kept, &in), 1);
        EXPECT_EQ(kept.val, 2.0);
    }
    EXPECT_TRUE(Errors().empty());
    RValue array = Kind(VALUE_ARRAY);
    EXPECT_EQ(F_JS_ToObject(same, &array), 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"unhandled type (2) for F_JS_ToObject"});
}

TEST_F(Conversion, WrapperConstructorsWithoutAndWithArguments)
{
    struct Row {
        RValue argument;
        int argc;
        double number;
    };
    RValue array = Kind(VALUE_ARRAY);
    const Row rows[] = {
        {Unset(), 0, 0.0}, {MakeRealValue(-2.5), 1, -2.5}, {Bool(true), 1, 1.0}, {array, 1, 0.0},
    };
    for (const Row& row : rows) {
        RValue argument = row.argument;
        RValue out = Unset();
        JS_Number_Constructor(out, nullptr, nullptr, row.argc, &argument);
        RValue primitive = Unset();
        JS_GetProperty(out.pObj, &primitive, "[[PrimitiveValue]]");
        EXPECT_EQ(primitive.val, row.number);
    }
    RValue out = Unset();
    F_JSBooleanConstruct(out, nullptr, nullptr, 0, nullptr);
    RValue primitive = Unset();
    JS_GetProperty(out.pObj, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(primitive.val, 0.0);
    JS_String(out, nullptr, nullptr, 0, nullptr);
    JS_GetProperty(out.pObj, &primitive, "length");
    EXPECT_EQ(primitive.val, 0.0);
    JS_GetProperty(out.pObj, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(Text(primitive), "");
    FREE_RValue(&primitive);
}

// new String(v) of an object that gives no text throws a TypeError and
// leaves the wrapper half-built in its result.
TEST_F(Conversion, StringWrapperOfAnObjectWithoutTextThrows)
{
    g_toString = {Answer::Object, nullptr, 0};
    g_valueOf = {Answer::Object, nullptr, 0};
    RValue object = ObjectValue(ObjectWithMethods());
    RValue out = Unset();
    JS_String(out, nullptr, nullptr, 1, &object);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
    EXPECT_STREQ(out.pObj->m_className, "String");
    RValue length = Unset();
    JS_GetProperty(out.pObj, &length, "length");
    EXPECT_EQ(KIND_RValue(&length), VALUE_UNSET);
}

// "a", "é" (two bytes of UTF-8) and "b": three UTF-16 units, read back as
// the index properties 0, 1 and 2; a character above U+FFFF is two units.
TEST_F(Conversion, StringWrapperReadsItsCharactersAsIndexProperties)
{
    QXObjectBase* stringPrototype = JS_NewOrdinaryObject(nullptr);
    JS_Standard_Builtin_String_Prototype = stringPrototype;
    RValue text = MakeStringValue("a\xC3\xA9" "b");
    RValue out = Unset();
    JS_String(out, nullptr, nullptr, 1, &text);
    FREE_RValue(&text);
    ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
    QXObjectBase* wrapper = out.pObj;
    EXPECT_STREQ(wrapper->m_className, "String");
    EXPECT_EQ(wrapper->m_pPrototype, stringPrototype);
    EXPECT_EQ(wrapper->m_getOwnProperty, JS_String_GetOwnProperty);

    struct Row {
        const char* name;
        uint32_t kind;
        const char* text;
        uint32_t flags;
    };
    const Row rows[] = {
        {"0", VALUE_STRING, "a", 1},
        {"1", VALUE_STRING, "\xC3\xA9", 1},
        {"2", VALUE_STRING, "b", 1},
        {"3", VALUE_UNDEFINED, nullptr, 0},
        {"2147483648", VALUE_UNDEFINED, nullptr, 0},
        {"4294967296", VALUE_UNSET, nullptr, 0},
        {"01", VALUE_UNSET, nullptr, 0},
        {"-1", VALUE_UNSET, nullptr, 0},
        {"1.0", VALUE_UNSET, nullptr, 0},
        {"x", VALUE_UNSET, nullptr, 0},
        {"[[PrimitiveValue]]", VALUE_STRING, "a\xC3\xA9" "b", 0},
    };
    for (const Row& row : rows) {
        RValue property = Unset();
        JS_GetProperty(wrapper, &property, row.name);
        EXPECT_EQ(KIND_RValue(&property), row.kind) << row.name;
        if (row.text != nullptr) {
            EXPECT_EQ(Text(property), row.text) << row.name;
        }
        EXPECT_EQ(property.flags, row.flags) << row.name;
        FREE_RValue(&property);
    }
    RValue length = Unset();
    JS_GetProperty(wrapper, &length, "length");
    EXPECT_EQ(length.val, 3.0);
    // The index names are own properties, enumerable, undefined in storage.
    for (const char* name : {"0", "1", "2"}) {
        RValue* own = wrapper->FindValue(name);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(KIND_RValue(own), VALUE_UNDEFINED);
        EXPECT_EQ(own->flags, 7u);
    }
    RValue* units = wrapper->FindValue("[[PrimitiveValue_UTF16]]");
    ASSERT_EQ(KIND_RValue(units), VALUE_PTR);
    EXPECT_EQ(units->flags, static_cast<uint32_t>(RVALUE_FLAG_OWNED));

    // U+1F600 is a surrogate pair; each half alone is its three-byte form.
    RValue astral = MakeStringValue("\xF0\x9F\x98\x80");
    JS_String(out, nullptr, nullptr, 1, &astral);
    FREE_RValue(&astral);
    JS_GetProperty(out.pObj, &length, "length");
    EXPECT_EQ(length.val, 2.0);
    RValue half = Unset();
    JS_GetProperty(out.pObj, &half, "0");
    EXPECT_EQ(Text(half), "\xED\xA0\xBD");
    JS_GetProperty(out.pObj, &half, "1");
    EXPECT_EQ(Text(half), "\xED\xB8\x80");
    FREE_RValue(&half);
}

// A 256 KB text: the first wrapper names all its indexes (each name new to
// the name tables), a second one finds them named. Both read their length and
// characters; the naming grows linearly with the text, so the test finishes
// at once.
TEST_F(Conversion, StringWrapperOfALongTextHasItsLengthAndCharacters)
{
    JS_Standard_Builtin_String_Prototype = JS_NewOrdinaryObject(nullptr);
    constexpr int kLength = 256 * 1024;
    std::string source(kLength, 'a');
    for (int i = 0; i < kLength; ++i) source[i] = static_cast<char>('a' + i % 26);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first wrapper" : "second wrapper");
        RValue text = MakeStringValue(source.c_str());
        RValue out = Unset();
        ASSERT_EQ(F_JS_ToObject(out, &text), 0);
        FREE_RValue(&text);
        ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
        RValue length = Unset();
        JS_GetProperty(out.pObj, &length, "length");
        EXPECT_EQ(length.val, static_cast<double>(kLength));
        for (int index : {0, 1, 25, 26, 131071, kLength - 1}) {
            RValue character = Unset();
            JS_GetProperty(out.pObj, &character, std::to_string(index).c_str());
            EXPECT_EQ(Text(character), std::string(1, static_cast<char>('a' + index % 26))) << index;
            FREE_RValue(&character);
        }
        RValue beyond = Unset();
        JS_GetProperty(out.pObj, &beyond, std::to_string(kLength).c_str());
        EXPECT_EQ(KIND_RValue(&beyond), VALUE_UNDEFINED);
        FREE_RValue(&out);
    }
}

TEST_F(Conversion, UTF16CopyJoinsPairsAndStopsAtTheEndOfText)
{
    struct Row {
        const char* utf8;
        std::vector<uint16_t> units;
        const char* back;  // ToUTF8 of all units
    };
    const Row rows[] = {
        {"", {}, ""},
        {"A\xC3\xA9\xE2\x82\xAC", {0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80!", {0xD83D, 0xDE00, 0x21}, "\xF0\x9F\x98\x80!"},
        // A sequence cut short by the end of the text ends there.
        {"x\xF0\x9F", {0x78, 0xD83C, 0xDC00}, "x\xF0\x9F\x80\x80"},
    };
    for (const Row& row : rows) {
        C_UTF16String units(row.utf8);
        ASSERT_EQ(units.count, static_cast<int32_t>(row.units.size())) << row.utf8;
        for (size_t i = 0; i < row.units.size(); ++i) EXPECT_EQ(units.units[i], row.units[i]) << row.utf8;
        RValue back = Unset();
        units.ToUTF8(back, 0, units.count);
        EXPECT_EQ(Text(back), row.back);
        units.ToUTF8(back, 1, 0);
        EXPECT_EQ(Text(back), "");
        FREE_RValue(&back);
    }
    // A high surrogate followed by a non-surrogate is dropped.
    C_UTF16String units("\xF0\x9F\x98\x80" "b");
    RValue back = Unset();
    units.units[1] = 0x62;
    units.ToUTF8(back, 0, 3);
    EXPECT_EQ(Text(back), "bb");
    FREE_RValue(&back);
}

TEST_F(Conversion, ToIntegerRadixDigitsAndInfinityTest)
{
    struct Row {
        double in;
        double integer;
    };
    const double inf = HUGE_VAL;
    const Row rows[] = {{std::nan(""), 0.0}, {-0.0, -0.0}, {inf, inf}, {-inf, -inf}, {-1.5, -1.0}, {2.7, 2.0}};
    for (const Row& row : rows) {
        RValue in = MakeRealValue(row.in);
        const double integer = F_JS_ToInteger(in);
        EXPECT_EQ(integer, row.integer);
        EXPECT_EQ(std::signbit(integer), std::signbit(row.integer));
    }
    RValue text = MakeStringValue("-7.9");
    EXPECT_EQ(F_JS_ToInteger(text), -7.0);
    FREE_RValue(&text);

    EXPECT_EQ(getRadixChar('9', 10), 9);
    EXPECT_EQ(getRadixChar('a', 10), -1);
    EXPECT_EQ(getRadixChar('z', 36), 35);
    EXPECT_EQ(getRadixChar('Z', 36), 35);
    EXPECT_EQ(getRadixChar('f', 16), 15);
    EXPECT_EQ(getRadixChar('2', 2), -1);
    EXPECT_EQ(getRadixChar('0', 37), -1);
    EXPECT_TRUE(isValidRadixChar('B', 12));
    EXPECT_FALSE(isValidRadixChar('-', 36));

    for (double d : {inf, -inf, std::nan("")}) {
        RValue v = MakeRealValue(d);
        EXPECT_TRUE(qxisinf(v)) << d;
    }
    RValue big = MakeRealValue(1.7976931348623157e308);
    EXPECT_FALSE(qxisinf(big));
}

TEST_F(Conversion, TypeofResolvedThroughTheFunctionTable)
{
    FINALIZE_Code_Function();
    InitJavaScriptFunctions();
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("@@typeof@@", &id));
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argCount = -1, flag = -1;
    Code_Function_GET_the_function(id, &name, &routine, &argCount, &flag);
    EXPECT_EQ(argCount, 1);
    ASSERT_NE(routine, nullptr);

    RValue function = Unset();
    JS_NewBuiltinFunction(&function, ToStringBody, 0);
    struct Row {
        RValue in;
        const char* type;
    };
    const Row rows[] = {
        {MakeRealValue(1.0), "number"},
        {Int32(1), "number"},
        {Kind(VALUE_INT64, 1), "number"},
        {Kind(VALUE_STRING), "string"},
        {Kind(VALUE_UNDEFINED), "undefined"},
        {Kind(VALUE_UNSET), "undefined"},
        {function, "function"},
        {ObjectValue(JS_NewOrdinaryObject(nullptr)), "object"},
        {Kind(VALUE_OBJECT), "object"},
        {Kind(VALUE_NULL), "object"},
        {Bool(false), "boolean"},
        {Kind(VALUE_ARRAY), "[[unknown]]"},
        {Kind(VALUE_PTR), "[[unknown]]"},
    };
    for (const Row& row : rows) {
        RValue in = row.in;
        RValue out = MakeRealValue(0.0);
        routine(out, nullptr, nullptr, 1, &in);
        EXPECT_EQ(Text(out), row.type) << KIND_RValue(&in);
        FREE_RValue(&out);
    }
    FINALIZE_Code_Function();
}

}  // namespace
