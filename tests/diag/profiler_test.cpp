// The profiler: its node tree, the text report (exact lines for known
// totals, merging of the same function under different parents), frames
// that profile nothing, the binary record for the debugger link, the dump
// file's place and interval, and the report of a game run for 300 frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/buffer.h"
#include "data/load_save.h"
#include "diag/profiler.h"
#include "headless_harness.h"
#include "runtime/game_step.h"
#include "scoped_save_area.h"
#include "startup_test_support.h"
#include "value/game_format.h"

namespace {

namespace fs = std::filesystem;

const char* FakeBuiltinName(int id)
{
    static const char* const names[] = {"abs", "sqrt", "draw_text"};
    return id < 3 ? names[id] : nullptr;
}
void FakeCodeNames(const char** names, int count)
{
    static const char* const code[] = {"scr_move", nullptr, "obj_player_Step_0"};
    for (int i = 0; i < count && i < 3; ++i) names[i] = code[i];
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Profiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ProfilerHooks = ProfilerHooks{[] { return 3; }, FakeBuiltinName, [] { return 3; }, FakeCodeNames,
                                        [] { return "game.qx"; }};
        m_report = m_area.Folder() / "report.txt";
    }
    void TearDown() override
    {
        g_Profiler.Clean();
        g_Profiler = CProfiler();
        g_ProfilerHooks = ProfilerHooks{};
        g_bProfile = false;
    }
    // A profiled frame in which the two scripts each call the built-in
    // sqrt once.
    static void ScriptsCallingSqrt()
    {
        g_Profiler.BeginFrame();
        ASSERT_TRUE(g_bProfile);
        for (int script : {0, 2}) {
            g_Profiler.Push(CProfiler::KIND_CODE, script);
            g_Profiler.Push(CProfiler::KIND_BUILTIN, 1);
            g_Profiler.Pop();
            g_Profiler.Pop();
        }
        g_Profiler.EndFrame();
    }

    test_support::ScopedSaveArea m_area{"profiler"};
    fs::path m_report;
};

TEST_F(Profiler, NodesHangUnderTheNodeOpenWhenTheyBegan)
{
    g_Profiler.Init(m_report.c_str(), 0);
    ScriptsCallingSqrt();
    ScriptsCallingSqrt();
    const std::vector<CProfiler::Node>& n = g_Profiler.m_nodes;
    // root -> scr_move -> sqrt, root -> obj_player_Step_0 -> sqrt
    ASSERT_EQ(n.size(), 5u);
    const struct {
        uint32_t key;
        uint64_t calls;
        int firstChild, nextSibling;
    } expected[] = {{0, 0, 1, -1}, {1u << 28, 2, 2, 3}, {1, 2, -1, -1}, {(1u << 28) | 2, 2, 4, -1}, {1, 2, -1, -1}};
    for (size_t i = 0; i < n.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(n[i].key, expected[i].key);
        EXPECT_EQ(n[i].calls, expected[i].calls);
        EXPECT_EQ(n[i].firstChild, expected[i].firstChild);
        EXPECT_EQ(n[i].nextSibling, expected[i].nextSibling);
    }
    EXPECT_EQ(g_Profiler.m_frames, 2);
    EXPECT_EQ(CProfiler::CodeOf(n[3].key), 100002u);

    // The report lists sqrt once, with the calls of both places.
    g_Profiler.ProfileDump();
    int sqrtLines = 0;
    for (const std::string& line : Lines(ReadText(m_report))) {
        if (line.rfind("sqrt ", 0) != 0) continue;
        ++sqrtLines;
        EXPECT_EQ(line.substr(line.size() - 5), "2.000") << line;  // calls per frame
    }
    EXPECT_EQ(sqrtLines, 1);
}

// Known totals and times give exactly these lines; every node kind gets
// its name, ids outside the tables "<?>".
TEST_F(Profiler, ReportLinesForKnownTotals)
{
    g_Profiler.Init(m_report.c_str(), 0);
    CProfiler& p = g_Profiler;
    p.m_frames = 300;
    p.m_frameTotal = 5000000;
    p.m_stepTotal = 1500000;
    auto node = [](uint32_t kind, uint32_t id, uint64_t calls, uint64_t time) {
        return CProfiler::Node{kind << 28 | id, calls, time, -1, -1, 0};
    };
    p.m_nodes.push_back(node(6, 21, 300, 3000000));
    p.m_nodes.push_back(node(1, 0, 600, 900000));
    p.m_nodes.push_back(node(0, 2, 1200, 600000));
    p.m_nodes.push_back(node(1, 1, 3, 3000));  // a code block without a name
    p.m_nodes.push_back(node(0, 7, 1, 2000));  // past the built-ins
    p.m_nodes.push_back(node(6, 30, 1, 1000));  // past the sections
    p.DumpProfileData();
    const std::string expected =
        "game.qx (MacOSX)\n"
        "\n"
        "Frame Count:                   300\n"
        "Frame total ms:                5000\n"
        "Average frame time(ms):        16.67\n"
        "Average step time(ms):         5.00\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "[DoAStep]                                          10.000       10.000       1.000\n"
        "scr_move                                           3.000        1.500        2.000\n"
        "draw_text                                          2.000        0.500        4.000\n"
        "<?>                                                0.010        1.000        0.010\n"
        "<?>                                                0.007        2.000        0.003\n"
        "<?>                                                0.003        1.000        0.003\n";
    EXPECT_EQ(ReadText(m_report), expected);
}

