// Ogg Vorbis sounds made by the real encoder stream through the decoding
// threads to a memory output and match the real decoder's output sample for
// sample; the channels are spread over four threads, channel c on thread
// c % 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "audio/ogg_audio.h"
#include "audio_fixture.h"
#include "recording_console.h"
#include "value/console.h"

namespace {

using audio_test::AudioFixture;
using test_support::RecordingConsole;

constexpr int kRate = 48000;
constexpr int kFrames = kRate * 3 / 2;  // 1.5 s: several 16 KB blocks

// A tone that glides, so that any misplaced block shows.
std::vector<int16_t> Glide()
{
    std::vector<int16_t> s(kFrames);
    double phase = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        phase += 2 * M_PI * (220.0 + 660.0 * i / kFrames) / kRate;
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(12000.0 * std::sin(phase)));
    }
    return s;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The page checksum of the Ogg format: CRC-32, polynomial 0x04C11DB7, most
// significant bit first, over the page with its checksum field zero.
uint32_t PageChecksum(const uint8_t* page, size_t length)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t{page[i]} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Gives the stream's last page the granule position `granule` (the stream
// then claims that many samples) and a checksum that fits again.
void ClaimLength(std::vector<uint8_t>& ogg, uint64_t granule)
{
    size_t at = 0, last = 0, lastLength = 0;
    while (at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0) {
        size_t length = 27 + ogg[at + 26];
        for (size_t i = 0; i < ogg[at + 26]; ++i) length += ogg[at + 27 + i];
        last = at;
        lastLength = length;
        at += length;
    }
    ASSERT_EQ(at, ogg.size());
    for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = static_cast<uint8_t>(granule >> (8 * i));
    std::memset(&ogg[last + 22], 0, 4);
    const uint32_t crc = PageChecksum(&ogg[last], lastLength);
    for (int i = 0; i < 4; ++i) ogg[last + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The process's peak resident memory in KiB, from a reset of the mark.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
long PeakResidentKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

class OggPlaybackTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(EncodeOgg("music", kRate, Glide(), &m_reference));
        ASSERT_GT(m_reference.size(), static_cast<size_t>(kRate));
    }

    // Pumps the output a block at a time, letting the decoding thread refill
    // what was played, until the voice has ended. The left channel, scaled
    // back to 16-bit units (a mono source at the listener plays each side at
    // 1 / sqrt(2)).
    std::vector<float> PlayToTheEnd(int handle)
    {
        CNoise* voice = Audio_GetNoiseFromID(handle);
        const int source = Audio_SourceOf(voice);
        std::vector<float> left;
        m_output->Clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Frames of a queued block (the sound is mono, 16-bit, at the
        // output's rate); every block but the stream's last is full.
        constexpr int kBlockFrames = kOggBlockBytes / 2;
        while (voice->active && std::chrono::steady_clock::now() < deadline) {
            int processed = 0, queued = 0, offset = 0;
            qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
            // Play only what the thread has queued and not yet taken back,
            // and not all of it: a source that plays its last queued frame
            // stops (ran dry), and its restart would put a gap into the
            // stream. (Counted as full blocks, the stream's last block is
            // shorter: the source then plays on to the stream's end.)
            const int ahead = processed == 0 ? queued * kBlockFrames - offset : 0;
            if (ahead > 1) m_output->Pump(std::min(ahead - 1, 2048), 512);
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Audio_Tick();
        }
        const std::vector<float>& s = m_output->Samples();
        for (size_t i = 0; i < s.size(); i += 2) left.push_back(s[i] * std::sqrt(2.0f) * 32768.0f);
        return left;
    }

    // The heard samples, from the first that is not silent, against the
    // reference from its first that is not silent.
    void ExpectMatchesReference(const std::vector<float>& heard)
    {
        size_t h = 0, r = 0;
        while (h < heard.size() && std::fabs(heard[h]) < 0.5f) ++h;
        while (r < m_reference.size() && m_reference[r] == 0) ++r;
        ASSERT_LT(h, heard.size());
        const size_t n = m_reference.size() - r;
        ASSERT_GE(heard.size() - h, n);
        float worst = 0.0f;
        for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(heard[h + i] - m_reference[r + i]));
        EXPECT_LT(worst, 0.51f) << "over " << n << " samples";
        for (size_t i = h + n; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << "after the end, at " << i;
    }

    // One frame: a block played, a little time for the threads, a tick.
    void RunFrame()
    {
        m_output->Pump(1024, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    // Frames until `done`; false when it did not come.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            RunFrame();
        }
        return true;
    }
    static int SourceState(int handle)
    {
        int state = 0;
        qalGetSourcei(Audio_SourceOf(Audio_GetNoiseFromID(handle)), QAL_SOURCE_STATE, &state);
        return state;
    }

    std::vector<int16_t> m_reference;
};

TEST_F(OggPlaybackTest, StreamMatchesTheReferenceDecoder)
{
    struct Case {
        const char* kind;
        const char* json;
    };
    const Case cases[] = {
        {"in memory", R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 102}]})"},
        {"from its file", R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 100}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Load(c.json);
        const int h = Audio_PlaySound(0, 1.0, 0);
        ASSERT_GT(h, BASE_SOUND_INDEX);
        EXPECT_TRUE(Audio_SoundIsPlaying(h));
        ExpectMatchesReference(PlayToTheEnd(h));
        // The channel reported its end and the next frame freed the voice.
        EXPECT_FALSE(Audio_SoundIsPlaying(h));
        EXPECT_NEAR(Audio_SoundLength(0), static_cast<float>(kFrames) / kRate, 1e-3f);
    }
}

