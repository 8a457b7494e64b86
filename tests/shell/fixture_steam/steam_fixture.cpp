// A stand-in for the service's client library, built by the tests: it
// exports the flat entry points the runner binds and acts as a signed-in
// client with friends, stats, leaderboards, cloud files and workshop items.
// Its notifications and call results complete on a later RunFrame, some
// after several, in the order they were started. The tests steer it and read
// what it was asked through the fixture_* exports.
// Built a second time without one method to show a library that lacks an
// entry point.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/steam_flat.h"

using namespace steam_flat;

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr AppId_t kAppId = 480;
constexpr uint64_t kUserId = 76561198000000001ULL;
constexpr int kQueryPageSize = 2;

// One interface object per accessor: the methods check they get it.
struct Interface {
    int tag;
};
Interface s_user{1}, s_friends{2}, s_utils{3}, s_stats{4}, s_apps{5}, s_remote{6}, s_shots{7}, s_ugc{8};

int s_initCalls = 0;
int s_runFrames = 0;
int s_shutdownCalls = 0;

// --- Dispatch ---------------------------------------------------------------

struct Waiting {
    int delay;
    int id;
    std::vector<uint8_t> bytes;
    SteamAPICall_t call;  // 0 for a notification
    bool ioFailure;
};
struct Result {
    int id;
    std::vector<uint8_t> bytes;
    bool ioFailure;
};
std::deque<Waiting> s_waiting;
std::deque<std::pair<int, std::vector<uint8_t>>> s_ready;
std::vector<uint8_t> s_current;
bool s_holding = false;
std::map<SteamAPICall_t, Result> s_results;
SteamAPICall_t s_nextCall = 0x1000;
bool s_dropResults = false;
int s_failFinds = 0;

