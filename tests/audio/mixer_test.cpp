// The mixer under the engine: panning table, error state, sample ownership,
// output layouts, steps and the context's life beside a rendering output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// Each thread's calls have their own error slot: a failure on one thread is
// reported to that thread's next query, never to another thread's.
TEST(MixerErrors, EachThreadHearsOnlyItsOwnErrors)
{
    MemoryMixer mixer;
    std::atomic<int> step{0};
    int theirs = -1, afterwards = -1;
    std::thread other([&] {
        qalListenerf(QAL_POSITION, 1.0f);
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
        theirs = qalGetError();
        afterwards = qalGetError();
    });
    while (step.load() != 1) std::this_thread::yield();
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR) << "another thread's error";
    EXPECT_EQ(mixer.context->lastError, QAL_INVALID_ENUM) << "the context keeps the latest";
    step = 2;
    other.join();
    EXPECT_EQ(theirs, QAL_INVALID_ENUM);
    EXPECT_EQ(afterwards, QAL_NO_ERROR);

    // An error left unread is not reported once its context is gone.
    qalListenerf(QAL_GAIN, -1.0f);
    MemoryMixer next;
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR);
}

// Gains and pitches that are not finite are refused and change nothing, so
// no inf or NaN reaches the mixed samples; an offset far past the buffer
// stays a defined position there.
TEST(MixerErrors, NonFiniteGainsAndFarOffsets)
{
    MemoryMixer mixer;
    const int source = PlayMono16(std::vector<int16_t>(4800, 16384), 48000, true);
    struct Case {
        int param;
        float value;
    };
    for (const Case& c : {Case{QAL_GAIN, INFINITY}, Case{QAL_PITCH, INFINITY}, Case{QAL_GAIN, NAN}}) {
        SCOPED_TRACE(c.param);
        float before = 0, after = 0;
        qalGetSourcef(source, c.param, &before);
        qalSourcef(source, c.param, c.value);
        EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
        qalGetSourcef(source, c.param, &after);
        EXPECT_EQ(after, before);
    }
    qalListenerf(QAL_GAIN, INFINITY);
    EXPECT_EQ(qalGetError(), QAL_INVALID_VALUE);
    EXPECT_EQ(mixer.context->listenerGain, 1.0f);
    mixer.output->Pump(256, 256);
    for (float sample : mixer.output->Samples()) ASSERT_TRUE(std::isfinite(sample));

    // Looping: the far offset wraps inside the buffer; once: the source ends.
    qalSourcef(source, QAL_SEC_OFFSET, 1e30f);
    qalSourcef(source, QAL_SAMPLE_OFFSET, 1e30f);
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR);
    mixer.output->Pump(256, 256);
    int state = 0, offset = -1;
    qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(state, QAL_PLAYING);
    EXPECT_LT(offset, 4800);
    qalSourcei(source, QAL_LOOPING, 0);
    qalSourcef(source, QAL_SEC_OFFSET, 1e30f);
    mixer.output->Pump(256, 256);
    qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, QAL_STOPPED);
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

// One source added the plain way, one frame at a time: nearest sample,
// wrapping a looping buffer or moving along the queue at each end, with the
// position kept by the caller.
void ReferenceMix(float* out, int channels, int frames, const QALbuffer* b, uint64_t offset, uint32_t fraction,
                  uint32_t step, bool looping, const float* g)
{
    const int srcChannels = channelsFromFormat(b->format);
    const int width = bytesFromFormat(b->format);
    auto sample = [&](const QALbuffer* buffer, uint64_t frame, int c) {
        const uint8_t* at = buffer->data.data() + (frame * srcChannels + c) * width;
        if (width == 1) return (static_cast<float>(*at) - 128.0f) * (1.0f / 128.0f);
        if (width == 2) {
            int16_t v;
            std::memcpy(&v, at, 2);
            return static_cast<float>(v) * (1.0f / 32768.0f);
        }
        float v;
        std::memcpy(&v, at, 4);
        return v;
    };
    for (int f = 0; f < frames; ++f) {
        while (offset >= static_cast<uint64_t>(b->sampleFrames)) {
            if (looping) {
                offset %= static_cast<uint64_t>(b->sampleFrames);
                break;
            }
            offset -= static_cast<uint64_t>(b->sampleFrames);
            b = b->queueNext;
            if (b == nullptr) return;
        }
        float* o = out + f * channels;
        const float l = sample(b, offset, 0);
        const float r = srcChannels == 2 ? sample(b, offset, 1) : l;
        if (srcChannels == 1) {
            for (int c = 0; c < channels; ++c) o[c] += l * g[c];
        } else if (channels == 1) {
            o[0] += (l + r) * g[0];
        } else {
            const float m = (l + r) * 0.5f;
            const float mapped[8] = {l, r, m, m, l, r, l, r};
            for (int c = 0; c < channels; ++c) o[c] += mapped[c] * g[c];
        }
        const uint32_t t = fraction + step;
        offset += t >> 14;
        fraction = t & 16383;
    }
}

