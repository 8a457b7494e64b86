#pragma once
// Ogg Vorbis playback: four decoding threads feed the mixer sources of the
// voices that play compressed (in memory) or streamed (from a file) sounds
// with 16 KB blocks of 16-bit PCM, two blocks per source in flight. The
// main thread only posts requests (play, stop, seek, pause bit) and reads
// back whether a channel is still active. Source (channel) c belongs to
// thread c % 4, at slot c / 4.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "platform/files.h"
#include "platform/mutex.h"
#include "platform/thread.h"

struct cAudio_Sound;
struct CNoise;
class COggSyncThread;

constexpr int kOggBlockBytes = 16384;

// Request bits of a channel.
constexpr uint8_t kOggPlay = 1;
constexpr uint8_t kOggLoop = 2;
constexpr uint8_t kOggPaused = 4;
constexpr uint8_t kOggStop = 8;
constexpr uint8_t kOggSeek = 16;

// One decoding slot: a decoder over the current sound, two audio buffers
// over the two halves of its decode memory, and the source it feeds.
struct SOggChannel {
    OggVorbis_File decoder{};
    bool decoderOpen = false;
    int rate = 0;
    int channels = 1;
    std::unique_ptr<uint8_t[]> memory;  // two halves of kOggBlockBytes
    int half = 0;
    int buffers[2] = {0, 0};
    int source = 0;
    int channelNumber = -1;
    cAudio_Sound* sound = nullptr;  // the sound being decoded (decoding thread)
    int64_t readPosition = 0;       // of the in-memory callbacks
    platform::File stream;          // the file of a streamed sound
    int playState = 0;              // 0 idle, 1 once, 2 looped, 3 draining
    bool buffersMade = false;
    // Shared with the main thread, under the thread's request lock.
    bool active = false;
    uint8_t request = 0;
    cAudio_Sound* requestedSound = nullptr;
    uint32_t listenerMask = 1;
    int blocksPlayed = 0;
    float startOffset = 0.0f;
    // Taken from the request by the decoding thread.
    int startOffsetMs = 0;

    SOggChannel() = default;
    SOggChannel(const SOggChannel&) = delete;
    SOggChannel& operator=(const SOggChannel&) = delete;
    ~SOggChannel();
    void Init(int sourceName, int number);
    // Closes the decoder (and its file).
    void Close();
};

class COggThread {
public:
    COggThread() : m_lock("OggMutex") {}
    ~COggThread();
    COggThread(const COggThread&) = delete;
    COggThread& operator=(const COggThread&) = delete;

    // Makes the slots (channel index + threadCount * k) and starts the
    // thread; false (with a line) when it could not start.
    bool Create(int threadIndex, int threadCount, int slots, const std::vector<int>& sources);
    void Play_Sound(int slot, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask);
    void Stop_Sound(int slot);
    void Seek_Sound(int slot, float seconds);
    void PauseResume_Sound(int slot, bool pause);
    void Quit();
    // Main thread: prints the errors the thread collected.
    void Tick();
    void LogError(const char* format, ...);
    bool Created() const { return m_created; }
    int Slots() const { return static_cast<int>(m_channels.size()); }
    SOggChannel& Channel(int slot) { return *m_channels[static_cast<size_t>(slot)]; }
    Mutex& Lock() { return m_lock; }
    // Waits until the thread has seen the suspend request.
    void Suspend();

private:
    static void* ThreadFunc(CThread* thread);
    void Run();
    void CleanUp();

    std::string m_error;  // under m_lock
    bool m_errorPending = false;
    bool m_quit = false;  // under m_lock
    bool m_created = false;
    std::vector<std::unique_ptr<SOggChannel>> m_channels;
    std::vector<uint8_t> m_taken;
    int m_threadIndex = -1;
    Mutex m_lock;
    Mutex m_termLock{"TermMutex"};
    CThread m_thread;
    std::atomic<bool> m_suspended{false};
};

