// The sound engine as start-up, the frame loop and shutdown see it: opening
// the output device and the mixer's context, starting and stopping the
// audio engine or the legacy sample layer, and the per-frame tick.
#include "audio/sound_engine.h"

#include "audio/audio_engine.h"
#include "audio/legacy_sound.h"
#include "audio/mixer_api.h"
#include "config/options.h"
#include "config/run_config.h"

namespace {

std::unique_ptr<platform::AudioOutput> g_chosenOutput;
QALCcontext* g_context = nullptr;

}  // namespace

void Audio_UseOutput(std::unique_ptr<platform::AudioOutput> output)
{
    g_chosenOutput = std::move(output);
}

// The module start-up has nothing to do; the engine starts in SND_Init.
void INITIALIZE_Sound_DirectX() {}

void FINALIZE_Sound()
{
    SND_End();
    Sound_End();
}

// Both the audio engine and the legacy sample layer play through the
// mixer's one context.
void SND_Init()
{
    if (g_fNoAudio) {
        Audio_Init();  // turns the engine off
        return;
    }
    if (g_context == nullptr) {
        std::unique_ptr<platform::AudioOutput> output = std::move(g_chosenOutput);
        if (output == nullptr && g_fHeadless) output = platform::MakeNullAudioOutput();
        QALCdevice* device = qalcOpenDevice(std::move(output));
        g_context = qalcCreateContext(device);
        qalcMakeContextCurrent(g_context);
    }
    if (!g_UseNewAudio) LegacySound_Init();
    Audio_Init();
}

void SND_End()
{
    if (g_context == nullptr) return;
    Audio_Quit();
    LegacySound_Quit();
    // No render call may still be inside a pass when the context goes:
    // unset and destroy it under the device's render lock, then close the
    // device (which waits for its output to stop).
    QALCdevice* device = qalcGetContextsDevice(g_context);
    qalcMakeContextCurrent(nullptr);
    qalcDestroyContext(g_context);
    g_context = nullptr;
    qalcCloseDevice(device);
}

void Sound_Tick()
{
    if (g_fNoAudio) return;
    LegacySound_Tick();
    Audio_Tick();
}
