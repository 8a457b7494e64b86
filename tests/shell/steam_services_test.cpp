// The Steam services end to end against the tests' stand-in client library:
// every steam_* built-in through the function table while a signed-in user
// is loaded, and the Steam event (69) with its map as the game reads it,
// raised in the order the stand-in delivers its callbacks and results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "builtin_call.h"
#include "code/function_table.h"
#include "console_lines.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "data/load_save.h"
#include "net/async_queue.h"
#include "platform/library.h"
#include "config/game_header.h"
#include "scoped_save_area.h"
#include "shell/steam.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace fs = std::filesystem;

namespace {

// Above 2^53, so no double holds these ids exactly: doubles near this size are 16 apart, and both
// the user's id and the friend's would round to 76561198000000000. The tests therefore pass and
// compare them as int64.
constexpr int64_t kUserId = 76561198000000001LL;
constexpr int64_t kFriendId = 76561198000000002LL;

// One entry of an event map: its text, and whether it was an int64.
struct Entry {
    std::string text;
    // Keeps the kind apart from the text: an id sent as a real and one sent as an int64 may both
    // read "501", yet they compare unequal here.
    bool int64 = false;
    bool operator==(const Entry& o) const { return text == o.text && int64 == o.int64; }
};
using EventMap = std::map<std::string, Entry>;

// A copy of one delivered event in plain strings. It holds no runtime values, so a test can
// examine it long after delivery.
struct Event {
    int number;
    EventMap map;
    // The maps of a nested "results_list".
    std::vector<EventMap> results;
};
// Filled by Record and emptied by SetUp. It grows over a whole test, so the later checks in a test
// count the earlier events too.
std::vector<Event> g_events;

// Uses the stream's default format of six significant digits without trailing zeros: 700 gives
// "700", 2.5 gives "2.5" and 39734273 gives "3.97343e+07". Expected values built with R go through
// the same function, so both sides are written alike.
std::string NumberText(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// Copies a map into text entries sorted by key. A null map gives an empty result, so a missing map
// shows up as a failed comparison and not as a crash.
EventMap ReadMap(CDS_Map* map)
{
    EventMap out;
    if (map == nullptr) return out;
    map->ForEach([&out](MapStore& e) {
        const std::string key = QXGetString(&e.key, 0);
        const uint32_t kind = KIND_RValue(&e.value);
        // Real and int64 values are read straight from their own fields. An int64 must not pass
        // through a double on the way, or its low digits would be lost. Other kinds take their
        // string form and count as not int64.
        if (kind == VALUE_REAL)
            out[key] = {NumberText(e.value.val), false};
        else if (kind == VALUE_INT64)
            out[key] = {std::to_string(e.value.v64), true};
        else
            out[key] = {QXGetString(&e.value, 0), false};
    });
    return out;
}

// The handler that Step gives to AsyncQueue_Deliver. It reads the map named by g_HTTP_AsyncLoad
// during the call, as an event in a game would, and stores a copy with the event number.
void Record(int number)
{
    Event event{number, {}, {}};
    CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    event.map = ReadMap(map);
    if (map != nullptr) {
        RValue key = MakeStringValue("results_list");
        // The list is optional: an event without the key, or with a value that is not a nested
        // list, keeps an empty results vector.
        if (MapStore* found = map->Find(&key)) {
            if (CDS_List* list = DsNestedList(found->value)) {
                for (int i = 0; i < list->Size(); ++i) event.results.push_back(ReadMap(DsNestedMap(*list->GetValue(i))));
            }
        }
        // The key was made here just for the lookup, so it is released here, whether or not the
        // entry was found.
        FREE_RValue(&key);
    }
    g_events.push_back(std::move(event));
}

// Builds the expected entry for a real: R(700) is {"700", false}.
Entry R(double v) { return {NumberText(v), false}; }
// Strings carry the same false flag as reals, so S("1") equals R(1). The comparison separates
// int64 from the rest, not text from reals.
Entry S(const std::string& s) { return {s, false}; }
// I64(501) is {"501", true} and so differs from R(501), which has the same text.
Entry I64(int64_t v) { return {std::to_string(v), true}; }

// The stand-in's own exports, looked up in the loaded library.
template <typename Fn>
Fn Fixture(const char* name)
{
    // Needs the runner to have loaded the library already. The handle opened here is closed again
    // before the return, so the function pointer stays usable just as long as the runner keeps its
    // own hold, which means between Steam_InitFromFolder and Steam_Shutdown.
    std::string reason;
    void* lib = platform::OpenLibrary(std::string(STEAM_FIXTURE_DIR) + "/libsteam_api.so", &reason);
    EXPECT_NE(lib, nullptr) << reason;
    // The symbol is looked up only if the library opened. A failed open thus gives a null pointer
    // and two reported failures.
    auto fn = reinterpret_cast<Fn>(lib != nullptr ? platform::LibrarySymbol(lib, name) : nullptr);
    EXPECT_NE(fn, nullptr) << name;
    // The library stays loaded: the runner holds it open.
    platform::CloseLibrary(lib);
    return fn;
}
int FixtureInt(const char* name) { return Fixture<int (*)()>(name)(); }
std::string FixtureText(const char* name) { return Fixture<const char* (*)()>(name)(); }

// Runs a built-in through the function table. The preset is what the result holds before the call:
// a routine that writes no answer leaves -7, a value the checks do not expect, and so cannot pass
// for one that answered 0.
RValue Call(const char* name, std::vector<RValue> args, RValue preset = MakeRealValue(-7.0))
{
    // A start value that fails the count check below if the lookup does not fill it in.
    int count = -1;
    test_support::BuiltinRoutine(name, &count);
    // The progress built-in is registered with one argument and takes the
    // map to fill as a second.
    const bool progress = std::string(name) == "steam_ugc_get_item_update_progress";
    // Checks the registered argument count against what the test passes. For the progress
    // built-in, two arguments passed less one gives the registered count of 1.
    EXPECT_EQ(count, static_cast<int>(args.size()) - (progress ? 1 : 0)) << name;
    return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), preset);
}

// Calls a built-in that must answer with a real. The kind is checked as well as the value, so an
// int64 or a string answer fails here even when its text would look right.
double Num(const char* name, std::vector<RValue> args = {})
{
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(KIND_RValue(&r), static_cast<uint32_t>(VALUE_REAL)) << name;
    // The number is taken out before the value is released, since the result must not be read
    // after FREE_RValue.
    const double v = r.val;
    FREE_RValue(&r);
    return v;
}

std::string Text(const char* name, std::vector<RValue> args = {})
{
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(KIND_RValue(&r), static_cast<uint32_t>(VALUE_STRING)) << name;
    // Makes a copy of its own, because the string inside the result goes away with the release on
    // the next line.
    std::string v = StringTextOrEmpty(r);
    FREE_RValue(&r);
    return v;
}

