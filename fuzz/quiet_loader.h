#pragma once
// What the game-file targets share: the consoles format every line, as real
// consoles would, and keep none of them, and a fatal load error lets the run
// go on to the next input, as it does when the game was launched from the
// player, instead of ending the process.
#include <cstdarg>
#include <cstdio>

#include "code/error.h"
#include "value/console.h"

namespace quiet_loader {

struct DiscardingConsole : tagIConsole {
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
};

inline DiscardingConsole g_console;

inline void KeepRunning(int)
{
    aborterror = false;
}

// Points every console at the discarding one and keeps load errors from
// ending the process or opening a window.
inline void Install()
{
    init_csol = &g_console;
    dbg_csol = &g_console;
    rel_csol = &g_console;
    g_pfnErrorExit = KeepRunning;
    g_fNoErrorWindow = true;
}

}  // namespace quiet_loader