// With 128 sources: four threads of 32 slots, channel c at slot c / 4 of
// thread c % 4; every thread decodes at once.
TEST_F(OggPlaybackTest, ChannelsSpreadOverFourThreads)
{
    Load(R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 102}]})");
    ASSERT_EQ(g_OggAudio.ThreadCount(), 4);
    ASSERT_EQ(g_OggAudio.ChannelCount(), 128);
    std::vector<int> handles;
    for (int i = 0; i < 8; ++i) handles.push_back(Audio_PlaySound(0, 1.0, 1));
    for (int t = 0; t < 4; ++t) {
        COggThread* thread = g_OggAudio.Thread(t);
        ASSERT_TRUE(thread->Created());
        ASSERT_EQ(thread->Slots(), 32);
        for (int k = 0; k < 32; ++k) EXPECT_EQ(thread->Channel(k).channelNumber, t + 4 * k);
    }
    int slot = -1;
    EXPECT_EQ(g_OggAudio.GetThreadForChannel(5, &slot), g_OggAudio.Thread(1));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(g_OggAudio.GetThreadForChannel(127, &slot), g_OggAudio.Thread(3));
    EXPECT_EQ(slot, 31);
    // Looping voices keep playing while the threads refill them.
    for (int round = 0; round < 40; ++round) {
        m_output->Pump(1024, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    for (int h : handles) EXPECT_TRUE(Audio_SoundIsPlaying(h));
    // A stop right after a play, before a thread took it, still ends the
    // voice.
    const int quick = Audio_PlaySound(0, 1.0, 0);
    Audio_StopSound(quick);
    Audio_StopAll(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool anyActive = true;
    while (anyActive && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
        anyActive = false;
        for (auto& v : g_AudioVoices) anyActive = anyActive || v->active;
    }
    EXPECT_FALSE(anyActive);
}

// The track position of an Ogg voice counts the blocks its channel played
// plus the source's offset into the current one, to the sample.
TEST_F(OggPlaybackTest, TrackPositionCountsPlayedBlocks)
{
    Load(R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 102}]})");
    const int h = Audio_PlaySound(0, 1.0, 0);
    CNoise* voice = Audio_GetNoiseFromID(h);
    const int source = Audio_SourceOf(voice);
    int64_t played = 0;
    // Mono: 8,192 frames a block. Play 20,000 frames, waiting for refills.
    while (played < 20000) {
        int processed = 0, queued = 0;
        qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
        qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
        if (processed == 0 && queued > 0) {
            m_output->Pump(1000, 500);
            played += 1000;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Wait for the thread to count the blocks that finished.
    for (int i = 0; i < 500; ++i) {
        int processed = 0;
        qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
        if (processed == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The first frames heard may come a little after the start (the
    // mixer aligns a start to its tick): count what the source played.
    const std::vector<float>& s = m_output->Samples();
    size_t first = 0;
    while (first < s.size() && s[first] == 0.0f) first += 2;
    const float expected = static_cast<float>((s.size() - first) / 2) / kRate;
    EXPECT_NEAR(Audio_GetTrackPos(h), expected, 1.5f / kRate);
}

// A seek inside the sound leaves no mixer error behind on its thread (the
// next play on that channel finds none when it detaches the source's
// buffer); a seek past the end lands at the end, where a voice that does
// not loop ends.
TEST_F(OggPlaybackTest, SeeksStayInsideTheSoundAndLeaveNoError)
{
    Load(R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 102}]})");
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    const int h = Audio_PlaySound(0, 1.0, 0);
    ASSERT_GT(h, BASE_SOUND_INDEX);
    ASSERT_TRUE(RunUntil([&] { return SourceState(h) == QAL_PLAYING; }));
    Audio_SetTrackPos(h, 0.5f);
    for (int i = 0; i < 20; ++i) RunFrame();
    ASSERT_TRUE(Audio_SoundIsPlaying(h));
    Audio_SetTrackPos(h, 1e30f);
    ASSERT_TRUE(RunUntil([&] { return !Audio_SoundIsPlaying(h); }));

    const int next = Audio_PlaySound(0, 1.0, 0);
    ASSERT_EQ(Audio_GetNoiseFromID(next)->sourceIndex, 0) << "the channel that sought";
    ASSERT_TRUE(RunUntil([&] { return SourceState(next) == QAL_PLAYING; }));
    for (int i = 0; i < 5; ++i) RunFrame();
    EXPECT_FALSE(dbg.Contains("AL Error")) << dbg.Text();
}

// While the audio is suspended the tick does nothing and the decoding
// threads take no request; unsuspended, both go on.
TEST_F(OggPlaybackTest, SuspendHoldsTheTickAndTheDecodingThreads)
{
    Load(R"({"sounds": [{"name": "mus", "file": "music.ogg", "kind": 102}]})");
    const int first = Audio_PlaySound(0, 1.0, 1);
    ASSERT_TRUE(RunUntil([&] { return SourceState(first) == QAL_PLAYING; }));
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    Audio_Suspend();
    EXPECT_EQ(dbg.Text(), "Suspending Audio...\nOgg thread 0 suspended\nAudio Suspended\n");
    CNoise* stopping = Audio_GetNoiseFromID(first);
    Audio_StopSound(first);
    const int second = Audio_PlaySound(0, 1.0, 1);
    ASSERT_GT(second, BASE_SOUND_INDEX);
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    EXPECT_EQ(stopping->stopCountdown, 1) << "no tick ran";
    EXPECT_NE(SourceState(second), QAL_PLAYING) << "no thread took the play";

    Audio_Unsuspend();
    EXPECT_TRUE(RunUntil([&] { return SourceState(second) == QAL_PLAYING && !stopping->active; }));

    // A suspended engine can still rebuild its pool and quit (the fixture's
    // end), and the next start is not suspended.
    Audio_Suspend();
    Audio_SetNumChannels(64);
    Audio_Quit();
    EXPECT_FALSE(g_bAudioInterupt);
}

// A sound decoded when prepared holds exactly the real decoder's samples.
// A copy whose last page claims half a billion samples (the glide four
// times over: the claim needs an audio page before the last) decodes to
// the same samples and the last packet's samples that the true end cut
// off, says that the size was not the one expected, and takes no memory
// for what it only claims.
TEST_F(OggPlaybackTest, DecodedWholeWhenPreparedWhateverLengthItClaims)
{
    const std::vector<int16_t> glide = Glide();
    std::vector<int16_t> samples;
    for (int i = 0; i < 4; ++i) samples.insert(samples.end(), glide.begin(), glide.end());
    std::vector<int16_t> reference;
    ASSERT_NO_FATAL_FAILURE(EncodeOgg("long", kRate, samples, &reference));
    std::vector<uint8_t> claims = ReadBytes((m_dir / "long.ogg").string());
    ClaimLength(claims, 0x1FFFFFF0);
    WriteFile("claims.ogg", claims);
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    ResetPeakResident();
    const long before = PeakResidentKiB();
    ASSERT_GT(before, 0);
    Load(R"({"sounds": [{"name": "whole", "file": "long.ogg", "kind": 103},
                        {"name": "claims", "file": "claims.ogg", "kind": 103}]})");
    EXPECT_LT(PeakResidentKiB() - before, 256 * 1024);
    const size_t bytes = reference.size() * 2;
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        const int name = g_AudioSounds[static_cast<size_t>(i)]->audioBuffer;
        ASSERT_GT(name, 0);
        const QALbuffer& b = *qalcGetCurrentContext()->buffers.at(name);
        EXPECT_EQ(b.format, QAL_FORMAT_MONO16);
        EXPECT_EQ(b.frequency, kRate);
        if (i == 0) {
            ASSERT_EQ(b.data.size(), bytes);
        } else {
            ASSERT_GE(b.data.size(), bytes);
            ASSERT_LT(b.data.size(), bytes + 8192);
            EXPECT_TRUE(dbg.Contains("Ogg unexpected decompressed size: " + std::to_string(b.data.size())))
                << dbg.Text();
        }
        EXPECT_EQ(std::memcmp(b.data.data(), reference.data(), bytes), 0);
    }
}

