// Audio groups: loading a group's file, preparing its sounds on the
// group's loader thread, the per-frame step that finishes loads (event 72)
// and unloads, and the group-wide stop and gain.
#include "audio/audio_groups.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "platform/os.h"
#include "config/options.h"
#include "config/run_config.h"
#include "config/save_paths.h"
#include "value/console.h"

CAudioGroupMan g_AudioGroups;

namespace {

constexpr int kAsyncAudioGroupEvent = 72;

// Indexed by load state, so the order has to follow the state values.
const char* const s_pszStates[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// The default starter, which runs the loader at low priority. AudioGroup_SetThreadStarter can put
// another in its place.
bool StartThread(CThread* thread, CThread::Function function, void* argument)
{
    return thread->Start(function, argument, CThread::eLow);
}

AudioGroupThreadStarter s_startThread = StartThread;

bool EngineOff()
{
    return g_fNoAudio || !g_UseNewAudio;
}

// A destroyed sound belongs to no group here, so its voices are not stopped with the group and do
// not hold back its unloading.
bool SoundOfGroup(const cAudio_Sound* s, int index)
{
    return s != nullptr && !s->destroyed && s->audioGroup == index;
}

}  // namespace

// ---------------------------------------------------------------------------
// CAudioGroup

CAudioGroup::~CAudioGroup()
{
    // The loader thread only touches this group: it must end before the
    // group does.
    if (m_thread != nullptr) m_thread->WaitForExit();
}

// The count acts as the limit, so InitSoundLists has to finish counting before it adds the first
// sound.
void CAudioGroup::AddSound(cAudio_Sound* sound)
{
    if (static_cast<int>(m_sounds.size()) < m_soundCount) m_sounds.push_back(sound);
}

void CAudioGroup::FreeBuffers()
{
    for (cAudio_Sound* s : m_sounds) s->FreeALBuffer();
}

// Runs on the loader thread. Only the index is passed on; Audio_PrepareGroup looks the group up
// again to report progress.
void* CAudioGroup::LoadThreadFunc(CThread* thread)
{
    const auto* group = static_cast<const CAudioGroup*>(thread->m_pArgument);
    Audio_PrepareGroup(group->m_index);
    return nullptr;
}

// The mutex and thread are made on the first load and reused by later ones. Until then the mutex
// is null, which the progress methods take as nothing to lock.
bool CAudioGroup::AsyncDecode()
{
    if (m_thread == nullptr) {
        m_mutex = std::make_unique<Mutex>("AudioGroupMutex");
        m_thread = std::make_unique<CThread>();
        m_thread->m_pMutex = m_mutex.get();
    }
    // The thread of the last load has ended (the group was loaded, which
    // needs its end); join it before the record is started again.
    m_thread->WaitForExit();
    return s_startThread(m_thread.get(), LoadThreadFunc, this);
}

// The state changes are logged here; setting the current state again does nothing and logs
// nothing.
void CAudioGroup::SetLoadState(int state)
{
    if (state == m_state) return;
    m_state = state;
    dbg_csol->Output("Audio group %d -> %s\n", m_index, s_pszStates[state & 3]);
}

// A loaded group answers 100 whatever the counter says, and one that is unloaded or unloading
// answers 0. During a load the lock is needed because the loader thread writes the value.
int CAudioGroup::GetLoadProgress()
{
    if (m_state == kLoaded) return 100;
    if (m_state != kLoading || m_mutex == nullptr) return 0;
    m_mutex->Lock();
    const int progress = m_progress;
    m_mutex->Unlock();
    return progress;
}

void CAudioGroup::IncLoadCount()
{
    // The counter is changed outside the lock, which covers only m_progress, the value that
    // GetLoadProgress reads.
    ++m_soundsPrepared;
    if (m_mutex == nullptr) return;
    m_mutex->Lock();
    // Whole percent, rounded down: 3 of 8 sounds give 37. An empty group counts as finished, which
    // also avoids dividing by zero.
    m_progress = m_soundCount > 0 ? m_soundsPrepared * 100 / m_soundCount : 100;
    m_mutex->Unlock();
}

// Has to run before the loader starts, because the counter is reset outside the lock.
void CAudioGroup::ResetProgress()
{
    m_soundsPrepared = 0;
    if (m_mutex == nullptr) return;
    m_mutex->Lock();
    m_progress = 0;
    m_mutex->Unlock();
}

// ---------------------------------------------------------------------------
// CAudioGroupMan

void CAudioGroupMan::CreateGroups(int n)
{
    // Dropping the old groups waits for any loader thread still running, through their destructor.
    Finalise();
    for (int i = 0; i < n; ++i) m_groups.push_back(std::make_unique<CAudioGroup>(i));
}

void CAudioGroupMan::Finalise()
{
    m_groups.clear();
}

// An index without a group gives a placeholder text, but a group that has no name gives null, so
// callers must be ready for both.
const char* CAudioGroupMan::GetGroupName(int index)
{
    CAudioGroup* g = GetGroup(index);
    if (g == nullptr) return "<undefined>";
    return g->m_hasName ? g->m_name.c_str() : nullptr;
}

CAudioGroup* CAudioGroupMan::GetGroup(int index)
{
    if (index < 0 || index >= Count()) return nullptr;
    return m_groups[static_cast<size_t>(index)].get();
}

// Two passes, since AddSound turns away anything beyond the count made by the first. The lists
// hold plain pointers into g_AudioSounds and have to be rebuilt when that table's sounds are
// replaced. A sound whose group index is out of range joins no list.
void CAudioGroupMan::InitSoundLists()
{
    if (m_groups.empty()) return;
    for (auto& g : m_groups) {
        g->m_soundCount = 0;
        g->m_sounds.clear();
    }
    for (auto& s : g_AudioSounds)
        if (s != nullptr && s->audioGroup >= 0 && s->audioGroup < Count()) ++GetGroup(s->audioGroup)->m_soundCount;
    for (auto& s : g_AudioSounds)
        if (s != nullptr && s->audioGroup >= 0 && s->audioGroup < Count()) GetGroup(s->audioGroup)->AddSound(s.get());
}

bool CAudioGroupMan::LoadGroup(int index)
{
    // Group 0 counts as always loaded and has no file to read here. A group without sounds, or in
    // any state but unloaded, is refused too.
    CAudioGroup* g = index > 0 ? GetGroup(index) : nullptr;
    if (g == nullptr || g->m_soundCount == 0 || g->m_state != CAudioGroup::kUnloaded) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", index);
    std::vector<uint8_t> image;
    std::string reason;
    switch (platform::ReadWholeFile(std::string(sysGetFilePrePend()) + name, kMaxAudioGroupFileBytes, &image,
                                    &reason)) {
    case platform::FileRead::Ok:
        break;
    case platform::FileRead::CannotOpen:
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    case platform::FileRead::CannotRead:
        std::fprintf(stderr, "Audio group file %s could not be read, not loaded\n", name);
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    case platform::FileRead::TooBig:
        std::fprintf(stderr, "Audio group file %s is larger than %llu bytes, not loaded\n", name,
                     static_cast<unsigned long long>(kMaxAudioGroupFileBytes));
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    }
    uint32_t chunkLength = 0;
    // The chunk's name is at byte 8, its length at 12 and its body at 16. The length is copied out
    // because the bytes need not be aligned for a 32-bit read.
    if (image.size() >= 16) std::memcpy(&chunkLength, image.data() + 12, 4);
    // The size test comes first so that the subtraction at the end cannot wrap. A file of 1000
    // bytes allows a chunk of at most 984.
    if (image.size() < 16 || std::memcmp(image.data() + 8, "AUDO", 4) != 0 || chunkLength == 0 ||
        chunkLength > image.size() - 16) {
        dbg_csol->Output("Format error loading %s\n", name);
        return false;
    }
    // Moved into the group before the sounds are wired, because they point into these bytes and
    // need them until the group is unloaded.
    g->m_image = std::move(image);
    g->SetLoadState(CAudioGroup::kLoading);
    g->ResetProgress();
    if (!Audio_WAVs(g->m_image.data() + 16, chunkLength, g->m_image.data(), index) || !g->AsyncDecode()) {
        // Nothing will finish this load: the group goes back to unloaded
        // and the caller hears that the load did not start.
        dbg_csol->Output("Failed to load %s\n", name);
        // The sounds let go of their pointers before the image they point into is cleared.
        for (cAudio_Sound* s : g->m_sounds) s->data = nullptr;
        g->m_image.clear();
        g->SetLoadState(CAudioGroup::kUnloaded);
        return false;
    }
    return true;
}

// Only begins the unload. The voices are asked to stop without being cut off, so the buffers and
// the image have to stay until Update finds none of them active. A group that is still loading is
// refused.
bool CAudioGroupMan::UnloadGroup(int index)
{
    CAudioGroup* g = index > 0 ? GetGroup(index) : nullptr;
    if (g == nullptr || g->m_state != CAudioGroup::kLoaded) return false;
    g->SetLoadState(CAudioGroup::kUnloading);
    Audio_StopAllGroup(index);
    return true;
}

bool CAudioGroupMan::IsGroupLoaded(int index)
{
    if (index == 0) return true;
    const CAudioGroup* g = GetGroup(index);
    return g != nullptr && g->m_state == CAudioGroup::kLoaded;
}

int CAudioGroupMan::GetLoadProgress(int index)
{
    if (index == 0) return 100;
    CAudioGroup* g = GetGroup(index);
    return g != nullptr ? g->GetLoadProgress() : 0;
}

// Finishes what LoadGroup and UnloadGroup began, by polling once per call: a loading group becomes
// loaded when its thread has ended, and an unloading one is released when its last voice has
// stopped. Group 0 is skipped, as it takes part in neither.
void CAudioGroupMan::Update()
{
    if (Count() < 2) return;
    for (int i = 1; i < Count(); ++i) {
        CAudioGroup* g = GetGroup(i);
        if (g->m_state == CAudioGroup::kLoading && g->m_thread != nullptr && !g->m_thread->m_bRunning.load()) {
            // Reclaim the finished thread at once so its record is idle for
            // the next load.
            g->m_thread->WaitForExit();
            g->SetLoadState(CAudioGroup::kLoaded);
            // Created after the state is set, so the group already counts as loaded when the event
            // is queued.
            const int map = CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", static_cast<double>(i), nullptr);
            CreateAsynEventWithDSMap(map, kAsyncAudioGroupEvent);
        } else if (g->m_state == CAudioGroup::kUnloading && Audio_AllGroupSoundsStopped(i)) {
            // Reached only with no active voice left on the group's sounds. The buffers go first,
            // then the pointers into the image, then the image itself.
            g->FreeBuffers();
            for (cAudio_Sound* s : g->m_sounds) {
                s->data = nullptr;
                s->dataSize = 0;
                s->compressedData = nullptr;
                s->compressedLength = 0;
            }
            g->m_image.clear();
            // Clearing a vector keeps its memory; this asks for it to be given back.
            g->m_image.shrink_to_fit();
            g->SetLoadState(CAudioGroup::kUnloaded);
        }
    }
}

// ---------------------------------------------------------------------------
// Group-wide sound operations

void Audio_PrepareGroup(int index)
{
    // For a group with its own file this runs on the loader thread and walks the whole sound
    // table, so the table must not be resized during a load. Counting each non-null sound of the
    // group matches the count in InitSoundLists, which lets progress reach 100.
    CAudioGroup* g = g_AudioGroups.GetGroup(index);
    for (auto& s : g_AudioSounds) {
        if (s == nullptr || s->audioGroup != index) continue;
        s->Prepare(index);
        if (g != nullptr) g->IncLoadCount();
    }
}

void Audio_StopAllGroup(int index)
{
    if (EngineOff()) return;
    for (auto& v : g_AudioVoices) {
        // Voices already counting down to their stop are left to finish it.
        if (!v->active || v->stopCountdown != 0) continue;
        if (SoundOfGroup(Audio_GetSound(v->soundId), index)) Audio_StopSoundNoise(v.get(), false);
    }
}

// Voices that are still counting down count as playing here, unlike in Audio_StopAllGroup: while
// active they may still need the group's data.
bool Audio_AllGroupSoundsStopped(int index)
{
    for (auto& v : g_AudioVoices)
        if (v->active && SoundOfGroup(Audio_GetSound(v->soundId), index)) return false;
    return true;
}

void Audio_SetGainGroup(int index, float gain, int milliseconds)
{
    // Checked once here, so a bad value prints one line instead of one for each sound in the
    // group.
    if (!Audio_FiniteOrRefused(gain, "audio_group_set_gain", "gain")) return;
    // The table index doubles as the sound id, so each sound gets the same clamping and fade as a
    // direct Audio_SoundGain call.
    for (size_t i = 0; i < g_AudioSounds.size(); ++i)
        if (g_AudioSounds[i] != nullptr && g_AudioSounds[i]->audioGroup == index)
            Audio_SoundGain(static_cast<int>(i), gain, milliseconds);
}

void AudioGroup_SetThreadStarter(AudioGroupThreadStarter starter)
{
    // Null restores the default starter.
    s_startThread = starter != nullptr ? starter : StartThread;
}

bool AudioGroup_IsLoaded(int group)
{
    return g_AudioGroups.IsGroupLoaded(group);
}
