// The byte-code chunks on files made by the packer: reference chains bound
// and patched, older byte code translated, the debug file found and read,
// and malformed chunks refused without a write outside the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "code/error.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "object/value_pool.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "code/code_chunks.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "runtime/language.h"
#include "config/options.h"
#include "config/room_change.h"
#include "value/console.h"
#include "world/object.h"
#include "recording_console.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test_support::ExitStatuses;
using test_support::RecordExit;

void NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

using test_support::SetU32;
using test_support::U32;

size_t BodyOf(const Bytes& f, const char* tag)
{
    for (size_t at = 8; at + 8 <= f.size(); at += 8 + U32(f, at + 4))
        if (std::memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

// Instruction words: pushes and pops of variables, calls, a double push
// (8-byte operand) and exit. The newer numbering; Older() gives the older.
constexpr uint32_t kPushDouble = 0x40000000;
constexpr uint32_t kPop = 0x4555FFFF;
constexpr uint32_t kPushVar = 0x4005FFFF;
constexpr uint32_t kCall1 = 0x59020001;
constexpr uint32_t kCall0 = 0x59020000;
constexpr uint32_t kExit = 0x1D000000;

// Byte offsets of the referring instructions in "main" and "other".
constexpr uint32_t kMainPop = 12, kMainPush = 20, kMainCall = 28, kMainPop2 = 36, kMainCall2 = 44;
constexpr uint32_t kOtherPush = 0, kOtherCall = 8;

std::string Hex(uint32_t w)
{
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", w);
    return text;
}

// The same program in both layouts. Operands carry flag bits in their top
// nibble (bit 28 only in the newer layout, where it is a flag).
std::string Description(bool newer)
{
    auto op = [newer](uint32_t w) {
        if (newer) return w;
        const uint32_t opcode = (w >> 24) & 0x1F;
        const uint32_t older = opcode == 5 ? 1 : opcode == 25 ? 26 : opcode == 29 ? 30 : opcode;
        return (w & ~0x1F000000u) | (older << 24);
    };
    const std::string flags2 = newer ? Hex(0xB0000000) : Hex(0xE0000000);
    std::string main = "[" + Hex(op(kPushDouble)) + ", 0, 1072693248, " + Hex(op(kPop)) + ", " + Hex(0xA0000000) +
                       ", " + Hex(op(kPushVar)) + ", " + flags2 + ", " + Hex(op(kCall1)) + ", 0, " + Hex(op(kPop)) +
                       ", " + Hex(0x80000000) + ", " + Hex(op(kCall0)) + ", 0, " + Hex(op(kExit)) + "]";
    std::string other = "[" + Hex(op(kPushVar)) + ", " + Hex(0xE0000000) + ", " + Hex(op(kCall0)) + ", 0, " +
                        Hex(op(kExit)) + "]";
    std::string json = R"({"header": {"version": )" + std::string(newer ? "15" : "14") + R"(}, "code": [
        {"name": "main", )" + (newer ? std::string(R"("locals": 2, "arguments": 1, )") : "") +
                       R"("words": )" + main + "},";
    if (newer) json += R"({"name": "main_tail", "sub_function_of": "main", "entry": 28},)";
    json += R"({"name": "other", "words": )" + other + R"(}],
      "variables": [
        {"name": "score", )" + std::string(newer ? R"("kind": -5, "slot": 0, )" : "") +
            R"("refs": [{"code": "other", "at": 0}, {"code": "main", "at": 20}, {"code": "main", "at": 12}]},
        {"name": "hp", )" + std::string(newer ? R"("kind": -1, "slot": 1, )" : "") +
            R"("refs": [{"code": "main", "at": 36}]}],
      "functions": [
        {"name": "probe_one", "refs": [{"code": "main", "at": 28}, {"code": "other", "at": 8}]},
        {"name": "probe_two", "refs": [{"code": "main", "at": 44}]}])";
    if (newer) json += R"(, "local_names": [{"function": "main", "names": ["i", "j"]}])";
    return json + "}";
}

class CodeChunksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedErrorExit = g_pfnErrorExit;
        g_pfnErrorExit = &RecordExit;
        g_fNoErrorWindow = true;
        ExitStatuses().clear();
        aborterror = false;
        New_Room = -1;
    }

    void TearDown() override
    {
        FINALIZE_Game_File();
        FINALIZE_Debug_File();
        FINALIZE_Graphics_Texture();
        Room_Init();
        FINALIZE_Object_Main();
        FINALIZE_Code_Function();
        FINALIZE_Code_Variable();
        Option_Quit();
        FINALIZE_Language();
        FINALIZE_RValuePool();
        aborterror = false;
        New_Room = -1;
        g_fNoErrorWindow = false;
        g_pfnErrorExit = m_savedErrorExit;
    }

    static Bytes Pack(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, TEST_DATA_DIR, out, error)) << error;
        return out;
    }

    // The two built-ins the byte code calls, registered before the load
    // (the pre-scan registers no built-ins by these names).
    static void RegisterProbes()
    {
        Function_Add("probe_one", &NoOp, 1, false);
        Function_Add("probe_two", &NoOp, 0, false);
    }

    static int FunctionId(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        return id;
    }

    test_support::RecordingConsole m_init, m_dbg, m_rel;

