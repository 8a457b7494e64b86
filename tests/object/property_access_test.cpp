// Property access along prototype chains: [[Get]], [[HasProperty]],
// [[CanPut]] and [[Put]], descriptor objects in both directions, and the
// three kinds of accessor half (script, native, built-in variable).
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/array_object.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "real_value.h"
#include "value/make_value.h"

namespace {

using object_test::ObjectValue;
using object_test::SlotOf;

// Each test passes just the attributes it wants set, so a mask that leaves one out makes that
// attribute false: kEnumerable alone gives a property that is neither writable nor configurable.
constexpr uint32_t kEnumerable = RVALUE_FLAG_ENUMERABLE;
constexpr uint32_t kConfigurable = RVALUE_FLAG_CONFIGURABLE;
constexpr uint32_t kWritable = RVALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = kEnumerable | kConfigurable | kWritable;

// What the accessor halves of these tests saw.
struct Seen {
    // Compared with the object the test read or wrote, to tell the receiver from the prototype
    // that holds the accessor.
    QXObjectBase* self = nullptr;
    // Stays -1 until a half runs. The built-in variable halves have no argument count and store
    // their array index here instead.
    int argc = -1;
    double argument = 0;
    // Every recorder overwrites the whole struct, so each passes the old count plus one. The right
    // side is evaluated before the assignment, which keeps the total running.
    int calls = 0;
};
// Shared by all the halves below and cleared in SetUp, so a test can count calls from zero.
Seen g_seen;

// Returns a fixed 7, which differs from the 9 of RunScript, so the value read tells which kind of
// half ran.
void NativeGetter(RValue& result, CInstance* self, CInstance*, int argc, RValue*)
{
    g_seen = {reinterpret_cast<QXObjectBase*>(self), argc, 0, g_seen.calls + 1};
    result = Real(7);
}
void NativeSetter(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    // A call without arguments records 0 instead of reading past the end of args.
    g_seen = {reinterpret_cast<QXObjectBase*>(self), argc, argc > 0 ? args[0].val : 0, g_seen.calls + 1};
}

// A built-in variable held as a plain number, read and written through its
// accessor pair as the engine's own variables are.
double g_variable = 0;
bool VariableGetter(CInstance* self, int arrayIndex, RValue* value)
{
    // The array index goes into argc; a plain property read is expected to pass 0.
    g_seen = {reinterpret_cast<QXObjectBase*>(self), arrayIndex, 0, g_seen.calls + 1};
    *value = Real(g_variable);
    return true;
}
bool VariableSetter(CInstance* self, int arrayIndex, RValue* value)
{
    g_seen = {reinterpret_cast<QXObjectBase*>(self), arrayIndex, value->val, g_seen.calls + 1};
    // Changing the variable itself lets a later read through VariableGetter show the write: after
    // a put of 55 the next get gives 55.
    g_variable = value->val;
    return true;
}

// Stands in for the interpreter: a script half runs through this hook.
void RunScript(CScriptRef*, QXObjectBase* self, RValue* result, int argc, RValue* args)
{
    // Serves as getter and setter alike: a read arrives with argc 0 and records argument 0, a
    // write arrives with argc 1 and records the value put.
    g_seen = {self, argc, argc > 0 ? args[0].val : 0, g_seen.calls + 1};
    *result = Real(9);
}

class PropertyAccess : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the collector is off before anything here touches the
        // runtime.
        ObjectRuntimeTest::SetUp();
        // A game's own instance variables hold the first slot ids; Array and
        // function objects keep internal values under ids 0 and 1.
        SlotOf("first game variable");
        SlotOf("second game variable");
        g_seen = {};
        g_variable = 0;
        // The tests read this flag to learn whether a put threw, so one left set would look like a
        // refusal.
        g_fThrownExceptionUnwinding = false;
        // Saved for every test, though only some replace the hook, so that TearDown can restore it
        // without asking.
        m_savedExec = g_pfnExecScriptFunction;
    }
    // Undoes SetUp in reverse: the hook and the function table go first, and the base class then
    // frees the objects and the name tables.
    void TearDown() override
    {
        g_pfnExecScriptFunction = m_savedExec;
        g_fThrownExceptionUnwinding = false;
        FINALIZE_Code_Function();
        ObjectRuntimeTest::TearDown();
    }

    // The prototype is assigned outright, null included, so a chain holds just the objects a test
    // links and a lookup of an unknown name ends at the last of them.
    static QXObjectBase* NewObject(QXObjectBase* prototype = nullptr)
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        obj->m_pPrototype = prototype;
        return obj;
    }
    // Gives -1.0 for anything that is not a real, whether unset, undefined or an object. Stored
    // test values must therefore not be -1; a stored 0.0 is still told apart from a miss.
    static double Get(QXObjectBase* obj, const char* name)
    {
        QXRValue out;
        F_JS_Object_Get(obj, &out, name);
        return KIND_RValue(&out) == VALUE_REAL ? out.val : -1.0;
    }
    // Separates the cases that Get folds into -1.0, above all a missing property (unset) from one
    // that holds undefined.
    static uint32_t GetKind(QXObjectBase* obj, const char* name)
    {
        QXRValue out;
        F_JS_Object_Get(obj, &out, name);
        return KIND_RValue(&out);
    }
    // With throwFlag true a refused put raises an exception, seen in g_fThrownExceptionUnwinding;
    // with false it is dropped silently.
    static void Put(QXObjectBase* obj, const char* name, double value, bool throwFlag = true)
    {
        RValue v = Real(value);
        JS_Object_Put(obj, &v, name, throwFlag);
    }
    // A function object whose half is a built-in variable accessor.
    static CScriptRef* VariableFunction(bool (*accessor)(CInstance*, int, RValue*))
    {
        auto* fn = new CScriptRef(0, VALUE_UNSET);  // the object runtime owns it
        // The accessor is kept as a named pointer property. m_pScript and m_callCppBuiltin are not
        // set here, so this entry is what makes the function do something.
        fn->Add("[[Call_Cpp_Builtin]]", reinterpret_cast<void*>(accessor), 0);
        return fn;
    }
    // Takes the getter first, as a reader expects, and swaps the pair for F_JSNewProperty, which
    // wants the setter first. A null half is passed as unset.
    static QXObjectBase* AccessorOf(QXObjectBase* getter, QXObjectBase* setter)
    {
        RValue args[2] = {setter != nullptr ? ObjectValue(setter) : MakeUnsetValue(),
                          getter != nullptr ? ObjectValue(getter) : MakeUnsetValue()};
        RValue result = MakeUnsetValue();
        F_JSNewProperty(result, nullptr, nullptr, 2, args);
        return result.pObj;
    }

    void (*m_savedExec)(CScriptRef*, QXObjectBase*, RValue*, int, RValue*) = nullptr;
};