// Like Num, but for answers that must be int64: user ids, query handles and update handles, which
// could lose their low bits as reals.
int64_t Handle(const char* name, std::vector<RValue> args = {})
{
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(KIND_RValue(&r), static_cast<uint32_t>(VALUE_INT64)) << name;
    const int64_t v = r.v64;
    FREE_RValue(&r);
    return v;
}

RValue N(double v) { return MakeRealValue(v); }
RValue T(const char* s) { return MakeStringValue(s); }
// Builds the int64 value field by field, so the number reaches the built-in with all its bits and
// without a detour through a double.
RValue H(int64_t v)
{
    RValue r;
    r.v64 = v;
    r.flags = 0;
    r.kind = VALUE_INT64;
    return r;
}

class SteamServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State left by an earlier test in the same process is dropped first, so ids and known
        // leaderboards start afresh. Tests rely on this when they expect the first upload to
        // answer 1.
        Steam_ResetForTest();
        AsyncQueue_Clear();
        g_events.clear();
        fs::create_directories(m_workshop);
        // Must be set before the initialisation below. The built-in steam_get_app_id later answers
        // with the positive 480.
        g_SteamAppId = -480;
        Steam_InitFromFolder(STEAM_FIXTURE_DIR);
        // A fatal check: if the library did not start, the test body is skipped and the recorded
        // console text tells why.
        ASSERT_TRUE(Steam_IsInitialised()) << m_console.Text();
        // Once the runner holds the library open, so its state stays.
        Fixture<void (*)(const char*)>("fixture_set_workshop_root")(m_workshop.c_str());
        // Empties the table before the Steam functions are added, so no entry from an earlier
        // registration is left to answer a lookup.
        FINALIZE_Code_Function();
        InitSteamFunctions();
    }
    void TearDown() override
    {
        // Shut down before the state is reset, while the runner still knows the library it has to
        // close.
        Steam_Shutdown();
        Steam_ResetForTest();
        AsyncQueue_Clear();
        g_SteamAppId = 0;
        FINALIZE_Code_Function();
        // Taking an error code keeps the removal from throwing, so a folder that cannot be removed
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_workshop, ignored);
    }

    // One game step's Steam stage and asynchronous-event stage.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // Steam's callbacks run first and queue their events, which the next line then
            // delivers within the same step. In the other order each event would be seen one step
            // late.
            Steam_Process();
            AsyncQueue_Deliver(Record);
        }
    }
    // The events of the given type, in the order raised.
    static std::vector<Event> Of(const std::string& type)
    {
        // Returns copies, so a list taken earlier in a test keeps its contents and its size while
        // later steps add to g_events. Events without an event_type are passed over.
        std::vector<Event> out;
        for (const Event& e : g_events)
            if (e.map.count("event_type") != 0 && e.map.at("event_type").text == type) out.push_back(e);
        return out;
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> out;
        // An event without a type shows as "?" and is not dropped, so a comparison of the whole
        // sequence still notices it.
        for (const Event& e : g_events) out.push_back(e.map.count("event_type") ? e.map.at("event_type").text : "?");
        return out;
    }
    // Counts the lines that contain the text, not the number of times it occurs. The count runs
    // over everything recorded since the fixture was built, SetUp included.
    int LinesWith(const std::string& part) const
    {
        return static_cast<int>(std::count_if(m_console.lines.begin(), m_console.lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }

    // These members are built before SetUp and destroyed after TearDown, so the save area and the
    // console recording cover both.
    test_support::ScopedSaveArea m_area{"steam_services"};
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path m_workshop = fs::temp_directory_path() / ("steam_workshop_" + std::to_string(::getpid()));
    runtime_test::ConsoleLines m_console;
};

// Covers the answers that need no callback: there is no Step in this test, so each value must come
// straight from the call.
TEST_F(SteamServices, UserFriendsOverlayAndAppsAnswerAtOnce)
{
    EXPECT_EQ(Text("steam_get_persona_name"), "Ash Walker");
    EXPECT_EQ(Handle("steam_get_user_steam_id"), kUserId);
    // The account id is the low 32 bits of the user id: 76561198000000001 gives 39734273.
    EXPECT_EQ(Num("steam_get_user_account_id"), static_cast<double>(static_cast<uint32_t>(kUserId)));
    EXPECT_EQ(Num("steam_get_app_id"), 480);
    EXPECT_EQ(Num("steam_is_user_logged_on"), 1);
    EXPECT_EQ(Num("steam_is_overlay_enabled"), 1);
    EXPECT_EQ(Text("steam_current_game_language", {N(0)}), "english");
    EXPECT_EQ(Text("steam_available_languages", {N(0)}), "english,german,french");
    EXPECT_EQ(Num("steam_initialised"), 1);

    // The order of the rows matters. Indices 6 and -1 are refused with 0, and the overlay opened
    // last must still be the "Friends" of the row before them.
    const struct {
        double index;
        double answer;
        const char* opened;
    } overlays[] = {{5, 1, "Achievements"}, {0, 1, "Friends"}, {6, 0, "Friends"}, {-1, 0, "Friends"}};
    for (const auto& o : overlays) {
        SCOPED_TRACE(o.index);
        EXPECT_EQ(Num("steam_activate_overlay", {N(o.index)}), o.answer);
        EXPECT_EQ(FixtureText("fixture_last_overlay"), o.opened);
    }
    // The user's id reaches the library with all 64 bits.
    EXPECT_EQ(Num("steam_activate_overlay_user", {T("steamid"), H(Handle("steam_get_user_steam_id"))}), 1);
    EXPECT_EQ(FixtureText("fixture_last_overlay"), "steamid:" + std::to_string(kUserId));
    EXPECT_EQ(Num("steam_activate_overlay_store", {N(10)}), 1);
    EXPECT_EQ(FixtureText("fixture_last_overlay"), "store:10");
    EXPECT_EQ(Num("steam_activate_overlay_browser", {T("https://example.invalid/")}), 1);
    EXPECT_EQ(FixtureText("fixture_last_overlay"), "web:https://example.invalid/");
    // Already hooked by the set-up, since nothing in this test asks for it.
    EXPECT_EQ(FixtureInt("fixture_screenshots_hooked"), 1);
}

// Notifications are posted first and take effect in Step. The persona name request follows the
// same path, but ends in an event that the game can read.
TEST_F(SteamServices, OverlayScreenshotAndPersonaNotificationsArriveOnALaterStep)
{
    Fixture<void (*)(int)>("fixture_post_overlay")(1);
    Fixture<void (*)()>("fixture_post_screenshot_request")();
    EXPECT_EQ(Num("steam_is_overlay_activated"), 0) << "nothing before the next step";
    Step();
    EXPECT_EQ(Num("steam_is_overlay_activated"), 1);
    EXPECT_TRUE(m_console.Contains("Steam overlay now active"));
    // Asking also clears the request: the first call answers 1 and the second, with no new request
    // between them, answers 0.
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 1);
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 0);

    ASSERT_TRUE(LoadSave::WriteFile("shot.png", "png", 3));
    EXPECT_EQ(Num("steam_send_screenshot", {T("shot.png"), N(64), N(32)}), 77);
    EXPECT_EQ(FixtureText("fixture_last_screenshot"), (m_area.SaveArea() / "shot.png").string() + " 64x32");
    // A missing local file answers -1 and logs the name as the game gave it.
    EXPECT_EQ(Num("steam_send_screenshot", {T("missing.png"), N(1), N(1)}), -1);
    EXPECT_TRUE(m_console.Contains("steam_send_screenshot: failed to find file missing.png"));

    // A known name answers through the event; an unknown one only gives an id.
    const double known = Num("steam_get_user_persona_name", {H(kFriendId)});
    // An id is handed out even for a user the library cannot name, and it is greater than the one
    // before. A game that waits for the event of such an id gets none.
    const double unknown = Num("steam_get_user_persona_name", {H(76561198000000777LL)});
    EXPECT_GT(unknown, known);
    Step();
    const auto names = Of("user_persona_name");
    // Two requests, one event: only the known friend is answered.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].number, 69);
    // The whole map is compared, so a key too many fails just as a missing key does. The steamid
    // must come back as an int64, equal to the friend's id to the last digit.
    EXPECT_EQ(names[0].map, (EventMap{{"event_type", S("user_persona_name")},
                                      {"id", R(known)},
                                      {"persona_name", S("Ember \"Quote\" Fox")},
                                      {"steamid", I64(kFriendId)}}));
    // The counter that gives out the request ids has moved past the last one used.
    EXPECT_GT(g_HTTP_ID, unknown);
}

