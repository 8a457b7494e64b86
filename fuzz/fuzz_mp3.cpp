// Feeds arbitrary bytes to the music player of the legacy sound layer as
// a game plays an MP3 file: the bytes are written as "music.mp3" beside
// the game, which is then played (decoded whole by the player), mixed for a
// moment, stopped and released, so every run decodes its own file. The
// sound engine runs over a memory output made once for the whole run.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/audio_engine.h"
#include "audio/legacy_sound.h"
#include "audio/sound_engine.h"
#include "platform/audio_output.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

#include "game_folder.h"

namespace {

struct Engine {
    platform::MemoryAudioOutput* output = nullptr;

    Engine()
    {
        g_fNoAudio = false;
        g_UseNewAudio = false;
        auto memory = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
        output = memory.get();
        Audio_UseOutput(std::move(memory));
        SND_Init();
    }
    ~Engine()
    {
        Music_Release();
        SND_End();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_mp3");
    static Engine engine;
    folder.Write("music.mp3", data, size);

    Music_Play("music.mp3", false);
    if (Music_Playing()) {
        engine.output->Pump(1024);
        engine.output->Clear();
        Music_Pause();
        Music_Resume();
    }
    Music_Stop();
    Music_Release();
    return 0;
}
