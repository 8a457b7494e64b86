#pragma once
// TConsole, the console implementation behind dbg_csol and rel_csol
//, and the switches that steer where its text goes.
#include "value/console.h"

struct TConsole : tagIConsole {
    constexpr explicit TConsole(bool debug) : m_debug(debug) {}
    bool Create(const wchar_t*, bool) override { return true; }
    // Null format: nothing. Unless g_fInhibitDefaultOutput or g_isOrvex is set,
    // prints the text on stdout; flushes stdout; then appends the text (cut to
    // 4095 bytes) to the debug console output file (debug flag set and
    // g_DebugConsoleOutput on) or to the console output file (flag clear and
    // g_ConsoleOutput on), opened "a+" and closed for every text; an empty
    // name or a file that cannot be opened gets nothing. Takes no lock.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    bool m_debug;
};

// The one TConsole object (debug flag set) that dbg_csol and rel_csol name.
// Immortal, like g_dummyConsole.
extern TConsole& g_TConsole;

// Size of the output file name buffers, terminating zero included. The
// -output and -debugoutput options set the names and switches;
// an empty name means "not set".
constexpr int kConsoleFileNameSize = 4096;

// Installed by the debugger link while it collects console text for the
// debugger; gets every text the consoles print (cut to 4095 bytes).
extern void (*g_pConsoleDebuggerCopy)(const char* text);

extern bool g_fInhibitDefaultOutput;
extern bool g_DebugConsoleOutput;
extern bool g_ConsoleOutput;
extern char g_DebugConsoleOutputFileName[kConsoleFileNameSize];
extern char g_ConsoleOutputFileName[kConsoleFileNameSize];

// Copies a file name into one of the buffers above (truncating), null -> "".
void SetConsoleOutputFileName(char (&dest)[kConsoleFileNameSize], const char* name);
