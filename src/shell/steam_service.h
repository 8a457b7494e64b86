#pragma once
// What the service files (user, cloud, stats, workshop) share with the
// loader: the bound flat entry points, the interface pointers, and the
// manual dispatch of notifications and call results.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/steam_flat.h"

namespace steam {

extern steam_flat::Api g_api;

// The interfaces the services use; null when the library gave none.
struct Interfaces {
    void* user = nullptr;
    void* friends = nullptr;
    void* utils = nullptr;
    void* userStats = nullptr;
    void* apps = nullptr;
    void* remoteStorage = nullptr;
    void* screenshots = nullptr;
    void* ugc = nullptr;
};
extern Interfaces g_if;

// A call result runs with the result structure (zero-filled after an IO
// failure or when the result never came) and whether it failed.
using ResultFn = std::function<void(const void* data, bool ioFailure)>;
// Waits for the result of `call` (nothing is bound for call 0). A result
// that has not come after kCallResultTimeoutSteps game steps runs as an IO
// failure, so no request waits for ever.
void BindCallResultRaw(steam_flat::SteamAPICall_t call, int callbackId, int size, ResultFn fn);
constexpr int kCallResultTimeoutSteps = 600;

template <typename T>
void BindCallResult(steam_flat::SteamAPICall_t call, std::function<void(const T&, bool)> fn)
{
    BindCallResultRaw(call, T::kId, static_cast<int>(sizeof(T)), [fn](const void* data, bool ioFailure) {
        fn(*static_cast<const T*>(data), ioFailure);
    });
}

// A notification handler for one callback id, from a service's start to its
// shutdown. Messages shorter than the structure are refused before it runs.
using NotificationFn = std::function<void(const void* data)>;
void RegisterNotification(int callbackId, int size, NotificationFn fn);
void UnregisterNotification(int callbackId);

template <typename T>
void RegisterNotification(std::function<void(const T&)> fn)
{
    RegisterNotification(T::kId, static_cast<int>(sizeof(T)),
                         [fn](const void* data) { fn(*static_cast<const T*>(data)); });
}

// The running app id (0 without the utils interface).
uint32_t AppId();
bool LoggedOn();
uint64_t UserSteamId();

}  // namespace steam

