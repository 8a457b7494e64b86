#include "shell/shell_main.h"

#include <cstring>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/run_state.h"
#include "runtime/startup.h"
#include "value/console.h"

int g_argc = 0;
char** g_argv = nullptr;
char g_requestedExecutableFile[4096] = {};
bool g_InitFilePathBuffer = false;

namespace {

// The process arguments joined with blanks, each quoted where it holds a
// separator so that it comes back as one token.
std::vector<char> JoinArguments(int argc, char** argv)
{
    size_t size = 1;
    for (int i = 1; i < argc; ++i) size += std::strlen(argv[i]) + 3;
    std::vector<char> line(size, '\0');
    for (int i = 1; i < argc; ++i) {
        if (!AppendCommandLineArgument(line.data(), static_cast<int>(line.size()), argv[i]))
            dbg_csol->Output("Command-line argument left out (it holds a double quote): %s\n", argv[i]);
    }
    return line;
}

}  // namespace

int RunnerMain(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    std::vector<char> arguments = JoinArguments(argc, argv);
    ProcessCommandLine(arguments.data());

    int status = 0;
    g_bGetResolution = true;
    for (;;) {
        // Cleared as each run begins: only RunGame asks for another.
        g_ReStart = false;
        bool started = Mac_Startup();
        if (started) started = BeginToEnd();
        while (started && Run_Running) Mac_Process();
        Run_Running = false;
        Mac_End();
        status = started ? 0 : 1;
        if (!g_ReStart) break;
        // A restart runs both phases again: the first parses the command
        // line that RunGame left and loads the game it names.
        g_bGetResolution = true;
    }

    FreeCommandLine();
    g_argc = 0;
    g_argv = nullptr;
    return status;
}