// Stats may not be used until the library's notification has been processed. After that, setters
// change the values at once, while the store to the library waits for the next step.
TEST_F(SteamServices, StatsAndAchievementsAfterTheyArriveWithStoresOnTheNextStep)
{
    EXPECT_EQ(Num("steam_stats_ready"), 0);
    EXPECT_EQ(Num("steam_set_achievement", {T("FIRST_FIRE")}), 0) << "not before the stats arrived";
    Step();
    // The achievement refused above must not have left a store pending.
    EXPECT_EQ(FixtureInt("fixture_store_calls"), 0);
    EXPECT_EQ(Num("steam_stats_ready"), 1);
    EXPECT_TRUE(m_console.Contains("Received stats and achievements from Steam"));

    EXPECT_EQ(Num("steam_get_stat_int", {T("kills")}), 7);
    EXPECT_EQ(Num("steam_set_stat_int", {T("kills"), N(12)}), 1);
    EXPECT_EQ(Num("steam_get_stat_int", {T("kills")}), 12);
    EXPECT_EQ(Num("steam_set_stat_float", {T("distance"), N(2.5)}), 1);
    EXPECT_EQ(Num("steam_get_stat_float", {T("distance")}), 2.5);
    EXPECT_EQ(Num("steam_set_stat_avg_rate", {T("pace"), N(30), N(60)}), 1);
    // The average is the count over the session length: 30 / 60 = 0.5.
    EXPECT_EQ(Num("steam_get_stat_avg_rate", {T("pace")}), 0.5);
    // An unknown name answers 0 from the setter and also from the getter below, so to a game it
    // looks the same as a stat whose value is 0.
    EXPECT_EQ(Num("steam_set_stat_int", {T("no_such_stat"), N(1)}), 0);
    EXPECT_EQ(Num("steam_get_stat_float", {T("no_such_stat")}), 0);
    EXPECT_EQ(Num("steam_get_achievement", {T("FIRST_FIRE")}), 0);
    EXPECT_EQ(Num("steam_set_achievement", {T("FIRST_FIRE")}), 1);
    EXPECT_EQ(Num("steam_get_achievement", {T("FIRST_FIRE")}), 1);
    EXPECT_EQ(Num("steam_clear_achievement", {T("ASH_MASTER")}), 1);
    EXPECT_EQ(Num("steam_get_achievement", {T("ASH_MASTER")}), 0);

    // A store that the library refuses is tried again at the next step.
    Fixture<void (*)(int)>("fixture_refuse_stores")(1);
    // All the changes above go out in a single store call. This first one is refused, the second
    // step tries again and is accepted, and the third has nothing left to send: the counts run 1,
    // 2, 2.
    Step();
    EXPECT_EQ(FixtureInt("fixture_store_calls"), 1);
    Step();
    EXPECT_EQ(FixtureInt("fixture_store_calls"), 2);
    Step();
    EXPECT_EQ(FixtureInt("fixture_store_calls"), 2) << "stored once accepted";
    EXPECT_TRUE(m_console.Contains("StoreStats - success"));
    EXPECT_TRUE(m_console.Contains("achievement store SUCCESS"));

    // The resets leave the caller's preset as the answer.
    for (const char* reset : {"steam_reset_all_stats", "steam_reset_all_stats_achievements"}) {
        // Called without Num because these routines write no result. The preset 123 must come back
        // untouched.
        RValue r = Call(reset, {}, MakeRealValue(123));
        EXPECT_EQ(r.val, 123) << reset;
    }
    // Kills was 12 before the resets and falls to 0, not to the 7 it held when the stats arrived.
    EXPECT_EQ(Num("steam_get_stat_int", {T("kills")}), 0);
    EXPECT_EQ(Num("steam_get_achievement", {T("FIRST_FIRE")}), 0);
}

// Follows a score whose board is not known yet. The upload is queued and a search started; the
// second step finds the board and sends the score, and the third brings the upload event. Later
// calls use the known board without a new search.
TEST_F(SteamServices, LeaderboardRoundTripFindUploadAndDownloadAroundTheUser)
{
    // The answer is the post id, not a success flag. It returns as post_id in the event, and the
    // later uploads get 2 and 3.
    EXPECT_EQ(Num("steam_upload_score", {T("Ashes"), N(700)}), 1);
    Step();
    EXPECT_FALSE(m_console.Contains("Sending queued LB post")) << "the search takes two frames";
    Step();
    EXPECT_TRUE(m_console.Contains("found leaderboard: Ashes"));
    EXPECT_TRUE(m_console.Contains("Sending queued LB post: Ashes, 700 "));
    Step();
    auto uploads = Of("leaderboard_upload");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].number, 69);
    EXPECT_EQ(uploads[0].map, (EventMap{{"event_type", S("leaderboard_upload")},
                                        {"lb_name", S("Ashes")},
                                        {"success", R(1)},
                                        {"updated", R(1)},
                                        {"post_id", R(1)},
                                        {"score", R(700)}}));

    // The range is relative to the user's own rank. With the user in second place, -1 to 1 covers
    // ranks 1 to 3, hence the three entries below.
    const double id = Num("steam_download_scores_around_user", {T("Ashes"), N(-1), N(1)});
    Step(2);
    const auto downloads = Of("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].number, 69);
    // The entries arrive as JSON text and not as a nested list, so the quotes inside a player's
    // name must be escaped for the game to parse it.
    EXPECT_EQ(downloads[0].map,
              (EventMap{{"event_type", S("leaderboard_download")},
                        {"id", R(id)},
                        {"status", R(0)},
                        {"lb_name", S("Ashes")},
                        {"num_entries", R(3)},
                        {"entries", S("{\n\"entries\": [\n"
                                      "{ \"name\":\"Player 50\" , \"score\":900 , \"rank\":1 },\n"
                                      "{ \"name\":\"Ash Walker\" , \"score\":700 , \"rank\":2 },\n"
                                      "{ \"name\":\"Ember \\\"Quote\\\" Fox\" , \"score\":500 , \"rank\":3 }\n"
                                      "]}")}}));

    // Keep-best does not lower the score; a forced update does.
    EXPECT_EQ(Num("steam_upload_score_ext", {T("Ashes"), N(600), N(0)}), 2);
    // The last argument picks the method passed to the library: 0 gives method 1, which keeps the
    // best score, and 1 gives method 2, which forces the update.
    EXPECT_EQ(FixtureInt("fixture_last_upload_method"), 1);
    EXPECT_EQ(Num("steam_upload_score_ext", {T("Ashes"), N(600), N(1)}), 3);
    EXPECT_EQ(FixtureInt("fixture_last_upload_method"), 2);
    Step();
    uploads = Of("leaderboard_upload");
    // The first upload is still in the list, so the two new ones are at index 1 and 2.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[1].map.at("post_id"), R(2));
    // 600 is below the stored 700, so the post is answered but changes nothing. The forced post of
    // the same score does update.
    EXPECT_EQ(uploads[1].map.at("updated"), R(0));
    EXPECT_EQ(uploads[2].map.at("post_id"), R(3));
    EXPECT_EQ(uploads[2].map.at("updated"), R(1));
}

