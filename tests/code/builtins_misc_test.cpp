// The miscellaneous area of the built-in table: every name reaches its body
// through the table and runs (events on real objects, the game timer), and
// the area takes its place among the others; the variables by name, the
// alarms and the debug output of a game.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "date_builtin_names.h"
#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/builtins_misc.h"
#include "code/code.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "code/variable_runtime.h"
#include "diag/graphics_perf.h"
#include "code_exec_fixture.h"
#include "object/object_base.h"
#include "real_value.h"
#include "code/vm_handlers.h"
#include "net/debug_output.h"
#include "runtime/function_registration.h"
#include "config/game_header.h"
#include "config/frame_clock.h"
#include "config/main_window.h"
#include "config/run_config.h"
#include "code/stack_trace.h"
#include "value/array.h"
#include "value/builtins_date.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

using code_exec_test::CodeExecFixture;

// The codes run so far, each with the object whose event table held it.
struct Ran {
    // The template argument of the Native function that ran, which is also its position in
    // g_codeTable.
    int code;
    // Current_Object at the time of the run. It tells an inherited event, owned by the parent,
    // from the child's own.
    int object;
};
// Native appends here. SetUp empties it, and the table test empties it again before each built-in
// it runs.
std::vector<Ran> g_runs;

// The table holds plain function pointers, which carry no data of their own. One instantiation per
// number lets the function know which code it stands for.
template <int N>
void Native(CInstance*, CInstance*)
{
    g_runs.push_back({N, Current_Object});
}

ZVLFuncEntry g_codeTable[] = {{"code0", Native<0>}, {"code1", Native<1>}, {"code2", Native<2>}};

// Sets up a game that runs native functions from g_codeTable, with an empty object table and an
// empty function table. Tests pick the areas to register, and must do so before they look up a
// name.
class MiscBuiltins : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        // Has to match the number of entries in g_codeTable.
        g_nQXCode = 3;
        g_runs.clear();
        Object_Init();
        // Starts from an empty function table, because the tests compare ids with positions
        // counted from zero.
        FINALIZE_Code_Function();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        // game_set_speed changes the rate of this global timer, and the base fixture does not put
        // it back.
        g_GameTimer = CTimingSource();
        g_SteamWorkshop = false;
        g_bLocalTime = true;
        GraphicsPerf::ms_DisplayFlags = 0;
        Current_Object = Current_Event_Type = Current_Event_Number = 0;
        CodeExecFixture::TearDown();
    }

    // Gives an object an event that runs one entry of g_codeTable. The object must have been
    // created already, since its data is looked up by number.
    void Define(int object, int type, int number, int code)
    {
        CEvent* event = Object_Data(object)->QXCreateEvent(type, number);
        event->m_pName = "";
        event->m_code = new CCode(code, false);
    }

    static bool ExitStatusesEmpty() { return code_exec_test::ExitStatuses().empty(); }

    // Answers -1 for a name that is not in the table, which the workshop test relies on.
    static int Id(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        return id;
    }
};

