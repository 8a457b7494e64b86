// The Object constructor, the functions on it and the Object prototype's
// methods, each read from its object after the standard objects are set up
// and called as game code calls them (self the receiver). Expected values
// come from tests/object/gen/object_tables.inc, generated with Node.js.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code/js_setup.h"
#include "code/variable_names.h"
#include "console_lines.h"
#include "object/array_object.h"
#include "object/builtins_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "code/game_data.h"
#include "real_value.h"
#include "thrown_exceptions.h"
#include "../object/js_call_fixture.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "value/variable_count.h"
#include "value_makers.h"

namespace {

#include "../object/gen/object_tables.inc"

// A value that releases what it holds.
struct Held : QXRValue {
    // The kind is set before anything else touches the value, so a lookup can write into a fresh
    // Held and the end of its scope has a defined kind to act on.
    Held() { kind = VALUE_UNSET; }
    // Assigns only the RValue part. This lets the plain RValue that the call helpers return go
    // straight into a Held, as in Held r(Static(...)).
    explicit Held(const RValue& v) { *static_cast<RValue*>(this) = v; }
};

RValue Num(double d) { return Real(d); }
RValue Str(const char* text) { return MakeStringValue(text); }
RValue Obj(QXObjectBase* obj) { return test_support::ObjectValue(obj); }
RValue Undef() { return test_support::Undefined(); }
using test_support::Bool;
using test_support::Null;

// Gives "" for another kind and for a string without text, so strcmp and EXPECT_STREQ get a real
// pointer and a wrong kind shows as a mismatch. The text belongs to the string in v, so use it
// while v still holds that string.
const char* Text(const RValue& v)
{
    if (KIND_RValue(&v) != VALUE_STRING || v.pRefString == nullptr || v.pRefString->get() == nullptr) return "";
    return v.pRefString->get();
}

// The getter used for accessor properties. Reading such a property must give 1, which is how the
// tests know that the getter ran.
void ReturnOne(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The result slot may already hold a value, so that is released before it is overwritten.
    FREE_RValue(&result);
    result = Num(1);
}

// Runs each test against freshly built standard objects. The helpers leave a throw pending after a
// call, so a test that expects one must take it with TakeThrow before it makes the next call.
class JsObjectBuiltinsTest : public ::testing::Test {
protected:
    test_support::ThrownExceptions m_thrown;
    int m_savedInstanceVariables = 0;
    bool m_savedSubFunctions = false;

    void SetUp() override
    {
        // Objects need slots for the property-name listing to see them.
        m_savedInstanceVariables = g_nInstanceVariables;
        // Both globals are changed before the names and the standard objects are set up, so that
        // the set-up runs under the same settings as the test body.
        g_nInstanceVariables = 16;
        // Property names come from the tables by scope, as in games that use
        // objects.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        js_call::NameGameVariables();
        js_call::BuildStandardObjects();
    }
    void TearDown() override
    {
        // The standard objects are released while the settings they were built under still hold.
        // The globals are restored after that, since they outlive the fixture and other tests in
        // the process read them.
        js_call::ReleaseStandardObjects();
        g_nInstanceVariables = m_savedInstanceVariables;
        g_subFunctionsOption = m_savedSubFunctions;
    }

    // Reads the constructor from s_JSObject, the same value that ObjectCalled calls and ObjectNew
    // passes on. It has to be read after SetUp has built the standard objects.
    static QXObjectBase* ObjectCtor() { return s_JSObject.pObj; }
    // Looks the object up by name on the global object, as a script would. A value of another kind
    // records a failure and gives nullptr. The local Held ends on return, so the caller gets a
    // pointer and no hold on the object.
    static QXObjectBase* GlobalObject(const char* name)
    {
        Held v;
        F_JS_Object_Get(g_pGlobal, &v, name);
        EXPECT_EQ(KIND_RValue(&v), VALUE_OBJECT) << name;
        return KIND_RValue(&v) == VALUE_OBJECT ? v.pObj : nullptr;
    }

