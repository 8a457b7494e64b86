// The runner from its command line to its exit status: a packed game runs
// and ends cleanly, a file that cannot be a game ends with status 1 and says
// why, and a restart loads the game that -exit names.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "shell/shell_main.h"
#include "startup_test_support.h"

namespace {

namespace fs = std::filesystem;
using startup_test::StartupFixture;

// Each test gets its own folder for the game files it hands to the runner. Run calls RunnerMain
// inside the test process, so the globals and the lines the fixture collects in m_init, m_rel and
// m_dbg can be read once it has returned.
class RunnerMainTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        m_dir = fs::temp_directory_path() / ("runner_main_" + std::to_string(getpid()) + "_" + info->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports a failed delete through it instead of throwing,
        // so the base TearDown below still runs.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        StartupFixture::TearDown();
    }

    // Packs a game without rooms into the test folder; returns its path.
    std::string PackGame(const std::string& name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
        // string. After a failed pack the test therefore goes on and writes whatever bytes holds.
        EXPECT_TRUE(gamepack::PackJson(R"({"header": {"name": "Tiny", "game_speed": 30}})", m_dir.string(), bytes,
                                       error))
            << error;
        return WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const fs::path path = m_dir / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the path is handed out.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    static int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "runner");
        std::vector<char*> argv;
        // The pointers are taken after the insert, which may move the strings. They point into
        // this function's own copy of the arguments, so they are writable but end with the call.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        // argv ends with a null pointer that argc does not count.
        argv.push_back(nullptr);
        return RunnerMain(static_cast<int>(arguments.size()), argv.data());
    }

    fs::path m_dir;
};

TEST_F(RunnerMainTest, APackedGameStartsAndEndsCleanly)
{
    const std::string game = PackGame("tiny game.ios");
    EXPECT_EQ(Run({"-game", game, "-headless"}), 0);
    EXPECT_TRUE(m_init.Has("Loaded File " + game + "(" + std::to_string(fs::file_size(game)) + ")\n"));
    EXPECT_TRUE(m_init.Has("Run_Start\n"));
    EXPECT_TRUE(m_rel.Has("The game has no room to start in: there is nothing to run\n"));
    EXPECT_FALSE(m_dbg.Has("Failed to load the game\n"));
    EXPECT_FALSE(Run_Running);
}

TEST_F(RunnerMainTest, AFileThatIsNoGameEndsWithStatusOne)
{
    struct Case {
        std::string path;
        const char* why;
    };
    // The initialisers create the files as the array is built; missing.ios is never written. A
    // null reason means that only the general failure line and the status are checked.
    const Case cases[] = {
        {(m_dir / "missing.ios").string(), "does not exist"},
        {WriteFile("empty.ios", ""), "is empty"},
        {m_dir.string(), "is a folder"},
        {WriteFile("text.ios", "this is not a game data file"), nullptr},
        {WriteFile("short.ios", "FORM"), nullptr},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the checks of this one.
        m_dbg.m_lines.clear();
        m_rel.m_lines.clear();
        EXPECT_EQ(Run({"-game", c.path, "-headless"}), 1) << c.path;
        EXPECT_TRUE(m_dbg.Has("Failed to load the game\n")) << c.path;
        if (c.why != nullptr) {
            EXPECT_TRUE(m_rel.Contains(c.why)) << c.path;
        }
        EXPECT_FALSE(Run_Running);
    }
}

TEST_F(RunnerMainTest, ARestartLoadsTheGameThatExitNames)
{
    const std::string first = PackGame("first.ios");
    const std::string second = PackGame("second game.ios");
    // One call covers both games, so the status is that of the whole chain.
    EXPECT_EQ(Run({"-game", first, "-exit", second, "-headless"}), 0);
    EXPECT_TRUE(m_init.Contains("Loaded File " + first + "("));
    EXPECT_TRUE(m_init.Contains("Loaded File " + second + "("));
    // The name is used up by the restart, so the second game has none left to go on to.
    EXPECT_EQ(g_pExitGame_CMD, nullptr);
}

}  // namespace