// The cases are listed in the order of registration, so a case's position must equal its id. A
// name added to the area needs a case at the same place here, and the totals below change with it.
TEST_F(MiscBuiltins, EveryNameReachesABodyThatRuns)
{
    g_SteamWorkshop = false;
    InitMiscFunctions();
    // A parent with user event 3 and step 2, a child with its own step 2.
    Object_Create(0, "parent", -1);
    Object_Create(1, "child", 0);
    Define(0, EVENT_OTHER, EVENT_OTHER_USER0 + 3, 0);
    Define(0, EVENT_STEP, 2, 1);
    Define(1, EVENT_STEP, 2, 2);
    // This instance belongs to the child but is not entered in the id map, so looking up 100001 by
    // id finds nothing in the cases below.
    auto self = std::make_unique<CInstance>(0, 0, 100001, 1, true);
    // As if the child's step 2 event were running.
    Current_Object = 1;
    // event_inherited takes no arguments. It works out what to run from the current object, type
    // and number, here the parent's step 2.
    Current_Event_Type = EVENT_STEP;
    Current_Event_Number = 2;

    struct Case {
        const char* name;
        // The count given at registration, with -1 for any number of arguments.
        int argCount;
        bool flag;
        std::vector<double> args;
        std::vector<int> codes;  // codes run, each as code * 10 + owner
        // A null check means that the registration is compared but the body is not run.
        std::function<void(const RValue&)> check;
    };
    // Each result starts as -7, so finding -7 afterwards means that the body set no result.
    const auto untouched = [](const RValue& r) { EXPECT_EQ(r.val, -7.0); };
    // The window and its context are the handles the shell gives.
    static char window, context;
    g_pMainWindow = &window;
    // The lambda captures nothing and can still return the address of context because that
    // variable is static.
    SetMainContextQuery([]() -> void* { return &context; });
    const auto pointer = [](const void* expected) {
        return [expected](const RValue& r) {
            EXPECT_EQ(KIND_RValue(&r), VALUE_PTR);
            EXPECT_EQ(r.ptr, expected);
        };
    };
    const auto kind = [](int expected) { return [expected](const RValue& r) { EXPECT_EQ(KIND_RValue(&r), expected); }; };
    // The expected codes come from the events above. Step 2 run as inherited, or on object 0, is
    // code 1 of object 0, so 10. Performed on the child it is code 2 of object 1, so 21. User
    // event 3 exists on the parent alone, code 0 of object 0, so 0.
    std::vector<Case> cases = {
        {"event_inherited", 0, false, {}, {10}, untouched},
        {"event_perform", 2, false, {EVENT_STEP, 2}, {21}, untouched},
        {"event_user", 1, false, {3}, {0}, untouched},
        {"event_perform_object", 3, false, {0, EVENT_STEP, 2}, {10}, untouched},
        {"external_define", -1, true, {}, {}, nullptr},
        {"external_call", -1, true, {}, {}, nullptr},
        {"external_free", 1, true, {0}, {}, nullptr},
    };
    // external_define0 .. external_call8: the defines of 5 to 8 arguments
    // are registered with 3.
    const int defineCounts[] = {3, 4, 5, 6, 7, 3, 3, 3, 3};
    // Definitions and calls alternate, as they do in the table: for n parameters the define is at
    // 2n and the call at 2n + 1, which ends with 16 and 17 for n = 8.
    static const char* const externalNames[] = {
        "external_define0", "external_call0", "external_define1", "external_call1", "external_define2",
        "external_call2",   "external_define3", "external_call3", "external_define4", "external_call4",
        "external_define5", "external_call5", "external_define6", "external_call6", "external_define7",
        "external_call7",   "external_define8", "external_call8"};
    for (int n = 0; n <= 8; ++n) {
        cases.push_back({externalNames[2 * n], defineCounts[n], true, {}, {}, nullptr});
        cases.push_back({externalNames[2 * n + 1], n + 1, true, {}, {}, nullptr});
    }
    // The order matters beyond the ids: alarm_get expects the 30 that alarm_set stored on the same
    // instance one case earlier.
    const std::vector<Case> middle = {
        {"window_handle", 0, false, {}, {}, pointer(&window)},
        {"window_device", 0, false, {}, {}, pointer(&context)},
        {"show_debug_message", 1, false, {12}, {}, untouched},
        {"show_debug_overlay", 1, false, {1}, {},
         [&](const RValue& r) {
             // Beyond leaving the result alone, turning the overlay on must set bit 2 of the
             // display flags.
             untouched(r);
             EXPECT_EQ(GraphicsPerf::ms_DisplayFlags & 2, 2);
         }},
        {"debug_event", 1, false, {0}, {}, untouched},
        {"debug_get_callstack", 0, false, {}, {}, kind(VALUE_ARRAY)},
        {"set_program_priority", 1, false, {1}, {}, untouched},
        {"set_application_title", 1, false, {1}, {}, untouched},
        {"alarm_set", 2, false, {4, 30}, {}, untouched},
        {"alarm_get", 1, false, {4}, {}, [](const RValue& r) { EXPECT_EQ(r.val, 30.0); }},
        // No game is loaded: no global object, no instance with an id.
        {"variable_global_exists", 1, false, {0}, {}, kind(VALUE_BOOL)},
        {"variable_global_get", 1, false, {0}, {}, kind(VALUE_UNDEFINED)},
        {"variable_global_set", 2, false, {0, 1}, {}, untouched},
        {"variable_instance_exists", 2, false, {-1, 0}, {}, kind(VALUE_BOOL)},
        {"variable_instance_get", 2, false, {100001, 0}, {}, kind(VALUE_UNDEFINED)},
        {"variable_instance_set", 3, false, {100001, 0, 1}, {}, untouched},
        {"variable_instance_get_names", 1, false, {100001}, {}, kind(VALUE_ARRAY)},
        {"clipboard_has_text", 0, false, {}, {}, untouched},
        {"clipboard_set_text", 1, false, {1}, {}, untouched},
        {"clipboard_get_text", 0, false, {}, {}, untouched},
    };
    cases.insert(cases.end(), middle.begin(), middle.end());
    // The date group; its own tests check what the bodies answer.
    for (const auto& [name, count] : kDateBuiltinNames) {
        // A name containing "_string" must answer a string and the other date names a real. 2016.0
        // serves for each argument, as only the kind of the result is checked here.
        const bool text = std::string(name).find("_string") != std::string::npos;
        cases.push_back({name, count, false, std::vector<double>(static_cast<size_t>(count), 2016.0), {},
                         kind(text ? VALUE_STRING : VALUE_REAL)});
    }
    // With a second argument of 0 the speed is in frames per second, so the timer's rate becomes
    // 25.
    cases.push_back({"game_set_speed", 2, true, {25, 0}, {}, [&](const RValue& r) {
                         untouched(r);
                         EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 25.0);
                     }});
    // With 1 the answer is in microseconds per frame: 1000000 / 25 = 40000. It depends on the rate
    // set by the case before.
    cases.push_back({"game_get_speed", 2, true, {1}, {}, [](const RValue& r) { EXPECT_DOUBLE_EQ(r.val, 40000.0); }});

    ASSERT_EQ(cases.size(), 96u);
    // Catches a registered name that has no case in the list.
    ASSERT_EQ(the_numb, static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const int id = Id(c.name);
        // Stops at the first name out of place, because one extra or missing entry shifts the ids
        // of those after it.
        ASSERT_EQ(id, static_cast<int>(i));
        TRoutine routine = nullptr;
        // Neither value can come from a registration, so a lookup that leaves them unset is
        // noticed.
        int argCount = -100, flag = -1;
        Code_Function_GET_the_function(id, nullptr, &routine, &argCount, &flag);
        EXPECT_EQ(argCount, c.argCount);
        EXPECT_EQ(flag, c.flag ? 1 : 0);
        ASSERT_NE(routine, nullptr);
        // The external-library group runs against a real library in its
        // own tests (builtins_external_test.cpp).
        if (c.check == nullptr) continue;

        g_runs.clear();
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue result = Real(-7);
        // One instance serves as both self and other. The argument count passed is the real one,
        // and the array may be empty.
        routine(result, self.get(), self.get(), static_cast<int>(args.size()), args.data());
        std::vector<int> codes;
        // Code and owner are packed into one number to compare with the case: code 2 run for
        // object 1 becomes 21.
        for (const Ran& run : g_runs) codes.push_back(run.code * 10 + run.object);
        EXPECT_EQ(codes, c.codes);
        c.check(result);
        FREE_RValue(&result);
    }
    g_pMainWindow = nullptr;
    SetMainContextQuery(nullptr);
    // The one line written: show_debug_message's.
    EXPECT_EQ(m_lines, std::vector<std::string>{"12\n"});
    EXPECT_TRUE(ExitStatusesEmpty());
}

