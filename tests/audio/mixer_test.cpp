// The mixer under the engine: panning table, error state, sample ownership,
// output layouts, steps and the context's life beside a rendering output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/mixer_api.h"

namespace {

// A device over a memory output with a current context; gone at the end.
struct MemoryMixer {
    explicit MemoryMixer(int frequency = 48000, int hardwareChannels = 2)
    {
        auto out = std::make_unique<platform::MemoryAudioOutput>(frequency, hardwareChannels);
        output = out.get();
        device = qalcOpenDevice(std::move(out));
        context = qalcCreateContext(device);
        qalcMakeContextCurrent(context);
    }
    ~MemoryMixer()
    {
        qalcMakeContextCurrent(nullptr);
        qalcDestroyContext(context);
        qalcCloseDevice(device);
    }
    MemoryMixer(const MemoryMixer&) = delete;
    MemoryMixer& operator=(const MemoryMixer&) = delete;

    platform::MemoryAudioOutput* output;
    QALCdevice* device;
    QALCcontext* context;
};

// A relative mono source at the listener playing `samples` (16-bit).
int PlayMono16(const std::vector<int16_t>& samples, int frequency, bool loop = false)
{
    int buffer = 0, source = 0;
    qalGenBuffers(1, &buffer);
    qalBufferData(buffer, QAL_FORMAT_MONO16, samples.data(), static_cast<int>(samples.size() * 2), frequency);
    qalGenSources(1, &source);
    qalSourcei(source, QAL_SOURCE_RELATIVE, 1);
    qalSourcei(source, QAL_LOOPING, loop ? 1 : 0);
    qalSourcei(source, QAL_BUFFER, buffer);
    qalSourcePlay(source);
    return source;
}

TEST(MixerPanning, StereoTableRows)
{
    QALCdevice device;
    qalcInitPanning(&device);
    const float h = std::sqrt(0.5f);
    struct Row {
        int row;
        float left, right;
    };
    const Row rows[] = {{0, h, h}, {128, 0.0f, 1.0f}, {256, h, h}, {384, 1.0f, 0.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_NEAR(device.panning[r.row][0], r.left, 1e-4f);
        EXPECT_NEAR(device.panning[r.row][1], r.right, 1e-4f);
        for (int c = 2; c < kChannelSlots; ++c) EXPECT_EQ(device.panning[r.row][c], 0.0f);
    }
}

TEST(MixerErrors, BadArgumentsAreReportedOnceByGetError)
{
    MemoryMixer mixer;
    qalListenerf(QAL_GAIN, -0.5f);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR);
    qalDistanceModel(0xD007);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
    int buffer = 0;
    qalGenBuffers(1, &buffer);
    const int16_t data[4] = {};
    qalBufferData(buffer, QAL_FORMAT_QUAD16, data, sizeof data, 22050);
    EXPECT_EQ(qalGetError(), QAL_INVALID_ENUM);
    qalBufferData(buffer + 100, QAL_FORMAT_MONO16, data, sizeof data, 22050);
    EXPECT_EQ(qalGetError(), QAL_INVALID_NAME);
}

TEST(MixerBuffers, FramesFromSizeAndFormat)
{
    MemoryMixer mixer;
    int buffer = 0;
    qalGenBuffers(1, &buffer);
    std::vector<uint8_t> bytes(1002);
    qalBufferData(buffer, QAL_FORMAT_STEREO16, bytes.data(), 1000, 22050);
    int size = 0;
    qalGetBufferi(buffer, QAL_SIZE, &size);
    EXPECT_EQ(size, 1000);
    EXPECT_EQ(mixer.context->buffers.at(buffer)->sampleFrames, 250);
    qalBufferData(buffer, QAL_FORMAT_STEREO16, bytes.data(), 1002, 22050);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
    qalGetBufferi(buffer, QAL_SIZE, &size);
    EXPECT_EQ(size, 1000);
}

// The caller may free its samples as soon as the buffer is filled.
TEST(MixerBuffers, KeepTheirOwnCopyOfTheSamples)
{
    MemoryMixer mixer;
    constexpr int kFrames = 256;
    auto* block = static_cast<int16_t*>(std::malloc(kFrames * sizeof(int16_t)));
    for (int i = 0; i < kFrames; ++i) block[i] = 16384;  // 0.5
    int buffer = 0, source = 0;
    qalGenBuffers(1, &buffer);
    qalBufferData(buffer, QAL_FORMAT_MONO16, block, kFrames * 2, 48000);
    std::free(block);
    qalGenSources(1, &source);
    qalSourcei(source, QAL_SOURCE_RELATIVE, 1);
    qalSourcei(source, QAL_BUFFER, buffer);
    qalSourcePlay(source);
    mixer.output->Pump(kFrames, kFrames);
    ASSERT_EQ(mixer.output->Samples().size(), static_cast<size_t>(kFrames * 2));
    // At the listener a mono source plays each side at 1/sqrt(2).
    EXPECT_NEAR(mixer.output->Samples()[0], 0.5f * std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(mixer.output->Samples()[2 * kFrames - 1], 0.5f * std::sqrt(0.5f), 1e-5f);
}

TEST(MixerBuffers, BufferInUseCannotBeDeleted)
{
    MemoryMixer mixer;
    const int source = PlayMono16(std::vector<int16_t>(64, 1000), 48000);
    int buffer = 0;
    qalGetSourcei(source, QAL_BUFFER, &buffer);
    qalDeleteBuffers(1, &buffer);
    EXPECT_EQ(qalGetError(), QAL_INVALID_OPERATION);
    EXPECT_TRUE(qalIsBuffer(buffer));
    qalSourceStop(source);
    qalSourcei(source, QAL_BUFFER, 0);
    qalDeleteBuffers(1, &buffer);
    EXPECT_FALSE(qalIsBuffer(buffer));
}

// Channel counts without kernels (3 to 7) are driven as stereo, so sound is
// still heard.
TEST(MixerDevice, EveryHardwareChannelCountIsMixed)
{
    struct Case {
        int hardware;
        int channels;
        int format;
    };
    const Case cases[] = {
        {1, 1, QAL_FORMAT_MONO_FLOAT32},     {2, 2, QAL_FORMAT_STEREO_FLOAT32}, {3, 2, QAL_FORMAT_STEREO_FLOAT32},
        {4, 2, QAL_FORMAT_STEREO_FLOAT32},   {5, 2, QAL_FORMAT_STEREO_FLOAT32}, {6, 2, QAL_FORMAT_STEREO_FLOAT32},
        {7, 2, QAL_FORMAT_STEREO_FLOAT32},   {8, 8, QAL_FORMAT_71CHN32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hardware);
        MemoryMixer mixer(44100, c.hardware);
        EXPECT_EQ(mixer.device->format, c.format);
        EXPECT_EQ(mixer.device->frequency, 44100);
        ASSERT_EQ(mixer.output->Channels(), c.channels);
        PlayMono16(std::vector<int16_t>(512, 16384), 44100);
        mixer.output->Pump(128);
        float peak = 0.0f;
        for (float s : mixer.output->Samples()) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.3f);
    }
}

TEST(MixerSteps, StepAndAdvanceOfOneBlock)
{
    EXPECT_EQ(qaluStep(48000, 1.0f, 48000), 16384);
    EXPECT_EQ(qaluStep(22050, 1.0f, 48000), 7526);
    MemoryMixer mixer;
    const int source = PlayMono16(std::vector<int16_t>(22050, 0), 22050);
    mixer.output->Pump(512, 512);
    int offset = 0;
    qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 235);
    EXPECT_EQ(mixer.context->sources[0]->fraction, 3072u);
}

