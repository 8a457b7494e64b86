// The PATH chunk: the packer writes each path's record (name, kind, closed
// flag, precision, points), the runner loads it back into the path table,
// and a damaged chunk is refused with one line naming it, without reading
// outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/asset_find.h"
#include "runtime/game_file.h"
#include "world/path.h"
#include "loaded_game.h"
#include "packed_file.h"
#include "recording_console.h"

namespace {

// Slot 0 "corner": straight, open, precision 2, three points (the last
// without a speed); slot 1 empty; slot 2 "loop": smooth and closed.
const char* kGame = R"({"paths": [
    {"name": "corner", "closed": false, "precision": 2, "points": [[0, 0, 100], [100, 0, 50], [100, 100]]},
    {"empty": true},
    {"name": "loop", "smooth": true, "points": [[0, 0], [64, 0], [64, 64]]}]})";

class PathChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_file.clear();
        ASSERT_TRUE(gamepack::PackJson(kGame, ".", m_file, error)) << error;
        for (const packed::Chunk& c : packed::Walk(m_file))
            if (c.tag == "PATH") m_body = c.body;
        ASSERT_NE(m_body, 0u);
    }
    void TearDown() override
    {
        Path_Quit();
        test_support::ReleaseLoadedGame();
    }

    void Put(size_t at, uint32_t value) { std::memcpy(m_file.data() + at, &value, sizeof value); }

    bool Load()
    {
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }

    std::vector<uint8_t> m_file;
    size_t m_body = 0;
    test_support::RecordingConsole m_dbg;
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
    test_support::RecordingConsole m_init;
    test_support::ConsoleRoute m_initRoute{init_csol, m_init};
};

TEST_F(PathChunk, RecordsHoldTheDescription)
{
    const std::vector<uint8_t>& f = m_file;
    ASSERT_EQ(packed::U32(f, m_body), 3u);
    EXPECT_EQ(packed::U32(f, m_body + 8), 0u);
    const size_t corner = packed::U32(f, m_body + 4);
    EXPECT_EQ(packed::NameAt(f, corner), "corner");
    EXPECT_EQ(packed::I32(f, corner + 4), 0);   // straight
    EXPECT_EQ(packed::I32(f, corner + 8), 0);   // open
    EXPECT_EQ(packed::I32(f, corner + 12), 2);  // precision
    ASSERT_EQ(packed::I32(f, corner + 16), 3);
    const float expected[] = {0, 0, 100, 100, 0, 50, 100, 100, 100};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(packed::Read<float>(f, corner + 20 + 4 * i), expected[i]) << i;
    const size_t loop = packed::U32(f, m_body + 12);
    EXPECT_EQ(packed::NameAt(f, loop), "loop");
    EXPECT_EQ(packed::I32(f, loop + 4), 1);
    EXPECT_EQ(packed::I32(f, loop + 8), 1);
    EXPECT_EQ(packed::I32(f, loop + 12), 4);
}

TEST_F(PathChunk, RunnerLoadsTheTable)
{
    ASSERT_TRUE(Load()) << m_dbg.Text();
    EXPECT_FALSE(m_init.Contains("Chunk PATH not loaded yet"));
    ASSERT_EQ(Path_Number(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Find("corner"), 0);
    EXPECT_EQ(Path_Find("loop"), 2);
    EXPECT_EQ(Path_Find("Loop"), -1);
    const CPath* corner = Path_Data(0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetCount(), 3);
    EXPECT_FALSE(corner->GetClosed());
    EXPECT_EQ(corner->GetPrecision(), 2);
    EXPECT_FLOAT_EQ(corner->GetPathLength(), 200);
    // Twice 100 px between speeds 100 and 50.
    EXPECT_FLOAT_EQ(corner->GetPathTime(), 2 * 100 / 0.75f);
    const CPath* loop = Path_Data(2);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetKind(), 1);
    EXPECT_TRUE(loop->GetClosed());
    EXPECT_GT(loop->InternalCount(), 4);
}

// A precision beyond 8 (or below 0, which never counts down) is kept as
// the file gives it, but the subdivision goes no deeper than 8: points a
// billion pixels apart would otherwise be split about thirty levels deep,
// into billions of points.
TEST_F(PathChunk, PrecisionFromTheFileSplitsAtMostEightDeep)
{
    const size_t loop = packed::U32(m_file, m_body + 12);
    for (int32_t precision : {1000, -1}) {
        SetUp();
        Put(loop + 12, static_cast<uint32_t>(precision));
        const float far[] = {0, 0, 100, 1e9f, 0, 100, 1e9f, 1e9f, 100};
        std::memcpy(m_file.data() + loop + 20, far, sizeof far);
        ASSERT_TRUE(Load()) << m_dbg.Text();
        const CPath* path = Path_Data(2);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetPrecision(), precision);
        // Three pieces of at most 255 points each, and the closing point.
        EXPECT_LE(path->InternalCount(), 3 * 255 + 1) << precision;
        EXPECT_GT(path->InternalCount(), 3 * 200) << precision;
        Path_Quit();
        test_support::ReleaseLoadedGame();
    }
}

TEST_F(PathChunk, DamagedChunksAreRefused)
{
    const uint32_t past = 0x7FFFFFF0u;
    // A word is overwritten: at `at` in the chunk body, or (inRecord) at
    // `at` in the record of slot 0.
    struct Case {
        bool inRecord;
        size_t at;
        uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {false, 0, 1000, "chunk PATH: the list of 1000"},
        {false, 4, past, "chunk PATH: path 0: its record lies outside"},
        {true, 0, past, "chunk PATH: path 0: its name"},
        {true, 16, 0x10000000u, "chunk PATH: path 0: its 268435456 points"},
        {true, 16, 0xFFFFFFFFu, "chunk PATH: path 0: its -1 points"},
    };
    for (const Case& c : cases) {
        SetUp();
        m_dbg.lines.clear();
        Put((c.inRecord ? packed::U32(m_file, m_body + 4) : m_body) + c.at, c.value);
        EXPECT_FALSE(Load()) << c.line;
        EXPECT_TRUE(m_dbg.Contains(c.line)) << c.line << ": " << m_dbg.Text();
        EXPECT_EQ(Path_Number(), 0) << c.line;
        Path_Quit();
        test_support::ReleaseLoadedGame();
    }
}

}  // namespace
