// Buffer sounds and play queues through their built-ins: a sine wave in
// every data type, channel code and several rates plays exactly as the
// same samples loaded from a WAV file; lengths and rate limits; refused
// arguments; a buffer a sound plays from cannot be deleted; a queue fed
// while it plays reports each buffer once, in order, and a freed queue
// reports the ones it never played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_buffer_sounds.h"
#include "audio_calls.h"
#include "code/error.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "recording_console.h"
#include "value/console.h"

namespace {

using audio_test::Put16;
using audio_test::Put32;
using audio_test::Raised;
using test_support::ConsoleRoute;
using test_support::RecordingConsole;

// A PCM WAV file image of raw frames.
std::vector<uint8_t> PcmWav(int rate, int bits, int channels, const std::vector<uint8_t>& frames)
{
    std::vector<uint8_t> b;
    const int block = channels * bits / 8;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, static_cast<uint32_t>(36 + frames.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(channels));
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * block));
    Put16(b, static_cast<uint16_t>(block));
    Put16(b, static_cast<uint16_t>(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, static_cast<uint32_t>(frames.size()));
    b.insert(b.end(), frames.begin(), frames.end());
    return b;
}

// A 440 Hz sine (the right channel a 660 Hz one) as raw frames.
std::vector<uint8_t> SineFrames(int rate, bool sixteen, bool stereo, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            const double v = 0.6 * std::sin(2 * M_PI * (c == 0 ? 440.0 : 660.0) * i / rate);
            if (sixteen) Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
            else out.push_back(static_cast<uint8_t>(128 + std::lround(v * 127)));
        }
    }
    return out;
}

// A binary buffer holding the bytes; its id.
int BufferOf(const std::vector<uint8_t>& bytes)
{
    const int id = CreateBuffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
    std::memcpy(GetIBuffer(id)->Data(), bytes.data(), bytes.size());
    return id;
}

class BufferSoundsTest : public audio_test::AudioCallsFixture {
protected:
    void SetUp() override
    {
        AudioCallsFixture::SetUp();
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        AudioCallsFixture::TearDown();
        FreeAllIBuffers();
        g_fNoErrorWindow = false;
    }

    // What the mixer makes of a sound played alone on a voice of its own
    // (the earlier ones are held paused, so each starts on a new source).
    std::vector<float> Played(int id, int frames)
    {
        Audio_PauseAll();
        g_audioTimestamp = 0;
        m_output->Clear();
        EXPECT_GT(Audio_PlaySound(id, 1.0, 0), BASE_SOUND_INDEX) << id;
        m_output->Pump(frames);
        std::vector<float> s = m_output->Samples();
        Audio_PauseAll();
        return s;
    }
};

