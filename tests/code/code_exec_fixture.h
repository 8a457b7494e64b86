#pragma once
// Shared set-up of the code-object and event tests: errors are caught
// instead of ending the process, the release console is recorded, and the
// game-data globals, the object table and the code tables are put back
// after every test.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "room/room.h"
#include "runtime/game_data.h"
#include "runtime/object.h"
#include "runtime/room_change.h"
#include "value/console.h"

namespace code_exec_test {

inline std::vector<int>& ExitStatuses()
{
    static std::vector<int> statuses;
    return statuses;
}

// Stands in for the process exit: records the status and lets the test go on.
inline void RecordExit(int status)
{
    ExitStatuses().push_back(status);
}

class CodeExecFixture : public ::testing::Test, public tagIConsole {
protected:
    void SetUp() override
    {
        m_savedConsole = rel_csol;
        rel_csol = this;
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
        g_pWADBaseAddress = nullptr;
        g_WADLength = 0;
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
        rel_csol = m_savedConsole;
    }

    static void ResetErrorState()
    {
        aborterror = false;
        Code_Error_Occured = false;
        New_Room = -1;
    }

    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        char text[40000];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_lines.push_back(text);
    }

    // The messages of the error reports so far: the text after the
    // report's header, up to the end of its line.
    std::vector<std::string> ErrorMessages() const
    {
        std::vector<std::string> messages;
        for (const std::string& line : m_lines) {
            size_t start = line.find(":\n\n\n");
            if (line.rfind("ERROR!!! :: ", 0) != 0 || start == std::string::npos) continue;
            start += 4;
            messages.push_back(line.substr(start, line.find('\n', start) - start));
        }
        return messages;
    }

    // True when some report was a fatal one.
    bool AnyFatalReport() const
    {
        for (const std::string& line : m_lines)
            if (line.rfind("ERROR!!! :: ", 0) == 0 && line.find("FATAL ERROR in") != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> m_lines;

private:
    tagIConsole* m_savedConsole = nullptr;
};

}  // namespace code_exec_test
