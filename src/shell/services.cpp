#include "shell/services.h"

#include "config/services.h"
#include "shell/builtins_os_vars.h"
#include "shell/builtins_service.h"
#include "shell/platform_constants.h"
#include "shell/platform_functions.h"
#include "shell/steam.h"

namespace {

// The service built-ins, then the steam_* ones (whose registration starts
// the service when the game has an app id).
void RegisterServiceFunctions()
{
    InitQuixFunctions();
    InitSteamFunctions();
}

// The step's service upkeep, then the service's pending notifications.
void StepUpkeep()
{
    UpdateQuixFunctions();
    Steam_Process();
}

}  // namespace

void Shell_InstallServices()
{
    static const PlatformServices kServices = {
        RegisterServiceFunctions, InitQuixFunctionConstants, InitQuixBuiltInVariables, StepUpkeep,
        QuitQuixFunctions,  Steam_Shutdown,            FINALIZE_All,
    };
    Services_Install(&kServices);
}