// Lookup stops at the nearest object that has the name, and an own property holding undefined
// counts as having it.
TEST_F(PropertyAccess, GetFollowsThePrototypeChain)
{
    QXObjectBase* root = NewObject();
    QXObjectBase* middle = NewObject(root);
    QXObjectBase* leaf = NewObject(middle);
    // Two steps up from leaf. The value 0.0 proves it was found, because Get would answer -1.0 for
    // a miss.
    root->Add("depth", 0.0, kAll);
    root->Add("shadowed", 0.0, kAll);
    middle->Add("shadowed", 1.0, kAll);
    RValue undefined;
    SET_Undefined(&undefined);
    // An own undefined has to stay distinct from no property at all: "hollow" reads as undefined,
    // "missing" as unset.
    leaf->Add("hollow", undefined, kAll);

    EXPECT_EQ(Get(leaf, "depth"), 0.0);
    EXPECT_EQ(Get(leaf, "shadowed"), 1.0);
    EXPECT_EQ(GetKind(leaf, "missing"), VALUE_UNSET);
    EXPECT_EQ(GetKind(leaf, "hollow"), VALUE_UNDEFINED);
    EXPECT_TRUE(JS_HasProperty(leaf, "depth"));
    EXPECT_TRUE(JS_HasProperty(leaf, "hollow"));  // undefined is a property
    EXPECT_FALSE(JS_HasProperty(leaf, "missing"));
}

