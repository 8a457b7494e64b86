#pragma once
// Audio groups: group 0's sounds lie in the game data file and are always
// loaded; every other group's data lies in "audiogroup<n>.dat" beside it and
// is loaded (prepared on a loader thread, finished by the next frame with
// the asynchronous event 72) and unloaded by the game. Main thread only,
// apart from the loader thread's preparation and progress.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread.h"

struct cAudio_Sound;

// The largest group file that is read: its 16-byte header and the longest
// chunk a 32-bit length can give. Nothing past that could be reached by any
// entry, so a larger file is refused before it is read.
constexpr uint64_t kMaxAudioGroupFileBytes = 16 + uint64_t{UINT32_MAX};

class CAudioGroup {
public:
    enum State { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };

    explicit CAudioGroup(int index) : m_index(index) {}
    ~CAudioGroup();
    CAudioGroup(const CAudioGroup&) = delete;
    CAudioGroup& operator=(const CAudioGroup&) = delete;

    void SetName(const char* text) { m_name = text != nullptr ? text : ""; m_hasName = text != nullptr; }
    void AddSound(cAudio_Sound* sound);
    void FreeBuffers();
    // Starts the loader thread; false when it could not start.
    bool AsyncDecode();
    void SetLoadState(int state);
    int GetLoadProgress();
    void IncLoadCount();
    // Progress 0 for a new load.
    void ResetProgress();

    int m_state = kUnloaded;
    int m_index;
    int m_soundCount = 0;
    int m_soundsPrepared = 0;
    std::vector<uint8_t> m_image;  // the loaded group file
    std::string m_name;
    bool m_hasName = false;
    std::vector<cAudio_Sound*> m_sounds;
    std::unique_ptr<CThread> m_thread;

private:
    static void* LoadThreadFunc(CThread* thread);
    std::unique_ptr<Mutex> m_mutex;  // guards m_progress while the thread runs
    int m_progress = 0;
};

class CAudioGroupMan {
public:
    void CreateGroups(int n);
    void Finalise();
    const char* GetGroupName(int index);
    CAudioGroup* GetGroup(int index);
    void InitSoundLists();
    bool LoadGroup(int index);
    bool UnloadGroup(int index);
    bool IsGroupLoaded(int index);
    int GetLoadProgress(int index);
    void Update();
    int Count() const { return static_cast<int>(m_groups.size()); }

private:
    std::vector<std::unique_ptr<CAudioGroup>> m_groups;
};

extern CAudioGroupMan g_AudioGroups;

// How a loader thread is started (CThread::Start unless a test hands in a
// starter that fails, to show what a failed start does).
using AudioGroupThreadStarter = bool (*)(CThread* thread, CThread::Function function, void* argument);
void AudioGroup_SetThreadStarter(AudioGroupThreadStarter starter);