// Checks the extra data sent along with a score, the order of queued uploads, and that two
// downloads in flight are told apart by their ids.
TEST_F(SteamServices, ScoreDetailsFromABufferAndFriendsAndGlobalDownloads)
{
    // 10 bytes give three values, the last padded with zero bytes.
    const int buffer = CreateBuffer(16, 0, 1);
    const uint8_t bytes[10] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 4};
    GetIBuffer(buffer)->Write(bytes, 1, 10);
    EXPECT_EQ(Num("steam_upload_score_buffer", {T("Ashes"), N(550), N(buffer)}), 1);
    // A missing buffer does not stop the upload. The score goes out without data and still gets
    // its post id.
    EXPECT_EQ(Num("steam_upload_score_buffer_ext", {T("Ashes"), N(450), N(9999), N(0)}), 2);
    EXPECT_TRUE(m_console.Contains("buffer index 9999 does not exist - no data will be uploaded"));
    // Queued newest first: 450 goes out before 550, which then beats it.
    Step(3);
    const auto uploads = Of("leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].map.at("post_id"), R(2));
    EXPECT_EQ(uploads[1].map.at("post_id"), R(1));
    // 450 was stored first and 550 is higher, so this keep-best upload counts as an update.
    EXPECT_EQ(uploads[1].map.at("updated"), R(1));
    FreeIBuffer(buffer);

    const double friends = Num("steam_download_friends_scores", {T("Ashes")});
    const double global = Num("steam_download_scores", {T("Crowd"), N(1), N(150)});
    Step(4);
    const auto downloads = Of("leaderboard_download");
    ASSERT_EQ(downloads.size(), 2u);
    // The events are matched by id because their order is not part of the check: the Ashes board
    // is already known, while Crowd must be searched for first.
    const Event& f = downloads[0].map.at("id") == R(friends) ? downloads[0] : downloads[1];
    const Event& g = downloads[0].map.at("id") == R(global) ? downloads[0] : downloads[1];
    // The ten bytes, padded to twelve, make sixteen Base64 characters with no "=" at the end. An
    // entry without details leaves out the data field altogether.
    EXPECT_EQ(f.map.at("entries").text, "{\n\"entries\": [\n"
                                        "{ \"name\":\"Ash Walker\" , \"score\":550 , \"rank\":2, \"data\":\"AQAAAAIAAAADBAAA\" },\n"
                                        "{ \"name\":\"Ember \\\"Quote\\\" Fox\" , \"score\":500 , \"rank\":3 },\n"
                                        "{ \"name\":\"Cinder\" , \"score\":300 , \"rank\":4, \"data\":\"BwAAAAgAAAA=\" }\n"
                                        "]}");
    EXPECT_EQ(g.map.at("num_entries"), R(100)) << "at most 100 entries";
    const std::string& text = g.map.at("entries").text;
    // One opening brace for the outer object and one for each of the 100 entries: 101.
    EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 101);
}