TEST_F(PropertyAccess, CanPutByOwnAndInheritedProperties)
{
    QXObjectBase* proto = NewObject();
    proto->Add("inheritedReadOnly", 1.0, kEnumerable);
    proto->Add("inheritedWritable", 1.0, kWritable);
    // Both halves are unset, yet the table expects true while obj is extensible. For an inherited
    // accessor the answer hangs on extensibility and not on there being a setter.
    proto->Add("inheritedAccessor", AccessorOf(nullptr, nullptr), kAll);
    QXObjectBase* obj = NewObject(proto);
    obj->Add("ownReadOnly", 1.0, kEnumerable | kConfigurable);
    obj->Add("ownWritable", 1.0, kWritable);
    // All attributes are set and the put is still refused: for an own accessor the setter decides,
    // not the writable flag. "withSetter" shows the opposite with no flags at all.
    obj->Add("getterOnly", JS_SetupProperty(NativeGetter, nullptr), kAll);
    obj->Add("withSetter", JS_SetupProperty(nullptr, NativeSetter), 0);
    // Has no prototype, so the walk ends at once and extensibility alone decides.
    QXObjectBase* orphan = NewObject();

    struct Case {
        QXObjectBase* obj;
        const char* name;
        bool extensible;
        bool canPut;
    } cases[] = {
        {obj, "ownReadOnly", true, false},
        {obj, "ownWritable", false, true},
        {obj, "getterOnly", true, false},
        {obj, "withSetter", false, true},
        {obj, "inheritedReadOnly", true, false},
        {obj, "inheritedWritable", false, true},  // extensibility not asked
        {obj, "inheritedAccessor", true, true},   // an inherited accessor asks extensibility
        {obj, "inheritedAccessor", false, false},
        {obj, "missing", true, true},
        {obj, "missing", false, false},
        {orphan, "missing", true, true},
        {orphan, "missing", false, false},
    };
    // The cases share obj, so every pass sets or clears the extensible flag itself and no case
    // depends on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.extensible ? " extensible" : " fixed"));
        if (c.extensible) {
            c.obj->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        } else {
            c.obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        }
        EXPECT_EQ(JS_CanPut(c.obj, c.name), c.canPut);
    }
}

TEST_F(PropertyAccess, PutIsRefusedByAnInheritedReadOnlyProperty)
{
    QXObjectBase* proto = NewObject();
    proto->Add("limit", 3.0, kEnumerable);
    QXObjectBase* obj = NewObject(proto);
    // Rules out the other ground for refusal, so the failed puts below can only come from the
    // inherited property.
    ASSERT_TRUE(obj->IsExtensible());

    // The silent put must come first. Nothing clears the flag between the two, so after a throwing
    // put this check could not pass.
    Put(obj, "limit", 4.0, false);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    Put(obj, "limit", 4.0, true);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(GetKind(obj, "limit"), VALUE_REAL);
    EXPECT_EQ(Get(obj, "limit"), 3.0);
    // Reading 3.0 does not show where the value lives. The own lookup does: the refused put left
    // nothing on obj.
    RValue own = MakeUnsetValue();
    JS_GetOwnProperty(obj, &own, "limit");
    EXPECT_EQ(KIND_RValue(&own), VALUE_UNSET);
}

// A put that creates a property gives it all three attributes, while one that overwrites changes
// the value and leaves the flags as they were.
TEST_F(PropertyAccess, PutDefinesNewPropertiesAndKeepsAttributesOfOldOnes)
{
    QXObjectBase* obj = NewObject();
    Put(obj, "fresh", 1.0);
    EXPECT_EQ(obj->FindValue("fresh")->val, 1.0);
    EXPECT_EQ(obj->FindValue("fresh")->flags, kAll);

    // Neither enumerable nor configurable, so a put that wrote default flags over the old ones
    // would show up as kAll.
    obj->Add("hidden", 1.0, kWritable);
    Put(obj, "hidden", 2.0);
    EXPECT_EQ(obj->FindValue("hidden")->val, 2.0);
    EXPECT_EQ(obj->FindValue("hidden")->flags, kWritable);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
}

