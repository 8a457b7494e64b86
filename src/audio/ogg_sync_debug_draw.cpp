// The sync-group overlay: the debug sync group's counts, a strip of boxes
// for the buffers queued on its source with a marker at the play position,
// and one line per layer with its sound, length, format and position,
// coloured by the layer's gain and the source's state. Drawn by the
// performance overlay while its sync-group switch is on (main thread).
#include <cinttypes>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync.h"
#include "diag/graphics_perf.h"

namespace {

constexpr uint32_t kOutline = 0xFF000000;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kMarker = 0xFF0000FF;
constexpr float kAudible = 0.01f;

}  // namespace

void COggSyncThread::DrawDebug(int id, int groupCount)
{
    const float h = GraphicsPerf::ms_heightFont;
    GraphicsPerf::oprintf(10, 100, kOutline, kText, "Audio Sync Count %d Debug %d, %d channels, %d fails", groupCount, id,
                          m_soundsAdded, m_underruns.load());

    // The layers' sounds as the main thread asked for them: the decoders
    // belong to the group's thread, so lengths and formats come from the
    // sounds' own records.
    m_lock.Lock();
    std::vector<cAudio_Sound*> sounds;
    const int slots = m_soundsAdded < m_capacity ? m_soundsAdded : m_capacity;
    for (int k = 0; k < slots; ++k) sounds.push_back(m_channels[static_cast<size_t>(k)]->requestedSound);
    m_lock.Unlock();
    for (cAudio_Sound* sound : sounds)
        if (sound != nullptr && sound->sampleRate <= 0) Ogg_CalcSoundInfo(sound);
    const int firstChannels = !sounds.empty() && sounds[0] != nullptr && sounds[0]->channels > 1 ? 2 : 1;

    int queued = 0;
    int offset = 0;
    int state = 0;
    qalGetSourcei(m_source, QAL_BUFFERS_QUEUED, &queued);
    qalGetSourcei(m_source, QAL_SAMPLE_OFFSET, &offset);
    qalGetSourcei(m_source, QAL_SOURCE_STATE, &state);

    const float y = 100 + 2 * h;
    float x = 10;
    for (int i = 0; i < queued; ++i) {
        GraphicsPerf::RenderRectangle(x, y, 100, h, 0xFFFFFFFF);
        if (i == 0)
            GraphicsPerf::RenderRectangle(x + static_cast<float>(firstChannels) * (100.0f / 8192.0f) * static_cast<float>(offset),
                                          y, 1, h, kMarker);
        x += 105;
    }
    GraphicsPerf::oprintf(x, y, kOutline, kText, "%d buffers queued", queued);

    const bool known = state == QAL_PLAYING || state == QAL_PAUSED || state == QAL_STOPPED;
    const int64_t frames = m_frameCounter.load();
    float line = y + h;
    for (int k = 0; k < slots; ++k) {
        const cAudio_Sound* sound = sounds[static_cast<size_t>(k)];
        const int64_t total = sound != nullptr ? sound->totalSamples : 0;
        uint32_t colour = sound != nullptr && sound->gain > kAudible ? 0xFF00FF00 : 0xFF0000FF;
        if (state == QAL_INITIAL) colour = 0xFF00FFFF;
        else if (state == QAL_PAUSED) colour = 0xFFFF0000;
        else if (state == QAL_STOPPED) colour = 0xFFFF00FF;
        GraphicsPerf::oprintf(10, line, kOutline, colour,
                              "Channel %d : %s : %" PRId64 " bytes %d channels %d hz synclen %" PRId64 " (%" PRId64 ")", k,
                              sound != nullptr ? sound->fileName.c_str() : "NULL", known ? total : 0,
                              sound != nullptr ? sound->channels : 1, sound != nullptr ? sound->sampleRate : 44100,
                              total, total > 0 ? frames % total : 0);
        line += h;
    }
}

void COggAudio::SyncDrawDebug()
{
    if (m_debugSyncGroup == -1) return;
    const int count = SyncGroupCount();
    COggSyncThread* group = SyncGroup(m_debugSyncGroup);
    if (group == nullptr) {
        GraphicsPerf::oprintf(10, 100, kOutline, kText, "Audio Sync Count %d", count);
        return;
    }
    group->DrawDebug(m_debugSyncGroup, count);
}

void OggAudioSyncDrawDebug()
{
    g_OggAudio.SyncDrawDebug();
}
