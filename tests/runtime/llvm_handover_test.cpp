// The compiled-game hand-over: a small test game of native functions is
// bound while a packer-made game data file loads, and its first room's
// creation code runs through the runner's own path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "code/code.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "gamepack.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/value_pool.h"
#include "render/texture.h"
#include "room/room.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "runtime/game_load.h"
#include "config/save_paths.h"
#include "code/llvm_handover.h"
#include "runtime/main_loop.h"
#include "code/stack_trace.h"
#include "world/object.h"
#include "startup_test_support.h"
#include "value/array_class.h"

namespace {

// --- The test game -------------------------------------------------------

constexpr int kSlots = 3;  // global and instance slots

SLLVMVar s_score{"tg_score", 0};
SLLVMVar s_lives{"tg_lives", 1};
SLLVMVar s_spare{"tg_spare", 2};
SLLVMVar s_builtinVar{"tg_builtin_var", -1};
SLLVMVar* s_vars[] = {&s_score, &s_lives, &s_spare, &s_builtinVar, nullptr};

SLLVMFunc s_twice{"tg_twice", 0};
SLLVMFunc s_add{"tg_add", 0};
SLLVMFunc* s_funcs[] = {&s_twice, &s_add, nullptr};

SQXStackTrace* s_stackStart = nullptr;
int s_createRuns = 0;

// Calls a built-in through the id its record was bound to.
double CallBuiltin(const SLLVMFunc& func, CInstance* self, std::vector<double> args)
{
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(func.val, nullptr, &routine, nullptr, nullptr);
    if (routine == nullptr) return -1;
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        values[i].kind = VALUE_REAL;
        values[i].flags = 0;
        values[i].val = args[i];
    }
    RValue result;
    SET_Undefined(&result);
    routine(result, self, self, static_cast<int>(values.size()), values.data());
    return result.kind == VALUE_REAL ? result.val : -1;
}

void SetGlobalSlot(int slot, double value)
{
    RValue& v = g_pGlobal->m_denseValues[slot];
    v.kind = VALUE_REAL;
    v.flags = 0;
    v.val = value;
}

void ScriptA(CInstance*, CInstance*) {}
void ScriptB(CInstance*, CInstance*) {}
// The room's creation code: score = twice(20) + add(1, 1).
void RoomCreate(CInstance* self, CInstance*)
{
    ++s_createRuns;
    SetGlobalSlot(0, CallBuiltin(s_twice, self, {20}) + CallBuiltin(s_add, self, {1, 1}));
}
void Unused(CInstance*, CInstance*) {}

ZVLFuncEntry s_code[] = {
    {"tg_script_a", ScriptA},
    {"tg_script_b", ScriptB},
    {"tg_room_create", RoomCreate},
    {"tg_unused", Unused},
};

void TestGameInitLLVM(SLLVMVars* vars)
{
    vars->pWadData = nullptr;
    vars->nWadLength = 0;
    vars->nGlobals = kSlots;
    vars->nInstances = kSlots;
    vars->nCode = 4;
    vars->ppVars = s_vars;
    vars->ppFuncs = s_funcs;
    vars->pCode = s_code;
    vars->ppStackTrace = &s_stackStart;
}

// The runner's built-ins that the test game calls.
void F_Twice(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.kind = VALUE_REAL;
    result.val = argc > 0 ? 2 * args[0].val : 0;
}
void F_Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.kind = VALUE_REAL;
    result.val = argc > 1 ? args[0].val + args[1].val : 0;
}

bool GetNothing(CInstance*, int, RValue*)
{
    return true;
}

// --- The fixture ---------------------------------------------------------

class HandoverTest : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path() /
                ("k4_handover_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        g_pfnInitLLVM = TestGameInitLLVM;
        s_createRuns = 0;
    }

    void TearDown() override
    {
        Run_Running = false;
        FINALIZE_Room_Main();
        FINALIZE_Code_Main();
        FINALIZE_Runner_Form();
        FINALIZE_Graphics_Texture();
        Room_Init();
        FINALIZE_Object_Main();
        FINALIZE_Code_Function();
        FINALIZE_Code_Variable();
        FINALIZE_Variable_BuiltIn();
        LLVM_FreeGlobalObject();
        FINALIZE_RValuePool();
        MemoryManager::Free(g_pGameName);
        g_pGameName = nullptr;
        g_nGlobalVariables = 0;
        g_nInstanceVariables = 0;
        g_pfnInitLLVM = nullptr;
        // The bindings wrote the records: put them back as linked.
        s_score.val = 0;
        s_lives.val = 1;
        s_spare.val = 2;
        s_builtinVar = {"tg_builtin_var", -1};
        s_vars[3] = &s_builtinVar;
        s_twice = {"tg_twice", 0};
        s_funcs[1] = &s_add;
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
        StartupFixture::TearDown();
    }

    // Packs the description into <dir>/game.ios and runs start-up's loading
    // steps on it: the hand-over and reading, the pre-scan, the registration
    // of the runner's built-ins, and the chunk walk with both bindings.
    bool Load(const std::string& json)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, TEST_DATA_DIR, bytes, error)) << error;
        const std::filesystem::path file = m_dir / "game.ios";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        g_pGameName = QXStrDup(file.string().c_str());
        if (!RunnerLoadGame()) return false;
        if (!GetResolution(g_pGameFileBuffer, g_GameFileLength)) return false;
        Function_Add("tg_twice", F_Twice, 1, false);
        Function_Add("tg_add", F_Add, 2, false);
        Variable_BuiltIn_Add("tg_builtin_var", GetNothing, nullptr, false);
        return RunnerLoadWad();
    }

    std::filesystem::path m_dir;
};