private:
    test_support::ConsoleRoute m_initRoute{init_csol, m_init};
    void (*m_savedErrorExit)(int) = nullptr;
    test_support::ConsoleRoute m_dbgRoute{dbg_csol, m_dbg};
    test_support::ConsoleRoute m_relRoute{rel_csol, m_rel};
};

TEST_F(CodeChunksTest, EveryChainOperandHoldsItsIdWithItsFlags)
{
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer layout" : "older layout");
        Bytes f = Pack(Description(newer));
        RegisterProbes();
        ASSERT_TRUE(GetResolution(f.data(), static_cast<int>(f.size()))) << m_dbg.Text() << m_rel.Text();
        ASSERT_TRUE(LoadGameData(f.data(), static_cast<unsigned>(f.size()))) << m_dbg.Text() << m_rel.Text();
        EXPECT_TRUE(ExitStatuses().empty());

        // Where the packer put each entry's words: behind its entry (older)
        // or at the entry's self-relative offset (newer).
        auto words = [&f, newer](int index) {
            uint32_t e;
            std::memcpy(&e, &g_ppQXCode[index], 4);
            return static_cast<size_t>(newer ? e + 12 + U32(f, e + 12) : e + 8);
        };
        const size_t main = words(0);
        const size_t other = words(newer ? 2 : 1);

        const int score = newer ? 100000 : Variable_FindNameNoAlloc("score");
        const int hp = newer ? 100001 : Variable_FindNameNoAlloc("hp");
        ASSERT_GE(score, 100000);
        ASSERT_GE(hp, 100000);
        const uint32_t keep = newer ? 0xF0000000u : 0xE0000000u;
        const struct {
            size_t at;
            uint32_t flags;
            uint32_t id;
        } operands[] = {
            {main + kMainPop, 0xA0000000, static_cast<uint32_t>(score)},
            {main + kMainPush, newer ? 0xB0000000 : 0xE0000000, static_cast<uint32_t>(score)},
            {other + kOtherPush, 0xE0000000, static_cast<uint32_t>(score)},
            {main + kMainPop2, 0x80000000, static_cast<uint32_t>(hp)},
        };
        for (const auto& o : operands) {
            EXPECT_EQ(U32(f, o.at + 4), (o.flags & keep) | o.id) << "operand of the instruction at " << o.at;
        }
        EXPECT_EQ(U32(f, main + kMainCall + 4), static_cast<uint32_t>(FunctionId("probe_one")));
        EXPECT_EQ(U32(f, other + kOtherCall + 4), static_cast<uint32_t>(FunctionId("probe_one")));
        EXPECT_EQ(U32(f, main + kMainCall2 + 4), static_cast<uint32_t>(FunctionId("probe_two")));

        // The instruction words are in the current numbering in both
        // layouts; the double's operand words are not instructions.
        EXPECT_EQ(U32(f, main), kPushDouble);
        EXPECT_EQ(U32(f, main + 8), 1072693248u);
        EXPECT_EQ(U32(f, main + kMainPop), kPop);
        EXPECT_EQ(U32(f, main + kMainCall), kCall1);
        EXPECT_EQ(U32(f, main + 52), kExit);

        if (newer) {
            EXPECT_EQ(g_nGlobalVariables, 1);
            EXPECT_EQ(g_nInstanceVariables, 2);
            EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("score"), 0);
            EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("hp"), 1);
            ASSERT_EQ(g_numFunctionsForLocalVars, 1);
            EXPECT_STREQ(g_localVariableNamesForFunctions[0].pFunctionName, "main");
            ASSERT_EQ(g_localVariableNamesForFunctions[0].count, 2);
            EXPECT_STREQ(g_localVariableNamesForFunctions[0].pNames[1], "j");
        }
        FINALIZE_Game_File();
        FINALIZE_Code_Function();
        FINALIZE_Code_Variable();
    }
}

