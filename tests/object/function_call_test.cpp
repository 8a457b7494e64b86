// Calling function objects from native code: native bodies with self as
// this and on the context stack, bound this, the padding of script calls to
// their declared length, the unwinding status; arguments objects; new and
// instanceof; the Function prototype's call, apply, bind and toString.
//
// The error objects that the throws make, their exact texts and the poison
// accessors of bound functions come from the exception and property modules:
// the tests that read them pass once those are part of the program.
#include <string>
#include <utility>
#include <vector>

#include "code/error.h"
#include "code/script.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "recording_console.h"
#include "config/room_change.h"
#include "value/make_value.h"

namespace {

using object_test::ObjectValue;
using object_test::SlotOf;
using object_test::Unset;

// What one call of a recording body or script saw.
struct CallRecord {
    // The pointers are kept to compare identities; the tests cast them back to object pointers
    // where they need the class.
    CInstance* self;
    CInstance* other;
    // Taken while the body runs, because the entry is expected to be gone again once the call has
    // returned.
    QXObjectBase* contextTop;
    std::vector<uint32_t> kinds;
    std::vector<double> numbers;  // the payload of each argument read as a number
};
// Shared by the native and the script recorder, so a test can count calls without caring which of
// the two ran. SetUp clears it, and tests with several rows clear it again before each row.
std::vector<CallRecord>& Calls()
{
    static std::vector<CallRecord> calls;
    return calls;
}
// Notes down kinds and numbers instead of keeping the values themselves. It takes no references,
// so the tests that check a string's reference count see only what the call itself did, and
// nothing in a record depends on the arguments after the call.
void Record(CInstance* self, CInstance* other, int argc, RValue* args)
{
    CallRecord call{self, other, GetContextStackTop(), {}, {}};
    for (int i = 0; i < argc; ++i) {
        call.kinds.push_back(KIND_RValue(&args[i]));
        // An argument that is not a real gets 0.0 as a placeholder, which keeps both vectors at
        // the same length and index. A 0.0 alone does not tell a zero from another kind; the kinds
        // entry at the same index does.
        call.numbers.push_back(KIND_RValue(&args[i]) == VALUE_REAL ? args[i].val : 0.0);
    }
    Calls().push_back(call);
}
// The native body of most tests. The old value of result is released before 42 is written over it,
// and the 42 lets a test see that the answer came through to the caller.
void RecordAndAnswer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Record(self, other, argc, args);
    FREE_RValue(&result);
    result = MakeRealValue(42.0);
}

// Stands in for the code layer's script runner: records the call and
// answers with an object, as a constructor that returns one does.
QXObjectBase* g_scriptAnswer = nullptr;
void RecordScriptCall(CScriptRef*, QXObjectBase* self, RValue* result, int argc, RValue* args)
{
    // The runner is given no other, so self is recorded in both places.
    auto* instance = reinterpret_cast<CInstance*>(self);
    Record(instance, instance, argc, args);
    // Without an answer the result stays as the caller passed it, like a script that returns
    // nothing.
    if (g_scriptAnswer != nullptr) {
        FREE_RValue(result);
        *result = ObjectValue(g_scriptAnswer);
    }
}

// The unwinding finds no frame here and reports nothing.
void NoHandlerSearch() {}

// Compares the pointer, so two different objects with equal contents do not match.
bool IsObject(const RValue& v, const QXObjectBase* obj)
{
    return KIND_RValue(&v) == VALUE_OBJECT && v.pObj == obj;
}

// A null pointer, another kind and an empty string all read as "". A test that expects "" cannot
// tell these apart, so the tests look for texts that are not empty.
std::string TextOf(const RValue* v)
{
    if (v == nullptr || KIND_RValue(v) != VALUE_STRING || v->pRefString == nullptr) return "";
    const char* text = v->pRefString->get();
    return text != nullptr ? text : "";
}

