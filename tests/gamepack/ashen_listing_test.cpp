// gamepack --list: the listing of the Ashen Drift game data the build
// packed (objects and parents, scripts, sprite frame counts, shaders), read
// from the tool's output; and files it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "packed_file.h"

namespace {

// The status stays -1 when the pipe cannot be opened, so a check for 0 fails then too. Otherwise
// it is the raw wait status of pclose, where 0 means a normal exit with code 0.
struct ToolRun {
    std::string out;
    int status = -1;
};

ToolRun RunTool(const std::string& arguments)
{
    ToolRun run;
    // The shell reads this line, so callers must put quotes around paths in the arguments
    // themselves. Joining stderr to stdout puts the tool's fault text into the message of a failed
    // check.
    const std::string command = "'" GAMEPACK_PATH "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    run.status = ::pclose(pipe);
    return run;
}

// The listing as sections of "index rest-of-line".
using Section = std::map<int, std::string>;
// A line without two leading spaces is a heading: "objects: 26" sets counts["objects"] to 26 and
// makes "objects" the section that takes the indented rows after it.
std::map<std::string, Section> Parse(const std::string& text, std::map<std::string, int>& counts)
{
    std::map<std::string, Section> sections;
    std::istringstream in(text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("  ", 0) != 0) {
            const size_t colon = line.find(':');
            current = line.substr(0, colon);
            counts[current] = std::stoi(line.substr(colon + 1));
            continue;
        }
        std::istringstream fields(line);
        int index;
        fields >> index;
        std::string rest;
        std::getline(fields, rest);
        // Reading the number stops at the space behind it, which is dropped here: "  6 o_player
        // parent 3" is stored as "o_player parent 3" under 6.
        sections[current][index] = rest.substr(1);
    }
    return sections;
}

TEST(AshenListing, ShowsObjectsParentsScriptsFramesAndShaders)
{
    const ToolRun run = RunTool("--list '" ASHEN_GAME_FILE "'");
    ASSERT_EQ(run.status, 0) << run.out;
    std::map<std::string, int> counts;
    auto sections = Parse(run.out, counts);

    EXPECT_EQ(counts["objects"], 26);
    // Rows are keyed by index, so a repeated index would make this smaller than the count in the
    // heading.
    EXPECT_EQ(sections["objects"].size(), 26u);
    // Object index to parent index. An object missing here must show no parent at all.
    const std::map<int, int> parents = {{1, 0}, {3, 1}, {6, 3}, {4, 1}, {7, 4}, {8, 4}, {23, 22}, {24, 22}, {25, 22}};
    for (const auto& [index, rest] : sections["objects"]) {
        const auto parent = parents.find(index);
        const size_t at = rest.find(" parent ");
        if (parent == parents.end()) {
            EXPECT_EQ(at, std::string::npos) << rest;
        } else {
            ASSERT_NE(at, std::string::npos) << rest;
            EXPECT_EQ(std::stoi(rest.substr(at + 8)), parent->second) << rest;
        }
    }
    EXPECT_EQ(sections["objects"][6], "o_player parent 3");

    EXPECT_EQ(counts["scripts"], 47);
    // A missing row is created empty by the lookup and so fails the search.
    for (int i = 0; i < 47; ++i) EXPECT_NE(sections["scripts"][i].find(" code " + std::to_string(i)), std::string::npos);

    const std::map<int, int> frames = {{11, 6}, {12, 7}, {13, 5}, {14, 6}, {29, 10}, {30, 7}};
    for (const auto& [sprite, count] : frames) {
        const std::string& rest = sections["sprites"][sprite];
        EXPECT_EQ(rest.substr(rest.find(" frames ") + 8), std::to_string(count)) << rest;
    }

    EXPECT_EQ(counts["shaders"], 2);
    EXPECT_EQ(sections["shaders"][0], "sh_outline");
    EXPECT_EQ(sections["shaders"][1], "sh_light");
}

// A file that is not a game data file, or one whose record offset points
// outside it, is refused with the reason instead of being read past.
TEST(AshenListing, RefusesBrokenFiles)
{
    std::vector<uint8_t> game = packed::Pack(R"({"objects": [{"name": "a"}, {"name": "b", "parent": 0}]})");
    std::string out, error;
    ASSERT_TRUE(gamepack::ListGame(game, out, error)) << error;
    // The intact file must list first, so that the refusals below come from the damage alone.
    EXPECT_NE(out.find("objects: 2\n  0 a\n  1 b parent 0\n"), std::string::npos) << out;

    const auto objt = packed::Find(packed::Walk(game), "OBJT");
    ASSERT_TRUE(objt);
    std::vector<uint8_t> farRecord = game;
    const uint32_t far = 0xFFFFFFF0u;
    // The chunk body is a 4-byte count and then 4-byte offsets, so byte 8 is the offset of object
    // 1. The value is so high that adding 16 to it in 32 bits wraps to 0.
    std::memcpy(&farRecord[objt->body + 8], &far, 4);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    };
    const Case cases[] = {
        {"truncated", std::vector<uint8_t>(game.begin(), game.begin() + 100), "not a game data file"},
        {"record outside", farRecord, "OBJT: object 1: its record lies outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(gamepack::ListGame(c.file, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
