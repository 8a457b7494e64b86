// The service's start-up against an empty folder, against the tests' own
// stand-in client library and against one that lacks a method; and
// every steam_* name, resolved through the function table, giving its
// answer for the service not being initialised.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "builtin_call.h"
#include "code/function_table.h"
#include "console_lines.h"
#include "platform/library.h"
#include "config/game_header.h"
#include "config/save_paths.h"
#include "shell/steam.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

enum class Answer { Minus1, Zero, Empty, Handle, Preset };

// One row of the table. argCount is used twice: it must equal the count the function table reports
// for the name, and it is the count passed in the call.
struct Expected {
    const char* name;
    int argCount;
    Answer answer;
};

// Names must match the registered ones exactly, since each is looked up by its text. The largest
// argCount here is 7, which has to stay within the eight argument slots the test loop fills.
const Expected kExpected[] = {
    {"steam_activate_overlay", 1, Answer::Minus1},
    {"steam_is_overlay_enabled", 0, Answer::Minus1},
    {"steam_is_overlay_activated", 0, Answer::Minus1},
    {"steam_get_persona_name", 0, Answer::Empty},
    {"steam_initialised", 0, Answer::Zero},
    {"steam_is_cloud_enabled_for_app", 0, Answer::Minus1},
    {"steam_is_cloud_enabled_for_account", 0, Answer::Minus1},
    {"steam_file_persisted", 1, Answer::Minus1},
    {"steam_get_quota_total", 0, Answer::Minus1},
    {"steam_get_quota_free", 0, Answer::Minus1},
    {"steam_file_write", 3, Answer::Minus1},
    {"steam_file_write_file", 2, Answer::Minus1},
    {"steam_file_read", 1, Answer::Empty},
    {"steam_file_delete", 1, Answer::Minus1},
    {"steam_file_exists", 1, Answer::Minus1},
    {"steam_file_size", 1, Answer::Minus1},
    {"steam_file_share", 1, Answer::Minus1},
    {"steam_publish_workshop_file", 4, Answer::Minus1},
    {"steam_is_screenshot_requested", 0, Answer::Minus1},
    {"steam_send_screenshot", 3, Answer::Minus1},
    {"steam_is_user_logged_on", 0, Answer::Minus1},
    {"steam_get_user_steam_id", 0, Answer::Handle},
    {"steam_current_game_language", 1, Answer::Empty},
    {"steam_available_languages", 1, Answer::Empty},
    {"steam_activate_overlay_browser", 1, Answer::Zero},
    {"steam_activate_overlay_user", 2, Answer::Zero},
    {"steam_activate_overlay_store", 1, Answer::Zero},
    {"steam_get_user_persona_name", 1, Answer::Zero},
    {"steam_set_achievement", 1, Answer::Minus1},
    {"steam_get_achievement", 1, Answer::Minus1},
    {"steam_clear_achievement", 1, Answer::Minus1},
    {"steam_set_stat_int", 2, Answer::Minus1},
    {"steam_set_stat_float", 2, Answer::Minus1},
    {"steam_set_stat_avg_rate", 3, Answer::Minus1},
    {"steam_get_stat_int", 1, Answer::Minus1},
    {"steam_get_stat_float", 1, Answer::Minus1},
    {"steam_get_stat_avg_rate", 1, Answer::Minus1},
    {"steam_reset_all_stats", 0, Answer::Preset},
    {"steam_reset_all_stats_achievements", 0, Answer::Preset},
    {"steam_stats_ready", 0, Answer::Minus1},
    {"steam_create_leaderboard", 3, Answer::Minus1},
    {"steam_upload_score", 2, Answer::Minus1},
    {"steam_download_scores_around_user", 3, Answer::Minus1},
    {"steam_download_scores", 3, Answer::Minus1},
    {"steam_download_friends_scores", 1, Answer::Minus1},
    {"steam_upload_score_buffer", 3, Answer::Minus1},
    {"steam_upload_score_ext", 3, Answer::Minus1},
    {"steam_upload_score_buffer_ext", 4, Answer::Minus1},
    {"steam_get_app_id", 0, Answer::Minus1},
    {"steam_get_user_account_id", 0, Answer::Minus1},
    {"steam_ugc_download", 2, Answer::Minus1},
    {"steam_ugc_create_item", 2, Answer::Minus1},
    {"steam_ugc_start_item_update", 2, Answer::Preset},
    {"steam_ugc_set_item_title", 2, Answer::Minus1},
    {"steam_ugc_set_item_description", 2, Answer::Minus1},
    {"steam_ugc_set_item_visibility", 2, Answer::Minus1},
    {"steam_ugc_set_item_tags", 2, Answer::Minus1},
    {"steam_ugc_set_item_content", 2, Answer::Minus1},
    {"steam_ugc_set_item_preview", 2, Answer::Minus1},
    {"steam_ugc_submit_item_update", 2, Answer::Minus1},
    {"steam_ugc_get_item_update_progress", 1, Answer::Minus1},
    {"steam_ugc_subscribe_item", 1, Answer::Minus1},
    {"steam_ugc_unsubscribe_item", 1, Answer::Minus1},
    {"steam_ugc_num_subscribed_items", 0, Answer::Minus1},
    {"steam_ugc_get_subscribed_items", 1, Answer::Minus1},
    {"steam_ugc_get_item_install_info", 2, Answer::Minus1},
    {"steam_ugc_get_item_update_info", 2, Answer::Minus1},
    {"steam_ugc_request_item_details", 2, Answer::Minus1},
    {"steam_ugc_create_query_user", 4, Answer::Handle},
    {"steam_ugc_create_query_user_ex", 7, Answer::Handle},
    {"steam_ugc_create_query_all", 3, Answer::Handle},
    {"steam_ugc_create_query_all_ex", 5, Answer::Handle},
    {"steam_ugc_query_set_cloud_filename_filter", 2, Answer::Minus1},
    {"steam_ugc_query_set_match_any_tag", 2, Answer::Minus1},
    {"steam_ugc_query_set_search_text", 2, Answer::Minus1},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, Answer::Minus1},
    {"steam_ugc_query_add_required_tag", 2, Answer::Minus1},
    {"steam_ugc_query_add_excluded_tag", 2, Answer::Minus1},
    {"steam_ugc_query_set_return_long_description", 2, Answer::Minus1},
    {"steam_ugc_query_set_return_total_only", 2, Answer::Minus1},
    {"steam_ugc_query_set_allow_cached_response", 2, Answer::Minus1},
    {"steam_ugc_send_query", 1, Answer::Minus1},
};

