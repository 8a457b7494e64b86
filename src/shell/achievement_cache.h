#pragma once
// The persistent achievement cache: reports (scores and achievement
// progress) kept in the save area until the online service takes them, and
// the per-step machine that posts them one at a time. The list and the file
// live on the main thread; the posting state may be moved by a back end's
// completion report from another thread.
#include <cstdint>
#include <string>
#include <vector>

// Record kinds: 1 a score, 2 and 3 achievement progress.
constexpr int kCacheScore = 1;
constexpr int kCacheAchievement = 2;
constexpr int kCacheAchievementAlt = 3;
// The cache keeps at most this many reports; later ones are dropped.
constexpr int kAchievementCacheMax = 2048;
// Steps to wait after a failed post before the next one.
constexpr int kAchievementRetrySteps = 600;

struct AchievementRecord {
    int kind;
    std::string name;
    uint32_t value;  // float bits for progress, a signed integer for scores
};

// The posting states.
enum eComsState { COMS_IDLE = 0, COMS_POSTING = 1, COMS_POSTED = 2, COMS_FAILED = 3, COMS_WAITING = 4 };

// The back end's posting operations; the desktop has no service, so by
// default they post nothing and answer 0. A back end (or a test) installs its
// own; it reports the outcome later through Threaded_UpdateComsState.
struct AchievementBackEnd {
    int (*postAchievement)(int kind, const char* name, float value);
    int (*postHiScore)(int kind, const char* name, int32_t value);
};
void Achievement_SetBackEnd(const AchievementBackEnd* backEnd);  // null restores the default

// The cache file's name in the save area, "" when there is no player.
std::string AchievementCache_FileName();

// Empties the list in memory (start-up) without touching the file.
void AchievementCache_Clear();
// Loads the file when the list is empty.
void UpdateCache();
// Writes the list to the file; an empty list leaves an empty file.
void FlushAchievementCache();
// Appends a report and writes the file; false when the cache is full.
bool AddAchievementCacheBlock(int kind, const char* name, uint32_t value);
bool CacheAchievement(int kind, const char* name, uint32_t value);
// The reports in list order.
std::vector<AchievementRecord> AchievementCache_Records();
int AchievementCache_Count();

void Set_AchievementSystem(bool available);
bool Get_AchievementSystem();
void Threaded_UpdateComsState(int state);
int AchievementCache_State();
// One step of the posting machine.
void UpdateAchievementCache();
