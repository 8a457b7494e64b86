// the console objects and the pointers that name them.
//
// Every object here is constant-initialised and never destroyed, so that any
// translation unit may write through the consoles from its own static
// initialisers or destructors: the objects sit in unions whose destructors do
// nothing, and the pointers are address constants.
#include "value/console.h"

#include "platform/log.h"
#include "value/console_output.h"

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

// The platform layer sits below the consoles: its lines come here, through
// whichever console the pointers name at the time.
void WritePlatformLine(platform::LogChannel channel, const char* line)
{
    (channel == platform::LogChannel::Debug ? dbg_csol : rel_csol)->Output("%s", line);
}

[[maybe_unused]] const bool s_platformLogRouted = (platform::SetLogWriter(WritePlatformLine), true);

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
