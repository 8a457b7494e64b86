#pragma once
// Sync groups: several compressed or streamed sounds (the layers of one
// piece of music) decoded by one thread of the group and mixed sample by
// sample into one 16-bit block per step, played through one mixer source
// of the group's own, so that the layers can never drift apart. Each layer
// follows its sound's gain with a linear ramp across a block; a silent
// layer is not decoded and rejoins at the group's position when it becomes
// audible again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/ogg_audio.h"
#include "platform/mutex.h"
#include "platform/thread.h"

struct cAudio_Sound;

// Frames of one block when the first layer has `channels` channels.
inline int OggSync_FramesPerBlock(int channels)
{
    return kOggBlockBytes / (2 * (channels > 0 ? channels : 1));
}

// Adds n samples into mix with a gain ramp from g0 towards g1: sample k
// is scaled by g0 + (g1 - g0) * k / n, the sum truncated and held within
// -32767..32767.
void OggSync_MixData(int16_t* mix, const int16_t* samples, int n, float g0, float g1);

class COggSyncThread {
public:
    COggSyncThread() : m_lock("OggMutex") {}
    ~COggSyncThread();
    COggSyncThread(const COggSyncThread&) = delete;
    COggSyncThread& operator=(const COggSyncThread&) = delete;

    // Makes `slots` layer slots, the group's source and buffers, and starts
    // the thread; false (with a line, everything released) when the
    // thread could not start.
    bool Create(int id, int slots, bool loop);
    // Takes the next slot for the sound; the slot number (at or beyond the
    // capacity: a line and nothing added).
    int Play_Sound(cAudio_Sound* sound, bool loop, float seconds, uint32_t mask);
    void StartSyncGroup();
    void StopSyncGroup();
    void PauseSyncGroup();
    void ResumeSyncGroup();
    bool IsPlaying();
    // Seconds played of the group; the rate is the first layer's.
    double TrackPos();
    // Prints a pending error; true when the group failed and must go.
    bool Tick();
    void Quit();
    void Suspend();
    void LogError(const char* format, ...);
    // Whether a slot refers to the sound (a stream may not be released
    // while it does).
    bool UsesSound(const cAudio_Sound* sound);
    // Main thread: hands the layers' sound gains to the thread, which
    // reads them once a round (the main thread fades them).
    void PublishGains();
    // Draws the group's lines of the sync-group overlay (ogg_sync_debug_draw.cpp).
    void DrawDebug(int id, int groupCount);
    int SoundsAdded() const { return m_soundsAdded; }
    int Underruns() const { return m_underruns.load(); }
    int Source() const { return m_source; }

private:
    static void* ThreadFunc(CThread* thread);
    void Run();
    bool StartPlaying();
    void StopSource();
    void UpdateStreams(int16_t* mix);
    SOggBlock DecodeLayer(SOggChannel& c, bool loop);
    void EndLayer(SOggChannel& c);
    void CleanUp();

    std::string m_error;  // under m_lock
    bool m_errorPending = false;
    bool m_failed = false;
    bool m_quit = false;
    bool m_created = false;
    std::vector<std::unique_ptr<SOggChannel>> m_channels;
    std::vector<float> m_lastGain;         // per slot: the gain of its last mixed block
    std::vector<int64_t> m_totalSamples;  // per slot: the layer's length in frames
    std::vector<float> m_gain;       // per slot, under m_lock: its sound's gain
    std::vector<float> m_roundGain;  // group thread: m_gain as the round began
    std::vector<uint8_t> m_taken;
    int m_capacity = 0;
    int m_soundsAdded = 0;
    int m_groupId = -1;
    int m_usedSlots = 0;  // group thread
    std::atomic<int64_t> m_queuedFrames{0};
    std::atomic<int64_t> m_frameCounter{0};
    std::atomic<int> m_underruns{0};
    std::atomic<int> m_rate{0};
    std::atomic<int> m_framesPerBlock{OggSync_FramesPerBlock(1)};
    Mutex m_lock;
    Mutex m_termLock{"TermMutex"};
    CThread m_thread;
    std::atomic<bool> m_suspended{false};
    // Requests of the group, under m_lock.
    bool m_startRequest = false;
    bool m_stopRequest = false;
    bool m_pauseRequest = false;
    bool m_resumeRequest = false;
    bool m_loop = false;
    bool m_playing = false;
    std::vector<int16_t> m_mix;  // two halves of kOggBlockBytes / 2 samples
    int m_buffers[2] = {0, 0};
    int m_source = 0;
    int m_half = 0;
};

// The function that starts a group's thread; tests replace it to see a
// start that fails.
extern bool (*g_OggSyncStartThread)(CThread& thread, CThread::Function function, void* argument);
