// The engine state machine on an injected clock: a packed game through
// every state of a run, the splash timings to the boundary, the end, a
// restart, quit requests, single steps while paused, and game packages
// (.zip) that expand, that try to write outside their folder, or that hold
// no game.
#include "shell_fixture.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "builtin_call.h"
#include "code/native_call.h"
#include "platform/files.h"
#include "real_value.h"
#include "config/game_identity.h"
#include "config/run_status.h"
#include "value/make_value.h"

namespace {

using namespace shell_test;

class ShellStateMachine : public ShellFixture {};

TEST_F(ShellStateMachine, ANormalRunPassesThroughEveryStateOnTheClock)
{
    const std::string game = PackGame("game.ios");
    Launch({"-game", game});
    EXPECT_EQ(macRunnerDelegate.engineState, kEngineStartup);
    EXPECT_STREQ(g_pGameName, game.c_str());
    EXPECT_STREQ(g_requestedExecutableFile, game.c_str());

    EXPECT_EQ(Tick(), kEngineSplashLeadIn);
    // Each splash state holds until its time has passed since it was
    // entered: not a moment before, and exactly at the boundary it moves on.
    struct Hold {
        int state;
        double seconds;
        int next;
    };
    for (const Hold& h : {Hold{kEngineSplashLeadIn, 0.2, kEngineSplash}, Hold{kEngineSplash, 0.2, kEngineSplashHold},
                          Hold{kEngineSplashHold, 3.0, kEngineBegin}}) {
        SCOPED_TRACE(h.state);
        ASSERT_EQ(macRunnerDelegate.engineState, h.state);
        EXPECT_EQ(Tick(), h.state);
        AtStateTime(h.seconds - 1e-6);
        EXPECT_EQ(Tick(), h.state);
        AtStateTime(h.seconds);
        EXPECT_EQ(Tick(), h.next);
    }

    EXPECT_EQ(Tick(), kEngineRunning);
    EXPECT_TRUE(Run_Running);
    EXPECT_TRUE(m_init.Has("Run_Start\n"));
    // One frame, with its game step, per tick.
    const int frame = Cursor_Subimage;
    EXPECT_EQ(Tick(), kEngineRunning);
    EXPECT_EQ(Cursor_Subimage, frame + 1);

    // The game ends at the end of the next frame.
    New_Room = -100;
    EXPECT_EQ(Tick(), kEngineDone);
    EXPECT_EQ(macRunnerDelegate.exitStatus, 0);
    EXPECT_FALSE(macRunnerDelegate.runActive);
    EXPECT_TRUE(g_FirstRun);
    EXPECT_EQ(Tick(), kEngineDone);
}

TEST_F(ShellStateMachine, TheSplashIsPresentedAtMostOncePerDisplayFrame)
{
    // Nothing here waits for the display's blank (no window, as where the
    // driver refuses a swap interval): the splash keeps to the display's
    // rate on the clock instead of presenting on every tick.
    ASSERT_FALSE(g_PresentWaitsForVBlank);
    const float refresh = g_DisplayRefresh;
    g_DisplayRefresh = 50.0f;
    Launch({"-game", PackGame("game.ios")});
    EXPECT_EQ(Tick(), kEngineSplashLeadIn);
    AtStateTime(0.2);
    EXPECT_EQ(Tick(), kEngineSplash);
    const double first = Now();
    EXPECT_EQ(macRunnerDelegate.splashPresentedAt, first);
    struct Step {
        double at;         // seconds after the first splash frame
        double presented;  // when the last frame was presented, after the tick
    };
    for (const Step& s : {Step{0.0, 0.0}, Step{0.005, 0.0}, Step{0.0199, 0.0}, Step{0.0201, 0.0201}, Step{0.03, 0.0201},
                          Step{0.045, 0.045}}) {
        SCOPED_TRACE(s.at);
        Now() = first + s.at;
        EXPECT_EQ(Tick(), kEngineSplash);
        EXPECT_DOUBLE_EQ(macRunnerDelegate.splashPresentedAt, first + s.presented);
    }
    g_DisplayRefresh = refresh;
}

// A tick that comes early sleeps out the display frame, but not past the
// end of the splash state: the state ends on its time, not up to a frame
// later.
TEST_F(ShellStateMachine, TheSplashPacingNeverSleepsPastTheStatesEnd)
{
    ASSERT_FALSE(g_PresentWaitsForVBlank);
    static std::vector<int64_t> slept;
    slept.clear();
    macRunnerDelegate.sleep = [](int64_t microseconds) { slept.push_back(microseconds); };
    const float refresh = g_DisplayRefresh;
    g_DisplayRefresh = 10.0f;  // a frame of 100 ms
    Launch({"-game", PackGame("game.ios")});
    EXPECT_EQ(Tick(), kEngineSplashLeadIn);
    AtStateTime(0.2);
    EXPECT_EQ(Tick(), kEngineSplash);
    AtStateTime(0.2);
    EXPECT_EQ(Tick(), kEngineSplashHold);
    struct Case {
        double at;       // seconds into the state
        int64_t sleep;  // microseconds slept by the tick, 0 for none
    };
    for (const Case& c : {Case{2.95, 0}, Case{2.97, 30000}, Case{2.99, 10000}}) {
        SCOPED_TRACE(c.at);
        slept.clear();
        AtStateTime(c.at);
        EXPECT_EQ(Tick(), kEngineSplashHold);
        if (c.sleep == 0) {
            EXPECT_TRUE(slept.empty());
        } else {
            ASSERT_EQ(slept.size(), 1u);
            EXPECT_NEAR(static_cast<double>(slept[0]), static_cast<double>(c.sleep), 2.0);
        }
    }
    g_DisplayRefresh = refresh;
    macRunnerDelegate.sleep = ShellSleepMicroseconds;
}

TEST_F(ShellStateMachine, HeadlessRunsSkipTheSplashWithoutWaiting)
{
    Launch({"-game", PackGame("game.ios"), "-headless"});
    for (int state : {kEngineSplashLeadIn, kEngineSplash, kEngineSplashHold, kEngineBegin}) EXPECT_EQ(Tick(), state);
}

TEST_F(ShellStateMachine, ARestartGoesBackToTheSecondPhaseWithTheNextGame)
{
    const std::string first = PackGame("first.ios");
    const std::string second = PackGame("second game.ios");
    Launch({"-game", first, "-exit", second});
    ASSERT_EQ(RunToRunning(), kEngineRunning);
    EXPECT_FALSE(m_init.Contains("Loaded File " + second + "("));

    New_Room = -100;
    EXPECT_EQ(Tick(), kEngineBegin);
    EXPECT_FALSE(g_FirstRun);
    EXPECT_EQ(Tick(), kEngineRunning);
    EXPECT_TRUE(m_init.Contains("Loaded File " + second + "("));

    New_Room = -100;
    EXPECT_EQ(Tick(), kEngineDone);
    EXPECT_EQ(macRunnerDelegate.exitStatus, 0);
}

TEST_F(ShellStateMachine, AMissingGameFileEndsTheRunWithFailure)
{
    const std::string missing = (m_dir / "missing.ios").string();
    Launch({"-game", missing});
    EXPECT_EQ(macRunnerDelegate.engineState, kEngineNoGame);
    EXPECT_EQ(Tick(), kEngineDone);
    EXPECT_EQ(macRunnerDelegate.exitStatus, 1);
    EXPECT_TRUE(m_rel.Contains("No game file found: "));
    EXPECT_TRUE(m_rel.Contains(missing));
    EXPECT_TRUE(m_dbg.Has("Failed to load the game\n"));
}

TEST_F(ShellStateMachine, QuitRequestsEndOrDeferByHowTheGameRuns)
{
    struct Case {
        const char* what;
        bool launchedFromPlayer;
        bool restartPending;
        bool allowed;
        int state;
    };
    const Case cases[] = {
        {"running", false, false, true, kEngineDone},
        {"restart pending", false, true, false, kEngineEnding},
        {"player launch", true, false, false, kEngineEnding},
    };
    const std::string game = PackGame("game.ios");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetForLaunch();
        Launch({"-game", game});
        ASSERT_EQ(RunToRunning(), kEngineRunning);
        g_bLaunchedFromPlayer = c.launchedFromPlayer;
        g_ReStart = c.restartPending;

        EXPECT_EQ(macRunnerDelegate.applicationShouldTerminate(), c.allowed);
        EXPECT_EQ(macRunnerDelegate.engineState, c.state);
        EXPECT_FALSE(Run_Running);
        // Quitting a plain run ends it at once; a refused quit ends it on
        // the next tick and starts it again.
        EXPECT_EQ(macRunnerDelegate.runActive, !c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(Tick(), kEngineBegin);
            EXPECT_FALSE(macRunnerDelegate.runActive);
            EXPECT_FALSE(g_FirstRun);
        }
        Run_Running = false;
        macRunnerDelegate.endRun();
        g_bLaunchedFromPlayer = false;
        g_ReStart = false;
    }
}

