// The null and memory audio outputs (the system output is sdl_audio.cpp).
#include "platform/audio_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Asks for frames at the pace of real time and drops them: nothing is
// heard, but sounds start, play and end as they would at the speakers.
class NullAudioOutput : public AudioOutput {
public:
    ~NullAudioOutput() override { Stop(); }

    bool Probe(int& frequency, int& channels, std::string&) override
    {
        frequency = kFrequency;
        channels = 2;
        return true;
    }

    bool Start(int channels, AudioRenderFn render, void* user, std::string&) override
    {
        Stop();
        m_running = true;
        m_thread = std::thread([this, channels, render, user] {
            std::vector<float> block(static_cast<size_t>(kBlock) * static_cast<size_t>(channels));
            auto next = std::chrono::steady_clock::now();
            while (m_running.load()) {
                std::fill(block.begin(), block.end(), 0.0f);
                render(user, block.data(), kBlock);
                const auto period = std::chrono::microseconds(1000000LL * kBlock / kFrequency);
                next += period;
                // A thread that was not run for a while does not rush
                // through the time it missed: as on a sound card, that
                // time is lost, and sounds keep their length.
                const auto now = std::chrono::steady_clock::now();
                if (next + period < now) next = now;
                std::this_thread::sleep_until(next);
            }
        });
        return true;
    }

    void Stop() override
    {
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
    }

    const char* Name() const override { return "null"; }

private:
    static constexpr int kFrequency = 48000;
    static constexpr int kBlock = 480;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    PutU16(b, static_cast<uint16_t>(v));
    PutU16(b, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::unique_ptr<AudioOutput> MakeNullAudioOutput()
{
    return std::make_unique<NullAudioOutput>();
}

MemoryAudioOutput::MemoryAudioOutput(int frequency, int hardwareChannels)
    : m_frequency(frequency), m_hardwareChannels(hardwareChannels)
{
}

bool MemoryAudioOutput::Probe(int& frequency, int& channels, std::string& reason)
{
    if (m_frequency <= 0 || m_hardwareChannels <= 0) {
        reason = "the memory output has no valid format";
        return false;
    }
    frequency = m_frequency;
    channels = m_hardwareChannels;
    return true;
}

bool MemoryAudioOutput::Start(int channels, AudioRenderFn render, void* user, std::string& reason)
{
    if (channels <= 0 || render == nullptr) {
        reason = "no channels or no render function";
        return false;
    }
    m_channels = channels;
    m_render = render;
    m_user = user;
    return true;
}

void MemoryAudioOutput::Stop()
{
    m_render = nullptr;
    m_user = nullptr;
}

void MemoryAudioOutput::Pump(int frames, int block)
{
    if (m_render == nullptr || frames <= 0 || block <= 0) return;
    m_block.assign(static_cast<size_t>(block) * static_cast<size_t>(m_channels), 0.0f);
    while (frames > 0) {
        const int n = std::min(frames, block);
        std::fill(m_block.begin(), m_block.end(), 0.0f);
        m_render(m_user, m_block.data(), n);
        m_samples.insert(m_samples.end(), m_block.begin(), m_block.begin() + static_cast<ptrdiff_t>(n) * m_channels);
        frames -= n;
    }
}

bool MemoryAudioOutput::WriteWav(const std::string& path, std::string& reason) const
{
    if (m_channels <= 0) {
        reason = "the output was never started";
        return false;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(m_samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    PutU32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(b, 16);
    PutU16(b, 1);  // PCM
    PutU16(b, static_cast<uint16_t>(m_channels));
    PutU32(b, static_cast<uint32_t>(m_frequency));
    PutU32(b, static_cast<uint32_t>(m_frequency * m_channels * 2));
    PutU16(b, static_cast<uint16_t>(m_channels * 2));
    PutU16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    PutU32(b, dataBytes);
    for (float s : m_samples) {
        const float scaled = std::clamp(s * 32768.0f, -32768.0f, 32767.0f);
        PutU16(b, static_cast<uint16_t>(static_cast<int16_t>(scaled)));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        reason = "the file could not be written";
        return false;
    }
    return true;
}

}  // namespace platform
