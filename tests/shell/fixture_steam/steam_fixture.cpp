// A stand-in for the service's client library, built by the tests: it
// exports the flat entry points the runner binds, acts as a signed-in
// client and counts the calls, which the tests read through fixture_*.
// Built a second time without SteamAPI_RunCallbacks to show a library that
// lacks an entry point.
#include <cstdint>

namespace {
int s_initCalls = 0;
int s_runCallbacks = 0;
int s_shutdownCalls = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool SteamAPI_Init() { return true; }
__attribute__((visibility("default"))) bool SteamAPI_InitSafe()
{
    ++s_initCalls;
    return true;
}
__attribute__((visibility("default"))) void* SteamClient() { return nullptr; }
#ifndef STEAM_FIXTURE_WITHOUT_RUN_CALLBACKS
__attribute__((visibility("default"))) void SteamAPI_RunCallbacks() { ++s_runCallbacks; }
#endif
__attribute__((visibility("default"))) void SteamAPI_Shutdown() { ++s_shutdownCalls; }
__attribute__((visibility("default"))) int32_t SteamAPI_GetHSteamUser() { return 1; }
__attribute__((visibility("default"))) int32_t SteamAPI_GetHSteamPipe() { return 1; }
__attribute__((visibility("default"))) void SteamAPI_RegisterCallback(void*, int) {}
__attribute__((visibility("default"))) void SteamAPI_UnregisterCallback(void*) {}
__attribute__((visibility("default"))) void SteamAPI_RegisterCallResult(void*, uint64_t) {}
__attribute__((visibility("default"))) void SteamAPI_UnregisterCallResult(void*, uint64_t) {}

__attribute__((visibility("default"))) int fixture_init_calls() { return s_initCalls; }
__attribute__((visibility("default"))) int fixture_run_callbacks() { return s_runCallbacks; }
__attribute__((visibility("default"))) int fixture_shutdown_calls() { return s_shutdownCalls; }
}
