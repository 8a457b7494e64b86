// scripts/include-crossings run with python3 on small trees planted in a
// temporary folder: a clean tree passes, each kind of crossing planted into
// it fails with the exit bit of its section and names the file, an include
// against the upper folders' order fails, and a folder without a floor line
// stops the check. Last, the real src/ passes.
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
// (OS names in comments, strings, member calls, other namespaces, longer
// identifiers and our own variables, a commented-out upward include, a
// built-in file binding to code/) must all pass.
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
    // OS names as our own: a lambda and variables, members, other
    // namespaces' functions, longer identifiers, the algorithm std::remove.
    {"src/runtime/step.cpp",
     "#include \"runtime/loop.h\"\n"
     "struct Door { bool open(int, int); double time() const; } g_Door;\n"
     "template <typename T> struct Table { static int remove(T, T); };\n"
     "namespace other { int open(const char*, int); struct random_device {}; }\n"
     "int Step(double time, int (*system)(int))\n{\n"
     "    auto open = [&](int x, int y) { return x < y; };\n"
     "    const bool near = open(1, 2) && g_Door.open(3, 4) && (&g_Door)->open(5, 6);\n"
     "    const double now = time + g_Door.time() + system(1);\n"
     "    other::random_device device;\n"
     "    (void)device;\n"
     "    return near + static_cast<int>(now) + other::open(\"x\", 0) + Table<int>::remove(1, 2) +\n"
     "           runtime_time(3) + my_open(\"y\", 1) + open_count(\"z\", 2);\n}\n"},
    {"src/shell/app.cpp", "#include \"runtime/loop.h\"\n#include \"platform/os.h\"\n"},
};

// The status stays -1 when the script could not be started or did not exit normally. A real exit
// status is never negative, so such a run cannot match an expected one.
struct Outcome {
    int status = -1;
    std::string output;
};

