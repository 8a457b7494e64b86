// The system capture device over SDL2: 16-bit mono at the device's own
// rate (SDL converts the sample format and the channels, not the rate),
// delivered on SDL's audio thread.
#include <SDL2/SDL.h>

#include "platform/audio_capture.h"

namespace platform {

namespace {

// The rate asked for when the driver cannot say what its device runs at.
constexpr int kFallbackRate = 48000;

// Holds SDL's audio subsystem for as long as it lives (SDL counts the
// users, so the output and a capture can each hold it).
class AudioSubsystem {
public:
    AudioSubsystem() : m_ok(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~AudioSubsystem()
    {
        if (m_ok) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

class SdlAudioCapture : public AudioCapture {
public:
    ~SdlAudioCapture() override { Close(); }

    bool Open(AudioCaptureFn fn, void* user, int& rate, std::string& reason) override
    {
        Close();
        m_subsystem = std::make_unique<AudioSubsystem>();
        if (!m_subsystem->Ok()) {
            reason = std::string("SDL_InitSubSystem(SDL_INIT_AUDIO) failed: ") + SDL_GetError();
            m_subsystem.reset();
            return false;
        }
        m_fn = fn;
        m_user = user;
        SDL_AudioSpec spec{};
        char* name = nullptr;
        int freq = kFallbackRate;
        if (SDL_GetDefaultAudioInfo(&name, &spec, 1) == 0 && spec.freq > 0) freq = spec.freq;
        SDL_free(name);
        SDL_AudioSpec want{};
        want.freq = freq;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (m_device == 0) {
            reason = std::string("SDL_OpenAudioDevice (capture) failed: ") + SDL_GetError();
            m_subsystem.reset();
            return false;
        }
        rate = freq;
        return true;
    }

    void Start() override
    {
        if (m_device != 0) SDL_PauseAudioDevice(m_device, 0);
    }

    void Pause() override
    {
        if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
    }

    void Close() override
    {
        // Closing waits for a running callback to return.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_subsystem.reset();
    }

private:
    static void Callback(void* user, Uint8* stream, int bytes)
    {
        auto* self = static_cast<SdlAudioCapture*>(user);
        self->m_fn(self->m_user, reinterpret_cast<const int16_t*>(stream), bytes / 2);
    }

    std::unique_ptr<AudioSubsystem> m_subsystem;
    SDL_AudioDeviceID m_device = 0;
    AudioCaptureFn m_fn = nullptr;
    void* m_user = nullptr;
};

}  // namespace

std::vector<std::string> CaptureDeviceNames()
{
    std::vector<std::string> names;
    AudioSubsystem subsystem;
    if (!subsystem.Ok()) return names;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        // A name list cannot carry an empty name: it would end the list.
        if (name != nullptr && name[0] != 0) names.emplace_back(name);
    }
    return names;
}

std::unique_ptr<AudioCapture> MakeSystemAudioCapture()
{
    return std::make_unique<SdlAudioCapture>();
}

}  // namespace platform
