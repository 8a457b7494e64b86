// Script exceptions as the object runtime makes them: the native error
// types and their set-up, error objects, the error prototypes' toString,
// throws from native code and from @@throw@@, and the run-time error hooks
// "$ERROR", "ERROR" and "testFailed". The search for a handler belongs to
// the code layer; here it is replaced by a recorder.
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "value/make_value.h"
#include "value/value_error.h"
#include "value/variable_count.h"

namespace {

using object_test::ObjectValue;

// Holds the count in a function-local static handed out by reference, so RecordUnwind can reach it
// as a plain function pointer without an object. SetUp puts it back to 0, so the counts a test
// expects begin with its own first throw.
int& UnwindCalls()
{
    static int calls = 0;
    return calls;
}
// Takes the place of the handler search. It counts and changes nothing else, so the exception
// value and the unwinding flag are still as the throw left them when a test reads them.
void RecordUnwind() { ++UnwindCalls(); }

std::vector<std::string>& FatalTexts()
{
    static std::vector<std::string> texts;
    return texts;
}
// The text is copied into a std::string during the call, because the pointer need not stay valid
// once the reporting code returns.
void RecordFatal(const char* text) { FatalTexts().emplace_back(text); }

// Keeps a missing string apart from an empty one. A null pointer, another kind and a string value
// without a string object give "<no string>"; a string object whose text is null counts as "". A
// test that expects "" therefore fails when the value is not a string at all.
std::string Text(const RValue* v)
{
    if (v == nullptr || KIND_RValue(v) != VALUE_STRING || v->pRefString == nullptr) return "<no string>";
    return v->pRefString->get() != nullptr ? v->pRefString->get() : "";
}

// The error types as the standard-object set-up makes them: Error over the
// Object prototype, the six others over the Error prototype.
class ExceptionsTest : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // The globals are saved before they are replaced, since TearDown can only put back what
        // was read here.
        m_savedInstanceVariables = g_nInstanceVariables;
        g_nInstanceVariables = 16;
        m_savedUnwind = g_pfnUnwindExceptionStack;
        m_savedFatal = g_pfnFatalError;
        g_pfnUnwindExceptionStack = RecordUnwind;
        g_pfnFatalError = RecordFatal;
        UnwindCalls() = 0;
        FatalTexts().clear();

        // Slot id 0 is the first instance variable's: functions keep their
        // prototype there, error objects the link to their constructor.
        object_test::SlotOf("prototype");
        // Both base prototypes must exist before the first error type is made: the Object
        // prototype is passed as the parent of Error's prototype, and the Function prototype is
        // the one the toString function object is expected to carry.
        g_QXJSStandardBuiltInObjectPrototype = JS_NewOrdinaryObject(nullptr);
        JS_Standard_Builtin_Function_Prototype = JS_NewOrdinaryObject(nullptr);
        // Error has to come first. The call fills JS_Standard_Builtin_Error_Prototype through its
        // address, and the six calls below pass that pointer by value as their parent; in another
        // order they would receive the pointer's earlier value.
        m_errorConstructor = JS_CreateNativeErrorSetup("Error", F_JSErrorCall, &JS_Standard_Builtin_Error_Prototype,
                                                       g_QXJSStandardBuiltInObjectPrototype);
        JS_CreateNativeErrorSetup("EvalError", F_JSEvalErrorCall, &JS_Standard_Builtin_EvalError_Prototype,
                                  JS_Standard_Builtin_Error_Prototype);
        JS_CreateNativeErrorSetup("RangeError", F_JSRangeErrorCall, &JS_Standard_Builtin_RangeError_Prototype,
                                  JS_Standard_Builtin_Error_Prototype);
        JS_CreateNativeErrorSetup("ReferenceError", F_JSReferenceErrorCall,
                                  &JS_Standard_Builtin_ReferenceError_Prototype, JS_Standard_Builtin_Error_Prototype);
        JS_CreateNativeErrorSetup("SyntaxError", F_JSSyntaxErrorCall, &JS_Standard_Builtin_SyntaxError_Prototype,
                                  JS_Standard_Builtin_Error_Prototype);
        m_typeErrorConstructor =
            JS_CreateNativeErrorSetup("TypeError", F_JSTypeErrorCall, &JS_Standard_Builtin_TypeError_Prototype,
                                      JS_Standard_Builtin_Error_Prototype);
        JS_CreateNativeErrorSetup("URIError", F_JSURIErrorCall, &JS_Standard_Builtin_URIError_Prototype,
                                  JS_Standard_Builtin_Error_Prototype);
    }
    void TearDown() override
    {
        // Releases what the last throw stored while the object runtime is still up, then
        // overwrites the value so that nothing points at the released data. The copy test relies
        // on this: it expects the value to be unset at its start.
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar = MakeUnsetValue();
        // Both flags are globals and would outlast the test; a flag left true would let a later
        // check for a throw pass without one.
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_pfnUnwindExceptionStack = m_savedUnwind;
        g_pfnFatalError = m_savedFatal;
        JS_ResetStandardObjects();
        FINALIZE_Code_Function();
        g_nInstanceVariables = m_savedInstanceVariables;
        ObjectRuntimeTest::TearDown();
    }

    // Looks a built-in up by its script name and registers the built-ins only when the name is not
    // found, so a second lookup of a known name does not run the registration again. The id is
    // needed for the call alone; the routine is then fetched by name.
    static TRoutine Hook(const char* name)
    {
        int id = -1;
        if (!Code_Function_Find(name, &id)) InitJavaScriptFunctions();
        return test_support::BuiltinRoutine(name);
    }

    // The error object's own string property, or "<no string>".
    static std::string Own(QXObjectBase* obj, const char* name) { return Text(obj->FindValue(name)); }

    // SetUp keeps these two constructors because tests use them directly: Error's is called as a
    // function object, and TypeError's is compared with what its prototype's "constructor" holds.
    QXObjectBase* m_errorConstructor = nullptr;
    QXObjectBase* m_typeErrorConstructor = nullptr;