class SteamTest : public ::testing::Test {
protected:
    // An app id of 0 makes InitSteamFunctions register the names without trying to start the
    // service, so a test that wants a start sets its own id first.
    void SetUp() override
    {
        Steam_ResetForTest();
        g_SteamAppId = 0;
    }
    void TearDown() override
    {
        // Runs even when a test left early through a failed ASSERT, so a service started by that
        // test doesn't stay on for the next one.
        Steam_Shutdown();
        Steam_ResetForTest();
        g_SteamAppId = 0;
        FINALIZE_Code_Function();
    }
};

// A stand-in library's own counter, read through its fixture_* export.
int FixtureCount(const std::string& folder, const char* name)
{
    // Filled in by OpenLibrary and shown only if the open fails.
    std::string reason;
    void* lib = platform::OpenLibrary(folder + "/libsteam_api.so", &reason);
    EXPECT_NE(lib, nullptr) << reason;
    // The return is written by hand because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    if (lib == nullptr) return -1;
    auto fn = reinterpret_cast<int (*)()>(platform::LibrarySymbol(lib, name));
    // A missing export gives -1 without a failure here, but the callers' comparisons still catch
    // it: a baseline of -1 makes them expect 0, and the second read is -1 again.
    const int value = fn != nullptr ? fn() : -1;
    // The counter is read before the close because the function lives inside the library.
    platform::CloseLibrary(lib);
    return value;
}

