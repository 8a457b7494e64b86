// The null audio backend: each capability it lacks is named once, on the
// debug console, the first time something asks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "code/asset_find.h"
#include "recording_console.h"
#include "value/console.h"

namespace {

using test_support::ConsoleRoute;
using test_support::RecordingConsole;

TEST(NullAudio, NamesEachLackingCapabilityOnceWhenFirstAskedFor)
{
    RecordingConsole debug;
    ConsoleRoute route(dbg_csol, debug);

    // Steps with nothing to do without a mixer are quiet.
    INITIALIZE_Sound_DirectX();
    Sound_Init();
    Sound_Setup(nullptr);
    EXPECT_TRUE(debug.lines.empty());

    // The start of a run: the engine starts, the sounds are prepared, names
    // are looked up, frames tick; then the same again.
    for (int run = 0; run < 2; ++run) {
        SND_Init();
        EXPECT_TRUE(Sound_Prepare());
        Audio_Prepare();
        EXPECT_EQ(Sound_Find("snd_hit"), -1);
        EXPECT_EQ(Audio_Find("snd_hit"), -1);
        Sound_Tick();
        Sound_Tick();
    }
    SND_End();
    FINALIZE_Sound();

    const std::vector<std::string> expected = {
        "Audio: the null backend has no sound output\n",
        "Audio: the null backend has no sound loading\n",
    };
    EXPECT_EQ(debug.lines, expected);
}

}  // namespace
