// Feeds arbitrary bytes to the chunk walk as the chunks of a game file, then
// prepares and plays the sounds it loaded as start-up and the first steps
// do. The input is the file without its first 8 bytes: the target writes
// "FORM" and the length in front, so every offset in the input counts from
// 8 bytes before it, as in a packed game file. A chunk whose length runs
// past the end is cut at the end and a tail too short for a chunk is
// dropped, so that a mutation which changes a length still reaches the
// loaders. The walk is given the header, the options (which choose the
// sound engine or the legacy sound layer) and the chunks loaded after them
// (extensions, sounds, audio groups, paths, sound data; the walk keeps
// extensions, paths and the legacy layer's sounds for loaders still to
// come); every other chunk is renamed to one the walk passes over, which
// keeps its bytes in the file for the offsets that point there. Every run
// starts from the state of a fresh runner.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "code/code.h"
#include "code/error.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "object/value_pool.h"
#include "platform/audio_output.h"
#include "room/room_order.h"
#include "code/code_chunks.h"
#include "runtime/game_file.h"
#include "config/frame_clock.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"
#include "world/object.h"

#include "quiet_loader.h"

namespace {

// The chunks the walk is given; the rest become kPassedOver.
constexpr const char* kWalkedTags[] = {"GEN8", "GEN7", "GENL", "OPTN", "EXTN", "SOND", "AGRP", "PATH", "AUDO"};
constexpr char kPassedOver[4] = {'D', 'A', 'F', 'L'};

bool Walked(const uint8_t* tag)
{
    for (const char* name : kWalkedTags)
        if (std::memcmp(tag, name, 4) == 0) return true;
    return false;
}

// "FORM", its length and the input, with the chunk list made whole and the
// chunks the walk is not given renamed.
std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(8);
    std::memcpy(file.data(), "FORM", 4);
    file.insert(file.end(), data, data + size);
    size_t at = 8;
    while (file.size() - at >= 8) {
        uint8_t* chunk = file.data() + at;
        uint32_t length;
        std::memcpy(&length, chunk + 4, sizeof length);
        const size_t left = file.size() - at - 8;
        if (length > left) {
            length = static_cast<uint32_t>(left);
            std::memcpy(chunk + 4, &length, sizeof length);
        }
        if (!Walked(chunk)) std::memcpy(chunk, kPassedOver, 4);
        at += 8 + static_cast<size_t>(length);
    }
    file.resize(at);
    const auto length = static_cast<uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &length, sizeof length);
    return file;
}

// What start-up does with the sounds after the walk: the sound layer starts
// (over a memory output, mixed only when asked) and prepares them. Then
// every sound that got samples is played and one block is mixed, so the
// mixer reads the samples the game data gave.
void PrepareAndPlaySounds()
{
    auto owned = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
    platform::MemoryAudioOutput* output = owned.get();
    Audio_UseOutput(std::move(owned));
    SND_Init();
    if (Sound_Prepare()) Audio_Prepare();
    if (g_UseNewAudio) {
        for (size_t i = 0; i < g_AudioSounds.size(); ++i) {
            const cAudio_Sound* s = g_AudioSounds[i].get();
            if (s != nullptr && s->audioBuffer > 0) Audio_PlaySound(static_cast<int>(i), 1.0, 0);
        }
        output->Pump(512);
    }
    SND_End();
    // Without the sound engine the output was never opened.
    Audio_UseOutput(nullptr);
}

void ResetLoader()
{
    FINALIZE_Game_File();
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
    FINALIZE_RValuePool();
    g_GameTimer = CTimingSource{};
    // The sound records point into the file, which goes with this input.
    g_AudioSounds.clear();
    g_AudioNames.clear();
    g_AudioGroupNames.clear();
    g_UseNewAudio = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quiet_loader::Install();

    // The walk keeps pointers into the file: it lives for the whole run.
    std::vector<uint8_t> file = MakeFile(data, size);
    if (LoadGameData(file.data(), static_cast<unsigned>(file.size()))) PrepareAndPlaySounds();
    ResetLoader();
    return 0;
}
