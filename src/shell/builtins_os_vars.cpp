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

// The browser size is that of the drawable the game renders into.
const BuiltinVariableSpec kServiceVariables[] = {
    {"os_type", BUILTIN_REAL_GETTER(kPlatformId), nullptr},
    {"os_device", BUILTIN_REAL_GETTER(kDeviceUnknown), nullptr},
    {"os_version", BUILTIN_REAL_GETTER(GetVersionM()), nullptr},
    {"os_browser", BUILTIN_REAL_GETTER(kNotABrowser), nullptr},
    {"browser_width", BUILTIN_REAL_GETTER(GR_Window_Get_Width()), nullptr},
    {"browser_height", BUILTIN_REAL_GETTER(GR_Window_Get_Height()), nullptr},
};

}  // namespace

void InitQuixBuiltInVariables() { Variable_BuiltIn_AddTable(kServiceVariables); }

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
