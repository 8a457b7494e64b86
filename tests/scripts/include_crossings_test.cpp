// scripts/include-crossings run with python3 on small trees planted in a
// temporary folder: a clean tree passes, each kind of crossing planted into
// it fails with the exit bit of its section and names the file, and a folder
// without a floor line stops the check. Last, the real src/ passes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// A small tree with every floor kind; its legal includes and its decoys
// (OS names in comments, strings and member calls, a commented-out upward
// include, a built-in file binding to code/) must all pass.
const Tree kCleanTree = {
    {"src/platform/CMakeLists.txt", "# Platform layer.\n# floor: 1\n"},
    {"src/value/CMakeLists.txt", "# Value core.\n# floor: 2\n"},
    {"src/code/CMakeLists.txt", "# Code execution.\n# floor: upper\n"},
    {"src/runtime/CMakeLists.txt", "# Game runtime.\n# floor: upper\n"},
    {"src/shell/CMakeLists.txt", "# Shell.\n# floor: top\n"},
    {"src/platform/os.h", "#pragma once\nextern int g_Pid;\nvoid* ReadWhole(const char* path);\n"},
    {"src/platform/os.cpp",
     "#include \"platform/os.h\"\n#include <unistd.h>\n#include <cstdio>\n"
     "int g_Pid = 0;\nvoid* ReadWhole(const char* path) { return fopen(path, \"rb\"); }\n"},
    {"src/value/value.h", "#pragma once\n#include \"platform/os.h\"\nextern int g_Width, g_Height;\n"},
    {"src/value/value.cpp",
     "#include \"value/value.h\"\n#include <algorithm>\n#include <vector>\n"
     "/* the old build had\n#include \"runtime/loop.h\"\n   here */\n"
     "// fopen(\"x\") lives in platform\n"
     "const char* kHelp = \"set HOME with setenv(\\\"HOME\\\") or getenv(\";\n"
     "struct List { void remove(int); } g_List;\n"
     "bool remove(int key);\n"
     "void Tidy(std::vector<int>& v) { g_List.remove(1); v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }\n"
     "int g_Width = 1'000, g_Height = 2;\n"},
    {"src/value/builtins_value.cpp", "#include \"value/value.h\"\n#include \"code/function_table.h\"\n"},
    {"src/code/function_table.h", "#pragma once\n#include \"value/value.h\"\n"},
    {"src/code/vm.cpp", "#include \"code/function_table.h\"\n#include \"runtime/loop.h\"\n"},
    {"src/runtime/loop.h", "#pragma once\nextern int g_Speed;\n"},
    {"src/runtime/loop.cpp", "#include \"runtime/loop.h\"\n#include \"code/function_table.h\"\nint g_Speed = 30;\n"},
    {"src/shell/app.cpp", "#include \"runtime/loop.h\"\n#include \"platform/os.h\"\n"},
};

struct Outcome {
    int status = -1;
    std::string output;
};

class IncludeCrossings : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("include_crossings_" + std::to_string(::getpid()) + "_" + test->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void Plant(const Tree& tree)
    {
        for (const auto& [path, text] : tree) {
            const fs::path file = m_dir / path;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        }
    }

    // Runs the script on `root` (the planted tree by default), output and
    // errors together.
    static Outcome Run(const fs::path& root)
    {
        const std::string command = "python3 '" SOURCE_DIR "/scripts/include-crossings' --files --root '" +
                                    root.string() + "' 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return outcome;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
        const int status = pclose(pipe);
        outcome.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    fs::path m_dir;
};

TEST_F(IncludeCrossings, CleanTreePasses)
{
    Plant(kCleanTree);
    const Outcome outcome = Run(m_dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("value -> code (binding): 1"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("shell -> runtime: 1"), std::string::npos) << outcome.output;
}

// One planted fault each: the files added to the clean tree, the exit status
// (1: an include or declaration fault, 2: OS contact outside platform/) and
// the texts the output must hold.
struct PlantedCase {
    const char* name;
    Tree files;
    int status;
    std::vector<std::string> named;
};

TEST_F(IncludeCrossings, EachKindOfCrossingFailsAndNamesTheFile)
{
    const PlantedCase cases[] = {
        {"a lower floor includes an upper one",
         {{"src/value/walk.cpp", "#include \"runtime/loop.h\"\n"}},
         1,
         {"UP  value -> runtime: 1", "value/walk.cpp"}},
        {"an upper folder includes the top",
         {{"src/runtime/boot.cpp", "#include \"shell/app.h\"\n"}, {"src/shell/app.h", "#pragma once\n"}},
         1,
         {"UP  runtime -> shell: 1", "runtime/boot.cpp"}},
        {"a relative include",
         {{"src/code/vm2.cpp", "#include \"../value/value.h\"\n"}},
         1,
         {"code/vm2.cpp:1: \"../value/value.h\""}},
        {"a src folder in angle brackets",
         {{"src/code/vm2.cpp", "#include <runtime/loop.h>\n"}},
         1,
         {"code/vm2.cpp:1: <runtime/loop.h>"}},
        {"an engine file reaching code through built-in headers",
         {{"src/value/strings.cpp", "#include \"value/value.h\"\n#include \"value/builtins_strings.h\"\n"},
          {"src/value/builtins_strings.h", "#pragma once\n#include \"value/builtins_args.h\"\n"},
          {"src/value/builtins_args.h", "#pragma once\n#include \"code/function_table.h\"\n"}},
         1,
         {"value/strings.cpp:2: reaches code through \"value/builtins_strings.h\" (value/builtins_args.h)"}},
        {"a global declared in two headers",
         {{"src/runtime/loop.h", "#pragma once\nextern int g_Speed;\nextern int g_Width;\n"}},
         1,
         {"g_Width: runtime/loop.h:3, value/value.h:3"}},
        {"a global a header declares, declared again in a .cpp",
         {{"src/shell/view.cpp", "extern int g_Speed;\nint Speed() { return g_Speed; }\n"}},
         1,
         {"g_Speed: runtime/loop.h:2, shell/view.cpp:1"}},
        {"an OS header outside platform",
         {{"src/runtime/clock.cpp", "#include <sys/time.h>\n"}},
         2,
         {"runtime/clock.cpp:1: #include <sys/time.h>"}},
        {"an OS call outside platform",
         {{"src/value/date.cpp", "#include <ctime>\nvoid Now(time_t t, tm* out) { if (t) ::localtime_r(&t, out); }\n"}},
         2,
         {"value/date.cpp:2: localtime_r()"}},
        {"a file stream outside platform",
         {{"src/code/trace.cpp", "#include <string>\nvoid Trace() { std::ofstream out(\"trace.txt\"); }\n"}},
         2,
         {"code/trace.cpp:2: std::ofstream"}},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        Plant(kCleanTree);
        Plant(c.files);
        const Outcome outcome = Run(m_dir);
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        for (const std::string& text : c.named)
            EXPECT_NE(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output;
    }
}

TEST_F(IncludeCrossings, FolderWithoutFloorLineStopsTheCheck)
{
    Plant(kCleanTree);
    Plant({{"src/net/CMakeLists.txt", "# Networking.\nfile(GLOB _sources *.cpp)\n"}});
    const Outcome outcome = Run(m_dir);
    EXPECT_EQ(outcome.status, 4) << outcome.output;
    EXPECT_NE(outcome.output.find("src/net/CMakeLists.txt"), std::string::npos) << outcome.output;
}

TEST_F(IncludeCrossings, RealTreePasses)
{
    const Outcome outcome = Run(SOURCE_DIR);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
}

}  // namespace
