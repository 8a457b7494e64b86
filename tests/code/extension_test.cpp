// Extension packages of packed byte-code games run through the headless
// harness, bound to the test library (libext_fixture.so, named as the game
// data names it, "ext_fixture.dll"): calls from game code by name and by
// id, a package constant, the initialisation and finalisation functions in
// package and file order (their trace is the library's log), the reserved
// folder, the call table, and the errors that stop the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/error.h"
#include "code/extension.h"
#include "code/extension_package.h"
#include "code/function_table.h"
#include "room/room.h"
#include "config/room_change.h"
#include "packed_game_fixture.h"

namespace {

using packed_game_test::PackedGame;

// A byte-code game of one room whose creation code is code entry 0; the
// other parts are spliced in.
std::string Game(const std::string& extensions, const std::string& code, const std::string& more = "")
{
    return R"({"header": {"version": 15, "room_order": [0]}, "options": {}, "rooms": [{"name": "r", "creation_code": 0}],
        "extensions": )" +
           extensions + R"(, "code": )" + code + more + "}";
}

// Package "fx" has two files, the reserved package exports qx_only and
// would log "init;", package "two" one file; all from the test library.
const char* kPackages = R"([
    {"name": "fx", "folder": "fx", "files": [
        {"filename": "ext_fixture.dll", "init": "fx_init", "final": "fx_final",
         "functions": [{"name": "fx_init", "id": 1}, {"name": "fx_final", "id": 2},
                       {"name": "ext_sum", "externalName": "fx_r_rr", "id": 3, "argTypes": [2, 2]},
                       {"name": "ext_echo", "externalName": "fx_s_s", "id": 4, "returnType": 1, "argTypes": [1]},
                       {"name": "ext_log", "externalName": "fx_log", "id": 5, "returnType": 1}],
         "constants": [{"name": "EXT_ANSWER", "value": "42"}]},
        {"filename": "ext_fixture.dll", "init": "fx_init_other", "final": "fx_final_other",
         "functions": [{"name": "fx_init_other", "id": 6}, {"name": "fx_final_other", "id": 7}]}]},
    {"name": "reserved", "folder": "QuixGames", "files": [
        {"filename": "ext_fixture.dll", "init": "fx_init",
         "functions": [{"name": "fx_init", "id": 8}, {"name": "qx_only", "externalName": "fx_r_", "id": 9}]}]},
    {"name": "two", "folder": "two", "files": [
        {"filename": "ext_fixture.dll", "init": "fx_init_other", "final": "fx_final",
         "functions": [{"name": "fx_init_other", "id": 10}, {"name": "fx_final", "id": 11}]}]}])";

// Calls by name and by id, the string call, and the constant, each into a
// global variable.
const char* kRoomCode = R"([{"name": "bc_room", "asm": [
    "push.i 2", "conv.i.v", "push.i 3", "conv.i.v", "call.i ext_sum 2", "pop.v.v global.by_name",
    "push.i 10", "conv.i.v", "push.i 20", "conv.i.v", "call.i #500003 2", "pop.v.v global.by_id",
    "push.s \"hi\"", "conv.s.v", "call.i ext_echo 1", "pop.v.v global.echoed",
    "push.s \"EXT_ANSWER\"", "conv.s.v", "call.i asset_get_index 1", "pop.v.v global.answer"]}])";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class Extensions : public PackedGame {
protected:
    void Start(const std::string& json) { PackedGame::Start(json, {}); }

    static double Global(const char* name) { return Number("variable_global_get", {Text(name)}); }

    // Calls an extension function as game code names it; the result starts
    // as the number -7.
    static RValue CallByName(const char* name, std::vector<RValue> args = {})
    {
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        RValue result = Real(-7);
        Extension_Call_DLL_Function(id - FUNCTION_ID_EXTENSION_BASE, static_cast<int>(args.size()), args.data(),
                                    &result);
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }

    // The test library's log of initialisation and finalisation calls.
    static std::string Log()
    {
        RValue r = CallByName("ext_log");
        std::string s = KIND_RValue(&r) == VALUE_STRING && r.pRefString != nullptr ? r.pRefString->get() : "?";
        FREE_RValue(&r);
        return s;
    }
};

TEST_F(Extensions, GameCodeCallsByNameAndByIdAndSeesTheConstant)
{
    Start(Game(kPackages, kRoomCode));
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("ext_sum", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE + 3);
    EXPECT_EQ(Global("by_name"), 5);
    EXPECT_EQ(Global("by_id"), 30);
    EXPECT_EQ(String("variable_global_get", {Text("echoed")}), "shi,");
    EXPECT_EQ(Global("answer"), 42);
}

