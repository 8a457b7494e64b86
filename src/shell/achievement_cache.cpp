/*
 * Queues reports in a list, mirrors that list in a save file, and hands the head report to the
 * installed back end, one at a time. CacheAchievement loads earlier reports if the list is empty,
 * appends the new one and rewrites the whole file. UpdateAchievementCache then posts the head and
 * waits until Threaded_UpdateComsState brings the outcome: a posted report is removed, a failed
 * one moves to the end and a pause follows. A report being posted stays in the list and the file,
 * so an interrupted post is not lost.
 */
#include "shell/achievement_cache.h"

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>

#include "data/load_save.h"
#include "value/memory_manager.h"

namespace {

std::list<AchievementRecord> g_Cache;
// Set when the list changes and cleared once a flush succeeds; a failed write leaves it set.
bool g_CacheDirty = false;
bool g_OnlineSystemAvailable = false;
std::atomic<int> g_ComsState{COMS_IDLE};
int g_SleepCount = 0;
// True while the head record is the one being posted.
bool g_ComsHeadTaken = false;
// Recursive, because the back end is called with the lock held and may call AchievementCache_Clear
// on the same thread.
std::recursive_mutex g_ComsMutex;

int DefaultPostAchievement(int, const char*, float) { return 0; }
int DefaultPostHiScore(int, const char*, int32_t) { return 0; }
const AchievementBackEnd kDefaultBackEnd = {DefaultPostAchievement, DefaultPostHiScore};
const AchievementBackEnd* g_BackEnd = &kDefaultBackEnd;

// The desktop's player id; there is always one here.
const char* Achievement_PlayerID() { return "player"; }

// Lowest byte first whatever the host's order: 0x01020304 is written as 04 03 02 01.
void WriteUInt32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t ReadUInt32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Changes memory only; the caller flushes. A full list is left as it was, and a null name is
// stored as an empty one.
bool Append(int kind, const char* name, uint32_t value)
{
    if (static_cast<int>(g_Cache.size()) >= kAchievementCacheMax) return false;
    g_Cache.push_back({kind, name != nullptr ? name : "", value});
    g_CacheDirty = true;
    return true;
}

void RemoveHead()
{
    if (!g_Cache.empty()) g_Cache.pop_front();
    g_CacheDirty = true;
}

}  // namespace

void Achievement_SetBackEnd(const AchievementBackEnd* backEnd)
{
    g_BackEnd = backEnd != nullptr ? backEnd : &kDefaultBackEnd;
}

std::string AchievementCache_FileName()
{
    const char* player = Achievement_PlayerID();
    if (player == nullptr) return "";
    return std::string(player) + "achievementcache.dat";
}

void AchievementCache_Clear()
{
    std::lock_guard<std::recursive_mutex> lock(g_ComsMutex);
    g_Cache.clear();
    g_CacheDirty = false;
    g_ComsState = COMS_IDLE;
    g_SleepCount = 0;
    g_ComsHeadTaken = false;
}

void UpdateCache()
{
    const std::string file = AchievementCache_FileName();
    // Loading into a list that already has reports would add the stored ones a second time.
    if (!g_Cache.empty() || file.empty()) return;
    // No file yet is the usual first run, not an error to report.
    if (!LoadSave::SaveFileExists(file.c_str())) return;
    int length = 0;
    uint8_t* data = LoadSave::ReadSaveFile(file.c_str(), &length);
    if (data == nullptr) return;
    // A record cut short at the end of the file is dropped; nothing is read
    // beyond the file's end.
    int pos = 0;
    // A record is a 4-byte kind, the name with its terminating zero, and a 4-byte value. The test
    // leaves at least one byte for the name search.
    while (pos + 4 < length) {
        const uint32_t kind = ReadUInt32(data + pos);
        const uint8_t* name = data + pos + 4;
        const void* nul = std::memchr(name, 0, static_cast<size_t>(length - pos - 4));
        if (nul == nullptr) break;
        const int nameLength = static_cast<int>(static_cast<const uint8_t*>(nul) - name);
        if (pos + 4 + nameLength + 1 + 4 > length) break;
        const uint32_t value = ReadUInt32(name + nameLength + 1);
        Append(static_cast<int>(kind), reinterpret_cast<const char*>(name), value);
        // 4 + 1 + 4 bytes surround the name, so a record named "abc" takes 12.
        pos += nameLength + 9;
    }
    MemoryManager::Free(data);
    // Append marks the list dirty, so a load that found records rewrites the file, which also
    // removes a cut-off tail.
    if (g_CacheDirty) FlushAchievementCache();
}

