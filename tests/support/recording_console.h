#pragma once
// What the tests read back from the runner: a console that keeps every text
// written to it, a stand-in for the error exit hook that keeps the statuses,
// and the messages of the error reports among recorded lines.
#include <string>
#include <vector>

#include "value/console.h"

namespace test_support {

// Keeps each Output as one line, however long.
class RecordingConsole : public tagIConsole {
public:
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // Every line, joined in the order written.
    std::string Text() const;
    // True when some line equals `text` exactly.
    bool Has(const std::string& text) const;
    // True when some line contains `part`.
    bool Contains(const std::string& part) const;

    std::vector<std::string> lines;
};

// While alive, `slot` (init_csol, dbg_csol or rel_csol) points at `console`;
// afterwards it holds what it held before.
class ConsoleRoute {
public:
    ConsoleRoute(tagIConsole*& slot, tagIConsole& console) : m_slot(slot), m_saved(slot) { slot = &console; }
    ~ConsoleRoute() { m_slot = m_saved; }
    ConsoleRoute(const ConsoleRoute&) = delete;
    ConsoleRoute& operator=(const ConsoleRoute&) = delete;

private:
    tagIConsole*& m_slot;
    tagIConsole* m_saved;
};

// The statuses passed to RecordExit so far; each fixture clears it.
std::vector<int>& ExitStatuses();
// Stands in for the process exit (g_pfnErrorExit): records the status and
// lets the caller go on.
void RecordExit(int status);

// The messages of the error reports among `lines`: the text after the
// report's header, up to the end of its line.
std::vector<std::string> ErrorMessages(const std::vector<std::string>& lines);

}  // namespace test_support