// The mixer against the plain reference, over several blocks (one of an
// odd length, one longer than a kernel's pass), with all the sources of
// one output layout playing at once and summed in list order: every sample
// format into each layout, pitch 1 and fractional steps, looping wraps,
// buffer ends, a queue, steps of many frames per output frame, and runs of
// mono sources of the same width.
TEST(MixerKernels, MatchAPlainFrameByFrameMix)
{
    struct Case {
        int format;
        int outChannels;
        int rate;
        float pitch;
        bool looping;
        int frames;   // per buffer
        int buffers;  // queued when above 1
    };
    const Case cases[] = {
        {QAL_FORMAT_MONO16, 2, 44100, 1.0f, true, 1000, 1},       // fractional step, wraps in the third block
        {QAL_FORMAT_MONO16, 2, 48000, 1.0f, false, 700, 1},       // one frame per frame, ends in the second
        {QAL_FORMAT_MONO16, 2, 22050, 0.77f, false, 300, 3},      // a queue
        {QAL_FORMAT_MONO16, 2, 44100, 100000.0f, true, 1000, 1},  // the largest step, a wrap every frame
        {QAL_FORMAT_MONO16, 2, 44100, 1.0f, false, 450, 1},       // ends in the first block
        {QAL_FORMAT_MONO8, 2, 11025, 1.0f, false, 150, 1},
        {QAL_FORMAT_STEREO16, 2, 44100, 2.3f, true, 500, 1},
        {QAL_FORMAT_MONO_FLOAT32, 2, 32000, 1.9f, true, 257, 1},
        {QAL_FORMAT_MONO8, 2, 22050, 1.37f, true, 333, 1},
        {QAL_FORMAT_MONO8, 2, 44100, 0.5f, true, 99, 1},
        {QAL_FORMAT_MONO8, 2, 8000, 3.0f, false, 800, 1},
        {QAL_FORMAT_MONO8, 2, 48000, 1.0f, true, 513, 1},
        {QAL_FORMAT_MONO8, 1, 22050, 1.37f, true, 333, 1},
        {QAL_FORMAT_STEREO_FLOAT32, 1, 96000, 0.5f, true, 400, 1},
        {QAL_FORMAT_MONO_FLOAT32, 8, 44100, 0.61f, false, 900, 1},
        {QAL_FORMAT_STEREO8, 8, 48000, 1.0f, false, 1100, 1},
        {QAL_FORMAT_STEREO16, 8, 22050, 1.0f, true, 90, 1},
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int outChannels : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << outChannels << " output channels");
        g_mixerTimestamp = 0;
        MemoryMixer mixer(48000, outChannels);
        float x = -4.0f;
        for (const Case& c : cases) {
            if (c.outChannels != outChannels) continue;
            const int srcChannels = channelsFromFormat(c.format);
            const int width = bytesFromFormat(c.format);
            std::vector<int> buffers(static_cast<size_t>(c.buffers));
            qalGenBuffers(c.buffers, buffers.data());
            for (int name : buffers) {
                std::vector<uint8_t> data(static_cast<size_t>(c.frames * srcChannels * width));
                for (size_t i = 0; i < data.size(); i += static_cast<size_t>(width)) {
                    if (width == 4) {
                        const float v = static_cast<float>(next() % 20001) / 10000.0f - 1.0f;
                        std::memcpy(&data[i], &v, 4);
                    } else {
                        for (int k = 0; k < width; ++k) data[i + static_cast<size_t>(k)] = static_cast<uint8_t>(next());
                    }
                }
                qalBufferData(name, c.format, data.data(), static_cast<int>(data.size()), c.rate);
            }
            int source = 0;
            qalGenSources(1, &source);
            if (c.buffers > 1) qalSourceQueueBuffers(source, c.buffers, buffers.data());
            else qalSourcei(source, QAL_BUFFER, buffers[0]);
            qalSourcei(source, QAL_LOOPING, c.looping ? 1 : 0);
            qalSourcef(source, QAL_PITCH, c.pitch);
            // Each source elsewhere, so that every one has its own gains.
            qalSource3f(source, QAL_POSITION, x, 0.0f, -3.0f);
            x += 1.3f;
            qalSourcePlay(source);
        }

        std::vector<float> block(static_cast<size_t>(kMaxMixFrames * outChannels));
        for (int frames : {512, 301, 1500, 64}) {
            struct Start {
                const QALsource* source;
                const QALbuffer* buffer;
                uint64_t offset;
                uint32_t fraction;
            };
            std::vector<Start> starts;
            for (const QALsource* s : mixer.context->sources)
                if (s->state == QAL_PLAYING) starts.push_back({s, s->current, s->sampleOffset, s->fraction});
            qaluMixData(mixer.device, block.data(), frames);
            std::vector<float> expected(static_cast<size_t>(frames * outChannels), 0.0f);
            for (const Start& st : starts) {
                const QALsource* s = st.source;
                const float pitch = outChannels == 8 ? s->pitch : s->effectivePitch;
                const auto step = static_cast<uint32_t>(qaluStep(st.buffer->frequency, pitch, mixer.device->frequency));
                ReferenceMix(expected.data(), outChannels, frames, st.buffer, st.offset, st.fraction, step, s->looping,
                             s->gains);
            }
            for (size_t i = 0; i < expected.size(); ++i) ASSERT_FLOAT_EQ(block[i], expected[i]) << "sample " << i;
            qaluAdvanceSource(mixer.device, frames);
        }
    }
    g_mixerTimestamp = 0;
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
