// Damaged SCPT and TMLN chunks: each is refused with one line naming the
// chunk and the problem, and the load stops without reading outside the
// file. A sound chunk of each kind loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/script.h"
#include "code/timeline.h"
#include "runtime/game_file.h"
#include "../gamepack/packed_file.h"
#include "loaded_game.h"
#include "recording_console.h"

namespace {

// Slots: script 0 "scr" (with source text), timeline 0 "tl" at steps 1, 4.
const char* kGame = R"({"scripts": [{"name": "scr", "source": "return 1"}],
    "timelines": [{"name": "tl", "moments": [{"step": 1, "code": 0}, {"step": 4, "code": 0}]}]})";

class ScriptTimelineChunks : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(kGame, ".", m_file, error)) << error;
        for (const packed::Chunk& c : packed::Walk(m_file)) {
            if (c.tag == "SCPT") m_scpt = c.body;
            if (c.tag == "TMLN") m_tmln = c.body;
        }
        ASSERT_NE(m_scpt, 0u);
        ASSERT_NE(m_tmln, 0u);
    }
    void TearDown() override { test_support::ReleaseLoadedGame(); }

    void Put(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, sizeof value); }

    bool Load()
    {
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }

    std::vector<uint8_t> m_file;
    size_t m_scpt = 0;
    size_t m_tmln = 0;
    test_support::RecordingConsole m_dbg;
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
};

TEST_F(ScriptTimelineChunks, SoundChunksLoad)
{
    ASSERT_TRUE(Load()) << m_dbg.Text();
    EXPECT_STREQ(Script_Name(0), "scr");
    EXPECT_STREQ(Script_Data(0)->GetText(), "return 1");
    EXPECT_EQ(Script_Find("scr"), 0);
    ASSERT_NE(TimeLine_Data(0), nullptr);
    EXPECT_EQ(TimeLine_Data(0)->GetCount(), 2);
    EXPECT_EQ(TimeLine_Data(0)->GetStep(1), 4);
    EXPECT_STREQ(TimeLine_Name(0), "tl");
}

TEST_F(ScriptTimelineChunks, DamagedChunksAreRefused)
{
    const uint32_t past = 0x7FFFFFF0u;
    // A word is overwritten: at `at` in the chunk body, or (inRecord) at
    // `at` in the record of slot 0.
    struct Case {
        const char* tag;
        bool inRecord;
        size_t at;
        uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {"SCPT", false, 0, 1000, "chunk SCPT: the list of 1000"},
        {"SCPT", false, 4, past, "chunk SCPT: script 0: its record"},
        {"SCPT", true, 0, past, "chunk SCPT: script 0: its name"},
        {"SCPT", true, 4, past, "chunk SCPT: script 0: its source text"},
        {"TMLN", false, 4, past, "chunk TMLN: timeline 0: its record"},
        {"TMLN", true, 0, past, "chunk TMLN: timeline 0: its name"},
        {"TMLN", true, 4, 0x10000000u, "moments of the timeline"},
        {"TMLN", true, 16, 1, "moment steps out of order (1 after 1)"},
        {"TMLN", true, 12, past, "moment 0 of the timeline"},
    };
    for (const Case& c : cases) {
        SetUp();
        m_dbg.lines.clear();
        const size_t body = std::string(c.tag) == "SCPT" ? m_scpt : m_tmln;
        Put((c.inRecord ? packed::U32(m_file, body + 4) : body) + c.at, c.value);
        EXPECT_FALSE(Load()) << c.line;
        EXPECT_TRUE(m_dbg.Contains(c.line)) << c.line << ": " << m_dbg.Text();
        test_support::ReleaseLoadedGame();
    }
}

}  // namespace
