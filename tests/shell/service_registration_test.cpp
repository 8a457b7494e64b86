// The service area's registration: every name in its fixed order with its
// argument count and flag, each resolving through the function table to its
// own record; the older names share the plain names' bodies; every body runs
// in a running game; the fixed answers of a desktop runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "registration_check.h"
#include "render/graphics_window.h"
#include "room/room_draw.h"
#include "config/run_config.h"
#include "runtime/startup.h"
#include "shell/builtins_service.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "startup_test_support.h"

namespace {

struct Entry {
    const char* name;
    int argCount;
    int flag;
};

const Entry kEntries[] = {
    {"Quix_AddVirtualKey", 5, 0},
    {"Quix_DeleteVirtualKey", 1, 0},
    {"Quix_ShowVirtualKey", 1, 0},
    {"Quix_HideVirtualKey", 1, 0},
    {"virtual_key_add", 5, 0},
    {"virtual_key_delete", 1, 0},
    {"virtual_key_show", 1, 0},
    {"virtual_key_hide", 1, 0},
    {"Quix_LoginAchievements", 0, 0},
    {"Quix_LogoutAchievements", 0, 0},
    {"Quix_PostAchievement", 2, 0},
    {"Quix_PostScore", 2, 0},
    {"Quix_AchievementsAvailable", 0, 0},
    {"achievement_available", 0, 0},
    {"achievement_post_score", 2, 0},
    {"achievement_post", 2, 0},
    {"achievement_increment", 2, 0},
    {"achievement_event", 1, 0},
    {"achievement_login", 0, 0},
    {"achievement_logout", 0, 0},
    {"achievement_reset", 0, 0},
    {"achievement_show_achievements", 0, 0},
    {"achievement_show", 2, 0},
    {"achievement_show_leaderboards", 0, 0},
    {"achievement_load_friends", 0, 0},
    {"achievement_load_leaderboard", 4, 0},
    {"achievement_get_pic", 1, 0},
    {"achievement_get_info", 1, 0},
    {"achievement_load_progress", 0, 0},
    {"achievement_send_challenge", 5, 0},
    {"achievement_get_challenges", 0, 0},
    {"achievement_show_challenge_notifications", 3, 0},
    {"cloud_file_save", 2, 1},
    {"cloud_string_save", 2, 1},
    {"cloud_synchronise", 0, 1},
    {"Quix_OpenURL", 1, 0},
    {"Quix_OpenURL_ext", 2, 0},
    {"Quix_OpenURL_full", 3, 0},
    {"url_open", 1, 0},
    {"url_open_ext", 2, 0},
    {"url_open_full", 3, 0},
    {"url_get_domain", 1, 0},
    {"Quix_EnableAds", 5, 0},
    {"Quix_DisableAds", 0, 0},
    {"Quix_LeaveRating", 4, 0},
    {"ads_enable", 3, 0},
    {"ads_disable", 1, 0},
    {"ads_event", 1, 0},
    {"ads_event_preload", 1, 0},
    {"ads_get_display_width", 1, 0},
    {"ads_get_display_height", 1, 0},
    {"ads_move", 3, 0},
    {"ads_interstitial_available", 0, 0},
    {"ads_interstitial_display", 0, 0},
    {"ads_engagement_available", 1, 0},
    {"ads_engagement_launch", 1, 0},
    {"ads_engagement_active", 1, 0},
    {"ads_setup", 2, 0},
    {"ads_set_reward_callback", 1, 0},
    {"clickable_add", 6, 0},
    {"clickable_add_ext", 8, 0},
    {"clickable_change", 4, 0},
    {"clickable_change_ext", 5, 0},
    {"clickable_delete", 1, 0},
    {"clickable_exists", 1, 0},
    {"clickable_set_style", 2, 0},
    {"shop_leave_rating", 4, 0},
    {"Quix_GetTimer", 0, 0},
    {"Quix_GetPlatform", 0, 0},
    {"Quix_GetDevice", 0, 0},
    {"Quix_GetCPUDetails", 0, 0},
    {"Quix_GetConfig", 0, 0},
    {"Quix_GetSessionKey", 0, 0},
    {"get_timer", 0, 0},
    {"os_get_config", 0, 0},
    {"os_get_info", 0, 0},
    {"os_get_language", 0, 0},
    {"os_get_region", 0, 0},
    {"os_request_permission", 1, 0},
    {"os_check_permission", 1, 0},
    {"code_is_compiled", 0, 0},
    {"display_get_dpi_x", 0, 0},
    {"display_get_dpi_y", 0, 0},
    {"display_set_gui_size", 2, 0},
    {"display_get_gui_width", 0, 0},
    {"display_get_gui_height", 0, 0},
    {"display_set_gui_maximise", 2, 0},
    {"Quix_OF_StartDashboard", 0, 0},
    {"Quix_OF_AddAchievement", 2, 0},
    {"Quix_OF_AddLeaderboard", 3, 0},
    {"Quix_OF_SendChallenge", 3, 0},
    {"Quix_OF_SendInvite", 1, 0},
    {"Quix_OF_SendSocial", 3, 0},
    {"Quix_OF_SetURL", 1, 0},
    {"Quix_OF_AcceptChallenge", 0, 0},
    {"Quix_OF_IsOnline", 0, 0},
    {"Quix_OF_SendChallengeResult", 2, 0},
    {"openfeint_start", 0, 0},
    {"achievement_map_achievement", 2, 0},
    {"achievement_map_leaderboard", 3, 0},
    {"openfeint_send_challenge", 3, 0},
    {"openfeint_send_invite", 1, 0},
    {"openfeint_send_social", 3, 0},
    {"openfeint_set_url", 1, 0},
    {"openfeint_accept_challenge", 0, 0},
    {"achievement_login_status", 0, 0},
    {"openfeint_send_result", 2, 0},
    {"Quix_MouseCheckButton", 2, 0},
    {"Quix_MouseCheckButtonPressed", 2, 0},
    {"Quix_MouseCheckButtonReleased", 2, 0},
    {"Quix_MouseX", 1, 0},
    {"Quix_MouseY", 1, 0},
    {"Quix_MouseXRaw", 1, 0},
    {"Quix_MouseYRaw", 1, 0},
    {"Quix_GetTiltX", 0, 0},
    {"Quix_GetTiltY", 0, 0},
    {"Quix_GetTiltZ", 0, 0},
    {"Quix_IsKeypadOpen", 0, 0},
    {"device_mouse_check_button", 2, 0},
    {"device_mouse_check_button_pressed", 2, 0},
    {"device_mouse_check_button_released", 2, 0},
    {"device_mouse_x", 1, 0},
    {"device_mouse_y", 1, 0},
    {"device_mouse_raw_x", 1, 0},
    {"device_mouse_raw_y", 1, 0},
    {"device_mouse_x_to_gui", 1, 0},
    {"device_mouse_y_to_gui", 1, 0},
    {"device_get_tilt_x", 0, 0},
    {"device_get_tilt_y", 0, 0},
    {"device_get_tilt_z", 0, 0},
    {"device_is_keypad_open", 0, 0},
    {"facebook_init", 0, 0},
    {"facebook_login", 2, 0},
    {"facebook_status", 0, 0},
    {"facebook_graph_request", 4, 0},
    {"facebook_dialog", 3, 0},
    {"facebook_logout", 0, 0},
    {"facebook_user_id", 0, 0},
    {"facebook_accesstoken", 0, 0},
    {"facebook_launch_offerwall", 1, 0},
    {"facebook_post_message", 7, 0},
    {"facebook_send_invite", 5, 0},
    {"facebook_check_permission", 1, 0},
    {"facebook_request_read_permissions", 1, 0},
    {"facebook_request_publish_permissions", 1, 0},
    {"Quix_OSPauseEvent", 0, 0},
    {"os_is_paused", 0, 0},
    {"window_has_focus", 0, 0},
    {"base64_encode", 1, 0},
    {"base64_decode", 1, 0},
    {"md5_string_unicode", 1, 0},
    {"md5_string_utf8", 1, 0},
    {"md5_file", 1, 0},
    {"sha1_string_unicode", 1, 0},
    {"sha1_string_utf8", 1, 0},
    {"sha1_file", 1, 0},
    {"os_is_network_connected", 0, 0},
    {"os_powersave_enable", 1, 0},
    {"os_lock_orientation", 1, 0},
    {"analytics_event", 1, 0},
    {"analytics_event_ext", -1, 0},
    {"winphone_tile_title", 1, 0},
    {"winphone_tile_count", 1, 0},
    {"winphone_tile_back_title", 1, 0},
    {"winphone_tile_back_content", 1, 0},
    {"winphone_tile_back_content_wide", 1, 0},
    {"winphone_tile_front_image", 1, 0},
    {"winphone_tile_front_image_small", 1, 0},
    {"winphone_tile_front_image_wide", 1, 0},
    {"winphone_tile_back_image", 1, 0},
    {"winphone_tile_back_image_wide", 1, 0},
    {"winphone_tile_background_color", 1, 0},
    {"winphone_tile_background_colour", 1, 0},
    {"winphone_tile_icon_image", 1, 0},
    {"winphone_tile_small_icon_image", 1, 0},
    {"winphone_tile_wide_content", 2, 0},
    {"winphone_tile_cycle_images", -1, 0},
    {"winphone_tile_small_background_image", 1, 0},
    {"zvl_release_mode", 1, 1},
    {"application_surface_draw_enable", 1, 1},
    {"application_get_position", 0, 0},
    {"application_surface_enable", 1, 1},
    {"application_surface_is_enabled", 0, 1},
    {"qxg_player_run", 4, 0},
    {"qxg_player_restarted", 0, 0},
    {"qxg_player_launch_args", 0, 0},
    {"extension_stubfunc_real", 0, 0},
    {"extension_stubfunc_string", 0, 0},
    {"ps4_share_screenshot_enable", 1, 1},
    {"ps4_share_video_enable", 1, 1},
    {"xboxone_get_user_count", 0, 1},
    {"xboxone_get_user", 1, 1},
    {"xboxone_get_activating_user", 1, 1},
    {"xboxone_user_is_active", 1, 1},
    {"xboxone_user_is_guest", 1, 1},
    {"xboxone_user_is_signed_in", 1, 1},
    {"xboxone_user_is_remote", 1, 1},
    {"xboxone_gamedisplayname_for_user", 1, 1},
    {"xboxone_appdisplayname_for_user", 1, 1},
    {"xboxone_user_id_for_user", 1, 1},
    {"xboxone_agegroup_for_user", 1, 1},
    {"xboxone_gamerscore_for_user", 1, 1},
    {"xboxone_reputation_for_user", 1, 1},
    {"xboxone_user_for_pad", 1, 1},
    {"xboxone_pad_count_for_user", 1, 1},
    {"xboxone_pad_for_user", 2, 1},
    {"xboxone_sponsor_for_user", 2, 1},
    {"xboxone_show_account_picker", 2, 1},
    {"xboxone_sprite_add_from_gamerpicture", 4, 1},
    {"xboxone_show_profile_card_for_user", 2, 1},
    {"xboxone_generate_player_session_id", 0, 1},
    {"xboxone_set_savedata_user", 1, 1},
    {"xboxone_get_savedata_user", 0, 1},
    {"xboxone_get_file_error", 0, 1},
    {"xboxone_was_terminated", 0, 1},
    {"xboxone_is_suspending", 0, 1},
    {"xboxone_is_constrained", 0, 1},
    {"xboxone_suspend", 0, 1},
    {"xboxone_show_help", 1, 1},
    {"xboxone_check_privilege", 3, 1},
    {"xboxone_fire_event", -1, 1},
    {"xboxone_get_stats_for_user", -1, 1},
    {"xboxone_stats_setup", 2, 1},
    {"xboxone_set_rich_presence", 3, 1},
    {"xboxone_matchmaking_create", 4, 1},
    {"xboxone_matchmaking_find", 3, 1},
    {"xboxone_matchmaking_start", 1, 1},
    {"xboxone_matchmaking_stop", 1, 1},
    {"xboxone_matchmaking_session_get_users", 1, 1},
    {"xboxone_matchmaking_session_leave", 1, 1},
    {"xboxone_matchmaking_send_invites", 3, 1},
    {"xboxone_matchmaking_set_joinable_session", 2, 1},
    {"xboxone_matchmaking_join_invite", 4, 1},
    {"xboxone_chat_add_user_to_channel", 2, 1},
    {"xboxone_chat_remove_user_from_channel", 2, 1},
    {"xboxone_chat_set_muted", 1, 1},
    {"xboxone_set_service_configuration_id", 1, 1},
    {"xboxone_read_player_leaderboard", 4, 1},
    {"xboxlive_get_user_count", 0, 1},
    {"xboxlive_get_user", 1, 1},
    {"xboxlive_get_activating_user", 1, 1},
    {"xboxlive_user_is_active", 1, 1},
    {"xboxlive_user_is_guest", 1, 1},
    {"xboxlive_user_is_signed_in", 1, 1},
    {"xboxlive_user_is_signing_in", 1, 1},
    {"xboxlive_user_is_remote", 1, 1},
    {"xboxlive_gamedisplayname_for_user", 1, 1},
    {"xboxlive_appdisplayname_for_user", 1, 1},
    {"xboxlive_gamertag_for_user", -1, 1},
    {"xboxlive_user_id_for_user", 1, 1},
    {"xboxlive_agegroup_for_user", 1, 1},
    {"xboxlive_gamerscore_for_user", 1, 1},
    {"xboxlive_reputation_for_user", 1, 1},
    {"xboxlive_user_for_pad", 1, 1},
    {"xboxlive_pad_count_for_user", 1, 1},
    {"xboxlive_pad_for_user", 2, 1},
    {"xboxlive_sponsor_for_user", 2, 1},
    {"xboxlive_show_account_picker", 2, 1},
    {"xboxlive_sprite_add_from_gamerpicture", 4, 1},
    {"xboxlive_show_profile_card_for_user", 2, 1},
    {"xboxlive_generate_player_session_id", 0, 1},
    {"xboxlive_read_player_leaderboard", 4, 1},
    {"xboxlive_set_savedata_user", 1, 1},
    {"xboxlive_get_savedata_user", 0, 1},
    {"xboxlive_get_file_error", 0, 1},
    {"uwp_was_terminated", 0, 1},
    {"uwp_is_suspending", 0, 1},
    {"uwp_is_constrained", 0, 1},
    {"uwp_suspend", 0, 1},
    {"uwp_show_help", 1, 1},
    {"uwp_check_privilege", 3, 1},
    {"xboxlive_fire_event", -1, 1},
    {"xboxlive_get_stats_for_user", -1, 1},
    {"xboxlive_stats_setup", 2, 1},
    {"xboxlive_set_rich_presence", 3, 1},
    {"xboxlive_matchmaking_create", 4, 1},
    {"xboxlive_matchmaking_find", 3, 1},
    {"xboxlive_matchmaking_start", 1, 1},
    {"xboxlive_matchmaking_stop", 1, 1},
    {"xboxlive_matchmaking_session_get_users", 1, 1},
    {"xboxlive_matchmaking_session_leave", 1, 1},
    {"xboxlive_matchmaking_send_invites", 3, 1},
    {"xboxlive_matchmaking_set_joinable_session", 2, 1},
    {"xboxlive_matchmaking_join_invite", 4, 1},
    {"xboxlive_chat_add_user_to_channel", 2, 1},
    {"xboxlive_chat_remove_user_from_channel", 2, 1},
    {"xboxlive_chat_set_muted", 2, 1},
    {"xboxlive_set_service_configuration_id", 1, 1},
    {"psn_get_leaderboard_score_range", 4, 1},
    {"psn_default_user_name", 0, 1},
    {"psn_name_for_pad", 1, 1},
    {"psn_unlock_trophy", 2, 1},
    {"psn_get_trophy_unlock_state", 1, 1},
    {"psn_init_np_libs", 3, 1},
    {"psn_exit_np_libs", 0, 1},
    {"psn_get_leaderboard_score", 2, 1},
    {"psn_post_leaderboard_score", 3, 1},
    {"psn_post_leaderboard_score_comment", 4, 1},
    {"psn_check_np_availability", 2, 1},
    {"psn_tick_error_dialog", 0, 1},
    {"psn_get_friends_scores", 4, 1},
    {"psn_name_for_user", 1, 1},
    {"psn_default_user", 0, 1},
    {"psn_user_for_pad", 1, 1},
    {"matchmaking_reset_create_params", 0, 1},
    {"matchmaking_add_create_param", 2, 1},
    {"matchmaking_session_create", 2, 1},
    {"matchmaking_session_get_users", 1, 1},
    {"matchmaking_session_get_owner", 1, 1},
    {"matchmaking_session_set_closed", 1, 1},
    {"matchmaking_session_set_open", 1, 1},
    {"matchmaking_session_set_hidden", 1, 1},
    {"matchmaking_reset_find_params", 0, 1},
    {"matchmaking_add_find_param", 3, 1},
    {"matchmaking_session_find", 0, 1},
    {"matchmaking_session_join", 1, 1},
    {"matchmaking_session_leave", 1, 1},
    {"matchmaking_session_update", 1, 1},
    {"matchmaking_start", 2, 1},
    {"matchmaking_stop", 0, 1},
    {"matchmaking_session_invite_start", 1, 1},
    {"matchmaking_send_invites_no_ui", 4, 1},
    {"matchmaking_send_invites", 3, 1},
    {"matchmaking_tick_invites", 0, 1},
    {"matchmaking_join_invite", 1, 1},
    {"psn_set_content_restriction", 1, 1},
    {"psn_load_modules", 0, 1},
    {"psn_get_avatar_url", 1, 1},
    {"psn_get_tus_data", 2, 1},
    {"psn_set_tus_data", 4, 1},
    {"psn_get_tus_variable", 2, 1},
    {"psn_set_tus_variable", 3, 1},
    {"psn_delete_tus_data", 2, 1},
    {"psn_content_restriction_add", 2, 1},
    {"psn_net_check", 1, 1},
    {"psn_setup_trophies", 0, 1},
    {"psn_tick", 0, 1},
    {"psn_init_trophy", 1, 1},
    {"psn_np_status", 1, 1},
    {"psn_show_error_dialog", 1, 1},
    {"psn_check_free_space", 2, 1},
    {"video_open", 1, 1},
    {"video_close", 0, 1},
    {"video_draw", 0, 1},
    {"video_set_volume", 1, 1},
};

// Older names and the plain names whose bodies they share.
const std::pair<const char*, const char*> kSharedBodies[] = {
    {"Quix_AddVirtualKey", "virtual_key_add"},
    {"Quix_LoginAchievements", "achievement_login"},
    {"Quix_PostScore", "achievement_post_score"},
    {"Quix_OpenURL_full", "url_open_full"},
    {"Quix_LeaveRating", "shop_leave_rating"},
    {"Quix_DisableAds", "ads_disable"},
    {"Quix_GetTimer", "get_timer"},
    {"Quix_GetConfig", "os_get_config"},
    {"Quix_OF_IsOnline", "achievement_login_status"},
    {"Quix_MouseCheckButton", "device_mouse_check_button"},
    {"Quix_MouseYRaw", "device_mouse_raw_y"},
    {"Quix_GetTiltZ", "device_get_tilt_z"},
    {"Quix_IsKeypadOpen", "device_is_keypad_open"},
    {"Quix_OSPauseEvent", "os_is_paused"},
    {"winphone_tile_background_color", "winphone_tile_background_colour"},
    {"ps4_share_screenshot_enable", "video_set_volume"},
    {"xboxone_chat_set_muted", "matchmaking_join_invite"},
};

TRoutine RoutineOf(const char* name)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) return nullptr;
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    return routine;
}

