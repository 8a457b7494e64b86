// The outputs that render on their own threads: the null output (headless
// runs) and the system output over SDL's dummy driver. A short sound must
// play to its end on each; the wait is bounded, not timed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/mixer_api.h"
#include "scoped_env.h"

namespace {

// Plays 0.05 s of sound through `output` and waits (up to 20 s) for the
// source to reach its end.
int StateAfterPlaying(std::unique_ptr<platform::AudioOutput> output)
{
    QALCdevice* device = qalcOpenDevice(std::move(output));
    QALCcontext* context = qalcCreateContext(device);
    qalcMakeContextCurrent(context);
    const std::vector<int16_t> samples(2400, 8000);
    int buffer = 0, source = 0;
    qalGenBuffers(1, &buffer);
    qalBufferData(buffer, QAL_FORMAT_MONO16, samples.data(), static_cast<int>(samples.size() * 2), 48000);
    qalGenSources(1, &source);
    qalSourcei(source, QAL_BUFFER, buffer);
    qalSourcePlay(source);
    int state = QAL_PLAYING;
    for (int i = 0; i < 2000 && state == QAL_PLAYING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    }
    qalcMakeContextCurrent(nullptr);
    qalcDestroyContext(context);
    qalcCloseDevice(device);
    return state;
}

TEST(AudioOutputs, NullOutputPlaysSoundsToTheirEnd)
{
    EXPECT_EQ(StateAfterPlaying(platform::MakeNullAudioOutput()), QAL_STOPPED);
}

TEST(AudioOutputs, SystemOutputOverTheDummyDriverPlaysSoundsToTheirEnd)
{
    test_support::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_EQ(StateAfterPlaying(platform::MakeSystemAudioOutput()), QAL_STOPPED);
}

}  // namespace
