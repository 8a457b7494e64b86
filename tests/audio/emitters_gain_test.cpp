// Emitters, falloff, listener orientation and masks, gain fades, pitch,
// sound length and track position, heard at a memory output.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixture.h"
#include "recording_console.h"
#include "config/frame_clock.h"
#include "value/console.h"
#include "value/game_format.h"

namespace {

using audio_test::AudioFixture;
using audio_test::MonoWav;
using test_support::RecordingConsole;

class EmitterTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        // A constant level of 0.5, looped: every block shows the gains.
        WriteFile("dc.wav", MonoWav(48000, std::vector<int16_t>(4800, 16384)));
        WriteFile("second.wav", MonoWav(48000, std::vector<int16_t>(48000, 16384)));
        Load(R"({"sounds": [{"name": "snd_dc", "file": "dc.wav"},
                            {"name": "snd_second", "file": "second.wav"}]})");
    }
};

// Distance gain of each falloff model, against values worked out by hand
// from the models' formulas (reference, maximum, factor, distance). Each
// runs at full gain and below it, where the gain ceiling cannot hide a
// model that lets a voice inside the reference distance grow louder.
TEST_F(EmitterTest, FalloffModelsGiveTheirDistanceGains)
{
    struct Case {
        int model;
        float ref, max, factor, distance;
        float gain;
    };
    const Case cases[] = {
        {0, 100, 300, 1, 1000, 1.0f},         // none
        {1, 100, 300, 1, 400, 0.25f},         // inverse: 100 / (100 + 300)
        {1, 100, 300, 2, 200, 1.0f / 3.0f},   // 100 / (100 + 2 * 100)
        {2, 100, 300, 1, 1000, 1.0f / 3.0f},  // inverse clamped at 300
        {2, 100, 300, 1, 50, 1.0f},           // clamped up to the reference
        {3, 100, 300, 1, 200, 0.5f},          // linear: 1 + (100 - 200) / 200
        {3, 100, 300, 1, 1000, 0.0f},         // beyond the maximum
        {4, 100, 300, 1, 250, 0.25f},         // linear clamped
        {4, 100, 300, 1, 50, 1.0f},           // clamped up to the reference
        {5, 100, 300, 2, 200, 0.25f},         // exponent: (200 / 100)^-2
        {6, 100, 300, 1, 600, 1.0f / 3.0f},   // exponent clamped at 300
        {6, 100, 300, 1, 50, 1.0f},           // clamped up to the reference
    };
    for (const float soundGain : {1.0f, 0.25f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "model " << c.model << " at " << c.distance << ", gain " << soundGain);
            Audio_SoundGain(0, soundGain, 0);
            const int e = Audio_CreateEmitter();
            Audio_SetEmitterFalloff(e, c.ref, c.max, c.factor);
            Audio_SetEmitterPosition(e, c.distance, 0, 0);
            // The same place with no falloff gives the level the model scales.
            Audio_FalloffSet(0);
            int h = Audio_PlaySoundOn(e, 0, 1, 1.0);
            ASSERT_GT(h, BASE_SOUND_INDEX);
            const float full = Level();
            ASSERT_GT(full, 0.1f);
            Audio_StopAll(true);
            Audio_FalloffSet(c.model);
            h = Audio_PlaySoundOn(e, 0, 1, 1.0);
            EXPECT_NEAR(Level() / full, c.gain, 1e-4f);
            Audio_StopAll(true);
            Audio_ReleaseEmitter(e);
        }
    }
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    Audio_FalloffSet(7);
    EXPECT_TRUE(dbg.Has("Attempting to set audio falloff to unknown model\n")) << dbg.Text();
}

// The listener's orientation decides the side; voices follow their emitter
// at the next tick, not at once.
TEST_F(EmitterTest, ListenerOrientationAndEmitterMovement)
{
    const int e = Audio_CreateEmitter();
    Audio_SetEmitterPosition(e, 100, 0, 0);
    ASSERT_GT(Audio_PlaySoundOn(e, 0, 1, 1.0), BASE_SOUND_INDEX);
    // Looking along +z with +y up, +x lies to the left.
    auto [left, right] = LeftRight();
    EXPECT_GT(left, 0.1f);
    EXPECT_NEAR(right, 0.0f, 1e-6f);

    Audio_SetListenerOrientation(0, 0, 0, -1, 0, 1, 0);
    std::tie(left, right) = LeftRight();
    EXPECT_GT(left, 0.1f) << "the listener reaches the mixer at the next tick";
    Audio_Tick();
    std::tie(left, right) = LeftRight();
    EXPECT_NEAR(left, 0.0f, 1e-6f);
    EXPECT_GT(right, 0.1f);

    Audio_SetEmitterPosition(e, -100, 0, 0);
    std::tie(left, right) = LeftRight();
    EXPECT_GT(right, 0.1f);
    Audio_Tick();
    std::tie(left, right) = LeftRight();
    EXPECT_GT(left, 0.1f);
    EXPECT_NEAR(right, 0.0f, 1e-6f);
}

