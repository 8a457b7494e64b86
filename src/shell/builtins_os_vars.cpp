#include "shell/builtins_os_vars.h"

#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/builtin_variables.h"
#include "platform/os.h"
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

bool GET_Quix_GetOSVersion(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, GetVersionM());
    return true;
}

double OsVersionNumber(const std::string& text)
{
    uint32_t parts[3] = {};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') break;
        // Wraps rather than overflows on absurdly long numbers.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            parts[part] = parts[part] * 10u + static_cast<uint32_t>(text[at] - '0');
        if (at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return static_cast<double>(parts[0]) * 16777216.0 + static_cast<double>(parts[1] & 0xFFFu) * 4096.0 +
           static_cast<double>(parts[2] & 0xFFFu);
}

double GetVersionM()
{
    static const double version = OsVersionNumber(platform::OsVersionText());
    return version;
}