TEST_F(CodeChunksTest, InstanceCountZeroRegistersTwoAndArgumentsIsAnInstanceName)
{
    Bytes f = Pack(R"({"code": [{"name": "c", "words": ["0x4005FFFF", "0xF0000000"]}],
        "variables": [{"name": "arguments", "refs": [{"code": "c", "at": 0}]}],
        "variable_counts": {"globals": 0, "instances": 0, "locals": 3}})");
    ASSERT_EQ(U32(f, BodyOf(f, "VARI") + 4), 0u);
    ASSERT_TRUE(GetResolution(f.data(), static_cast<int>(f.size()))) << m_dbg.Text();
    EXPECT_EQ(g_nInstanceVariables, 2);
    EXPECT_NE(m_init.Text().find("got 0 global variables\ngot 2 instance variables\ngot 3 local variables\n"),
              std::string::npos);
    uint32_t entry;
    std::memcpy(&entry, &g_ppQXCode[0], 4);
    const size_t code = entry + 12 + U32(f, entry + 12);
    EXPECT_EQ(U32(f, code + 4), 0xF0000000u | ((kVariableIdBase + kArgumentsSlot) & 0x0FFFFFFFu));
}

TEST(CodeChunksRewrite, OlderWordsTakeTheCurrentNumbering)
{
    const struct {
        uint32_t older, newer;
    } table[] = {
        {0x00000000, 0x00000000},  // push
        {0x4155FFFF, 0x4555FFFF},  // pop: bits 0-23 and 29-31 kept
        {0x11000000, 0x15000100},  // the six comparisons become compare, kinds 1 to 6
        {0x13000000, 0x15000300},
        {0x1300AB00, 0x15000300},  // an older kind byte is replaced
        {0x16000000, 0x15000600},
        {0x10000000, 0x14000000},  // shift right
        {0x17000000, 0x16000000},  // branch
        {0x1A020001, 0x19020001},  // call
        {0x1E000000, 0x1D000000},  // exit
        {0x1F000000, 0x1F000000},
        {0xFFFF0000, 0xFFFF0000},  // a break word stays
    };
    for (const auto& row : table) EXPECT_EQ(RewriteOldWord(row.older), row.newer) << std::hex << row.older;

    // A stream: operand words are stepped over, not translated.
    uint32_t stream[] = {0x40000000, 0x13000000, 0x13000000, 0x13000000, 0x41550000, 0x13000000};
    ASSERT_TRUE(RewriteOldCode(reinterpret_cast<unsigned char*>(stream), sizeof stream));
    const uint32_t expected[] = {0x40000000, 0x13000000, 0x13000000, 0x15000300, 0x45550000, 0x13000000};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(stream[i], expected[i]) << "word " << i;
    // An operand past the end stops the walk before it.
    uint32_t cut[] = {0x13000000, 0x41550000};
    EXPECT_FALSE(RewriteOldCode(reinterpret_cast<unsigned char*>(cut), sizeof cut));
    EXPECT_EQ(cut[0], 0x15000300u);
    EXPECT_EQ(cut[1], 0x41550000u);
}

