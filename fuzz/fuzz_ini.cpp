// Feeds arbitrary bytes to the INI reader as start-up reads options.ini: the
// text is written to a file, read and parsed from there, and the settings
// section is taken in as the runner takes it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/ini_file.h"
#include "runtime/game_load.h"
#include "value/console.h"

namespace {

// One file for the whole run, rewritten for each input and removed with
// its folder at exit.
struct SettingsFile {
    std::string folder;
    std::string path;

    SettingsFile()
    {
        char name[] = "/tmp/fuzz_ini_XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = name;
        path = folder + "/options.ini";
    }
    ~SettingsFile()
    {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SettingsFile settings;
    const std::string& path = settings.path;
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    IniFile ini(path.c_str());
    if (!ini.Loaded()) std::abort();
    Platform_Setup(&ini);
    // The INI built-ins also change keys and read them back.
    if (!ini.SetKey("Mac", "DisplayName", "changed") ||
        std::string(ini.ReadString("Mac", "DisplayName", "")) != "changed") {
        std::abort();
    }
    return 0;
}