    // owner.method called with self as this; the arguments are released.
    static RValue Call(QXObjectBase* owner, const char* method, QXObjectBase* self, std::vector<RValue> args)
    {
        Held fn;
        F_JS_Object_Get(owner, &fn, method);
        // Starts as undefined, so a method that throws before writing a result leaves undefined
        // behind. The bad-argument test relies on this.
        RValue result = Undef();
        EXPECT_TRUE(JS_IsCallable(fn)) << method;
        Call_RValue(self, &result, &fn, static_cast<int>(args.size()), args.data());
        // The vector holds plain RValues, which do not release themselves. Callers therefore build
        // new arguments for each call and do not use a string again after passing it in.
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // Object.name(args...).
    static RValue Static(const char* name, std::vector<RValue> args)
    {
        // The constructor is both the owner and the receiver, as it is in a script's
        // Object.keys(x).
        return Call(ObjectCtor(), name, ObjectCtor(), std::move(args));
    }
    // Object.prototype.name.call(self, args...).
    static RValue Method(QXObjectBase* self, const char* name, std::vector<RValue> args)
    {
        // The lookup goes to the Object prototype even if self has its own property of that name,
        // so the built-in is what runs.
        return Call(g_QXJSStandardBuiltInObjectPrototype, name, self, std::move(args));
    }
    // Object(args...) and new Object(args...).
    static RValue ObjectCalled(std::vector<RValue> args)
    {
        // A call without a receiver, which is what separates Object(x) from a method call on some
        // object.
        RValue result = Undef();
        Call_RValue(nullptr, &result, &s_JSObject, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    static RValue ObjectNew(std::vector<RValue> args)
    {
        // F_JSNew takes the constructor as its first argument and the constructor's own arguments
        // after it. For new Object(5) the list is {s_JSObject, 5} and the count passed is 2.
        args.insert(args.begin(), s_JSObject);
        RValue result = Undef();
        F_JSNew(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }
    // Goes through Object() itself, so a fault in the called form also shows up in the tests that
    // only need an empty object.
    static QXObjectBase* NewPlain()
    {
        RValue v = ObjectCalled({});
        EXPECT_EQ(KIND_RValue(&v), VALUE_OBJECT);
        return v.pObj;
    }
    // An object literal through the @@NewObject@@ body: name, value, ...
    static QXObjectBase* Literal(std::vector<RValue> pairs)
    {
        // The list is flat and must have an even length: {a: 1, b: 2} is passed as four values,
        // "a", 1, "b", 2.
        RValue result = Undef();
        F_JSNewObject(result, nullptr, nullptr, static_cast<int>(pairs.size()), pairs.data());
        for (RValue& a : pairs) FREE_RValue(&a);
        return result.pObj;
    }
    // A descriptor object holding the given fields.
    static QXObjectBase* DescriptorObject(const Attributes& a)
    {
        // Only fields that are asked for are added, because defineProperty treats a missing field
        // differently from a false one. On a new property a missing bit counts as false; on an
        // existing one it leaves the attribute as it was.
        std::vector<RValue> pairs;
        if (a.hasValue) {
            pairs.push_back(Str("value"));
            pairs.push_back(Num(a.value));
        }
        const std::pair<const char*, int> bits[] = {
            {"writable", a.writable}, {"enumerable", a.enumerable}, {"configurable", a.configurable}};
        for (const auto& [name, bit] : bits) {
            // A bit has three states: below 0 leaves the field out, 1 is true and 0 is false. With
            // writable 1, enumerable -1 and configurable 0 the object gets writable: true and
            // configurable: false, and no enumerable field.
            if (bit < 0) continue;
            pairs.push_back(Str(name));
            pairs.push_back(Bool(bit == 1));
        }
        // 0 leaves get out and 1 gives a getter that returns 1. Any other number adds a get field
        // that holds undefined, which is still a present field.
        if (a.get != 0) {
            pairs.push_back(Str("get"));
            pairs.push_back(a.get == 1 ? Obj(JS_NewBuiltinFunction(nullptr, ReturnOne, 0)) : Undef());
        }
        return Literal(std::move(pairs));
    }
    // Object.defineProperty(obj, name, a); true when it threw "NoMessage".
    static bool Define(QXObjectBase* obj, const char* name, const Attributes& a)
    {
        // The result is held before the throw is looked at, so it is released on both paths. If
        // another error was thrown, TakeThrow records a failure and returns false, and the checks
        // on the result follow.
        Held r(Static("defineProperty", {Obj(obj), Str(name), Obj(DescriptorObject(a))}));
        if (TakeThrow("TypeError", "NoMessage")) return true;
        EXPECT_EQ(KIND_RValue(&r), VALUE_OBJECT);
        // defineProperty must hand back the very object it was given, not a copy.
        EXPECT_EQ(r.pObj, obj);
        return false;
    }

    // A plain copy of a descriptor's fields for comparing with a table row. For an absent property
    // all fields keep these defaults, and for an accessor value and writable stay 0 and false.
    struct Descriptor {
        bool present = false, accessor = false;
        double value = 0;
        bool writable = false, enumerable = false, configurable = false;
    };
    static bool BoolField(QXObjectBase* desc, const char* name)
    {
        Held v;
        F_JS_Object_Get(desc, &v, name);
        // A missing field would not read as a Bool, so this also checks that the descriptor has
        // the field at all.
        EXPECT_EQ(KIND_RValue(&v), VALUE_BOOL) << name;
        return v.val != 0;
    }
    // Object.getOwnPropertyDescriptor(obj, name), read back field by field.
    static Descriptor DescriptorOf(QXObjectBase* obj, const char* name)
    {
        Descriptor d;
        Held r(Static("getOwnPropertyDescriptor", {Obj(obj), Str(name)}));
        // Any result that is not an object counts as an absent property, so present stays false
        // and the caller's check reports it.
        if (KIND_RValue(&r) != VALUE_OBJECT) return d;
        d.present = true;
        QXObjectBase* desc = r.pObj;
        // The presence of get decides, not its value, so an accessor whose getter is undefined
        // still counts as an accessor.
        d.accessor = JS_HasProperty(desc, "get");
        if (!d.accessor) {
            Held v;
            F_JS_Object_Get(desc, &v, "value");
            // The tables compare numbers, so a value of any other kind, such as undefined, reads
            // as 0.
            d.value = KIND_RValue(&v) == VALUE_REAL ? v.val : 0;
            d.writable = BoolField(desc, "writable");
        }
        d.enumerable = BoolField(desc, "enumerable");
        d.configurable = BoolField(desc, "configurable");
        return d;
    }

    // True when an error of that class with that message was thrown; the
    // throw is then cleared.
    static bool TakeThrow(const char* className, const char* message)
    {
        // No pending throw is not recorded as a failure here; the caller decides whether that was
        // expected. Define uses this to tell a refusal from a success.
        if (!g_fThrownExceptionUnwinding) return false;
        bool match = false;
        // A thrown value that is not an object has no message or name to read, so it cannot match
        // and the result stays false.
        if (KIND_RValue(&g_exceptionVar) == VALUE_OBJECT) {
            QXObjectBase* error = g_exceptionVar.pObj;
            Held text;
            F_JS_Object_Get(error, &text, "message");
            Held name;
            F_JS_Object_Get(error, &name, "name");
            match = std::strcmp(Text(text), message) == 0 && std::strcmp(Text(name), className) == 0;
            // Reports the error that really came, since the caller only sees false and the throw
            // is about to be cleared.
            EXPECT_TRUE(match) << Text(name) << ": " << Text(text);
        }
        // Cleared on a mismatch too, so that one wrong error does not carry over into the next
        // table row.
        test_support::ThrownExceptions::Clear();
        return match;
    }

    // The elements of an Array object as texts, joined with commas; sorted
    // first when asked.
    static std::string Elements(const RValue& array, bool sorted)
    {
        // Records the failure and returns "?" instead of stopping, because a fatal gtest assertion
        // cannot be used in a function that returns a string.
        EXPECT_EQ(KIND_RValue(&array), VALUE_OBJECT);
        if (KIND_RValue(&array) != VALUE_OBJECT) return "?";
        QXObjectBase* store = JS_ElementStore(array.pObj);
        std::vector<std::string> texts;
        // An array without an element store gives an empty string, the same as one with no
        // elements. That is what an object without names is compared with.
        for (uint32_t i = 0; store != nullptr && i < store->m_slotCount; ++i) {
            const RValue* e = JS_SlotValue(store, static_cast<int>(i));
            EXPECT_EQ(e->flags, 7u);
            texts.emplace_back(Text(*e));
        }
        // Sorting takes the listing order out of the comparison: "b" then "a" becomes "a,b".
        // Callers that check the order pass false.
        if (sorted) std::sort(texts.begin(), texts.end());
        std::string joined;
        for (const std::string& t : texts) joined += (joined.empty() ? "" : ",") + t;
        return joined;
    }
};

TEST_F(JsObjectBuiltinsTest, ToStringNamesTheReceiversClass)
{
    // Turns the table's receiver text into an object. A new receiver in the table needs a branch
    // here, or the row fails with "no receiver".
    const auto receiver = [](const std::string& name) -> QXObjectBase* {
        if (name == "Object()") return NewPlain();
        if (name == "new Array") {
            RValue a = Undef();
            F_JSNewArray(a, nullptr, nullptr, 0, nullptr);
            return a.pObj;
        }
        if (name == "Object.prototype") return g_QXJSStandardBuiltInObjectPrototype;
        if (name == "Array.prototype") return JS_Standard_Builtin_Array_Prototype;
        if (name == "Math" || name == "JSON" || name == "Object") return GlobalObject(name.c_str());
        if (name == "Object(5)") return ObjectCalled({Num(5)}).pObj;
        if (name == "Object(true)") return ObjectCalled({Bool(true)}).pObj;
        if (name == "Object.create(null)") return Static("create", {Null()}).pObj;
        ADD_FAILURE() << "no receiver " << name;
        return nullptr;
    };
    for (const ToStringRow& row : kToStringRows) {
        SCOPED_TRACE(row.receiver);
        Held text(Method(receiver(row.receiver), "toString", {}));
        EXPECT_STREQ(Text(text), row.text);
    }
}

TEST_F(JsObjectBuiltinsTest, ToLocaleStringCallsTheReceiversToString)
{
    Held plain(Method(NewPlain(), "toLocaleString", {}));
    EXPECT_STREQ(Text(plain), "[object Object]");
    // An own toString runs with the receiver as this.
    QXObjectBase* own = Literal({Str("toString"), Obj(JS_NewBuiltinFunction(nullptr, F_JSThis, 0))});
    Held self(Method(own, "toLocaleString", {}));
    ASSERT_EQ(KIND_RValue(&self), VALUE_OBJECT);
    // The result is the receiver object itself, so toLocaleString passes on what toString returned
    // without turning it into text.
    EXPECT_EQ(self.pObj, own);
    // No toString, or one that is no function: a TypeError.
    QXObjectBase* noToString = Static("create", {Null()}).pObj;
    Held r(Method(noToString, "toLocaleString", {}));
    EXPECT_TRUE(TakeThrow("TypeError", "NoMessage"));
    QXObjectBase* numberToString = Literal({Str("toString"), Num(5)});
    Held n(Method(numberToString, "toLocaleString", {}));
    EXPECT_TRUE(TakeThrow("TypeError", "NoMessage"));
}

TEST_F(JsObjectBuiltinsTest, ObjectCalledAndConstructedConvertsItsArgument)
{
    for (const ConvertRow& row : kConvertRows) {
        SCOPED_TRACE(row.argument);
        QXObjectBase* given = NewPlain();
        // A function rather than a list, because each call releases its arguments. The called and
        // the constructed form each get their own list, and both lists hold the same given object
        // where the row asks for it.
        const auto args = [&]() -> std::vector<RValue> {
            const std::string a = row.argument;
            if (a == "-") return {};
            if (a == "undefined") return {Undef()};
            if (a == "null") return {Null()};
            if (a == "5") return {Num(5)};
            if (a == "\"s\"") return {Str("s")};
            if (a == "true") return {Bool(true)};
            // Any argument text not matched above means the given object.
            return {Obj(given)};
        };
        Held called(ObjectCalled(args()));
        Held made(ObjectNew(args()));
        ASSERT_EQ(KIND_RValue(&called), VALUE_OBJECT);
        ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
        EXPECT_STREQ(called.pObj->m_className, row.callClass);
        EXPECT_STREQ(made.pObj->m_className, row.newClass);
        // Only an object argument can come back as itself. For a row such as 5 the given object is
        // not passed at all, so the two must differ.
        EXPECT_EQ(called.pObj == given, row.same);
        EXPECT_EQ(made.pObj == given, row.same);
        EXPECT_FALSE(g_fThrownExceptionUnwinding);
    }
    // A new object has the Object prototype and is extensible.
    QXObjectBase* plain = NewPlain();
    EXPECT_EQ(plain->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_TRUE(plain->IsExtensible());
}

TEST_F(JsObjectBuiltinsTest, DefinePropertyThenGetOwnPropertyDescriptor)
{
    for (const DescriptorRow& row : kDescriptorRows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - kDescriptorRows));
        QXObjectBase* obj = NewPlain();
        // The first definition on an empty object has to succeed, since the descriptor read below
        // would otherwise describe nothing.
        ASSERT_FALSE(Define(obj, "p", row.define));
        const Descriptor d = DescriptorOf(obj, "p");
        EXPECT_EQ(d.present, row.present);
        EXPECT_EQ(d.accessor, row.accessor);
        EXPECT_EQ(d.value, row.value);
        EXPECT_EQ(d.writable, row.writable);
        EXPECT_EQ(d.enumerable, row.enumerable);
        EXPECT_EQ(d.configurable, row.configurable);
    }
    // An absent property has no descriptor.
    Held none(Static("getOwnPropertyDescriptor", {Obj(NewPlain()), Str("missing")}));
    EXPECT_EQ(KIND_RValue(&none), VALUE_UNDEFINED);
}

TEST_F(JsObjectBuiltinsTest, RedefiningAFixedPropertyIsRefusedWithATypeError)
{
    for (const RedefineRow& row : kRedefineRows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - kRedefineRows));
        QXObjectBase* obj = NewPlain();
        // The first definition sets the state that the second one is tried against, so a failure
        // here ends the test.
        ASSERT_FALSE(Define(obj, "p", row.first));
        EXPECT_EQ(Define(obj, "p", row.second), row.throws);
        // Read after the second attempt whether or not it threw, so the row also fixes what a
        // refused change leaves behind.
        const Descriptor d = DescriptorOf(obj, "p");
        EXPECT_EQ(d.present, row.present);
        EXPECT_EQ(d.value, row.value);
        EXPECT_EQ(d.writable, row.writable);
        EXPECT_EQ(d.enumerable, row.enumerable);
        EXPECT_EQ(d.configurable, row.configurable);
    }
}

TEST_F(JsObjectBuiltinsTest, SealFreezeAndPreventExtensionsWithDataAndAccessorProperties)
{
    for (const IntegrityRow& row : kIntegrityRows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - kIntegrityRows) << " " << row.operation);
        QXObjectBase* obj = NewPlain();
        ASSERT_FALSE(Define(obj, "a", row.a));
        ASSERT_FALSE(Define(obj, "b", row.b));
        // A "none" row skips the operation, so the three questions are answered from the property
        // attributes and extensibility alone. In the other rows the text is the name of the
        // function to call.
        if (std::strcmp(row.operation, "none") != 0) {
            Held r(Static(row.operation, {Obj(obj)}));
            EXPECT_FALSE(g_fThrownExceptionUnwinding);
            ASSERT_EQ(KIND_RValue(&r), VALUE_OBJECT);
            EXPECT_EQ(r.pObj, obj);
        }
        const struct {
            const char* name;
            bool expected;
        } answers[] = {{"isExtensible", row.extensible}, {"isSealed", row.sealed}, {"isFrozen", row.frozen}};
        for (const auto& answer : answers) {
            Held r(Static(answer.name, {Obj(obj)}));
            ASSERT_EQ(KIND_RValue(&r), VALUE_BOOL) << answer.name;
            EXPECT_EQ(r.val != 0, answer.expected) << answer.name;
        }
        // Only a is read back. Property b takes part through the isSealed and isFrozen answers,
        // which depend on every property of the object.
        const Descriptor a = DescriptorOf(obj, "a");
        EXPECT_EQ(a.writable, row.aWritable);
        EXPECT_EQ(a.configurable, row.aConfigurable);
        // A frozen accessor still runs its getter.
        if (a.accessor) {
            Held v;
            F_JS_Object_Get(obj, &v, "a");
            EXPECT_EQ(v.val, 1);
        }
    }
}