TEST_F(ShellStateMachine, ClosingTheWindowEndsTheRunOnTheNextTick)
{
    Launch({"-game", PackGame("game.ios")});
    ASSERT_EQ(RunToRunning(), kEngineRunning);
    EXPECT_TRUE(macRunnerDelegate.windowShouldClose());
    macRunnerDelegate.windowWillClose();
    EXPECT_EQ(macRunnerDelegate.engineState, kEngineEnding);
    EXPECT_EQ(Tick(), kEngineDone);
    EXPECT_FALSE(macRunnerDelegate.runActive);
    EXPECT_EQ(macRunnerDelegate.exitStatus, 0);
}

TEST_F(ShellStateMachine, ASingleStepWhilePausedRunsOneFrameAndStaysPaused)
{
    Launch({"-game", PackGame("game.ios")});
    ASSERT_EQ(RunToRunning(), kEngineRunning);
    macRunnerDelegate.debugWindowPause();
    const int frame = Cursor_Subimage;
    Tick();
    EXPECT_EQ(Cursor_Subimage, frame);

    macRunnerDelegate.debugWindowSingleStep();
    Tick();
    EXPECT_EQ(Cursor_Subimage, frame + 1);
    EXPECT_TRUE(Run_Paused);
    EXPECT_FALSE(macRunnerDelegate.singleStep);
    Tick();
    EXPECT_EQ(Cursor_Subimage, frame + 1);

    macRunnerDelegate.debugWindowRun();
    Tick();
    EXPECT_EQ(Cursor_Subimage, frame + 2);
}