TEST_F(Profiler, FramesThatProfileNothingStillCount)
{
    g_Profiler.Init(m_report.c_str(), 0);
    for (int i = 0; i < 3; ++i) {
        g_Profiler.BeginFrame();
        g_Profiler.EndFrame();
    }
    g_Profiler.ProfileDump();
    EXPECT_EQ(Lines(ReadText(m_report)).at(2), "Frame Count:                   3");
}

// The step of an event number outside the table closes the node it opened
// (there is none): the stack is left as it was.
TEST_F(Profiler, StepOfAnUnknownEventNumberLeavesNoNodeOpen)
{
    g_Profiler.Init(m_report.c_str(), 0);
    g_Profiler.BeginFrame();
    for (int number : {-1, 1000}) HandleStep(number);
    EXPECT_TRUE(g_Profiler.m_stack.empty());
    EXPECT_EQ(g_Profiler.m_currentNode, 0);
    g_Profiler.EndFrame();
}

// Without a dump file the profiler stays off until the link enables it; a
// pause or disabling stops the frame's profiling.
TEST_F(Profiler, OffUntilEnabledAndNotWhilePaused)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile);
    g_Profiler.Pause(true);
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    g_Profiler.Pause(false);
    g_Profiler.BeginFrame();
    g_Profiler.Enable(false);
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.m_frames, 0);
}

// The binary record: a single s32 0 before any frame and inside a frame,
// nothing reset; else the totals, the node table and the frame records,
// after which the data starts again.
TEST_F(Profiler, BinaryRecordForTheDebuggerLink)
{
    ASSERT_FALSE(g_isOrvex);
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    ASSERT_TRUE(g_Profiler.m_keepFrameRecords);
    {
        Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
        g_Profiler.WriteProfileData(&buffer);
        EXPECT_EQ(buffer.Tell(), 4);
        ScriptsCallingSqrt();
        g_Profiler.BeginFrame();
        g_Profiler.WriteProfileData(&buffer);
        g_Profiler.EndFrame();
        EXPECT_EQ(buffer.Tell(), 8);
        int32_t words[2];
        std::memcpy(words, buffer.Data(), 8);
        EXPECT_EQ(words[0], 0);
        EXPECT_EQ(words[1], 0);
        EXPECT_EQ(g_Profiler.m_frames, 2);
    }

    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    g_Profiler.WriteProfileData(&buffer);
    const int nodes = 5;
    const int nodeWords = 5 * nodes;
    const int frameWords = 2 * (3 + 3 * nodes);
    ASSERT_EQ(buffer.Tell(), 4 * (5 + nodeWords + 1 + frameWords));
    std::vector<uint32_t> w(static_cast<size_t>(buffer.Tell()) / 4);
    std::memcpy(w.data(), buffer.Data(), w.size() * 4);
    EXPECT_EQ(w[0], 2u);  // frames
    EXPECT_EQ(w[4], 5u);  // nodes
    // The nodes: code, calls, time, first child, next sibling.
    const uint32_t codes[nodes] = {0, 100000, 1, 100002, 1};
    const uint32_t calls[nodes] = {0, 1, 1, 1, 1};
    const int32_t children[nodes] = {1, 2, -1, 4, -1};
    for (int i = 0; i < nodes; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[5 + 5 * i], codes[i]);
        EXPECT_EQ(w[6 + 5 * i], calls[i]);
        EXPECT_EQ(static_cast<int32_t>(w[8 + 5 * i]), children[i]);
    }
    const size_t records = 5 + nodeWords;
    EXPECT_EQ(w[records], 1u);
    // The first frame's record: time, step time, node count, then per node
    // its code, frame time and sibling << 16 | child.
    EXPECT_EQ(w[records + 3], 5u);
    EXPECT_EQ(w[records + 4 + 3 * 1], 100000u);
    EXPECT_EQ(w[records + 4 + 3 * 1 + 2], (3u << 16) | 2u);
    EXPECT_EQ(w[records + 4 + 3 * 2 + 2], 0xFFFFFFFFu);  // no sibling, no child
    EXPECT_EQ(g_Profiler.m_frames, 0);
    EXPECT_EQ(g_Profiler.m_nodes.size(), 1u);
    EXPECT_TRUE(g_Profiler.m_frameRecords.empty());
}

