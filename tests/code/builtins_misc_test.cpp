// The miscellaneous area of the built-in table: every name reaches its body
// through the table and runs (events on real objects, the game timer), and
// the area takes its place among the others.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/builtins_misc.h"
#include "code/code.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code_exec_fixture.h"
#include "real_value.h"
#include "runtime/function_registration.h"
#include "runtime/instance.h"
#include "runtime/main_loop.h"
#include "runtime/object.h"
#include "value/rvalue.h"

namespace {

using code_exec_test::CodeExecFixture;

// The codes run so far, each with the object whose event table held it.
struct Ran {
    int code;
    int object;
};
std::vector<Ran> g_runs;

template <int N>
void Native(CInstance*, CInstance*)
{
    g_runs.push_back({N, Current_Object});
}

ZVLFuncEntry g_codeTable[] = {{"code0", Native<0>}, {"code1", Native<1>}, {"code2", Native<2>}};

class MiscBuiltins : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        g_nQXCode = 3;
        g_runs.clear();
        Object_Init();
        FINALIZE_Code_Function();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_GameTimer = CTimingSource();
        Current_Object = Current_Event_Type = Current_Event_Number = 0;
        CodeExecFixture::TearDown();
    }

    void Define(int object, int type, int number, int code)
    {
        CEvent* event = Object_Data(object)->QXCreateEvent(type, number);
        event->m_pName = "";
        event->m_code = new CCode(code, false);
    }

    static int Id(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        return id;
    }
};

TEST_F(MiscBuiltins, EveryNameReachesABodyThatRuns)
{
    InitMiscFunctions();
    // A parent with user event 3 and step 2, a child with its own step 2.
    Object_Create(0, "parent", -1);
    Object_Create(1, "child", 0);
    Define(0, EVENT_OTHER, EVENT_OTHER_USER0 + 3, 0);
    Define(0, EVENT_STEP, 2, 1);
    Define(1, EVENT_STEP, 2, 2);
    auto self = std::make_unique<CInstance>(0, 0, 100001, 1, true);
    // As if the child's step 2 event were running.
    Current_Object = 1;
    Current_Event_Type = EVENT_STEP;
    Current_Event_Number = 2;

    struct Case {
        const char* name;
        int argCount;
        bool flag;
        std::vector<double> args;
        std::vector<int> codes;  // codes run, each as code * 10 + owner
        std::function<void(const RValue&)> check;
    };
    const auto untouched = [](const RValue& r) { EXPECT_EQ(r.val, -7.0); };
    const Case cases[] = {
        {"event_inherited", 0, false, {}, {10}, untouched},
        {"event_perform", 2, false, {EVENT_STEP, 2}, {21}, untouched},
        {"event_user", 1, false, {3}, {0}, untouched},
        {"event_perform_object", 3, false, {0, EVENT_STEP, 2}, {10}, untouched},
        {"game_set_speed", 2, true, {25, 0}, {},
         [&](const RValue& r) {
             untouched(r);
             EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 25.0);
         }},
        {"game_get_speed", 2, true, {1}, {}, [](const RValue& r) { EXPECT_DOUBLE_EQ(r.val, 40000.0); }},
    };
    ASSERT_EQ(the_numb, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int id = Id(c.name);
        ASSERT_EQ(id, static_cast<int>(i));
        TRoutine routine = nullptr;
        int argCount = -100, flag = -1;
        Code_Function_GET_the_function(id, nullptr, &routine, &argCount, &flag);
        EXPECT_EQ(argCount, c.argCount);
        EXPECT_EQ(flag, c.flag ? 1 : 0);
        ASSERT_NE(routine, nullptr);

        g_runs.clear();
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue result = Real(-7);
        routine(result, self.get(), self.get(), static_cast<int>(args.size()), args.data());
        std::vector<int> codes;
        for (const Ran& run : g_runs) codes.push_back(run.code * 10 + run.object);
        EXPECT_EQ(codes, c.codes);
        c.check(result);
    }
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(MiscBuiltins, TheAreaFollowsTheResourceAreaAndPrecedesTheShaders)
{
    InitZVLFunctions();
    const int first = Id("event_inherited");
    ASSERT_GT(first, 0);
    EXPECT_GT(first, Id("room_tile_clear"));
    EXPECT_EQ(Id("game_get_speed"), first + 5);
    EXPECT_GT(Id("shader_set"), first + 5);
}

}  // namespace