TEST_F(BufferSoundsTest, EveryFormatPlaysAsTheSameSamplesFromAWavFile)
{
    struct Case {
        int type;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {kAudioBufferS16, kAudioMono, 48000},   {kAudioBufferS16, kAudioStereo, 48000},
        {kAudioBufferU8, kAudioMono, 48000},    {kAudioBufferU8, kAudioStereo, 48000},
        {kAudioBufferS16, kAudioMono, 22050},   {kAudioBufferS16, kAudioStereo, 11025},
        {kAudioBufferU8, kAudioMono, 8000},     {kAudioBufferU8, kAudioStereo, 44100},
        {kAudioBufferS16, kAudio3D, 32000},
    };
    std::string json = R"({"sounds": [)";
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const bool stereo = c.channels == kAudioStereo;
        frames.push_back(SineFrames(c.rate, c.type == kAudioBufferS16, stereo, c.rate / 4));
        const std::string name = "s" + std::to_string(i) + ".wav";
        WriteFile(name, PcmWav(c.rate, c.type == kAudioBufferS16 ? 16 : 8, stereo ? 2 : 1, frames.back()));
        json += std::string(i ? "," : "") + R"({"name": "snd)" + std::to_string(i) + R"(", "file": ")" + name + "\"}";
    }
    Load(json + "]}");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const int sound = static_cast<int>(Number("audio_create_buffer_sound",
                                                  {Real(BufferOf(frames[i])), Real(c.type), Real(c.rate), Real(0),
                                                   Real(0), Real(c.channels)}));
        ASSERT_GE(sound, kBufferSoundBase);
        const std::vector<float> fromWav = Played(static_cast<int>(i), 4096);
        const std::vector<float> fromBuffer = Played(sound, 4096);
        ASSERT_EQ(fromBuffer.size(), fromWav.size());
        EXPECT_EQ(fromBuffer, fromWav);
        float peak = 0;
        for (float v : fromBuffer) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f) << "the sine is heard";
    }
    // 16-bit stereo at the output's rate reaches it unchanged but for the
    // equal-power pan of a source at the listener: each side is its
    // channel's sample over 32767 (32768 below zero), times 1/sqrt(2) (to
    // the precision of the mixer's 512-step panning table).
    const int stereo = static_cast<int>(Number("audio_create_buffer_sound",
                                               {Real(BufferOf(frames[1])), Real(kAudioBufferS16), Real(48000), Real(0),
                                                Real(0), Real(kAudioStereo)}));
    const std::vector<float> out = Played(stereo, 1024);
    for (int k = 0; k < 1024; ++k) {
        int16_t v;
        std::memcpy(&v, &frames[1][2 * static_cast<size_t>(k)], 2);
        ASSERT_NEAR(out[static_cast<size_t>(k)], (v >= 0 ? v / 32767.0 : v / 32768.0) * std::sqrt(0.5), 5e-5) << k;
    }
}

TEST_F(BufferSoundsTest, LengthComesFromTheBytesAndTheRateIsKeptInRange)
{
    struct Case {
        int rate;
        int channels;
        int offset;
        int length;
        int expectedRate;
        float seconds;
    };
    // 88200 bytes of 16-bit samples.
    const Case cases[] = {
        {22050, kAudioStereo, 0, 0, 22050, 1.0f},    {22050, kAudioMono, 0, 0, 22050, 2.0f},
        {200, kAudioMono, 0, 4000, 1000, 2.0f},      {96000, kAudioStereo, 0, 0, 48000, 0.459375f},
        {22050, kAudioMono, -5, 44100, 22050, 1.0f}, {11025, kAudio3D, 44100, 0, 11025, 2.0f},
    };
    const int buffer = BufferOf(std::vector<uint8_t>(88200, 0));
    for (const Case& c : cases) {
        const int id = static_cast<int>(Number("audio_create_buffer_sound", {Real(buffer), Real(kAudioBufferS16),
                                                                             Real(c.rate), Real(c.offset),
                                                                             Real(c.length), Real(c.channels)}));
        const cAudio_Sound* s = Audio_GetBufferSound(id);
        ASSERT_NE(s, nullptr) << c.rate;
        EXPECT_EQ(s->sampleRate, c.expectedRate);
        EXPECT_FLOAT_EQ(Number("audio_sound_length", {Real(id)}), c.seconds) << c.rate;
        EXPECT_FALSE(Number("audio_exists", {Real(id)})) << "buffer sounds are not assets";
    }
}