TEST_F(JsObjectBuiltinsTest, AFrozenObjectRefusesNewAndChangedProperties)
{
    QXObjectBase* obj = Literal({Str("a"), Num(1)});
    Held frozen(Static("freeze", {Obj(obj)}));
    // A number holds nothing that needs releasing, so the same value can serve both writes.
    RValue two = Num(2);
    JS_Object_Put(obj, &two, "a", false);
    // The two writes cover both sides of freezing: a exists and must keep 1, while b is new and
    // must not appear.
    JS_Object_Put(obj, &two, "b", false);
    Held a;
    F_JS_Object_Get(obj, &a, "a");
    EXPECT_EQ(a.val, 1);
    EXPECT_FALSE(JS_HasProperty(obj, "b"));
    // defineProperty on it throws.
    EXPECT_TRUE(Define(obj, "b", Attributes{true, 1, 1, 1, 1, 0}));
}

TEST_F(JsObjectBuiltinsTest, HasOwnPropertyGivesABoolAndPropertyIsEnumerableANumber)
{
    QXObjectBase* proto = Literal({Str("inherited"), Num(1)});
    // The name "inherited" can be reached from obj but sits on its prototype, which lets a row
    // tell own properties from inherited ones.
    QXObjectBase* obj = Static("create", {Obj(proto)}).pObj;
    RValue one = Num(1);
    JS_Object_Put(obj, &one, "a", false);
    // The -1 leaves enumerable out of the descriptor, so h becomes an own property that is not
    // enumerable.
    ASSERT_FALSE(Define(obj, "h", Attributes{true, 1, 1, -1, 1, 0}));
    RValue undefinedValue = Undef();
    // A property that holds undefined still exists, so the answer for u must come from the
    // property and not from its value.
    JS_Object_Put(obj, &undefinedValue, "u", false);
    for (const OwnRow& row : kOwnRows) {
        SCOPED_TRACE(row.name);
        Held own(Method(obj, "hasOwnProperty", {Str(row.name)}));
        ASSERT_EQ(KIND_RValue(&own), VALUE_BOOL);
        EXPECT_EQ(own.val != 0, row.own);
        Held enumerable(Method(obj, "propertyIsEnumerable", {Str(row.name)}));
        ASSERT_EQ(KIND_RValue(&enumerable), VALUE_REAL);
        EXPECT_EQ(enumerable.val, row.enumerable);
    }
    // A name that does not convert gives false and 0.
    QXObjectBase* noText = Static("create", {Null()}).pObj;
    Held own(Method(obj, "hasOwnProperty", {Obj(noText)}));
    EXPECT_EQ(KIND_RValue(&own), VALUE_BOOL);
    EXPECT_EQ(own.val, 0);
    // The failed conversion may leave a throw pending. The test makes no claim about it and only
    // clears it.
    test_support::ThrownExceptions::Clear();
}