// A download that cannot be served must still raise its event, or a game waiting on its id would
// wait for ever. An upload that cannot be served is dropped with a console line.
TEST_F(SteamServices, MissingBoardAndFailedSearchesEndTheDownloadWithStatusMinusOne)
{
    // The shape of a failed download. The name and the entries are the number 0 and not an empty
    // string, and the id is filled in for each case below.
    const EventMap failed = {{"event_type", S("leaderboard_download")}, {"status", R(-1)},    {"lb_name", R(0)},
                             {"num_entries", R(0)},                    {"entries", R(0)}};
    const double missing = Num("steam_download_scores", {T("Nope"), N(1), N(10)});
    // The upload waits on the same search as the download before it, so one failed search settles
    // both.
    EXPECT_EQ(Num("steam_upload_score", {T("Nope"), N(5)}), 1);
    Step(3);
    auto downloads = Of("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    EventMap expected = failed;
    expected["id"] = R(missing);
    EXPECT_EQ(downloads[0].map, expected);
    EXPECT_TRUE(Of("leaderboard_upload").empty()) << "a dropped upload raises nothing";
    EXPECT_TRUE(m_console.Contains("Failed to find leaderboard \"Nope\""));

    // Searches that keep failing are retried three times, then given up.
    Fixture<void (*)(int)>("fixture_fail_finds")(100);
    const double retried = Num("steam_download_scores", {T("Ashes"), N(1), N(10)});
    Step(12);
    EXPECT_EQ(LinesWith("IO Error finding leaderboard \"Ashes\" - retrying"), 3);
    downloads = Of("leaderboard_download");
    ASSERT_EQ(downloads.size(), 2u);
    expected["id"] = R(retried);
    EXPECT_EQ(downloads[1].map, expected);
}

// The check is made at the time of the call. Refused requests leave nothing queued, which is why
// signing in again brings back no old upload or download.
TEST_F(SteamServices, NotLoggedOnRefusesLeaderboardsAndSharing)
{
    Fixture<void (*)(int)>("fixture_set_logged_on")(0);
    EXPECT_EQ(Num("steam_is_user_logged_on"), 0);
    EXPECT_EQ(Num("steam_upload_score", {T("Ashes"), N(1)}), -1);
    EXPECT_EQ(Num("steam_download_scores", {T("Ashes"), N(1), N(2)}), -1);
    // The refusal value differs by call: upload and download answer -1, while creating a board or
    // sharing a file answers 0.
    EXPECT_EQ(Num("steam_create_leaderboard", {T("New"), N(2), N(1)}), 0);
    // Writing a cloud file works without a connection; sharing it, on the next line, does not.
    EXPECT_EQ(Num("steam_file_write", {T("a.txt"), T("abc"), N(3)}), 1);
    EXPECT_EQ(Num("steam_file_share", {T("a.txt")}), 0);
    for (const char* line : {"Upload score failed: must be logged on", "Download scores failed: must be logged on",
                             "Create leaderboard failed: must be logged on", "File share failed: must be logged on"})
        EXPECT_TRUE(m_console.Contains(line)) << line;

    Fixture<void (*)(int)>("fixture_set_logged_on")(1);
    EXPECT_EQ(Num("steam_create_leaderboard", {T("New"), N(2), N(1)}), 1);
    Step(2);
    EXPECT_TRUE(m_console.Contains("found leaderboard: New"));
    // The board became known when it was created, so one step is enough here, against three for a
    // board that must first be searched for.
    EXPECT_EQ(Num("steam_upload_score", {T("New"), N(3)}), 1) << "sent at once: the handle is known";
    Step();
    ASSERT_EQ(Of("leaderboard_upload").size(), 1u);
}

// Cloud calls answer at once, apart from the share, whose result comes in a later step and is
// reported on the console alone.
TEST_F(SteamServices, CloudFilesWriteReadListShareDeleteWithQuota)
{
    EXPECT_EQ(Num("steam_is_cloud_enabled_for_app"), 1);
    EXPECT_EQ(Num("steam_is_cloud_enabled_for_account"), 1);
    EXPECT_EQ(Num("steam_get_quota_total"), 1 << 20);
    EXPECT_EQ(Num("steam_file_write", {T("save.txt"), T("abc"), N(3)}), 1);
    EXPECT_EQ(Text("steam_file_read", {T("save.txt")}), "abc");
    EXPECT_EQ(Num("steam_file_size", {T("save.txt")}), 3);
    EXPECT_EQ(Num("steam_file_exists", {T("save.txt")}), 1);
    EXPECT_EQ(Num("steam_file_persisted", {T("save.txt")}), 1);
    // A length beyond the text reads no byte past it.
    EXPECT_EQ(Num("steam_file_write", {T("short.txt"), T("ab"), N(4000)}), 1);
    EXPECT_EQ(Num("steam_file_size", {T("short.txt")}), 2);
    // Two files are stored so far, of 3 and 2 bytes, so 5 bytes are gone from the 1048576. The
    // length of 4000 asked for above does not count.
    EXPECT_EQ(Num("steam_get_quota_free"), (1 << 20) - 5);

    ASSERT_TRUE(LoadSave::WriteFile("local.dat", "from the save area", 18));
    // Copies a file from the save area to the cloud. The first name is the cloud's and the second
    // the local one.
    EXPECT_EQ(Num("steam_file_write_file", {T("copy.dat"), T("local.dat")}), 1);
    EXPECT_EQ(Text("steam_file_read", {T("copy.dat")}), "from the save area");
    EXPECT_EQ(Num("steam_file_write_file", {T("x"), T("nowhere.dat")}), 0);
    EXPECT_TRUE(m_console.Contains("Failed to find local file nowhere.dat"));

    // A missing file gives an empty string, not a number. Text checks the kind, so a game can use
    // the answer as a string without testing it first.
    EXPECT_EQ(Text("steam_file_read", {T("missing.txt")}), "");
    EXPECT_TRUE(m_console.Contains("File read failed: file does not exist"));
    EXPECT_EQ(Num("steam_file_share", {T("missing.txt")}), 0);
    EXPECT_TRUE(m_console.Contains("File share failed: \"missing.txt\" does not exist, must write first"));
    EXPECT_EQ(Num("steam_file_share", {T("save.txt")}), 1);
    EXPECT_TRUE(m_console.Contains("Uploading save.txt to cloud..."));
    Step();
    EXPECT_TRUE(m_console.Contains("File share success"));

    EXPECT_EQ(Num("steam_file_delete", {T("save.txt")}), 1);
    EXPECT_EQ(Num("steam_file_exists", {T("save.txt")}), 0);
    // Deleting a file that is already gone answers 0.
    EXPECT_EQ(Num("steam_file_delete", {T("save.txt")}), 0);
    EXPECT_TRUE(g_events.empty()) << "the cloud raises no event";
}

// Publishing is a chain: both files must already be in the cloud, both are shared, and the publish
// call follows once the two shares have succeeded. One chain may run at a time.
TEST_F(SteamServices, WorkshopPublishWaitsForBothSharesAndOneAtATime)
{
    EXPECT_EQ(Num("steam_file_write", {T("level.map"), T("data"), N(4)}), 1);
    // Refused because the preview was not written to the cloud. The refusal must not count as a
    // publish in progress, or the same call would fail again two lines below.
    EXPECT_EQ(Num("steam_publish_workshop_file", {T("level.map"), T("shot.png"), T("Title"), T("Desc")}), 0);
    EXPECT_TRUE(m_console.Contains("Write file \"shot.png\" to remote storage first"));
    EXPECT_EQ(Num("steam_file_write", {T("shot.png"), T("png"), N(3)}), 1);
    EXPECT_EQ(Num("steam_publish_workshop_file", {T("level.map"), T("shot.png"), T("Title"), T("Desc")}), 1);
    EXPECT_EQ(Num("steam_publish_workshop_file", {T("level.map"), T(""), T("Title"), T("Desc")}), 0);
    EXPECT_TRUE(m_console.Contains("Workshop publish already in progress..."));
    Step();
    // One share for the level and one for the preview, followed in the same step by a single
    // publish call. Its result comes in the next step.
    EXPECT_EQ(LinesWith("File share success"), 2);
    EXPECT_EQ(FixtureInt("fixture_publish_calls"), 1);
    Step();
    EXPECT_TRUE(m_console.Contains("workshop publish success"));
    // Accepted again: the success of the first publish freed the place.
    EXPECT_EQ(Num("steam_publish_workshop_file", {T("level.map"), T(""), T("Title"), T("Desc")}), 1);
    Step(2);
    EXPECT_EQ(FixtureInt("fixture_publish_calls"), 2);
}

// Follows one item through its life. The id from the creation is used for the update, the query
// then finds the updated item with its title and tags, and the file handle from the query result
// is used for the download. Each part depends on the ones before it.
TEST_F(SteamServices, WorkshopItemCreatedUpdatedWithProgressQueriedAndDownloaded)
{
    const double create = Num("steam_ugc_create_item", {N(480), N(0)});
    Step();
    auto created = Of("ugc_create_item");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].map, (EventMap{{"event_type", S("ugc_create_item")},
                                        {"id", R(create)},
                                        {"result", R(1)},
                                        {"legal_agreement_required", R(0)},
                                        {"published_file_id", I64(9000)}}));

    fs::create_directories(m_area.SaveArea() / "mod");
    // The 100 bytes written here are the total in the progress below and the size of the file
    // downloaded at the end.
    std::ofstream(m_area.SaveArea() / "mod" / "dunes.map", std::ios::binary) << std::string(100, 'd');
    ASSERT_TRUE(LoadSave::WriteFile("preview.png", "png", 3));
    const int64_t update = Handle("steam_ugc_start_item_update", {N(480), H(9000)});
    EXPECT_EQ(Num("steam_ugc_set_item_title", {H(update), T("Glass Dunes")}), 1);
    EXPECT_EQ(Num("steam_ugc_set_item_description", {H(update), T("Sand")}), 1);
    EXPECT_EQ(Num("steam_ugc_set_item_visibility", {H(update), N(0)}), 1);
    RValue tags = MakeUnsetValue();
    // The first cell is a number on purpose. Only strings become tags, so the item is later found
    // with "map,day".
    RValue cells[] = {MakeRealValue(5), MakeStringValue("map"), MakeStringValue("day")};
    for (int i = 0; i < 3; ++i) {
        SET_RValue(&tags, &cells[i], i);
        // The array has its own copy of the cell by now, so the original can be released.
        FREE_RValue(&cells[i]);
    }
    EXPECT_EQ(Num("steam_ugc_set_item_tags", {H(update), tags}), 1);
    EXPECT_EQ(Num("steam_ugc_set_item_content", {H(update), T("mod")}), 1);
    EXPECT_TRUE(m_console.Contains("Found content directory: " + (m_area.SaveArea() / "mod").string()));
    EXPECT_EQ(Num("steam_ugc_set_item_preview", {H(update), T("preview.png")}), 1);
    // Three ways out of the save area: a parent step at the front, an absolute path, and a path
    // that begins inside but climbs out. Each must be refused for the content and for the preview.
    for (const char* bad : {"../mod", "/tmp", "mod/../../x"}) {
        EXPECT_EQ(Num("steam_ugc_set_item_content", {H(update), T(bad)}), 0) << bad;
        EXPECT_EQ(Num("steam_ugc_set_item_preview", {H(update), T(bad)}), 0) << bad;
    }
    const double submit = Num("steam_ugc_submit_item_update", {H(update), T("first")});

    // The progress, read once a step until the result comes.
    const int progress = dsMapCreate();
    std::vector<std::string> seen;
    // The limit of ten steps ends the loop if the result never comes, and the comparison below
    // then reports what was seen.
    for (int step = 0; step < 10 && Of("ugc_update_item").empty(); ++step) {
        Step();
        // Also read after the step that brought the result, which is where the final "Invalid 0/0"
        // comes from.
        EXPECT_EQ(Num("steam_ugc_get_item_update_progress", {H(update), N(progress)}), 1);
        const EventMap m = ReadMap(GetDsMap(progress));
        const std::string status = m.at("status_string").text + " " + m.at("bytes_processed").text + "/" +
                                   m.at("bytes_total").text;
        // Only changes are kept, so a status that lasts for several steps is listed once.
        if (seen.empty() || seen.back() != status) seen.push_back(status);
    }
    DestroyDsMap(progress);
    EXPECT_EQ(seen, (std::vector<std::string>{"PreparingConfig 0/100", "PreparingContent 0/100",
                                              "UploadingContent 50/100", "CommittingChanges 100/100", "Invalid 0/0"}));
    const auto updated = Of("ugc_update_item");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].map, (EventMap{{"event_type", S("ugc_update_item")},
                                        {"id", R(submit)},
                                        {"result", R(1)},
                                        {"legal_agreement_required", R(0)}}));

    // All public items tagged "map" and not "night": two, on one page.
    const int64_t query = Handle("steam_ugc_create_query_all", {N(0), N(0), N(1)});
    EXPECT_EQ(Num("steam_ugc_query_add_required_tag", {H(query), T("map")}), 1);
    EXPECT_EQ(Num("steam_ugc_query_add_excluded_tag", {H(query), T("night")}), 1);
    EXPECT_EQ(Num("steam_ugc_query_set_return_long_description", {H(query), N(1)}), 1);
    EXPECT_EQ(Num("steam_ugc_query_set_allow_cached_response", {H(query), N(60)}), 1);
    const double sent = Num("steam_ugc_send_query", {H(query)});
    // Page 2 of everything tagged "map": the third of three.
    const int64_t paged = Handle("steam_ugc_create_query_all_ex", {N(0), N(0), N(2), N(0), N(480)});
    EXPECT_EQ(Num("steam_ugc_query_add_required_tag", {H(paged), T("map")}), 1);
    const double sentPaged = Num("steam_ugc_send_query", {H(paged)});
    Step(2);
    const auto queries = Of("ugc_query");
    ASSERT_EQ(queries.size(), 2u);
    // The list is compared with itself, as its text form means nothing here. The entry still has
    // to exist, and its contents are checked through results.
    EXPECT_EQ(queries[0].map, (EventMap{{"event_type", S("ugc_query")},
                                        {"id", R(sent)},
                                        {"result", R(1)},
                                        {"num_results", R(2)},
                                        {"total_matching", R(2)},
                                        {"ugc_query_handle", I64(query)},
                                        {"cached_data", R(0)},
                                        {"results_list", queries[0].map.at("results_list")}}));
    ASSERT_EQ(queries[0].results.size(), 2u);
    for (const EventMap& r : queries[0].results) EXPECT_EQ(r.size(), 27u);
    EXPECT_EQ(queries[0].results[0].at("title"), S("Ash Valley"));
    EXPECT_EQ(queries[0].results[1].at("title"), S("Glass Dunes"));
    EXPECT_EQ(queries[0].results[1].at("tags"), S("map,day"));
    EXPECT_EQ(queries[0].results[1].at("steam_id_owner"), I64(kUserId));
    EXPECT_EQ(queries[0].results[1].at("account_id_owner"), R(static_cast<uint32_t>(kUserId)));
    EXPECT_EQ(queries[1].map.at("id"), R(sentPaged));
    EXPECT_EQ(queries[1].map.at("total_matching"), R(3));
    // Two items fill the first page, so one of the three is left for the second.
    ASSERT_EQ(queries[1].results.size(), 1u);
    EXPECT_EQ(FixtureInt("fixture_open_queries"), 0) << "every query handle released after its result";

    // The user's own published items.
    const int64_t mine = Handle("steam_ugc_create_query_user", {N(0), N(0), N(0), N(1)});
    EXPECT_EQ(Num("steam_ugc_query_set_search_text", {H(mine), T("Dunes")}), 1);
    // With this set, the event gives the number of matches but no items: num_results is 0 and
    // there is no results_list.
    EXPECT_EQ(Num("steam_ugc_query_set_return_total_only", {H(mine), N(1)}), 1);
    Num("steam_ugc_send_query", {H(mine)});
    Step(2);
    const auto own = Of("ugc_query");
    // Counts all queries so far in this test: the two above and this one.
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[2].map.at("total_matching"), R(1));
    EXPECT_EQ(own[2].map.at("num_results"), R(0));
    EXPECT_EQ(own[2].map.count("results_list"), 0u);

    // The user's items by account, file name and any of two tags.
    const int64_t byFile = Handle("steam_ugc_create_query_user_ex",
                                  {N(0), N(0), N(0), N(1), N(static_cast<uint32_t>(kUserId)), N(0), N(480)});
    EXPECT_EQ(Num("steam_ugc_query_set_cloud_filename_filter", {H(byFile), T("dunes.map")}), 1);
    // Needed for the item to match, as it is tagged "day" but not "night". If every required tag
    // had to be present, nothing would be found.
    EXPECT_EQ(Num("steam_ugc_query_set_match_any_tag", {H(byFile), N(1)}), 1);
    EXPECT_EQ(Num("steam_ugc_query_add_required_tag", {H(byFile), T("night")}), 1);
    EXPECT_EQ(Num("steam_ugc_query_add_required_tag", {H(byFile), T("day")}), 1);
    EXPECT_EQ(Num("steam_ugc_query_set_ranked_by_trend_days", {H(byFile), N(7)}), 1);
    Num("steam_ugc_send_query", {H(byFile)});
    Step(2);
    ASSERT_EQ(Of("ugc_query").size(), 4u);
    ASSERT_EQ(Of("ugc_query")[3].results.size(), 1u);
    EXPECT_EQ(Of("ugc_query")[3].results[0].at("filename"), S("dunes.map"));

    // The item's file downloads into the save area under the game's name.
    const int64_t file = std::stoll(queries[0].results[1].at("handle_file").text);
    const double download = Num("steam_ugc_download", {H(file), T("downloads/dunes.map")});
    Step(2);
    const auto downloads = Of("ugc_download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].map, (EventMap{{"event_type", S("ugc_download")},
                                          {"id", R(download)},
                                          {"result", R(1)},
                                          {"original_filename", S("dunes.map")},
                                          {"dest_filename", S("downloads/dunes.map")},
                                          {"ugc_handle", I64(file)}}));
    EXPECT_EQ(fs::file_size(m_area.SaveArea() / "downloads" / "dunes.map"), 100u);
}