// Runs a built-in found by name with real arguments; the result starts as -7.
RValue Call(const char* name, std::vector<double> numbers)
{
    return test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers));
}

class ServiceRegistration : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        // The bodies run with zero arguments switch the application surface
        // off; later tests expect the start values.
        g_AppSurfaceEnabled = true;
        g_Application_Surface_Autodraw = true;
        StartupFixture::TearDown();
    }
    bool StartGame()
    {
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]}, "rooms": [{"name": "r"}]})";
        return m_game.Start(setup);
    }
    harness::HeadlessGame m_game;
};

TEST_F(ServiceRegistration, EveryNameResolvesInOrderThroughTheFunctionTable)
{
    FINALIZE_Code_Function();
    InitQuixFunctions();
    // The object runtime's hooks follow the service built-ins.
    ASSERT_GT(the_numb, static_cast<int>(std::size(kEntries)));
    const char* hook = nullptr;
    Code_Function_GET_the_function(static_cast<int>(std::size(kEntries)), &hook, nullptr, nullptr, nullptr);
    EXPECT_STREQ(hook, "$ERROR");
    Code_Function_GET_the_function(the_numb - 1, &hook, nullptr, nullptr, nullptr);
    EXPECT_STREQ(hook, "@@ForInIteratorDelete@@");
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        const Entry& e = kEntries[i];
        SCOPED_TRACE(e.name);
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(static_cast<int>(i), e.name, e.argCount, e.flag));
    }
    for (const auto& [older, plain] : kSharedBodies) {
        SCOPED_TRACE(older);
        EXPECT_EQ(RoutineOf(older), RoutineOf(plain));
    }
    // Bodies that are not shared stay apart.
    EXPECT_NE(RoutineOf("device_mouse_x_to_gui"), RoutineOf("device_mouse_y_to_gui"));
    EXPECT_NE(RoutineOf("achievement_login"), RoutineOf("achievement_logout"));
    FINALIZE_Code_Function();
}

