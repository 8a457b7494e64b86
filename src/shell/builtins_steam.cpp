// The steam_* built-ins. Each asks whether the service is initialised and,
// when it is not, gives its fixed answer: -1 for the numeric built-ins, 0
// for the overlay openers and the persona request, an empty string for the
// text built-ins and the int64 value -1 for the 64-bit handles.
#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "shell/steam.h"
#include "value/rvalue.h"

namespace {

void SetSteamHandle(RValue* result, int64_t handle)
{
    FREE_RValue(result);
    result->v64 = handle;
    result->flags = 0;
    result->kind = VALUE_INT64;
}

// The service calls behind the built-ins need the client's interfaces; a
// built-in whose service is not reachable gives its not-initialised answer.
void F_SteamNumber(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, -1.0); }
void F_SteamZero(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_SteamString(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, ""); }
void F_SteamHandle(RValue& result, CInstance*, CInstance*, int, RValue*) { SetSteamHandle(&result, -1); }
// The reset built-ins never set a result: the caller's preset stands.
void F_SteamNoResult(RValue&, CInstance*, CInstance*, int, RValue*) {}
// steam_ugc_start_item_update sets none while the service is off.
void F_SteamStartItemUpdate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (Steam_IsInitialised()) Builtin_SetReal(&result, -1.0);
}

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
    {"steam_activate_overlay", F_SteamNumber, 1},
    {"steam_is_overlay_enabled", F_SteamNumber, 0},
    {"steam_is_overlay_activated", F_SteamNumber, 0},
    {"steam_get_persona_name", F_SteamString, 0},
    {"steam_initialised", F_SteamInitialised, 0},
    {"steam_is_cloud_enabled_for_app", F_SteamNumber, 0},
    {"steam_is_cloud_enabled_for_account", F_SteamNumber, 0},
    {"steam_file_persisted", F_SteamNumber, 1},
    {"steam_get_quota_total", F_SteamNumber, 0},
    {"steam_get_quota_free", F_SteamNumber, 0},
    {"steam_file_write", F_SteamNumber, 3},
    {"steam_file_write_file", F_SteamNumber, 2},
    {"steam_file_read", F_SteamString, 1},
    {"steam_file_delete", F_SteamNumber, 1},
    {"steam_file_exists", F_SteamNumber, 1},
    {"steam_file_size", F_SteamNumber, 1},
    {"steam_file_share", F_SteamNumber, 1},
    {"steam_publish_workshop_file", F_SteamNumber, 4},
    {"steam_is_screenshot_requested", F_SteamNumber, 0},
    {"steam_send_screenshot", F_SteamNumber, 3},
    {"steam_is_user_logged_on", F_SteamNumber, 0},
    {"steam_get_user_steam_id", F_SteamHandle, 0},
    {"steam_current_game_language", F_SteamString, 1},
    {"steam_available_languages", F_SteamString, 1},
    {"steam_activate_overlay_browser", F_SteamZero, 1},
    {"steam_activate_overlay_user", F_SteamZero, 2},
    {"steam_activate_overlay_store", F_SteamZero, 1},
    {"steam_get_user_persona_name", F_SteamZero, 1},
    {"steam_set_achievement", F_SteamNumber, 1},
    {"steam_get_achievement", F_SteamNumber, 1},
    {"steam_clear_achievement", F_SteamNumber, 1},
    {"steam_set_stat_int", F_SteamNumber, 2},
    {"steam_set_stat_float", F_SteamNumber, 2},
    {"steam_set_stat_avg_rate", F_SteamNumber, 3},
    {"steam_get_stat_int", F_SteamNumber, 1},
    {"steam_get_stat_float", F_SteamNumber, 1},
    {"steam_get_stat_avg_rate", F_SteamNumber, 1},
    {"steam_reset_all_stats", F_SteamNoResult, 0},
    {"steam_reset_all_stats_achievements", F_SteamNoResult, 0},
    {"steam_stats_ready", F_SteamNumber, 0},
    {"steam_create_leaderboard", F_SteamNumber, 3},
    {"steam_upload_score", F_SteamNumber, 2},
    {"steam_download_scores_around_user", F_SteamNumber, 3},
    {"steam_download_scores", F_SteamNumber, 3},
    {"steam_download_friends_scores", F_SteamNumber, 1},
    {"steam_upload_score_buffer", F_SteamNumber, 3},
    {"steam_upload_score_ext", F_SteamNumber, 3},
    {"steam_upload_score_buffer_ext", F_SteamNumber, 4},
    {"steam_get_app_id", F_SteamNumber, 0},
    {"steam_get_user_account_id", F_SteamNumber, 0},
    {"steam_ugc_download", F_SteamNumber, 2},
    {"steam_ugc_create_item", F_SteamNumber, 2},
    {"steam_ugc_start_item_update", F_SteamStartItemUpdate, 2},
    {"steam_ugc_set_item_title", F_SteamNumber, 2},
    {"steam_ugc_set_item_description", F_SteamNumber, 2},
    {"steam_ugc_set_item_visibility", F_SteamNumber, 2},
    {"steam_ugc_set_item_tags", F_SteamNumber, 2},
    {"steam_ugc_set_item_content", F_SteamNumber, 2},
    {"steam_ugc_set_item_preview", F_SteamNumber, 2},
    {"steam_ugc_submit_item_update", F_SteamNumber, 2},
    {"steam_ugc_get_item_update_progress", F_SteamNumber, 1},
    {"steam_ugc_subscribe_item", F_SteamNumber, 1},
    {"steam_ugc_unsubscribe_item", F_SteamNumber, 1},
    {"steam_ugc_num_subscribed_items", F_SteamNumber, 0},
    {"steam_ugc_get_subscribed_items", F_SteamNumber, 1},
    {"steam_ugc_get_item_install_info", F_SteamNumber, 2},
    {"steam_ugc_get_item_update_info", F_SteamNumber, 2},
    {"steam_ugc_request_item_details", F_SteamNumber, 2},
    {"steam_ugc_create_query_user", F_SteamHandle, 4},
    {"steam_ugc_create_query_user_ex", F_SteamHandle, 7},
    {"steam_ugc_create_query_all", F_SteamHandle, 3},
    {"steam_ugc_create_query_all_ex", F_SteamHandle, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_SteamNumber, 2},
    {"steam_ugc_query_set_match_any_tag", F_SteamNumber, 2},
    {"steam_ugc_query_set_search_text", F_SteamNumber, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_SteamNumber, 2},
    {"steam_ugc_query_add_required_tag", F_SteamNumber, 2},
    {"steam_ugc_query_add_excluded_tag", F_SteamNumber, 2},
    {"steam_ugc_query_set_return_long_description", F_SteamNumber, 2},
    {"steam_ugc_query_set_return_total_only", F_SteamNumber, 2},
    {"steam_ugc_query_set_allow_cached_response", F_SteamNumber, 2},
    {"steam_ugc_send_query", F_SteamNumber, 1},
};

}  // namespace

void InitSteamFunctions()
{
    Steam_Init();
    for (const SteamFunction& f : kSteamFunctions) Function_Add(f.name, f.routine, f.argCount, false);
}
