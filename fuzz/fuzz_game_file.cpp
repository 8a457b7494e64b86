// Feeds arbitrary bytes to the game data loader as start-up does: the header
// pre-scan, then the chunk walk. Every run starts from the state of a fresh
// runner, so one input cannot hide the faults of the next.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio_engine.h"
#include "code/code.h"
#include "code/error.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "draw/draw_modules.h"
#include "object/object_base.h"
#include "render/shader.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "code/code_chunks.h"
#include "runtime/game_file.h"
#include "runtime/language.h"
#include "config/frame_clock.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"
#include "world/object.h"

#include "quiet_loader.h"

namespace {

void ResetLoader()
{
    FINALIZE_Game_File();
    FINALIZE_Graphics_Texture();
    FINALIZE_Sprite_Main();
    Shader_FreeAll();
    Room_Init();
    FINALIZE_Object_Lists();
    FINALIZE_Object_Main();
    FINALIZE_Code_Main();
    FINALIZE_Code_Variable();
    // The slot counts outlive the names; a fresh runner starts without any.
    g_nGlobalVariables = 0;
    g_nInstanceVariables = 0;
    g_nLocalVariables = 0;
    FINALIZE_Code_Function();
    Option_Quit();
    FINALIZE_Language();
    // A game with the object collector on leaves its global and standard
    // objects: they go before the value pool they hold values of (this also
    // releases the pool).
    FINALIZE_ObjectRuntime();
    g_GameTimer = CTimingSource{};
    g_SteamWorkshop = false;
    // The sound records point into the file, which goes with this input.
    g_AudioSounds.clear();
    g_AudioNames.clear();
    g_AudioGroupNames.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiet_loader::Install();

    // The loaders write into the file (texture-page entries), and the walk
    // keeps pointers into it: it gets a buffer of its own, alive for the run.
    std::vector<uint8_t> file(data, data + size);
    uint8_t* bytes = file.empty() ? nullptr : file.data();
    // Start-up stops when the pre-scan refuses a file; the walk runs anyway
    // here, because it must be just as safe on its own.
    GetResolution(bytes, static_cast<int>(size));
    LoadGameData(bytes, static_cast<unsigned>(size));
    ResetLoader();
    return 0;
}
