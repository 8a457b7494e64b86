// The script and timeline chunks' bytes, and the description checks of the
// scripts and timelines lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packed_file.h"

namespace {

// Packs small script and timeline lists and follows the offsets in the chunks to names, code
// indices and moments. BodyOf finds a chunk by its tag and is the starting point for these reads.
// The last test passes faulty lists to the packer and looks for the expected words in the error.
size_t BodyOf(const std::vector<uint8_t>& f, const std::string& tag)
{
    for (const packed::Chunk& c : packed::Walk(f))
        if (c.tag == tag) return c.body;
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

TEST(PackScpt, SlotsRecordsAndEmptySlots)
{
    const std::string json = R"({"scripts": [{"name": "scr_a", "code": 7}, {"empty": true},
                                             {"name": "scr_text", "source": "return 1"}]})";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(json, ".", f, error)) << error;
    const size_t body = BodyOf(f, "SCPT");
    ASSERT_EQ(packed::U32(f, body), 3u);
    // An empty slot is an offset of 0 and still takes its place, so the script after it keeps
    // index 2 and is found at body + 12.
    EXPECT_EQ(packed::U32(f, body + 8), 0u);
    const size_t a = packed::U32(f, body + 4);
    EXPECT_EQ(packed::NameAt(f, a), "scr_a");
    EXPECT_EQ(packed::I32(f, a + 4), 7);
    const size_t text = packed::U32(f, body + 12);
    EXPECT_EQ(packed::NameAt(f, text), "scr_text");
    // The word that holds the code index in the first record holds the offset of the source text
    // here.
    EXPECT_EQ(packed::NameAt(f, text + 4), "return 1");
}

TEST(PackTmln, MomentsNameEventRecordsWithTheirCodeIndex)
{
    const std::string json = R"({"timelines": [{"empty": true},
        {"name": "tl", "moments": [{"step": -2, "code": 4}, {"step": 30, "code": 9}]}]})";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(json, ".", f, error)) << error;
    const size_t body = BodyOf(f, "TMLN");
    ASSERT_EQ(packed::U32(f, body), 2u);
    EXPECT_EQ(packed::U32(f, body + 4), 0u);
    const size_t t = packed::U32(f, body + 8);
    EXPECT_EQ(packed::NameAt(f, t), "tl");
    ASSERT_EQ(packed::U32(f, t + 4), 2u);
    const int32_t steps[] = {-2, 30};
    const int32_t codes[] = {4, 9};
    for (size_t k = 0; k < 2; k++) {
        // Moments are pairs of step and event offset from t + 8 on, 8 bytes each: for k = 1 the
        // step is at t + 16 and the offset at t + 20.
        EXPECT_EQ(packed::I32(f, t + 8 + 8 * k), steps[k]);
        const size_t event = packed::U32(f, t + 12 + 8 * k);
        const size_t action = packed::U32(f, event + 4);
        // The code index is not in the moment itself but two offsets away, at byte 32 of the
        // event's action.
        EXPECT_EQ(packed::I32(f, action + 32), codes[k]) << k;
    }
}

TEST(PackScriptsAndTimelines, BadEntriesAreRefusedWithTheirPath)
{
    struct Case {
        const char* json;
        const char* error;
    };
    // A script needs exactly one of code and source, so neither and both are refused. Two moments
    // at step 3 show that equal steps do not count as ascending.
    const Case cases[] = {
        {R"({"scripts": [{"code": 1}]})", "scripts[0].name: missing"},
        {R"({"scripts": [{"name": "s"}]})", "either \"code\" or \"source\""},
        {R"({"scripts": [{"name": "s", "code": 1, "source": "x"}]})", "either \"code\" or \"source\""},
        {R"({"scripts": [{"name": "s", "code": -1}]})", "scripts[0].code"},
        {R"({"timelines": [{"name": "t", "moments": [{"step": 3, "code": 0}, {"step": 3, "code": 0}]}]})",
         "timelines[0].moments[1].step: steps must ascend"},
        {R"({"timelines": [{"name": "t", "moments": [{"step": 1}]}]})", "timelines[0].moments[0].code: missing"},
        {R"({"timelines": [{"empty": true, "name": "t"}]})", "timelines[0].name"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(c.json, ".", f, error)) << c.json;
        // Searched anywhere in the message, because some of the expected texts leave out the path
        // in front.
        EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
    }
}

}  // namespace
