// The render path allocates nothing: 1,000 output callbacks with 64 playing
// voices, while every operator new of this test binary is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/mixer_api.h"

// The replaced operators below pair malloc with free themselves; with
// ThreadSanitizer g++ 12 inlines the replaced delete next to a library new
// and reports the pair as mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* CountedAlloc(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size)
{
    return CountedAlloc(size);
}

void* operator new[](std::size_t size)
{
    return CountedAlloc(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(MixerAllocations, NoneInOneThousandCallbacks)
{
    auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
    QALCdevice* device = qalcOpenDevice(std::move(out));
    QALCcontext* context = qalcCreateContext(device);
    qalcMakeContextCurrent(context);
    std::vector<int16_t> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
    int buffer = 0;
    qalGenBuffers(1, &buffer);
    qalBufferData(buffer, QAL_FORMAT_MONO16, samples.data(), static_cast<int>(samples.size() * 2), 22050);
    std::vector<int> sources(64);
    qalGenSources(64, sources.data());
    for (size_t i = 0; i < sources.size(); ++i) {
        qalSourcei(sources[i], QAL_BUFFER, buffer);
        qalSourcei(sources[i], QAL_LOOPING, 1);
        qalSource3f(sources[i], QAL_POSITION, static_cast<float>(i) - 32.0f, 0.0f, -2.0f);
        qalSourcePlay(sources[i]);
    }
    std::vector<float> block(2 * 512);

    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i) qalcRender(device, block.data(), 512);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);

    int state = 0;
    qalGetSourcei(sources[0], QAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, QAL_PLAYING);
    qalcMakeContextCurrent(nullptr);
    qalcDestroyContext(context);
    qalcCloseDevice(device);
}

}  // namespace
