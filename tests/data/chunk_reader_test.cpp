// The counted-list opening every chunk loader starts with: the count word
// and the entries behind it must lie in the chunk, or the chunk is refused
// with one line that names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/chunk_reader.h"
#include "data/run_failure.h"
#include "recording_console.h"

namespace {

std::vector<uint8_t> Body(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) {
        std::memcpy(bytes.data() + at, &w, 4);
        at += 4;
    }
    return bytes;
}

TEST(ChunkReaderCountedList, AcceptsOrRefusesByCountAndEntrySize)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        uint64_t at;
        uint64_t entrySize;
        bool accepted;
        uint32_t count;
        const char* line;  // the refusal on dbg_csol, or null
    };
    const std::vector<Case> cases = {
        {"empty list", Body({0}), 0, 4, true, 0, nullptr},
        {"two offsets exactly", Body({2, 10, 20}), 0, 4, true, 2, nullptr},
        {"no count word", {1, 2, 3}, 0, 4, false, 0, "Game data: chunk TEST: the chunk is too short to hold its count\n"},
        {"one entry short", Body({3, 10, 20}), 0, 4, false, 3,
         "Game data: chunk TEST: the list of 3 things runs past the end of the chunk\n"},
        // A huge count must not wrap the size check.
        {"count near 2^32", Body({0xFFFFFFFFu, 1}), 0, 4, false, 0xFFFFFFFFu,
         "Game data: chunk TEST: the list of 4294967295 things runs past the end of the chunk\n"},
        {"count behind a version word, 8-byte entries", Body({1, 1, 7, 8}), 4, 8, true, 1, nullptr},
        {"8-byte entries, one short", Body({1, 2, 7, 8}), 4, 8, false, 2,
         "Game data: chunk TEST: the list of 2 things runs past the end of the chunk\n"},
        {"version word only", Body({1}), 4, 8, false, 0, "Game data: chunk TEST: the chunk is too short to hold its count\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> body = k.body;
        const ChunkReader c("TEST", body.data(), static_cast<uint32_t>(body.size()), body.data());
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        const int failuresBefore = RunFailureCount();
        uint32_t count = 12345;
        EXPECT_EQ(c.CountedList(count, "things", k.at, k.entrySize), k.accepted);
        EXPECT_EQ(count, k.count);
        if (k.line == nullptr) {
            EXPECT_TRUE(console.lines.empty()) << console.Text();
            EXPECT_EQ(RunFailureCount(), failuresBefore);
        } else {
            EXPECT_EQ(console.lines, std::vector<std::string>{k.line});
            // A refused chunk ends the run: the line reaches stderr too.
            EXPECT_EQ(RunFailureCount(), failuresBefore + 1);
        }
    }
}

}  // namespace
