// Sync groups: the group's thread, which decodes every audible layer one
// block at a time, mixes the blocks with their gain ramps into one block
// and keeps two such blocks queued on the group's source; and the
// dispatcher's sync-group table.
#include "audio/ogg_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "diag/graphics_perf.h"
#include "platform/clock.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

// Counted over both channels: 8192 samples are 8192 mono frames or 4096 stereo frames.
constexpr int kBlockSamples = kOggBlockBytes / 2;
// Shortest length of a round in milliseconds. A stereo block at 44100 Hz lasts about 93 ms, so the
// thread looks at the source several times per block.
constexpr int kRoundMs = 16;
// A layer whose gain is below this at both ends of a block is not decoded for that block.
constexpr float kAudible = 0.01f;

bool StartThread(CThread& thread, CThread::Function function, void* argument)
{
    return thread.Start(function, argument, CThread::eNormal);
}

}  // namespace

// Create starts the group's thread through this pointer, so a replacement with the same signature
// can take over the start. Returning false makes Create free everything and fail.
bool (*g_OggSyncStartThread)(CThread& thread, CThread::Function function, void* argument) = StartThread;

// Adds n samples to what the mix already holds, so the caller clears the block before the first
// layer. The gain runs from g0 towards g1 and stops one step short: with g0 = 0, g1 = 1 and n = 4
// the gains are 0, 0.25, 0.5 and 0.75. The next block begins at g1, which makes the ramp
// continuous.
void OggSync_MixData(int16_t* mix, const int16_t* samples, int n, float g0, float g1)
{
    const float span = g1 - g0;
    for (int k = 0; k < n; ++k) {
        const float gain = g0 + span * static_cast<float>(k) / static_cast<float>(n);
        const float sum = static_cast<float>(mix[k]) + static_cast<float>(samples[k]) * gain;
        const int value = static_cast<int>(sum);  // truncated
        // Clamping after each layer makes the result depend on layer order once it clips: 30000 +
        // 10000 gives 32767, and a further -10000 gives 22767, not 30000.
        mix[k] = static_cast<int16_t>(std::clamp(value, -32767, 32767));
    }
}

// ---------------------------------------------------------------------------
// COggSyncThread

COggSyncThread::~COggSyncThread()
{
    Quit();
}

void COggSyncThread::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Ogg_AddError receives the lock itself, so the callers here have released m_lock before they
    // log.
    Ogg_AddError(m_lock, m_error, m_errorPending, format, args);
    va_end(args);
}