TEST_F(ServiceRegistration, EveryBodyRunsInARunningGame)
{
    ASSERT_TRUE(StartGame()) << m_game.Error();
    g_fNoErrorWindow = true;
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        RValue result = Call(e.name, std::vector<double>(static_cast<size_t>(std::max(e.argCount, 0)), 0.0));
        FREE_RValue(&result);
    }
    // qxg_player_run asked for game "0" to follow: withdraw it so this game
    // runs on.
    MemoryManager::Free(g_pExecuteGame);
    MemoryManager::Free(g_pExitGame);
    g_pExecuteGame = nullptr;
    g_pExitGame = nullptr;
    m_game.RunFrames(1);
    EXPECT_TRUE(m_game.Running());
    EXPECT_TRUE(startup_test::ExitStatuses().empty());
}

TEST_F(ServiceRegistration, DesktopAnswers)
{
    ASSERT_TRUE(StartGame()) << m_game.Error();
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"code_is_compiled", {}, 1},        {"extension_stubfunc_real", {}, 0}, {"Quix_GetPlatform", {}, 1},
        {"Quix_GetDevice", {}, -1},         {"Quix_GetCPUDetails", {}, 0},      {"Quix_GetSessionKey", {}, 0},
        {"window_has_focus", {}, 1},        {"os_is_paused", {}, 0},            {"device_get_tilt_x", {}, 0},
        {"device_get_tilt_y", {}, 0},       {"device_get_tilt_z", {}, 0},       {"device_is_keypad_open", {}, 0},
        {"os_request_permission", {3}, 0},  {"os_check_permission", {3}, 0},
        // No online service, no advertising, no social network.
        {"achievement_available", {}, 0},   {"achievement_login", {}, -7},      {"achievement_login_status", {}, 0},
        {"achievement_get_info", {0}, 0},   {"achievement_load_progress", {}, 0}, {"facebook_init", {}, 0},
        {"ads_interstitial_available", {}, 0}, {"ads_get_display_width", {4}, 0}, {"os_lock_orientation", {1}, 0},
        {"os_powersave_enable", {1}, -7},   {"clickable_exists", {0}, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue result = Call(c.name, c.args);
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
        EXPECT_EQ(result.val, c.expected);
        FREE_RValue(&result);
    }
    RValue text = Call("extension_stubfunc_string", {});
    ASSERT_EQ(KIND_RValue(&text), VALUE_STRING);
    ASSERT_NE(text.pRefString, nullptr);
    EXPECT_STREQ(text.pRefString->get(), "");
    FREE_RValue(&text);
}

