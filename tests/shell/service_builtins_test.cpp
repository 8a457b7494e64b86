// The service built-ins run in a game: the achievement and cloud argument
// checks, the locale's language and region, URLs handed to the desktop's
// opener (a stand-in on PATH records what it receives), and the fixed
// answers of the advertising, analytics and tile stubs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "net/async_queue.h"
#include "platform/locale.h"
#include "scoped_env.h"
#include "scoped_save_area.h"
#include "runtime/command_line.h"
#include "config/save_paths.h"
#include "runtime/startup.h"
#include "shell/achievement_cache.h"
#include "shell/app_delegate.h"
#include "value/memory_manager.h"
#include "startup_test_support.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

using test_support::Arg;
Arg N(double n) { return Arg(n); }
Arg S(const char* t) { return Arg(t); }

class ServiceBuiltins : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]}, "rooms": [{"name": "r"}]})";
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        m_game.Stop();
        StartupFixture::TearDown();
    }
    // Runs the built-in found by name; the result starts as the real -7.
    RValue Call(const char* name, const std::vector<Arg>& in)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, test_support::ArgValues(in));
    }
    double Number(const char* name, const std::vector<Arg>& in)
    {
        RValue r = Call(name, in);
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        const double v = r.val;
        FREE_RValue(&r);
        return v;
    }
    std::string Text(const char* name, const std::vector<Arg>& in)
    {
        RValue r = Call(name, in);
        EXPECT_EQ(KIND_RValue(&r), VALUE_STRING) << name;
        std::string t = StringTextOrEmpty(r);
        FREE_RValue(&r);
        return t;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> lines = m_dbg.lines;
        lines.insert(lines.end(), m_rel.lines.begin(), m_rel.lines.end());
        return test_support::ErrorMessages(lines);
    }
    bool RaisedError(const std::string& part) const
    {
        for (const std::string& e : Errors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    harness::HeadlessGame m_game;
};

TEST_F(ServiceBuiltins, PostingChecksItsArgumentsAndAddsNothingWithoutAService)
{
    test_support::ScopedSaveArea save("service_post");
    AchievementCache_Clear();
    const struct {
        const char* name;
        std::vector<Arg> args;
        const char* error;
    } cases[] = {
        {"achievement_post", {S("win"), N(50)}, nullptr},
        {"achievement_post_score", {S("hi"), N(1200)}, nullptr},
        {"achievement_increment", {S("win"), N(1)}, nullptr},
        {"achievement_post", {N(1), N(50)}, "Illegal argument type"},
        {"achievement_post", {S("win")}, "Illegal argument count"},
        {"cloud_string_save", {N(1), N(2)}, "Illegal argument type"},
        {"cloud_file_save", {S("a")}, "Illegal argument count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dbg.lines.clear();
        m_rel.lines.clear();
        EXPECT_EQ(Number(c.name, c.args), 0.0);
        if (c.error != nullptr)
            EXPECT_TRUE(RaisedError(c.error)) << m_dbg.Text() << m_rel.Text();
        else
            EXPECT_TRUE(Errors().empty()) << m_dbg.Text() << m_rel.Text();
    }
    EXPECT_EQ(AchievementCache_Count(), 0);

    // With a service present the report is kept for it.
    Set_AchievementSystem(true);
    EXPECT_EQ(Number("achievement_available", {}), 1.0);
    EXPECT_EQ(Number("achievement_post_score", {S("hi"), N(1200)}), 0.0);
    ASSERT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(AchievementCache_Records()[0].kind, kCacheScore);
    EXPECT_EQ(AchievementCache_Records()[0].value, 1200u);
    Set_AchievementSystem(false);
    AchievementCache_Clear();
}

TEST_F(ServiceBuiltins, CloudRequestsAnswerTheCurrentIdAndNeverComplete)
{
    const double id = g_HTTP_ID;
    EXPECT_EQ(Number("cloud_string_save", {S("data"), S("desc")}), id);
    EXPECT_EQ(Number("cloud_string_save", {S("data"), S("desc")}), id);
    EXPECT_EQ(Number("cloud_synchronise", {}), id);
    EXPECT_EQ(Number("cloud_file_save", {S("no_such_file.txt"), S("desc")}), 0.0);
    EXPECT_TRUE(m_dbg.Has("ERROR!!! :: Failed to open file: no_such_file.txt\n") ||
                m_dbg.Contains("Failed to open file: no_such_file.txt"))
        << m_dbg.Text();
}

TEST_F(ServiceBuiltins, LanguageAndRegionComeFromTheLocaleName)
{
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } cases[] = {
        {"de_DE.UTF-8", "de", "DE"}, {"C", "en", ""},      {"POSIX", "en", ""}, {"en_GB", "en", "GB"},
        {"pt_BR.utf8@euro", "pt", "BR"}, {"fr", "fr", ""}, {"", "en", ""},     {"C.UTF-8", "en", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(platform::LanguageOfLocale(c.locale), c.language);
        EXPECT_EQ(platform::RegionOfLocale(c.locale), c.region);
    }
    test_support::ScopedEnv all("LC_ALL", std::nullopt);
    test_support::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    test_support::ScopedEnv lang("LANG", std::string("de_DE.UTF-8"));
    EXPECT_EQ(platform::LocaleLanguage(), "de");
    EXPECT_EQ(platform::LocaleRegion(), "DE");
    // The built-ins answer the same text every time in a run.
    const std::string language = Text("os_get_language", {});
    EXPECT_EQ(language.size(), 2u);
    EXPECT_EQ(Text("os_get_language", {}), language);
    const double connected = Number("os_is_network_connected", {});
    EXPECT_TRUE(connected == 0.0 || connected == 1.0);
}

// A stand-in for the desktop's opener that writes each argument it gets on
// a line of its own, then a line "end".
class StandInOpener {
public:
    explicit StandInOpener(const std::filesystem::path& folder) : m_log(folder / "opened.txt")
    {
        std::filesystem::create_directories(folder / "bin");
        const std::filesystem::path script = folder / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_log.string()
                              << ".part'\necho end >> '" << m_log.string() << ".part'\nmv '" << m_log.string()
                              << ".part' '" << m_log.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_path.emplace("PATH", (folder / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    }
    // The lines the opener wrote; empty when it did not run within a while.
    std::vector<std::string> Take()
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(m_log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(m_log);
        return lines;
    }

private:
    std::filesystem::path m_log;
    std::optional<test_support::ScopedEnv> m_path;
};

TEST_F(ServiceBuiltins, UrlsReachTheDesktopOpenerAsOneArgument)
{
    test_support::ScopedSaveArea save("service_url");
    StandInOpener opener(save.Folder());
    const char* urls[] = {
        "http://example.com/a?b=1",
        "https://example.com/",
        "mailto:someone@example.com",
        "https://example.com/it's \"quoted\" and spaced; $(touch x)",
    };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Number("url_open", {S(url)}), 0.0);
        EXPECT_EQ(opener.Take(), (std::vector<std::string>{url, "end"}));
    }
    EXPECT_EQ(Number("url_open_ext", {S("https://example.com/x"), S("_blank")}), 0.0);
    EXPECT_EQ(opener.Take(), (std::vector<std::string>{"https://example.com/x", "end"}));

    // A saved file is opened as a file URL of its full path.
    std::filesystem::create_directories(save.SaveArea());
    std::ofstream(save.SaveArea() / "my notes.txt") << "x";
    EXPECT_EQ(Number("url_open", {S("my notes.txt")}), 0.0);
    const std::vector<std::string> file = opener.Take();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0].rfind("file:///", 0), 0u) << file[0];
    EXPECT_NE(file[0].find("/my%20notes.txt"), std::string::npos) << file[0];
    EXPECT_FALSE(std::filesystem::exists(save.Folder() / "x"));
}