TEST_F(JsObjectBuiltinsTest, IsPrototypeOfWalksTheChainAndGivesZeroForAPrimitive)
{
    QXObjectBase* parent = NewPlain();
    QXObjectBase* child = Static("create", {Obj(parent)}).pObj;
    QXObjectBase* grandchild = Static("create", {Obj(child)}).pObj;
    // The chain runs grandchild, child, parent, Object prototype, so the first case needs two
    // steps up. An object is not its own prototype, because the walk starts at the value's
    // prototype; hence false for parent with itself.
    const struct {
        QXObjectBase* self;
        QXObjectBase* value;
        bool expected;
    } cases[] = {
        {parent, grandchild, true},
        {g_QXJSStandardBuiltInObjectPrototype, grandchild, true},
        {grandchild, parent, false},
        {parent, parent, false},
    };
    for (const auto& c : cases) {
        Held r(Method(c.self, "isPrototypeOf", {Obj(c.value)}));
        ASSERT_EQ(KIND_RValue(&r), VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.expected);
    }
    Held primitive(Method(parent, "isPrototypeOf", {Num(5)}));
    // A primitive gives the number 0 and not the Bool false that an object off the chain gives, so
    // the kind is checked as well as the value.
    EXPECT_EQ(KIND_RValue(&primitive), VALUE_REAL);
    EXPECT_EQ(primitive.val, 0);

    Held self(Method(parent, "valueOf", {}));
    ASSERT_EQ(KIND_RValue(&self), VALUE_OBJECT);
    EXPECT_EQ(self.pObj, parent);
}