TEST_F(PropertyAccess, InheritedAccessorRunsWithTheReceiverAsThis)
{
    QXObjectBase* proto = NewObject();
    proto->Add("speed", JS_SetupProperty(NativeGetter, NativeSetter), kAll);
    QXObjectBase* obj = NewObject(proto);

    EXPECT_EQ(Get(obj, "speed"), 7.0);
    EXPECT_EQ(g_seen.self, obj);
    EXPECT_EQ(g_seen.argc, 0);

    // The put finds the accessor on proto and calls its setter with one argument instead of
    // defining a property on obj.
    Put(obj, "speed", 12.0);
    EXPECT_EQ(g_seen.self, obj);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.argument, 12.0);
    RValue own = MakeUnsetValue();
    JS_GetOwnProperty(obj, &own, "speed");
    EXPECT_EQ(KIND_RValue(&own), VALUE_UNSET);  // nothing was defined on the receiver
}

TEST_F(PropertyAccess, AccessorWithoutAHalf)
{
    QXObjectBase* obj = NewObject();
    obj->Add("writeOnly", JS_SetupProperty(nullptr, NativeSetter), kAll);
    obj->Add("readOnly", JS_SetupProperty(NativeGetter, nullptr), kAll);

    // A property without a getter exists, so it reads as undefined and not as unset, and the
    // setter beside it must not run.
    EXPECT_EQ(GetKind(obj, "writeOnly"), VALUE_UNDEFINED);
    EXPECT_EQ(g_seen.calls, 0);

    // Kept to show that neither refused put replaces the accessor object with the number 5.
    QXObjectBase* accessor = obj->FindValue("readOnly")->pObj;
    Put(obj, "readOnly", 5.0, false);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    Put(obj, "readOnly", 5.0, true);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);  // TypeError "NoMessage": [[CanPut]] is false
    EXPECT_EQ(obj->FindValue("readOnly")->pObj, accessor);
    EXPECT_EQ(Get(obj, "readOnly"), 7.0);
}

TEST_F(PropertyAccess, BuiltinVariableAccessorReadsAndWritesTheVariable)
{
    QXObjectBase* engine = NewObject();
    QXObjectBase* accessor = AccessorOf(VariableFunction(VariableGetter), VariableFunction(VariableSetter));
    // Not writable, yet the put below goes through: an accessor with a setter does not need the
    // flag.
    engine->Add("score", accessor, kEnumerable);
    g_variable = 40;

    EXPECT_EQ(Get(engine, "score"), 40.0);
    EXPECT_EQ(g_seen.self, engine);
    EXPECT_EQ(g_seen.argc, 0);  // array index 0

    Put(engine, "score", 55.0);
    EXPECT_EQ(g_variable, 55.0);
    EXPECT_EQ(g_seen.argument, 55.0);
    EXPECT_EQ(Get(engine, "score"), 55.0);
    // One get, one put and one more get; each access calls its half exactly once.
    EXPECT_EQ(g_seen.calls, 3);
}