std::filesystem::path EmptyFolder()
{
    // The process id keeps test processes running at the same time out of each other's folders.
    // Tests within one process share the path, so the folder is emptied on each call.
    const auto dir = std::filesystem::temp_directory_path() / ("steam_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST_F(SteamTest, EveryNameGivesItsAnswerWhenTheServiceIsOff)
{
    runtime_test::ConsoleLines console;
    FINALIZE_Code_Function();
    InitSteamFunctions();
    EXPECT_TRUE(console.lines.empty()) << "app id 0 starts nothing and says nothing";

    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        // No row expects -99, so a lookup that never writes the count fails the comparison below.
        int argCount = -99;
        const TRoutine routine = test_support::BuiltinRoutine(e.name, &argCount);
        EXPECT_EQ(argCount, e.argCount);
        // A wrong count lets the loop go on, but a null routine must end the test because it is
        // called a few lines down.
        ASSERT_NE(routine, nullptr);
        RValue args[8];
        for (RValue& a : args) a = MakeRealValue(1.0);
        // 123 is no routine's own answer, so it shows whether the result was written at all:
        // Preset rows must leave it, while a Minus1 or Zero row that leaves it fails.
        RValue result = MakeRealValue(123.0);
        routine(result, nullptr, nullptr, e.argCount, args);
        switch (e.answer) {
            case Answer::Minus1:
            case Answer::Zero:
                ASSERT_EQ(KIND_RValue(&result), static_cast<uint32_t>(VALUE_REAL));
                EXPECT_EQ(result.val, e.answer == Answer::Zero ? 0.0 : -1.0);
                break;
            case Answer::Empty:
                ASSERT_EQ(KIND_RValue(&result), static_cast<uint32_t>(VALUE_STRING));
                EXPECT_STREQ(StringTextOrEmpty(result), "");
                break;
            case Answer::Handle:
                // The kind matters as much as the number: a real -1.0, right for a Minus1 row,
                // fails here because handles are 64-bit integers.
                ASSERT_EQ(KIND_RValue(&result), static_cast<uint32_t>(VALUE_INT64));
                EXPECT_EQ(result.v64, -1);
                break;
            case Answer::Preset:
                ASSERT_EQ(KIND_RValue(&result), static_cast<uint32_t>(VALUE_REAL));
                EXPECT_EQ(result.val, 123.0);
                break;
        }
        // The result is released on each pass, since the Empty rows put a string in it.
        FREE_RValue(&result);
    }
}

TEST_F(SteamTest, NoLibraryFailsOnceAndWritesTheAppIdFile)
{
    const auto dir = EmptyFolder();
    runtime_test::ConsoleLines console;
    // A positive id has the start write steam_appid.txt, whereas the negative ids used further
    // down stand for a shipped run.
    g_SteamAppId = 12345;
    Steam_InitFromFolder(dir.string());
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(console.Contains("Error: Failed to load libsteam_api.so from  " + (dir / "libsteam_api.so").string()));
    EXPECT_TRUE(console.Contains("SteamInit failed: Error loading libsteam_api.so"));

    std::ifstream in(dir / "steam_appid.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The whole file is compared, so even a trailing newline would fail. It is written although
    // the library could not be loaded.
    EXPECT_EQ(text.str(), "12345");

    // A later attempt is never made again, also after a failure.
    const size_t before = console.lines.size();
    // Exactly one more line may appear. A second try at loading would repeat the error lines and
    // raise the count further.
    Steam_InitFromFolder(dir.string());
    ASSERT_EQ(console.lines.size(), before + 1);
    EXPECT_TRUE(console.Contains("Steam already initialised"));
    std::filesystem::remove_all(dir);
}

// The game data file's folder holds downloaded content: a library there is
// never opened, even when the executable's folder has none.
TEST_F(SteamTest, LibraryBesideTheGameFileIsNotOpened)
{
    const auto dir = EmptyFolder();
    std::string gameFile = std::string(STEAM_FIXTURE_DIR) + "/game.win";
    char* const savedName = g_pGameName;
    g_pGameName = gameFile.data();
    runtime_test::ConsoleLines console;
    g_SteamAppId = -480;
    Steam_InitFromFolder(dir.string());
    // Restored before the checks, so the global never points into gameFile after that string is
    // gone.
    g_pGameName = savedName;
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(console.Contains("SteamInit failed: Error loading libsteam_api.so"));
    std::filesystem::remove_all(dir);
}

TEST_F(SteamTest, StandInLibraryStartsRunsCallbacksAndShutsDown)
{
    // Counters are compared as differences from a baseline, because earlier tests in the same
    // process may already have raised them.
    const int inits = FixtureCount(STEAM_FIXTURE_DIR, "fixture_init_calls");
    runtime_test::ConsoleLines console;
    g_SteamAppId = -480;  // a shipped run: no app id file is written
    Steam_InitFromFolder(STEAM_FIXTURE_DIR);
    // Ends the test on a failed start, since the later checks need a running service; the console
    // text is printed to show why.
    ASSERT_TRUE(Steam_IsInitialised()) << console.Text();
    // The negative id -480 is reported, and used, as 480.
    EXPECT_TRUE(console.Contains("Steam being initialised with appId 480"));
    EXPECT_TRUE(console.Contains("LoadSteamLib and _steamInit both ok"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(STEAM_FIXTURE_DIR) / "steam_appid.txt"));
    EXPECT_EQ(FixtureCount(STEAM_FIXTURE_DIR, "fixture_init_calls"), inits + 1);

    // Rebuilding the table makes steam_initialised resolvable. InitSteamFunctions also attempts a
    // start, as the app id is not 0 here.
    FINALIZE_Code_Function();
    InitSteamFunctions();  // already started: only says so
    EXPECT_TRUE(console.Contains("Steam already initialised"));
    RValue result = MakeRealValue(0.0);
    ASSERT_TRUE(test_support::RunBuiltin(result, "steam_initialised", 0, nullptr));
    EXPECT_EQ(result.val, 1.0);

    // Two Steam_Process calls must add exactly two, one library call per frame.
    const int runs = FixtureCount(STEAM_FIXTURE_DIR, "fixture_run_frames");
    Steam_Process();
    Steam_Process();
    EXPECT_EQ(FixtureCount(STEAM_FIXTURE_DIR, "fixture_run_frames"), runs + 2);

    const int shutdowns = FixtureCount(STEAM_FIXTURE_DIR, "fixture_shutdown_calls");
    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(FixtureCount(STEAM_FIXTURE_DIR, "fixture_shutdown_calls"), shutdowns + 1);
    // The name stays registered after the shutdown; only its answer changes, from 1 back to 0.
    test_support::RunBuiltin(result, "steam_initialised", 0, nullptr);
    EXPECT_EQ(result.val, 0.0);
    Steam_Process();  // off again: nothing is called
    EXPECT_EQ(FixtureCount(STEAM_FIXTURE_DIR, "fixture_run_frames"), runs + 2);
}

TEST_F(SteamTest, MissingEntryPointKeepsTheServiceOffAndNamesIt)
{
    runtime_test::ConsoleLines console;
    g_SteamAppId = -480;
    // This folder's library opens but lacks one function, so the failure comes from resolving
    // entry points rather than from loading.
    Steam_InitFromFolder(STEAM_FIXTURE_PARTIAL_DIR);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(console.Contains("ERROR: Failed to find function SteamAPI_ISteamUGC_GetItemDownloadInfo"));
    EXPECT_TRUE(console.Contains("SteamInit failed:"));
    // An absolute 0 rather than a difference: the library's init must not run when an entry point
    // is missing. A library without the counter export would give -1 and fail too.
    EXPECT_EQ(FixtureCount(STEAM_FIXTURE_PARTIAL_DIR, "fixture_init_calls"), 0) << "never started";
    Steam_Process();  // must not call through the empty entry point
}

}  // namespace
