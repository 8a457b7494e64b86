#pragma once
// Records every line written to the debug and release consoles while alive.
#include "recording_console.h"
#include "value/console.h"

namespace runtime_test {

class ConsoleLines : public test_support::RecordingConsole {
private:
    test_support::ConsoleRoute m_debug{dbg_csol, *this};
    test_support::ConsoleRoute m_release{rel_csol, *this};
};

}  // namespace runtime_test
