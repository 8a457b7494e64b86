// Calling function objects from native code: a native body runs with self
// as this; a value that is not callable calls nothing; a function object
// without a native body says that it cannot run rather than pretend it ran.
#include <string>
#include <vector>

#include "code/error.h"
#include "object/function_call.h"
#include "object_test_support.h"
#include "recording_console.h"
#include "runtime/room_change.h"

namespace {

using object_test::ObjectValue;

struct CallRecord {
    CInstance* self;
    CInstance* other;
    int argc;
    double firstArgument;
};
std::vector<CallRecord>& Calls()
{
    static std::vector<CallRecord> calls;
    return calls;
}
void RecordAndAnswer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Calls().push_back({self, other, argc, argc > 0 ? args[0].val : 0.0});
    result.kind = VALUE_REAL;
    result.val = 42.0;
}

// Errors are recorded instead of shown in a window or ending the run.
class CallRValue : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        Calls().clear();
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
        g_pfnErrorExit = m_savedExit;
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
        ObjectRuntimeTest::TearDown();
    }
    std::vector<std::string> Errors() const { return test_support::ErrorMessages(m_console.lines); }

    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_route{rel_csol, m_console};
    void (*m_savedExit)(int) = nullptr;
    bool m_savedNoWindow = false;
};

TEST_F(CallRValue, NativeBodyRunsWithSelfAsThis)
{
    auto* fn = new CScriptRef(0, VALUE_UNSET);  // the object runtime owns it
    fn->m_callCppBuiltin = &RecordAndAnswer;
    QXObjectBase* self = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue function = ObjectValue(fn);
    QXRValue argument(7.0);
    QXRValue result;

    EXPECT_EQ(Call_RValue(self, &result, &function, 1, &argument), 0);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(Calls()[0].other, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(Calls()[0].argc, 1);
    EXPECT_EQ(Calls()[0].firstArgument, 7.0);
    EXPECT_EQ(result.val, 42.0);
    // Nobody reads the result: the body still has one to write.
    EXPECT_EQ(Call_RValue(self, nullptr, &function, 0, nullptr), 0);
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Code_Error_Occured);
}

TEST_F(CallRValue, ValueThatIsNotAFunctionCallsNothing)
{
    QXObjectBase* plain = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue object = ObjectValue(plain);
    QXRValue number(3.0);
    QXRValue result(1.0);
    EXPECT_EQ(Call_RValue(nullptr, &result, &object, 0, nullptr), 1);
    EXPECT_EQ(Call_RValue(nullptr, &result, &number, 0, nullptr), 1);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CallRValue, FunctionWithoutNativeBodyReportsThatItCannotRun)
{
    auto* fn = new CScriptRef(0, VALUE_UNSET);  // as made for a script's name
    RValue function = ObjectValue(fn);
    QXRValue result(3.0);

    EXPECT_EQ(Call_RValue(nullptr, &result, &function, 0, nullptr), 1);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Function object without a native body cannot run: this runner has no interpreter yet"});
    EXPECT_TRUE(m_console.Contains("FATAL ERROR"));
    EXPECT_EQ(result.val, 3.0);
}

}  // namespace