TEST_F(CodeChunksTest, MalformedChainsAreRefusedAndNothingIsWritten)
{
    const Bytes good = Pack(Description(true));
    const size_t vari = BodyOf(good, "VARI");
    const size_t score = vari + 12;  // the first record
    const size_t func = BodyOf(good, "FUNC");
    const uint32_t first = U32(good, score + 16);  // the first reference of score
    const uint32_t codeName = U32(good, U32(good, BodyOf(good, "CODE") + 4));
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* message;
        bool refusedByPreScan;
    };
    const Case cases[] = {
        {"chain outside the code chunk", [&](Bytes& f) { SetU32(f, score + 16, static_cast<uint32_t>(vari)); },
         "is not an instruction with an operand", true},
        {"chain into an operand word", [&](Bytes& f) { SetU32(f, score + 16, first + 4); },
         "is not an instruction with an operand", true},
        {"chain past the file", [&](Bytes& f) { SetU32(f, first + 4, 0x0FFFFFF0u); },
         "is not an instruction with an operand", true},
        {"chain that loops back", [&](Bytes& f) { SetU32(f, first + 4, 0); }, "reached a second time", true},
        {"count larger than the code", [&](Bytes& f) { SetU32(f, score + 12, 1000); }, "more than the", true},
        {"two chains through one operand", [&](Bytes& f) { SetU32(f, score + 20 + 16, first); },
         "reached a second time", true},
        {"operand position past the code",
         [&](Bytes& f) { SetU32(f, U32(f, BodyOf(f, "CODE") + 4) + 4, 16); }, "runs past the end of its 16 bytes",
         true},
        {"unknown variable", [&](Bytes& f) { SetU32(f, score + 8, 50); }, "Unable to find variable score", true},
        {"function count larger than the chunk", [&](Bytes& f) { SetU32(f, func, 1000); }, "1000 function records",
         false},
        {"function chain outside the code", [&](Bytes& f) { SetU32(f, func + 4 + 8, 8); },
         "is not an instruction with an operand", false},
        {"unknown function", [&](Bytes& f) { SetU32(f, func + 4, codeName); }, "Unable to find function main",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = good;
        c.spoil(f);
        const Bytes before = f;
        m_dbg.lines.clear();
        m_rel.lines.clear();
        ExitStatuses().clear();
        RegisterProbes();
        const bool scanned = GetResolution(f.data(), static_cast<int>(f.size()));
        EXPECT_EQ(scanned, !c.refusedByPreScan);
        if (scanned) {
            EXPECT_FALSE(LoadGameData(f.data(), static_cast<unsigned>(f.size())));
        }
        const std::string said = m_dbg.Text() + m_rel.Text();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        if (c.refusedByPreScan) {
            EXPECT_EQ(f, before);  // no operand was patched
        }
        const bool unknownName = std::string(c.message).find("Unable to find") != std::string::npos;
        EXPECT_EQ(ExitStatuses(), unknownName ? std::vector<int>{1} : std::vector<int>{});
        FINALIZE_Game_File();
        FINALIZE_Code_Function();
        FINALIZE_Code_Variable();
        aborterror = false;
    }
}

class DebugFileTest : public CodeChunksTest {};

