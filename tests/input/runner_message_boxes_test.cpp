// The window system's message boxes of a real runner process on a virtual X
// server, answered with xdotool the way a player would. The runner is the
// release build's (build/release/runner, built first by `make build`): the
// box is drawn by a child the window library forks, and under the address
// sanitizer's allocator that child never gets past its first allocation, so
// the sanitizer-built runner and the in-process tests cannot show one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "byte_code_game.h"
#include "gamepack.h"
#include "gl_context.h"
#include "shell_text.h"

namespace {

namespace fs = std::filesystem;

using namespace test_support;

// In its second step the game shows a message and asks a question twice,
// each box keeping it waiting; then it opens two questions and a message
// without waiting, and reports each answer from its dialog event (other 63)
// with the step it came in. After the third answer it ends. The older data
// format keeps the console on standard output, where the test reads it.
std::string BoxesGame()
{
    const Code create = SetGlobal("steps", Num(0)) + SetGlobal("answers", Num(0));
    const Code ask =
        Do("show_message", {Lit("Saved.")}) + Say({Lit("zvl_message")}) +
        Say({Lit("zvl_question "), AsText(Fn("show_question", {Lit("Quit now?")}))}) +
        Say({Lit("zvl_question "), AsText(Fn("show_question", {Lit("Quit now?")}))}) +
        SetGlobal("yes", Fn("show_question_async", {Lit("Go on?")})) +
        SetGlobal("no", Fn("show_question_async", {Lit("Go on?")})) +
        SetGlobal("done", Fn("show_message_async", {Lit("Done.")})) +
        Say({Lit("zvl_opened "), AsText(Global("steps")), Lit(" "), AsText(Global("yes")), Lit(" "),
             AsText(Global("no")), Lit(" "), AsText(Global("done"))});
    const Code step = SetGlobal("steps", Join({Global("steps"), Num(1)})) + If(Equal(Global("steps"), Num(2)), ask);
    const Code hasResult = Fn("ds_map_exists", {"pushbltn.v async_load\n", Lit("result")}) + "conv.v.b\n";
    const Code dialog =
        SetGlobal("answers", Join({Global("answers"), Num(1)})) + SetGlobal("result", Lit("")) +
        If(hasResult, SetGlobal("result", Join({Lit(" "), AsText(Field("result"))}))) +
        Say({Lit("zvl_answer "), AsText(Global("steps")), Lit(" "), AsText(Field("id")), Lit(" "),
             AsText(Field("status")), Global("result")}) +
        If(Equal(Global("answers"), Num(3)), Do("game_end"));
    return R"({"header": {"room_order": [0], "generation": 1, "display_name": "zvl boxes"},
        "objects": [{"name": "zvl_asker", "events": [{"type": 0, "number": 0, "code": 0},
            {"type": 3, "number": 1, "code": 1}, {"type": 7, "number": 63, "code": 2}]}],
        "rooms": [{"name": "zvl_room", "width": 200, "height": 150, "instances": [{"object": 0}]}],
        "code": [{"name": "zvl_create", "asm": )" +
           AsmJson(create) + R"(}, {"name": "zvl_begin_step", "asm": )" + AsmJson(step) +
           R"(}, {"name": "zvl_dialog", "asm": )" + AsmJson(dialog) + "}]}";
}

// The report lines ("zvl_...") of the runner's standard output.
std::vector<std::string> Reports(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("zvl_", 0) == 0) lines.push_back(line);
    return lines;
}

// Shell lines of the player: `answer KEY` waits for the game's box (titled
// with the game's caption, which the runner's own window may carry too, so
// the box is told apart as a dialog window), puts the pointer in it, gives
// it the focus and presses KEY. Then it waits for the box to go: the next
// box may get the same window id. A box takes seconds to show (its fonts are
// loaded afresh each time), so each wait allows a minute or more. It fails
// when no box shows or the runner has ended.
const char* const kPlayerLines = R"(answer() {
  box=''
  for i in $(seq 300); do
    for w in $(xwininfo -root -tree | awk '/"zvl boxes":/ {print $1}'); do
      xprop -id $w _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
        xwininfo -id $w 2>/dev/null | grep -q IsViewable && box=$w
    done
    [ -n "$box" ] && break
    [ -f status ] && return 1
    sleep 0.2
  done
  [ -n "$box" ] || return 1
  sleep 0.5
  eval $(xdotool getwindowgeometry --shell $box)
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool windowfocus --sync $box
  sleep 0.2
  xdotool key $1
  for i in $(seq 300); do
    xwininfo -id $box 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.2
  done
  return 1
}
)";

class RunnerMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zvl_runner_boxes_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Read(const char* name) const { return test_support::ReadText(m_dir / name); }

    fs::path m_dir;
};

}  // namespace

// The modal boxes keep the game waiting and give it the answers; the
// asynchronous ones return their ids at once, the game steps on while each
// box waits, and the answers arrive in creation order in later steps.
TEST_F(RunnerMessageBoxes, AGameShowsBoxesThePlayerAnswersWithKeys)
{
    const fs::path runner = fs::path(SOURCE_DIR) / "build" / "release" / "runner";
    if (!fs::exists(runner)) GTEST_SKIP() << "the release runner is not built (make build): " << runner;
    if (!test_support::EnsureDisplay()) return;
    ASSERT_EQ(std::system("command -v xdotool > /dev/null && command -v xwininfo > /dev/null && "
                          "command -v xprop > /dev/null"),
              0)
        << "xdotool, xwininfo or xprop is not installed (scripts/install-deps)";

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(BoxesGame(), m_dir.string(), bytes, error)) << error;
    std::ofstream(m_dir / "game.ios", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // The message, the two questions (yes, then no), then the asynchronous
    // yes, no and message. A box that never shows stops the runner.
    const fs::path script = m_dir / "run.sh";
    std::ofstream(script) << "cd " << test_support::ShellQuote(m_dir.string()) << "\n"
                          << "export LIBGL_ALWAYS_SOFTWARE=1 XDG_DATA_HOME="
                          << test_support::ShellQuote((m_dir / "data").string()) << "\n"
                          << "unset SDL_VIDEODRIVER\n"
                          << kPlayerLines << "(timeout 400 " << test_support::ShellQuote(runner.string())
                          << " -noaudio -game game.ios > out 2> err & echo $! > runner.pid; wait $!; echo $? > status) &\n"
                          << "for key in Return Return Escape Return Escape Return; do\n"
                          << "  answer $key || { echo \"no box to answer with $key\" > player; kill $(cat runner.pid); break; }\n"
                          << "done\n"
                          << "wait\n";
    ASSERT_EQ(std::system(("sh " + test_support::ShellQuote(script.string())).c_str()), 0);

    const std::string log = "\nplayer: " + Read("player") + "\nerr: " + Read("err");
    EXPECT_EQ(Read("status"), "0\n") << log;
    const std::string out = Read("out");
    // The message is also logged, as a line of its own.
    EXPECT_NE(out.find("Zelvane: Saved.\n"), std::string::npos) << out;
    const std::vector<std::string> reports = Reports(out);
    ASSERT_EQ(reports.size(), 7u) << ::testing::PrintToString(reports) << log;
    EXPECT_EQ(reports[0], "zvl_message");
    EXPECT_EQ(reports[1], "zvl_question 1");
    EXPECT_EQ(reports[2], "zvl_question 0");

    int opened = 0, yes = -1, no = -1, done = -1;
    std::istringstream(reports[3].substr(reports[3].find(' '))) >> opened >> yes >> no >> done;
    EXPECT_EQ(reports[3], "zvl_opened 2 " + std::to_string(yes) + " " + std::to_string(no) + " " +
                              std::to_string(done));
    EXPECT_TRUE(yes >= 0 && no > yes && done > no) << reports[3];

    // Each answer: the step it came in, the id, the status, and for a
    // question its answer.
    struct Expected {
        int id;
        const char* rest;
    };
    const Expected kAnswers[] = {{yes, " 1 1"}, {no, " 0 0"}, {done, " 1"}};
    int lastStep = opened;
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = reports[4 + i];
        SCOPED_TRACE(line);
        int step = -1;
        std::istringstream(line.substr(line.find(' '))) >> step;
        EXPECT_GT(step, lastStep);
        lastStep = step;
        EXPECT_EQ(line, "zvl_answer " + std::to_string(step) + " " + std::to_string(kAnswers[i].id) + kAnswers[i].rest);
    }
}
