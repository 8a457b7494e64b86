// The null backend of the legacy sound layer (games that do not use the
// audio engine): its sound resources as loading and the frame loop call
// them, while the legacy layer is not built. Nothing is loaded or played.
// Each capability it lacks is named in one debug console line the first
// time it is asked for, so that a silent game says why; asking again is
// quiet. Steps that have nothing to do without the mixer (emptying the
// sound table, reading options.ini, shutdown) stay quiet as well.
#include <cstddef>
#include <iterator>

#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "audio/legacy_sound.h"
#include "code/asset_find.h"
#include "runtime/options.h"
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

void LegacySound_ReportNoOutput()
{
    ReportLack(kLackOutput);
}

// Nothing was loaded, so nothing can fail to prepare.
bool Sound_Prepare()
{
    // Games of the audio engine have no legacy sounds.
    if (g_UseNewAudio) return true;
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