TEST(MixerSources, EndOfBufferStopsOrWraps)
{
    MemoryMixer mixer;
    const int once = PlayMono16(std::vector<int16_t>(300, 0), 48000);
    const int looped = PlayMono16(std::vector<int16_t>(300, 0), 48000, true);
    mixer.output->Pump(512, 512);
    int state = 0, offset = -1;
    qalGetSourcei(once, QAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, QAL_STOPPED);
    EXPECT_EQ(mixer.context->sources[0]->sampleOffset, 0u);
    qalGetSourcei(looped, QAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, QAL_PLAYING);
    qalGetSourcei(looped, QAL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 512 - 300);
}

TEST(MixerSources, DistanceModelsGiveTheirAttenuation)
{
    MemoryMixer mixer;
    int source = 0;
    qalGenSources(1, &source);
    QALsource* s = mixer.context->sources[0];
    qalSourcef(source, QAL_MAX_DISTANCE, 100.0f);
    struct Case {
        int model;
        float distance;
        float dry;  // the louder side's gain at row 128 (right)
    };
    const Case cases[] = {
        {QAL_INVERSE_DISTANCE_CLAMPED, 10.0f, 0.1f},
        {QAL_INVERSE_DISTANCE_CLAMPED, 1000.0f, 0.01f},
        {QAL_NONE, 10.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        qalDistanceModel(c.model);
        qalSource3f(source, QAL_POSITION, c.distance, 0.0f, 0.0f);
        qaluCalcSourceParams(s, mixer.context, mixer.device);
        EXPECT_NEAR(s->gains[1], c.dry, 1e-5f);
        EXPECT_NEAR(s->gains[0], 0.0f, 1e-6f);
    }
}

TEST(MixerSources, NewSourceDefaultsAndNameReuse)
{
    MemoryMixer mixer;
    int names[6] = {};
    qalGenSources(6, names);
    int value = 0;
    float f = 0.0f;
    qalGetSourcei(names[0], QAL_SOURCE_STATE, &value);
    EXPECT_EQ(value, QAL_INITIAL);
    qalGetSourcei(names[0], QAL_SOURCE_TYPE, &value);
    EXPECT_EQ(value, QAL_UNDETERMINED);
    qalGetSourcei(names[0], QAL_SOURCE_DISTANCE_MODEL, &value);
    EXPECT_EQ(value, QAL_INVERSE_DISTANCE_CLAMPED);
    qalGetSourcef(names[0], QAL_MAX_DISTANCE, &f);
    EXPECT_EQ(f, 3.4028235e38f);
    qalSourcef(names[0], QAL_PITCH, 0.0f);
    qalGetSourcef(names[0], QAL_PITCH, &f);
    EXPECT_EQ(f, 0.001f);
    qalSourcef(names[0], QAL_PITCH, -1.0f);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);

    // Deleted records come back last-deleted first.
    const int gone[2] = {names[4], names[5]};
    qalDeleteSources(2, gone);
    int again[2] = {};
    qalGenSources(2, again);
    EXPECT_EQ(again[0], 6);
    EXPECT_EQ(again[1], 5);
}

