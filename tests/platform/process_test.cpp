// Helper programs are started with an argument vector: text that a shell
// would act on reaches the program unchanged, a missing program is reported
// as not started, and the exit code and standard output come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/dialog_windows.h"
#include "platform/process.h"

namespace {

std::string RunToEnd(const std::vector<std::string>& argv, int* code)
{
    platform::ChildProcess child;
    EXPECT_TRUE(platform::Process_Start(argv, &child));
    *code = platform::Process_Wait(&child);
    return child.output;
}

TEST(Process, ArgumentsReachTheProgramUnchanged)
{
    const std::filesystem::path marker = std::filesystem::temp_directory_path() / "process_test_marker";
    std::filesystem::remove(marker);
    const std::string hostile = "$(touch " + marker.string() + "); `touch " + marker.string() + "` | ; && 'x' \"y\" Zoë";
    int code = -5;
    EXPECT_EQ(RunToEnd({"printf", "%s", hostile}, &code), hostile);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, ExitCodesAndPolling)
{
    int code = -5;
    RunToEnd({"false"}, &code);
    EXPECT_EQ(code, 1);

    platform::ChildProcess child;
    ASSERT_TRUE(platform::Process_Start({"printf", "12abc\n"}, &child));
    int polled = -5;
    while (!platform::Process_Poll(&child, &polled)) {
    }
    EXPECT_EQ(polled, 0);
    EXPECT_EQ(child.output, "12abc\n");
}

TEST(Process, MissingProgramIsNotStarted)
{
    platform::ChildProcess child;
    EXPECT_FALSE(platform::Process_Start({"no-such-program-here"}, &child));
    EXPECT_FALSE(platform::Process_Start({}, &child));
    EXPECT_FALSE(platform::Process_Exists("no-such-program-here"));
    EXPECT_TRUE(platform::Process_Exists("printf"));
}

// The player's text is one argument of its own, whatever it holds.
TEST(Process, DialogWindowTextsStayOneArgument)
{
    const char* hostile = "--forms --add-entry=x\n$(id)";
    const auto input = DialogWindows_InputArgs("Cap", hostile, hostile);
    EXPECT_EQ(input, (std::vector<std::string>{"zenity", "--entry", "--title=Cap", std::string("--text=") + hostile,
                                               std::string("--entry-text=") + hostile}));
    const auto message = DialogWindows_MessageArgs(nullptr, hostile);
    EXPECT_EQ(message, (std::vector<std::string>{"zenity", "--info", "--no-markup", "--title=",
                                                 std::string("--text=") + hostile}));
}

}  // namespace