TEST_F(ShellStateMachine, AGamePackageIsExpandedAndItsGameStarted)
{
    const std::vector<uint8_t> bytes = PackBytes();
    const fs::path package = m_dir / "package.zip";
    ASSERT_TRUE(WriteZip(package, {{"assets/", "", 0}, {"assets/game.ios", std::string(bytes.begin(), bytes.end()), 0}}));
    Launch({"-game", package.string()});
    EXPECT_EQ(macRunnerDelegate.engineState, kEngineExpand);
    EXPECT_STREQ(g_pGameName, package.c_str());

    EXPECT_EQ(Tick(), kEngineStartup);
    const fs::path game = PackageFolder() / "assets" / "game.ios";
    EXPECT_STREQ(g_pGameName, game.c_str());
    EXPECT_EQ(fs::file_size(game), bytes.size());
    EXPECT_EQ(Tick(), kEngineSplashLeadIn);
    EXPECT_TRUE(m_init.Contains("Loaded File " + game.string() + "("));
}

// A package is unpacked outside the save area, so a library that game code
// writes into its save area (read from the package as plain bytes, saved
// under the path the package's folder would have there) is never loaded
// beside the game; the library the package ships is.
TEST_F(ShellStateMachine, APackageRunsFromAFolderGameCodeCannotWrite)
{
    std::ifstream in(EXT_FIXTURE_PATH, std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(library.empty());
    // The game's save area is the one the package is unpacked under before
    // its name is known.
    const std::string game = std::string(R"({"header": {"room_order": [0], "display_name": ")") +
                             ShellDefaultGameName() +
                             R"("}, "objects": [{"name": "o"}], "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
    const std::vector<uint8_t> bytes = PackBytes(game.c_str());
    const fs::path package = m_dir / "package.zip";
    ASSERT_TRUE(WriteZip(package, {{"assets/game.ios", std::string(bytes.begin(), bytes.end()), 0},
                                   {"assets/shipped.so", library, 0},
                                   {"assets/payload.bin", library, 0}}));
    Launch({"-game", package.string()});
    EXPECT_EQ(Tick(), kEngineStartup);
    EXPECT_EQ(Tick(), kEngineSplashLeadIn);
    const fs::path saveArea = sysGetSavePrePend();
    const fs::path gameFolder = sysGetFilePrePend();
    ASSERT_EQ(saveArea, m_dir / "data" / ShellDefaultGameName() / "");
    EXPECT_EQ(gameFolder, PackageFolder() / "assets" / "");
    EXPECT_FALSE(platform::LiesUnder(gameFolder.string(), saveArea.string())) << gameFolder << " " << saveArea;

    // Game code copies the library's bytes into its save area, where the
    // package's own folder would lie if it were unpacked there.
    const double buffer = test_support::CallBuiltinValues("buffer_load", {MakeStringValue("payload.bin")}).val;
    ASSERT_GE(buffer, 0);
    for (const char* name : {"game/assets/planted.so", "planted.so"})
        test_support::CallBuiltinValues("buffer_save", {Real(buffer), MakeStringValue(name)});
    ASSERT_TRUE(fs::exists(saveArea / "game" / "assets" / "planted.so"));
    ASSERT_TRUE(fs::exists(saveArea / "planted.so"));
    const auto define = [](const char* name) {
        return test_support::CallBuiltinValues("external_define0",
                                               {MakeStringValue(name), MakeStringValue("fx_r_"), Real(0)})
            .val;
    };
    EXPECT_EQ(define("planted.so"), -1);
    const double shipped = define("shipped.so");
    ASSERT_GE(shipped, 0);
    EXPECT_EQ(fs::path(DLL_Function(static_cast<int>(shipped))->m_libraryPath), gameFolder / "shipped.so");
}