TEST_F(MiscBuiltins, GamesThatMayUseWorkshopItemsHaveNoExternalCalls)
{
    // Set before registration, which is when the flag decides whether the external group is added.
    g_SteamWorkshop = true;
    InitMiscFunctions();
    // The 21 names left out are the three general ones and the nine pairs from external_define0 to
    // external_call8.
    EXPECT_EQ(the_numb, 96 - 21);
    for (const char* name : {"external_define", "external_call", "external_free", "external_call8"})
        EXPECT_EQ(Id(name), -1) << name;
    // The ids close up: the four event names take 0 to 3, and window_handle follows them directly.
    EXPECT_EQ(Id("window_handle"), 4);
}

TEST_F(MiscBuiltins, TheAreaFollowsTheResourceAreaAndPrecedesTheShaders)
{
    InitZVLFunctions();
    const int first = Id("event_inherited");
    // Also rules out -1, the answer for a name that was not found, before first is used in the
    // sums below.
    ASSERT_GT(first, 0);
    EXPECT_GT(first, Id("room_tile_clear"));
    // The area's 96 names take consecutive ids, so its last one lies 95 after its first. This
    // counts the external names, which need the workshop flag to be off.
    EXPECT_EQ(Id("game_get_speed"), first + 95);
    EXPECT_GT(Id("shader_set"), first + 95);
}