// Such a function is still a valid half. The getter yields undefined, and the put is accepted
// without a throw even though nothing receives the value.
TEST_F(PropertyAccess, FunctionWithNeitherBodyNorVariableAccessorDoesNothing)
{
    auto* empty = new CScriptRef(0, VALUE_UNSET);
    QXObjectBase* obj = NewObject();
    obj->Add("nothing", AccessorOf(empty, empty), kAll);
    EXPECT_EQ(GetKind(obj, "nothing"), VALUE_UNDEFINED);
    Put(obj, "nothing", 1.0);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(PropertyAccess, ScriptAccessorRunsThroughTheInterpreterHook)
{
    g_pfnExecScriptFunction = RunScript;
    auto* script = new CScriptRef(0, VALUE_UNSET);
    // RunScript ignores its script argument, so any non-null pointer serves to mark the function
    // as having a script.
    script->m_pScript = reinterpret_cast<CScript*>(script);  // any script: the hook runs it
    script->m_callCppBuiltin = NativeGetter;                 // a script wins over a native body
    QXObjectBase* obj = NewObject();
    obj->Add("scripted", AccessorOf(script, script), kAll);

    // NativeGetter would have given 7; the 9 shows that the script was chosen.
    EXPECT_EQ(Get(obj, "scripted"), 9.0);
    EXPECT_EQ(g_seen.self, obj);
    EXPECT_EQ(g_seen.argc, 0);
    Put(obj, "scripted", 3.0);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.argument, 3.0);
    EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(PropertyAccess, NewPropertyHookTakesTheSetterFirst)
{
    // Empties the function table before the built-ins are registered, so that the lookup by name
    // below works on a fresh set. TearDown empties it again.
    FINALIZE_Code_Function();
    InitJavaScriptFunctions();
    CScriptRef* getter = JS_NewBuiltinFunction(nullptr, NativeGetter, 0);
    CScriptRef* setter = JS_NewBuiltinFunction(nullptr, NativeSetter, 1);
    // The arguments run setter, getter, but the object stores the getter in slot 0 and the setter
    // in slot 1. Code that reads the slots must not assume argument order.
    RValue args[2] = {ObjectValue(setter), ObjectValue(getter)};
    RValue result = MakeUnsetValue();
    ASSERT_TRUE(test_support::RunBuiltin(result, "@@NewProperty@@", 2, args));

    ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
    QXObjectBase* accessor = result.pObj;
    EXPECT_EQ(accessor->m_kind, OBJECT_KIND_ACCESSOR);
    // The halves go in as object values and are stored with kind VALUE_ACCESSOR, so a test for
    // VALUE_OBJECT on a slot would fail.
    EXPECT_EQ(KIND_RValue(JS_SlotValue(accessor, 0)), VALUE_ACCESSOR);
    EXPECT_EQ(JS_SlotValue(accessor, 0)->pObj, getter);
    EXPECT_EQ(JS_SlotValue(accessor, 1)->pObj, setter);

    // Defined as a property, it works as one.
    QXObjectBase* obj = NewObject();
    obj->Add("hooked", accessor, kAll);
    EXPECT_EQ(Get(obj, "hooked"), 7.0);
    Put(obj, "hooked", 4.0);
    EXPECT_EQ(g_seen.argument, 4.0);
}

// Each native half is wrapped in a function object of its own, with the getter in slot 0 and the
// setter in slot 1.
TEST_F(PropertyAccess, SetupPropertyMakesTwoNativeFunctionObjects)
{
    QXObjectBase* accessor = JS_SetupProperty(NativeGetter, NativeSetter);
    EXPECT_EQ(accessor->m_kind, OBJECT_KIND_ACCESSOR);
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half);
        const RValue* v = JS_SlotValue(accessor, half);
        ASSERT_EQ(KIND_RValue(v), VALUE_ACCESSOR);
        auto* fn = static_cast<CScriptRef*>(v->pObj);
        ASSERT_TRUE(JS_IsCallable_Object(fn));
        EXPECT_STREQ(fn->m_className, "Function");
        EXPECT_EQ(fn->m_callCppBuiltin, half == 0 ? NativeGetter : NativeSetter);
        EXPECT_EQ(fn->m_hasInstance, HasInstance);
        // The length is 0 for both halves, even though a setter is called with one argument.
        EXPECT_EQ(fn->FindValue("length")->val, 0.0);
    }
}

