// Ashen Drift's game data with one fault, loaded by the runner with the
// game's own tables and no error window (as under -headless): a code index
// past the 141 functions, or a built-in name the runner does not know,
// refuses the load with a line on standard error that names it; nothing is
// called through a bad index.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ashen/records.h"
#include "ashen_game.h"
#include "code/error.h"
#include "gamepack.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The description the build packed, beside the game data file.
std::string Description()
{
    return ReadText(fs::path(ASHEN_GAME_FILE).parent_path() / "game.json");
}

// The description with the first `from` replaced by `to`.
std::string Spoiled(const std::string& from, const std::string& to)
{
    std::string json = Description();
    const size_t at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) json.replace(at, from.size(), to);
    return json;
}

// The game's variable and built-in records as linked. Loading binds them in
// place (they receive the runner's ids), so they are put back before each
// further start in this process.
class LinkedRecords {
public:
    LinkedRecords()
    {
        SLLVMVars tables{};
        InitLLVM(&tables);
        for (SLLVMVar** v = tables.ppVars; *v != nullptr; ++v) m_vars.emplace_back(*v, (*v)->val);
        for (SLLVMFunc** f = tables.ppFuncs; *f != nullptr; ++f) m_funcs.emplace_back(*f, (*f)->val);
    }
    void Restore() const
    {
        for (const auto& [record, val] : m_vars) record->val = val;
        for (const auto& [record, val] : m_funcs) record->val = val;
    }

private:
    std::vector<std::pair<SLLVMVar*, int32_t>> m_vars;
    std::vector<std::pair<SLLVMFunc*, int32_t>> m_funcs;
};

// Packs the description beside the build's and starts it with the records
// as linked; false when the runner refused it. What the runner wrote on
// standard error goes to `err`.
bool Start(const LinkedRecords& records, const std::string& json, std::string& err)
{
    const fs::path folder = fs::path(ASHEN_GAME_FILE).parent_path();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!gamepack::PackJson(json, folder.string(), bytes, error)) {
        ADD_FAILURE() << error;
        return true;
    }
    const fs::path file = fs::temp_directory_path() / ("ashen_load_" + std::to_string(::getpid()) + ".ios");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    records.Restore();
    const bool errorWindow = g_fNoErrorWindow;
    g_fNoErrorWindow = true;
    testing::internal::CaptureStderr();
    bool started;
    {
        harness::HeadlessGame game;
        started = game.StartGameFile(file.string(), InitLLVM);
    }
    err = testing::internal::GetCapturedStderr();
    g_fNoErrorWindow = errorWindow;
    std::error_code ignored;
    fs::remove(file, ignored);
    return started;
}

TEST(AshenLoad, BadCodeIndexOrUnknownBuiltInRefusesTheLoadOnStandardError)
{
    struct Case {
        const char* what;
        std::string json;
        std::function<void(bool)> spoil;  // changes the game's tables (true) and puts them back (false)
        const char* message;
    };
    const LinkedRecords records;
    const std::string unchanged = Description();
    const Case cases[] = {
        {"object event", Spoiled("\"code\": 47\n", "\"code\": 141\n"), nullptr,
         "object 0: event (0, 0) names code 141, which the code table does not hold"},
        {"room creation code", Spoiled("\"creation_code\": 140", "\"creation_code\": 141"), nullptr,
         "room 4 (r_demo_test): its creation code index 141 is outside the 141 functions"},
        {"script", Spoiled("\"code\": 46\n", "\"code\": 141\n"), nullptr,
         "COMPILATION ERROR in Script: parallax_all_bg: Its code index 141 names no code of this game."},
        {"built-in name", unchanged,
         [](bool spoil) { ashen::fn::lerp.pName = spoil ? "lerp_unknown_here" : "lerp"; },
         "Unable to find function lerp_unknown_here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spoil) c.spoil(true);
        std::string err;
        const bool started = Start(records, c.json, err);
        if (c.spoil) c.spoil(false);
        EXPECT_FALSE(started);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // The same description unspoiled starts.
    std::string err;
    EXPECT_TRUE(Start(records, unchanged, err)) << err;
}

}  // namespace