// Packages in slot order, files in order; the reserved package takes no
// part. The end runs the finalisation functions in the same order, and a
// restart runs both again: final, then init.
TEST_F(Extensions, InitialisationAndFinalisationRunInPackageAndFileOrder)
{
    Start(Game(kPackages, kRoomCode));
    const std::string init = "init;init_other;init_other;";
    const std::string final = "final;final_other;final;";
    EXPECT_TRUE(EndsWith(Log(), init)) << Log();

    EXPECT_EQ(Extension_Package(1), nullptr);
    EXPECT_EQ(Extension_Function_GetId("qx_only"), -1);
    EXPECT_EQ(Extension_Function_GetId("fx_init_other"), 6);

    Call("game_restart", {});
    m_game.RunFrames(2);
    EXPECT_TRUE(EndsWith(Log(), init + final + init)) << Log();
    EXPECT_EQ(Global("by_name"), 5);  // the room started again

    m_game.Stop();
    EXPECT_TRUE(EndsWith(Log(), init + final + init + final)) << Log();
}

// Ids 3 and 7 only: tables of 8 entries, calls to the ids without a
// function refused; a library that cannot be found leaves its function
// unbound, and calling it yields 0.
TEST_F(Extensions, CallTablesCoverTheHighestIdAndOnlyIdsWithAFunction)
{
    Start(Game(R"([{"name": "p", "files": [
        {"filename": "ext_fixture.dll", "functions": [{"name": "ext_sum", "externalName": "fx_r_rr", "id": 3,
                                                       "argTypes": [2, 2]}]},
        {"filename": "no_such_library.dll", "functions": [{"name": "gone", "id": 7}]}]}])",
               R"([{"name": "bc_room", "asm": ["push.i 0", "pop.v.i global.unused"]}])"));
    EXPECT_EQ(Extension_MaxFunction(), 7);
    for (int id = 0; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const bool has = id == 3 || id == 7;
        EXPECT_EQ(Extension_HasFunction(id), has);
        if (has) continue;
        RValue result = Real(-7);
        EXPECT_FALSE(Extension_Call_DLL_Function(id, 0, nullptr, &result));
        EXPECT_EQ(result.val, -7);  // untouched
    }
    EXPECT_FALSE(Extension_HasFunction(8));
    EXPECT_GE(Extension_CallIndex(3), 0);
    EXPECT_EQ(Extension_CallIndex(7), -1);

    RValue sum = CallByName("ext_sum", {Real(1.5), Real(2)});
    EXPECT_EQ(KIND_RValue(&sum), VALUE_REAL);
    EXPECT_EQ(sum.val, 3.5);
    RValue gone = CallByName("gone");
    EXPECT_EQ(KIND_RValue(&gone), VALUE_REAL);
    EXPECT_EQ(gone.val, 0);
}

// An initialisation name that names a script runs the script, with the
// free-standing instance (id 0) as self; an initialisation function that
// takes an argument is not called.
TEST_F(Extensions, InitialisationByScriptAndNotWithArguments)
{
    Start(Game(R"([{"name": "p", "files": [
        {"filename": "ext_fixture.dll", "init": "scr_boot", "functions": []},
        {"filename": "ext_fixture.dll", "init": "fx_init_with_argument",
         "functions": [{"name": "fx_init_with_argument", "id": 0, "argTypes": [2]},
                       {"name": "ext_log", "externalName": "fx_log", "id": 1, "returnType": 1}]}]}])",
               R"([{"name": "bc_room", "asm": ["push.i 0", "pop.v.i global.unused"]},
                   {"name": "bc_boot", "asm": ["push.i 1", "pop.v.i global.booted",
                                               "push.v self.id", "pop.v.v global.boot_self"]}])",
               R"(, "scripts": [{"name": "scr_boot", "code": 1}])"));
    EXPECT_EQ(Global("booted"), 1);
    EXPECT_EQ(Global("boot_self"), 0);
    EXPECT_EQ(Log().find("init_with_argument"), std::string::npos) << Log();
}

// A name that is neither a script nor a function of its package stops the
// start: the message is shown and no room starts.
TEST_F(Extensions, MissingInitialisationFunctionStopsTheStart)
{
    Start(Game(R"([{"name": "p", "files": [{"filename": "ext_fixture.dll", "init": "no_such_init"}]}])",
               R"([{"name": "bc_room", "asm": ["push.i 1", "pop.v.i global.room_ran"]}])"));
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_STREQ(Display_Error_Message->get(), "Could not locate initialization function no_such_init");
    EXPECT_EQ(Run_Room, nullptr);
    EXPECT_EQ(Current_Room, -1);
    m_game.RunFrames(2);
    EXPECT_FALSE(m_game.Running());
}

// Names resolve to scripts before extension functions.
TEST_F(Extensions, AScriptOfTheSameNameWins)
{
    Start(Game(R"([{"name": "p", "files": [{"filename": "ext_fixture.dll", "functions": [
                   {"name": "ext_sum", "externalName": "fx_r_rr", "id": 3, "argTypes": [2, 2]}]}]}])",
               R"([{"name": "bc_room", "asm": ["push.i 2", "conv.i.v", "push.i 3", "conv.i.v",
                                               "call.i ext_sum 2", "pop.v.v global.by_name"]},
                   {"name": "bc_sum", "asm": ["push.i 99", "conv.i.v", "ret.v"]}])",
               R"(, "scripts": [{"name": "ext_sum", "code": 1}])"));
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("ext_sum", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 0);
    EXPECT_EQ(Extension_Function_GetId("ext_sum"), 3);
    EXPECT_EQ(Global("by_name"), 99);
}

}  // namespace
