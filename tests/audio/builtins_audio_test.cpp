// The sound area's registration: the names resolve through the function
// table in their order with their argument counts and flags, and the audio
// built-ins run through the bodies the table holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/builtins_audio.h"
#include "audio_fixture.h"
#include "builtin_call.h"
#include "diag/graphics_perf.h"
#include "code/function_table.h"
#include "real_value.h"
#include "recording_console.h"
#include "value/console.h"
#include "value/conversion.h"

namespace {

using audio_test::AudioFixture;
using audio_test::MonoWav;
using test_support::RecordingConsole;

class AudioBuiltinsTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        InitSoundFunctions();
        WriteFile("dc.wav", MonoWav(48000, std::vector<int16_t>(4800, 16384)));
        Load(R"({"sounds": [{"name": "snd_dc", "file": "dc.wav"}]})");
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_fNoAudio = false;
        AudioFixture::TearDown();
    }

    // Calls the built-in by name through the table; the result.
    RValue Call(const char* name, std::vector<RValue> args, RValue result = Real(-7.0))
    {
        return test_support::CallBuiltinValues(name, std::move(args), result);
    }
    double Number(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }
};

TEST_F(AudioBuiltinsTest, NamesAreRegisteredInOrderWithTheirCountsAndFlags)
{
    struct Entry {
        const char* name;
        int args;
        int flag;
    };
    // The first and last of each family and every name the game calls.
    const Entry entries[] = {
        {"sound_play", 1, 0},           {"sound_3d_set_sound_cone", 7, 1}, {"cd_init", 0, 1},
        {"MCI_command", 1, 1},          {"audio_listener_position", 3, 1}, {"audio_listener_orientation", 6, 1},
        {"audio_emitter_position", 4, 1}, {"audio_emitter_create", 0, 1},  {"audio_emitter_free", 1, 1},
        {"audio_play_sound", 3, 1},     {"audio_play_sound_on", 4, 1},     {"audio_play_sound_at", 9, 1},
        {"audio_falloff_set_model", 1, 1}, {"audio_pause_sound", 1, 1},    {"audio_resume_sound", 1, 1},
        {"audio_is_playing", 1, 1},     {"audio_master_gain", 1, 1},       {"audio_emitter_falloff", 4, 1},
        {"audio_channel_num", 1, 1},    {"audio_play_music", 2, 0},        {"audio_stop_all", 0, 1},
        {"audio_group_load", 1, 0},     {"audio_group_set_gain", 3, 0},    {"audio_create_buffer_sound", 6, 0},
        {"audio_get_listener_count", 0, 1}, {"audio_create_sync_group", 1, 0}, {"audio_play_in_sync_group", 4, 0},
        {"audio_destroy_stream", 1, 0}, {"audio_debug", 1, 0},
    };
    int sound = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("sound_play", &sound));
    ASSERT_TRUE(Code_Function_Find("audio_debug", &last));
    EXPECT_EQ(last - sound, 134) << "135 names in one run";
    int previous = -1;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(e.name, &id));
        EXPECT_GT(id, previous);
        previous = id;
        int args = -1, flag = -1;
        Code_Function_GET_the_function(id, nullptr, nullptr, &args, &flag);
        EXPECT_EQ(args, e.args);
        EXPECT_EQ(flag, e.flag);
    }
    int a = -1, b = -1;
    Code_Function_Find("audio_stop_all", &a);
    Code_Function_Find("audio_sound_pitch", &b);
    EXPECT_EQ(a, b + 1);
}

