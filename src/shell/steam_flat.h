#pragma once
// Our declarations of the part of the Steam client library's flat C
// interface that the runner calls: versioned accessors that hand back an
// interface pointer, one C function per interface method taking that
// pointer first, and the manual callback dispatch. Only the names,
// signatures, callback ids and structure fields we use are declared.
//
// Callback and call-result structures are packed to 4 bytes on Linux (8 is
// the Windows packing), so a 64-bit field after a 32-bit or smaller one
// starts 4 bytes later; the offsets are checked below.
#include <cstddef>
#include <cstdint>

namespace steam_flat {

using HSteamPipe = int32_t;
using HSteamUser = int32_t;
using SteamAPICall_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using PublishedFileId_t = uint64_t;
using UGCHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using AppId_t = uint32_t;
using ScreenshotHandle = uint32_t;

constexpr int kResultOK = 1;
constexpr int kResultInvalidParam = 8;

// One message of the manual dispatch loop; the library owns m_pubParam
// until the message is freed.
struct CallbackMsg_t {
    HSteamUser m_hSteamUser;
    int m_iCallback;
    uint8_t* m_pubParam;
    int m_cubParam;
};

// A list of texts handed to the library (tags).
struct SteamParamStringArray_t {
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

#pragma pack(push, 4)

struct SteamAPICallCompleted_t {
    static constexpr int kId = 703;
    SteamAPICall_t m_hAsyncCall;
    int m_iCallback;
    uint32_t m_cubParam;
};

struct GameOverlayActivated_t {
    static constexpr int kId = 331;
    uint8_t m_bActive;
};

struct ScreenshotRequested_t {
    static constexpr int kId = 2302;
};

struct UserStatsReceived_t {
    static constexpr int kId = 1101;
    uint64_t m_nGameID;
    int m_eResult;
    uint64_t m_steamIDUser;
};

struct UserStatsStored_t {
    static constexpr int kId = 1102;
    uint64_t m_nGameID;
    int m_eResult;
};

struct UserAchievementStored_t {
    static constexpr int kId = 1103;
    uint64_t m_nGameID;
    bool m_bGroupAchievement;
    char m_rgchAchievementName[128];
    uint32_t m_nCurProgress;
    uint32_t m_nMaxProgress;
};

struct LeaderboardFindResult_t {
    static constexpr int kId = 1104;
    SteamLeaderboard_t m_hSteamLeaderboard;
    uint8_t m_bLeaderboardFound;
};

struct LeaderboardScoresDownloaded_t {
    static constexpr int kId = 1105;
    SteamLeaderboard_t m_hSteamLeaderboard;
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    int m_cEntryCount;
};

struct LeaderboardScoreUploaded_t {
    static constexpr int kId = 1106;
    uint8_t m_bSuccess;
    SteamLeaderboard_t m_hSteamLeaderboard;
    int32_t m_nScore;
    uint8_t m_bScoreChanged;
    int m_nGlobalRankNew;
    int m_nGlobalRankPrevious;
};

struct LeaderboardEntry_t {
    uint64_t m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
    int32_t m_cDetails;
    UGCHandle_t m_hUGC;
};

struct RemoteStorageFileShareResult_t {
    static constexpr int kId = 1307;
    int m_eResult;
    UGCHandle_t m_hFile;
    char m_rgchFilename[260];
};

struct RemoteStoragePublishFileResult_t {
    static constexpr int kId = 1309;
    int m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int kId = 1313;
    int m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};

struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int kId = 1315;
    int m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};

struct RemoteStorageDownloadUGCResult_t {
    static constexpr int kId = 1317;
    int m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    char m_pchFileName[260];
    uint64_t m_ulSteamIDOwner;
};

struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int kId = 1321;
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};

struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int kId = 1322;
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};

struct SteamUGCDetails_t {
    PublishedFileId_t m_nPublishedFileId;
    int m_eResult;
    int m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    uint64_t m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int m_eVisibility;
    bool m_bBanned;
    bool m_bAcceptedForUse;
    bool m_bTagsTruncated;
    char m_rgchTags[1025];
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    int32_t m_nFileSize;
    int32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    uint32_t m_unNumChildren;
};

struct SteamUGCQueryCompleted_t {
    static constexpr int kId = 3401;
    UGCQueryHandle_t m_handle;
    int m_eResult;
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
    char m_rgchNextCursor[256];
};

struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int kId = 3402;
    SteamUGCDetails_t m_details;
    bool m_bCachedData;
};