// Errors are recorded instead of shown in a window or ending the run; the
// names that the object runtime keeps in slot ids 0 (prototype of
// functions) and 1 (element stores) hold those ids, as in a game.
class Calling : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // The ids depend on the order in which names are first asked for, so "prototype" must come
        // before "[[elements]]". A fatal assertion is used because SetPrototypeSlot addresses slot
        // 0 by number and would otherwise write to another name's slot.
        ASSERT_EQ(SlotOf("prototype"), 0);
        ASSERT_EQ(SlotOf("[[elements]]"), 1);
        JS_ForgetCallSlots();
        Calls().clear();
        g_scriptAnswer = nullptr;
        // All hooks are read before the first one is replaced, so TearDown restores the values
        // from before the test. The script hook is saved here too, though only ScriptFunction
        // replaces it.
        m_savedExit = g_pfnErrorExit;
        m_savedNoWindow = g_fNoErrorWindow;
        m_savedExec = g_pfnExecScriptFunction;
        m_savedUnwind = g_pfnUnwindExceptionStack;
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        // Replaced so that a throw returns to the test with its error still in g_exceptionVar,
        // where Thrown can read it.
        g_pfnUnwindExceptionStack = NoHandlerSearch;
        aborterror = false;
        Code_Error_Occured = false;
        test_support::ExitStatuses().clear();
        ClearException();
    }
    void TearDown() override
    {
        // Comes first because it releases the thrown value, which has to happen while the object
        // runtime still exists.
        ClearException();
        g_pfnErrorExit = m_savedExit;
        g_fNoErrorWindow = m_savedNoWindow;
        g_pfnExecScriptFunction = m_savedExec;
        g_pfnUnwindExceptionStack = m_savedUnwind;
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
        JS_ResetStandardObjects();
        JS_ForgetCallSlots();
        ObjectRuntimeTest::TearDown();
    }
    static void ClearException()
    {
        // The value is released and then overwritten with an unset one, so calling this again, as
        // Thrown and TearDown do one after the other, does not release the same value twice.
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar = Unset();
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
    }

    // The class and message of the error object thrown last ({"", ""} when
    // none was); clears the exception state.
    static std::pair<std::string, std::string> Thrown()
    {
        // The texts are copied into this pair before the state is cleared; clearing first would
        // release the error object that they are read from.
        std::pair<std::string, std::string> error;
        if (KIND_RValue(&g_exceptionVar) == VALUE_OBJECT && g_exceptionVar.pObj != nullptr)
            error = {TextOf(g_exceptionVar.pObj->FindValue("name")), TextOf(g_exceptionVar.pObj->FindValue("message"))};
        // A non-fatal check, because googletest's fatal assertions work only in functions that
        // return void. When nothing was thrown the failure is noted and the pair of empty strings
        // goes back to the caller.
        EXPECT_TRUE(g_fThrownExceptionUnwinding) << "nothing was thrown";
        ClearException();
        return error;
    }
    // Reads the flag and leaves it alone. It is useful after a refusal as well, since Thrown
    // lowers the flag again.
    static void ExpectNothingThrown() { EXPECT_FALSE(g_fThrownExceptionUnwinding); }

    // The body may be null: ScriptFunction starts from such an object and adds a script to it.
    static CScriptRef* NativeFunction(TRoutine body, int length)
    {
        return JS_NewBuiltinFunction(nullptr, body, length);
    }
    // A function object of a script whose own "length" is length; its calls
    // reach RecordScriptCall.
    CScriptRef* ScriptFunction(int length)
    {
        // Installed when a script function is made and not in SetUp, so tests with native bodies
        // alone leave the hook untouched. Doing it again for a second function changes nothing,
        // and TearDown restores the old hook.
        g_pfnExecScriptFunction = RecordScriptCall;
        CScriptRef* fn = NativeFunction(nullptr, length);
        // The address of a fixture member, so the function object must not be called after its
        // test has ended.
        fn->m_pScript = &m_script;
        // Makes the function usable with new. In the refusals test a function from NativeFunction
        // alone, with neither script nor this member set here, is turned away by F_JSNew.
        fn->m_construct = F_JSObjectConstructor;
        return fn;
    }
    // Puts a value in a function's prototype slot (slot id 0).
    static void SetPrototypeSlot(QXObjectBase* fn, RValue value)
    {
        // The old value is released before the new one goes in, so a slot may be filled more than
        // once.
        RValue* slot = fn->InternalGetQXVar(0);
        FREE_RValue(slot);
        *slot = value;
        // Set after the assignment, which copies over the whole value; in the other order the
        // flags of the new value would replace these.
        slot->flags = 6;
    }
    static QXObjectBase* Plain(QXObjectBase* prototype = nullptr)
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        // Written even when it is null, so the chain is exactly the one the test asks for,
        // whatever prototype the object was created with.
        obj->m_pPrototype = prototype;
        return obj;
    }

    // Serves only to give script functions a script that is not null. Calls go to the recorder, so
    // its contents are never run here.
    CScript m_script;
    void (*m_savedExit)(int) = nullptr;
    bool m_savedNoWindow = false;
    void (*m_savedExec)(CScriptRef*, QXObjectBase*, RValue*, int, RValue*) = nullptr;
    void (*m_savedUnwind)() = nullptr;
};

// --- calls ----------------------------------------------------------------

