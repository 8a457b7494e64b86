// One game launching another, end to end: the real runner, started as a
// process with an argument vector, runs a packed game that asks for a
// second game file (its name holds blanks and double quotes); the second
// game writes what the player-launch built-ins and its command line told
// it into its save area, and the first game, run again on the way back,
// writes what it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "platform/process.h"
#include "scoped_env.h"

namespace {

namespace fs = std::filesystem;

// Byte code that writes one line per value into a text file of the save
// area; each value is the code that leaves it on the stack.
std::string WriteLines(const std::string& file, const std::vector<std::string>& values)
{
    std::string code = "push.s \"" + file + "\"\nconv.s.v\ncall.i file_text_open_write 1\npop.v.v global.f\n";
    for (const std::string& value : values)
        code += value + "\npush.v global.f\ncall.i file_text_write_string 2\npopz.v\n"
                        "push.v global.f\ncall.i file_text_writeln 1\npopz.v\n";
    return code + "push.v global.f\ncall.i file_text_close 1\npopz.v\n";
}

std::string Parameter(int i)
{
    return "push.i " + std::to_string(i) + "\nconv.i.v\ncall.i parameter_string 1";
}

// A game of one room whose creation code is `asm`.
std::string Game(const char* name, const std::string& asm_)
{
    std::string escaped;
    for (char c : asm_) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return std::string(R"({"header": {"version": 15, "name": ")") + name +
           R"(", "room_order": [0]}, "options": {}, "rooms": [{"name": "r", "creation_code": 0}], "code": [{"name": "room_code", "asm": ")" +
           escaped + "\"}]}";
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text a game writes line by line (its text files end lines with CR LF).
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class PlayerLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zvl launch " + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Pack(const std::string& json, const std::string& name)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), bytes, error)) << error;
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(PlayerLaunch, AGameStartsAnotherThatReadsWhatItWasGiven)
{
    const std::string secondName = "second \"q\" game's.ios";
    // The first game asks for the second (with a save folder) unless this
    // is the run that came back; that run notes the command line it got.
    const std::string firstCode =
        "call.i qxg_player_restarted 0\nconv.v.b\nbt back\n"
        "push.i 0\nconv.i.v\npush.i 0\nconv.i.v\npush.s \"saves b\"\nconv.s.v\n"
        "push.s \"second \\\"q\\\" game's.ios\"\nconv.s.v\ncall.i qxg_player_run 4\npopz.v\nb end\n"
        "back:\n" +
        WriteLines("back.txt", {Parameter(0), Parameter(1)}) + "end:\nexit.i\n";
    const std::string secondCode = WriteLines("seen.txt", {
                                                              "call.i qxg_player_restarted 0\ncall.i string 1",
                                                              "call.i qxg_player_launch_args 0",
                                                              "call.i parameter_count 0\ncall.i string 1",
                                                              Parameter(0),
                                                              Parameter(1),
                                                              Parameter(2),
                                                              Parameter(3),
                                                          });
    const std::string first = Pack(Game("zvl_first", firstCode), "first game.ios");
    // The second game lies in the first game's save area, which keeps its
    // names as they are.
    fs::create_directories(m_dir / "data" / "zvl_first");
    const std::string second = Pack(Game("zvl_second", secondCode), "data/zvl_first/" + secondName);

    test_support::ScopedEnv data("XDG_DATA_HOME", (m_dir / "data").string());
    test_support::ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
    platform::ChildProcess runner;
    ASSERT_TRUE(platform::Process_Start(
        {"timeout", "60", RUNNER_PATH, "-headless", "zvplayer://level 2 & more/", "-game", first}, &runner));
    EXPECT_EQ(platform::Process_Wait(&runner), 0) << runner.output;

    const std::string seen = ReadFile(m_dir / "data" / "zvl_second" / "seen.txt");
    EXPECT_EQ(seen, Lines({"1", "level 2 & more", "4", "-game", second, "-exit", first})) << runner.output;
    const std::string back = ReadFile(m_dir / "data" / "zvl_first" / "back.txt");
    EXPECT_EQ(back, Lines({"-game", first})) << runner.output;
}

}  // namespace
