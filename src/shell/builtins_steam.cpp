// The steam_* built-ins. Each asks whether the service is initialised and,
// when it is not, gives its fixed answer without reading its arguments: -1
// for the numeric built-ins, 0 for the overlay openers and the persona
// request, an empty string for the text built-ins and the int64 value -1
// for the 64-bit handles. Otherwise it reads its arguments, calls one
// service function and gives that answer.
#include <cstdint>
#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "shell/steam.h"
#include "shell/steam_service.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

void SetSteamHandle(RValue* result, int64_t handle)
{
    FREE_RValue(result);
    result->v64 = handle;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

uint64_t GetSteamHandle(const RValue* args, int index) { return static_cast<uint64_t>(QXGetInt64(args, index)); }

#define STEAM_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, [[maybe_unused]] RValue* args)
// A numeric built-in: -1 while the service is off.
#define STEAM_NUMBER(name, expr)                   \
    STEAM_BUILTIN(name)                            \
    {                                              \
        if (!Steam_IsInitialised()) {              \
            Builtin_SetReal(&result, -1.0);        \
            return;                                \
        }                                          \
        Builtin_SetReal(&result, (expr));          \
    }
// A 64-bit handle built-in: the int64 value -1 while the service is off.
#define STEAM_HANDLE(name, expr)                   \
    STEAM_BUILTIN(name)                            \
    {                                              \
        if (!Steam_IsInitialised()) {              \
            SetSteamHandle(&result, -1);           \
            return;                                \
        }                                          \
        SetSteamHandle(&result, static_cast<int64_t>(expr)); \
    }
// A text built-in: the empty string while the service is off.
#define STEAM_TEXT(name, expr)                     \
    STEAM_BUILTIN(name)                            \
    {                                              \
        if (!Steam_IsInitialised()) {              \
            Builtin_SetString(&result, "");        \
            return;                                \
        }                                          \
        Builtin_SetString(&result, (expr));        \
    }
// A built-in that answers 0 while the service is off.
#define STEAM_ZERO(name, expr)                     \
    STEAM_BUILTIN(name)                            \
    {                                              \
        if (!Steam_IsInitialised()) {              \
            Builtin_SetReal(&result, 0.0);         \
            return;                                \
        }                                          \
        Builtin_SetReal(&result, (expr));          \
    }

const char* Text(const RValue* args, int i) { return QXGetString(args, i); }
int Int(const RValue* args, int i) { return QXGetInt32(args, i); }

// The overlay opener reads its argument before asking.
STEAM_BUILTIN(F_SteamActivateOverlay)
{
    const int index = QXGetInt32(args, 0);
    Builtin_SetReal(&result, Steam_IsInitialised() ? Steam_Friends_ActivateGameOverlay(index) : -1.0);
}
STEAM_NUMBER(F_SteamIsOverlayEnabled, Steam_Utils_IsOverlayEnabled())
STEAM_NUMBER(F_SteamIsOverlayActivated, Steam_Friends_IsOverlayActive())
STEAM_TEXT(F_SteamGetPersonaName, Steam_Friends_GetPersonaName())
STEAM_NUMBER(F_SteamIsCloudEnabledForApp, Steam_RemoteStorage_IsCloudEnabledForApp())
STEAM_NUMBER(F_SteamIsCloudEnabledForAccount, Steam_RemoteStorage_IsCloudEnabledForAccount())
STEAM_NUMBER(F_SteamFilePersisted, Steam_RemoteStorage_FilePersisted(Text(args, 0)))
STEAM_NUMBER(F_SteamGetQuotaTotal, Steam_RemoteStorage_GetQuotaTotal())
STEAM_NUMBER(F_SteamGetQuotaFree, Steam_RemoteStorage_GetQuotaFree())
STEAM_NUMBER(F_SteamFileWrite, Steam_RemoteStorage_FileWrite(Text(args, 0), Text(args, 1), Int(args, 2)))
STEAM_NUMBER(F_SteamFileWriteFile, Steam_RemoteStorage_FileWriteFile(Text(args, 0), Text(args, 1)))
STEAM_TEXT(F_SteamFileRead, Steam_RemoteStorage_FileRead(Text(args, 0)).c_str())
STEAM_NUMBER(F_SteamFileDelete, Steam_RemoteStorage_FileDelete(Text(args, 0)))
STEAM_NUMBER(F_SteamFileExists, Steam_RemoteStorage_FileExists(Text(args, 0)))
STEAM_NUMBER(F_SteamFileSize, Steam_RemoteStorage_FileSize(Text(args, 0)))
STEAM_NUMBER(F_SteamFileShare, Steam_RemoteStorage_FileShare(Text(args, 0)))
STEAM_NUMBER(F_SteamPublishWorkshopFile,
             Steam_RemoteStorage_PublishWorkshopFile(Text(args, 0), Text(args, 1), Text(args, 2), Text(args, 3)))
STEAM_NUMBER(F_SteamIsScreenshotRequested, Steam_Screenshots_IsScreenshotRequested())
STEAM_NUMBER(F_SteamSendScreenshot, Steam_Screenshots_SendScreenshotToSteam(Text(args, 0), Int(args, 1), Int(args, 2)))
STEAM_NUMBER(F_SteamIsUserLoggedOn, Steam_User_IsLoggedOn())
STEAM_HANDLE(F_SteamGetUserSteamId, Steam_User_GetSteamID())
STEAM_TEXT(F_SteamCurrentGameLanguage, Steam_Apps_CurrentGameLanguage())
STEAM_TEXT(F_SteamAvailableLanguages, Steam_Apps_AvailableGameLanguages())
STEAM_ZERO(F_SteamActivateOverlayBrowser, Steam_Friends_ActivateOverlayBrowser(Text(args, 0)))
STEAM_ZERO(F_SteamActivateOverlayUser, Steam_Friends_ActivateOverlayUser(Text(args, 0), GetSteamHandle(args, 1)))
STEAM_ZERO(F_SteamActivateOverlayStore, Steam_Friends_ActivateOverlayStore(Int(args, 0)))
STEAM_ZERO(F_SteamGetUserPersonaName, Steam_Friends_GetUserPersonaName(GetSteamHandle(args, 0)))
STEAM_NUMBER(F_SteamSetAchievement, Steam_UserStats_SetAchievement(Text(args, 0)))
STEAM_NUMBER(F_SteamGetAchievement, Steam_UserStats_GetAchievement(Text(args, 0)))
STEAM_NUMBER(F_SteamClearAchievement, Steam_UserStats_ClearAchievement(Text(args, 0)))
STEAM_NUMBER(F_SteamSetStatInt, Steam_UserStats_SetStatInt(Text(args, 0), Int(args, 1)))
STEAM_NUMBER(F_SteamSetStatFloat, Steam_UserStats_SetStatFloat(Text(args, 0), QXGetReal(args, 1)))
STEAM_NUMBER(F_SteamSetStatAvgRate,
             Steam_UserStats_SetStatAvgRate(Text(args, 0), QXGetReal(args, 1), QXGetReal(args, 2)))
STEAM_NUMBER(F_SteamGetStatInt, Steam_UserStats_GetStatInt(Text(args, 0)))
STEAM_NUMBER(F_SteamGetStatFloat, Steam_UserStats_GetStatFloat(Text(args, 0)))
STEAM_NUMBER(F_SteamGetStatAvgRate, Steam_UserStats_GetStatAvgRate(Text(args, 0)))
// The reset built-ins never set a result: the caller's preset stands.
STEAM_BUILTIN(F_SteamResetAllStats)
{
    (void)result;
    if (Steam_IsInitialised()) Steam_UserStats_ResetAllStats();
}
STEAM_BUILTIN(F_SteamResetAllStatsAchievements)
{
    (void)result;
    if (Steam_IsInitialised()) Steam_UserStats_ResetAllStatsAndAchievements();
}
STEAM_NUMBER(F_SteamStatsReady, Steam_UserStats_StatsReady())
STEAM_NUMBER(F_SteamCreateLeaderboard, Steam_UserStats_CreateLeaderboard(Text(args, 0), Int(args, 1), Int(args, 2)))
STEAM_NUMBER(F_SteamUploadScore, Steam_UserStats_UploadScore(Text(args, 0), Int(args, 1), -1, false))
STEAM_NUMBER(F_SteamDownloadScoresAroundUser,
             Steam_UserStats_DownloadScoresAroundUser(Text(args, 0), Int(args, 1), Int(args, 2)))
STEAM_NUMBER(F_SteamDownloadScores, Steam_UserStats_DownloadScores(Text(args, 0), Int(args, 1), Int(args, 2)))
STEAM_NUMBER(F_SteamDownloadFriendsScores, Steam_UserStats_DownloadFriendsScores(Text(args, 0)))
STEAM_NUMBER(F_SteamUploadScoreBuffer, Steam_UserStats_UploadScore(Text(args, 0), Int(args, 1), Int(args, 2), false))
STEAM_NUMBER(F_SteamUploadScoreExt,
             Steam_UserStats_UploadScore(Text(args, 0), Int(args, 1), -1, QXGetBool(args, 2)))
STEAM_NUMBER(F_SteamUploadScoreBufferExt,
             Steam_UserStats_UploadScore(Text(args, 0), Int(args, 1), Int(args, 2), QXGetBool(args, 3)))
STEAM_NUMBER(F_SteamGetAppId, Steam_Utils_GetAppId())
STEAM_NUMBER(F_SteamGetUserAccountId, Steam_User_GetAccountID())
STEAM_NUMBER(F_SteamUgcDownload, Steam_Ugc_Download(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcCreateItem, Steam_Ugc_CreateItem(Int(args, 0), Int(args, 1)))
// Sets no result while the service is off.
STEAM_BUILTIN(F_SteamUgcStartItemUpdate)
{
    if (Steam_IsInitialised())
        SetSteamHandle(&result, static_cast<int64_t>(Steam_Ugc_StartItemUpdate(Int(args, 0), GetSteamHandle(args, 1))));
}
STEAM_NUMBER(F_SteamUgcSetItemTitle, Steam_Ugc_SetItemTitle(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcSetItemDescription, Steam_Ugc_SetItemDesc(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcSetItemVisibility, Steam_Ugc_SetItemVis(GetSteamHandle(args, 0), Int(args, 1)))

// The texts of the string cells of the array's first row, in order.
std::vector<std::string> TagTexts(const RValue& value)
{
    std::vector<std::string> tags;
    if (KIND_RValue(&value) != VALUE_ARRAY || value.pRefArray == nullptr || value.pRefArray->rowCount < 1 ||
        value.pRefArray->rows == nullptr)
        return tags;
    const ArrayRow& row = value.pRefArray->rows[0];
    for (int i = 0; i < row.length && row.cells != nullptr; ++i) {
        const RValue& cell = row.cells[i];
        if (KIND_RValue(&cell) == VALUE_STRING) tags.emplace_back(QXGetString(&cell, 0));
    }
    return tags;
}
STEAM_NUMBER(F_SteamUgcSetItemTags, Steam_Ugc_SetItemTags(GetSteamHandle(args, 0), TagTexts(args[1])))
STEAM_NUMBER(F_SteamUgcSetItemContent, Steam_Ugc_SetItemContent(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcSetItemPreview, Steam_Ugc_SetItemPreview(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcSubmitItemUpdate, Steam_Ugc_SubmitItemUpdate(GetSteamHandle(args, 0), Text(args, 1)))
// Registered with one argument; the map to fill comes second when the game
// passes it, and is never read past the arguments given.
void F_SteamUgcGetItemUpdateProgress(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Steam_IsInitialised()) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    const int map = argc >= 2 ? Int(args, 1) : -1;
    Builtin_SetReal(&result, Steam_Ugc_GetItemUpdateProgress(GetSteamHandle(args, 0), map));
}
STEAM_NUMBER(F_SteamUgcSubscribeItem, Steam_Ugc_SubscribeItem(GetSteamHandle(args, 0)))
STEAM_NUMBER(F_SteamUgcUnsubscribeItem, Steam_Ugc_UnsubscribeItem(GetSteamHandle(args, 0)))
STEAM_NUMBER(F_SteamUgcNumSubscribedItems, Steam_Ugc_NumSubscribedItems())
STEAM_NUMBER(F_SteamUgcGetSubscribedItems, Steam_Ugc_GetSubscribedItems(Int(args, 0)))
STEAM_NUMBER(F_SteamUgcGetItemInstallInfo, Steam_Ugc_GetItemInstallInfo(GetSteamHandle(args, 0), Int(args, 1)))
STEAM_NUMBER(F_SteamUgcGetItemUpdateInfo, Steam_Ugc_GetItemUpdateInfo(GetSteamHandle(args, 0), Int(args, 1)))
STEAM_NUMBER(F_SteamUgcRequestItemDetails, Steam_Ugc_RequestItemDetails(GetSteamHandle(args, 0), Int(args, 1)))
STEAM_HANDLE(F_SteamUgcCreateQueryUser, Steam_Ugc_CreateQueryUser(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)))
STEAM_HANDLE(F_SteamUgcCreateQueryUserEx,
             Steam_Ugc_CreateQueryUserEx(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4),
                                         Int(args, 5), Int(args, 6)))
STEAM_HANDLE(F_SteamUgcCreateQueryAll, Steam_Ugc_CreateQueryAll(Int(args, 0), Int(args, 1), Int(args, 2)))
STEAM_HANDLE(F_SteamUgcCreateQueryAllEx,
             Steam_Ugc_CreateQueryAllEx(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4)))
STEAM_NUMBER(F_SteamUgcQuerySetCloudFilenameFilter,
             Steam_Ugc_QuerySetCloudFileFilter(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetMatchAnyTag, Steam_Ugc_QuerySetMatchAnyTag(GetSteamHandle(args, 0), QXGetBool(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetSearchText, Steam_Ugc_QuerySetSearchText(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetRankedByTrendDays,
             Steam_Ugc_QuerySetRankedByTrendDays(GetSteamHandle(args, 0), Int(args, 1)))
STEAM_NUMBER(F_SteamUgcQueryAddRequiredTag, Steam_Ugc_QueryAddRequiredTag(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcQueryAddExcludedTag, Steam_Ugc_QueryAddExcludedTag(GetSteamHandle(args, 0), Text(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetReturnLongDescription,
             Steam_Ugc_QuerySetReturnLongDesc(GetSteamHandle(args, 0), QXGetBool(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetReturnTotalOnly,
             Steam_Ugc_QuerySetReturnTotalOnly(GetSteamHandle(args, 0), QXGetBool(args, 1)))
STEAM_NUMBER(F_SteamUgcQuerySetAllowCachedResponse,
             Steam_Ugc_QuerySetAllowCachedResponse(GetSteamHandle(args, 0), Int(args, 1)))
STEAM_NUMBER(F_SteamUgcSendQuery, Steam_Ugc_SendQuery(GetSteamHandle(args, 0)))

void F_SteamInitialised(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, Steam_IsInitialised());
}

struct SteamFunction {
    const char* name;
    TRoutine routine;
    int argCount;
};

// Registration order is fixed: function ids follow it.
const SteamFunction kSteamFunctions[] = {
    {"steam_activate_overlay", F_SteamActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_SteamIsOverlayEnabled, 0},
    {"steam_is_overlay_activated", F_SteamIsOverlayActivated, 0},
    {"steam_get_persona_name", F_SteamGetPersonaName, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamIsCloudEnabledForApp, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamIsCloudEnabledForAccount, 0},
    {"steam_file_persisted", F_SteamFilePersisted, 1},
    {"steam_get_quota_total", F_SteamGetQuotaTotal, 0},
    {"steam_get_quota_free", F_SteamGetQuotaFree, 0},
    {"steam_file_write", F_SteamFileWrite, 3},
    {"steam_file_write_file", F_SteamFileWriteFile, 2},
    {"steam_file_read", F_SteamFileRead, 1},
    {"steam_file_delete", F_SteamFileDelete, 1},
    {"steam_file_exists", F_SteamFileExists, 1},
    {"steam_file_size", F_SteamFileSize, 1},
    {"steam_file_share", F_SteamFileShare, 1},
    {"steam_publish_workshop_file", F_SteamPublishWorkshopFile, 4},
    {"steam_is_screenshot_requested", F_SteamIsScreenshotRequested, 0},
    {"steam_send_screenshot", F_SteamSendScreenshot, 3},
    {"steam_is_user_logged_on", F_SteamIsUserLoggedOn, 0},
    {"steam_get_user_steam_id", F_SteamGetUserSteamId, 0},
    {"steam_current_game_language", F_SteamCurrentGameLanguage, 1},
    {"steam_available_languages", F_SteamAvailableLanguages, 1},
    {"steam_activate_overlay_browser", F_SteamActivateOverlayBrowser, 1},
    {"steam_activate_overlay_user", F_SteamActivateOverlayUser, 2},
    {"steam_activate_overlay_store", F_SteamActivateOverlayStore, 1},
    {"steam_get_user_persona_name", F_SteamGetUserPersonaName, 1},
    {"steam_set_achievement", F_SteamSetAchievement, 1},
    {"steam_get_achievement", F_SteamGetAchievement, 1},
    {"steam_clear_achievement", F_SteamClearAchievement, 1},
    {"steam_set_stat_int", F_SteamSetStatInt, 2},
    {"steam_set_stat_float", F_SteamSetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SteamSetStatAvgRate, 3},
    {"steam_get_stat_int", F_SteamGetStatInt, 1},
    {"steam_get_stat_float", F_SteamGetStatFloat, 1},
    {"steam_get_stat_avg_rate", F_SteamGetStatAvgRate, 1},
    {"steam_reset_all_stats", F_SteamResetAllStats, 0},
    {"steam_reset_all_stats_achievements", F_SteamResetAllStatsAchievements, 0},
    {"steam_stats_ready", F_SteamStatsReady, 0},
    {"steam_create_leaderboard", F_SteamCreateLeaderboard, 3},
    {"steam_upload_score", F_SteamUploadScore, 2},
    {"steam_download_scores_around_user", F_SteamDownloadScoresAroundUser, 3},
    {"steam_download_scores", F_SteamDownloadScores, 3},
    {"steam_download_friends_scores", F_SteamDownloadFriendsScores, 1},
    {"steam_upload_score_buffer", F_SteamUploadScoreBuffer, 3},
    {"steam_upload_score_ext", F_SteamUploadScoreExt, 3},
    {"steam_upload_score_buffer_ext", F_SteamUploadScoreBufferExt, 4},
    {"steam_get_app_id", F_SteamGetAppId, 0},
    {"steam_get_user_account_id", F_SteamGetUserAccountId, 0},
    {"steam_ugc_download", F_SteamUgcDownload, 2},
    {"steam_ugc_create_item", F_SteamUgcCreateItem, 2},
    {"steam_ugc_start_item_update", F_SteamUgcStartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_SteamUgcSetItemTitle, 2},
    {"steam_ugc_set_item_description", F_SteamUgcSetItemDescription, 2},
    {"steam_ugc_set_item_visibility", F_SteamUgcSetItemVisibility, 2},
    {"steam_ugc_set_item_tags", F_SteamUgcSetItemTags, 2},
    {"steam_ugc_set_item_content", F_SteamUgcSetItemContent, 2},
    {"steam_ugc_set_item_preview", F_SteamUgcSetItemPreview, 2},
    {"steam_ugc_submit_item_update", F_SteamUgcSubmitItemUpdate, 2},
    {"steam_ugc_get_item_update_progress", F_SteamUgcGetItemUpdateProgress, 1},
    {"steam_ugc_subscribe_item", F_SteamUgcSubscribeItem, 1},
    {"steam_ugc_unsubscribe_item", F_SteamUgcUnsubscribeItem, 1},
    {"steam_ugc_num_subscribed_items", F_SteamUgcNumSubscribedItems, 0},
    {"steam_ugc_get_subscribed_items", F_SteamUgcGetSubscribedItems, 1},
    {"steam_ugc_get_item_install_info", F_SteamUgcGetItemInstallInfo, 2},
    {"steam_ugc_get_item_update_info", F_SteamUgcGetItemUpdateInfo, 2},
    {"steam_ugc_request_item_details", F_SteamUgcRequestItemDetails, 2},
    {"steam_ugc_create_query_user", F_SteamUgcCreateQueryUser, 4},
    {"steam_ugc_create_query_user_ex", F_SteamUgcCreateQueryUserEx, 7},
    {"steam_ugc_create_query_all", F_SteamUgcCreateQueryAll, 3},
    {"steam_ugc_create_query_all_ex", F_SteamUgcCreateQueryAllEx, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamUgcQuerySetCloudFilenameFilter, 2},
    {"steam_ugc_query_set_match_any_tag", F_SteamUgcQuerySetMatchAnyTag, 2},
    {"steam_ugc_query_set_search_text", F_SteamUgcQuerySetSearchText, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamUgcQuerySetRankedByTrendDays, 2},
    {"steam_ugc_query_add_required_tag", F_SteamUgcQueryAddRequiredTag, 2},
    {"steam_ugc_query_add_excluded_tag", F_SteamUgcQueryAddExcludedTag, 2},
    {"steam_ugc_query_set_return_long_description", F_SteamUgcQuerySetReturnLongDescription, 2},
    {"steam_ugc_query_set_return_total_only", F_SteamUgcQuerySetReturnTotalOnly, 2},
    {"steam_ugc_query_set_allow_cached_response", F_SteamUgcQuerySetAllowCachedResponse, 2},
    {"steam_ugc_send_query", F_SteamUgcSendQuery, 1},
};

}  // namespace

void InitSteamFunctions()
{
    Steam_Init();
    for (const SteamFunction& f : kSteamFunctions) Function_Add(f.name, f.routine, f.argCount, false);
}