void FlushAchievementCache()
{
    const std::string file = AchievementCache_FileName();
    if (!file.empty()) {
        std::vector<uint8_t> image;
        for (const AchievementRecord& r : g_Cache) {
            WriteUInt32(image, static_cast<uint32_t>(r.kind));
            image.insert(image.end(), r.name.begin(), r.name.end());
            image.push_back(0);
            WriteUInt32(image, r.value);
        }
        // An empty list empties an existing file, so reports already taken
        // do not come back at the next start.
        const bool write = !image.empty() || LoadSave::SaveFileExists(file.c_str());
        if (write && !LoadSave::WriteFile(file.c_str(), image.data(), static_cast<int>(image.size()))) return;
    }
    g_CacheDirty = false;
}

bool AddAchievementCacheBlock(int kind, const char* name, uint32_t value)
{
    // True means the report is in the list; a failed write shows only in g_CacheDirty.
    if (!Append(kind, name, value)) return false;
    FlushAchievementCache();
    return true;
}

bool CacheAchievement(int kind, const char* name, uint32_t value)
{
    // Must come before the append: the flush rewrites the whole file, and reports from an earlier
    // run would be overwritten if they had not been loaded.
    UpdateCache();
    return AddAchievementCacheBlock(kind, name, value);
}

std::vector<AchievementRecord> AchievementCache_Records() { return {g_Cache.begin(), g_Cache.end()}; }
int AchievementCache_Count() { return static_cast<int>(g_Cache.size()); }

void Set_AchievementSystem(bool available) { g_OnlineSystemAvailable = available; }
bool Get_AchievementSystem() { return g_OnlineSystemAvailable; }
void Threaded_UpdateComsState(int state) { g_ComsState = state; }
int AchievementCache_State() { return g_ComsState; }

void UpdateAchievementCache()
{
    // With an empty list nothing below runs, so a retry wait stands still too.
    if (!g_OnlineSystemAvailable || g_Cache.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(g_ComsMutex);
    switch (g_ComsState.load()) {
    case COMS_IDLE: {
        // A copy, so the name passed to the back end stays valid even if the list is cleared
        // during the call.
        const AchievementRecord head = g_Cache.front();
        g_ComsHeadTaken = true;
        // Set before the call, so that an outcome reported from inside it is not overwritten. The
        // call's return value is not used.
        g_ComsState = COMS_POSTING;
        if (head.kind == kCacheAchievement || head.kind == kCacheAchievementAlt) {
            float progress;
            // Reinterprets the stored bits rather than converting the number: 0x3F800000 becomes
            // 1.0.
            std::memcpy(&progress, &head.value, sizeof progress);
            g_BackEnd->postAchievement(head.kind, head.name.c_str(), progress);
        } else if (head.kind == kCacheScore) {
            g_BackEnd->postHiScore(kCacheScore, head.name.c_str(), static_cast<int32_t>(head.value));
        } else {
            // A kind no service knows is dropped.
            RemoveHead();
            g_ComsHeadTaken = false;
            FlushAchievementCache();
            g_SleepCount = kAchievementRetrySteps;
            g_ComsState = COMS_WAITING;
        }
        break;
    }
    case COMS_POSTING: break;
    case COMS_POSTED:
        // AchievementCache_Clear resets the flag, so an outcome arriving after it cannot remove a
        // report that was never posted.
        if (g_ComsHeadTaken) RemoveHead();
        g_ComsHeadTaken = false;
        FlushAchievementCache();
        g_ComsState = COMS_IDLE;
        break;
    case COMS_FAILED:
        g_SleepCount = kAchievementRetrySteps;
        g_ComsState = COMS_WAITING;
        // The failed report goes behind every other one.
        if (g_ComsHeadTaken) g_Cache.splice(g_Cache.end(), g_Cache, g_Cache.begin());
        g_ComsHeadTaken = false;
        g_CacheDirty = true;
        FlushAchievementCache();
        break;
    case COMS_WAITING:
        // After a failure 600 steps count down to zero, the next one returns to idle, and the one
        // after that posts again.
        if (g_SleepCount > 0)
            --g_SleepCount;
        else
            g_ComsState = COMS_IDLE;
        break;
    default: break;
    }
}
