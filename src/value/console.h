#pragma once
// The console interface through which every progress line, warning and
// diagnostic is written.

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Create(const wchar_t* name, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

struct DummyConsole : tagIConsole {
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};

// The console objects live for the whole process and are never destroyed, and
// everything here is constant-initialised: they may be used from the static
// initialisers and destructors of any translation unit. g_dummyConsole is a
// reference to that immortal object (use it as an object: &g_dummyConsole).
extern DummyConsole& g_dummyConsole;
// Start-up and loading progress (discarded), debug lines and release lines.
// init_csol -> g_dummyConsole; dbg_csol and rel_csol -> the one TConsole
// (src/value/console_output.h), whose debug flag is set.
extern tagIConsole* init_csol;
extern tagIConsole* dbg_csol;
extern tagIConsole* rel_csol;

void ReportSpineError(const char* text);
