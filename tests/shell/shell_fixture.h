#pragma once
// Shared set-up of the shell tests: recorded consoles and the run
// configuration put back (the start-up tests' fixture), a temporary folder
// that is also the save area's data home, an injected clock for the state
// machine, packed games and zip packages made on the spot.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "startup_test_support.h"
#include "gamepack.h"
#include "runtime/main_loop.h"
#include "shell/app_delegate.h"
#include "shell/gl_view.h"
#include "config/save_paths.h"
#include "runtime/startup.h"
#include "shell/shell_main.h"

namespace shell_test {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

// The clock the state machine reads in these tests, in seconds.
inline double& Now()
{
    static double now = 1000.0;
    return now;
}
inline double FakeClock()
{
    return Now();
}

struct ZipEntry {
    std::string name;
    std::string data;
    // Unix permission bits stored in the entry; 0 stores no Unix attributes.
    unsigned mode = 0;
};

// Writes a zip archive holding the entries; an empty name ending in "/"
// makes a folder entry.
inline bool WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return false;
    for (const ZipEntry& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(zip);
            return false;
        }
        const zip_uint32_t attributes = e.mode != 0 ? (0100000u | e.mode) << 16 : 0;
        zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                         e.mode != 0 ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS, attributes);
    }
    return zip_close(zip) == 0;
}

// A game with one room and one instance: it runs until it is ended.
constexpr const char* kRoomGame =
    R"({"header": {"room_order": [0]}, "objects": [{"name": "o"}], "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";

class ShellFixture : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("shell_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_xdg.emplace("XDG_DATA_HOME", (m_dir / "data").string());
        m_cache.emplace("XDG_CACHE_HOME", (m_dir / "cache").string());
        Now() = 1000.0;
        ResetForLaunch();
        macRunnerDelegate.clock = FakeClock;
        // Frames run without waiting for their time budget.
        g_bRoomSpeedSync = false;
        g_InitFilePathBuffer = false;
    }

    void TearDown() override
    {
        // A run a test left open ends before the configuration is reset.
        Run_Running = false;
        macRunnerDelegate.endRun();
        macRunnerDelegate.clock = ShellSteadyClock;
        ResetForLaunch();
        g_bRoomSpeedSync = true;
        g_InitFilePathBuffer = false;
        g_argc = 0;
        g_argv = nullptr;
        m_xdg.reset();
        m_cache.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        StartupFixture::TearDown();
    }

    std::string PackGame(const std::string& name, const char* json = kRoomGame)
    {
        const std::vector<uint8_t> bytes = PackBytes(json);
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::vector<uint8_t> PackBytes(const char* json = kRoomGame)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), bytes, error)) << error;
        return bytes;
    }

    // Launches as the runner does with these arguments (after the program
    // name): the command line is processed and the game located.
    void Launch(std::vector<std::string> arguments)
    {
        SetArguments(std::move(arguments));
        macRunnerDelegate.applicationDidFinishLaunching();
    }

    // Makes these arguments (after the program name) the process arguments
    // the shell reads.
    void SetArguments(std::vector<std::string> arguments)
    {
        m_arguments = std::move(arguments);
        m_arguments.insert(m_arguments.begin(), "runner");
        m_argv.clear();
        for (std::string& a : m_arguments) m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        g_argc = static_cast<int>(m_arguments.size());
        g_argv = m_argv.data();
    }

    // One tick of the state machine; the state after it.
    static int Tick()
    {
        macRunnerDelegate.performGameStep();
        return macRunnerDelegate.engineState;
    }

    // Sets the clock to `seconds` after the current state was entered.
    static void AtStateTime(double seconds) { Now() = macRunnerDelegate.dateStateEntered + seconds; }

    // Ticks, with the clock past every splash time, until the game runs
    // (state 11) or the machine is done; the state reached.
    static int RunToRunning()
    {
        for (int i = 0; i < 20; ++i) {
            const int state = macRunnerDelegate.engineState;
            if (state == kEngineRunning || state == kEngineDone) return state;
            AtStateTime(10.0);
            Tick();
        }
        return macRunnerDelegate.engineState;
    }

    // The save area's game folder that packages are expanded into.
    // Where a game package is unpacked: the cache, outside the save area.
    fs::path PackageFolder() const { return m_dir / "cache" / ShellDefaultGameName() / "game"; }

    fs::path m_dir;

private:
    std::optional<ScopedEnv> m_xdg;
    std::optional<ScopedEnv> m_cache;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
};

}  // namespace shell_test