constexpr const char* kGame = R"({"header": {"room_order": [0]}, "global_scripts": [0, 1]})";

TEST_F(HandoverTest, TestGameIsBoundAndItsFirstRoomsCreationCodeRuns)
{
    ASSERT_TRUE(Load(kGame)) << m_dbg.m_lines.size();

    // The record: the code table is the runner's, in compiled mode.
    ASSERT_NE(g_pLLVMVars, nullptr);
    EXPECT_EQ(g_pZVLFuncs, s_code);
    EXPECT_EQ(g_nQXCode, 4);
    EXPECT_TRUE(g_fQXC);
    EXPECT_EQ(g_ppQXStackTrace, &s_stackStart);

    // Slots by table position, in both scopes; the global object.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("tg_lives"), 1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("tg_spare"), 2);
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pScopeHead, g_pGlobal);
    EXPECT_EQ(g_pGlobal->m_capacity, static_cast<uint32_t>(kSlots));
    EXPECT_EQ(g_pGlobal->m_generation, 3);
    EXPECT_EQ(g_pGlobal->m_denseValues[0].kind, static_cast<uint32_t>(VALUE_UNSET));

    // The records hold the runner's ids.
    EXPECT_STREQ(Variable_GetName(s_score.val), "tg_score");
    EXPECT_EQ(s_builtinVar.val, Variable_BuiltIn_Find("tg_builtin_var"));
    int twice = -1;
    ASSERT_TRUE(Code_Function_Find("tg_twice", &twice));
    EXPECT_EQ(s_twice.val, twice);

    // The first room of the room order runs its creation code once.
    g_RoomItems.setLength(1);
    g_RoomItems[0] = new CRoom();  // owned by the room table
    Room_SetCreationCode(g_RoomItems[0], 2);
    Run_Start();
    EXPECT_EQ(s_createRuns, 1);
    // The game runs in a live copy of the room, not in its template.
    ASSERT_GE(Run_Room_List.Count(), 1);
    EXPECT_EQ(Run_Room, Run_Room_List[0]);
    EXPECT_NE(Run_Room, g_RoomItems[0]);
    EXPECT_EQ(g_pGlobal->m_denseValues[0].kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(g_pGlobal->m_denseValues[0].val, 42.0);
}

TEST_F(HandoverTest, HeadlessExitRequestEndsTheRunAfterTheCreationCode)
{
    ASSERT_TRUE(Load(kGame));
    g_RoomItems.setLength(1);
    g_RoomItems[0] = new CRoom();  // owned by the room table
    Room_SetCreationCode(g_RoomItems[0], 2);
    g_fExitAfterFirstRoomCreationCode = true;
    Run_Start();
    EXPECT_EQ(s_createRuns, 1);
    EXPECT_FALSE(Run_Running);
}

TEST_F(HandoverTest, CallingInitAgainStoresTheSameRecord)
{
    LLVM_Init();
    ASSERT_NE(g_pLLVMVars, nullptr);
    const SLLVMVars first = *g_pLLVMVars;
    LLVM_Init();
    EXPECT_EQ(std::memcmp(&first, g_pLLVMVars, sizeof first), 0);
}

TEST_F(HandoverTest, WithoutAGameHookThereIsNoCompiledCode)
{
    g_pfnInitLLVM = nullptr;
    LLVM_Init();
    EXPECT_EQ(g_pLLVMVars, nullptr);
    EXPECT_FALSE(g_fQXC);
    EXPECT_TRUE(LLVM_FirstBinding());  // the global object is still made
    EXPECT_NE(g_pGlobal, nullptr);
    EXPECT_TRUE(LLVM_SecondBinding());
}

// A variable name of the game's own that is no built-in variable becomes an
// instance variable: the load goes on and the record holds its user id.
TEST_F(HandoverTest, OwnVariableNameBecomesAnInstanceVariable)
{
    static SLLVMVar ownVar{"tg_own_variable", -1};
    s_vars[3] = &ownVar;
    EXPECT_TRUE(Load(kGame));
    EXPECT_GE(ownVar.val, 100000);
    EXPECT_EQ(ownVar.val, Code_Variable_Find("tg_own_variable"));
}

