#include "shell/services.h"

#include "runtime/services.h"
#include "shell/builtins_os_vars.h"
#include "shell/builtins_service.h"
#include "shell/platform_constants.h"
#include "shell/platform_functions.h"
#include "shell/steam.h"

void Shell_InstallServices()
{
    static const PlatformServices kServices = {
        InitQuixFunctions,  InitQuixFunctionConstants, InitQuixBuiltInVariables, UpdateQuixFunctions,
        QuitQuixFunctions,  Steam_Shutdown,            FINALIZE_All,
    };
    Services_Install(&kServices);
}