// An emitter's mask goes to the voices started on it; a voice heard by no
// listener is not mixed. The global mask changes only later voices.
TEST_F(EmitterTest, ListenerMasks)
{
    const int e = Audio_CreateEmitter();
    EXPECT_EQ(Audio_EmitterGetListenerMask(e), 1u);
    Audio_EmitterSetListenerMask(e, 2);
    const int quiet = Audio_PlaySoundOn(e, 0, 1, 1.0);
    ASSERT_GT(quiet, BASE_SOUND_INDEX);
    EXPECT_EQ(Audio_SoundGetListenerMask(quiet), 2u);
    EXPECT_EQ(Level(), 0.0f);

    const int heard = Audio_PlaySound(0, 1.0, 1);
    EXPECT_EQ(Audio_SoundGetListenerMask(heard), 1u);
    Audio_SetListenerMask(4);
    EXPECT_EQ(Audio_SoundGetListenerMask(heard), 1u);
    EXPECT_GT(Level(), 0.1f);
    Audio_SoundSetListenerMask(heard, 2);
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(Audio_SoundGetListenerMask(BASE_SOUND_INDEX - 1), 1u);
}

TEST_F(EmitterTest, EmitterTableReusesReleasedIds)
{
    EXPECT_EQ(Audio_CreateEmitter(), 0);
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    EXPECT_EQ(Audio_CreateEmitter(), 2);
    Audio_ReleaseEmitter(1);
    EXPECT_FALSE(Audio_EmitterExists(1));
    EXPECT_EQ(Audio_CreateEmitter(), 1);
    for (int i = 3; i < 9; ++i) EXPECT_EQ(Audio_CreateEmitter(), i);  // the table grows by 8

    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    Audio_ReleaseEmitter(2);
    EXPECT_EQ(Audio_PlaySoundOn(2, 0, 0, 1.0), -1);
    EXPECT_TRUE(dbg.Has("Audio_PlaySound Attempting to play sound on inactive emitter 2\n")) << dbg.Text();
    EXPECT_EQ(Audio_PlaySoundOn(0, 99, 0, 1.0), 0);
    EXPECT_EQ(Audio_PlaySoundOn(500, 0, 0, 1.0), -1);
    // Missing emitters read their defaults.
    float p[3] = {7, 7, 7};
    Audio_GetEmitterPosition(500, p);
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(Audio_GetEmitterPitch(500), 1.0f);
    EXPECT_EQ(Audio_GetEmitterGain(500), 0.0f);
}

// audio_sound_gain(h, 0.5, 1000) with no room (30 steps a second): 33 ms
// a tick, 30 ticks of (0.5 - 1) / 30, heard at the output.
TEST_F(EmitterTest, GainFadesOverTicks)
{
    const int h = Audio_PlaySound(0, 1.0, 1);
    const float full = Level();
    Audio_SoundGain(h, 0.5f, 1000);
    EXPECT_EQ(Audio_GetNoiseFromID(h)->gainFadeTicks, 30);
    for (int tick = 1; tick <= 31; ++tick) {
        Audio_Tick();
        const float expected = std::max(0.5f, 1.0f - 0.5f * static_cast<float>(tick) / 30.0f);
        ASSERT_NEAR(Audio_GetSoundGain(h), expected, 1e-5f) << tick;
        ASSERT_NEAR(SourceGain(h), expected, 1e-5f) << tick;
    }
    EXPECT_NEAR(Level() / full, 0.5f, 1e-4f);

    // A fade never leaves 0 .. 1; an immediate set may.
    Audio_SoundGain(h, 2.0f, 100);
    for (int tick = 0; tick < 5; ++tick) Audio_Tick();
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(h), 1.0f);
    Audio_SoundGain(h, 2.0f, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundGain(h), 2.0f);
    EXPECT_FLOAT_EQ(SourceGain(h), 2.0f);
    // A fade shorter than a tick takes one tick; 0 ms with a fade running
    // stops it where it is.
    Audio_SoundGain(h, 0.0f, 1);
    EXPECT_EQ(Audio_GetNoiseFromID(h)->gainFadeTicks, 1);
    Audio_SoundGain(h, 2.0f, 0);
    EXPECT_EQ(Audio_GetNoiseFromID(h)->gainFadeTicks, 0);

    // A sound's gain fades every voice of it; the emitter's gain multiplies.
    const int e = Audio_CreateEmitter();
    Audio_SetEmitterGain(e, 0.5f);
    Audio_SetEmitterGain(e, -1.0f);  // ignored
    const int onEmitter = Audio_PlaySoundOn(e, 0, 1, 1.0);
    Audio_SoundGain(0, 0.5f, 0);
    EXPECT_FLOAT_EQ(SourceGain(onEmitter), 0.25f);
    Audio_Tick();
    EXPECT_FLOAT_EQ(SourceGain(onEmitter), 0.25f);
}