// A download name must stay inside the save area. Climbing paths, an absolute path, the parent
// folder itself and an empty name are turned down before the library is asked.
TEST_F(SteamServices, DownloadNamesOutsideTheSaveAreaAreRefused)
{
    for (const char* bad : {"../escape.map", "/tmp/escape.map", "a/../../escape.map", "..", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Num("steam_ugc_download", {H(100501), T(bad)}), -1);
        // Still empty, which shows that the request was not passed on at all.
        EXPECT_EQ(FixtureText("fixture_last_download_to"), "");
    }
    // Gives a wrongly started download time to show itself before the events are found empty.
    Step(3);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(LinesWith("steam_ugc_download: refused destination"), 5);
}

// Subscribing raises events in a fixed order: the answer to the call, then the subscription
// notice, and a step later the installation. Installing opens the item's folder for reading, and
// the second half checks that it stays closed to writing.
TEST_F(SteamServices, SubscribedItemInstallsIntoItsOwnFolderReadableButNotWritable)
{
    const double subscribe = Num("steam_ugc_subscribe_item", {H(501)});
    // A notice for app 999, while the run uses 480. It must not reach the game.
    Fixture<void (*)(uint64_t, uint32_t)>("fixture_post_item_subscribed")(77, 999);
    Step(2);
    EXPECT_EQ(Types(), (std::vector<std::string>{"ugc_subscribe_item", "ugc_item_subscribed"}))
        << "another app's item raises nothing; the install comes later";
    EXPECT_EQ(Of("ugc_subscribe_item")[0].map, (EventMap{{"event_type", S("ugc_subscribe_item")},
                                                         {"id", R(subscribe)},
                                                         {"result", R(1)},
                                                         {"published_file_id", I64(501)}}));
    EXPECT_EQ(Of("ugc_item_subscribed")[0].map,
              (EventMap{{"event_type", S("ugc_item_subscribed")}, {"published_file_id", I64(501)}}));
    Step();
    ASSERT_EQ(Of("ugc_item_installed").size(), 1u);
    EXPECT_EQ(Of("ugc_item_installed")[0].map,
              (EventMap{{"event_type", S("ugc_item_installed")}, {"published_file_id", I64(501)}}));
    const std::string folder = (m_workshop / "501").string();
    EXPECT_EQ(LinesWith("Adding Workshop Item to whitelist: " + folder), 1);

    EXPECT_EQ(Num("steam_ugc_num_subscribed_items"), 1);
    const int list = dsListCreate();
    EXPECT_EQ(Num("steam_ugc_get_subscribed_items", {N(list)}), 1);
    CDS_List* items = DsLists().Get(list);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 1);
    // Item ids go into the list as int64 and not as reals.
    EXPECT_EQ(KIND_RValue(items->GetValue(0)), static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(items->GetValue(0)->v64, 501);

    const int map = dsMapCreate();
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {H(501), N(map)}), 1);
    // The item's one file holds "road data", which is 9 bytes.
    EXPECT_EQ(ReadMap(GetDsMap(map)),
              (EventMap{{"size_on_disk", R(9)}, {"legacy_item", R(0)}, {"folder", S(folder)}}));
    EXPECT_EQ(LinesWith("Adding Workshop Item to whitelist"), 1) << "whitelisted once";
    EXPECT_EQ(Num("steam_ugc_get_item_update_info", {H(501), N(map)}), 1);
    // The same map is used again and compared whole, so the keys of the install info must be gone:
    // each call clears the map before filling it.
    EXPECT_EQ(ReadMap(GetDsMap(map)), (EventMap{{"needs_update", R(0)},
                                               {"is_downloading", R(0)},
                                               {"bytes_downloaded", R(9)},
                                               {"bytes_total", R(9)},
                                               {"is_legacy", R(0)},
                                               {"is_download_pending", R(0)},
                                               {"is_installed", R(1)}}));
    // An item that is not installed answers 0 and leaves the map empty, so a game cannot take the
    // previous item's values for this one.
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {H(502), N(map)}), 0);
    EXPECT_TRUE(ReadMap(GetDsMap(map)).empty());
    DestroyDsMap(map);

    // The file built-ins read the installed item; they never write there.
    const std::string file = folder + "/ember_road.map";
    int length = 0;
    uint8_t* data = LoadSave::ReadBundleFile(file.c_str(), &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length)), "road data");
    // The reader hands over a buffer that the caller owns, to be released through the same memory
    // manager.
    MemoryManager::Free(data);
    // Both overwriting an installed file and adding a new one must fail.
    EXPECT_FALSE(LoadSave::WriteFile(file.c_str(), "x", 1));
    EXPECT_FALSE(LoadSave::WriteFile((folder + "/new.txt").c_str(), "x", 1));
    EXPECT_FALSE(fs::exists(folder + "/new.txt"));

    const double details = Num("steam_ugc_request_item_details", {H(501), N(0)});
    // Sent before the details have come back, so a single step has to answer both requests.
    const double unsubscribe = Num("steam_ugc_unsubscribe_item", {H(501)});
    Step();
    const auto got = Of("ugc_item_details");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].map.at("id"), R(details));
    EXPECT_EQ(got[0].map.at("cached_data"), R(0));
    EXPECT_EQ(got[0].map.size(), 30u) << "id, event_type, cached_data and the 27 details";
    EXPECT_EQ(got[0].map.at("title"), S("Ember Road"));
    EXPECT_EQ(got[0].map.at("published_file_id"), I64(501));
    EXPECT_EQ(Of("ugc_unsubscribe_item")[0].map.at("id"), R(unsubscribe));
    EXPECT_EQ(Of("ugc_item_unsubscribed").size(), 1u);
}