// Descriptor objects read into descriptors: status and the descriptor made.
TEST_F(PropertyAccess, ToPropertyDescriptorTable)
{
    CScriptRef* fn = JS_NewBuiltinFunction(nullptr, NativeGetter, 0);
    RValue undefined;
    SET_Undefined(&undefined);
    // A true value built by hand, as a bool keeps its truth in val: 1.0 here.
    RValue t;
    t.val = 1.0;
    t.flags = 0;
    t.kind = VALUE_BOOL;
    RValue fnValue = ObjectValue(fn);
    RValue five = Real(5);

    struct Field {
        const char* name;
        RValue value;
    };
    // Status 0 means a descriptor was made and 1 that the source was refused. The kind, flags and
    // getter columns are checked only for status 0; in the refused rows they are fillers.
    struct Case {
        const char* what;
        std::vector<Field> fields;
        int status;
        uint32_t kind;   // of the descriptor made
        uint32_t flags;  // of the descriptor made
        bool getter;     // an accessor whose slot 0 holds fn
    } cases[] = {
        {"empty", {}, 0, VALUE_UNDEFINED, 0, false},
        {"value", {{"value", five}, {"writable", t}}, 0, VALUE_REAL, kWritable, false},
        {"enumerable only", {{"enumerable", t}}, 0, VALUE_UNDEFINED, kEnumerable, false},
        {"getter", {{"get", fnValue}, {"configurable", t}}, 0, VALUE_OBJECT, kConfigurable, true},
        {"undefined getter", {{"get", undefined}}, 0, VALUE_OBJECT, 0, false},
        {"value and getter", {{"value", five}, {"get", fnValue}}, 1, VALUE_UNDEFINED, 0, false},
        {"writable and setter", {{"writable", t}, {"set", fnValue}}, 1, VALUE_UNDEFINED, 0, false},
        {"number as getter", {{"get", five}}, 1, VALUE_UNDEFINED, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new source for every row, so fields of an earlier row cannot turn a valid mix into a
        // clash such as "value" with "get".
        QXObjectBase* source = NewObject();
        for (const Field& f : c.fields) {
            RValue v = f.value;
            source->Add(f.name, v, kAll);
        }
        RValue sourceValue = ObjectValue(source);
        RValue desc = MakeUnsetValue();
        EXPECT_EQ(F_JS_ToPropertyDescriptor(&desc, &sourceValue), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(KIND_RValue(&desc), c.kind);
        EXPECT_EQ(desc.flags, c.flags);
        if (c.kind != VALUE_OBJECT) continue;
        ASSERT_TRUE(JS_IsAccessorDescriptor(&desc));
        const RValue* getter = JS_SlotValue(desc.pObj, 0);
        EXPECT_EQ(KIND_RValue(getter), VALUE_ACCESSOR);
        // An undefined getter still makes an accessor descriptor: slot 0 has kind VALUE_ACCESSOR
        // with a null object. A half that was never named, as the setter here, stays unset.
        EXPECT_EQ(getter->pObj, c.getter ? fn : nullptr);
        EXPECT_EQ(KIND_RValue(JS_SlotValue(desc.pObj, 1)), VALUE_UNSET);
    }
    // A source that is not an object is refused in the same way, with status 1.
    RValue number = Real(1);
    RValue desc = MakeUnsetValue();
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&desc, &number), 1);
}

// An unset value describes nothing and is generic. Being an object is not enough to be an accessor
// descriptor: a plain object is a data value like any number.
TEST_F(PropertyAccess, DescriptorKinds)
{
    RValue unset = MakeUnsetValue();
    RValue number = Real(1);
    RValue accessor = ObjectValue(JS_SetupProperty(NativeGetter, nullptr));
    RValue plain = ObjectValue(NewObject());
    EXPECT_TRUE(JS_IsGenericDescriptor(&unset));
    EXPECT_FALSE(JS_IsDataDescriptor(&unset));
    EXPECT_TRUE(JS_IsDataDescriptor(&number));
    EXPECT_TRUE(JS_IsDataDescriptor(&plain));
    EXPECT_TRUE(JS_IsAccessorDescriptor(&accessor));
    EXPECT_FALSE(JS_IsDataDescriptor(&accessor));
}

// A define through a descriptor object that names only "enumerable" stores
// its undefined value and clears the other attributes: a descriptor always
// replaces the whole property.
TEST_F(PropertyAccess, DefineFromAnEnumerableOnlyDescriptorObject)
{
    QXObjectBase* obj = NewObject();
    obj->Add("count", 5.0, kAll);
    QXObjectBase* source = NewObject();
    // The property's value is what the descriptor is read from; the kAll here belongs to the
    // source's own property and does not reach "count".
    source->Add("enumerable", true, kAll);
    RValue sourceValue = ObjectValue(source);
    RValue desc = MakeUnsetValue();
    ASSERT_EQ(F_JS_ToPropertyDescriptor(&desc, &sourceValue), 0);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "count", &desc, true), 1);

    const RValue* v = obj->FindValue("count");
    EXPECT_EQ(KIND_RValue(v), VALUE_UNDEFINED);
    EXPECT_EQ(v->flags, kEnumerable);
    // Holding undefined, it is absent for the next define despite its flags.
    RValue next = Real(6);
    EXPECT_EQ(JS_DefineOwnProperty(obj, "count", &next, true), 1);
    EXPECT_EQ(obj->FindValue("count")->val, 6.0);
}

