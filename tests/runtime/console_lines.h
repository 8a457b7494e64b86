/*
 * Swaps itself into both global console pointers when constructed and puts the saved ones back
 * when destroyed, so nested instances must end in reverse order.
 */
#pragma once
// Records every line written to the debug and release consoles while alive.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "value/console.h"

namespace runtime_test {

class ConsoleLines : public tagIConsole {
public:
    ConsoleLines() : m_savedDebug(dbg_csol), m_savedRelease(rel_csol)
    {
        dbg_csol = this;
        rel_csol = this;
    }
    ~ConsoleLines() override
    {
        dbg_csol = m_savedDebug;
        rel_csol = m_savedRelease;
    }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        // One call records at most 1023 characters plus the terminator; vsnprintf cuts longer
        // text, so a test comparing long output sees the cut form.
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.push_back(text);
    }

    std::vector<std::string> lines;

private:
    tagIConsole* m_savedDebug;
    tagIConsole* m_savedRelease;
};

}  // namespace runtime_test