// A game's variables: a global object, the built-in variables (x is an
// instance built-in), and instances that the id map knows.
class MiscVariables : public MiscBuiltins {
protected:
    // The base set-up comes first because it empties the function table and prepares the object
    // table. The instances are made last, when object 0 and the variable slots they use are in
    // place.
    void SetUp() override
    {
        MiscBuiltins::SetUp();
        INITIALIZE_Variable_BuiltIn();
        // Names by scope, as in a game of the current header version.
        g_subFunctionsOption = true;
        Code_Variable_Init(8, 8, 0);
        // The same eight as given to Code_Variable_Init and to the global object. It is set before
        // Make creates an instance.
        g_nInstanceVariables = 8;
        g_pGlobal = QXObjectBase::Alloc(8, static_cast<int>(VALUE_UNSET), true);
        Variable_Global_Init();
        InitMiscFunctions();
        Object_Create(0, "thing", -1);
        m_self = Make(100001);
        m_other = Make(100002);
    }
    void TearDown() override
    {
        // The map holds plain pointers while m_instances owns the instances. Entries are removed
        // with eDelete_Leave, and before the vector is cleared, because the id is read from the
        // instance itself and the map must not keep pointers to destroyed ones.
        for (auto& inst : m_instances) CInstance::ms_ID2Instance.Delete(static_cast<uint32_t>(inst->i_id), eDelete_Leave);
        m_instances.clear();
        g_pGlobal = nullptr;
        FINALIZE_Variable_Main();
        FINALIZE_Variable_BuiltIn();
        MiscBuiltins::TearDown();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
        g_nInstanceVariables = 0;
    }