TEST_F(PropertyAccess, FromPropertyDescriptorBuildsTheDescriptorObject)
{
    CScriptRef* getter = JS_NewBuiltinFunction(nullptr, NativeGetter, 0);
    RValue accessor = ObjectValue(AccessorOf(getter, nullptr));
    // A descriptor carries its attributes in the flags of the value itself, so they are set on the
    // RValue and not passed separately.
    accessor.flags = kConfigurable;
    RValue text = MakeStringValue("ash");
    text.flags = kEnumerable | kWritable;

    QXRValue out;
    F_JS_FromPropertyDescriptor(&out, &text);
    ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
    QXObjectBase* dataObject = out.pObj;
    EXPECT_STREQ(dataObject->m_className, "Object");
    QXRValue field;
    F_JS_Object_Get(dataObject, &field, "value");
    ASSERT_EQ(KIND_RValue(&field), VALUE_STRING);
    EXPECT_STREQ(field.pRefString->get(), "ash");
    // The fields of the built object have all attributes, whatever the described property has:
    // text itself is not configurable.
    EXPECT_EQ(field.flags, kAll);
    struct Flag {
        const char* name;
        bool set;
    };
    // All three attributes appear as bools. A cleared one is present as false, so "configurable"
    // must not be missing.
    for (const Flag& f : {Flag{"writable", true}, Flag{"enumerable", true}, Flag{"configurable", false}}) {
        SCOPED_TRACE(f.name);
        F_JS_Object_Get(dataObject, &field, f.name);
        EXPECT_EQ(KIND_RValue(&field), VALUE_BOOL);
        EXPECT_EQ(field.val != 0.0, f.set);
    }
    FREE_RValue(&text);

    F_JS_FromPropertyDescriptor(&out, &accessor);
    QXObjectBase* accessorObject = out.pObj;
    F_JS_Object_Get(accessorObject, &field, "get");
    EXPECT_EQ(KIND_RValue(&field), VALUE_OBJECT);
    EXPECT_EQ(field.pObj, getter);
    F_JS_Object_Get(accessorObject, &field, "set");
    // A missing half is written out as undefined, while "value" does not appear at all on an
    // accessor's descriptor object.
    EXPECT_EQ(KIND_RValue(&field), VALUE_UNDEFINED);
    EXPECT_FALSE(JS_HasProperty(accessorObject, "value"));
    F_JS_Object_Get(accessorObject, &field, "configurable");
    EXPECT_EQ(field.val, 1.0);

    // No property gives no descriptor object: undefined passes straight through.
    RValue undefined;
    SET_Undefined(&undefined);
    F_JS_FromPropertyDescriptor(&out, &undefined);
    EXPECT_EQ(KIND_RValue(&out), VALUE_UNDEFINED);
}

TEST_F(PropertyAccess, DefineDispatchesToTheFirstOperationOnTheChain)
{
    // Static because a member function of a local struct cannot use the test's automatic
    // variables. It outlives the test, so it is set to 0 on every run.
    static int calls;
    calls = 0;
    struct Counting {
        static int Define(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag)
        {
            ++calls;
            // Still performs the define, so the test can check both that the operation was called
            // and which object received the property.
            return JS_DefineOwnProperty_Internal(obj, name, desc, throwFlag);
        }
    };
    QXObjectBase* proto = NewObject();
    proto->m_defineOwnProperty = Counting::Define;
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);  // no operations of its own
    obj->m_pPrototype = proto;
    RValue desc = Real(2);
    desc.flags = kAll;
    RValue name = MakeStringValue("named");
    EXPECT_EQ(JS_DefineOwnPropertyRV(obj, &name, &desc, true), 1);
    FREE_RValue(&name);
    EXPECT_EQ(calls, 1);
    // Applied to the object asked, not to the prototype that lent it.
    EXPECT_EQ(obj->FindValue("named")->val, 2.0);
    EXPECT_EQ(KIND_RValue(proto->FindValue("named")), VALUE_UNSET);
    EXPECT_EQ(Get(obj, "named"), 2.0);  // read through the prototype's getOwnProperty
}