// A single-file item is whitelisted by the folder that holds the file,
// once however often it is asked about.
TEST_F(SteamServices, LegacyItemWhitelistsTheFolderOfItsFile)
{
    // Only the kind of the answer is checked here; the events are covered by the test above.
    Num("steam_ugc_subscribe_item", {H(504)});
    Step(3);
    const std::string folder = (m_workshop / "504").string();
    EXPECT_EQ(LinesWith("Adding Workshop Item to whitelist: " + folder), 1);
    const int map = dsMapCreate();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Num("steam_ugc_get_item_install_info", {H(504), N(map)}), 1);
    // For such an item the folder entry is the path of the file itself, while the whitelist line
    // checked above names the folder around it.
    EXPECT_EQ(ReadMap(GetDsMap(map)),
              (EventMap{{"size_on_disk", R(5)}, {"legacy_item", R(1)}, {"folder", S(folder + "/relic.bin")}}));
    DestroyDsMap(map);
    EXPECT_EQ(LinesWith("Adding Workshop Item to whitelist"), 1);
}

TEST_F(SteamServices, UpdateStatusNamesFollowTheLibrarysStatus)
{
    const struct {
        int status;
        const char* name;
    } cases[] = {{0, "Invalid"},          {1, "PreparingConfig"},      {2, "PreparingContent"},
                 {3, "UploadingContent"}, {4, "UploadingPreviewFile"}, {5, "CommittingChanges"},
                 {7, "unknown"}};
    const int map = dsMapCreate();
    for (const auto& c : cases) {
        Fixture<void (*)(int)>("fixture_force_update_status")(c.status);
        EXPECT_EQ(Num("steam_ugc_get_item_update_progress", {H(1), N(map)}), 1);
        const EventMap m = ReadMap(GetDsMap(map));
        EXPECT_EQ(m.at("status_code"), R(c.status));
        EXPECT_EQ(m.at("status_string"), S(c.name));
    }
    DestroyDsMap(map);
    // Without a map only the answer comes.
    EXPECT_EQ(Num("steam_ugc_get_item_update_progress", {H(1), N(-1)}), 1);
}

