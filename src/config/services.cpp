#include "config/services.h"

namespace {

PlatformServices g_services{};

void Call(void (*entry)())
{
    if (entry != nullptr) entry();
}

}  // namespace

void Services_Install(const PlatformServices* services)
{
    g_services = services != nullptr ? *services : PlatformServices{};
}

void Services_RegisterFunctions() { Call(g_services.registerFunctions); }
void Services_RegisterConstants() { Call(g_services.registerConstants); }
void Services_RegisterVariables() { Call(g_services.registerVariables); }
void Services_StepUpkeep() { Call(g_services.stepUpkeep); }
void Services_QuitFunctions() { Call(g_services.quitFunctions); }
void Services_ShutdownWorkshop() { Call(g_services.shutdownWorkshop); }
void Services_FinaliseAll() { Call(g_services.finaliseAll); }