    // Creates an instance of object 0 and enters it in the id map, so that built-ins find it by
    // number. The returned pointer stays valid when the vector grows, since the vector moves its
    // unique_ptrs and not the instances.
    CInstance* Make(int id)
    {
        m_instances.push_back(std::make_unique<CInstance>(0, 0, id, 0, false));
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(id), m_instances.back().get());
        return m_instances.back().get();
    }

    static RValue Text(const char* text) { return MakeStringValue(text); }

    // Calls the named built-in with self and other; the arguments are
    // released afterwards.
    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltin(m_self, m_other, name, std::move(args));
    }

    // The texts of a one-row array, in order.
    static std::vector<std::string> Texts(const RValue& array)
    {
        std::vector<std::string> texts;
        // A value that is not an array and an array without rows both give an empty list, so a
        // test that expects no names should not be read as proof of the kind.
        if (KIND_RValue(&array) != VALUE_ARRAY || array.pRefArray == nullptr || array.pRefArray->rowCount == 0)
            return texts;
        const ArrayRow& row = array.pRefArray->rows[0];
        // A cell that is not a string becomes "?", which keeps the positions of the others and
        // makes a comparison with real names fail.
        for (int i = 0; i < row.length; ++i)
            texts.push_back(row.cells[i].kind == VALUE_STRING ? row.cells[i].pRefString->get() : "?");
        return texts;
    }

    // Owns the instances; m_self and m_other point into it and are valid until TearDown clears it.
    std::vector<std::unique_ptr<CInstance>> m_instances;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(MiscVariables, GlobalVariablesByName)
{
    RValue r = Call("variable_global_exists", {Text("coins")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_BOOL);
    EXPECT_EQ(r.val, 0.0);
    // Results are overwritten here without a release: a bool, a real or undefined holds nothing
    // that needs one.
    r = Call("variable_global_get", {Text("coins")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);

    // The first write is what creates the variable. The same two questions asked above now answer
    // 1 and 42.
    r = Call("variable_global_set", {Text("coins"), Real(42)});
    EXPECT_EQ(r.val, -7.0);  // no result
    r = Call("variable_global_exists", {Text("coins")});
    EXPECT_EQ(r.val, 1.0);
    r = Call("variable_global_get", {Text("coins")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_REAL);
    EXPECT_EQ(r.val, 42.0);

    // x is an instance built-in: it exists, but has no global value.
    r = Call("variable_global_exists", {Text("x")});
    EXPECT_EQ(r.val, 1.0);
    r = Call("variable_global_get", {Text("x")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
    // The write must not reach the built-in x of the calling instance, so m_self stays at 0.
    Call("variable_global_set", {Text("x"), Real(5)});
    EXPECT_EQ(m_self->i_x, 0.0f);
    // A global built-in goes through its getter and setter.
    r = Call("variable_global_exists", {Text("score")});
    EXPECT_EQ(r.val, 1.0);
    Call("variable_global_set", {Text("score"), Real(250)});
    r = Call("variable_global_get", {Text("score")});
    EXPECT_EQ(r.val, 250.0);
    // Puts the score back to zero, as it is global state that the checks above changed.
    Call("variable_global_set", {Text("score"), Real(0)});
    // A name argument of a refused kind counts as the empty name.
    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    r = Call("variable_global_get", {undefined});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
}

TEST_F(MiscVariables, InstanceVariablesByName)
{
    // A new name gets a slot shared by every instance; only the instance
    // written holds a value.
    Call("variable_instance_set", {Real(100002), Text("hp"), Real(9)});
    RValue r = Call("variable_instance_get", {Real(100002), Text("hp")});
    EXPECT_EQ(r.val, 9.0);
    // Both instances have the slot by now, but this one was not written, so reading it gives
    // undefined and not 0.
    r = Call("variable_instance_get", {Real(100001), Text("hp")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
    r = Call("variable_instance_get_names", {Real(100002)});
    EXPECT_EQ(Texts(r), std::vector<std::string>{"hp"});
    // Texts has copied the names, so the array can be released before r is used again.
    FREE_RValue(&r);
    r = Call("variable_instance_get_names", {Real(100001)});
    EXPECT_TRUE(Texts(r).empty());
    FREE_RValue(&r);

    // Only instance ids: -1 is no instance for get, but exists looks at self.
    Call("variable_instance_set", {Real(100001), Text("hp"), Real(3)});
    r = Call("variable_instance_get", {Real(-1), Text("hp")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
    // The same -1 and name that get refused above are accepted here, because hp was just written
    // on self.
    r = Call("variable_instance_exists", {Real(-1), Text("hp")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_BOOL);
    EXPECT_EQ(r.val, 1.0);
    r = Call("variable_instance_exists", {Real(-1), Text("mana")});
    EXPECT_EQ(r.val, 0.0);
    // Built-ins through their getters and setters, never listed.
    Call("variable_instance_set", {Real(100001), Text("x"), Real(12)});
    EXPECT_EQ(m_self->i_x, 12.0f);
    r = Call("variable_instance_get", {Real(100001), Text("x")});
    EXPECT_EQ(r.val, 12.0);
    // x has been written through its setter by now, yet the list still holds hp alone.
    r = Call("variable_instance_get_names", {Real(100001)});
    EXPECT_EQ(Texts(r), std::vector<std::string>{"hp"});
    FREE_RValue(&r);

    // Missing instances: nothing happens and nothing is reported.
    Call("variable_instance_set", {Real(123456), Text("hp"), Real(1)});
    r = Call("variable_instance_get", {Real(123456), Text("hp")});
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
    // A deactivated instance is skipped by the walk.
    m_self->i_deactivated = 1;
    // hp still holds 3 on this instance; the answer is 0 purely because the instance is
    // deactivated.
    r = Call("variable_instance_exists", {Real(100001), Text("hp")});
    EXPECT_EQ(r.val, 0.0);
    m_self->i_deactivated = 0;
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(MiscVariables, AlarmsOfSelf)
{
    struct Case {
        int index;
        double afterSet;  // what alarm_get answers after alarm_set(index, 30)
    };
    // Indexes 0 and 11 are the two ends of the valid range. For 12 and -1 the write is dropped and
    // alarm_get answers -1.
    for (const Case c : {Case{0, 30}, Case{11, 30}, Case{12, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.index);
        Call("alarm_set", {Real(c.index), Real(30)});
        EXPECT_EQ(Call("alarm_get", {Real(c.index)}).val, c.afterSet);
    }
}

TEST_F(MiscVariables, DebugMessagesAndTheCallStack)
{
    Call("show_debug_message", {Real(12)});
    Call("show_debug_message", {Real(2.5)});
    Call("show_debug_message", {Text("sh_outline failed")});
    // A whole number is written without decimals, another real with two, and a string as it is.
    // Each message ends with a line break.
    EXPECT_EQ(m_lines, (std::vector<std::string>{"12\n", "2.50\n", "sh_outline failed\n"}));

    // Starts with an unrelated bit set to show that it survives: 0x10 becomes 0x12 with the
    // overlay on and 0x10 again with it off.
    GraphicsPerf::ms_DisplayFlags = 0x10;
    Call("show_debug_overlay", {Real(1)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x12);
    // 0.5 counts as off, so a value has to be greater than that to turn the overlay on.
    Call("show_debug_overlay", {Real(0.5)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0x10);

    // The frames are linked from the innermost outwards. Line numbers are stored from zero and
    // shown from one, so 11 reads as "Script_attack:12", while -1 means no line and leaves the
    // name bare.
    SQXStackTrace outer{nullptr, "Object_player_Step_0", -1};
    SQXStackTrace inner{&outer, "Script_attack", 11};
    SQXStackTrace* head = &inner;
    g_ppQXStackTrace = &head;
    RValue r = Call("debug_get_callstack", {});
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"Script_attack:12", "Object_player_Step_0"}));
    FREE_RValue(&r);
    // head is a local variable, so the global must stop pointing at it before the test returns.
    g_ppQXStackTrace = nullptr;
}

TEST_F(MiscVariables, DebugEventRunsTheActionOfItsFirstMatchingPrefix)
{
    struct Case {
        const char* text;
        bool vmDebug;
        bool ignoreBadRefs;
        bool dumped;
    };
    // The texts are matched by prefix and by case: "VMTraceOnPlease" still turns tracing on,
    // "DumpM" is one character short, and "vmtraceon" matches nothing.
    const Case cases[] = {
        {"DumpMe", false, false, true},  // six characters are compared
        {"DumpM", false, false, false},
        {"VMTraceOnPlease", true, false, false},
        {"VMTraceOff", false, false, false},
        {"VMBadRefsIgnore", false, true, false},
        {"VMBadRefsCrash", false, false, false},
        {"vmtraceon", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The flag starts as true just for "VMTraceOff", so that case proves it is cleared. The
        // others start from false, which shows that "VMTraceOnPlease" sets it and the rest leave
        // it alone.
        g_fVMDebug = !c.vmDebug && std::string(c.text) == "VMTraceOff";
        // The same arrangement for the second flag, which starts as true for "VMBadRefsCrash"
        // alone.
        g_fJSIgnoreBadRefs = !c.ignoreBadRefs && std::string(c.text) == "VMBadRefsCrash";
        m_lines.clear();
        Call("debug_event", {Text(c.text)});
        EXPECT_EQ(g_fVMDebug, c.vmDebug);
        EXPECT_EQ(g_fJSIgnoreBadRefs, c.ignoreBadRefs);
        // rfind with position 0 tests for a prefix, so the figure that follows in the memory line
        // does not matter.
        EXPECT_EQ(m_lines.size() == 1 && m_lines[0].rfind("Total memory used = ", 0) == 0, c.dumped);
    }
    // The fixtures do not reset these two flags.
    g_fVMDebug = false;
    g_fJSIgnoreBadRefs = false;
}

TEST_F(MiscVariables, DebugTextsAreTaggedOnlyInLayerGamesThatAreNotDebugBuilds)
{
    struct Case {
        bool layers;
        int debugBuild;
        int tags;
    };
    // Two tags are expected with layers on and the debug build off, one for each call below.
    // Either of the other settings gives none.
    for (const Case c : {Case{true, 0, 2}, Case{true, 1, 0}, Case{false, 0, 0}}) {
        SCOPED_TRACE(c.layers);
        g_isOrvex = c.layers;
        g_DebugBuild = c.debugBuild;
        // Drops the tags of the previous case, so that the count belongs to this one.
        Debug_FreeTags();
        Call("show_debug_message", {Real(12)});
        Call("debug_event", {Text("level start")});
        // The tags are read by position below, so a wrong count has to end the test here.
        ASSERT_EQ(Debug_TagCount(), c.tags);
        if (c.tags == 2) {
            EXPECT_EQ(Debug_Tag(0)->kind, eTagName_Debug);
            // The tag holds the text without the line break that the console line has.
            EXPECT_STREQ(Debug_Tag(0)->text, "12");
            EXPECT_STREQ(Debug_Tag(1)->text, "level start");
        }
    }
    // The tags and both settings are global and untouched by the fixtures' TearDown, so they are
    // cleared here.
    Debug_FreeTags();
    g_isOrvex = false;
    g_DebugBuild = 0;
}

}  // namespace