// A lost answer must not leave the game waiting. The runner counts steps for each pending call and
// treats it as failed once the bound is passed.
TEST_F(SteamServices, CallResultThatNeverArrivesEndsAsAFailureAfterTheBound)
{
    Fixture<void (*)(int)>("fixture_drop_results")(1);
    const double details = Num("steam_ugc_request_item_details", {H(501), N(0)});
    const double download = Num("steam_download_scores", {T("Ashes"), N(1), N(5)});
    // Results flow again before the first step, so just the two calls above are lost and the later
    // retry of the search can succeed.
    Fixture<void (*)(int)>("fixture_drop_results")(0);
    // The bound itself: after 600 steps the call is still pending, and the next step ends it.
    Step(600);
    EXPECT_TRUE(Of("ugc_item_details").empty());
    Step();
    const auto got = Of("ugc_item_details");
    ASSERT_EQ(got.size(), 1u);
    // The failure event keeps the id of the request, so the game can match it, and carries result
    // 0 without any item details.
    EXPECT_EQ(got[0].map, (EventMap{{"event_type", S("ugc_item_details")},
                                    {"id", R(details)},
                                    {"result", R(0)},
                                    {"cached_data", R(0)}}));
    // The board search was dropped too: it is retried, found, and the
    // download completes.
    Step(4);
    const auto downloads = Of("leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].map.at("id"), R(download));
    EXPECT_EQ(downloads[0].map.at("status"), R(0));
    // Two lost calls, two lines: the item details and the board search.
    EXPECT_EQ(LinesWith("taken as failed"), 2);
}

// A callback is matched by both its id and its size before its data is read. Anything else is
// skipped with one console line and must not disturb the others in the same step.
TEST_F(SteamServices, CallbackOfWrongSizeOrUnknownIdIsIgnoredWithOneLine)
{
    const struct {
        int id;
        int size;
        const char* line;
    } cases[] = {
        {331, 0, "Steam: ignored callback 331 of 0 bytes (wrong size)"},
        {1101, 12, "Steam: ignored callback 1101 of 12 bytes (wrong size)"},
        {703, 8, "Steam: ignored callback 703 of 8 bytes (wrong size)"},
        {4242, 16, "Steam: ignored callback 4242 of 16 bytes (not handled)"},
    };
    for (const auto& c : cases) Fixture<void (*)(int, int)>("fixture_post_raw")(c.id, c.size);
    Step();
    for (const auto& c : cases) EXPECT_EQ(LinesWith(c.line), 1) << c.line;
    // The overlay state has not changed, so no skipped callback was acted on.
    EXPECT_EQ(Num("steam_is_overlay_activated"), 0);
    EXPECT_EQ(LinesWith("Received stats"), 1) << "only the real notification";
}

// One missing function turns the whole service off, and each built-in then gives a fixed answer of
// its usual kind: 0, an empty string or -1. The test has no fixture, so it sets up and clears the
// shared state itself.
TEST(SteamServicesOff, MissingMethodKeepsEveryBuiltInAtItsOffAnswer)
{
    runtime_test::ConsoleLines console;
    Steam_ResetForTest();
    g_SteamAppId = -480;
    Steam_InitFromFolder(STEAM_FIXTURE_PARTIAL_DIR);
    FINALIZE_Code_Function();
    InitSteamFunctions();
    EXPECT_EQ(Num("steam_initialised"), 0);
    EXPECT_EQ(Text("steam_get_persona_name"), "");
    // Still an int64 when off, which Handle checks, so a game sees the same kind of value in both
    // cases.
    EXPECT_EQ(Handle("steam_ugc_create_query_all", {N(0), N(0), N(1)}), -1);
    EXPECT_EQ(Num("steam_upload_score", {T("Ashes"), N(1)}), -1);
    int named = 0;
    // Adds 1 for each line that names a missing function. The total must be 1, as the library here
    // lacks a single one.
    for (const std::string& l : console.lines) named += l.find("Failed to find function") != std::string::npos;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(console.Contains("SteamAPI_ISteamUGC_GetItemDownloadInfo"));
    // Done by hand, as there is no TearDown: the next test must not find this app id or these
    // table entries.
    Steam_ResetForTest();
    g_SteamAppId = 0;
    FINALIZE_Code_Function();
}

}  // namespace