// Game data of a compiled game that also carries a byte-code chunk of ten
// entries, more than the four of the compiled table.
std::string WithByteCode(const std::string& rooms)
{
    std::string code;
    for (int i = 0; i < 10; ++i) code += std::string(i > 0 ? ", " : "") + R"({"name": "bc)" + std::to_string(i) + "\"}";
    return R"({"rooms": )" + rooms + R"(, "code": [)" + code + "]}";
}

// The compiled table keeps its own count: code objects never reach past it.
TEST_F(HandoverTest, ByteCodeInTheDataLeavesTheCompiledTableItsCount)
{
    ASSERT_TRUE(Load(WithByteCode(R"([{"name": "r", "creation_code": 2}])")));
    EXPECT_EQ(g_nQXCode, 4);
    const CCode inside(2, false);
    ASSERT_NE(inside.m_pFunc, nullptr);
    EXPECT_STREQ(inside.m_pName, "tg_room_create");
    const CCode beyond(6, false);
    EXPECT_EQ(beyond.m_pFunc, nullptr);
}

// Byte code in the data decides the mode: the compiled game steps aside
// before the chunk walk, so the code objects read the byte code and the
// names the variable chunk gives stay found instead of being replaced by
// the compiled game's.
TEST_F(HandoverTest, ByteCodeInTheDataSetsTheCompiledGameAside)
{
    ASSERT_TRUE(Load(R"({"header": {"version": 15, "room_order": [0]}, "rooms": [{"name": "r"}],
        "code": [{"name": "c", "asm": ["push.i 3", "pop.v.i self.walk_speed"]}]})"));
    EXPECT_FALSE(g_fQXC);
    EXPECT_EQ(g_pLLVMVars, nullptr);
    EXPECT_EQ(g_pZVLFuncs, nullptr);
    EXPECT_EQ(g_nQXCode, 1);
    EXPECT_GE(Code_Variable_Find_Slot_From_Local_Name("walk_speed"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("tg_lives"), -1);
    const CCode entry(0, false);
    EXPECT_EQ(entry.m_pFunc, nullptr);
    EXPECT_NE(entry.m_pVM, nullptr);
}

// A room or room instance whose code index the compiled table does not hold
// refuses the load, naming the room and the instance, before any code
// object is made for it.
TEST_F(HandoverTest, RoomCodeIndicesBeyondTheCompiledTableAreRefused)
{
    struct Case {
        const char* rooms;
        const char* message;
    };
    const Case cases[] = {
        {R"([{"name": "r", "creation_code": 6}])", "room 0 (r): its creation code index 6 is outside the 4 functions"},
        {R"([{"name": "r", "instances": [{"object": 0, "creation_code": 6}]}])",
         "room 0 (r): instance 100001: its creation code index 6 is outside the 4 functions"},
        {R"([{"name": "r", "instances": [{"object": 0, "pre_create_code": 7}]}])",
         "room 0 (r): instance 100001: its pre-create code index 7 is outside the 4 functions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rooms);
        EXPECT_FALSE(Load(WithByteCode(c.rooms)));
        EXPECT_TRUE(m_dbg.Contains(c.message));
        TearDown();
        SetUp();
    }
}

// A timeline moment runs its code through the compiled table like an
// object's event: an index the table does not hold refuses the load,
// naming the timeline and the moment.
TEST_F(HandoverTest, TimelineCodeIndexBeyondTheCompiledTableIsRefused)
{
    EXPECT_FALSE(Load(R"({"header": {"room_order": [0]}, "rooms": [{"name": "r"}],
                          "timelines": [{"name": "t", "moments": [{"step": 0, "code": 2}, {"step": 5, "code": 9}]}]})"));
    EXPECT_TRUE(m_dbg.Contains("moment 1 of the timeline at")) << m_dbg.Text();
    EXPECT_TRUE(m_dbg.Contains("names code 9, which the code table does not hold")) << m_dbg.Text();
}

// Names and indices the runner cannot honour refuse the load, naming what is
// wrong, instead of leaving an id of -1 to be called through later.
TEST_F(HandoverTest, UnbindableTablesRefuseTheLoad)
{
    static SLLVMVar farSlot{"tg_far", 7};
    static SLLVMFunc unknownFunc{"tg_no_such_builtin", 0};
    struct Case {
        const char* what;
        void (*spoil)();
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"unknown built-in", [] { s_funcs[1] = &unknownFunc; }, kGame, "Unable to find function tg_no_such_builtin"},
        {"slot beyond the counts", [] { s_vars[3] = &farSlot; }, kGame, "Variable tg_far has slot 7"},
        {"code index beyond the table", [] {}, R"({"global_scripts": [1, 4]})", "names code index 4, outside the 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        EXPECT_FALSE(Load(c.json));
        EXPECT_TRUE(m_dbg.Contains(c.message));
        TearDown();
        SetUp();
    }
}

}  // namespace