// With the collector on, a stored object is charged to the object it is
// stored into: an old container holding a young object puts the young one in
// its generation's root set. Every push on the context stack is popped.
TEST_F(PropertyAccess, StoredObjectsPassTheBarrierWithTheirContainer)
{
    // Switched on only here, since the base fixture starts with the collector off and TearDown
    // turns it off again.
    g_fJSGarbageCollection = true;
    QXObjectBase* plain = NewObject();
    RValue itemsValue = MakeUnsetValue();
    F_JSNewArray(itemsValue, nullptr, nullptr, 0, nullptr);
    QXObjectBase* array = itemsValue.pObj;
    // Array elements live in a separate store object, so the store has to be made old along with
    // the array for the element case.
    QXObjectBase* store = JS_ElementStore(array);
    // Generation 3 makes the containers older than the new objects, which are looked for in the
    // root set of generation 0.
    for (QXObjectBase* old : {plain, array, store}) old->m_generation = 3;

    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to this plain function pointer; each takes
        // both containers and leaves one unused.
        void (*store)(QXObjectBase* plain, QXObjectBase* array, RValue* value);
    } cases[] = {
        {"put", [](QXObjectBase* p, QXObjectBase*, RValue* v) { JS_Object_Put(p, v, "held", true); }},
        {"define", [](QXObjectBase* p, QXObjectBase*, RValue* v) { JS_DefineOwnProperty(p, "defined", v, true); }},
        {"element put", [](QXObjectBase*, QXObjectBase* a, RValue* v) { JS_Object_Put(a, v, "4", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for every case, so an entry left by an earlier store cannot make this one pass.
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
        QXObjectBase* young = NewObject();
        RValue value = ObjectValue(young);
        // The define case takes the new property's attributes from these flags.
        value.flags = kAll;
        c.store(plain, array, &value);
        EXPECT_TRUE(object_test::InRoots(0, young));
        // A store that pushed its container and returned without popping it would leave the top
        // above 0.
        EXPECT_EQ(g_ContextStackTop, 0);
    }
}

// Follows ownership through reference counts: replacing an element must release the old string and
// take a reference of its own on the new one.
TEST_F(PropertyAccess, ArgumentsElementPutStoresACopyWithItsFlags)
{
    QXObjectBase* arguments = NewObject();
    arguments->m_className = "Arguments";
    // Two elements, so index "1" is in range. The arguments object finds this store through its
    // slot 1, set on the next line.
    QXObjectBase* store = QXObjectBase::Alloc(2, VALUE_UNDEFINED, false);
    *JS_SlotValue(arguments, 1) = ObjectValue(store);
    RValue original = MakeStringValue("spark");
    RValue* element = JS_SlotValue(store, 1);
    // The copy shares the string, so its count is now 2, one for original and one for the element.
    // The put has to bring it back to 1.
    COPY_RValue(element, &original);

    RValue next = MakeStringValue("flare");
    next.flags = RVALUE_FLAG_ENUMERABLE;
    JS_Argument_Put(arguments, &next, "1");
    EXPECT_STREQ(JS_SlotValue(store, 1)->pRefString->get(), "flare");
    EXPECT_EQ(JS_SlotValue(store, 1)->flags, RVALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(original.pRefString->m_refCount.load(), 1);  // the old element let go
    EXPECT_EQ(next.pRefString->m_refCount.load(), 2);      // the element holds its own
    // Freed only after the counts are read. The element keeps its own reference to "flare" beyond
    // this point.
    FREE_RValue(&original);
    FREE_RValue(&next);

    // Any other name is an ordinary property.
    RValue number = Real(3);
    JS_Argument_Put(arguments, &number, "callee");
    EXPECT_EQ(arguments->FindValue("callee")->val, 3.0);
}

}  // namespace