// A bare file name is a save-area file, written once the interval has
// passed and again at the end; a path is taken as it stands.
TEST_F(Profiler, DumpFileInTheSaveAreaAtTheInterval)
{
    g_Profiler.Init("prof.txt", 1);
    char expected[4096];
    LoadSave::_GetSaveFileName(expected, sizeof expected, "prof.txt");
    ASSERT_STRNE(expected, "");
    EXPECT_EQ(g_Profiler.m_dumpPath, expected);
    EXPECT_FALSE(g_Profiler.m_keepFrameRecords);

    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    EXPECT_FALSE(fs::exists(expected));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_EQ(Lines(ReadText(expected)).at(2), "Frame Count:                   2");

    g_Profiler.Clean();
    g_Profiler.Init(m_report.c_str(), 0);
    EXPECT_EQ(g_Profiler.m_dumpPath, m_report.string());
    g_Profiler.BeginFrame();
    g_Profiler.EndFrame();
    EXPECT_FALSE(fs::exists(m_report));
    g_Profiler.ProfileDump();
    EXPECT_TRUE(fs::exists(m_report));
}

// A game run for 300 frames with -profiledump: the step hangs under the
// root and the step events' section under the step, and the report at the
// end of the game counts every frame and the calls per frame.
int s_steps = 0;
void CountStep(CInstance*, CInstance*) { ++s_steps; }

class ProfiledGame : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        g_Profiler = CProfiler();
        g_ProfilerHooks = ProfilerHooks{};
        StartupFixture::TearDown();
    }
    // The child of node `parent` with that kind and id, or -1.
    static int Child(int parent, int kind, int id)
    {
        const std::vector<CProfiler::Node>& n = g_Profiler.m_nodes;
        for (int i = n[parent].firstChild; i != -1; i = n[i].nextSibling)
            if (n[i].key == (static_cast<uint32_t>(kind) << 28 | static_cast<uint32_t>(id))) return i;
        return -1;
    }
    test_support::ScopedSaveArea m_area{"profiled_game"};
    harness::HeadlessGame m_game;
};

TEST_F(ProfiledGame, ReportOfA300FrameRun)
{
    const fs::path report = m_area.Folder() / "prof.txt";
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0]},
        "objects": [{"name": "mover", "events": [{"type": 3, "number": 0, "code": 0}]}],
        "rooms": [{"name": "r", "width": 64, "height": 64, "instances": [{"x": 0, "y": 0, "object": 0}]}]})";
    setup.code = {{"mover_Step", CountStep}};
    setup.arguments = {"-profiledump", report.string(), "0"};
    s_steps = 0;
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    ASSERT_EQ(m_game.RunFrames(300), 300);
    EXPECT_EQ(s_steps, 300);
    EXPECT_EQ(g_Profiler.m_frames, 300);
    const int step = Child(0, CProfiler::KIND_SECTION, 21);
    ASSERT_NE(step, -1);
    EXPECT_EQ(g_Profiler.m_nodes[step].calls, 300u);
    const int events = Child(step, CProfiler::KIND_SECTION, 4);  // begin, normal and end step
    ASSERT_NE(events, -1);
    EXPECT_EQ(g_Profiler.m_nodes[events].calls, 900u);
    EXPECT_LE(g_Profiler.m_nodes[events].time, g_Profiler.m_nodes[step].time);
    EXPECT_LE(g_Profiler.m_stepTotal, g_Profiler.m_frameTotal);
    EXPECT_FALSE(fs::exists(report));  // interval 0: only at the end
    m_game.Stop();

    const std::string text = ReadText(report);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 9u) << text;
    EXPECT_NE(lines[0].find(" (MacOSX)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Frame Count:                   300");
    EXPECT_EQ(lines[7].rfind("CALL ", 0), 0u);
    const struct {
        const char* name;
        const char* callsPerFrame;
    } expected[] = {{"[DoAStep] ", " 1.000"}, {"[HandleStep] ", " 3.000"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        int found = 0;
        for (const std::string& line : lines) {
            if (line.rfind(e.name, 0) != 0) continue;
            ++found;
            EXPECT_EQ(line.substr(line.size() - 6), e.callsPerFrame) << line;
        }
        EXPECT_EQ(found, 1) << text;
    }
}

}  // namespace
