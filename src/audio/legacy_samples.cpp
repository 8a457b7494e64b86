// The legacy sample table: entries made by the sound resources, each
// sample one mixer buffer played through four sources of its own (so one
// sample sounds up to four times at once; a fifth play restarts the
// oldest), volume changes stepped once a frame, and the routing of music
// names to the music player. WAV and other file images are decoded into
// memory by freealut; the buffer is ours.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "audio/audio_engine.h"
#include "audio/legacy_sound.h"
#include "audio/mixer_api.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

std::string g_pSoundLoadName;

namespace {

struct Sample {
    int buffer = 0;
    int sources[4] = {};
    int nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int stepsLeft = 0;

    ~Sample()
    {
        if (buffer == 0) return;  // a failed load made nothing else
        for (int s : sources) {
            qalSourceStop(s);
            qalSourcei(s, QAL_BUFFER, 0);
        }
        qalDeleteSources(4, sources);
        qalDeleteBuffers(1, &buffer);
    }
};

struct Entry {
    bool inUse = true;
    bool paused = false;
    int kind = 0;  // 3 is stored as 1: both are music
    std::unique_ptr<Sample> sample;
};

std::vector<Entry> g_entries;
bool g_hardware = false;      // the sample layer was started
float g_masterVolume = 1.0f;  // samples only
std::string g_playingName;    // the last music name given to SND_Play

// freealut decodes only while some system audio context is current. It is
// given one on a loopback device, which opens no output and is never
// rendered: nothing is ever played through it.
ALCdevice* g_alutDevice = nullptr;
ALCcontext* g_alutContext = nullptr;

void OpenDecodingContext()
{
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (openLoopback == nullptr) {
        rel_csol->Output("%s", "ALUT Error : no loopback audio device to decode sound files with\n");
        return;
    }
    g_alutDevice = openLoopback(nullptr);
    if (g_alutDevice == nullptr) return;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, 44100, 0};
    g_alutContext = alcCreateContext(g_alutDevice, attributes);
    if (g_alutContext != nullptr) alcMakeContextCurrent(g_alutContext);
}

// The decoder starts on the first sample decoded: opening the system audio
// library probes its output back ends, which talk on stderr on a machine
// without a sound card, and a game without samples needs none of it.
bool g_decoderStarted = false;

void StartDecoder()
{
    if (g_decoderStarted) return;
    g_decoderStarted = true;
    OpenDecodingContext();
    alutInitWithoutContext(nullptr, nullptr);
}

void CloseDecodingContext()
{
    if (g_alutContext != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_alutContext);
    }
    if (g_alutDevice != nullptr) alcCloseDevice(g_alutDevice);
    g_alutContext = nullptr;
    g_alutDevice = nullptr;
}

// Music volume steps.
float g_musicVolume = 1.0f;
float g_musicStep = 0.0f;
int g_musicSteps = 0;

void CheckAlut()
{
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) rel_csol->Output("AL Error : %08x(%d)\n", error, error);
    const ALenum alut = alutGetError();
    if (alut != ALUT_ERROR_NO_ERROR) rel_csol->Output("ALUT Error : %s\n", alutGetErrorString(alut));
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Decodes a file image into a new sample; null when it cannot be read.
std::unique_ptr<Sample> Load(const uint8_t* image, uint32_t size)
{
    if (g_fNoAudio || image == nullptr) return nullptr;
    StartDecoder();
    if (size > static_cast<uint32_t>(INT32_MAX)) size = static_cast<uint32_t>(INT32_MAX);
    ALenum format = 0;
    ALsizei bytes = 0;
    ALfloat frequency = 0.0f;
    alutGetError();
    // freealut hands us its decoded block to own; we copy it into our
    // buffer and free it.
    void* samples = alutLoadMemoryFromFileImage(image, static_cast<ALsizei>(size), &format, &bytes, &frequency);
    if (samples == nullptr) {
        const ALenum code = alutGetError();
        rel_csol->Output("ALUT error on load %08x(%d) : %s\n", code, code, alutGetErrorString(code));
        return nullptr;
    }
    qalGetError();
    auto sample = std::make_unique<Sample>();
    qalGenBuffers(1, &sample->buffer);
    qalBufferData(sample->buffer, format, samples, bytes, static_cast<int>(frequency));
    std::free(samples);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) {
        rel_csol->Output("AL error on load %08x(%d)\n", error, error);
        qalDeleteBuffers(1, &sample->buffer);
        sample->buffer = 0;
        return nullptr;
    }
    qalGenSources(4, sample->sources);
    CheckAlut();
    for (int s : sample->sources) {
        qalSourcei(s, QAL_BUFFER, sample->buffer);
        CheckAlut();
    }
    qalBufferDebugName(sample->buffer, g_pSoundLoadName.c_str());
    return sample;
}

Entry* At(int index)
{
    if (index < 0 || index >= static_cast<int>(g_entries.size())) return nullptr;
    return &g_entries[static_cast<size_t>(index)];
}

int AddEmpty(int kind)
{
    Entry e;
    e.kind = kind == 3 ? 1 : kind;
    g_entries.push_back(std::move(e));
    return static_cast<int>(g_entries.size()) - 1;
}

void StopSample(Sample* s)
{
    if (s == nullptr) return;
    for (int source : s->sources) qalSourceStop(source);
}

}  // namespace