TEST_F(AudioBuiltinsTest, BuiltinsReachTheEngine)
{
    EXPECT_EQ(Number("audio_emitter_create", {}), 0);
    Call("audio_emitter_position", {Real(0), Real(1), Real(2), Real(3)});
    Call("audio_emitter_velocity", {Real(0), Real(4), Real(5), Real(6)});
    EXPECT_EQ(Number("audio_emitter_get_x", {Real(0)}), 1);
    EXPECT_EQ(Number("audio_emitter_get_z", {Real(0)}), 3) << "the third component";
    EXPECT_EQ(Number("audio_emitter_get_vy", {Real(0)}), 5);
    Call("audio_emitter_falloff", {Real(0), Real(50), Real(500), Real(1)});
    const double h = Number("audio_play_sound_on", {Real(0), Real(0), Real(1), Real(1)});
    EXPECT_GT(h, BASE_SOUND_INDEX);
    EXPECT_EQ(Number("audio_is_playing", {Real(h)}), 1);
    Call("audio_pause_sound", {Real(h)});
    EXPECT_EQ(Number("audio_is_paused", {Real(h)}), 1);
    Call("audio_resume_sound", {Real(h)});
    EXPECT_EQ(Number("audio_is_paused", {Real(h)}), 0);
    Call("audio_master_gain", {Real(0.5)});
    EXPECT_EQ(Number("audio_get_master_gain", {Real(0)}), 0.5);
    Call("audio_listener_position", {Real(10), Real(20), Real(30)});
    Call("audio_listener_orientation", {Real(0), Real(0), Real(1), Real(0), Real(-1), Real(0)});
    Call("audio_falloff_set_model", {Real(4)});
    Call("audio_sound_gain", {Real(h), Real(0.25), Real(0)});
    EXPECT_EQ(Number("audio_sound_get_gain", {Real(h)}), 0.25);
    Call("audio_set_listener_mask", {Real(4294967295.0)});
    EXPECT_EQ(Number("audio_get_listener_mask", {}), 4294967295.0) << "an unsigned mask";
    EXPECT_EQ(Number("audio_get_listener_count", {}), 1);
    EXPECT_EQ(Number("audio_listener_get_data", {Real(1)}), -1);
    EXPECT_EQ(Number("audio_group_load", {Real(0)}), 0);
    EXPECT_EQ(Number("audio_group_is_loaded", {Real(0)}), 1);
    EXPECT_EQ(Number("audio_group_load_progress", {Real(0)}), 100);
    EXPECT_EQ(Number("audio_system", {}), 1);
    RValue name = Call("audio_get_name", {Real(0)});
    EXPECT_STREQ(QXGetString(&name, 0), "snd_dc");
    FREE_RValue(&name);
    Call("audio_stop_all", {});
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(Number("audio_is_playing", {Real(h)}), 0);
    Call("audio_emitter_free", {Real(0)});
    EXPECT_EQ(Number("audio_emitter_exists", {Real(0)}), 0);
    Call("audio_channel_num", {Real(30)});
    EXPECT_EQ(g_NumSources, 32);

    RecordingConsole rel;
    test_support::ConsoleRoute route(rel_csol, rel);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Number("audio_music_is_playing", {}), 0);
    EXPECT_EQ(rel.lines.size(), 2u);
    EXPECT_TRUE(rel.Has("audio_music_is_playing :: deprecated function\n")) << rel.Text();
}

// The pool size is at least 4 and at most 512, in steps of 4; asking for
// the current size does nothing.
TEST_F(AudioBuiltinsTest, ChannelCountIsRoundedAndBounded)
{
    struct Case {
        double asked;
        int sources;
    };
    const Case cases[] = {{5, 8}, {1, 4}, {-2147483648.0, 4}, {2147483647.0, 512}, {513, 512}, {512, 512}, {128, 128}};
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        dbg.lines.clear();
        const int before = g_NumSources;
        Call("audio_channel_num", {Real(c.asked)});
        EXPECT_EQ(g_NumSources, c.sources);
        EXPECT_EQ(dbg.Has("Audio setting channel count to " + std::to_string(c.sources) + "\n"), before != c.sources)
            << dbg.Text();
        EXPECT_EQ(dbg.Contains("is above the largest, 512"), c.asked > 512) << dbg.Text();
        EXPECT_GT(Number("audio_play_sound", {Real(0), Real(1), Real(0)}), BASE_SOUND_INDEX);
    }
}