TEST_F(BufferSoundsTest, RefusedArgumentsAnswerMinusOne)
{
    const int buffer = BufferOf(std::vector<uint8_t>(100, 0));
    const int empty = CreateBuffer(0, eBuffer_Format_Grow, 1);
    struct Case {
        int buffer, type, offset, length, channels;
        const char* release;  // the error window's text, or
        const char* debug;    // the debug console's line
    };
    const Case cases[] = {
        {buffer, 2, 0, 0, kAudioMono, "unsupported format (use buffer_u8,buffer_s16)", nullptr},
        {buffer, kAudioBufferS16, 0, 0, 3, "channels should be audio_mono, audio_stereo, or audio_3d", nullptr},
        {buffer, kAudioBufferS16, 0, 0, -1, "channels should be audio_mono, audio_stereo, or audio_3d", nullptr},
        {99, kAudioBufferS16, 0, 0, kAudioMono, nullptr, "audio_create_buffer_sound: Invalid buffer id: 99\n"},
        {empty, kAudioBufferS16, 0, 0, kAudioMono, nullptr,
         "audio_create_buffer_sound: not queueing data, buffer 1 is empty\n"},
        {buffer, kAudioBufferS16, 60, 50, kAudioMono, nullptr,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 60 length 50"},
    };
    for (const Case& c : cases) {
        RecordingConsole release, debug;
        ConsoleRoute r(rel_csol, release), d(dbg_csol, debug);
        EXPECT_EQ(Number("audio_create_buffer_sound", {Real(c.buffer), Real(c.type), Real(22050), Real(c.offset),
                                                       Real(c.length), Real(c.channels)}),
                  -1);
        if (c.release != nullptr)
            EXPECT_TRUE(release.Contains(std::string("audio_create_buffer_sound: ") + c.release)) << release.Text();
        if (c.debug != nullptr) EXPECT_TRUE(debug.Has(c.debug)) << debug.Text();
    }
    EXPECT_EQ(GetIBuffer(buffer)->InUse(), 0) << "a refused sound holds no buffer";
    EXPECT_EQ(Number("audio_free_buffer_sound", {Real(kBufferSoundBase)}), 0);
}

TEST_F(BufferSoundsTest, ABufferCannotBeDeletedWhileASoundPlaysFromIt)
{
    InitBufferFunctions();
    const int buffer = BufferOf(SineFrames(48000, true, false, 48000));
    const int sound = static_cast<int>(Number("audio_create_buffer_sound", {Real(buffer), Real(kAudioBufferS16),
                                                                            Real(48000), Real(0), Real(0),
                                                                            Real(kAudioMono)}));
    const double handle = Number("audio_play_sound", {Real(sound), Real(1), Real(0)});
    ASSERT_GT(handle, BASE_SOUND_INDEX);
    m_output->Pump(1024);
    RecordingConsole release;
    ConsoleRoute r(rel_csol, release);
    Call("buffer_delete", {Real(buffer)});
    EXPECT_TRUE(release.Contains("Cannot delete buffer, it's in use")) << release.Text();
    ASSERT_NE(GetIBuffer(buffer), nullptr);
    m_output->Pump(1024);
    EXPECT_TRUE(Number("audio_is_playing", {Real(handle)}));
    // Freeing the sound stops its voice and lets the buffer go.
    EXPECT_EQ(Number("audio_free_buffer_sound", {Real(sound)}), 1);
    EXPECT_FALSE(Number("audio_is_playing", {Real(handle)}));
    Call("buffer_delete", {Real(buffer)});
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
    EXPECT_EQ(Number("audio_free_buffer_sound", {Real(sound)}), 0);
}

// Buffers of 1024 frames of one level each, fed to a queue while it plays:
// the output holds them one after another, and each is reported once.
TEST_F(BufferSoundsTest, AQueueFedWhileItPlaysReportsEachBufferInOrder)
{
    const int queue = static_cast<int>(Number("audio_create_play_queue", {Real(kAudioBufferS16), Real(48000),
                                                                          Real(kAudioStereo)}));
    ASSERT_EQ(queue, kPlayQueueBase);
    const int16_t levels[] = {4000, -8000, 12000, 16000};
    std::vector<int> buffers;
    for (int16_t level : levels) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 2 * 1024; ++i) Put16(bytes, static_cast<uint16_t>(level));
        buffers.push_back(BufferOf(bytes));
    }
    double handle = -1;
    for (int i = 0; i < 3; ++i)
        handle = Number("audio_queue_sound", {Real(queue), Real(buffers[static_cast<size_t>(i)]), Real(0), Real(0)});
    ASSERT_GT(handle, BASE_SOUND_INDEX);
    EXPECT_FALSE(Number("audio_is_playing", {Real(queue)})) << "queueing does not start it";
    const double playing = Number("audio_play_sound", {Real(queue), Real(1), Real(0)});
    ASSERT_GT(playing, BASE_SOUND_INDEX);
    EXPECT_EQ(Number("audio_play_sound", {Real(queue), Real(1), Real(0)}), -1) << "already playing";
    m_output->Clear();
    m_output->Pump(1536, 512);
    Frame();
    EXPECT_EQ(Number("audio_queue_sound", {Real(queue), Real(buffers[3]), Real(0), Real(0)}), playing);
    for (int i = 0; i < 8; ++i) {
        m_output->Pump(512, 512);
        Frame();
    }
    const std::vector<float>& s = m_output->Samples();
    ASSERT_GE(s.size(), 2u * 4096);
    for (int b = 0; b < 4; ++b) {
        const double expected = (levels[b] > 0 ? levels[b] / 32767.0 : levels[b] / 32768.0) * std::sqrt(0.5);
        for (int f = 0; f < 1024; f += 256) ASSERT_NEAR(s[2 * static_cast<size_t>(b * 1024 + f)], expected, 5e-5) << b;
    }
    ASSERT_EQ(Raised().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Raised()[i].number, 74);
        EXPECT_EQ(Raised()[i].entries["queue_id"], std::to_string(queue));
        EXPECT_EQ(Raised()[i].entries["buffer_id"], std::to_string(buffers[i]));
        EXPECT_EQ(Raised()[i].entries["queue_shutdown"], "0");
        EXPECT_EQ(GetIBuffer(buffers[i])->InUse(), 0) << "the played buffer goes back to the game";
    }
}