// Service starts, stops and per-step work, run by the loader.
void Steam_UserStats_Init();
void Steam_UserStats_Process();
void Steam_UserStats_Shutdown();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// The service calls behind the steam_* built-ins; the built-ins call them
// only while the service is initialised.
// User, friends, overlay, screenshots and apps.
double Steam_Friends_ActivateGameOverlay(int index);
double Steam_Utils_IsOverlayEnabled();
double Steam_Friends_IsOverlayActive();
const char* Steam_Friends_GetPersonaName();
double Steam_Friends_GetUserPersonaName(uint64_t steamId);
double Steam_Friends_ActivateOverlayBrowser(const char* url);
double Steam_Friends_ActivateOverlayUser(const char* dialog, uint64_t steamId);
double Steam_Friends_ActivateOverlayStore(int appId);
double Steam_User_IsLoggedOn();
uint64_t Steam_User_GetSteamID();
double Steam_User_GetAccountID();
double Steam_Utils_GetAppId();
const char* Steam_Apps_CurrentGameLanguage();
const char* Steam_Apps_AvailableGameLanguages();
double Steam_Screenshots_IsScreenshotRequested();
double Steam_Screenshots_SendScreenshotToSteam(const char* name, int width, int height);
// Achievements, statistics and leaderboards.
double Steam_UserStats_SetAchievement(const char* name);
double Steam_UserStats_GetAchievement(const char* name);
double Steam_UserStats_ClearAchievement(const char* name);
double Steam_UserStats_SetStatInt(const char* name, int value);
double Steam_UserStats_SetStatFloat(const char* name, double value);
double Steam_UserStats_SetStatAvgRate(const char* name, double count, double length);
double Steam_UserStats_GetStatInt(const char* name);
double Steam_UserStats_GetStatFloat(const char* name);
double Steam_UserStats_GetStatAvgRate(const char* name);
void Steam_UserStats_ResetAllStats();
void Steam_UserStats_ResetAllStatsAndAchievements();
double Steam_UserStats_StatsReady();
double Steam_UserStats_CreateLeaderboard(const char* name, int sortMethod, int displayType);
double Steam_UserStats_UploadScore(const char* name, int score, int bufferId, bool force);
double Steam_UserStats_DownloadScores(const char* name, int start, int end);
double Steam_UserStats_DownloadScoresAroundUser(const char* name, int start, int end);
double Steam_UserStats_DownloadFriendsScores(const char* name);
// Cloud files and workshop publishing.
double Steam_RemoteStorage_IsCloudEnabledForApp();
double Steam_RemoteStorage_IsCloudEnabledForAccount();
double Steam_RemoteStorage_GetQuotaTotal();
double Steam_RemoteStorage_GetQuotaFree();
double Steam_RemoteStorage_FileWrite(const char* name, const char* text, int length);
double Steam_RemoteStorage_FileWriteFile(const char* cloudName, const char* localName);
// The file's text; empty when it cannot be read.
std::string Steam_RemoteStorage_FileRead(const char* name);
double Steam_RemoteStorage_FileExists(const char* name);
double Steam_RemoteStorage_FilePersisted(const char* name);
double Steam_RemoteStorage_FileSize(const char* name);
double Steam_RemoteStorage_FileDelete(const char* name);
double Steam_RemoteStorage_FileShare(const char* name);
double Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                               const char* description);
// Workshop items.
double Steam_Ugc_CreateItem(int consumerAppId, int fileType);
uint64_t Steam_Ugc_StartItemUpdate(int consumerAppId, uint64_t itemId);
double Steam_Ugc_SetItemTitle(uint64_t handle, const char* title);
double Steam_Ugc_SetItemDesc(uint64_t handle, const char* description);
double Steam_Ugc_SetItemVis(uint64_t handle, int visibility);
double Steam_Ugc_SetItemTags(uint64_t handle, const std::vector<std::string>& tags);
double Steam_Ugc_SetItemContent(uint64_t handle, const char* folder);
double Steam_Ugc_SetItemPreview(uint64_t handle, const char* file);
double Steam_Ugc_SubmitItemUpdate(uint64_t handle, const char* note);
double Steam_Ugc_GetItemUpdateProgress(uint64_t handle, int mapId);
double Steam_Ugc_SubscribeItem(uint64_t itemId);
double Steam_Ugc_UnsubscribeItem(uint64_t itemId);
double Steam_Ugc_NumSubscribedItems();
double Steam_Ugc_GetSubscribedItems(int listId);
double Steam_Ugc_GetItemInstallInfo(uint64_t itemId, int mapId);
double Steam_Ugc_GetItemUpdateInfo(uint64_t itemId, int mapId);
double Steam_Ugc_RequestItemDetails(uint64_t itemId, int maxAge);
uint64_t Steam_Ugc_CreateQueryUser(int listType, int matchType, int sortOrder, int page);
uint64_t Steam_Ugc_CreateQueryUserEx(int listType, int matchType, int sortOrder, int page, int accountId,
                                     int creatorAppId, int consumerAppId);
uint64_t Steam_Ugc_CreateQueryAll(int queryType, int matchType, int page);
uint64_t Steam_Ugc_CreateQueryAllEx(int queryType, int matchType, int page, int creatorAppId, int consumerAppId);
double Steam_Ugc_QuerySetCloudFileFilter(uint64_t query, const char* name);
double Steam_Ugc_QuerySetMatchAnyTag(uint64_t query, bool any);
double Steam_Ugc_QuerySetSearchText(uint64_t query, const char* text);
double Steam_Ugc_QuerySetRankedByTrendDays(uint64_t query, int days);
double Steam_Ugc_QueryAddRequiredTag(uint64_t query, const char* tag);
double Steam_Ugc_QueryAddExcludedTag(uint64_t query, const char* tag);
double Steam_Ugc_QuerySetReturnLongDesc(uint64_t query, bool on);
double Steam_Ugc_QuerySetReturnTotalOnly(uint64_t query, bool on);
double Steam_Ugc_QuerySetAllowCachedResponse(uint64_t query, int maxAge);
double Steam_Ugc_SendQuery(uint64_t query);
double Steam_Ugc_Download(uint64_t fileHandle, const char* destination);