TEST_F(ServiceRegistration, OtherPlatformsAnswerMinusOneSilently)
{
    ASSERT_TRUE(StartGame()) << m_game.Error();
    const std::string dbg = m_dbg.Text();
    const std::string rel = m_rel.Text();
    const Entry others[] = {
        {"ps4_share_screenshot_enable", 1, 1}, {"xboxone_pad_for_user", 2, 1}, {"xboxlive_fire_event", -1, 1},
        {"psn_check_free_space", 2, 1},        {"matchmaking_stop", 0, 1},     {"video_draw", 0, 1},
    };
    for (const Entry& e : others) {
        SCOPED_TRACE(e.name);
        RValue result = Call(e.name, std::vector<double>(static_cast<size_t>(std::max(e.argCount, 3)), 5.0));
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
        EXPECT_EQ(result.val, -1.0);
        FREE_RValue(&result);
    }
    EXPECT_EQ(m_dbg.Text(), dbg);
    EXPECT_EQ(m_rel.Text(), rel);
}

TEST_F(ServiceRegistration, ReleaseModeSwitchesDebugModeOffForTrueArguments)
{
    ASSERT_TRUE(StartGame()) << m_game.Error();
    const struct {
        double arg;
        bool debug;
    } cases[] = {{1, false}, {0, true}, {0.5, false}, {0.49, true}, {-3, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        g_DebugMode = !c.debug;
        RValue result = Call("zvl_release_mode", {c.arg});
        EXPECT_EQ(g_DebugMode, c.debug);
        EXPECT_EQ(result.val, -7.0);  // the result is left untouched
        FREE_RValue(&result);
    }
}

}  // namespace