struct CreateItemResult_t {
    static constexpr int kId = 3403;
    int m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

struct SubmitItemUpdateResult_t {
    static constexpr int kId = 3404;
    int m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
    PublishedFileId_t m_nPublishedFileId;
};

struct ItemInstalled_t {
    static constexpr int kId = 3405;
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

#pragma pack(pop)

// The 4-byte packing: a 64-bit field after a smaller one sits at offset 4.
static_assert(offsetof(LeaderboardScoreUploaded_t, m_hSteamLeaderboard) == 4);
static_assert(sizeof(LeaderboardScoreUploaded_t) == 28);
static_assert(sizeof(LeaderboardFindResult_t) == 12);
static_assert(offsetof(LeaderboardEntry_t, m_hUGC) == 20 && sizeof(LeaderboardEntry_t) == 28);
static_assert(offsetof(RemoteStorageDownloadUGCResult_t, m_ulSteamIDOwner) == 280);
static_assert(offsetof(CreateItemResult_t, m_nPublishedFileId) == 4 && sizeof(CreateItemResult_t) == 16);
static_assert(offsetof(SubmitItemUpdateResult_t, m_nPublishedFileId) == 8);
static_assert(offsetof(ItemInstalled_t, m_nPublishedFileId) == 4 && sizeof(ItemInstalled_t) == 12);
static_assert(offsetof(SteamUGCDetails_t, m_ulSteamIDOwner) == 8156);
static_assert(offsetof(SteamUGCDetails_t, m_hFile) == 9208 && sizeof(SteamUGCDetails_t) == 9764);
static_assert(sizeof(SteamUGCRequestUGCDetailsResult_t) == 9768);
static_assert(sizeof(SteamUGCQueryCompleted_t) == 280);
static_assert(sizeof(UserAchievementStored_t) == 148);

// The entry points, as X(name without the "SteamAPI_" prefix, return type,
// parameter list). Start-up binds every one by name; a library that lacks
// any keeps the service off.
#define STEAM_FLAT_ENTRIES(X)                                                                                        \
    X(Init, bool, ())                                                                                                \
    X(InitSafe, bool, ())                                                                                            \
    X(Shutdown, void, ())                                                                                            \
    X(GetHSteamUser, steam_flat::HSteamUser, ())                                                                     \
    X(GetHSteamPipe, steam_flat::HSteamPipe, ())                                                                     \
    X(ManualDispatch_Init, void, ())                                                                                 \
    X(ManualDispatch_RunFrame, void, (steam_flat::HSteamPipe))                                                       \
    X(ManualDispatch_GetNextCallback, bool, (steam_flat::HSteamPipe, steam_flat::CallbackMsg_t*))                    \
    X(ManualDispatch_FreeLastCallback, void, (steam_flat::HSteamPipe))                                               \
    X(ManualDispatch_GetAPICallResult, bool,                                                                         \
      (steam_flat::HSteamPipe, steam_flat::SteamAPICall_t, void*, int, int, bool*))                                  \
    X(SteamUser_v021, void*, ())                                                                                     \
    X(SteamFriends_v017, void*, ())                                                                                  \
    X(SteamUtils_v010, void*, ())                                                                                    \
    X(SteamUserStats_v012, void*, ())                                                                                \
    X(SteamApps_v008, void*, ())                                                                                     \
    X(SteamRemoteStorage_v016, void*, ())                                                                            \
    X(SteamScreenshots_v003, void*, ())                                                                              \
    X(SteamUGC_v016, void*, ())                                                                                      \
    X(ISteamUser_BLoggedOn, bool, (void*))                                                                           \
    X(ISteamUser_GetSteamID, uint64_t, (void*))                                                                      \
    X(ISteamFriends_GetPersonaName, const char*, (void*))                                                            \
    X(ISteamFriends_GetFriendPersonaName, const char*, (void*, uint64_t))                                            \
    X(ISteamFriends_RequestUserInformation, bool, (void*, uint64_t, bool))                                           \
    X(ISteamFriends_ActivateGameOverlay, void, (void*, const char*))                                                 \
    X(ISteamFriends_ActivateGameOverlayToUser, void, (void*, const char*, uint64_t))                                 \
    X(ISteamFriends_ActivateGameOverlayToWebPage, void, (void*, const char*, int))                                   \
    X(ISteamFriends_ActivateGameOverlayToStore, void, (void*, steam_flat::AppId_t, int))                             \
    X(ISteamUtils_IsOverlayEnabled, bool, (void*))                                                                   \
    X(ISteamUtils_GetAppID, steam_flat::AppId_t, (void*))                                                            \
    X(ISteamApps_GetCurrentGameLanguage, const char*, (void*))                                                       \
    X(ISteamApps_GetAvailableGameLanguages, const char*, (void*))                                                    \
    X(ISteamScreenshots_AddScreenshotToLibrary, steam_flat::ScreenshotHandle,                                        \
      (void*, const char*, const char*, int, int))                                                                   \
    X(ISteamScreenshots_HookScreenshots, void, (void*, bool))                                                        \
    X(ISteamUserStats_RequestCurrentStats, bool, (void*))                                                            \
    X(ISteamUserStats_StoreStats, bool, (void*))                                                                     \
    X(ISteamUserStats_SetAchievement, bool, (void*, const char*))                                                    \
    X(ISteamUserStats_ClearAchievement, bool, (void*, const char*))                                                  \
    X(ISteamUserStats_GetAchievement, bool, (void*, const char*, bool*))                                             \
    X(ISteamUserStats_SetStatInt32, bool, (void*, const char*, int32_t))                                             \
    X(ISteamUserStats_SetStatFloat, bool, (void*, const char*, float))                                               \
    X(ISteamUserStats_UpdateAvgRateStat, bool, (void*, const char*, float, double))                                  \
    X(ISteamUserStats_GetStatInt32, bool, (void*, const char*, int32_t*))                                            \
    X(ISteamUserStats_GetStatFloat, bool, (void*, const char*, float*))                                              \
    X(ISteamUserStats_ResetAllStats, bool, (void*, bool))                                                            \
    X(ISteamUserStats_FindLeaderboard, steam_flat::SteamAPICall_t, (void*, const char*))                             \
    X(ISteamUserStats_FindOrCreateLeaderboard, steam_flat::SteamAPICall_t, (void*, const char*, int, int))           \
    X(ISteamUserStats_GetLeaderboardName, const char*, (void*, steam_flat::SteamLeaderboard_t))                      \
    X(ISteamUserStats_UploadLeaderboardScore, steam_flat::SteamAPICall_t,                                            \
      (void*, steam_flat::SteamLeaderboard_t, int, int32_t, const int32_t*, int))                                    \
    X(ISteamUserStats_DownloadLeaderboardEntries, steam_flat::SteamAPICall_t,                                        \
      (void*, steam_flat::SteamLeaderboard_t, int, int, int))                                                        \
    X(ISteamUserStats_GetDownloadedLeaderboardEntry, bool,                                                           \
      (void*, steam_flat::SteamLeaderboardEntries_t, int, steam_flat::LeaderboardEntry_t*, int32_t*, int))           \
    X(ISteamRemoteStorage_IsCloudEnabledForApp, bool, (void*))                                                       \
    X(ISteamRemoteStorage_IsCloudEnabledForAccount, bool, (void*))                                                   \
    X(ISteamRemoteStorage_GetQuota, bool, (void*, uint64_t*, uint64_t*))                                             \
    X(ISteamRemoteStorage_FileForget, bool, (void*, const char*))                                                    \
    X(ISteamRemoteStorage_FileWrite, bool, (void*, const char*, const void*, int32_t))                               \
    X(ISteamRemoteStorage_SetSyncPlatforms, bool, (void*, const char*, int))                                         \
    X(ISteamRemoteStorage_FileRead, int32_t, (void*, const char*, void*, int32_t))                                   \
    X(ISteamRemoteStorage_FileExists, bool, (void*, const char*))                                                    \
    X(ISteamRemoteStorage_FilePersisted, bool, (void*, const char*))                                                 \
    X(ISteamRemoteStorage_GetFileSize, int32_t, (void*, const char*))                                                \
    X(ISteamRemoteStorage_FileDelete, bool, (void*, const char*))                                                    \
    X(ISteamRemoteStorage_FileShare, steam_flat::SteamAPICall_t, (void*, const char*))                               \
    X(ISteamRemoteStorage_PublishWorkshopFile, steam_flat::SteamAPICall_t,                                           \
      (void*, const char*, const char*, steam_flat::AppId_t, const char*, const char*, int,                          \
       const steam_flat::SteamParamStringArray_t*, int))                                                             \
    X(ISteamRemoteStorage_UGCDownloadToLocation, steam_flat::SteamAPICall_t,                                         \
      (void*, steam_flat::UGCHandle_t, const char*, uint32_t))                                                       \
    X(ISteamUGC_CreateItem, steam_flat::SteamAPICall_t, (void*, steam_flat::AppId_t, int))                           \
    X(ISteamUGC_StartItemUpdate, steam_flat::UGCUpdateHandle_t,                                                      \
      (void*, steam_flat::AppId_t, steam_flat::PublishedFileId_t))                                                   \
    X(ISteamUGC_SetItemTitle, bool, (void*, steam_flat::UGCUpdateHandle_t, const char*))                             \
    X(ISteamUGC_SetItemDescription, bool, (void*, steam_flat::UGCUpdateHandle_t, const char*))                       \
    X(ISteamUGC_SetItemVisibility, bool, (void*, steam_flat::UGCUpdateHandle_t, int))                                \
    X(ISteamUGC_SetItemTags, bool,                                                                                   \
      (void*, steam_flat::UGCUpdateHandle_t, const steam_flat::SteamParamStringArray_t*))                            \
    X(ISteamUGC_SetItemContent, bool, (void*, steam_flat::UGCUpdateHandle_t, const char*))                           \
    X(ISteamUGC_SetItemPreview, bool, (void*, steam_flat::UGCUpdateHandle_t, const char*))                           \
    X(ISteamUGC_SubmitItemUpdate, steam_flat::SteamAPICall_t, (void*, steam_flat::UGCUpdateHandle_t, const char*))   \
    X(ISteamUGC_GetItemUpdateProgress, int, (void*, steam_flat::UGCUpdateHandle_t, uint64_t*, uint64_t*))            \
    X(ISteamUGC_SubscribeItem, steam_flat::SteamAPICall_t, (void*, steam_flat::PublishedFileId_t))                   \
    X(ISteamUGC_UnsubscribeItem, steam_flat::SteamAPICall_t, (void*, steam_flat::PublishedFileId_t))                 \
    X(ISteamUGC_GetNumSubscribedItems, uint32_t, (void*))                                                            \
    X(ISteamUGC_GetSubscribedItems, uint32_t, (void*, steam_flat::PublishedFileId_t*, uint32_t))                     \
    X(ISteamUGC_GetItemState, uint32_t, (void*, steam_flat::PublishedFileId_t))                                      \
    X(ISteamUGC_GetItemInstallInfo, bool,                                                                            \
      (void*, steam_flat::PublishedFileId_t, uint64_t*, char*, uint32_t, uint32_t*))                                 \
    X(ISteamUGC_GetItemDownloadInfo, bool, (void*, steam_flat::PublishedFileId_t, uint64_t*, uint64_t*))             \
    X(ISteamUGC_RequestUGCDetails, steam_flat::SteamAPICall_t, (void*, steam_flat::PublishedFileId_t, uint32_t))     \
    X(ISteamUGC_CreateQueryUserUGCRequest, steam_flat::UGCQueryHandle_t,                                             \
      (void*, steam_flat::AppId_t, int, int, int, steam_flat::AppId_t, steam_flat::AppId_t, uint32_t))               \
    X(ISteamUGC_CreateQueryAllUGCRequestPage, steam_flat::UGCQueryHandle_t,                                          \
      (void*, int, int, steam_flat::AppId_t, steam_flat::AppId_t, uint32_t))                                         \
    X(ISteamUGC_SetCloudFileNameFilter, bool, (void*, steam_flat::UGCQueryHandle_t, const char*))                    \
    X(ISteamUGC_SetMatchAnyTag, bool, (void*, steam_flat::UGCQueryHandle_t, bool))                                   \
    X(ISteamUGC_SetSearchText, bool, (void*, steam_flat::UGCQueryHandle_t, const char*))                             \
    X(ISteamUGC_SetRankedByTrendDays, bool, (void*, steam_flat::UGCQueryHandle_t, uint32_t))                         \
    X(ISteamUGC_AddRequiredTag, bool, (void*, steam_flat::UGCQueryHandle_t, const char*))                            \
    X(ISteamUGC_AddExcludedTag, bool, (void*, steam_flat::UGCQueryHandle_t, const char*))                            \
    X(ISteamUGC_SetReturnLongDescription, bool, (void*, steam_flat::UGCQueryHandle_t, bool))                         \
    X(ISteamUGC_SetReturnTotalOnly, bool, (void*, steam_flat::UGCQueryHandle_t, bool))                               \
    X(ISteamUGC_SetAllowCachedResponse, bool, (void*, steam_flat::UGCQueryHandle_t, uint32_t))                       \
    X(ISteamUGC_SendQueryUGCRequest, steam_flat::SteamAPICall_t, (void*, steam_flat::UGCQueryHandle_t))              \
    X(ISteamUGC_GetQueryUGCResult, bool,                                                                             \
      (void*, steam_flat::UGCQueryHandle_t, uint32_t, steam_flat::SteamUGCDetails_t*))                               \
    X(ISteamUGC_ReleaseQueryUGCRequest, bool, (void*, steam_flat::UGCQueryHandle_t))

// The bound entry points, one pointer per name.
struct Api {
#define STEAM_FLAT_POINTER(name, ret, params) ret(*name) params = nullptr;
    STEAM_FLAT_ENTRIES(STEAM_FLAT_POINTER)
#undef STEAM_FLAT_POINTER
};

}  // namespace steam_flat
