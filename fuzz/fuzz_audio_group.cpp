// Feeds arbitrary bytes to the loading of an audio group file, as
// audio_group_load reads one: the bytes are written as "audiogroup1.dat"
// in a folder that stands for the game's bundle, beside a game whose group 1
// holds three sounds (entry 0 a WAV sound, entry 1 an Ogg sound decoded as
// it plays, entry 2 an Ogg sound decoded whole when prepared). A load that
// starts is finished on the group's loader thread and by the frame step,
// its event is delivered, and the group is unloaded again; every run starts
// from fresh sound records and ends with the group unloaded.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_engine.h"
#include "audio/audio_groups.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "net/async_queue.h"
#include "platform/audio_output.h"
#include "config/options.h"
#include "config/run_config.h"
#include "config/save_paths.h"
#include "value/console.h"

namespace {

// The bundle folder with the game's name in it, and the sound engine over
// a memory output; made once for the whole run, gone at exit.
struct Bundle {
    std::string folder;
    std::string gameName;
    std::string groupFile;

    Bundle()
    {
        char name[] = "/tmp/fuzz_audio_group_XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        folder = name;
        gameName = folder + "/game.ios";
        groupFile = folder + "/audiogroup1.dat";
        g_pGameName = gameName.data();
        g_InitFilePathBuffer = false;
        g_fNoAudio = false;
        g_UseNewAudio = true;
        Audio_UseOutput(std::make_unique<platform::MemoryAudioOutput>(48000, 2));
        SND_Init();
    }
    ~Bundle()
    {
        g_AudioGroups.Finalise();
        g_AudioSounds.clear();
        SND_End();
        std::remove(groupFile.c_str());
        rmdir(folder.c_str());
    }
};

// The game's sound records as the sound chunk gives them: sound i is entry
// i of group 1.
void MakeSounds()
{
    g_AudioSounds.clear();
    g_AudioNames = {"snd_wav", "snd_ogg", "snd_ogg_whole"};
    g_AudioGroupNames = {"audiogroup_default", "audiogroup_fuzz"};
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<cAudio_Sound>();
        s->fileName = g_AudioNames[static_cast<size_t>(i)];
        s->dataIndex = i;
        s->audioGroup = 1;
        s->audioBuffer = 0;
        s->length = -1.0f;
        s->compressed = i == 1;
        s->decodeAtLoad = i == 2;
        g_AudioSounds.push_back(std::move(s));
    }
    g_AudioGroups.CreateGroups(2);
    g_AudioGroups.InitSoundLists();
}

// Frame steps until the group's state is `state`; the loader thread runs
// meanwhile. Stops the run when it never comes.
void StepUntil(int state)
{
    for (int step = 0; step < 100000; ++step) {
        g_AudioGroups.Update();
        AsyncQueue_Deliver([](int) {});
        if (g_AudioGroups.GetGroup(1)->m_state == state) return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::abort();
}

}  // namespace

// The system's Vorbis libraries leak on some of their own refusals, out of
// reach of any program that uses them (fuzz_ogg.cpp says more); their
// allocations are not reported as leaks here.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis\nleak:libogg.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static Bundle bundle;

    std::FILE* out = std::fopen(bundle.groupFile.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    MakeSounds();
    if (g_AudioGroups.LoadGroup(1)) {
        StepUntil(CAudioGroup::kLoaded);
        // The lengths, as the game asks for them once the group is loaded.
        for (int i = 0; i < 3; ++i) (void)Audio_SoundLength(i);
        if (!g_AudioGroups.UnloadGroup(1)) std::abort();
        StepUntil(CAudioGroup::kUnloaded);
    }
    if (g_AudioGroups.GetGroup(1)->m_state != CAudioGroup::kUnloaded || !g_AudioGroups.GetGroup(1)->m_image.empty())
        std::abort();
    g_AudioGroups.Finalise();
    g_AudioSounds.clear();
    return 0;
}
