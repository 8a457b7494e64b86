// the console objects and the pointers that name them.
//
// Every object here is constant-initialised and never destroyed, so that any
// translation unit may write through the consoles from its own static
// initialisers or destructors: the objects sit in unions whose destructors do
// nothing, and the pointers are address constants.
#include "value/console.h"

#include "shell/console_output.h"

namespace {

union DummyHolder {
    constexpr DummyHolder() : console() {}
    ~DummyHolder() {}
    DummyConsole console;
};

union TConsoleHolder {
    constexpr TConsoleHolder() : console(true) {}
    ~TConsoleHolder() {}
    TConsole console;
};

constinit DummyHolder s_dummy;
constinit TConsoleHolder s_tconsole;

}  // namespace

constinit DummyConsole& g_dummyConsole = s_dummy.console;
constinit TConsole& g_TConsole = s_tconsole.console;

constinit tagIConsole* init_csol = &s_dummy.console;
constinit tagIConsole* dbg_csol = &s_tconsole.console;
constinit tagIConsole* rel_csol = &s_tconsole.console;

void ReportSpineError(const char* text)
{
    rel_csol->Output("Spine Error:%s\n", text);
}
