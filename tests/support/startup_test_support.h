#pragma once
// Shared set-up of the start-up, command-line and frame-loop tests: the
// three consoles are recorded, a fatal error is recorded instead of ending
// the process, and the run configuration that the command line and a run
// change is put back to its start values after every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/extension.h"
#include "data/timing.h"
#include "diag/graphics_perf.h"
#include "physics/physics_world.h"
#include "render/graphics.h"
#include "runtime/command_line.h"
#include "config/frame_clock.h"
#include "config/room_change.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "config/save_paths.h"
#include "room/room_commands.h"
#include "runtime/game_load.h"
#include "runtime/main_loop.h"
#include "runtime/run_state.h"
#include "runtime/startup.h"
#include "value/console_output.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "headless_harness.h"
#include "recording_console.h"

namespace startup_test {

using test_support::ExitStatuses;
using test_support::RecordExit;

// Puts every global that the command line sets back to its start value and
// releases the texts it copied.
inline void ResetRunConfig()
{
    FreeCommandLine();
    DebugMode = true;
    g_DebugMode = false;
    g_fVMUse = true;
    g_fVMTrace = false;
    g_fVMDebug = false;
    option_displayerrors = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    g_fHeadless = false;
    g_fExitAfterFirstRoomCreationCode = false;
    g_fInhibitDefaultOutput = false;
    g_fNoErrorWindow = false;
    g_fDisableWindow = false;
    g_SteamWorkshop = false;
    g_SoftwareVertexProcessing = false;
    g_IntelHWMode = false;
    g_bManualClear = false;
    g_bVanillaGFX = false;
    g_OverrideVBmethod = false;
    g_UseSingleDynamicVB = true;
    g_UseDrawPrimitiveUP = false;
    g_CompressTextures = false;
    g_ManualVSync = false;
    g_NoDirectInput = false;
    g_IO_Record = false;
    g_IO_Playback = false;
    g_DebugNetworkOutput = false;
    g_ProfileDumpInterval = 0;
    g_OverrideSleepMargin = false;
    g_SleepMargin = 10;
    GraphicsPerf::ms_DisplayFlags = 0;
    CPhysicsWorld::ms_debugMode = false;
    g_ConsoleOutput = false;
    g_DebugConsoleOutput = false;
    SetConsoleOutputFileName(g_ConsoleOutputFileName, "");
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, "");
    g_ReStart = true;
    g_bGetResolution = true;
    g_bLaunchedFromPlayer = false;
    Run_Running = false;
    Run_Paused = false;
    New_Room = -1;
    aborterror = false;
}

// A console that keeps every text written to it.
class RecordingConsole : public test_support::RecordingConsole {
public:
    RecordingConsole() = default;
    RecordingConsole(const RecordingConsole&) = delete;
    RecordingConsole& operator=(const RecordingConsole&) = delete;

    // Another name for `lines`, as the start-up tests read them.
    std::vector<std::string>& m_lines = lines;
};

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &RecordExit;
        ExitStatuses().clear();
        ResetRunConfig();
    }

    void TearDown() override
    {
        ResetRunConfig();
        g_pfnErrorExit = std::exit;
    }

    // Every console's texts, in the order of the consoles init, dbg, rel.
    bool AnyConsoleHas(const std::string& text) const
    {
        return m_init.Has(text) || m_dbg.Has(text) || m_rel.Has(text);
    }
    bool AnyConsoleContains(const std::string& part) const
    {
        return m_init.Contains(part) || m_dbg.Contains(part) || m_rel.Contains(part);
    }

    RecordingConsole m_init;
    RecordingConsole m_dbg;
    RecordingConsole m_rel;

private:
    test_support::ConsoleRoute m_initRoute{init_csol, m_init};
    test_support::ConsoleRoute m_dbgRoute{dbg_csol, m_dbg};
    test_support::ConsoleRoute m_relRoute{rel_csol, m_rel};
};

// A game run through the headless harness, stopped after each test, with
// a step that moves it to another room.
class HarnessFixture : public StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        StartupFixture::TearDown();
    }

    // Leaves the current room for room `room` at the end of the next frame.
    void GoTo(int room)
    {
        New_Room = room;
        m_game.RunFrames(1);
        ASSERT_EQ(Current_Room, room);
    }

    harness::HeadlessGame m_game;
};

}  // namespace startup_test