TEST_F(DebugFileTest, FoundBesideTheGameFileAndRead)
{
    Bytes game, debug;
    std::string error;
    ASSERT_TRUE(gamepack::PackJsonWithDebug(R"({"debug": {
        "code": [{"source": "x = 1;", "info": [0, 0, 12, 4]}, {"source": "", "info": []}],
        "instances": ["inst_100001", "inst_100002"]}})",
                                            TEST_DATA_DIR, game, debug, error))
        << error;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("code_chunks_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string gamePath = (dir / "game.ios").string();
    FILE* out = std::fopen((dir / "game.qxdebug").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(debug.data(), 1, debug.size(), out);
    std::fclose(out);

    ASSERT_TRUE(LoadDebugFile(gamePath.c_str())) << m_dbg.Text();
    std::filesystem::remove_all(dir);
    EXPECT_STREQ(g_pGameDBGName, (dir / "game.qxdebug").c_str());
    ASSERT_EQ(g_pDEBUGBaseAddress, g_pDebugFile);
    ASSERT_EQ(g_DEBUGLength, debug.size());
    const Bytes& d = debug;
    uint32_t record;
    std::memcpy(&record, &g_ppDebugInfo[0], 4);
    EXPECT_EQ(U32(d, record), 4u);
    EXPECT_EQ(U32(d, record + 12), 12u);
    std::memcpy(&record, &g_ppDebugScript[0], 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_pDEBUGBaseAddress + U32(d, record)), "x = 1;");
    ASSERT_EQ(g_DebugInstNameCount, 2);
    std::memcpy(&record, &g_ppDebugInstNames[1], 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(g_pDEBUGBaseAddress + U32(d, record)), "inst_100002");
    EXPECT_NE(m_init.Text().find("Process Chunk: SCPT"), std::string::npos);

    // No debug file beside a game file is no error.
    EXPECT_FALSE(LoadDebugFile("/nonexistent/game.ios"));
    EXPECT_EQ(g_ppDebugInfo, nullptr);
    EXPECT_EQ(m_dbg.Text(), "");
}

TEST(DebugFileName, TakesTheExtensionOfTheLastPathComponent)
{
    const struct {
        const char* game;
        const char* debug;
    } table[] = {
        {"game.ios", "game.qxdebug"},
        {"/a/b/game.ios", "/a/b/game.qxdebug"},
        {"/a/b/game.v2.ios", "/a/b/game.v2.qxdebug"},
        {"game", ""},
        {"/a.b/game", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(DebugFileNameFor(row.game), row.debug) << row.game;
        EXPECT_EQ(gamepack::DebugPathFor(row.game), row.debug) << row.game;
    }
}

TEST_F(DebugFileTest, MalformedDebugFilesAreRefused)
{
    Bytes good, unused;
    std::string error;
    ASSERT_TRUE(gamepack::PackJsonWithDebug(R"({"debug": {"code": [{"source": "s", "info": [1, 2]}],
        "instances": ["i"]}})",
                                            TEST_DATA_DIR, unused, good, error))
        << error;
    const size_t dbgi = BodyOf(good, "DBGI");
    const size_t inst = BodyOf(good, "INST");
    const size_t scpt = BodyOf(good, "SCPT");
    const size_t size = good.size();
    const struct {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* message;
    } cases[] = {
        {"stored length", [](Bytes& f) { SetU32(f, 4, 1); }, "not a whole debug file"},
        {"list past the chunk", [&](Bytes& f) { SetU32(f, dbgi, 100); }, "100 debug records"},
        {"record count past the file", [&](Bytes& f) { SetU32(f, U32(f, dbgi + 4), 1000); }, "debug records 0"},
        {"script text outside", [&](Bytes& f) { SetU32(f, U32(f, scpt + 4), static_cast<uint32_t>(size)); },
         "script records 0"},
        {"instance name outside", [&](Bytes& f) { SetU32(f, U32(f, inst + 4), static_cast<uint32_t>(size + 9)); },
         "instance names 0"},
        {"chunk past the end", [&](Bytes& f) { SetU32(f, scpt - 4, static_cast<uint32_t>(size)); },
         "runs past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes f = good;
        c.spoil(f);
        m_dbg.lines.clear();
        EXPECT_FALSE(LoadDebugInfo(f.data(), static_cast<unsigned>(f.size())));
        EXPECT_NE(m_dbg.Text().find(c.message), std::string::npos) << m_dbg.Text();
        EXPECT_EQ(g_ppDebugInfo, nullptr);
        EXPECT_EQ(g_ppDebugScript, nullptr);
        EXPECT_EQ(g_ppDebugInstNames, nullptr);
        EXPECT_EQ(g_pDEBUGBaseAddress, nullptr);
    }
}

}  // namespace