TEST_F(JsObjectBuiltinsTest, CreateAndGetPrototypeOf)
{
    QXObjectBase* p = Literal({Str("shared"), Num(1)});
    QXObjectBase* descA = DescriptorObject(Attributes{true, 7, 1, 1, 1, 0});
    // The second argument of create maps each property name to a descriptor object, not to the
    // value itself.
    QXObjectBase* props = Literal({Str("a"), Obj(descA)});
    Held made(Static("create", {Obj(p), Obj(props)}));
    ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_pPrototype, p);
    const Descriptor a = DescriptorOf(made.pObj, "a");
    EXPECT_TRUE(a.present);
    EXPECT_EQ(a.value, 7);
    // The property must land on the new object and leave the prototype it was given untouched.
    EXPECT_FALSE(DescriptorOf(p, "a").present);

    Held proto(Static("getPrototypeOf", {Obj(made.pObj)}));
    EXPECT_EQ(proto.pObj, p);
    Held none(Static("getPrototypeOf", {Static("create", {Null()})}));
    EXPECT_EQ(KIND_RValue(&none), VALUE_NULL);
    Held plain(Static("getPrototypeOf", {Obj(NewPlain())}));
    EXPECT_EQ(plain.pObj, g_QXJSStandardBuiltInObjectPrototype);
}