// A test plants a tree under m_dir, runs the script on it as a separate process and judges it by
// exit status and output text alone. Nothing here looks into the script, so the wording of its
// messages is part of what these tests fix.
class IncludeCrossings : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep parallel test processes apart.
        m_dir = fs::temp_directory_path() /
                ("include_crossings_" + std::to_string(::getpid()) + "_" + test->name());
        // Clears what an earlier run with the same process id may have left. The folder is not
        // created here; Plant makes it along with the first file.
        fs::remove_all(m_dir);
    }
    void TearDown() override
    {
        // The error_code overload does not throw, also when the test planted nothing and the
        // folder does not exist.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Adds to what is already on disk: a file with the same path is replaced whole, the others
    // stay. Planting a second tree over the clean one therefore changes just the files it names,
    // as when a case brings its own src/runtime/loop.h.
    void Plant(const Tree& tree)
    {
        for (const auto& [path, text] : tree) {
            const fs::path file = m_dir / path;
            // Does nothing when the folder is already there, so files of one folder can come in
            // any order.
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << text;
        }
    }

    // Runs the script on `root` (the planted tree by default), output and
    // errors together.
    static Outcome Run(const fs::path& root)
    {
        // SOURCE_DIR is a string literal from the build and joins its neighbours at compile time.
        // The single quotes keep blanks in either path from splitting it. popen reads standard
        // output only, so 2>&1 is what brings the error messages into the text the tests search.
        const std::string command = "python3 '" SOURCE_DIR "/scripts/include-crossings' --files --root '" +
                                    root.string() + "' 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        // Returns the default status of -1, which fails the caller's status check.
        if (!pipe) return outcome;
        char buffer[4096];
        // The pipe is read to its end before pclose. Closing it earlier could kill a script that
        // is still writing, and waiting without reading could block both sides once the pipe is
        // full.
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
        const int status = pclose(pipe);
        // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
        // and WEXITSTATUS turns it back into 2. A script ended by a signal has no exit code and
        // counts as -1.
        outcome.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    // The root handed to the script, that is, the folder that holds src/ and not src/ itself.
    fs::path m_dir;
};

TEST_F(IncludeCrossings, CleanTreePasses)
{
    Plant(kCleanTree);
    const Outcome outcome = Run(m_dir);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The one binding is builtins_value.cpp including code/function_table.h. It runs upwards from
    // value to code, yet it is reported as a binding and leaves the status at 0.
    EXPECT_NE(outcome.output.find("value -> code (binding): 1"), std::string::npos) << outcome.output;
    // This is the include of runtime/loop.h in shell/app.cpp. Finding the counts shows that the
    // script really read the tree and did not pass for want of files.
    EXPECT_NE(outcome.output.find("shell -> runtime: 1"), std::string::npos) << outcome.output;
}

// One planted fault each: the files added to the clean tree, the exit status
// (1: an include or declaration fault, 2: OS contact outside platform/) and
// the texts the output must hold.
struct PlantedCase {
    const char* name;
    // Planted over the clean tree, so a path that exists there is replaced.
    Tree files;
    int status;
    // Every text must occur somewhere in the output; their order and any further output are not
    // checked.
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
        {"file and folder calls outside platform",
         {{"src/value/files.cpp",
           "#include <glob.h>\n"
           "int Open(const char* p) { return ::open(p, 0); }\n"
           "bool Has(const char* p) { return access(p, 4) == 0; }\n"
           "char* Real(const char* p) { return realpath(p, nullptr); }\n"
           "long Link(const char* p, char* b) { return readlink(p, b, 8); }\n"
           "void Home() { chdir(\"/\"); }\n"
           "int Kind(const char* p, void* st) { return lstat(p, st); }\n"
           "void* Big(const char* p) { return fopen64(p, \"rb\"); }\n"
           "int Match(const char* m, glob_t* g) { return glob(m, 0, nullptr, g); }\n"}},
         2,
         {"value/files.cpp:1: #include <glob.h>", "value/files.cpp:2: open()", "value/files.cpp:3: access()",
          "value/files.cpp:4: realpath()", "value/files.cpp:5: readlink()", "value/files.cpp:6: chdir()",
          "value/files.cpp:7: lstat()", "value/files.cpp:8: fopen64()", "value/files.cpp:9: glob()"}},
        {"clock and calendar calls outside platform",
         {{"src/code/clock.cpp",
           "#include <time.h>\n#include <chrono>\n#include <ctime>\n"
           "long Now() { return time(nullptr); }\n"
           "long Later() { return std::time(nullptr) + 1; }\n"
           "void Tick(timespec* t) { clock_gettime(CLOCK_REALTIME, t); }\n"
           "tm* Here(const time_t* t) { return localtime(t); }\n"
           "tm* There(const time_t* t) { return std::gmtime(t); }\n"
           "size_t Say(char* b, const tm* t) { return std::strftime(b, 8, \"%Y\", t); }\n"
           "auto Wall() { return std::chrono::system_clock::now(); }\n"}},
         2,
         {"code/clock.cpp:4: time()", "code/clock.cpp:5: time()", "code/clock.cpp:6: clock_gettime()",
          "code/clock.cpp:7: localtime()", "code/clock.cpp:8: gmtime()", "code/clock.cpp:9: strftime()",
          "code/clock.cpp:10: std::chrono::system_clock"}},
        {"process, memory, locale and random calls outside platform",
         {{"src/shell/host.cpp",
           "#include <random>\n"
           "int Fork() { return vfork(); }\n"
           "int Run(const char* c) { return std::system(c); }\n"
           "void Words() { setlocale(LC_ALL, \"\"); }\n"
           "void* Block() { return aligned_alloc(64, 256); }\n"
           "unsigned Seed() { std::random_device device; return device(); }\n"
           "int Listen() { return ::socket(2, 1, 0); }\n"}},
         2,
         {"shell/host.cpp:2: vfork()", "shell/host.cpp:3: system()", "shell/host.cpp:4: setlocale()",
          "shell/host.cpp:5: aligned_alloc()", "shell/host.cpp:6: std::random_device", "shell/host.cpp:7: socket()"}},
        {"a file stream outside platform",
         {{"src/code/trace.cpp", "#include <string>\nvoid Trace() { std::ofstream out(\"trace.txt\"); }\n"}},
         2,
         {"code/trace.cpp:2: std::ofstream"}},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case must go, because Plant removes nothing. A walk.cpp left from
        // the first case would add its include fault to the OS cases and spoil their status of 2.
        fs::remove_all(m_dir);
        Plant(kCleanTree);
        // Second, so that the case's files win over clean ones with the same path.
        Plant(c.files);
        const Outcome outcome = Run(m_dir);
        // The status is compared exactly, not as a bit test. The sections have separate bits, so
        // an OS case that also raised an include fault would give 1 + 2 = 3 and fail here.
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        // A case with several faults needs each one reported. The file case, for instance, expects
        // nine texts for the nine lines of files.cpp, so a call the script no longer knows is
        // missed even though the status is still 2.
        for (const std::string& text : c.named)
            EXPECT_NE(outcome.output.find(text), std::string::npos) << text << "\n" << outcome.output;
    }
}