TEST_F(ShellStateMachine, PackageEntriesThatLeaveTheFolderAreRefused)
{
    const std::vector<uint8_t> bytes = PackBytes();
    const fs::path package = m_dir / "package.zip";
    const fs::path absolute = m_dir / "abs_evil.txt";
    ASSERT_TRUE(WriteZip(package, {{"../evil.txt", "x", 0},
                                   {"assets/../../../evil2.txt", "x", 0},
                                   {absolute.string(), "x", 0},
                                   {"assets/game.ios", std::string(bytes.begin(), bytes.end()), 0}}));
    Launch({"-game", package.string()});
    EXPECT_EQ(Tick(), kEngineStartup);

    // Nothing outside the package's folder, nor the absolute entry inside it.
    EXPECT_FALSE(fs::exists(PackageFolder().parent_path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "data" / "evil2.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(PackageFolder() / absolute.relative_path()));
    int refusals = 0;
    for (const std::string& line : m_rel.lines) refusals += line.find("refused") != std::string::npos;
    EXPECT_EQ(refusals, 3);
    EXPECT_TRUE(fs::exists(PackageFolder() / "assets" / "game.ios"));
}

TEST_F(ShellStateMachine, APackageWithoutAGameNeverStartsIt)
{
    struct Case {
        const char* what;
        bool makeZip;
        const char* message;
    };
    for (const Case& c : {Case{"no game file", true, "Not an iOS package, will retry...\n"},
                          Case{"not a zip archive", false, "Error on Expand, will retry...\n"}}) {
        SCOPED_TRACE(c.what);
        ResetForLaunch();
        const fs::path package = m_dir / "package.zip";
        if (c.makeZip)
            ASSERT_TRUE(WriteZip(package, {{"assets/readme.txt", "no game here", 0}}));
        else
            std::ofstream(package) << "this is not a zip archive";
        Launch({"-game", package.string()});
        EXPECT_EQ(Tick(), kEngineNoGame);
        EXPECT_TRUE(m_rel.Has(c.message));
        EXPECT_EQ(Tick(), kEngineDone);
        EXPECT_EQ(macRunnerDelegate.exitStatus, 1);
        EXPECT_FALSE(macRunnerDelegate.runActive);
    }
}

}  // namespace
