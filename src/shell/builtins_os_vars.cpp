#include "shell/builtins_os_vars.h"

#include "code/builtin_accessor.h"
#include "code/builtin_variables.h"
#include "render/graphics_window.h"

namespace {

// The platform the game's logic was written for keeps its id (os_macosx),
// so the game takes the same branches here.
constexpr double kPlatformId = 1.0;
constexpr double kDeviceUnknown = -1.0;   // device_ios_unknown
constexpr double kNotABrowser = -1.0;     // browser_not_a_browser

}  // namespace

void InitQuixBuiltInVariables()
{
    Variable_BuiltIn_Add("os_type", GET_Quix_GetPlatform, nullptr, false);
    Variable_BuiltIn_Add("os_device", GET_Quix_GetDevice, nullptr, false);
    Variable_BuiltIn_Add("os_version", GET_Quix_GetOSVersion, nullptr, false);
    Variable_BuiltIn_Add("os_browser", GET_Quix_GetOSBrowser, nullptr, false);
    Variable_BuiltIn_Add("browser_width", GET_Quix_GetBrowserWidth, nullptr, false);
    Variable_BuiltIn_Add("browser_height", GET_Quix_GetBrowserHeight, nullptr, false);
}

bool GET_Quix_GetPlatform(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, kPlatformId);
    return true;
}

bool GET_Quix_GetDevice(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, kDeviceUnknown);
    return true;
}

bool GET_Quix_GetOSBrowser(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, kNotABrowser);
    return true;
}

// The size of the drawable the game renders into.
bool GET_Quix_GetBrowserWidth(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, GR_Window_Get_Width());
    return true;
}

bool GET_Quix_GetBrowserHeight(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, GR_Window_Get_Height());
    return true;
}

// The platform back end's version query is not built yet.
BUILTIN_NOT_AVAILABLE(GET_Quix_GetOSVersion, "os_version")
