#pragma once
// The platform services (device and system information, URLs, the workshop
// and achievements service) live in the shell, which stands on top of the
// runtime. The built-in table, the game step and the end of a game reach
// them through the entry points below, which the shell installs before a
// game starts. A runtime started without them has no platform services:
// their names, constants and variables are not registered and the upkeep
// and shutdown calls do nothing.

struct PlatformServices {
    void (*registerFunctions)();  // the service built-ins, in their fixed order
    void (*registerConstants)();
    void (*registerVariables)();
    void (*stepUpkeep)();         // right after the step's input is sampled
    void (*quitFunctions)();      // releases what the service built-ins hold
    void (*shutdownWorkshop)();
    void (*finaliseAll)();        // the last finaliser at the end of a game
};

// Installs the services (null removes them). The table is copied.
void Services_Install(const PlatformServices* services);

void Services_RegisterFunctions();
void Services_RegisterConstants();
void Services_RegisterVariables();
void Services_StepUpkeep();
void Services_QuitFunctions();
void Services_ShutdownWorkshop();
void Services_FinaliseAll();