TEST_F(ServiceBuiltins, UrlsThatAreNotOpened)
{
    const struct {
        const char* url;
        const char* error;
    } cases[] = {
        {"FILE:/etc/passwd", "file URI protocol not support."},
        {"file:///etc/passwd", "file URI protocol not support."},
        {"no_such_file.html", "Protocol missing from URL."},
        {"javascript:alert(1)", "URL protocol not supported."},
        {"-x:y", "URL protocol not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        m_dbg.lines.clear();
        m_rel.lines.clear();
        EXPECT_EQ(Number("url_open", {S(c.url)}), 0.0);
        EXPECT_TRUE(RaisedError(c.error)) << m_dbg.Text() << m_rel.Text();
    }
    m_dbg.lines.clear();
    m_rel.lines.clear();
    EXPECT_EQ(Number("url_open", {N(3)}), 0.0);
    EXPECT_TRUE(RaisedError("Illegal argument type"));
    EXPECT_EQ(Text("url_get_domain", {S("x")}), "localhost");
}

TEST_F(ServiceBuiltins, StubAnswers)
{
    EXPECT_EQ(Text("facebook_status", {}), "IDLE");
    EXPECT_EQ(Text("facebook_user_id", {}), "");
    EXPECT_EQ(Text("openfeint_accept_challenge", {}), "");

    const struct {
        int slot;
        bool error;
    } slots[] = {{-1, true}, {0, false}, {4, false}, {5, true}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        m_dbg.lines.clear();
        m_rel.lines.clear();
        Call("ads_disable", {N(s.slot)});
        EXPECT_EQ(RaisedError("Illegal advertising slot number"), s.error);
    }

    const std::string notice = "Windows Phone functionality not supported on this platform\n";
    m_dbg.lines.clear();
    EXPECT_EQ(Number("winphone_tile_title", {S("t")}), 0.0);
    EXPECT_TRUE(m_dbg.Has(notice)) << m_dbg.Text();
    EXPECT_EQ(Number("winphone_tile_title", {N(1)}), 0.0);
    EXPECT_TRUE(m_dbg.Has("incorrect arguments to winphone_tile_title( title )\n")) << m_dbg.Text();
    for (size_t count : {size_t{0}, size_t{10}}) {
        m_dbg.lines.clear();
        m_rel.lines.clear();
        EXPECT_EQ(Number("winphone_tile_cycle_images", std::vector<Arg>(count, S("f"))), 0.0);
        EXPECT_TRUE(RaisedError("Illegal argument count")) << count;
    }

    m_dbg.lines.clear();
    m_rel.lines.clear();
    Call("analytics_event_ext", {S("e"), S("k"), N(1), S("lone")});
    EXPECT_TRUE(Errors().empty()) << m_dbg.Text() << m_rel.Text();
    Call("analytics_event_ext", {S("e"), N(1), N(2)});
    EXPECT_TRUE(m_dbg.Contains("malformed analytics parameter must be string, number pair") ||
                m_rel.Contains("malformed analytics parameter must be string, number pair"))
        << m_dbg.Text() << m_rel.Text();
}

TEST_F(ServiceBuiltins, InfoMapHoldsTheDriverTextsAndAKeptRandomDeviceId)
{
    test_support::ScopedSaveArea save("service_info");
    const double first = Number("os_get_info", {});
    const double second = Number("os_get_info", {});
    ASSERT_GE(first, 0.0);
    EXPECT_NE(first, second);
    EXPECT_EQ(Number("ds_map_size", {N(first)}), 4.0);
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string"}) {
        SCOPED_TRACE(key);
        Text("ds_map_find_value", {N(first), S(key)});
    }
    const std::string udid = Text("ds_map_find_value", {N(first), S("udid")});
    EXPECT_EQ(udid.size(), 40u);
    EXPECT_EQ(udid.find_first_not_of("0123456789abcdef"), std::string::npos) << udid;
    EXPECT_EQ(Text("ds_map_find_value", {N(second), S("udid")}), udid);
    // Kept in the save area, not derived from the hardware.
    std::ifstream kept(save.SaveArea() / "device_id.dat");
    std::string stored;
    kept >> stored;
    EXPECT_EQ(stored, udid);
    Call("ds_map_destroy", {N(first)});
    Call("ds_map_destroy", {N(second)});
}

