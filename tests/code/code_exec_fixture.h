#pragma once
// Shared set-up of the code-object and event tests: errors are caught
// instead of ending the process, the release console is recorded, and the
// game-data globals, the object table and the code tables are put back
// after every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "game_bytes.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "value/console.h"
#include "world/object.h"
#include "recording_console.h"

namespace code_exec_test {

using test_support::ExitStatuses;
using test_support::RecordExit;

class CodeExecFixture : public ::testing::Test, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &RecordExit;
        g_fNoErrorWindow = true;  // keeps the error window's text off stderr
        ExitStatuses().clear();
        ResetErrorState();
    }

    void TearDown() override
    {
        FINALIZE_Object_Main();
        FINALIZE_Code_Main();
        FINALIZE_Room_Main();
        g_fQXC = false;
        g_fCompiledToVM = false;
        g_subFunctionsOption = false;
        test_support::ForgetGameData();
        g_ppQXCode = nullptr;
        g_nQXCode = 0;
        g_pZVLFuncs = nullptr;
        g_ppDebugInfo = nullptr;
        g_ppDebugScript = nullptr;
        g_pDEBUGBaseAddress = nullptr;
        g_DEBUGLength = 0;
        ResetErrorState();
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }

    static void ResetErrorState()
    {
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
    }

    // The messages of the error reports so far.
    std::vector<std::string> ErrorMessages() const { return test_support::ErrorMessages(lines); }

    // True when some report was a fatal one.
    bool AnyFatalReport() const
    {
        for (const std::string& line : lines)
            if (line.rfind("ERROR!!! :: ", 0) == 0 && line.find("FATAL ERROR in") != std::string::npos) return true;
        return false;
    }

    // Another name for `lines`, as the code and event tests read them.
    std::vector<std::string>& m_lines = lines;

private:
    test_support::ConsoleRoute m_release{rel_csol, *this};
};

}  // namespace code_exec_test