TEST_F(BufferSoundsTest, FreeingAQueueReportsItsUnplayedBuffersAsShutDown)
{
    RecordingConsole debug;
    ConsoleRoute d(dbg_csol, debug);
    const int queue = static_cast<int>(Number("audio_create_play_queue", {Real(kAudioBufferU8), Real(8000),
                                                                          Real(kAudioMono)}));
    EXPECT_TRUE(debug.Has("create queue 200000\n"));
    EXPECT_EQ(Audio_GetBufferSound(queue)->sampleRate, 8000);
    const int a = BufferOf(std::vector<uint8_t>(800, 200));
    const int b = BufferOf(std::vector<uint8_t>(800, 60));
    Number("audio_queue_sound", {Real(queue), Real(a), Real(0), Real(0)});
    Number("audio_queue_sound", {Real(queue), Real(b), Real(0), Real(0)});
    EXPECT_EQ(Number("audio_free_play_queue", {Real(queue)}), 1);
    Frame();
    ASSERT_EQ(Raised().size(), 2u);
    EXPECT_EQ(Raised()[0].entries["buffer_id"], std::to_string(a));
    EXPECT_EQ(Raised()[1].entries["buffer_id"], std::to_string(b));
    for (const auto& e : Raised()) {
        EXPECT_EQ(e.entries.at("queue_shutdown"), "1");
        EXPECT_EQ(e.entries.at("queue_id"), std::to_string(queue));
    }
    EXPECT_EQ(Number("audio_free_play_queue", {Real(queue)}), 0);
    EXPECT_EQ(Number("audio_queue_sound", {Real(queue), Real(a), Real(0), Real(0)}), -1);
    EXPECT_TRUE(debug.Has("audio_queue_buffer_sound : Invalid queue id: 200000\n"));
}

TEST_F(BufferSoundsTest, QueueArgumentsAreChecked)
{
    RecordingConsole release;
    ConsoleRoute r(rel_csol, release);
    EXPECT_EQ(Number("audio_create_play_queue", {Real(kAudioBufferS16), Real(48000), Real(3)}), -1);
    EXPECT_TRUE(release.Contains("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d"));
    EXPECT_EQ(Number("audio_create_play_queue", {Real(8), Real(48000), Real(kAudioMono)}), -1);
    EXPECT_TRUE(release.Contains("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)"));
    const int queue = static_cast<int>(Number("audio_create_play_queue", {Real(kAudioBufferS16), Real(96000),
                                                                          Real(kAudio3D)}));
    EXPECT_EQ(Audio_GetBufferSound(queue)->sampleRate, 48000);
    // Queueing goes through the buffer sound's checks.
    EXPECT_EQ(Number("audio_queue_sound", {Real(queue), Real(42), Real(0), Real(0)}), -1);
}

}  // namespace