// Three queued buffers of 300 frames: the first block passes into the
// second buffer; unqueueing is bounded by the processed count.
TEST(MixerSources, BufferQueues)
{
    MemoryMixer mixer;
    std::vector<int16_t> samples(300, 1000);
    int buffers[3] = {};
    qalGenBuffers(3, buffers);
    for (int b : buffers) qalBufferData(b, QAL_FORMAT_MONO16, samples.data(), 600, 48000);
    int source = 0;
    qalGenSources(1, &source);
    qalSourceQueueBuffers(source, 3, buffers);
    qalSourcePlay(source);
    mixer.output->Pump(512, 512);
    int processed = 0, current = 0, offset = 0;
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    qalGetSourcei(source, QAL_BUFFER, &current);
    qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(current, buffers[1]);
    EXPECT_EQ(offset, 212);
    // The end of the block was read from the second buffer.
    EXPECT_GT(std::fabs(mixer.output->Samples()[2 * 511]), 0.01f);

    mixer.output->Pump(300, 300);
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 2);
    int out[3] = {};
    qalSourceUnqueueBuffers(source, 3, out);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
    qalSourceUnqueueBuffers(source, 2, out);
    EXPECT_EQ(out[0], buffers[0]);
    EXPECT_EQ(out[1], buffers[1]);
    int queued = 0;
    qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1);
    qalSourceStop(source);
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 1);
}

// A source started 5000 us after the end of the last block, 44.1 kHz both
// ways: it begins 220 frames into the next block.
TEST(MixerSources, StartIsAlignedToThePlayTime)
{
    MemoryMixer mixer(44100, 2);
    const int64_t mixed = 1000000;
    g_mixerTimestamp = mixed;
    g_audioTimestamp = mixed + 5000;
    const int source = PlayMono16(std::vector<int16_t>(4410, 16384), 44100);
    g_mixerTimestamp = mixed;  // the pass reads the stamp the last block left
    std::vector<float> block(2 * 512);
    qaluMixData(mixer.device, block.data(), 512);
    qaluAdvanceSource(mixer.device, 512);
    EXPECT_EQ(block[2 * 219], 0.0f);
    EXPECT_GT(block[2 * 220], 0.3f);
    int offset = 0;
    qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 292);
    g_mixerTimestamp = 0;
    g_audioTimestamp = 0;
}

// A context is freed while the output keeps rendering: no render pass may
// still be using it.
TEST(MixerContext, DestroyedWhileTheOutputRenders)
{
    auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
    QALCdevice* device = qalcOpenDevice(std::move(out));
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> block(2 * kMaxMixFrames);
        while (!stop.load()) qalcRender(device, block.data(), kMaxMixFrames);
    });
    const std::vector<int16_t> samples(kMaxMixFrames, 1000);
    for (int i = 0; i < 100; ++i) {
        QALCcontext* context = qalcCreateContext(device);
        qalcMakeContextCurrent(context);
        // Enough playing sources that each pass takes a while.
        for (int s = 0; s < 32; ++s) PlayMono16(samples, 48000, true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        qalcMakeContextCurrent(nullptr);
        qalcDestroyContext(context);
    }
    stop = true;
    audio.join();
    qalcCloseDevice(device);
}

}  // namespace