TEST_F(Calling, NativeBodyRunsWithSelfAsThisAndOnTheContextStack)
{
    g_fJSGarbageCollection = true;  // the context stack is kept only then
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    QXObjectBase* self = Plain();
    RValue function = ObjectValue(fn);
    QXRValue argument(7.0);
    QXRValue result;

    // Call_RValue reports how the call went: 0 when it is over, 1 when the value is not a
    // function, and 2 when an exception is on its way to a handler. The tests below cover the
    // other two.
    EXPECT_EQ(Call_RValue(self, &result, &function, 1, &argument), 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(Calls()[0].other, reinterpret_cast<CInstance*>(self));
    // During the call the object was on top of the context stack, and the later check finds the
    // stack empty, so the push and the pop balance.
    EXPECT_EQ(Calls()[0].contextTop, self);
    EXPECT_EQ(Calls()[0].numbers, std::vector<double>{7.0});
    EXPECT_EQ(result.val, 42.0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    // Nobody reads the result: the body still has one to write.
    EXPECT_EQ(Call_RValue(self, nullptr, &function, 0, nullptr), 0);
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(Calling, ValueThatIsNotAFunctionCallsNothing)
{
    // An object that is not callable and a value that is no object at all must both be turned
    // away, each with status 1.
    RValue object = ObjectValue(Plain());
    QXRValue number(3.0);
    QXRValue result(1.0);
    EXPECT_EQ(Call_RValue(nullptr, &result, &object, 0, nullptr), 1);
    EXPECT_EQ(Call_RValue(nullptr, &result, &number, 0, nullptr), 1);
    // The 1.0 put in beforehand is still there, so a refused call does not touch the result.
    EXPECT_EQ(result.val, 1.0);
}

TEST_F(Calling, FunctionWithoutScriptOrNativeBodyIsANoOp)
{
    // Built directly, because both helpers of the fixture would give it a native body or a script.
    // It is still a function, hence status 0 where a plain object gets 1.
    RValue function = ObjectValue(new CScriptRef(0, VALUE_UNSET));  // owned by the object runtime
    QXRValue result(3.0);
    EXPECT_EQ(Call_RValue(nullptr, &result, &function, 0, nullptr), 0);
    EXPECT_EQ(result.val, 3.0);
    EXPECT_FALSE(Code_Error_Occured);
}

TEST_F(Calling, BoundThisReplacesTheCallersSelf)
{
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    QXObjectBase* bound = Plain();
    // Set by hand, so this test depends on the call path alone and not on bind.
    fn->m_boundThis = ObjectValue(bound);
    RValue function = ObjectValue(fn);
    // The caller's self is a fresh object, different from the bound one, so the check below cannot
    // pass by accident.
    EXPECT_EQ(Call_RValue(Plain(), nullptr, &function, 0, nullptr), 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(bound));
}

TEST_F(Calling, ScriptCallsArePaddedToTheDeclaredLength)
{
    struct Case {
        int length;
        int argc;
        std::vector<uint32_t> kinds;
    };
    const uint32_t N = VALUE_REAL, U = VALUE_UNDEFINED, S = VALUE_STRING;
    // With length 3 and one argument the script sees the number and two undefined values. Five
    // arguments for length 3 all arrive, so surplus ones are not cut off, and with length 2 and no
    // arguments both values are undefined.
    const std::vector<Case> cases = {
        {3, 1, {N, U, U}},
        {3, 5, {N, S, N, N, N}},
        {0, 2, {N, S}},
        {2, 0, {U, U}},
    };
    // This variable holds the only reference to the string, which is why the count checked in the
    // loop is 1.
    QXRValue text("shared");
    for (const Case& c : cases) {
        Calls().clear();
        CScriptRef* fn = ScriptFunction(c.length);
        RValue args[5] = {MakeRealValue(1), text, MakeRealValue(3), MakeRealValue(4), MakeRealValue(5)};
        RValue function = ObjectValue(fn);
        // With no arguments the pointer is null as well, so the padding must work from the count
        // and not read from the pointer.
        EXPECT_EQ(Call_RValue(nullptr, nullptr, &function, c.argc, c.argc > 0 ? args : nullptr), 0);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].kinds, c.kinds) << "length " << c.length << ", " << c.argc << " arguments";
        // The padded block holds byte copies: the caller's string keeps its
        // count of references.
        EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
    }
}

TEST_F(Calling, StatusTwoWhileAnExceptionUnwindsTowardsAHandler)
{
    // Sets by hand the two flags that the call looks at afterwards: something was thrown, and a
    // handler is being unwound to. Only both together give status 2.
    auto throwing = [](RValue&, CInstance*, CInstance*, int, RValue*) {
        g_fThrownExceptionUnwinding = true;
        g_fDoExceptionUnwind = true;
    };
    RValue function = ObjectValue(NativeFunction(throwing, 0));
    EXPECT_EQ(Call_RValue(nullptr, nullptr, &function, 0, nullptr), 2);
    // Thrown, but no handler found: the unwinding is over, the call is not.
    g_fDoExceptionUnwind = false;
    // Raises the first flag only. With g_fDoExceptionUnwind lowered above, the same kind of throw
    // gives status 0.
    auto unhandled = [](RValue&, CInstance*, CInstance*, int, RValue*) { g_fThrownExceptionUnwinding = true; };
    RValue other = ObjectValue(NativeFunction(unhandled, 0));
    EXPECT_EQ(Call_RValue(nullptr, nullptr, &other, 0, nullptr), 0);
}

// --- arguments objects ----------------------------------------------------

TEST_F(Calling, ArgumentsObjectHoldsCopiesUpToTheCalleesLength)
{
    // The length 3 is chosen larger than the two arguments passed, so that the store has a slot
    // that no argument fills.
    CScriptRef* callee = NativeFunction(nullptr, 3);
    QXRValue args[2] = {QXRValue(5.0), QXRValue("text")};
    RValue out = Unset();
    // The last argument is false here and true in the second half of the test, where the object
    // must not offer a callee.
    CreateArgumentsObject(out, callee, 2, args, false);

    ASSERT_EQ(KIND_RValue(&out), VALUE_OBJECT);
    QXObjectBase* arguments = out.pObj;
    EXPECT_STREQ(arguments->m_className, "Arguments");
    EXPECT_EQ(arguments->m_getOwnProperty, &JS_Argument_Get);
    RValue* length = arguments->FindValue("length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->val, 2.0);
    EXPECT_EQ(length->flags, 6u);
    RValue* calleeValue = arguments->FindValue("callee");
    ASSERT_NE(calleeValue, nullptr);
    EXPECT_TRUE(IsObject(*calleeValue, callee));
    EXPECT_EQ(calleeValue->flags, 6u);
    // The element store has max(2, 3) slots; each copy took its reference.
    EXPECT_EQ(args[1].pRefString->m_refCount.load(), 2);

    struct Read {
        const char* name;
        uint32_t kind;
    };
    // With two arguments and three slots, "0" and "1" give the arguments, "2" is a slot without an
    // argument and reads as undefined, and "3" lies past the store and stays unset. The
    // twenty-digit name is larger than a 64-bit integer can hold; it must not wrap round to an
    // index that exists.
    for (const Read& r : {Read{"0", VALUE_REAL}, Read{"1", VALUE_STRING}, Read{"2", VALUE_UNDEFINED},
                          Read{"3", VALUE_UNSET}, Read{"99999999999999999999", VALUE_UNSET},
                          Read{"length", VALUE_REAL}, Read{"nothing", VALUE_UNSET}}) {
        RValue v = Unset();
        JS_Argument_Get(arguments, &v, r.name);
        EXPECT_EQ(KIND_RValue(&v), r.kind) << r.name;
        if (r.kind == VALUE_STRING) {
            EXPECT_EQ(TextOf(&v), "text");
            EXPECT_EQ(args[1].pRefString->m_refCount.load(), 3);  // the read is a copy with a reference
            // Gives back the reference that the read took, so the count returns from 3 to 2.
            FREE_RValue(&v);
        }
    }
    // The elements are copies: changing the argument leaves them alone.
    args[0] = 6.0;
    RValue first = Unset();
    JS_Argument_Get(arguments, &first, "0");
    EXPECT_EQ(first.val, 5.0);
    // Without a callee "length" the store has the argument count.
    RValue plain = Unset();
    // The callee is a plain object without a "length" and there are no arguments, so the store has
    // max(0, 0) slots and even "0" reads as unset, not as undefined.
    CreateArgumentsObject(plain, Plain(), 0, nullptr, true);
    RValue none = Unset();
    JS_Argument_Get(plain.pObj, &none, "0");
    EXPECT_EQ(KIND_RValue(&none), VALUE_UNSET);
    RValue* strictCallee = plain.pObj->FindValue("callee");
    // Either outcome is accepted: no property of that name, or one that holds an unset value.
    EXPECT_TRUE(strictCallee == nullptr || KIND_RValue(strictCallee) == VALUE_UNSET);
}

TEST_F(Calling, ArgumentsObjectNamedPropertyReadTakesItsOwnReference)
{
    // A property a script adds to the arguments object, read through the
    // chain as every caller reads it and released afterwards: the read must
    // hold a reference of its own, or the release frees the text under the
    // object.
    RValue out = Unset();
    CreateArgumentsObject(out, Plain(), 0, nullptr, true);
    QXObjectBase* arguments = out.pObj;
    QXRValue text("kept");
    arguments->Add("note", text, 7);
    RValue* held = arguments->FindValue("note");
    ASSERT_NE(held, nullptr);
    // Measured after Add, so the test does not depend on how many references the variable and the
    // property hold between them.
    const int before = held->pRefString->m_refCount.load();
    // Done twice, with a release after each read. A read without its own reference would lose one
    // count per round, and the total checked after the loop would be too low.
    for (int i = 0; i < 2; ++i) {
        RValue v = Unset();
        JS_GetProperty(arguments, &v, "note");
        ASSERT_EQ(KIND_RValue(&v), VALUE_STRING);
        EXPECT_EQ(v.pRefString->m_refCount.load(), before + 1);
        FREE_RValue(&v);
    }
    EXPECT_EQ(held->pRefString->m_refCount.load(), before);
    EXPECT_EQ(TextOf(held), "kept");
}

// --- new and instanceof -----------------------------------------------------

TEST_F(Calling, NewMakesAnObjectWithTheConstructorsPrototype)
{
    CScriptRef* withNumber = ScriptFunction(0);
    // A number in the prototype slot cannot serve as a prototype. The object is still made, and
    // its prototype is expected to be null.
    SetPrototypeSlot(withNumber, MakeRealValue(3));
    CScriptRef* withObject = ScriptFunction(1);
    QXObjectBase* prototype = Plain();
    SetPrototypeSlot(withObject, ObjectValue(prototype));
    g_scriptAnswer = Plain();  // the constructor returns another object

    for (CScriptRef* constructor : {withNumber, withObject}) {
        Calls().clear();
        // The constructor comes first and its own arguments follow, so the 9 is what the recorder
        // must see at index 0.
        RValue args[2] = {ObjectValue(constructor), MakeRealValue(9)};
        QXRValue result;
        F_JSNew(result, nullptr, nullptr, 2, args);
        ExpectNothingThrown();
        ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        QXObjectBase* made = result.pObj;
        // The object that the constructor answers with is ignored: the result is the object that
        // new made and passed as this.
        EXPECT_NE(made, g_scriptAnswer);
        EXPECT_STREQ(made->m_className, "Object");
        EXPECT_EQ(made->m_pPrototype, constructor == withObject ? prototype : nullptr);
        // The constructor ran with the new object as this and the rest of
        // the arguments.
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(made));
        // Stops the test before an empty vector is indexed in the line below.
        ASSERT_FALSE(Calls()[0].numbers.empty());
        EXPECT_EQ(Calls()[0].numbers[0], 9.0);
    }
}

TEST_F(Calling, InstanceOfWalksThePrototypeChain)
{
    // grand <- parent <- child <- value
    QXObjectBase* grand = Plain();
    QXObjectBase* parent = Plain(grand);
    QXObjectBase* child = Plain(parent);
    QXObjectBase* value = Plain(child);
    // Makes a constructor whose prototype slot holds the given value. It captures this because
    // ScriptFunction sets the script from a member of the fixture.
    auto constructorOf = [this](RValue slot0) {
        CScriptRef* fn = ScriptFunction(0);
        SetPrototypeSlot(fn, slot0);
        return ObjectValue(fn);
    };
    struct Case {
        RValue constructor;
        RValue value;
        bool expected;
    };
    // The same kind of constructor makes instanceof throw when the value is an object, as the
    // refusals test shows; with the number 4 the answer false comes before the slot matters.
    const RValue numberPrototype = constructorOf(MakeRealValue(1));
    const std::vector<Case> cases = {
        {constructorOf(ObjectValue(grand)), ObjectValue(value), true},
        {constructorOf(ObjectValue(parent)), ObjectValue(value), true},
        {constructorOf(ObjectValue(child)), ObjectValue(value), true},
        {constructorOf(ObjectValue(Plain())), ObjectValue(value), false},
        {constructorOf(ObjectValue(child)), ObjectValue(child), false},  // the chain starts above the value
        {constructorOf(ObjectValue(grand)), MakeRealValue(4), false},
        {numberPrototype, MakeRealValue(4), false},  // a primitive never looks at the prototype slot
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The constructor is passed first and the value second, the reverse of how the expression
        // "value instanceof constructor" is written.
        RValue args[2] = {cases[i].constructor, cases[i].value};
        QXRValue result;
        F_JSInstanceOf(result, nullptr, nullptr, 2, args);
        ExpectNothingThrown();
        EXPECT_EQ(KIND_RValue(&result), VALUE_BOOL) << i;
        EXPECT_EQ(result.val, cases[i].expected ? 1.0 : 0.0) << i;
    }
    // An object value that holds no object has no instances.
    RValue args[2] = {ObjectValue(nullptr), ObjectValue(value)};
    // The object pointer in the constructor's place is null. The answer is false without a throw,
    // whereas an existing object that is not a function is refused with a TypeError.
    QXRValue result;
    F_JSInstanceOf(result, nullptr, nullptr, 2, args);
    ExpectNothingThrown();
    EXPECT_EQ(KIND_RValue(&result), VALUE_BOOL);
    EXPECT_EQ(result.val, 0.0);
}

// --- the Function prototype ---------------------------------------------------

TEST_F(Calling, CallPassesThisAndTheRestOfTheArguments)
{
    // The object that takes the place of a missing this. It is a fresh one, so the rows can
    // recognise it by its address.
    g_pScopeHead = Plain();
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    auto* self = reinterpret_cast<CInstance*>(fn);
    QXObjectBase* thisObj = Plain();
    struct Case {
        std::vector<RValue> args;
        QXObjectBase* expectedThis;
        size_t passed;
    };
    // The first argument becomes this and is not passed on: three arguments leave two for the
    // body. With no arguments, or an unset this, the body runs with the scope head and receives
    // nothing.
    const std::vector<Case> cases = {
        {{ObjectValue(thisObj), MakeRealValue(1), MakeRealValue(2)}, thisObj, 2},
        {{}, g_pScopeHead, 0},
        {{MakeUnsetValue()}, g_pScopeHead, 0},
    };
    // A copy that can grow, because the undefined and null values need statements of their own
    // before they can be put in a row.
    std::vector<Case> all = cases;
    RValue undefinedThis, nullThis;
    SET_Undefined(&undefinedThis);
    nullThis = undefinedThis;
    // Only the kind differs between the two values, so null is made from the undefined value by
    // changing that field.
    nullThis.kind = VALUE_NULL;
    all.push_back({{undefinedThis}, g_pScopeHead, 0});
    all.push_back({{nullThis, MakeRealValue(3)}, g_pScopeHead, 1});
    for (size_t i = 0; i < all.size(); ++i) {
        Calls().clear();
        QXRValue result;
        // The function to call is handed over as self, since call is a method of the function
        // object.
        JS_Function_prototype_call(result, self, nullptr, static_cast<int>(all[i].args.size()), all[i].args.data());
        ASSERT_EQ(Calls().size(), 1u) << i;
        EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(all[i].expectedThis)) << i;
        EXPECT_EQ(Calls()[0].kinds.size(), all[i].passed) << i;
        EXPECT_EQ(result.val, 42.0);
    }
}