TEST_F(JsObjectBuiltinsTest, KeysAndGetOwnPropertyNamesListOwnNames)
{
    // The pairs {a, b} and {b, a} hold the same names added in opposite order. Each listing is
    // sorted before the comparison, so the rows fix which names appear and not their order.
    const auto make = [](const std::string& name) -> QXObjectBase* {
        if (name == "{a, b}") return Literal({Str("a"), Num(1), Str("b"), Num(2)});
        if (name == "{b, a}") return Literal({Str("b"), Num(2), Str("a"), Num(1)});
        if (name == "{a, hidden}") {
            QXObjectBase* obj = Literal({Str("a"), Num(1)});
            // All three bits are left out, so the property is not enumerable: getOwnPropertyNames
            // should list it and keys should not.
            Define(obj, "hidden", Attributes{true, 1, -1, -1, -1, 0});
            return obj;
        }
        if (name == "{}") return NewPlain();
        if (name == "create(proto)") return Static("create", {Obj(Literal({Str("inherited"), Num(1)}))}).pObj;
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    };
    for (const NamesRow& row : kNamesRows) {
        SCOPED_TRACE(row.object);
        QXObjectBase* obj = make(row.object);
        Held keys(Static("keys", {Obj(obj)}));
        EXPECT_EQ(Elements(keys, true), row.keys);
        Held names(Static("getOwnPropertyNames", {Obj(obj)}));
        EXPECT_EQ(Elements(names, true), row.names);
    }
    // An Array object lists its indices after its own names; "length" is
    // not enumerable.
    std::vector<RValue> items{Str("x"), Str("y")};
    RValue array = Undef();
    F_JSNewArray(array, nullptr, nullptr, 2, items.data());
    for (RValue& i : items) FREE_RValue(&i);
    Held keys(Static("keys", {array}));
    // Not sorted, as the indices must come out in ascending order.
    EXPECT_EQ(Elements(keys, false), "0,1");
    Held names(Static("getOwnPropertyNames", {array}));
    const std::string all = Elements(names, false);
    EXPECT_NE(all.find("length"), std::string::npos) << all;
    // Only the end is fixed, so other own names may come before it. For "length,0,1", which has 10
    // characters, the text from position 6 is ",0,1".
    EXPECT_EQ(all.substr(all.size() - 4), ",0,1") << all;
}