private:
    // What SetUp replaced, kept for TearDown to restore.
    int m_savedInstanceVariables = 0;
    void (*m_savedUnwind)() = nullptr;
    void (*m_savedFatal)(const char*) = nullptr;
};

TEST_F(ExceptionsTest, SetUpBuildsEachPrototypeWithItsConstructor)
{
    QXObjectBase* proto = JS_Standard_Builtin_TypeError_Prototype;
    ASSERT_NE(proto, nullptr);
    // The class text of a prototype is "[[Error]]", in brackets, whereas the objects that the
    // constructors make have the class "Error".
    EXPECT_STREQ(proto->m_className, "[[Error]]");
    EXPECT_EQ(proto->m_pPrototype, JS_Standard_Builtin_Error_Prototype);
    // Together with the check above this fixes the whole chain: TypeError's prototype, then
    // Error's, then the Object prototype.
    EXPECT_EQ(JS_Standard_Builtin_Error_Prototype->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_TRUE(proto->IsExtensible());
    EXPECT_EQ(Own(proto, "name"), "TypeError");
    EXPECT_EQ(Own(proto, "message"), "");
    EXPECT_EQ(proto->FindValue("name")->flags, 0u);

    const RValue* toString = proto->FindValue("toString");
    ASSERT_EQ(KIND_RValue(toString), VALUE_OBJECT);
    auto* toStringFn = static_cast<CScriptRef*>(toString->pObj);
    EXPECT_EQ(toStringFn->m_kind, OBJECT_KIND_FUNCTION);
    EXPECT_EQ(toStringFn->m_callCppBuiltin, &JS_Error_prototype_toString);
    EXPECT_EQ(toStringFn->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
    // The declared length is 0 because toString takes no arguments.
    EXPECT_EQ(toStringFn->FindValue("length")->val, 0.0);

    // The constructor calls and constructs with the type's body; its slot 0
    // holds the prototype, whose "constructor" leads back.
    auto* ctor = static_cast<CScriptRef*>(m_typeErrorConstructor);
    EXPECT_EQ(ctor->m_callCppBuiltin, &F_JSTypeErrorCall);
    EXPECT_EQ(ctor->m_construct, &F_JSTypeErrorCall);
    EXPECT_STREQ(ctor->m_className, "Function");
    const RValue* constructor = proto->FindValue("constructor");
    ASSERT_EQ(KIND_RValue(constructor), VALUE_OBJECT);
    EXPECT_EQ(constructor->pObj, ctor);
    EXPECT_EQ(constructor->flags, 0u);
    // Slot 0 is read by number, not by name. That works because SetUp asks for the id of
    // "prototype" before any other name of its own.
    const RValue* slot0 = ctor->InternalGetQXVar(0);
    EXPECT_EQ(KIND_RValue(slot0), VALUE_OBJECT);
    EXPECT_EQ(slot0->pObj, proto);
    EXPECT_EQ(slot0->flags, 6u);
}

TEST_F(ExceptionsTest, EveryErrorConstructorMakesAnErrorOfItsType)
{
    struct Case {
        TRoutine body;
        const char* name;
        // The address of the global pointer, not its value; the row is dereferenced only when the
        // finished error is compared.
        QXObjectBase* const* proto;
    };
    const Case cases[] = {
        {F_JSErrorCall, "Error", &JS_Standard_Builtin_Error_Prototype},
        {F_JSEvalErrorCall, "EvalError", &JS_Standard_Builtin_EvalError_Prototype},
        {F_JSRangeErrorCall, "RangeError", &JS_Standard_Builtin_RangeError_Prototype},
        {F_JSReferenceErrorCall, "ReferenceError", &JS_Standard_Builtin_ReferenceError_Prototype},
        {F_JSSyntaxErrorCall, "SyntaxError", &JS_Standard_Builtin_SyntaxError_Prototype},
        {F_JSTypeErrorCall, "TypeError", &JS_Standard_Builtin_TypeError_Prototype},
        {F_JSURIErrorCall, "URIError", &JS_Standard_Builtin_URIError_Prototype},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row and released straight after the call. The later check of "went
        // wrong" thus reads what the error object holds itself, and would not be reliable if the
        // error merely borrowed the caller's string.
        RValue message = MakeStringValue("went wrong");
        RValue result = MakeUnsetValue();
        SET_Undefined(&result);
        // Self and other are null: the error is made from the arguments alone and handed back
        // through result.
        c.body(result, nullptr, nullptr, 1, &message);
        FREE_RValue(&message);
        ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        QXObjectBase* error = result.pObj;
        EXPECT_STREQ(error->m_className, "Error");
        EXPECT_EQ(error->m_pPrototype, *c.proto);
        EXPECT_TRUE(error->IsExtensible());
        EXPECT_EQ(Own(error, "message"), "went wrong");
        EXPECT_EQ(Own(error, "name"), c.name);
        EXPECT_EQ(error->FindValue("message")->flags, 0u);
        // Slot 0: a plain object whose "constructor" is the error itself.
        const RValue* slot0 = error->InternalGetQXVar(0);
        ASSERT_EQ(KIND_RValue(slot0), VALUE_OBJECT);
        EXPECT_EQ(slot0->flags, 6u);
        EXPECT_EQ(slot0->pObj->m_pPrototype, g_QXJSStandardBuiltInObjectPrototype);
        const RValue* constructor = slot0->pObj->FindValue("constructor");
        ASSERT_EQ(KIND_RValue(constructor), VALUE_OBJECT);
        // This closes a loop: the error leads to the plain object in slot 0, whose "constructor"
        // leads back to the same error.
        EXPECT_EQ(constructor->pObj, error);
        // The flags are 6 here, while the "constructor" of a prototype has flags 0, as the set-up
        // test checks.
        EXPECT_EQ(constructor->flags, 6u);
    }
}

TEST_F(ExceptionsTest, TheMessageIsTheEngineTextOfTheFirstArgument)
{
    struct Case {
        int argc;
        RValue argument;
        const char* message;
    };
    // In the first row the argument pointer is still passed and points at 0.0, yet the message
    // must be "" and not "0": the argument count decides whether there is a message, not the
    // pointer.
    const Case cases[] = {
        {0, MakeRealValue(0.0), ""},
        {1, MakeRealValue(42.0), "42"},
        {1, MakeRealValue(2.5), "2.50"},  // the engine's number text, not ToString's "2.5"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The rows are const and the routine takes a pointer it could write through, so it gets a
        // copy.
        RValue argument = c.argument;
        RValue result = MakeUnsetValue();
        // Called through the constructor function object, as `Error(...)`.
        static_cast<CScriptRef*>(m_errorConstructor)->m_callCppBuiltin(result, nullptr, nullptr, c.argc, &argument);
        ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
        EXPECT_EQ(Own(result.pObj, "message"), c.message);
    }
}

TEST_F(ExceptionsTest, ToStringJoinsNameAndMessage)
{
    struct Case {
        const char* name;
        const char* message;
        const char* text;
    };
    // The separator ": " appears only when both parts have text. "TypeError" with "bad" gives
    // "TypeError: bad"; with either part empty the other stands alone, and two empty parts give
    // "".
    const Case cases[] = {
        {"TypeError", "bad", "TypeError: bad"},
        {"Error", "", "Error"},
        {"", "x", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue error = MakeUnsetValue();
        // Every row starts from a TypeError without a message, and its name and message are then
        // replaced. The row that expects plain "Error" therefore shows that toString reads the
        // properties and not the type that made the object.
        F_JSTypeErrorCall(error, nullptr, nullptr, 0, nullptr);
        error.pObj->Add("name", c.name, 0);
        error.pObj->Add("message", c.message, 0);
        RValue text = MakeUnsetValue();
        SET_Undefined(&text);
        JS_Error_prototype_toString(text, reinterpret_cast<CInstance*>(error.pObj), nullptr, 0, nullptr);
        EXPECT_EQ(Text(&text), c.text);
        FREE_RValue(&text);
    }
    // Checked after the loop, so it covers all rows: no conversion threw, not even the one with
    // nothing to join.
    EXPECT_EQ(UnwindCalls(), 0);
}

TEST_F(ExceptionsTest, ToStringOfAPrototypeThrowsATypeError)
{
    RValue text = MakeUnsetValue();
    SET_Undefined(&text);
    JS_Error_prototype_toString(text, reinterpret_cast<CInstance*>(JS_Standard_Builtin_Error_Prototype), nullptr, 0,
                                nullptr);
    // The result was set to undefined before the call, so this shows that the refusal did not
    // write a text into it.
    EXPECT_EQ(KIND_RValue(&text), VALUE_UNDEFINED);
    EXPECT_EQ(UnwindCalls(), 1);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    ASSERT_EQ(KIND_RValue(&g_exceptionVar), VALUE_OBJECT);
    // The thrown object is recognised by its prototype, and its message is the literal text
    // "NoMessage".
    EXPECT_EQ(g_exceptionVar.pObj->m_pPrototype, JS_Standard_Builtin_TypeError_Prototype);
    EXPECT_EQ(Own(g_exceptionVar.pObj, "message"), "NoMessage");
}

TEST_F(ExceptionsTest, NativeThrowsRecordAnErrorOfTheirClassAndSearchForAHandler)
{
    struct Case {
        void (*thrower)(const char*);
        const char* name;
        QXObjectBase* const* proto;
    };
    const Case cases[] = {
        {JSThrowTypeError, "TypeError", &JS_Standard_Builtin_TypeError_Prototype},
        {JSThrowReferenceError, "ReferenceError", &JS_Standard_Builtin_ReferenceError_Prototype},
        {JSThrowRangeError, "RangeError", &JS_Standard_Builtin_RangeError_Prototype},
        {JSThrowSyntaxError, "SyntaxError", &JS_Standard_Builtin_SyntaxError_Prototype},
    };
    // The recorder is reset in SetUp and not between rows, so the expected total grows with each
    // thrower: 1, 2, 3, 4. A thrower that searched twice or not at all would fail at its own row.
    int expectedCalls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lowered before each row, or the flag left by the previous throw would satisfy the check
        // below.
        g_fThrownExceptionUnwinding = false;
        c.thrower("it broke");
        EXPECT_EQ(UnwindCalls(), ++expectedCalls);
        EXPECT_TRUE(g_fThrownExceptionUnwinding);
        ASSERT_EQ(KIND_RValue(&g_exceptionVar), VALUE_OBJECT);
        EXPECT_EQ(g_exceptionVar.pObj->m_pPrototype, *c.proto);
        EXPECT_EQ(Own(g_exceptionVar.pObj, "name"), c.name);
        EXPECT_EQ(Own(g_exceptionVar.pObj, "message"), "it broke");
    }
}

TEST_F(ExceptionsTest, ThrowKeepsItsOwnCopyAndANewThrowReleasesIt)
{
    EXPECT_EQ(KIND_RValue(&g_exceptionVar), VALUE_UNSET);  // nothing thrown yet
    TRoutine throwHook = Hook("@@throw@@");
    ASSERT_NE(throwHook, nullptr);
    RValue thrown = MakeStringValue("first");
    RValue result = MakeUnsetValue();
    throwHook(result, nullptr, nullptr, 1, &thrown);
    // One reference belongs to the test's value and one to g_exceptionVar, which makes 2.
    EXPECT_EQ(thrown.pRefString->m_refCount.load(), 2);
    EXPECT_EQ(Text(&g_exceptionVar), "first");
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(UnwindCalls(), 1);

    RValue number = MakeRealValue(7.0);
    throwHook(result, nullptr, nullptr, 1, &number);
    // Storing the number released the string held before it, so the count falls from 2 to 1 and
    // only the test's own reference is left.
    EXPECT_EQ(thrown.pRefString->m_refCount.load(), 1);
    EXPECT_EQ(KIND_RValue(&g_exceptionVar), VALUE_REAL);
    EXPECT_EQ(g_exceptionVar.val, 7.0);
    FREE_RValue(&thrown);
}

TEST_F(ExceptionsTest, ErrorHooksReportTheirArgumentAsPlainText)
{
    for (const char* name : {"$ERROR", "ERROR", "testFailed"}) {
        SCOPED_TRACE(name);
        FatalTexts().clear();
        TRoutine hook = Hook(name);
        // All three names lead to the same routine.
        ASSERT_EQ(hook, &F_JSError);
        // The percent signs are the point of the test: if the text were used as a format, "%s" and
        // "%d" would be replaced by something else, so the recorded text must match character for
        // character.
        RValue text = MakeStringValue("100% %s %d failed");
        RValue result = MakeUnsetValue();
        hook(result, nullptr, nullptr, 1, &text);
        FREE_RValue(&text);
        ASSERT_EQ(FatalTexts().size(), 1u);
        EXPECT_EQ(FatalTexts()[0], "100% %s %d failed");
    }
}

}  // namespace