// A primitive this is called with its wrapper object.
TEST_F(Calling, PrimitiveThisBecomesItsWrapper)
{
    g_pScopeHead = Plain();
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    RValue args[1] = {MakeRealValue(5)};
    QXRValue result;
    JS_Function_prototype_call(result, reinterpret_cast<CInstance*>(fn), nullptr, 1, args);
    ASSERT_EQ(Calls().size(), 1u);
    auto* self = reinterpret_cast<QXObjectBase*>(Calls()[0].self);
    ASSERT_NE(self, nullptr);
    // Shows that the number was not treated like a missing this, which would have given the scope
    // head.
    EXPECT_NE(self, g_pScopeHead);
    EXPECT_STREQ(self->m_className, "Number");
}

TEST_F(Calling, ApplySpreadsAnArrayLikeObject)
{
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    auto* self = reinterpret_cast<CInstance*>(fn);
    QXObjectBase* arrayLike = Plain();
    // "length" is 2 while three elements exist, so the count of arguments must come from this
    // property and not from the elements found.
    arrayLike->Add("length", 2, 7);
    arrayLike->Add("0", 10.0, 7);
    arrayLike->Add("1", 20.0, 7);
    arrayLike->Add("2", 30.0, 7);  // past "length": not passed
    QXObjectBase* thisObj = Plain();
    RValue undefinedList;
    SET_Undefined(&undefinedList);

    RValue spread[2] = {ObjectValue(thisObj), ObjectValue(arrayLike)};
    QXRValue result;
    JS_Function_prototype_apply(result, self, nullptr, 2, spread);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(thisObj));
    // The elements arrive in index order, 10 and then 20; the 30 at index 2 is left out.
    EXPECT_EQ(Calls()[0].numbers, (std::vector<double>{10.0, 20.0}));
    EXPECT_EQ(result.val, 42.0);

    RValue none[2] = {ObjectValue(thisObj), undefinedList};
    JS_Function_prototype_apply(result, self, nullptr, 2, none);
    // The same array is passed with a count of 1, so here the list is absent, while in the call
    // before it was present and undefined. Both run the body without arguments.
    JS_Function_prototype_apply(result, self, nullptr, 1, none);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_TRUE(Calls()[1].kinds.empty());
    EXPECT_TRUE(Calls()[2].kinds.empty());
    ExpectNothingThrown();
}