TEST_F(JsObjectBuiltinsTest, BadArgumentsThrowTypeErrorsWithTheirTexts)
{
    QXObjectBase* obj = NewPlain();
    QXObjectBase* noText = Static("create", {Null()}).pObj;
    const struct {
        const char* why;
        const char* name;
        // Arguments are built by a function because Static releases them and some hold objects
        // that can only be made after SetUp. The lambdas capture nothing, which lets them convert
        // to a plain function pointer, so the two objects come in as parameters.
        std::vector<RValue> (*args)(QXObjectBase* obj, QXObjectBase* noText);
        const char* message;
        bool resultStays = true;  // create gives its new object even so
    } cases[] = {
        {"no argument", "keys", [](QXObjectBase*, QXObjectBase*) { return std::vector<RValue>{}; }, "NoMessage"},
        {"a number for the object", "freeze", [](QXObjectBase*, QXObjectBase*) { return std::vector<RValue>{Num(5)}; },
         "NoMessage"},
        {"a text for the object", "getPrototypeOf",
         [](QXObjectBase*, QXObjectBase*) { return std::vector<RValue>{Str("s")}; }, "NoMessage"},
        {"no attributes", "defineProperty",
         [](QXObjectBase* o, QXObjectBase*) { return std::vector<RValue>{Obj(o), Str("p")}; }, "NoMessage"},
        {"a getter that is no function", "defineProperty",
         [](QXObjectBase* o, QXObjectBase*) {
             return std::vector<RValue>{Obj(o), Str("p"), Obj(Literal({Str("get"), Num(5)}))};
         },
         "NoMessage"},
        {"value and get together", "defineProperty",
         [](QXObjectBase* o, QXObjectBase*) {
             return std::vector<RValue>{
                 Obj(o), Str("p"),
                 Obj(Literal({Str("value"), Num(1), Str("get"), Obj(JS_NewBuiltinFunction(nullptr, ReturnOne, 0))}))};
         },
         "NoMessage"},
        {"a name without text", "getOwnPropertyDescriptor",
         [](QXObjectBase* o, QXObjectBase* n) { return std::vector<RValue>{Obj(o), Obj(n)}; },
         "Could not convert property name to a string"},
        {"a number for the prototype", "create",
         [](QXObjectBase*, QXObjectBase*) { return std::vector<RValue>{Num(5)}; }, "NoMessage"},
        {"undefined properties (node accepts them)", "create",
         [](QXObjectBase* o, QXObjectBase*) { return std::vector<RValue>{Obj(o), Undef()}; }, "NoMessage", false},
        {"null properties", "defineProperties",
         [](QXObjectBase* o, QXObjectBase*) { return std::vector<RValue>{Obj(o), Null()}; }, "NoMessage"},
        {"a descriptor that is no object", "defineProperties",
         [](QXObjectBase* o, QXObjectBase*) {
             return std::vector<RValue>{Obj(o), Obj(Literal({Str("p"), Num(5)}))};
         },
         "NoMessage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Held r(Static(c.name, c.args(obj, noText)));
        EXPECT_TRUE(TakeThrow("TypeError", c.message));
        if (c.resultStays) {
            // Undefined is what Call starts the result with, so this shows that the function threw
            // without giving a result.
            EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
        }
    }
    // All cases share obj, and several try to define p on it. None of the refused attempts may
    // leave the property behind.
    EXPECT_FALSE(JS_HasProperty(obj, "p"));
}

TEST_F(JsObjectBuiltinsTest, DefinePropertiesWithPrimitivePropertiesWritesAConsoleLineAndThrows)
{
    const struct {
        // A function, since the argument is released after the call and the string must be made
        // anew once the standard objects are up.
        RValue (*value)();
        const char* line;
    } cases[] = {
        {[] { return Num(5); }, "should be converting this to a Boolean or Number but they don't exist yet"},
        {[] { return Str("s"); }, "should be converting this to a String but they don't exist yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each case, made before the call, so a line written in an earlier case
        // cannot satisfy this one.
        runtime_test::ConsoleLines console;
        Held r(Static("defineProperties", {Obj(NewPlain()), c.value()}));
        EXPECT_TRUE(console.Contains(c.line)) << console.Text();
        EXPECT_TRUE(TakeThrow("TypeError", "NoMessage"));
    }
}

TEST_F(JsObjectBuiltinsTest, DefinePropertiesDefinesEveryDescribedName)
{
    QXObjectBase* obj = NewPlain();
    // One data property and one accessor in the same call. The descriptor for y holds nothing but
    // get, so its other attributes are left to their defaults.
    QXObjectBase* props = Literal({Str("x"), Obj(DescriptorObject(Attributes{true, 1, 1, 1, 1, 0})), Str("y"),
                                   Obj(DescriptorObject(Attributes{false, 0, -1, -1, -1, 1}))});
    Held r(Static("defineProperties", {Obj(obj), Obj(props)}));
    ASSERT_FALSE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(r.pObj, obj);
    const Descriptor x = DescriptorOf(obj, "x");
    EXPECT_EQ(x.value, 1);
    EXPECT_TRUE(x.writable && x.enumerable && x.configurable);
    EXPECT_TRUE(DescriptorOf(obj, "y").accessor);
    Held y;
    F_JS_Object_Get(obj, &y, "y");
    // The 1 comes from running the getter, as y has no value of its own.
    EXPECT_EQ(y.val, 1);
}

}  // namespace