template <typename T>
std::vector<uint8_t> Bytes(const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

template <typename T>
SteamAPICall_t PostResult(const T& result, int delay, bool ioFailure = false)
{
    const SteamAPICall_t call = s_nextCall++;
    if (!s_dropResults) s_waiting.push_back({delay, T::kId, Bytes(result), call, ioFailure});
    return call;
}

template <typename T>
void PostCallback(const T& notification, int delay)
{
    s_waiting.push_back({delay, T::kId, Bytes(notification), 0, false});
}

void AdvanceUpdates();

// --- User and friends -------------------------------------------------------

bool s_loggedOn = true;
const std::map<uint64_t, std::string> kFriends = {
    {76561198000000002ULL, "Ember \"Quote\" Fox"},
    {76561198000000003ULL, "Cinder"},
};
const uint64_t kStranger = 76561198000000050ULL;
std::string s_lastOverlay;
std::string s_lastScreenshot;
bool s_screenshotsHooked = false;

std::string PersonaOf(uint64_t id)
{
    if (id == kUserId) return "Ash Walker";
    const auto it = kFriends.find(id);
    if (it != kFriends.end()) return it->second;
    return "Player " + std::to_string(id % 1000);
}

// --- Stats and leaderboards -------------------------------------------------

std::map<std::string, int32_t> s_intStats;
std::map<std::string, float> s_floatStats;
std::map<std::string, bool> s_achievements;
bool s_achievementChanged = false;
int s_refuseStores = 0;
int s_storeCalls = 0;

struct Score {
    uint64_t user;
    int32_t score;
    std::vector<int32_t> details;
};
struct Board {
    SteamLeaderboard_t handle;
    std::string name;
    int sort;  // 1 ascending, 2 descending
    std::vector<Score> scores;
};
std::vector<Board> s_boards;
std::map<SteamLeaderboardEntries_t, std::vector<LeaderboardEntry_t>> s_entrySets;
std::map<SteamLeaderboardEntries_t, std::vector<std::vector<int32_t>>> s_entryDetails;
SteamLeaderboardEntries_t s_nextEntries = 0x5000;
int s_lastUploadMethod = 0;

Board* BoardOf(SteamLeaderboard_t handle)
{
    for (Board& b : s_boards)
        if (b.handle == handle) return &b;
    return nullptr;
}

Board* BoardNamed(const std::string& name)
{
    for (Board& b : s_boards)
        if (b.name == name) return &b;
    return nullptr;
}

void SortBoard(Board& b)
{
    std::stable_sort(b.scores.begin(), b.scores.end(), [&b](const Score& x, const Score& y) {
        return b.sort == 1 ? x.score < y.score : x.score > y.score;
    });
}

int RankOf(const Board& b, uint64_t user)
{
    for (size_t i = 0; i < b.scores.size(); ++i)
        if (b.scores[i].user == user) return static_cast<int>(i) + 1;
    return 0;
}

// --- Cloud files ------------------------------------------------------------

std::map<std::string, std::vector<uint8_t>> s_files;
std::set<std::string> s_persisted;
constexpr uint64_t kQuota = 1 << 20;
int s_publishCalls = 0;

// --- Workshop ---------------------------------------------------------------

struct Item {
    PublishedFileId_t id;
    uint64_t owner;
    std::string title, description, tags;
    int visibility = 0;
    UGCHandle_t file = 0;
    std::string fileName;
    std::vector<uint8_t> content;  // the item's one file
    bool subscribed = false;
    bool installed = false;
    bool legacy = false;  // a single file: its install path names the file
};
std::map<PublishedFileId_t, Item> s_items;
PublishedFileId_t s_nextItem = 9000;
std::string s_workshopRoot;
int s_forcedStatus = -1;
std::string s_lastDownloadTo;

struct Update {
    PublishedFileId_t item;
    std::string title, description, tags, contentFolder, preview;
    int visibility = -1;
    int stage = -1;  // -1 not submitted; 1..4 the update's progress
    uint64_t total = 0;
    SteamAPICall_t call = 0;
};
std::map<UGCUpdateHandle_t, Update> s_updates;
UGCUpdateHandle_t s_nextUpdate = 0x7000;

struct Query {
    bool user;
    uint32_t account;
    int listType;
    uint32_t page;
    std::string search, cloudName;
    std::vector<std::string> required, excluded;
    bool matchAny = false;
    bool totalOnly = false;
    std::vector<PublishedFileId_t> results;
};
std::map<UGCQueryHandle_t, Query> s_queries;
UGCQueryHandle_t s_nextQuery = 0x9000;

void AddItem(PublishedFileId_t id, uint64_t owner, const char* title, const char* tags, const char* fileName,
             const char* content)
{
    Item item;
    item.id = id;
    item.owner = owner;
    item.title = title;
    item.description = std::string("About ") + title;
    item.tags = tags;
    item.file = id + 100000;
    item.fileName = fileName;
    item.content.assign(content, content + std::strlen(content));
    s_items[id] = item;
}

void ResetState()
{
    s_waiting.clear();
    s_ready.clear();
    s_results.clear();
    s_holding = false;
    s_dropResults = false;
    s_failFinds = 0;
    s_loggedOn = true;
    s_lastOverlay.clear();
    s_lastScreenshot.clear();
    s_intStats = {{"kills", 7}};
    s_floatStats = {{"distance", 1.5f}, {"pace", 0.0f}};
    s_achievements = {{"FIRST_FIRE", false}, {"ASH_MASTER", true}};
    s_refuseStores = 0;
    s_storeCalls = 0;
    s_boards.clear();
    Board ashes{0x100, "Ashes", 2, {}};
    ashes.scores = {{76561198000000002ULL, 500, {}}, {76561198000000003ULL, 300, {7, 8}}, {kStranger, 900, {}}};
    SortBoard(ashes);
    s_boards.push_back(ashes);
    Board crowd{0x101, "Crowd", 2, {}};
    for (int i = 0; i < 150; ++i) crowd.scores.push_back({kStranger + 100 + static_cast<uint64_t>(i), 1000 - i, {}});
    s_boards.push_back(crowd);
    s_entrySets.clear();
    s_entryDetails.clear();
    s_lastUploadMethod = 0;
    s_files.clear();
    s_persisted.clear();
    s_publishCalls = 0;
    s_items.clear();
    s_nextItem = 9000;
    AddItem(501, kStranger, "Ember Road", "map,night", "ember_road.map", "road data");
    AddItem(502, kStranger, "Cinder Pack", "skin", "cinder.skin", "skin data");
    AddItem(503, 76561198000000002ULL, "Ash Valley", "map", "ash_valley.map", "valley data");
    AddItem(504, kStranger, "Old Relic", "relic", "relic.bin", "relic");
    s_items[504].legacy = true;
    s_forcedStatus = -1;
    s_updates.clear();
    s_queries.clear();
    s_lastDownloadTo.clear();
}

void FillDetails(const Item& item, SteamUGCDetails_t* d)
{
    *d = SteamUGCDetails_t{};
    d->m_nPublishedFileId = item.id;
    d->m_eResult = kResultOK;
    d->m_eFileType = 0;
    d->m_nCreatorAppID = kAppId;
    d->m_nConsumerAppID = kAppId;
    std::strncpy(d->m_rgchTitle, item.title.c_str(), sizeof d->m_rgchTitle - 1);
    std::strncpy(d->m_rgchDescription, item.description.c_str(), sizeof d->m_rgchDescription - 1);
    d->m_ulSteamIDOwner = item.owner;
    d->m_rtimeCreated = 1700000000;
    d->m_rtimeUpdated = 1700000100;
    d->m_eVisibility = item.visibility;
    d->m_bAcceptedForUse = true;
    std::strncpy(d->m_rgchTags, item.tags.c_str(), sizeof d->m_rgchTags - 1);
    d->m_hFile = item.file;
    std::strncpy(d->m_pchFileName, item.fileName.c_str(), sizeof d->m_pchFileName - 1);
    d->m_nFileSize = static_cast<int32_t>(item.content.size());
    std::strncpy(d->m_rgchURL, ("https://workshop.invalid/" + std::to_string(item.id)).c_str(),
                 sizeof d->m_rgchURL - 1);
    d->m_unVotesUp = 12;
    d->m_unVotesDown = 2;
    d->m_flScore = 0.75f;
}

bool HasTag(const Item& item, const std::string& tag)
{
    size_t start = 0;
    while (start <= item.tags.size()) {
        size_t end = item.tags.find(',', start);
        if (end == std::string::npos) end = item.tags.size();
        if (item.tags.compare(start, end - start, tag) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string InstallFolder(PublishedFileId_t id) { return s_workshopRoot + "/" + std::to_string(id); }

void Install(Item& item)
{
    if (s_workshopRoot.empty()) return;
    std::filesystem::create_directories(InstallFolder(item.id));
    std::ofstream out(InstallFolder(item.id) + "/" + item.fileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(item.content.data()), static_cast<std::streamsize>(item.content.size()));
    item.installed = true;
}

// A submitted update moves on one stage a frame and completes after four.
void AdvanceUpdates()
{
    for (auto& [handle, u] : s_updates) {
        if (u.stage < 0 || u.stage > 4) continue;
        if (++u.stage <= 4) continue;
        Item& item = s_items[u.item];
        if (!u.title.empty()) item.title = u.title;
        if (!u.description.empty()) item.description = u.description;
        if (!u.tags.empty()) item.tags = u.tags;
        if (u.visibility >= 0) item.visibility = u.visibility;
        if (!u.contentFolder.empty()) {
            for (const auto& entry : std::filesystem::directory_iterator(u.contentFolder)) {
                if (!entry.is_regular_file()) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                item.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                item.fileName = entry.path().filename().string();
                break;
            }
            if (item.file == 0) item.file = item.id + 100000;
        }
        SubmitItemUpdateResult_t result{};
        result.m_eResult = kResultOK;
        result.m_nPublishedFileId = u.item;
        s_results[u.call] = {SubmitItemUpdateResult_t::kId, Bytes(result), false};
        SteamAPICallCompleted_t done{u.call, SubmitItemUpdateResult_t::kId, sizeof result};
        s_ready.emplace_back(SteamAPICallCompleted_t::kId, Bytes(done));
    }
}

}  // namespace

// --- Life cycle and dispatch --------------------------------------------------

EXPORT bool SteamAPI_Init() { return true; }
EXPORT bool SteamAPI_InitSafe()
{
    ResetState();
    ++s_initCalls;
    return true;
}
EXPORT void SteamAPI_Shutdown() { ++s_shutdownCalls; }
EXPORT HSteamUser SteamAPI_GetHSteamUser() { return 1; }
EXPORT HSteamPipe SteamAPI_GetHSteamPipe() { return 2; }
EXPORT void SteamAPI_ManualDispatch_Init() {}

EXPORT void SteamAPI_ManualDispatch_RunFrame(HSteamPipe)
{
    ++s_runFrames;
    AdvanceUpdates();
    std::deque<Waiting> still;
    for (Waiting& w : s_waiting) {
        if (--w.delay > 0) {
            still.push_back(std::move(w));
            continue;
        }
        if (w.call == 0) {
            s_ready.emplace_back(w.id, std::move(w.bytes));
            continue;
        }
        SteamAPICallCompleted_t done{w.call, w.id, static_cast<uint32_t>(w.bytes.size())};
        s_results[w.call] = {w.id, std::move(w.bytes), w.ioFailure};
        s_ready.emplace_back(SteamAPICallCompleted_t::kId, Bytes(done));
    }
    s_waiting = std::move(still);
}

EXPORT bool SteamAPI_ManualDispatch_GetNextCallback(HSteamPipe, CallbackMsg_t* msg)
{
    if (s_holding || s_ready.empty()) return false;
    s_current = std::move(s_ready.front().second);
    msg->m_hSteamUser = 1;
    msg->m_iCallback = s_ready.front().first;
    msg->m_pubParam = s_current.empty() ? nullptr : s_current.data();
    msg->m_cubParam = static_cast<int>(s_current.size());
    s_ready.pop_front();
    s_holding = true;
    return true;
}

EXPORT void SteamAPI_ManualDispatch_FreeLastCallback(HSteamPipe)
{
    s_current.clear();
    s_holding = false;
}

EXPORT bool SteamAPI_ManualDispatch_GetAPICallResult(HSteamPipe, SteamAPICall_t call, void* out, int size,
                                                     int expected, bool* failed)
{
    const auto it = s_results.find(call);
    if (it == s_results.end() || it->second.id != expected || static_cast<size_t>(size) != it->second.bytes.size())
        return false;
    std::memcpy(out, it->second.bytes.data(), it->second.bytes.size());
    *failed = it->second.ioFailure;
    s_results.erase(it);
    return true;
}

EXPORT void* SteamAPI_SteamUser_v021() { return &s_user; }
EXPORT void* SteamAPI_SteamFriends_v017() { return &s_friends; }
EXPORT void* SteamAPI_SteamUtils_v010() { return &s_utils; }
EXPORT void* SteamAPI_SteamUserStats_v012() { return &s_stats; }
EXPORT void* SteamAPI_SteamApps_v008() { return &s_apps; }
EXPORT void* SteamAPI_SteamRemoteStorage_v016() { return &s_remote; }
EXPORT void* SteamAPI_SteamScreenshots_v003() { return &s_shots; }
EXPORT void* SteamAPI_SteamUGC_v016() { return &s_ugc; }

// --- User, friends, utils, apps, screenshots ---------------------------------

EXPORT bool SteamAPI_ISteamUser_BLoggedOn(void*) { return s_loggedOn; }
EXPORT uint64_t SteamAPI_ISteamUser_GetSteamID(void*) { return kUserId; }
EXPORT const char* SteamAPI_ISteamFriends_GetPersonaName(void*) { return "Ash Walker"; }
EXPORT const char* SteamAPI_ISteamFriends_GetFriendPersonaName(void*, uint64_t id)
{
    static std::string name;
    name = PersonaOf(id);
    return name.c_str();
}
// Names of the user, friends and board entries are known; anyone else has
// to be fetched first.
EXPORT bool SteamAPI_ISteamFriends_RequestUserInformation(void*, uint64_t id, bool)
{
    return id != kUserId && kFriends.count(id) == 0;
}
EXPORT void SteamAPI_ISteamFriends_ActivateGameOverlay(void*, const char* dialog) { s_lastOverlay = dialog; }
EXPORT void SteamAPI_ISteamFriends_ActivateGameOverlayToUser(void*, const char* dialog, uint64_t id)
{
    s_lastOverlay = std::string(dialog) + ":" + std::to_string(id);
}
EXPORT void SteamAPI_ISteamFriends_ActivateGameOverlayToWebPage(void*, const char* url, int)
{
    s_lastOverlay = std::string("web:") + url;
}
EXPORT void SteamAPI_ISteamFriends_ActivateGameOverlayToStore(void*, AppId_t app, int)
{
    s_lastOverlay = "store:" + std::to_string(app);
}
EXPORT bool SteamAPI_ISteamUtils_IsOverlayEnabled(void*) { return true; }
EXPORT AppId_t SteamAPI_ISteamUtils_GetAppID(void*) { return kAppId; }
EXPORT const char* SteamAPI_ISteamApps_GetCurrentGameLanguage(void*) { return "english"; }
EXPORT const char* SteamAPI_ISteamApps_GetAvailableGameLanguages(void*) { return "english,german,french"; }
EXPORT ScreenshotHandle SteamAPI_ISteamScreenshots_AddScreenshotToLibrary(void*, const char* path, const char*, int w,
                                                                          int h)
{
    s_lastScreenshot = std::string(path) + " " + std::to_string(w) + "x" + std::to_string(h);
    return 77;
}
EXPORT void SteamAPI_ISteamScreenshots_HookScreenshots(void*, bool hook) { s_screenshotsHooked = hook; }

// --- Stats and leaderboards ----------------------------------------------------

EXPORT bool SteamAPI_ISteamUserStats_RequestCurrentStats(void*)
{
    PostCallback(UserStatsReceived_t{kAppId, kResultOK, kUserId}, 1);
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_StoreStats(void*)
{
    ++s_storeCalls;
    if (s_refuseStores > 0) {
        --s_refuseStores;
        return false;
    }
    PostCallback(UserStatsStored_t{kAppId, kResultOK}, 1);
    if (s_achievementChanged) {
        UserAchievementStored_t stored{};
        stored.m_nGameID = kAppId;
        PostCallback(stored, 1);
        s_achievementChanged = false;
    }
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_SetAchievement(void*, const char* name)
{
    const auto it = s_achievements.find(name);
    if (it == s_achievements.end()) return false;
    it->second = true;
    s_achievementChanged = true;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_ClearAchievement(void*, const char* name)
{
    const auto it = s_achievements.find(name);
    if (it == s_achievements.end()) return false;
    it->second = false;
    s_achievementChanged = true;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_GetAchievement(void*, const char* name, bool* achieved)
{
    const auto it = s_achievements.find(name);
    if (it == s_achievements.end()) return false;
    *achieved = it->second;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_SetStatInt32(void*, const char* name, int32_t value)
{
    const auto it = s_intStats.find(name);
    if (it == s_intStats.end()) return false;
    it->second = value;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_SetStatFloat(void*, const char* name, float value)
{
    const auto it = s_floatStats.find(name);
    if (it == s_floatStats.end()) return false;
    it->second = value;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_UpdateAvgRateStat(void*, const char* name, float count, double length)
{
    const auto it = s_floatStats.find(name);
    if (it == s_floatStats.end() || length <= 0) return false;
    it->second = static_cast<float>(count / length);
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_GetStatInt32(void*, const char* name, int32_t* value)
{
    const auto it = s_intStats.find(name);
    if (it == s_intStats.end()) return false;
    *value = it->second;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_GetStatFloat(void*, const char* name, float* value)
{
    const auto it = s_floatStats.find(name);
    if (it == s_floatStats.end()) return false;
    *value = it->second;
    return true;
}
EXPORT bool SteamAPI_ISteamUserStats_ResetAllStats(void*, bool achievementsToo)
{
    for (auto& s : s_intStats) s.second = 0;
    for (auto& s : s_floatStats) s.second = 0;
    if (achievementsToo)
        for (auto& a : s_achievements) a.second = false;
    return true;
}

EXPORT SteamAPICall_t SteamAPI_ISteamUserStats_FindLeaderboard(void*, const char* name)
{
    LeaderboardFindResult_t result{};
    if (s_failFinds > 0) {
        --s_failFinds;
        return PostResult(result, 2, true);
    }
    if (const Board* b = BoardNamed(name)) {
        result.m_hSteamLeaderboard = b->handle;
        result.m_bLeaderboardFound = 1;
    }
    return PostResult(result, 2);
}
EXPORT SteamAPICall_t SteamAPI_ISteamUserStats_FindOrCreateLeaderboard(void*, const char* name, int sort, int)
{
    if (BoardNamed(name) == nullptr)
        s_boards.push_back({0x200 + static_cast<SteamLeaderboard_t>(s_boards.size()), name, sort, {}});
    return SteamAPI_ISteamUserStats_FindLeaderboard(nullptr, name);
}
EXPORT const char* SteamAPI_ISteamUserStats_GetLeaderboardName(void*, SteamLeaderboard_t handle)
{
    const Board* b = BoardOf(handle);
    return b != nullptr ? b->name.c_str() : "";
}
EXPORT SteamAPICall_t SteamAPI_ISteamUserStats_UploadLeaderboardScore(void*, SteamLeaderboard_t handle, int method,
                                                                      int32_t score, const int32_t* details,
                                                                      int count)
{
    s_lastUploadMethod = method;
    LeaderboardScoreUploaded_t result{};
    result.m_hSteamLeaderboard = handle;
    result.m_nScore = score;
    Board* b = BoardOf(handle);
    if (b == nullptr) return PostResult(result, 1);
    result.m_bSuccess = 1;
    result.m_nGlobalRankPrevious = RankOf(*b, kUserId);
    const int rank = RankOf(*b, kUserId);
    Score* mine = rank > 0 ? &b->scores[static_cast<size_t>(rank - 1)] : nullptr;
    const bool better = mine == nullptr || method == 2 || (b->sort == 1 ? score < mine->score : score > mine->score);
    if (better) {
        std::vector<int32_t> kept(details, details + std::max(count, 0));
        if (mine != nullptr) {
            mine->score = score;
            mine->details = kept;
        } else {
            b->scores.push_back({kUserId, score, kept});
        }
        SortBoard(*b);
        result.m_bScoreChanged = 1;
    }
    result.m_nGlobalRankNew = RankOf(*b, kUserId);
    return PostResult(result, 1);
}
EXPORT SteamAPICall_t SteamAPI_ISteamUserStats_DownloadLeaderboardEntries(void*, SteamLeaderboard_t handle, int request,
                                                                          int start, int end)
{
    LeaderboardScoresDownloaded_t result{};
    result.m_hSteamLeaderboard = handle;
    const Board* b = BoardOf(handle);
    if (b == nullptr) return PostResult(result, 2, true);
    const SteamLeaderboardEntries_t set = s_nextEntries++;
    std::vector<LeaderboardEntry_t> entries;
    std::vector<std::vector<int32_t>> details;
    int from = start;
    int to = end;
    if (request == 1) {
        const int mine = RankOf(*b, kUserId);
        from = mine == 0 ? 1 : mine + start;
        to = mine == 0 ? 0 : mine + end;
    }
    for (size_t i = 0; i < b->scores.size(); ++i) {
        const int rank = static_cast<int>(i) + 1;
        const Score& s = b->scores[i];
        const bool take = request == 2 ? (s.user == kUserId || kFriends.count(s.user) != 0) : rank >= from && rank <= to;
        if (!take) continue;
        entries.push_back({s.user, rank, s.score, static_cast<int32_t>(s.details.size()), 0});
        details.push_back(s.details);
    }
    result.m_hSteamLeaderboardEntries = set;
    result.m_cEntryCount = static_cast<int>(entries.size());
    s_entrySets[set] = entries;
    s_entryDetails[set] = details;
    return PostResult(result, 2);
}
EXPORT bool SteamAPI_ISteamUserStats_GetDownloadedLeaderboardEntry(void*, SteamLeaderboardEntries_t set, int index,
                                                                   LeaderboardEntry_t* entry, int32_t* details,
                                                                   int max)
{
    const auto it = s_entrySets.find(set);
    if (it == s_entrySets.end() || index < 0 || index >= static_cast<int>(it->second.size())) return false;
    *entry = it->second[static_cast<size_t>(index)];
    const auto& d = s_entryDetails[set][static_cast<size_t>(index)];
    for (int i = 0; i < max && i < static_cast<int>(d.size()); ++i) details[i] = d[static_cast<size_t>(i)];
    return true;
}

// --- Cloud files -------------------------------------------------------------

EXPORT bool SteamAPI_ISteamRemoteStorage_IsCloudEnabledForApp(void*) { return true; }
EXPORT bool SteamAPI_ISteamRemoteStorage_IsCloudEnabledForAccount(void*) { return true; }
EXPORT bool SteamAPI_ISteamRemoteStorage_GetQuota(void*, uint64_t* total, uint64_t* available)
{
    uint64_t used = 0;
    for (const auto& f : s_files) used += f.second.size();
    *total = kQuota;
    *available = kQuota - used;
    return true;
}
EXPORT bool SteamAPI_ISteamRemoteStorage_FileForget(void*, const char* name) { return s_persisted.erase(name) > 0; }
EXPORT bool SteamAPI_ISteamRemoteStorage_FileWrite(void*, const char* name, const void* data, int32_t size)
{
    if (size < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    s_files[name] = std::vector<uint8_t>(p, p + size);
    s_persisted.insert(name);
    return true;
}
EXPORT bool SteamAPI_ISteamRemoteStorage_SetSyncPlatforms(void*, const char* name, int)
{
    return s_files.count(name) != 0;
}
EXPORT int32_t SteamAPI_ISteamRemoteStorage_FileRead(void*, const char* name, void* out, int32_t size)
{
    const auto it = s_files.find(name);
    if (it == s_files.end()) return 0;
    const int32_t n = std::min(size, static_cast<int32_t>(it->second.size()));
    std::memcpy(out, it->second.data(), static_cast<size_t>(n));
    return n;
}
EXPORT bool SteamAPI_ISteamRemoteStorage_FileExists(void*, const char* name) { return s_files.count(name) != 0; }
EXPORT bool SteamAPI_ISteamRemoteStorage_FilePersisted(void*, const char* name)
{
    return s_persisted.count(name) != 0;
}
EXPORT int32_t SteamAPI_ISteamRemoteStorage_GetFileSize(void*, const char* name)
{
    const auto it = s_files.find(name);
    return it == s_files.end() ? 0 : static_cast<int32_t>(it->second.size());
}
EXPORT bool SteamAPI_ISteamRemoteStorage_FileDelete(void*, const char* name)
{
    s_persisted.erase(name);
    return s_files.erase(name) > 0;
}
EXPORT SteamAPICall_t SteamAPI_ISteamRemoteStorage_FileShare(void*, const char* name)
{
    RemoteStorageFileShareResult_t result{};
    result.m_eResult = s_files.count(name) != 0 ? kResultOK : 9;
    result.m_hFile = 0x4400 + s_files.size();
    std::strncpy(result.m_rgchFilename, name, sizeof result.m_rgchFilename - 1);
    return PostResult(result, 1);
}
EXPORT SteamAPICall_t SteamAPI_ISteamRemoteStorage_PublishWorkshopFile(void*, const char*, const char*, AppId_t,
                                                                       const char*, const char*, int,
                                                                       const SteamParamStringArray_t*, int)
{
    ++s_publishCalls;
    RemoteStoragePublishFileResult_t result{};
    result.m_eResult = kResultOK;
    result.m_nPublishedFileId = s_nextItem++;
    return PostResult(result, 1);
}
EXPORT SteamAPICall_t SteamAPI_ISteamRemoteStorage_UGCDownloadToLocation(void*, UGCHandle_t handle,
                                                                         const char* location, uint32_t)
{
    s_lastDownloadTo = location;
    RemoteStorageDownloadUGCResult_t result{};
    result.m_hFile = handle;
    result.m_nAppID = kAppId;
    result.m_eResult = 9;
    for (const auto& [id, item] : s_items) {
        if (item.file != handle) continue;
        std::ofstream out(location, std::ios::binary);
        out.write(reinterpret_cast<const char*>(item.content.data()),
                  static_cast<std::streamsize>(item.content.size()));
        result.m_eResult = out ? kResultOK : 9;
        result.m_nSizeInBytes = static_cast<int32_t>(item.content.size());
        std::strncpy(result.m_pchFileName, item.fileName.c_str(), sizeof result.m_pchFileName - 1);
        result.m_ulSteamIDOwner = item.owner;
    }
    return PostResult(result, 2);
}

// --- Workshop ----------------------------------------------------------------

EXPORT SteamAPICall_t SteamAPI_ISteamUGC_CreateItem(void*, AppId_t, int)
{
    const PublishedFileId_t id = s_nextItem++;
    Item item;
    item.id = id;
    item.owner = kUserId;
    item.visibility = 2;
    s_items[id] = item;
    CreateItemResult_t result{};
    result.m_eResult = kResultOK;
    result.m_nPublishedFileId = id;
    return PostResult(result, 1);
}
EXPORT UGCUpdateHandle_t SteamAPI_ISteamUGC_StartItemUpdate(void*, AppId_t, PublishedFileId_t id)
{
    if (s_items.count(id) == 0) return 0;
    const UGCUpdateHandle_t handle = s_nextUpdate++;
    Update u;
    u.item = id;
    s_updates[handle] = u;
    return handle;
}
namespace {
Update* UpdateOf(UGCUpdateHandle_t handle)
{
    const auto it = s_updates.find(handle);
    return it == s_updates.end() || it->second.stage >= 0 ? nullptr : &it->second;
}
Query* QueryOf(UGCQueryHandle_t handle)
{
    const auto it = s_queries.find(handle);
    return it == s_queries.end() ? nullptr : &it->second;
}
}  // namespace
EXPORT bool SteamAPI_ISteamUGC_SetItemTitle(void*, UGCUpdateHandle_t h, const char* text)
{
    Update* u = UpdateOf(h);
    if (u != nullptr) u->title = text;
    return u != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetItemDescription(void*, UGCUpdateHandle_t h, const char* text)
{
    Update* u = UpdateOf(h);
    if (u != nullptr) u->description = text;
    return u != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetItemVisibility(void*, UGCUpdateHandle_t h, int visibility)
{
    Update* u = UpdateOf(h);
    if (u != nullptr) u->visibility = visibility;
    return u != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetItemTags(void*, UGCUpdateHandle_t h, const SteamParamStringArray_t* tags)
{
    Update* u = UpdateOf(h);
    if (u == nullptr) return false;
    u->tags.clear();
    for (int i = 0; i < tags->m_nNumStrings; ++i) u->tags += (i > 0 ? "," : "") + std::string(tags->m_ppStrings[i]);
    return true;
}
EXPORT bool SteamAPI_ISteamUGC_SetItemContent(void*, UGCUpdateHandle_t h, const char* folder)
{
    Update* u = UpdateOf(h);
    if (u == nullptr || !std::filesystem::is_directory(folder)) return false;
    u->contentFolder = folder;
    return true;
}
EXPORT bool SteamAPI_ISteamUGC_SetItemPreview(void*, UGCUpdateHandle_t h, const char* file)
{
    Update* u = UpdateOf(h);
    if (u == nullptr || !std::filesystem::is_regular_file(file)) return false;
    u->preview = file;
    return true;
}
EXPORT SteamAPICall_t SteamAPI_ISteamUGC_SubmitItemUpdate(void*, UGCUpdateHandle_t h, const char*)
{
    Update* u = UpdateOf(h);
    if (u == nullptr) return 0;
    u->stage = 0;
    u->total = 0;
    if (!u->contentFolder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(u->contentFolder))
            if (entry.is_regular_file()) u->total += entry.file_size();
    u->call = s_nextCall++;
    return u->call;
}
// Stages 1 to 4 report preparing the configuration, preparing the content,
// uploading it and committing; before and after, nothing is under way.
EXPORT int SteamAPI_ISteamUGC_GetItemUpdateProgress(void*, UGCUpdateHandle_t h, uint64_t* processed, uint64_t* total)
{
    const auto it = s_updates.find(h);
    *processed = 0;
    *total = 0;
    if (s_forcedStatus >= 0) return s_forcedStatus;
    if (it == s_updates.end() || it->second.stage < 1 || it->second.stage > 4) return 0;
    const Update& u = it->second;
    static const int kStatus[] = {0, 1, 2, 3, 5};
    *total = u.total;
    *processed = u.stage == 3 ? u.total / 2 : u.stage == 4 ? u.total : 0;
    return kStatus[u.stage];
}
EXPORT SteamAPICall_t SteamAPI_ISteamUGC_SubscribeItem(void*, PublishedFileId_t id)
{
    RemoteStorageSubscribePublishedFileResult_t result{};
    result.m_nPublishedFileId = id;
    const auto it = s_items.find(id);
    if (it == s_items.end()) {
        result.m_eResult = 9;
        return PostResult(result, 1);
    }
    result.m_eResult = kResultOK;
    const SteamAPICall_t call = PostResult(result, 1);
    it->second.subscribed = true;
    PostCallback(RemoteStoragePublishedFileSubscribed_t{id, kAppId}, 1);
    Install(it->second);
    PostCallback(ItemInstalled_t{kAppId, id}, 3);
    return call;
}
EXPORT SteamAPICall_t SteamAPI_ISteamUGC_UnsubscribeItem(void*, PublishedFileId_t id)
{
    RemoteStorageUnsubscribePublishedFileResult_t result{};
    result.m_nPublishedFileId = id;
    const auto it = s_items.find(id);
    result.m_eResult = it != s_items.end() && it->second.subscribed ? kResultOK : 9;
    const SteamAPICall_t call = PostResult(result, 1);
    if (result.m_eResult == kResultOK) {
        it->second.subscribed = false;
        PostCallback(RemoteStoragePublishedFileUnsubscribed_t{id, kAppId}, 1);
    }
    return call;
}
EXPORT uint32_t SteamAPI_ISteamUGC_GetNumSubscribedItems(void*)
{
    uint32_t n = 0;
    for (const auto& item : s_items) n += item.second.subscribed ? 1 : 0;
    return n;
}
EXPORT uint32_t SteamAPI_ISteamUGC_GetSubscribedItems(void*, PublishedFileId_t* out, uint32_t max)
{
    uint32_t n = 0;
    for (const auto& item : s_items)
        if (item.second.subscribed && n < max) out[n++] = item.first;
    return n;
}
EXPORT uint32_t SteamAPI_ISteamUGC_GetItemState(void*, PublishedFileId_t id)
{
    const auto it = s_items.find(id);
    if (it == s_items.end()) return 0;
    return (it->second.subscribed ? 1u : 0u) | (it->second.legacy ? 2u : 0u) | (it->second.installed ? 4u : 0u);
}
EXPORT bool SteamAPI_ISteamUGC_GetItemInstallInfo(void*, PublishedFileId_t id, uint64_t* size, char* folder,
                                                  uint32_t folderSize, uint32_t* stamp)
{
    const auto it = s_items.find(id);
    if (it == s_items.end() || !it->second.installed || folderSize == 0) return false;
    *size = it->second.content.size();
    *stamp = 1700000200;
    const std::string path = InstallFolder(id) + (it->second.legacy ? "/" + it->second.fileName : "");
    std::strncpy(folder, path.c_str(), folderSize - 1);
    folder[folderSize - 1] = '\0';
    return true;
}
#ifndef STEAM_FIXTURE_WITHOUT_ENTRY
EXPORT bool SteamAPI_ISteamUGC_GetItemDownloadInfo(void*, PublishedFileId_t id, uint64_t* downloaded, uint64_t* total)
{
    const auto it = s_items.find(id);
    if (it == s_items.end() || !it->second.subscribed) return false;
    *total = it->second.content.size();
    *downloaded = it->second.installed ? *total : 0;
    return true;
}
#endif
EXPORT SteamAPICall_t SteamAPI_ISteamUGC_RequestUGCDetails(void*, PublishedFileId_t id, uint32_t)
{
    SteamUGCRequestUGCDetailsResult_t result{};
    const auto it = s_items.find(id);
    if (it == s_items.end()) {
        result.m_details.m_nPublishedFileId = id;
        result.m_details.m_eResult = 9;
    } else {
        FillDetails(it->second, &result.m_details);
    }
    return PostResult(result, 1);
}
EXPORT UGCQueryHandle_t SteamAPI_ISteamUGC_CreateQueryUserUGCRequest(void*, AppId_t account, int list, int, int,
                                                                     AppId_t, AppId_t, uint32_t page)
{
    if (page < 1) return 0;
    const UGCQueryHandle_t h = s_nextQuery++;
    s_queries[h] = Query{true, account, list, page, {}, {}, {}, {}, false, false, {}};
    return h;
}
EXPORT UGCQueryHandle_t SteamAPI_ISteamUGC_CreateQueryAllUGCRequestPage(void*, int, int, AppId_t, AppId_t,
                                                                        uint32_t page)
{
    if (page < 1) return 0;
    const UGCQueryHandle_t h = s_nextQuery++;
    s_queries[h] = Query{false, 0, 0, page, {}, {}, {}, {}, false, false, {}};
    return h;
}
EXPORT bool SteamAPI_ISteamUGC_SetCloudFileNameFilter(void*, UGCQueryHandle_t h, const char* name)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->cloudName = name;
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetMatchAnyTag(void*, UGCQueryHandle_t h, bool any)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->matchAny = any;
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetSearchText(void*, UGCQueryHandle_t h, const char* text)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->search = text;
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetRankedByTrendDays(void*, UGCQueryHandle_t h, uint32_t)
{
    return QueryOf(h) != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_AddRequiredTag(void*, UGCQueryHandle_t h, const char* tag)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->required.push_back(tag);
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_AddExcludedTag(void*, UGCQueryHandle_t h, const char* tag)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->excluded.push_back(tag);
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetReturnLongDescription(void*, UGCQueryHandle_t h, bool)
{
    return QueryOf(h) != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetReturnTotalOnly(void*, UGCQueryHandle_t h, bool on)
{
    Query* q = QueryOf(h);
    if (q != nullptr) q->totalOnly = on;
    return q != nullptr;
}
EXPORT bool SteamAPI_ISteamUGC_SetAllowCachedResponse(void*, UGCQueryHandle_t h, uint32_t)
{
    return QueryOf(h) != nullptr;
}
EXPORT SteamAPICall_t SteamAPI_ISteamUGC_SendQueryUGCRequest(void*, UGCQueryHandle_t h)
{
    Query* q = QueryOf(h);
    if (q == nullptr) return 0;
    std::vector<PublishedFileId_t> matching;
    for (const auto& entry : s_items) {
        const PublishedFileId_t id = entry.first;
        const Item& item = entry.second;
        if (q->user) {
            const bool owned = static_cast<uint32_t>(item.owner & 0xFFFFFFFFu) == q->account;
            if (q->listType == 0 ? !owned : q->listType == 6 ? !item.subscribed : true) continue;
        } else if (item.visibility != 0 && item.owner != kUserId) {
            continue;
        }
        if (!q->search.empty() && item.title.find(q->search) == std::string::npos) continue;
        if (!q->cloudName.empty() && item.fileName != q->cloudName) continue;
        if (!q->required.empty()) {
            const auto has = [&item](const std::string& t) { return HasTag(item, t); };
            const bool ok = q->matchAny ? std::any_of(q->required.begin(), q->required.end(), has)
                                        : std::all_of(q->required.begin(), q->required.end(), has);
            if (!ok) continue;
        }
        if (std::any_of(q->excluded.begin(), q->excluded.end(), [&item](const std::string& t) { return HasTag(item, t); }))
            continue;
        matching.push_back(id);
    }
    q->results.clear();
    const size_t first = static_cast<size_t>(q->page - 1) * kQueryPageSize;
    for (size_t i = first; !q->totalOnly && i < matching.size() && i < first + kQueryPageSize; ++i)
        q->results.push_back(matching[i]);
    SteamUGCQueryCompleted_t result{};
    result.m_handle = h;
    result.m_eResult = kResultOK;
    result.m_unNumResultsReturned = static_cast<uint32_t>(q->results.size());
    result.m_unTotalMatchingResults = static_cast<uint32_t>(matching.size());
    return PostResult(result, 2);
}
EXPORT bool SteamAPI_ISteamUGC_GetQueryUGCResult(void*, UGCQueryHandle_t h, uint32_t index, SteamUGCDetails_t* out)
{
    Query* q = QueryOf(h);
    if (q == nullptr || index >= q->results.size()) return false;
    FillDetails(s_items[q->results[index]], out);
    return true;
}
EXPORT bool SteamAPI_ISteamUGC_ReleaseQueryUGCRequest(void*, UGCQueryHandle_t h) { return s_queries.erase(h) > 0; }

// --- Steering and reading, for the tests -------------------------------------

EXPORT int fixture_init_calls() { return s_initCalls; }
EXPORT int fixture_run_frames() { return s_runFrames; }
EXPORT int fixture_shutdown_calls() { return s_shutdownCalls; }
EXPORT int fixture_store_calls() { return s_storeCalls; }
EXPORT int fixture_publish_calls() { return s_publishCalls; }
EXPORT int fixture_last_upload_method() { return s_lastUploadMethod; }
EXPORT int fixture_open_queries() { return static_cast<int>(s_queries.size()); }
EXPORT int fixture_screenshots_hooked() { return s_screenshotsHooked ? 1 : 0; }
EXPORT const char* fixture_last_overlay() { return s_lastOverlay.c_str(); }
EXPORT const char* fixture_last_screenshot() { return s_lastScreenshot.c_str(); }
EXPORT const char* fixture_last_download_to() { return s_lastDownloadTo.c_str(); }
EXPORT void fixture_set_logged_on(int on) { s_loggedOn = on != 0; }
EXPORT void fixture_set_workshop_root(const char* path) { s_workshopRoot = path; }
// Every update reports this status from now on (-1: its own).
EXPORT void fixture_force_update_status(int status) { s_forcedStatus = status; }
EXPORT void fixture_refuse_stores(int count) { s_refuseStores = count; }
EXPORT void fixture_fail_finds(int count) { s_failFinds = count; }
// Calls started while set never complete.
EXPORT void fixture_drop_results(int on) { s_dropResults = on != 0; }
EXPORT void fixture_post_overlay(int active) { PostCallback(GameOverlayActivated_t{static_cast<uint8_t>(active)}, 1); }
EXPORT void fixture_post_screenshot_request() { PostCallback(ScreenshotRequested_t{}, 1); }
EXPORT void fixture_post_item_subscribed(uint64_t id, uint32_t app)
{
    PostCallback(RemoteStoragePublishedFileSubscribed_t{id, app}, 1);
}
// A message of any id and size (zero bytes), next frame.
EXPORT void fixture_post_raw(int id, int size)
{
    s_waiting.push_back({1, id, std::vector<uint8_t>(static_cast<size_t>(std::max(size, 0)), 0), 0, false});
}