TEST_F(Calling, BindFixesThisAndShortensTheLength)
{
    // Must be set before bind runs, as the new function is expected to take its prototype from
    // here.
    JS_Standard_Builtin_Function_Prototype = Plain();
    // The declared length 3 is the starting value for the "length" rows at the end of the test.
    CScriptRef* target = NativeFunction(&RecordAndAnswer, 3);
    target->Add("name", "target", 0);
    auto* self = reinterpret_cast<CInstance*>(target);
    QXObjectBase* thisObj = Plain();

    RValue args[1] = {ObjectValue(thisObj)};
    QXRValue bound;
    JS_Function_prototype_bind(bound, self, nullptr, 1, args);
    ASSERT_EQ(KIND_RValue(&bound), VALUE_OBJECT);
    auto* b = static_cast<CScriptRef*>(bound.pObj);
    ASSERT_TRUE(JS_IsCallable_Object(b));
    EXPECT_NE(b, target);
    EXPECT_STREQ(b->m_className, "Function");
    EXPECT_EQ(b->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
    // The bound function has the target's native body as its own, so a call of it runs that body
    // directly; the bound this is what makes the difference.
    EXPECT_EQ(b->m_callCppBuiltin, target->m_callCppBuiltin);
    EXPECT_EQ(b->m_hasInstance, nullptr);
    EXPECT_EQ(b->m_construct, nullptr);
    EXPECT_EQ(KIND_RValue(&b->m_scope), VALUE_UNSET);
    EXPECT_EQ(TextOf(b->FindValue("name")), "target");  // the target's properties are copied

    // The caller's self is ignored; the bound this is used.
    EXPECT_EQ(Call_RValue(Plain(), nullptr, &bound, 0, nullptr), 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(thisObj));

    // "length": the target's minus the extra arguments, never below 0; bind
    // with no arguments at all keeps it (this is not an extra argument).
    struct Case {
        std::vector<RValue> args;
        double length;
    };
    // The first argument is this and does not count. One extra gives 3 - 1 = 2, four extras give 3
    // - 4 = -1, which is raised to 0. With no arguments at all, a plain count minus one would be
    // -1 and the length would grow to 4; it has to stay 3.
    const std::vector<Case> cases = {
        {{ObjectValue(thisObj)}, 3},
        {{ObjectValue(thisObj), MakeRealValue(5)}, 2},
        {{ObjectValue(thisObj), MakeRealValue(1), MakeRealValue(2), MakeRealValue(3), MakeRealValue(4)}, 0},
        {{}, 3},
    };
    for (const Case& c : cases) {
        // The routine takes a pointer to values it may change, and the rows are const, so it works
        // on a copy.
        std::vector<RValue> callArgs = c.args;
        QXRValue made;
        JS_Function_prototype_bind(made, self, nullptr, static_cast<int>(callArgs.size()), callArgs.data());
        ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
        RValue* length = made.pObj->FindValue("length");
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(length->val, c.length) << callArgs.size() << " arguments";
    }
    ExpectNothingThrown();
}

TEST_F(Calling, BoundFunctionKeepsItsArgumentsAndPoisonsCallerAndArguments)
{
    CScriptRef* target = NativeFunction(&RecordAndAnswer, 2);
    // The first value is this and only the 5 is an argument to keep, so the stored array has
    // length 1 and the 5 at index 0.
    RValue args[2] = {ObjectValue(Plain()), MakeRealValue(5)};
    QXRValue bound;
    JS_Function_prototype_bind(bound, reinterpret_cast<CInstance*>(target), nullptr, 2, args);
    ASSERT_EQ(KIND_RValue(&bound), VALUE_OBJECT);
    QXObjectBase* b = bound.pObj;

    RValue* boundArgs = b->FindValue("[[BoundArgs]]");
    ASSERT_NE(boundArgs, nullptr);
    ASSERT_EQ(KIND_RValue(boundArgs), VALUE_OBJECT);
    EXPECT_STREQ(boundArgs->pObj->m_className, "Array");
    EXPECT_EQ(boundArgs->flags, 0u);
    QXRValue count;
    // Read through the getter function, not with FindValue, so the array answers for "length" and
    // its elements in the way other code asks for them.
    F_JS_Object_Get(boundArgs->pObj, &count, "length");
    EXPECT_EQ(count.val, 1.0);
    QXRValue first;
    F_JS_Object_Get(boundArgs->pObj, &first, "0");
    EXPECT_EQ(first.val, 5.0);

    for (const char* name : {"caller", "arguments"}) {
        QXRValue read;
        F_JS_Object_Get(b, &read, name);
        // Thrown also clears the exception state, so the check after the write cannot be met by
        // the error that the read left.
        EXPECT_EQ(Thrown(), std::make_pair(std::string("TypeError"), std::string("NoMessage"))) << name;
        QXRValue written(1.0);
        // The write throws although its last argument is false.
        JS_Object_Put(b, &written, name, false);
        EXPECT_EQ(Thrown(), std::make_pair(std::string("TypeError"), std::string("NoMessage"))) << name;
    }
}

TEST_F(Calling, ToStringAndTheFunctionObjectsThatDoNothing)
{
    CScriptRef* fn = NativeFunction(&RecordAndAnswer, 0);
    QXRValue text;
    JS_Function_prototype_toString(text, reinterpret_cast<CInstance*>(fn), nullptr, 0, nullptr);
    // The text is fixed: it shows neither a name nor the native body.
    EXPECT_EQ(TextOf(&text), "function () { }");
    ExpectNothingThrown();

    QXRValue result(1.0);
    // Spelled with a capital C, this is another routine than JS_Function_prototype_call: it calls
    // nothing and answers undefined, here over the 1.0 put in beforehand.
    JS_Function_prototype_Call(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
    QXRValue untouched(2.0);
    F_JS_Function_constructor(untouched, nullptr, nullptr, 0, nullptr);
    // Unlike the routine above, this one does not write to the result at all, so the 2.0 is still
    // there.
    EXPECT_EQ(untouched.val, 2.0);
    ExpectNothingThrown();
}

// Every refusal throws its error with its exact text, leaves the result
// alone and calls nothing.
TEST_F(Calling, RefusalsThrowTheirErrorsWithTheirTexts)
{
    QXObjectBase* plain = Plain();
    CScriptRef* native = NativeFunction(&RecordAndAnswer, 0);
    CScriptRef* noHasInstance = ScriptFunction(0);
    // Still callable and with a script, so the refusal can only come from this missing member; its
    // message ends in "(1)", while that for an object that is not a function ends in "(2)".
    noHasInstance->m_hasInstance = nullptr;
    CScriptRef* numberPrototype = ScriptFunction(0);
    SetPrototypeSlot(numberPrototype, MakeRealValue(1));
    auto* plainSelf = reinterpret_cast<CInstance*>(plain);
    auto* fnSelf = reinterpret_cast<CInstance*>(native);
    const RValue some = ObjectValue(plain);
    struct Case {
        TRoutine routine;
        CInstance* self;
        std::vector<RValue> args;
        const char* error;
        const char* message;
    };
    // The rows also fix the order of the checks. With both operands of instanceof unset, the error
    // is about the lhs; only a present lhs in the second argument brings up the rhs, which is the
    // first argument.
    const std::vector<Case> cases = {
        {F_JSNew, nullptr, {}, "ReferenceError", "Trying to find a constructor which does not exist"},
        {F_JSNew, nullptr, {Unset()}, "ReferenceError", "Trying to find a constructor which does not exist"},
        {F_JSNew, nullptr, {some}, "TypeError", "Trying to construct something that isn't a function"},
        {F_JSNew, nullptr, {ObjectValue(native)}, "TypeError", "Trying to construct something that isn't a function"},
        {F_JSNew, nullptr, {MakeRealValue(1)}, "TypeError", "Trying to construct something which isn't an object"},
        {F_JSInstanceOf, nullptr, {Unset(), Unset()}, "ReferenceError", "lhs of instanceof does not exist"},
        {F_JSInstanceOf, nullptr, {Unset(), some}, "ReferenceError", "rhs of instanceof does not exist"},
        {F_JSInstanceOf, nullptr, {MakeRealValue(1), some}, "TypeError",
         "Trying to look for instances of something which isn't an object"},
        {F_JSInstanceOf, nullptr, {some, some}, "TypeError",
         "Trying to find instances of something which isn't a function (2)"},
        {F_JSInstanceOf, nullptr, {ObjectValue(noHasInstance), some}, "TypeError",
         "Trying to find instances of something which isn't a function (1)"},
        {F_JSInstanceOf, nullptr, {ObjectValue(numberPrototype), some}, "TypeError",
         "Left-hand side of instanceof is not an object"},
        {JS_Function_prototype_call, plainSelf, {}, "TypeError", "Using Function.prototype.call on a non-callable object"},
        {JS_Function_prototype_apply, plainSelf, {some, some}, "TypeError",
         "Using Function.prototype.apply on a non-callable object"},
        {JS_Function_prototype_apply, fnSelf, {some, MakeRealValue(2)}, "TypeError",
         "Second argument to Function.prototype.apply is not an object"},
        {JS_Function_prototype_bind, plainSelf, {some}, "TypeError",
         "Using Function.prototype.bind on a non-callable object"},
        {JS_Function_prototype_toString, plainSelf, {}, "TypeError", "NoMessage"},
        {F_JSThrowTypeError, nullptr, {}, "TypeError", "NoMessage"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = c.args;
        // The 5.0 is a marker: a routine that writes to the result before it refuses would lose
        // it.
        QXRValue result(5.0);
        c.routine(result, c.self, nullptr, static_cast<int>(args.size()), args.data());
        // Reading the error clears the state as well, so each row must throw for itself.
        EXPECT_EQ(Thrown(), std::make_pair(std::string(c.error), std::string(c.message))) << c.message;
        if (c.routine != F_JSInstanceOf) {  // instanceof has made it false
            EXPECT_EQ(result.val, 5.0) << c.message;
        }
    }
    // Covers all rows at once: neither the native body nor a script function was entered on the
    // way to a refusal.
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