// A gain, pitch or fade time that is not a finite number is refused with a
// line: what the game reads back, what the source and the listener hold and
// what is mixed stay as they were, and the next tick has nothing to report.
TEST_F(AudioBuiltinsTest, NonFiniteGainsPitchesAndFadeTimesAreRefused)
{
    const double h = Number("audio_play_sound", {Real(0), Real(1), Real(1)});
    ASSERT_GT(h, BASE_SOUND_INDEX);
    const double e = Number("audio_emitter_create", {});
    const float level = Level();
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* getter;  // reads back what the call would change
        std::vector<double> getterArgs;
        const char* said = nullptr;  // the entry the line names, when not the built-in
    };
    const double inf = INFINITY, nan = NAN;
    const Case cases[] = {
        {"audio_master_gain", {inf}, "audio_get_master_gain", {0}, "audio_set_master_gain"},
        {"audio_master_gain", {1e300}, "audio_get_master_gain", {0}, "audio_set_master_gain"},
        {"audio_master_gain", {-inf}, "audio_get_master_gain", {0}, "audio_set_master_gain"},
        {"audio_master_gain", {-1e300}, "audio_get_master_gain", {0}, "audio_set_master_gain"},
        {"audio_set_master_gain", {0, nan}, "audio_get_master_gain", {0}, nullptr},
        {"audio_sound_gain", {h, nan, 0}, "audio_sound_get_gain", {h}, nullptr},
        {"audio_sound_gain", {0, inf, 0}, "audio_sound_get_gain", {0}, nullptr},
        {"audio_sound_gain", {h, 0.5, nan}, "audio_sound_get_gain", {h}, nullptr},
        {"audio_sound_gain", {h, 0.5, -inf}, "audio_sound_get_gain", {h}, nullptr},
        {"audio_sound_pitch", {h, nan}, "audio_sound_get_pitch", {h}, nullptr},
        {"audio_sound_pitch", {0, inf}, "audio_sound_get_pitch", {0}, nullptr},
        {"audio_emitter_gain", {e, inf}, "audio_emitter_get_gain", {e}, nullptr},
        {"audio_emitter_pitch", {e, 1e300}, "audio_emitter_get_pitch", {e}, nullptr},
        {"audio_group_set_gain", {0, nan, 0}, "audio_sound_get_gain", {0}, nullptr},
        {"audio_group_set_gain", {0, 0.5, inf}, "audio_sound_get_gain", {0}, nullptr},
    };
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbg.lines.clear();
        const double before = test_support::CallBuiltin(c.getter, c.getterArgs);
        const float sourceGain = SourceGain(static_cast<int>(h));
        test_support::CallBuiltin(c.name, c.args);
        EXPECT_EQ(test_support::CallBuiltin(c.getter, c.getterArgs), before);
        EXPECT_EQ(SourceGain(static_cast<int>(h)), sourceGain);
        EXPECT_TRUE(dbg.Contains(std::string(c.said != nullptr ? c.said : c.name) + ": a ")) << dbg.Text();
        EXPECT_TRUE(dbg.Contains("is not a finite number")) << dbg.Text();
        Audio_Tick();
        EXPECT_FALSE(dbg.Contains("OpenAL error")) << dbg.Text();
        EXPECT_EQ(Level(), level);
    }
}

// audio_debug sets the overlay's whole switch word: the audio table alone
// (any positive number, 0.5 too) or nothing; its result only becomes a
// real.
TEST_F(AudioBuiltinsTest, AudioDebugSetsTheOverlaySwitches)
{
    struct Case {
        double on;
        int flags;
    };
    for (const Case& c : {Case{1, 0x10}, Case{0.5, 0x10}, Case{0, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.on);
        GraphicsPerf::ms_DisplayFlags = 2;
        EXPECT_EQ(Call("audio_debug", {Real(c.on)}).val, -7.0);
        EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, c.flags);
    }
    GraphicsPerf::ms_DisplayFlags = 0;
}

// Under -noaudio nothing plays and the result keeps what it held.
TEST_F(AudioBuiltinsTest, NoAudioLeavesTheResultUntouched)
{
    g_fNoAudio = true;
    const RValue r = Call("audio_play_sound", {Real(0), Real(1), Real(0)});
    EXPECT_EQ(r.val, -7.0);
    EXPECT_EQ(Call("audio_emitter_create", {}).val, -7.0);
    g_fNoAudio = false;
    for (auto& v : g_AudioVoices) EXPECT_FALSE(v->active);
}

}  // namespace
