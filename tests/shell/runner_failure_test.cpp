// The real runner binary when a run cannot go on: every such end is said on
// standard error (also under -headless, and when the game data's header
// silences the console), the exit status is not 0, and the sanitizer build
// finds nothing left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "byte_code_game.h"
#include "gamepack.h"
#include "shell_text.h"

namespace {

namespace fs = std::filesystem;

// A game with one room: it runs until it is ended. The header is of the
// newer format, which silences the console.
constexpr const char* kRoomGame =
    R"({"header": {"room_order": [0]}, "objects": [{"name": "o"}], "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
// A game without rooms: it ends as soon as it starts.
constexpr const char* kRoomlessGame = R"({"header": {"name": "Tiny"}})";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

using test_support::ReadText;
using test_support::ShellQuote;

class RunnerFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("runner_failure_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::vector<uint8_t> Pack(const char* json)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), bytes, error)) << error;
        return bytes;
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // The room game with its ROOM chunk's room count spoilt: the header
    // pre-scan passes, the chunk walk refuses the chunk.
    std::string DamagedGame()
    {
        std::vector<uint8_t> bytes = Pack(kRoomGame);
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "ROOM", 4) == 0) {
                const uint32_t count = 1000000;
                std::memcpy(bytes.data() + at + 8, &count, 4);
                return Write("damaged.ios", bytes);
            }
            at += 8 + static_cast<size_t>(length);
        }
        ADD_FAILURE() << "the packed game has no ROOM chunk";
        return {};
    }

    // Runs the runner with these arguments in the test folder; `prefix`
    // goes in front of it on the shell line (environment, a wrapper).
    Outcome Run(const std::vector<std::string>& arguments, const std::string& prefix = "")
    {
        std::string command = "cd " + ShellQuote(m_dir.string()) + " && LIBGL_ALWAYS_SOFTWARE=1 XDG_DATA_HOME=" +
                              ShellQuote((m_dir / "data").string()) + " " + prefix + " timeout 60 " +
                              ShellQuote(RUNNER_PATH);
        for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
        command += " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        Outcome outcome;
        outcome.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = ReadText(m_dir / "out.txt");
        outcome.err = ReadText(m_dir / "err.txt");
        return outcome;
    }

    fs::path m_dir;
};

TEST_F(RunnerFailureTest, EveryFailureThatEndsARunIsSaidOnStandardError)
{
    const std::string game = Write("game.ios", Pack(kRoomlessGame));
    const std::string longName(5000, 'g');
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {"missing file", {"-headless", "-game", (m_dir / "missing.ios").string()}, "missing.ios does not exist"},
        {"no game data", {"-headless", "-game", Write("text.ios", {'t', 'e', 'x', 't', '.', '.', '.', '.', '.', '.'})},
         "does not begin with the tag FORM"},
        {"damaged chunk", {"-headless", "-game", DamagedGame()}, "Game data: chunk ROOM: "},
        // The argument would be dropped and -output would take "-game" instead.
        {"double quote in an argument", {"-headless", "-output", "a\"b", "-game", game}, "a\"b"},
        {"argument past the token size", {"-headless", "-game", longName}, "is 5000 bytes long"},
        // Three tokens of 3,000 bytes do not fit the 8,192-byte line start-up builds.
        {"arguments past the line size",
         {"-headless", "-game", game, std::string(3000, 'a'), std::string(3000, 'b'), std::string(3000, 'c')},
         "cannot take the argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    }
    // The same game, with arguments it can take, runs.
    EXPECT_EQ(Run({"-headless", "-output", "a b", "-game", game}).status, 0);
}

TEST_F(RunnerFailureTest, AWindowedRunWithoutADisplayStops)
{
    const std::string unset = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    const Outcome stopped = Run({"-game", Write("room.ios", Pack(kRoomGame))}, unset);
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_NE(stopped.err.find("no display"), std::string::npos) << stopped.err;

    // A video driver chosen on purpose is used, display or not; ending the
    // run, well or in the chunk walk, leaves nothing behind for the leak
    // check of the sanitizer build (the driver's OpenGL library stays).
    const std::string offscreen = unset + " SDL_VIDEODRIVER=offscreen";
    const Outcome chosen = Run({"-game", Write("tiny.ios", Pack(kRoomlessGame))}, offscreen);
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.find("no display"), std::string::npos) << chosen.err;
    const Outcome damaged = Run({"-game", DamagedGame()}, offscreen);
    EXPECT_EQ(damaged.status, 1) << damaged.err;
    EXPECT_NE(damaged.err.find("Game data: chunk ROOM: "), std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.err.find("LeakSanitizer"), std::string::npos) << damaged.err;
}

// A fatal error in game code (an integer remainder by zero in a creation
// event, on the offscreen video driver) in each data format: the report
// reaches standard error, the run ends with the fatal status (-1, seen as
// 255), and the sanitizer build reports nothing, since the process ends
// without tearing down the run's objects in an order they do not allow.
TEST_F(RunnerFailureTest, AFatalErrorInGameCodeEndsTheProcessCleanly)
{
    const test_support::Code create = "push.i 1\npush.i 0\nmod.i.i\npopz.i\n";
    for (const char* header : {R"({"room_order": [0], "generation": 1})", R"({"room_order": [0]})"}) {
        SCOPED_TRACE(header);
        const std::string json = std::string(R"({"header": )") + header +
                                 R"(, "objects": [{"name": "o", "events": [{"type": 0, "number": 0, "code": 0}]}],
            "rooms": [{"name": "r0", "instances": [{"object": 0}]}],
            "code": [{"name": "o_create", "asm": )" +
                                 test_support::AsmJson(create) + "}]}";
        const Outcome outcome = Run({"-game", Write("fatal.ios", Pack(json.c_str()))},
                                    "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
        EXPECT_EQ(outcome.status, 255) << outcome.err;
        EXPECT_NE(outcome.err.find("FATAL ERROR"), std::string::npos) << outcome.err;
        for (const char* finding : {"runtime error:", "Sanitizer", "SUMMARY:"})
            EXPECT_EQ(outcome.err.find(finding), std::string::npos) << outcome.err;
    }
}

// In a window on a virtual X server, a game data file whose walk refuses a
// chunk: the run ends with status 1, says why on standard error although
// the header silences the console, and the sanitizer build reports no leak.
TEST_F(RunnerFailureTest, AWindowedRunThatFailsInTheWalkEndsCleanly)
{
    const std::string damaged = DamagedGame();
    const int serverNumber = 300 + static_cast<int>(getpid() % 20000);
    const Outcome outcome = Run({"-game", damaged}, "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " +
                                                        std::to_string(serverNumber) +
                                                        " -s '-screen 0 1024x768x24'");
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("Game data: chunk ROOM: "), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("LeakSanitizer"), std::string::npos) << outcome.err;
}

}  // namespace