// Sets up all state, the source and its two buffers before the thread starts, because the thread
// uses them from its first round. On a failed start CleanUp releases them and m_created stays
// false, which turns Quit into a no-op.
bool COggSyncThread::Create(int id, int slots, bool loop)
{
    m_groupId = id;
    m_loop = loop;
    m_capacity = slots;
    m_error.clear();
    m_errorPending = false;
    m_failed = false;
    m_quit = false;
    m_channels.clear();
    for (int k = 0; k < slots; ++k) {
        auto c = std::make_unique<SOggChannel>();
        // A layer has no source of its own: its decoded blocks go into the mix, and only the
        // group's source plays.
        c->source = 0;
        c->channelNumber = -1;
        c->memory = std::make_unique<uint8_t[]>(2 * kOggBlockBytes);
        m_channels.push_back(std::move(c));
    }
    m_lastGain.assign(static_cast<size_t>(slots), 0.0f);
    m_totalSamples.assign(static_cast<size_t>(slots), 0);
    m_gain.assign(static_cast<size_t>(slots), 0.0f);
    m_roundGain.assign(static_cast<size_t>(slots), 0.0f);
    m_taken.assign(static_cast<size_t>(slots), 0);
    m_mix.assign(2 * kBlockSamples, 0);
    m_half = 0;
    qalGenSources(1, &m_source);
    // The source stays silent until StartPlaying has queued two blocks and raises the gain to 1.
    qalSourcef(m_source, QAL_GAIN, 0.0f);
    qalGenBuffers(2, m_buffers);
    m_thread.m_pMutex = &m_termLock;
    if (!g_OggSyncStartThread(m_thread, ThreadFunc, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", m_thread.m_startResult);
        CleanUp();
        return false;
    }
    m_created = true;
    return true;
}

// Must run only while no thread uses the group: after a failed start, or after Quit has waited for
// the exit. The source goes first, since OpenAL does not delete buffers that are still queued on a
// source.
void COggSyncThread::CleanUp()
{
    m_channels.clear();
    m_lastGain.clear();
    m_totalSamples.clear();
    m_taken.clear();
    m_mix.clear();
    if (m_source != 0) {
        qalSourceStop(m_source);
        qalSourcei(m_source, QAL_BUFFER, 0);
        qalDeleteSources(1, &m_source);
        m_source = 0;
    }
    if (m_buffers[0] != 0) qalDeleteBuffers(2, m_buffers);
    m_buffers[0] = m_buffers[1] = 0;
    m_created = false;
}

// Only posts the sound. StartPlaying adopts it at the next start, so a sound added while the group
// plays is not heard before then. The counter also rises for a rejected sound, so a returned slot
// at or above the capacity means it was not added. The sound must not be null, as its gain is read
// here.
int COggSyncThread::Play_Sound(cAudio_Sound* sound, bool loop, float seconds, uint32_t mask)
{
    const int slot = m_soundsAdded++;
    if (slot >= m_capacity) {
        dbg_csol->Output("Too many sounds added to sync group, not adding this one.\n");
        return slot;
    }
    SOggChannel& c = *m_channels[static_cast<size_t>(slot)];
    m_lock.Lock();
    Ogg_RequestPlay(c, sound, loop, seconds, mask);
    m_gain[static_cast<size_t>(slot)] = sound->gain;
    m_lock.Unlock();
    return slot;
}

// Copies the sounds' current gains into m_gain under the lock. The decoding thread takes its gains
// from that array and never from the sound, so the main thread can change a sound's gain at will
// between calls.
void COggSyncThread::PublishGains()
{
    if (!m_created) return;
    m_lock.Lock();
    for (size_t k = 0; k < m_channels.size(); ++k)
        if (const cAudio_Sound* s = m_channels[k]->requestedSound) m_gain[k] = s->gain;
    m_lock.Unlock();
}

void COggSyncThread::StartSyncGroup()
{
    // Publishing comes first so that the round that takes the start request already has the
    // current gains. PublishGains takes the lock itself, so it is called before locking here.
    PublishGains();
    m_lock.Lock();
    // A group without sounds posts no start and does not count as playing.
    if (m_soundsAdded > 0) {
        m_startRequest = true;
        m_playing = true;
    }
    m_lock.Unlock();
}

void COggSyncThread::StopSyncGroup()
{
    m_lock.Lock();
    m_stopRequest = true;
    m_playing = false;
    m_lock.Unlock();
}

void COggSyncThread::PauseSyncGroup()
{
    m_lock.Lock();
    m_pauseRequest = true;
    m_lock.Unlock();
}

void COggSyncThread::ResumeSyncGroup()
{
    m_lock.Lock();
    m_resumeRequest = true;
    m_lock.Unlock();
}

// Reports what was last asked for: a start sets the flag and a stop clears it at once, before the
// thread has acted. The state of the source is not consulted.
bool COggSyncThread::IsPlaying()
{
    m_lock.Lock();
    const bool playing = m_playing;
    m_lock.Unlock();
    return playing;
}

// Frames heard since the start, in seconds. With stereo blocks of 4096 frames, a mark of 12288,
// two blocks queued, none processed and an offset of 1000, the position is 12288 - 8192 + 1000 =
// 5096 frames, or about 0.116 s at 44100 Hz. The count does not wrap when layers loop, so it can
// exceed a sound's length.
double COggSyncThread::TrackPos()
{
    int offset = 0, queued = 0, processed = 0;
    qalGetSourcei(m_source, QAL_SAMPLE_OFFSET, &offset);
    qalGetSourcei(m_source, QAL_BUFFERS_QUEUED, &queued);
    qalGetSourcei(m_source, QAL_BUFFERS_PROCESSED, &processed);
    int rate = m_rate.load();
    // Until a start has stored a rate, use that of the first slot's sound, reading it from the
    // sound's data if needed, and 44100 as the last resort. This keeps the division below away
    // from zero.
    if (rate <= 0) {
        m_lock.Lock();
        cAudio_Sound* first = m_channels.empty() ? nullptr : m_channels[0]->requestedSound;
        m_lock.Unlock();
        if (first == nullptr) {
            rate = 44100;
        } else {
            if (first->sampleRate <= 0) Ogg_CalcSoundInfo(first);
            rate = first->sampleRate > 0 ? first->sampleRate : 44100;
        }
    }
    // The queued-frames mark is the end of the last queued block; the
    // source plays the block after those already processed, at `offset`.
    const int64_t ahead = static_cast<int64_t>(std::max(queued - processed, 0)) * m_framesPerBlock.load();
    const int64_t position = std::max<int64_t>(m_queuedFrames.load() - ahead, 0) + offset;
    return static_cast<double>(position) / rate;
}

// Prints and clears the thread's collected errors. True means a layer could not be opened and the
// thread is ending, which tells TickSyncGroups to delete the group.
bool COggSyncThread::Tick()
{
    m_lock.Lock();
    if (m_errorPending) {
        dbg_csol->Output("(%d): ", m_groupId);
        // Passed as an argument and not as the format, since the text may contain percent signs.
        dbg_csol->Output("%s", m_error.c_str());
        m_error.clear();
        m_errorPending = false;
    }
    const bool failed = m_failed;
    m_lock.Unlock();
    return failed;
}

// The order matters: the lock is released before the wait because the thread needs it to see
// m_quit, the last errors are printed once the thread has ended, and only then is the memory it
// used freed. A second call returns at once, as CleanUp clears m_created.
void COggSyncThread::Quit()
{
    if (!m_created) return;
    m_lock.Lock();
    m_quit = true;
    m_lock.Unlock();
    m_thread.WaitForExit();
    Tick();
    CleanUp();
}

// Waits for Run to echo the suspend request, so g_bOggSuspendRequest must be set before the call.
void COggSyncThread::Suspend()
{
    if (!m_created) return;
    while (!m_suspended.load()) CThread::Sleep(1);
    dbg_csol->Output("Ogg thread %d suspended\n", m_groupId);
}

// Looks at the posted sound and the adopted one. Neither pointer is cleared here when a layer ends
// or the group stops, so a sound stays in use until its group is deleted.
bool COggSyncThread::UsesSound(const cAudio_Sound* sound)
{
    if (!m_created) return false;
    m_lock.Lock();
    bool uses = false;
    for (auto& c : m_channels) uses = uses || c->requestedSound == sound || c->sound == sound;
    m_lock.Unlock();
    return uses;
}

void* COggSyncThread::ThreadFunc(CThread* thread)
{
    static_cast<COggSyncThread*>(thread->m_pArgument)->Run();
    return nullptr;
}

// Decodes the layer's next block into its own current half (and flips the
// half); the block (no bytes: no data).
SOggBlock COggSyncThread::DecodeLayer(SOggChannel& c, bool loop)
{
    const SOggBlock block = Ogg_DecodeBlock(c, loop);
    if (block.failed != nullptr) LogError("%s %d\n", block.failed, block.code);
    return block;
}

// The decoder belongs to the decoding thread and is closed without the lock; the two fields after
// it are shared with the main thread. With active off, UpdateStreams passes over the layer.
void COggSyncThread::EndLayer(SOggChannel& c)
{
    c.Close();
    c.playState = 0;
    m_lock.Lock();
    c.blocksPlayed = 0;
    c.active = false;
    m_lock.Unlock();
}

// Mixes one block of every audible layer into a cleared mix. Each layer's position is derived from
// the one frame counter, which is what holds the layers together; the caller must not advance the
// counter until this returns.
void COggSyncThread::UpdateStreams(int16_t* mix)
{
    const int64_t counter = m_frameCounter.load();
    for (int k = 0; k < m_usedSlots; ++k) {
        SOggChannel& c = *m_channels[static_cast<size_t>(k)];
        float& lastGain = m_lastGain[static_cast<size_t>(k)];
        m_lock.Lock();
        const bool active = c.active;
        m_lock.Unlock();
        if (!active || c.sound == nullptr || !c.decoderOpen) continue;
        const float gain = m_roundGain[static_cast<size_t>(k)];
        // Both ends count, so a fade from 0.5 to 0 is still decoded and ramped down; the layer is
        // skipped from the following block on.
        if (lastGain < kAudible && gain < kAudible) continue;
        const int64_t total = m_totalSamples[static_cast<size_t>(k)];
        // Shorter layers wrap at their own length: with 100000 frames in total and the counter at
        // 102400, the target is 2400. A length of zero or a negative error code gives 0 and avoids
        // the modulo.
        const int64_t target = total > 0 ? counter % total : 0;
        m_lock.Lock();
        ++c.blocksPlayed;
        m_lock.Unlock();
        // A layer that comes back from silence rejoins the group exactly.
        if (ov_pcm_tell(&c.decoder) != target) ov_pcm_seek(&c.decoder, target);
        const SOggBlock block = DecodeLayer(c, m_loop);
        if (block.bytes > 0) {
            OggSync_MixData(mix, reinterpret_cast<const int16_t*>(block.data), block.bytes / 2, lastGain, gain);
            // Moves on only when the block was mixed, so the next ramp begins at the gain last
            // heard.
            lastGain = gain;
        }
        // State 3 marks a layer that is draining: the block just mixed was its last.
        if (block.bytes == 0 || c.playState == 3) EndLayer(c);
    }
}

// Stopping marks every queued buffer as processed, which is what allows them to be unqueued. The
// names remain in m_buffers for the next start, and a buffer has to be off the queue before it can
// be refilled.
void COggSyncThread::StopSource()
{
    qalSourceStop(m_source);
    int queued = 0;
    qalGetSourcei(m_source, QAL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        int name = 0;
        qalSourceUnqueueBuffers(m_source, 1, &name);
    }
    qalSourcei(m_source, QAL_BUFFER, 0);
}

// The start of a round's start request: opens every used layer, mixes the
// first two blocks and starts the source. False when a layer could not be
// opened (the group has failed).
bool COggSyncThread::StartPlaying()
{
    // OggSync_MixData adds to the mix, so the rest of an earlier play has to go first.
    std::fill(m_mix.begin(), m_mix.end(), int16_t{0});
    m_frameCounter.store(0);
    m_lock.Lock();
    // Ends up one past the highest slot with a sound, which bounds the loops over layers: sounds
    // in slots 0 to 2 give 3.
    m_usedSlots = 0;
    for (int k = 0; k < m_capacity; ++k) {
        SOggChannel& c = *m_channels[static_cast<size_t>(k)];
        if (c.requestedSound != nullptr) {
            c.sound = c.requestedSound;
            m_usedSlots = k + 1;
        }
    }
    m_lock.Unlock();
    m_half = 0;
    int16_t* mix0 = m_mix.data();
    for (int k = 0; k < m_usedSlots; ++k) {
        SOggChannel& c = *m_channels[static_cast<size_t>(k)];
        c.Close();
        if (c.sound == nullptr) continue;
        const float gain = m_roundGain[static_cast<size_t>(k)];
        // Equal start and end gains make the first block play at the full gain instead of ramping
        // up from an old value.
        m_lastGain[static_cast<size_t>(k)] = gain;
        if (!Ogg_OpenDecoder(c, c.sound)) {
            LogError("failed to open stream file!");
            m_lock.Lock();
            // Run sees this flag at its next pass and leaves its loop, closing the layers opened
            // so far; the main thread learns of it through Tick.
            m_failed = true;
            m_lock.Unlock();
            return false;
        }
        c.playState = 2;
        m_lock.Lock();
        c.blocksPlayed = 0;
        m_lock.Unlock();
        m_totalSamples[static_cast<size_t>(k)] = ov_pcm_total(&c.decoder, -1);
        c.half = 0;
        // A silent layer stays open at frame 0. UpdateStreams seeks it to the group's position
        // once it becomes audible.
        if (gain >= kAudible) {
            const SOggBlock block = DecodeLayer(c, true);
            if (block.bytes > 0) {
                const float g = m_lastGain[static_cast<size_t>(k)];
                OggSync_MixData(mix0, reinterpret_cast<const int16_t*>(block.data), block.bytes / 2, g, g);
            } else {
                EndLayer(c);
            }
        }
    }
    // Slot 0 decides format and rate for the whole mix. Samples are added without conversion, so
    // the layers of a group need the same channel count and rate.
    const SOggChannel& first = *m_channels[0];
    const int channels = first.channels > 1 ? 2 : 1;
    const int format = channels == 1 ? QAL_FORMAT_MONO16 : QAL_FORMAT_STEREO16;
    const int rate = first.rate > 0 ? first.rate : 44100;
    const int frames = OggSync_FramesPerBlock(channels);
    m_rate.store(rate);
    m_framesPerBlock.store(frames);
    qalBufferData(m_buffers[0], format, mix0, kOggBlockBytes, rate);
    // Must advance before UpdateStreams, which reads the counter as the position of the block it
    // mixes: the second stereo block starts at frame 4096.
    m_frameCounter += frames;
    m_queuedFrames.store(m_frameCounter.load());
    m_half = 1;
    int16_t* mix1 = m_mix.data() + kBlockSamples;
    UpdateStreams(mix1);
    qalBufferData(m_buffers[1], format, mix1, kOggBlockBytes, rate);
    m_frameCounter += frames;
    qalSourceQueueBuffers(m_source, 2, m_buffers);
    m_queuedFrames.store(m_frameCounter.load());
    qalSourcef(m_source, QAL_GAIN, 1.0f);
    qalSourcePlay(m_source);
    // Buffer 0 finishes first, so the first half of the mix is the next one to be refilled.
    m_half = 0;
    return true;
}

// Each round copies the requests and gains under the lock, then decodes and drives the source
// without it, so the main thread never waits for decoding. The loop ends on m_quit or m_failed,
// and the thread itself then stops the source and closes the decoders.
void COggSyncThread::Run()
{
    for (;;) {
        const int64_t start = Timing_Time();
        const bool suspended = g_bOggSuspendRequest.load();
        // This is what Suspend waits for. While suspended the rounds go on without touching the
        // source, and requests stay posted until the suspension ends; quitting still works.
        m_suspended.store(suspended);
        bool startRequest = false, stopRequest = false, pauseRequest = false, resumeRequest = false;
        m_lock.Lock();
        const bool quit = m_quit || m_failed;
        if (!suspended) {
            startRequest = m_startRequest;
            stopRequest = m_stopRequest;
            pauseRequest = m_pauseRequest;
            resumeRequest = m_resumeRequest;
            // Cleared in the same locked section that read them, so a request posted afterwards is
            // kept for the next round.
            m_startRequest = m_stopRequest = m_pauseRequest = m_resumeRequest = false;
            // One snapshot per round gives every layer gains from the same moment and lets the
            // mixing read them without the lock.
            m_roundGain = m_gain;
            for (size_t k = 0; k < m_channels.size(); ++k) {
                SOggChannel& c = *m_channels[k];
                m_taken[k] = c.request;
                if (c.request != 0) {
                    c.request = 0;
                    c.startOffsetMs = static_cast<int>(c.startOffset * 1000.0f);
                }
            }
        }
        m_lock.Unlock();
        if (quit) break;
        if (!suspended) {
            int state = QAL_INITIAL;
            qalGetSourcei(m_source, QAL_SOURCE_STATE, &state);
            bool started = false;
            if (startRequest) {
                if (state == QAL_PLAYING) {
                    LogError("OggSyncThread already playing, ignoring new play request\n");
                    continue;
                }
                if (!StartPlaying()) continue;  // failed: the main thread deletes the group
                started = true;
            }
            if (stopRequest) {
                StopSource();
                // With no used slots, the stopped source is not mistaken below for one that ran
                // dry, and is not restarted.
                m_usedSlots = 0;
            }
            // The round that started the source has nothing processed yet;
            // its earlier state says nothing about this play.
            if (!started && (state == QAL_PLAYING || (state == QAL_STOPPED && m_usedSlots > 0))) {
                // A stopped source with used slots has run out of blocks, because a requested stop
                // sets the slot count to 0. A paused source does not come here, so the counter and
                // the layers stand still until it resumes.
                const int frames = m_framesPerBlock.load();
                int processed = 0;
                qalGetSourcei(m_source, QAL_BUFFERS_PROCESSED, &processed);
                for (int i = 0; i < processed; ++i) {
                    int name = 0;
                    qalSourceUnqueueBuffers(m_source, 1, &name);
                    // The new mark is stored only after mixing, since UpdateStreams needs the
                    // block's start in the counter: from 8192 a stereo block covers frames 8192 to
                    // 12287 and the mark becomes 12288.
                    const int64_t queuedFrames = m_frameCounter.load() + frames;
                    int16_t* mix = m_mix.data() + m_half * kBlockSamples;
                    std::fill(mix, mix + kBlockSamples, int16_t{0});
                    // Layers that have ended add nothing, so the group keeps queueing silence
                    // until it is stopped.
                    UpdateStreams(mix);
                    // A block has as many frames as samples only in mono, so the frame count tells
                    // the format.
                    qalBufferData(name, m_framesPerBlock.load() == kBlockSamples ? QAL_FORMAT_MONO16
                                                                                 : QAL_FORMAT_STEREO16,
                                  mix, kOggBlockBytes, m_rate.load());
                    m_half ^= 1;
                    m_frameCounter.store(queuedFrames);
                    m_queuedFrames.store(queuedFrames);
                    qalSourceQueueBuffers(m_source, 1, &name);
                }
                if (state == QAL_STOPPED) {
                    // A source that ran dry does not resume by itself when new buffers are queued.
                    qalSourcePlay(m_source);
                    m_underruns.fetch_add(1);
                }
            }
            if (pauseRequest && state == QAL_PLAYING) qalSourcePause(m_source);
            if (resumeRequest && state == QAL_PAUSED) qalSourcePlay(m_source);
        }
        // The clock counts microseconds. After 5300 of them the work took 5 ms and the thread
        // sleeps 11; a round of 16 ms or more goes straight on.
        const int64_t workMs = static_cast<int64_t>(static_cast<double>(Timing_Time() - start) * 0.001);
        if (workMs < kRoundMs) CThread::Sleep(static_cast<int>(kRoundMs - workMs));
    }
    // Runs before the thread ends, so by the time Quit frees the group the source is stopped and
    // the decoders are closed.
    StopSource();
    for (auto& cp : m_channels) {
        SOggChannel& c = *cp;
        if (c.playState != 0) c.Close();
        c.playState = 0;
        m_lock.Lock();
        c.blocksPlayed = 0;
        c.active = false;
        m_lock.Unlock();
    }
}

// ---------------------------------------------------------------------------
// The dispatcher's sync groups

COggAudio::COggAudio() = default;
// Defined here, where COggSyncThread is a complete type, as destroying the group pointers
// requires. Destroying a group also quits its thread.
COggAudio::~COggAudio() = default;

// Null both for an id out of range and for an empty slot; the other group operations rely on this
// to ignore invalid ids.
COggSyncThread* COggAudio::SyncGroup(int id)
{
    if (id < 0 || id >= static_cast<int>(m_syncGroups.size())) return nullptr;
    return m_syncGroups[static_cast<size_t>(id)].get();
}

int COggAudio::SyncGroupCount() const
{
    int n = 0;
    for (const auto& g : m_syncGroups) n += g != nullptr ? 1 : 0;
    return n;
}

// Takes the lowest free slot, so the id of a deleted group is handed out again and callers must
// drop ids they have deleted. Each group gets as many layers as a decoding thread has channels: 64
// channels over 4 threads give 16.
int COggAudio::Create_SyncThread(bool loop)
{
    if (m_threadCount <= 0) return -1;
    size_t id = 0;
    while (id < m_syncGroups.size() && m_syncGroups[id] != nullptr) ++id;
    // The table grows by eight empty slots, so the ninth group gets id 8 and the table then holds
    // 16.
    if (id == m_syncGroups.size()) m_syncGroups.resize(m_syncGroups.size() + 8);
    auto group = std::make_unique<COggSyncThread>();
    // A group whose thread did not start would never play: it is not kept
    // and the caller gets no id for it.
    if (!group->Create(static_cast<int>(id), m_channelCount / m_threadCount, loop)) return -1;
    m_syncGroups[id] = std::move(group);
    return static_cast<int>(id);
}

void COggAudio::Delete_SyncThread(int id)
{
    if (SyncGroup(id) == nullptr) return;
    m_syncGroups[static_cast<size_t>(id)].reset();  // quits the thread first
}

void COggAudio::StartSyncGroup(int id)
{
    if (COggSyncThread* g = SyncGroup(id)) g->StartSyncGroup();
}

void COggAudio::StopSyncGroup(int id)
{
    if (COggSyncThread* g = SyncGroup(id)) g->StopSyncGroup();
}

void COggAudio::PauseSyncGroup(int id)
{
    if (COggSyncThread* g = SyncGroup(id)) g->PauseSyncGroup();
}

void COggAudio::ResumeSyncGroup(int id)
{
    if (COggSyncThread* g = SyncGroup(id)) g->ResumeSyncGroup();
}

bool COggAudio::IsSyncGroupPlaying(int id)
{
    COggSyncThread* g = SyncGroup(id);
    return g != nullptr && g->IsPlaying();
}

double COggAudio::GetSyncGroupTrackPos(int id)
{
    COggSyncThread* g = SyncGroup(id);
    return g != nullptr ? g->TrackPos() : -1.0;
}

// Also carries gain changes to the threads: each tick publishes the sounds' gains, and the next
// round ramps towards them.
void COggAudio::TickSyncGroups()
{
    for (auto& g : m_syncGroups) {
        if (g == nullptr) continue;
        // A group whose layer could not be opened has stopped: it goes.
        if (g->Tick()) g.reset();
        else g->PublishGains();
    }
}

// A decoding channel counts only while it is active, whereas a sync group counts for as long as it
// holds the sound, even when stopped. The channel fields are read under their thread's lock
// because that thread changes them.
bool COggAudio::SoundInUse(const cAudio_Sound* sound)
{
    for (auto& t : m_threads) {
        if (!t->Created()) continue;
        t->Lock().Lock();
        bool used = false;
        for (int k = 0; k < t->Slots(); ++k) {
            const SOggChannel& c = t->Channel(k);
            used = used || (c.active && (c.sound == sound || c.requestedSound == sound));
        }
        t->Lock().Unlock();
        if (used) return true;
    }
    for (auto& g : m_syncGroups)
        if (g != nullptr && g->UsesSound(sound)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// The engine's sync-group operations

int Audio_CreateSyncGroup(bool loop)
{
    if (g_fNoAudio || !g_UseNewAudio) return -1;
    const int id = g_OggAudio.Create_SyncThread(loop);
    // Reads and clears the error left by the source and buffer calls of the creation. It is only
    // printed; the id is returned either way.
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, "Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int id)
{
    g_OggAudio.Delete_SyncThread(id);
}

// Returns -1 when the sound cannot be used. Layers are fed by an Ogg decoder, so only streamed or
// compressed sounds are accepted.
int Audio_PlayInSyncGroup(int group, int id)
{
    if (g_fNoAudio || !g_UseNewAudio) return -1;
    cAudio_Sound* sound = Audio_SoundToPlay(id);
    if (sound == nullptr) return -1;
    if (!sound->streamed && !sound->compressed) {
        dbg_csol->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!Audio_GroupLoadedToPlay(id, sound)) return -1;
    if (sound->streamed) Ogg_FindStreamPath(sound);
    // Channel -1 because the group chooses the slot. The loop argument does not decide whether the
    // layer repeats: after the first block the group decodes with its own loop setting.
    return g_OggAudio.Play_Sound(-1, sound, false, 0.0f, 1, group);
}

bool Audio_SyncGroupIsPlaying(int id)
{
    if (g_fNoAudio || !g_UseNewAudio) return false;
    return g_OggAudio.IsSyncGroupPlaying(id);
}

double Audio_SyncGroupGetTrackPos(int id)
{
    return g_OggAudio.GetSyncGroupTrackPos(id);
}

void Audio_SyncGroupDebug(int id)
{
    // Assigns the whole flag word and does not add to it: -1 clears it, and any other id leaves
    // exactly 32.
    GraphicsPerf::ms_DisplayFlags = id == -1 ? 0 : 32;
    g_OggAudio.DebugSyncGroup(id);
}