TEST_F(ServiceBuiltins, PlayerLaunchRecordsTheNextGameAndReadsItsArgument)
{
    test_support::ScopedSaveArea save("service_launch");
    const bool firstRun = g_FirstRun;
    g_FirstRun = true;
    EXPECT_EQ(Number("qxg_player_restarted", {}), 0.0);
    g_FirstRun = false;
    EXPECT_EQ(Number("qxg_player_restarted", {}), 1.0);
    g_FirstRun = firstRun;

    char* const oldArg = g_pPlayerLaunchArg;
    g_pPlayerLaunchArg = nullptr;
    EXPECT_EQ(Text("qxg_player_launch_args", {}), "");
    char arg[] = "level=3 \"quoted\"";
    g_pPlayerLaunchArg = arg;
    EXPECT_EQ(Text("qxg_player_launch_args", {}), arg);
    g_pPlayerLaunchArg = oldArg;

    // The next game lies in the save area; the result is left as it was.
    EXPECT_EQ(Number("qxg_player_run", {S("other game.ios"), S("other"), N(0), N(0)}), -7.0);
    ASSERT_NE(g_pExecuteGame, nullptr);
    EXPECT_EQ(std::string(g_pExecuteGame), (save.SaveArea() / "other game.ios").string());
    ASSERT_NE(g_pExitGame, nullptr);
    EXPECT_EQ(std::string(g_pExitGame), g_pOrigName != nullptr ? g_pOrigName : "");
    ASSERT_NE(g_pNextSaveDirectory, nullptr);
    EXPECT_EQ(std::string(g_pNextSaveDirectory), (save.SaveArea() / "other").string());
    EXPECT_TRUE(m_dbg.Has("Launching game from qxg_player_run..\n")) << m_dbg.Text();
    MemoryManager::Free(g_pNextSaveDirectory);
    g_pNextSaveDirectory = nullptr;
    MemoryManager::Free(g_pExecuteGame);
    MemoryManager::Free(g_pExitGame);
    g_pExecuteGame = nullptr;
    g_pExitGame = nullptr;
}

}  // namespace
