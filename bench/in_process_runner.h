#pragma once
// The runner started in this process as the in-process test harness starts
// it: the platform services installed as the runner's main installs them,
// the real command line and both start-up phases, no window, no pacing. It
// is ended again when the object goes.
#include <string>
#include <vector>

#include "runtime/command_line.h"
#include "code/llvm_handover.h"
#include "runtime/main_loop.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "runtime/run_state.h"
#include "runtime/startup.h"
#include "shell/services.h"

class InProcessRunner {
public:
    // initLLVM hands over the compiled game's code; null for a game of byte
    // code only.
    InProcessRunner(const std::string& gameFile, void (*initLLVM)(SLLVMVars*))
    {
        Shell_InstallServices();
        m_arguments = {"runner", "-game", gameFile};
        for (std::string& argument : m_arguments) m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        g_argc = static_cast<int>(m_arguments.size());
        g_argv = m_argv.data();
        std::vector<char> line(4096, '\0');
        for (size_t i = 1; i < m_arguments.size(); ++i)
            AppendCommandLineArgument(line.data(), static_cast<int>(line.size()), m_arguments[i].c_str());
        ProcessCommandLine(line.data());
        g_pfnInitLLVM = initLLVM;
        g_fDisableWindow = true;
        g_bRoomSpeedSync = false;
        g_ReStart = false;
        g_bGetResolution = true;
        m_started = Mac_Startup() && BeginToEnd_StartGame();
    }
    ~InProcessRunner()
    {
        Run_Running = false;
        Mac_End();
        FreeCommandLine();
        g_argc = 0;
        g_argv = nullptr;
        g_pfnInitLLVM = nullptr;
    }
    InProcessRunner(const InProcessRunner&) = delete;
    InProcessRunner& operator=(const InProcessRunner&) = delete;

    bool Started() const { return m_started; }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    bool m_started = false;
};