// Ticks of a fade in a game of the newer format: from the game timer's
// rate, where beyond 1000 frames a second a tick is 1 ms.
TEST_F(EmitterTest, FadeTicksFollowTheGameTimer)
{
    struct Case {
        double rate;
        int ticks;  // of a 1000 ms fade
    };
    g_isOrvex = true;
    for (const Case& c : {Case{60, 62}, Case{1000, 1000}, Case{1e30, 1000}}) {
        g_GameTimer.SetFrameRate(c.rate);
        EXPECT_EQ(Audio_FadeTicks(1000), c.ticks) << c.rate;
    }
    g_GameTimer = CTimingSource();
    g_isOrvex = false;
}

TEST_F(EmitterTest, PitchIsClampedAndCombinedWithTheEmitter)
{
    struct Case {
        float asked, kept;
    };
    // A pitch that is not a number is refused: the last one stays.
    for (const Case& c : {Case{0.0f, 0.0039f}, Case{1000.0f, 256.0f}, Case{NAN, 256.0f}, Case{1.5f, 1.5f}}) {
        Audio_SoundPitch(1, c.asked);
        EXPECT_FLOAT_EQ(Audio_GetSoundPitch(1), c.kept) << c.asked;
    }
    const int e = Audio_CreateEmitter();
    Audio_SetEmitterPitch(e, 2.0f);
    const int h = Audio_PlaySoundOn(e, 1, 1, 1.0);
    const auto pitch = [&] {
        float p = 0;
        qalGetSourcef(Audio_SourceOf(Audio_GetNoiseFromID(h)), QAL_PITCH, &p);
        return p;
    };
    EXPECT_FLOAT_EQ(pitch(), 3.0f);
    Audio_SetEmitterPitch(e, 0.5f);
    EXPECT_FLOAT_EQ(pitch(), 0.75f);
    Audio_SoundPitch(1, 2.0f);
    EXPECT_FLOAT_EQ(pitch(), 1.0f);
    Audio_SoundPitch(h, 1.25f);  // through the handle: exactly the value
    EXPECT_FLOAT_EQ(pitch(), 1.25f);
}

// Track positions to the sample: 48,000 frames a second, pumped in odd
// blocks; a seek lands on its sample; a sound's start position must lie
// inside it.
TEST_F(EmitterTest, TrackPositionAndLengthToTheSample)
{
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), 1.0f);
    EXPECT_FLOAT_EQ(g_AudioSounds[1]->length, 1.0f);  // kept on the record
    const int h = Audio_PlaySound(1, 1.0, 0);
    m_output->Pump(12345, 333);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(h), 12345.0f / 48000.0f);
    Audio_SetTrackPos(h, 0.5f);
    m_output->Pump(100, 100);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(h), 24100.0f / 48000.0f);

    Audio_SetTrackPos(1, 0.25f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(1), 0.25f);
    Audio_SetTrackPos(1, 1.0f);  // at the length: ignored
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(1), 0.25f);
    const int later = Audio_PlaySound(1, 1.0, 0);
    m_output->Pump(48, 48);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(later), (12000.0f + 48.0f) / 48000.0f);

    // Past the sound is its end: a looping voice goes on from its start.
    const int looped = Audio_PlaySound(1, 1.0, 1);
    for (const float past : {1.5f, 1e30f, INFINITY}) {
        Audio_SetTrackPos(looped, past);
        EXPECT_FLOAT_EQ(Audio_GetTrackPos(looped), 1.0f) << past;
    }
    m_output->Pump(48, 48);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(looped), 48.0f / 48000.0f);

    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    Audio_SetTrackPos(kPlayQueueBase, 1.0f);
    EXPECT_TRUE(dbg.Has("Error: audio_sound_set_track_position not supported on sound queues.\n")) << dbg.Text();
    EXPECT_EQ(Audio_SoundLength(77), -1.0f);
}

// A plain sound on a source whose last voice played on an emitter hears
// none of that emitter's falloff: at the listener it plays at its gain.
TEST_F(EmitterTest, PlainSoundOnAReusedSourceKeepsNoFalloff)
{
    Audio_SoundGain(0, 0.5f, 0);
    const int first = Audio_PlaySound(0, 1.0, 1);
    const int source = Audio_SourceOf(Audio_GetNoiseFromID(first));
    const float plain = Level();
    Audio_StopAll(true);
    const int e = Audio_CreateEmitter();
    Audio_SetEmitterFalloff(e, 100, 1000, 0.5f);
    ASSERT_GT(Audio_PlaySoundOn(e, 0, 1, 1.0), BASE_SOUND_INDEX);
    Audio_StopAll(true);
    const int again = Audio_PlaySound(0, 1.0, 1);
    ASSERT_EQ(Audio_SourceOf(Audio_GetNoiseFromID(again)), source);
    EXPECT_NEAR(Level(), plain, 1e-6f);
}

TEST_F(EmitterTest, MasterGainScalesEverything)
{
    Audio_PlaySound(0, 1.0, 1);
    const float full = Level();
    Audio_SetMasterGain(0, 0.25);
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(0), 0.25);
    EXPECT_NEAR(Level() / full, 0.25f, 1e-4f);
    Audio_SetMasterGain(1, 1.0);  // only listener 0
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(1), 0.0);
    Audio_SetMasterGain(0, -3.0);
    EXPECT_DOUBLE_EQ(Audio_GetMasterGain(0), 0.0);
}

}  // namespace