int SND_AddFromMemory(const uint8_t* entry, int kind)
{
    const int index = AddEmpty(kind);
    if (g_entries[static_cast<size_t>(index)].kind != 1 && entry != nullptr) {
        uint32_t size;
        std::memcpy(&size, entry, 4);
        g_entries[static_cast<size_t>(index)].sample = Load(entry + 4, size);
    }
    return index;
}

int SND_AddFromImage(const std::vector<uint8_t>& image, int kind)
{
    const int index = AddEmpty(kind);
    g_entries[static_cast<size_t>(index)].sample = Load(image.data(), static_cast<uint32_t>(image.size()));
    return index;
}

int SND_Count()
{
    return static_cast<int>(g_entries.size());
}

float SND_SampleVolume(int index)
{
    const Entry* e = At(index);
    return e != nullptr && e->sample != nullptr ? e->sample->volume : -1.0f;
}

int SND_SampleSource(int index, int k)
{
    const Entry* e = At(index);
    return e != nullptr && e->sample != nullptr && k >= 0 && k < 4 ? e->sample->sources[k] : 0;
}

void SND_Play(const char* name, int index, bool loop)
{
    if (g_fNoAudio) return;
    const std::string file = name != nullptr ? name : "";
    // Only lower-case extensions count.
    if (EndsWith(file, ".mp3")) {
        g_playingName = file;
        return Music_Play(file.c_str(), loop);
    }
    if (EndsWith(file, ".mid") || EndsWith(file, ".midi")) {
        g_playingName = file;
        return Music_PlayMidi(file.c_str(), loop);
    }
    Entry* e = At(index);
    if (e == nullptr || e->sample == nullptr) return;
    Sample& s = *e->sample;
    const int source = s.sources[s.nextSource];
    s.nextSource = (s.nextSource + 1) % 4;
    // A source still sounding starts again from the beginning.
    qalSourceStop(source);
    qalSourcef(source, QAL_SAMPLE_OFFSET, 0.0f);
    qalSourcef(source, QAL_GAIN, g_masterVolume * s.volume);
    qalSourcei(source, QAL_LOOPING, loop ? 1 : 0);
    qalSourcePlay(source);
}

void SND_Stop(const char* name, int index)
{
    if (name != nullptr && !g_playingName.empty() && g_playingName == name) {
        Music_Stop();
        g_playingName.clear();
        return;
    }
    if (Entry* e = At(index)) StopSample(e->sample.get());
}

bool SND_IsPlaying(const char* name, int index)
{
    if (g_fNoAudio) return false;
    if (name != nullptr && !g_playingName.empty() && g_playingName == name) return Music_Playing();
    const Entry* e = At(index);
    if (e == nullptr || e->sample == nullptr) return false;
    for (int source : e->sample->sources) {
        int state = 0;
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
        if (state == QAL_PLAYING) return true;
    }
    return false;
}

void SND_StopAll()
{
    for (Entry& e : g_entries) StopSample(e.sample.get());
    Music_Stop();
}

void SND_Set_Volume(int index, double volume, int milliseconds)
{
    Entry* e = At(index);
    if (e == nullptr) return;
    const int steps = Audio_FadeTicks(milliseconds);
    if (e->kind == 1) {
        g_musicStep = static_cast<float>((volume - g_musicVolume) / steps);
        g_musicSteps = steps;
        return;
    }
    if (e->sample == nullptr) return;
    e->sample->volumeStep = static_cast<float>((volume - e->sample->volume) / steps);
    e->sample->stepsLeft = steps;
}

void SND_Set_Global_Volume(float volume)
{
    g_masterVolume = volume;
}

// ---------------------------------------------------------------------------
// Start, tick and end

void LegacySound_Init()
{
    if (g_fNoAudio) return;
    g_entries.clear();
    g_playingName.clear();
    g_masterVolume = 1.0f;
    g_musicVolume = 1.0f;
    g_musicStep = 0.0f;
    g_musicSteps = 0;
    Music_Release();
    // freealut serves only to decode file images into memory: it is started
    // without a device or context of its own, when the first sample is
    // decoded.
    g_hardware = true;
}

void LegacySound_Tick()
{
    if (g_bAudioInterupt || g_fNoAudio || !g_hardware) return;
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, "SoundHardware::Tick");
    for (Entry& e : g_entries) {
        Sample* s = e.sample.get();
        if (!e.inUse || s == nullptr || s->stepsLeft <= 0) continue;
        s->volume = std::clamp(s->volume + s->volumeStep, 0.0f, 1.0f);
        --s->stepsLeft;
        for (int source : s->sources) {
            int state = 0;
            qalGetSourcei(source, QAL_SOURCE_STATE, &state);
            if (state == QAL_PLAYING) qalSourcef(source, QAL_GAIN, g_masterVolume * s->volume);
        }
    }
    if (g_musicSteps > 0) {
        g_musicVolume += g_musicStep;  // not held within 0..1
        --g_musicSteps;
        Music_SetVolume(g_musicVolume);
    }
}

void LegacySound_Quit()
{
    if (!g_hardware) return;
    Music_Release();
    g_entries.clear();
    g_playingName.clear();
    if (g_decoderStarted) {
        alutExit();
        CloseDecodingContext();
        g_decoderStarted = false;
    }
    g_hardware = false;
}

void Audio_PauseMusic()
{
    if (!g_fNoAudio && !g_UseNewAudio && g_hardware) Music_Pause();
}

void Audio_ResumeMusic()
{
    if (!g_fNoAudio && !g_UseNewAudio && g_hardware) Music_Resume();
}
