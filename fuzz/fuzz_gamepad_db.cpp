// Feeds arbitrary bytes to the loading of the gamepad mapping database as
// start-up reads it: the bytes are written as "gamecontrollerdb.txt" beside
// the game and loaded. The database's text must read back into the same
// database: read twice (each reading puts the newest line first, so two
// readings give the first order back), it writes the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/input_gamepad_mapping.h"
#include "value/console.h"

#include "game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_gamepad_db");
    folder.Write("gamecontrollerdb.txt", data, size);

    GamepadMappings_Load();
    const std::string first = SGamepadMapping::DatabaseText();
    SGamepadMapping::Clear();
    (void)SGamepadMapping::CreateFromFileAsString(first.data(), first.size());
    const std::string second = SGamepadMapping::DatabaseText();
    SGamepadMapping::Clear();
    (void)SGamepadMapping::CreateFromFileAsString(second.data(), second.size());
    if (SGamepadMapping::DatabaseText() != first) std::abort();
    SGamepadMapping::Clear();
    return 0;
}
