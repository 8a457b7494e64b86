// The audio subsystem's null backend: the sound resources and the sound
// engine as start-up, loading, the frame loop and shutdown call them, while
// the engine's own mixer is not built. Nothing is loaded, mixed or played.
// Each capability it lacks is named in one debug console line the first
// time it is asked for, so that a silent game says why; asking again is
// quiet. Steps that have nothing to do without the mixer (emptying the
// sound table, reading options.ini, shutdown) stay quiet as well.
#include <cstddef>
#include <iterator>

#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "code/asset_find.h"
#include "value/console.h"

namespace {

// What this backend lacks, in the order of kLackNames.
enum Lack : size_t {
    kLackOutput,   // starting the engine, mixing each frame
    kLackLoading,  // the game data's sounds, found by name or prepared
    kLackCount,
};

const char* const kLackNames[] = {
    "sound output",
    "sound loading",
};
static_assert(std::size(kLackNames) == kLackCount);

bool s_reported[kLackCount] = {};

void ReportLack(Lack lack)
{
    if (s_reported[lack]) return;
    s_reported[lack] = true;
    dbg_csol->Output("Audio: the null backend has no %s\n", kLackNames[lack]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sound resources (sound.h, asset_find.h)

// No sound is ever loaded, so the table is empty already.
void Sound_Init() {}

void SND_Init()
{
    ReportLack(kLackOutput);
}

// Nothing was loaded, so nothing can fail to prepare.
bool Sound_Prepare()
{
    ReportLack(kLackLoading);
    return true;
}

// Reads no setting from options.ini: there are none for sound.
void Sound_Setup(IniFile* /*ini*/) {}

int Sound_Find(const char* /*name*/)
{
    ReportLack(kLackLoading);
    return -1;
}

int Audio_Find(const char* /*name*/)
{
    ReportLack(kLackLoading);
    return -1;
}

// ---------------------------------------------------------------------------
// Sound engine (sound_engine.h)

// The module start-up has nothing to do; the engine starts in SND_Init.
void INITIALIZE_Sound_DirectX() {}

// Nothing was set up, so nothing to free or stop.
void FINALIZE_Sound() {}
void SND_End() {}

void Sound_Tick()
{
    ReportLack(kLackOutput);
}

void Audio_Prepare()
{
    ReportLack(kLackLoading);
}