// The clean tree's code and runtime include each other; once the upper
// folders are given places, the include that runs up the order fails, and
// the order must name every upper folder once.
TEST_F(IncludeCrossings, UpperOrderFailsAnIncludeAgainstIt)
{
    struct OrderCase {
        const char* name;
        Tree files;
        // 1 means that an include runs against a valid order; 4 means that the order itself cannot
        // be used.
        int status;
        std::string named;
    };
    const OrderCase cases[] = {
        {"code below runtime",
         {{"src/code/CMakeLists.txt", "# floor: upper 1\n"}, {"src/runtime/CMakeLists.txt", "# floor: upper 2\n"}},
         1,
         "code/vm.cpp:2: \"runtime/loop.h\": code (1) includes runtime (2)"},
        {"runtime below code",
         {{"src/code/CMakeLists.txt", "# floor: upper 2\n"}, {"src/runtime/CMakeLists.txt", "# floor: upper 1\n"}},
         1,
         "runtime/loop.cpp:2: \"code/function_table.h\": runtime (1) includes code (2)"},
        {"an upper folder without its place",
         {{"src/code/CMakeLists.txt", "# floor: upper 1\n"}},
         4,
         "without their place in the order ('# floor: upper N'): runtime"},
        {"two upper folders in one place",
         {{"src/code/CMakeLists.txt", "# floor: upper 1\n"}, {"src/runtime/CMakeLists.txt", "# floor: upper 1\n"}},
         4,
         "sharing a place in the order: code, runtime"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty folder so that places given by the previous case do not carry over,
        // which matters most for the third case, where runtime must have none.
        fs::remove_all(m_dir);
        Plant(kCleanTree);
        Plant(c.files);
        const Outcome outcome = Run(m_dir);
        // Exact again: the two cases with an unusable order expect 4 alone, although vm.cpp and
        // loop.cpp still include each other's folders.
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find(c.named), std::string::npos) << c.named << "\n" << outcome.output;
    }
}

TEST_F(IncludeCrossings, FolderWithoutFloorLineStopsTheCheck)
{
    Plant(kCleanTree);
    // The new folder has a CMakeLists.txt with a comment but no floor line, and no source files.
    // That is enough to stop the check, so a folder has to state its floor from the moment it is
    // added.
    Plant({{"src/net/CMakeLists.txt", "# Networking.\nfile(GLOB _sources *.cpp)\n"}});
    const Outcome outcome = Run(m_dir);
    EXPECT_EQ(outcome.status, 4) << outcome.output;
    // The message must name the file in which the floor line is to be added.
    EXPECT_NE(outcome.output.find("src/net/CMakeLists.txt"), std::string::npos) << outcome.output;
}

// Nothing is planted: the script reads the project's own sources. A crossing added anywhere in the
// real src/ fails this test, and the script's output, printed with the failure, is where to look
// for the file and line.
TEST_F(IncludeCrossings, RealTreePasses)
{
    const Outcome outcome = Run(SOURCE_DIR);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
}

}  // namespace
