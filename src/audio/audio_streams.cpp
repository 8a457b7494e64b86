// Streams: sounds made at run time from an Ogg Vorbis file in the save area
// or the bundle, played like streamed assets under ids from 300000. A
// destroyed stream names no sound at once; its record is released by a
// later frame's tick, once no decoding channel and no sync group holds it.
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/ogg_audio.h"
#include "data/load_save.h"
#include "value/console.h"

namespace {

std::vector<std::unique_ptr<cAudio_Sound>> g_streams;

constexpr int kStreamLimit = BASE_SOUND_INDEX;

}  // namespace

int Audio_CreateStream(const char* name)
{
    if (name == nullptr) name = "";
    char path[2048] = "";
    if (LoadSave::SaveFileExists(name)) LoadSave::_GetSaveFileName(path, sizeof path, name);
    else if (LoadSave::BundleFileExists(name)) LoadSave::_GetBundleFileName(path, sizeof path, name);
    if (path[0] == '\0') {
        dbg_csol->Output("audio_create_stream : could not file file '%s'\n", name);
        return -1;
    }
    size_t slot = 0;
    while (slot < g_streams.size() && g_streams[slot] != nullptr) ++slot;
    if (slot + kStreamBase >= static_cast<size_t>(kStreamLimit)) return -1;
    if (slot == g_streams.size()) g_streams.emplace_back();
    auto s = std::make_unique<cAudio_Sound>();
    s->audioBuffer = 0;
    s->channels = 1;
    s->length = 0.0f;
    s->streamed = true;
    s->compressed = true;
    s->fileName = path;
    s->path = path;
    g_streams[slot] = std::move(s);
    const int id = kStreamBase + static_cast<int>(slot);
    dbg_csol->Output("create stream %d\n", id);
    return id;
}

int Audio_DestroyStream(int id)
{
    if (id < kStreamBase || id >= kStreamLimit) {
        dbg_csol->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    const size_t slot = static_cast<size_t>(id - kStreamBase);
    if (slot >= g_streams.size() || g_streams[slot] == nullptr || g_streams[slot]->destroyed) return -1;
    for (auto& v : g_AudioVoices)
        if (v->active && v->soundId == id) Audio_StopSoundNoise(v.get(), true);
    g_streams[slot]->destroyed = true;
    return 1;
}

cAudio_Sound* Audio_GetStream(int id)
{
    const size_t slot = static_cast<size_t>(id - kStreamBase);
    if (id < kStreamBase || slot >= g_streams.size()) return nullptr;
    cAudio_Sound* s = g_streams[slot].get();
    return s != nullptr && !s->destroyed ? s : nullptr;
}

void Audio_ReleaseStreams(bool all)
{
    for (auto& s : g_streams)
        if (s != nullptr && (all || (s->destroyed && !g_OggAudio.SoundInUse(s.get())))) s.reset();
    if (all) g_streams.clear();
}
