// TConsole::Output and the console output switches. Inhibiting default
// output (-headless) or the layer-based data format silences standard output
// only; the copy to the output file is still made.
#include "value/console_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "value/game_format.h"

bool g_fInhibitDefaultOutput = false;
bool g_DebugConsoleOutput = false;
bool g_ConsoleOutput = false;
char g_DebugConsoleOutputFileName[kConsoleFileNameSize] = {};
char g_ConsoleOutputFileName[kConsoleFileNameSize] = {};

void SetConsoleOutputFileName(char (&dest)[kConsoleFileNameSize], const char* name)
{
    if (name == nullptr) name = "";
    snprintf(dest, sizeof(dest), "%s", name);
}

static void AppendToFile(const char* fileName, const char* text)
{
    if (fileName[0] == '\0') return;
    platform::File file;
    if (file.Open(fileName, platform::OpenMode::Append)) file.Write(text);
}

void (*g_pConsoleDebuggerCopy)(const char* text) = nullptr;

void TConsole::Output(const char* format, ...)
{
    if (format == nullptr) return;

    va_list args;
    va_start(args, format);
    // Standard output gets the whole text, unless output is inhibited (the
    // -headless option) or the game data is of the layer-based format.
    if (!g_fInhibitDefaultOutput && !g_isOrvex) {
        va_list copy;
        va_copy(copy, args);
        vfprintf(stdout, format, copy);
        va_end(copy);
    }
    // The copies get the text cut to the 4096-byte buffer.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    fflush(stdout);

    // While a debugger asks for it, the link collects a copy of the text.
    if (g_pConsoleDebuggerCopy != nullptr) g_pConsoleDebuggerCopy(buffer);

    if (m_debug) {
        if (g_DebugConsoleOutput) AppendToFile(g_DebugConsoleOutputFileName, buffer);
    } else {
        if (g_ConsoleOutput) AppendToFile(g_ConsoleOutputFileName, buffer);
    }
}