class COggAudio {
public:
    COggAudio();
    ~COggAudio();
    COggAudio(const COggAudio&) = delete;
    COggAudio& operator=(const COggAudio&) = delete;
    // Threads over the first `channels` sources (rounded down to a multiple
    // of the thread count); none is started until a channel is asked for.
    void Init(int threads, int channels, const std::vector<int>& sources);
    // The slot of the play request, or -1 when nothing can start.
    int Play_Sound(int channel, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask, int syncGroup);
    void Stop_Sound(int channel);
    void Seek_Sound(int channel, float seconds);
    void Pause_Sound(int channel);
    void Resume_Sound(int channel);
    // The thread of a channel (started on first use; null when it could not
    // be) and the channel's slot on it.
    COggThread* GetThreadForChannel(int channel, int* slot);
    // Whether a channel still plays (or has a play request pending).
    bool ChannelActive(int channel);
    // Blocks played and start offset of a channel; false when its thread
    // is not running.
    bool ChannelPosition(int channel, int* blocksPlayed, float* startOffset);
    void Quit();
    void Suspend();
    void Unsuspend();
    // Main thread, once a frame: prints thread errors and frees the voices
    // whose channel ended.
    void Tick(std::vector<std::unique_ptr<CNoise>>& voices);
    int ThreadCount() const { return m_threadCount; }
    COggThread* Thread(int t) { return m_threads[static_cast<size_t>(t)].get(); }
    int ChannelCount() const { return m_channelCount; }

    // Sync groups (ogg_sync.cpp). An id is valid when its slot holds a
    // group; operations on an invalid id do nothing.
    // The new group's id; -1 when its thread could not start (the group is
    // not kept) or the engine has no decoding threads.
    int Create_SyncThread(bool loop);
    void Delete_SyncThread(int id);
    COggSyncThread* SyncGroup(int id);
    void StartSyncGroup(int id);
    void StopSyncGroup(int id);
    void PauseSyncGroup(int id);
    void ResumeSyncGroup(int id);
    bool IsSyncGroupPlaying(int id);
    // Seconds; -1 for an invalid id.
    double GetSyncGroupTrackPos(int id);
    void DebugSyncGroup(int id) { m_debugSyncGroup = id; }
    int DebugSyncGroupId() const { return m_debugSyncGroup; }
    // The sync-group overlay of the debug sync group (ogg_sync_debug_draw.cpp).
    void SyncDrawDebug();
    int SyncGroupCount() const;
    // Whether a decoding channel or a sync group still plays (or holds) the
    // sound.
    bool SoundInUse(const cAudio_Sound* sound);

private:
    void TickSyncGroups();
    std::vector<std::unique_ptr<COggSyncThread>> m_syncGroups;
    int m_debugSyncGroup = -1;
    std::vector<std::unique_ptr<COggThread>> m_threads;
    std::vector<int> m_sources;
    int m_threadCount = 0;
    int m_channelCount = 0;
};

extern COggAudio g_OggAudio;
extern std::atomic<bool> g_bOggSuspendRequest;

// The overlay's sync-group panel: g_OggAudio.SyncDrawDebug().
void OggAudioSyncDrawDebug();

// Reads rate, channels, total samples and length of an Ogg sound.
void Ogg_CalcSoundInfo(cAudio_Sound* sound);
// Decodes a whole in-memory Ogg sound into a new audio buffer; 0 on failure.
int Ogg_DecompressOgg(cAudio_Sound* sound);
// Opens a channel's decoder over the sound (its file, or its bytes in
// memory) and reads rate and channels; false when it cannot be opened.
bool Ogg_OpenDecoder(SOggChannel& c, cAudio_Sound* sound);
// Posts a play request on a channel (the caller holds its thread's request
// lock): from `seconds` when above 0, looped or once, heard by the
// listeners of `mask`.
void Ogg_RequestPlay(SOggChannel& c, cAudio_Sound* sound, bool loop, float seconds, uint32_t mask);
// Decodes a channel's next block of 16-bit PCM into the current half of its
// decode memory and flips the half; at the end of the stream it starts over
// when `loop`. `bytes` is 0 when there was no data; `failed` names the
// decoder call that stopped it (with its `code`) for the thread's error log.
struct SOggBlock {
    const uint8_t* data = nullptr;
    int bytes = 0;
    const char* failed = nullptr;
    int code = 0;
};
SOggBlock Ogg_DecodeBlock(SOggChannel& c, bool loop);
// Adds a line to a decoding thread's error text (kept under 2 KB), which
// the main thread prints at its next tick.
void Ogg_AddError(Mutex& lock, std::string& error, bool& pending, const char* format, va_list args);
// Fills a streamed sound's path from the bundle when it is not yet known;
// false when its file is not there.
bool Ogg_FindStreamPath(cAudio_Sound* sound);