TEST_F(OggPlaybackTest, MissingOrDamagedStreamsDoNotStart)
{
    std::vector<uint8_t> junk(5000, 0x4F);
    std::memcpy(junk.data(), "OggS", 4);
    WriteFile("broken.ogg", junk);
    Load(R"({"sounds": [{"name": "gone", "file": "nowhere.ogg", "kind": 100},
                        {"name": "evil", "file": "../music.ogg", "kind": 100},
                        {"name": "junk", "file": "broken.ogg", "kind": 102}]})");
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    EXPECT_EQ(Audio_PlaySound(0, 1.0, 0), -1);
    EXPECT_TRUE(dbg.Contains("could not find audio file for sound nowhere.ogg")) << dbg.Text();
    // A path that leaves the game's folder is never followed.
    EXPECT_EQ(Audio_PlaySound(1, 1.0, 0), -1);
    // Junk data: the thread says why and the voice ends at a later frame.
    const int h = Audio_PlaySound(2, 1.0, 0);
    ASSERT_GT(h, BASE_SOUND_INDEX);
    const int channel = Audio_GetNoiseFromID(h)->sourceIndex;
    for (int i = 0; i < 500 && Audio_SoundIsPlaying(h); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Audio_Tick();
    }
    EXPECT_FALSE(Audio_SoundIsPlaying(h));
    EXPECT_TRUE(dbg.Contains("ov_open_callbacks error")) << dbg.Text();
    // Prefixed by the index of the thread that decodes the voice's channel.
    EXPECT_TRUE(dbg.Has("(" + std::to_string(channel % 4) + "): ")) << dbg.Text();
}

}  // namespace
