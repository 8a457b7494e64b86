// Achievements, statistics and leaderboards. Statistics arrive once after
// start-up; every change marks a store that the next game step sends.
// Leaderboards are found by name: requests made before a board's handle is
// known wait in a queue and go out when the search answers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/digest.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "shell/steam_service.h"
#include "value/console.h"

using steam::g_api;
using steam::g_if;

namespace {

constexpr int kSteamEvent = 69;
constexpr int kNameMax = 128;
constexpr int kMaxEntries = 100;
constexpr int kMaxDetails = 64;
// A search that fails with an IO error is tried again this many times; after
// that the board counts as not found, so its queued requests end.
constexpr int kFindRetries = 3;

bool m_bStatsReady = false;
bool m_bStoreStats = false;
int s_postId = 1;

struct LeaderboardInfo {
    steam_flat::SteamLeaderboard_t handle = 0;
    std::string name;
    bool found = false;
    bool createRequested = false;
};
std::vector<LeaderboardInfo> m_aLeaderboardInfo;

struct LBRequest {
    std::string name;
    bool isUpload = false;
    int dataRequest = 0;
    int score = 0;
    int rangeStart = 0;
    int rangeEnd = 0;
    int recordId = -1;  // the download's request record
    int postId = 0;
    std::vector<int32_t> details;
    int updateMethod = 1;
};
// Newest first.
std::list<LBRequest> g_LBQueue;

// A name as the table keeps it: at most 128 characters.
std::string BoardName(const char* name) { return std::string(name != nullptr ? name : "").substr(0, kNameMax); }

LeaderboardInfo* FindInfo(const std::string& name)
{
    for (LeaderboardInfo& info : m_aLeaderboardInfo)
        if (info.name == name) return &info;
    return nullptr;
}

std::string LeaderboardName(steam_flat::SteamLeaderboard_t handle)
{
    const char* name = g_api.ISteamUserStats_GetLeaderboardName(g_if.userStats, handle);
    return BoardName(name);
}

// What a download's request record carries to its delivery.
struct DownloadedBoard {
    std::string name;
    struct Entry {
        steam_flat::LeaderboardEntry_t entry;
        std::vector<int32_t> details;
    };
    std::vector<Entry> entries;
};

void FreeDownloadedBoard(HTTP_REQ_CONTEXT* record)
{
    delete static_cast<DownloadedBoard*>(record->userData);
    record->userData = nullptr;
}

std::string ExpandEscapes(const char* text)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

int LeaderboardDownloadAsync(HTTP_REQ_CONTEXT* record, void* userData, int* mapOut)
{
    const auto* board = static_cast<const DownloadedBoard*>(userData);
    const double id = record->id;
    if (record->httpStatus < 0 || board == nullptr) {
        *mapOut = CreateDsMap(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr, "status", -1.0, nullptr,
                              "lb_name", 0.0, nullptr, "num_entries", 0.0, nullptr, "entries", 0.0, nullptr);
        return kSteamEvent;
    }
    std::string text = "{\n\"entries\": [\n";
    for (size_t i = 0; i < board->entries.size(); ++i) {
        const auto& e = board->entries[i];
        const char* persona = g_if.friends != nullptr
                                  ? g_api.ISteamFriends_GetFriendPersonaName(g_if.friends, e.entry.m_steamIDUser)
                                  : "";
        text += "{ \"name\":\"" + ExpandEscapes(persona) + "\" , \"score\":" + std::to_string(e.entry.m_nScore) +
                " , \"rank\":" + std::to_string(e.entry.m_nGlobalRank);
        if (!e.details.empty()) {
            const unsigned bytes = static_cast<unsigned>(e.details.size() * 4);
            std::vector<char> encoded(4 * ((bytes + 2) / 3) + 1);
            base64_encode(reinterpret_cast<const char*>(e.details.data()), bytes, encoded.data());
            text += ", \"data\":\"" + std::string(encoded.data()) + "\" }";
        } else {
            text += " }";
        }
        text += i + 1 < board->entries.size() ? ",\n" : "\n";
    }
    text += "]}";
    *mapOut = CreateDsMap(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr, "status", 0.0, nullptr,
                          "lb_name", 0.0, board->name.c_str(), "num_entries",
                          static_cast<double>(board->entries.size()), nullptr, "entries", 0.0, text.c_str());
    return kSteamEvent;
}

void OnDownloadScoreResult(const steam_flat::LeaderboardScoresDownloaded_t& result, bool ioFailure, int id)
{
    HTTP_REQ_CONTEXT* record = AsyncQueue_Find(id);
    if (record == nullptr) {
        dbg_csol->Output("%s", "ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    record->status = kAsyncComplete;
    if (ioFailure) {
        record->httpStatus = -1;
        dbg_csol->Output("%s", "Download leaderboard scores: IO Failure\n");
        return;
    }
    record->httpStatus = 1;
    auto* board = static_cast<DownloadedBoard*>(record->userData);
    board->name = LeaderboardName(result.m_hSteamLeaderboard);
    const int count = std::clamp(result.m_cEntryCount, 0, kMaxEntries);
    dbg_csol->Output("got scores for lb:%s %d entries\n", board->name.c_str(), count);
    for (int i = 0; i < count; ++i) {
        DownloadedBoard::Entry e{};
        int32_t details[kMaxDetails] = {};
        if (!g_api.ISteamUserStats_GetDownloadedLeaderboardEntry(g_if.userStats, result.m_hSteamLeaderboardEntries, i,
                                                                 &e.entry, details, kMaxDetails))
            e.entry = steam_flat::LeaderboardEntry_t{};
        const int n = std::clamp(e.entry.m_cDetails, 0, kMaxDetails);
        e.details.assign(details, details + n);
        board->entries.push_back(std::move(e));
    }
}

void BindDownload(steam_flat::SteamAPICall_t call, int id)
{
    // A download that was not started ends at once with a failed event
    // instead of waiting in the request list for ever.
    if (call == 0) {
        if (HTTP_REQ_CONTEXT* record = AsyncQueue_Find(id)) {
            record->status = kAsyncComplete;
            record->httpStatus = -1;
        }
        return;
    }
    steam::BindCallResult<steam_flat::LeaderboardScoresDownloaded_t>(
        call, [id](const steam_flat::LeaderboardScoresDownloaded_t& r, bool io) { OnDownloadScoreResult(r, io, id); });
}

void OnUploadScoreResult(const steam_flat::LeaderboardScoreUploaded_t& result, bool ioFailure, int postId)
{
    const std::string name = LeaderboardName(result.m_hSteamLeaderboard);
    double success = 0;
    double updated = 0;
    if (ioFailure) {
        dbg_csol->Output("IO Error uploading score %d to \"%s\"\n", result.m_nScore, name.c_str());
    } else if (result.m_bSuccess != 0) {
        dbg_csol->Output(result.m_bScoreChanged != 0 ? "uploaded score %d to lb %s - score was updated\n"
                                                     : "uploaded score %d to lb %s - score was not updated\n",
                         result.m_nScore, name.c_str());
        success = 1;
        updated = result.m_bScoreChanged != 0 ? 1 : 0;
    } else {
        dbg_csol->Output("Failed to upload score %d to \"%s\"\n", result.m_nScore, name.c_str());
    }
    const int map = CreateDsMap(6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name.c_str(), "success",
                                success, nullptr, "updated", updated, nullptr, "post_id", static_cast<double>(postId),
                                nullptr, "score", static_cast<double>(result.m_nScore), nullptr);
    CreateAsynEventWithDSMap(map, kSteamEvent);
}

void UploadNow(steam_flat::SteamLeaderboard_t handle, int method, int score, const std::vector<int32_t>& details,
               int postId)
{
    const steam_flat::SteamAPICall_t call = g_api.ISteamUserStats_UploadLeaderboardScore(
        g_if.userStats, handle, method, score, details.empty() ? nullptr : details.data(),
        static_cast<int>(details.size()));
    steam::BindCallResult<steam_flat::LeaderboardScoreUploaded_t>(
        call, [postId](const steam_flat::LeaderboardScoreUploaded_t& r, bool io) { OnUploadScoreResult(r, io, postId); });
}

void DoLBRequest(const LBRequest& request, steam_flat::SteamLeaderboard_t handle)
{
    const std::string name = LeaderboardName(handle);
    if (request.isUpload) {
        dbg_csol->Output("Sending queued LB post: %s, %d \n", name.c_str(), request.score);
        UploadNow(handle, request.updateMethod, request.score, request.details, request.postId);
    } else {
        dbg_csol->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name.c_str(), request.recordId,
                         request.dataRequest, request.rangeStart, request.rangeEnd);
        BindDownload(g_api.ISteamUserStats_DownloadLeaderboardEntries(g_if.userStats, handle, request.dataRequest,
                                                                      request.rangeStart, request.rangeEnd),
                     request.recordId);
    }
}

void SendLBRequests()
{
    for (auto it = g_LBQueue.begin(); it != g_LBQueue.end();) {
        const LeaderboardInfo* info = FindInfo(it->name);
        if (info == nullptr || !info->found) {
            ++it;
            continue;
        }
        const LBRequest request = std::move(*it);
        it = g_LBQueue.erase(it);
        DoLBRequest(request, info->handle);
    }
}

// Drops the queued requests of a board; a download ends with a failed event.
void RemoveLBRequests(const std::string& name)
{
    for (auto it = g_LBQueue.begin(); it != g_LBQueue.end();) {
        if (it->name != name) {
            ++it;
            continue;
        }
        if (!it->isUpload) {
            if (HTTP_REQ_CONTEXT* record = AsyncQueue_Find(it->recordId)) {
                record->status = kAsyncComplete;
                record->httpStatus = -1;
            }
        }
        it = g_LBQueue.erase(it);
    }
}

struct FindRequest {
    std::string name;
    bool create = false;
    int sortMethod = 0;
    int displayType = 0;
    int retries = 0;
};

void StartFind(const FindRequest& request);

void OnFindLeaderboardResult(const steam_flat::LeaderboardFindResult_t& result, bool ioFailure, FindRequest request)
{
    LeaderboardInfo* info = FindInfo(request.name);
    if (info == nullptr) {
        dbg_csol->Output("ERROR: failed to find entry for leaderboard: %s\n", request.name.c_str());
        return;
    }
    if (ioFailure && request.retries < kFindRetries) {
        dbg_csol->Output("IO Error finding leaderboard \"%s\" - retrying\n", request.name.c_str());
        ++request.retries;
        StartFind(request);
        return;
    }
    if (!ioFailure && result.m_bLeaderboardFound != 0) {
        dbg_csol->Output("found leaderboard: %s\n", request.name.c_str());
        info->handle = result.m_hSteamLeaderboard;
        info->found = true;
        SendLBRequests();
        return;
    }
    if (ioFailure) dbg_csol->Output("IO Error finding leaderboard \"%s\" - giving up\n", request.name.c_str());
    dbg_csol->Output("Failed to find leaderboard \"%s\"\n", request.name.c_str());
    RemoveLBRequests(request.name);
    const auto at = std::find_if(m_aLeaderboardInfo.begin(), m_aLeaderboardInfo.end(),
                                 [&](const LeaderboardInfo& i) { return i.name == request.name; });
    if (at != m_aLeaderboardInfo.end()) {
        *at = m_aLeaderboardInfo.back();
        m_aLeaderboardInfo.pop_back();
    }
}

void StartFind(const FindRequest& request)
{
    const steam_flat::SteamAPICall_t call =
        request.create ? g_api.ISteamUserStats_FindOrCreateLeaderboard(g_if.userStats, request.name.c_str(),
                                                                       request.sortMethod, request.displayType)
                       : g_api.ISteamUserStats_FindLeaderboard(g_if.userStats, request.name.c_str());
    steam::BindCallResult<steam_flat::LeaderboardFindResult_t>(
        call, [request](const steam_flat::LeaderboardFindResult_t& r, bool io) { OnFindLeaderboardResult(r, io, request); });
}

// The board's handle when it is known; otherwise starts a search (unless one
// is under way) and answers false.
bool GetLeaderboardHandle(const std::string& name, steam_flat::SteamLeaderboard_t* handle)
{
    if (const LeaderboardInfo* info = FindInfo(name)) {
        if (info->found) *handle = info->handle;
        return info->found;
    }
    m_aLeaderboardInfo.push_back({0, name, false, false});
    StartFind({name, false, 0, 0, 0});
    return false;
}

void GetLeaderboardHandleCreate(const std::string& name, int sortMethod, int displayType)
{
    LeaderboardInfo* info = FindInfo(name);
    if (info != nullptr && (info->found || info->createRequested)) return;
    if (info == nullptr) {
        m_aLeaderboardInfo.push_back({0, name, false, true});
    } else {
        info->createRequested = true;
    }
    StartFind({name, true, sortMethod, displayType, 0});
}

double Download(const char* name, int dataRequest, int start, int end)
{
    if (!steam::LoggedOn()) {
        dbg_csol->Output("%s", "Download scores failed: must be logged on\n");
        return -1;
    }
    HTTP_REQ_CONTEXT* record = AsyncQueue_Post(
        std::make_unique<HTTP_REQ_CONTEXT>(nullptr, LeaderboardDownloadAsync, FreeDownloadedBoard, new DownloadedBoard),
        false);
    const int id = record->id;
    const std::string board = BoardName(name);
    steam_flat::SteamLeaderboard_t handle = 0;
    if (GetLeaderboardHandle(board, &handle)) {
        BindDownload(g_api.ISteamUserStats_DownloadLeaderboardEntries(g_if.userStats, handle, dataRequest, start, end),
                     id);
    } else {
        LBRequest request;
        request.name = board;
        request.dataRequest = dataRequest;
        request.rangeStart = start;
        request.rangeEnd = end;
        request.recordId = id;
        g_LBQueue.push_front(std::move(request));
    }
    return id;
}

bool Ready() { return m_bStatsReady && g_if.userStats != nullptr; }

// A change that Steam accepted marks a store.
double Changed(bool ok)
{
    if (ok) m_bStoreStats = true;
    return ok ? 1 : 0;
}

bool SameGame(uint64_t gameId) { return gameId == static_cast<uint64_t>(steam::AppId()); }

}  // namespace

void Steam_UserStats_Init()
{
    m_aLeaderboardInfo.clear();
    m_aLeaderboardInfo.reserve(64);
    g_LBQueue.clear();
    m_bStatsReady = false;
    m_bStoreStats = false;
    s_postId = 1;
    steam::RegisterNotification<steam_flat::UserStatsStored_t>([](const steam_flat::UserStatsStored_t& n) {
        if (!SameGame(n.m_nGameID)) return;
        if (n.m_eResult == steam_flat::kResultOK)
            dbg_csol->Output("%s", "StoreStats - success\n");
        else if (n.m_eResult == steam_flat::kResultInvalidParam)
            dbg_csol->Output("%s", "StoreStats - some failed to validate\n");
        else
            dbg_csol->Output("%s", "Error storing stats\n");
    });
    steam::RegisterNotification<steam_flat::UserAchievementStored_t>(
        [](const steam_flat::UserAchievementStored_t& n) {
            if (SameGame(n.m_nGameID)) dbg_csol->Output("%s", "achievement store SUCCESS\n");
        });
    steam::RegisterNotification<steam_flat::UserStatsReceived_t>([](const steam_flat::UserStatsReceived_t& n) {
        if (!SameGame(n.m_nGameID)) return;
        if (n.m_eResult == steam_flat::kResultOK) {
            dbg_csol->Output("%s", "Received stats and achievements from Steam\n");
            m_bStatsReady = true;
        } else {
            dbg_csol->Output("RequestStats - failed: %d\n", n.m_eResult);
        }
    });
    if (g_if.userStats != nullptr) g_api.ISteamUserStats_RequestCurrentStats(g_if.userStats);
}

void Steam_UserStats_Process()
{
    if (!m_bStoreStats || !Ready()) return;
    dbg_csol->Output("%s", "StoreStats called\n");
    if (g_api.ISteamUserStats_StoreStats(g_if.userStats)) m_bStoreStats = false;
}

void Steam_UserStats_Shutdown()
{
    steam::UnregisterNotification(steam_flat::UserStatsStored_t::kId);
    steam::UnregisterNotification(steam_flat::UserAchievementStored_t::kId);
    steam::UnregisterNotification(steam_flat::UserStatsReceived_t::kId);
    m_aLeaderboardInfo.clear();
    g_LBQueue.clear();
    m_bStatsReady = false;
    m_bStoreStats = false;
}

double Steam_UserStats_SetAchievement(const char* name)
{
    return Ready() ? Changed(g_api.ISteamUserStats_SetAchievement(g_if.userStats, name)) : 0;
}

double Steam_UserStats_ClearAchievement(const char* name)
{
    return Ready() ? Changed(g_api.ISteamUserStats_ClearAchievement(g_if.userStats, name)) : 0;
}

double Steam_UserStats_GetAchievement(const char* name)
{
    bool achieved = false;
    return Ready() && g_api.ISteamUserStats_GetAchievement(g_if.userStats, name, &achieved) && achieved ? 1 : 0;
}

double Steam_UserStats_SetStatInt(const char* name, int value)
{
    return Ready() ? Changed(g_api.ISteamUserStats_SetStatInt32(g_if.userStats, name, value)) : 0;
}

double Steam_UserStats_SetStatFloat(const char* name, double value)
{
    return Ready() ? Changed(g_api.ISteamUserStats_SetStatFloat(g_if.userStats, name, static_cast<float>(value))) : 0;
}

double Steam_UserStats_SetStatAvgRate(const char* name, double count, double length)
{
    return Ready() ? Changed(g_api.ISteamUserStats_UpdateAvgRateStat(g_if.userStats, name, static_cast<float>(count),
                                                                     length))
                   : 0;
}

double Steam_UserStats_GetStatInt(const char* name)
{
    int32_t value = 0;
    return Ready() && g_api.ISteamUserStats_GetStatInt32(g_if.userStats, name, &value) ? value : 0;
}

double Steam_UserStats_GetStatFloat(const char* name)
{
    float value = 0;
    return Ready() && g_api.ISteamUserStats_GetStatFloat(g_if.userStats, name, &value) ? value : 0;
}

double Steam_UserStats_GetStatAvgRate(const char* name) { return Steam_UserStats_GetStatFloat(name); }

void Steam_UserStats_ResetAllStats()
{
    if (!Ready()) return;
    g_api.ISteamUserStats_ResetAllStats(g_if.userStats, false);
    m_bStoreStats = true;
}

void Steam_UserStats_ResetAllStatsAndAchievements()
{
    if (!Ready()) return;
    g_api.ISteamUserStats_ResetAllStats(g_if.userStats, true);
    m_bStoreStats = true;
}

double Steam_UserStats_StatsReady() { return m_bStatsReady ? 1 : 0; }

double Steam_UserStats_CreateLeaderboard(const char* name, int sortMethod, int displayType)
{
    if (!steam::LoggedOn() || g_if.userStats == nullptr) {
        dbg_csol->Output("%s", "Create leaderboard failed: must be logged on\n");
        return 0;
    }
    GetLeaderboardHandleCreate(BoardName(name), sortMethod, displayType);
    return 1;
}

double Steam_UserStats_UploadScore(const char* name, int score, int bufferId, bool force)
{
    if (!steam::LoggedOn() || g_if.userStats == nullptr) {
        dbg_csol->Output("%s", "Upload score failed: must be logged on\n");
        return -1;
    }
    std::vector<int32_t> details;
    if (bufferId >= 0) {
        IBuffer* buffer = GetIBuffer(bufferId);
        if (buffer == nullptr) {
            dbg_csol->Output("buffer index %d does not exist - no data will be uploaded\n", bufferId);
        } else {
            int bytes = std::min(buffer->Tell(), buffer->Size());
            if (bytes > 256) {
                dbg_csol->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n",
                    bytes);
                bytes = 256;
            }
            if (bytes > 0) {
                details.assign(static_cast<size_t>((bytes + 3) / 4), 0);
                std::memcpy(details.data(), buffer->Data(), static_cast<size_t>(bytes));
            }
        }
    }
    const int method = force ? 2 : 1;
    const std::string board = BoardName(name);
    const int postId = s_postId++;
    steam_flat::SteamLeaderboard_t handle = 0;
    if (GetLeaderboardHandle(board, &handle)) {
        UploadNow(handle, method, score, details, postId);
    } else {
        LBRequest request;
        request.name = board;
        request.isUpload = true;
        request.score = score;
        request.postId = postId;
        request.details = std::move(details);
        request.updateMethod = method;
        g_LBQueue.push_front(std::move(request));
    }
    return postId;
}

double Steam_UserStats_DownloadScores(const char* name, int start, int end) { return Download(name, 0, start, end); }
double Steam_UserStats_DownloadScoresAroundUser(const char* name, int start, int end)
{
    return Download(name, 1, start, end);
}
double Steam_UserStats_DownloadFriendsScores(const char* name) { return Download(name, 2, 0, 0); }
