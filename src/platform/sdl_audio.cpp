// The system audio output over SDL2: a float device at the hardware rate,
// whose callback (on SDL's audio thread) runs the mixer.
#include <SDL2/SDL.h>

#include "platform/audio_output.h"

namespace platform {

namespace {

class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override
    {
        Stop();
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Probe(int& frequency, int& channels, std::string& reason) override
    {
        if (!m_subsystem) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                reason = std::string("SDL_InitSubSystem(SDL_INIT_AUDIO) failed: ") + SDL_GetError();
                return false;
            }
            m_subsystem = true;
        }
        SDL_AudioSpec spec{};
        if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.freq > 0 && spec.channels > 0) {
            m_frequency = spec.freq;
            channels = spec.channels;
        } else {
            // The driver cannot say: ask for the usual format and let SDL
            // convert.
            m_frequency = 48000;
            channels = 2;
        }
        frequency = m_frequency;
        return true;
    }

    bool Start(int channels, AudioRenderFn render, void* user, std::string& reason) override
    {
        m_render = render;
        m_user = user;
        m_channels = channels;
        SDL_AudioSpec want{};
        want.freq = m_frequency;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 512;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No change allowed: SDL converts to whatever the hardware takes, so
        // the mixer always gets the format it asked for.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            reason = std::string("SDL_OpenAudioDevice failed: ") + SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Stop() override
    {
        // Closing waits for a running callback to return.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }

    const char* Name() const override { return "system"; }

private:
    static void Callback(void* user, Uint8* stream, int bytes)
    {
        auto* self = static_cast<SdlAudioOutput*>(user);
        SDL_memset(stream, 0, static_cast<size_t>(bytes));
        const int frames = bytes / static_cast<int>(sizeof(float)) / self->m_channels;
        self->m_render(self->m_user, reinterpret_cast<float*>(stream), frames);
    }

    bool m_subsystem = false;
    SDL_AudioDeviceID m_device = 0;
    int m_frequency = 48000;
    int m_channels = 2;
    AudioRenderFn m_render = nullptr;
    void* m_user = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeSystemAudioOutput()
{
    return std::make_unique<SdlAudioOutput>();
}

}  // namespace platform
