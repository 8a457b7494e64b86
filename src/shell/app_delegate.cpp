#include "shell/app_delegate.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "code/error.h"
#include "data/run_failure.h"
#include "data/load_save.h"
#include "platform/files.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "runtime/main_loop.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "config/save_paths.h"
#include "runtime/startup.h"
#include "shell/desktop_window.h"
#include "shell/gl_view.h"
#include "shell/input_capture.h"
#include "shell/shell_main.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

bool g_FirstRun = true;
Mac_RunnerAppDelegate macRunnerDelegate;

namespace {

// Splash timings, seconds.
constexpr double kSplashLeadIn = 0.2;
constexpr double kSplashFirst = 0.2;
constexpr double kSplashHold = 3.0;
// The display rate the splash is paced at when the display's is unknown.
constexpr double kSplashFallbackRefresh = 60.0;

void CopyInto(char* buffer, size_t size, const std::string& text)
{
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// The exit status of a run that ended: 1, with the error on standard error,
// when a fatal error stopped it.
int RunEndStatus()
{
    if (!aborterror) return 0;
    const char* message = Display_Error_Message != nullptr ? Display_Error_Message->get() : nullptr;
    ReportRunFailure("The game stopped on a fatal error: %s", message != nullptr ? message : "");
    return 1;
}

}  // namespace

double ShellSteadyClock()
{
    return platform::MonotonicSeconds();
}

void ShellSleepMicroseconds(int64_t microseconds)
{
    platform::SleepMicroseconds(microseconds);
}

void ResetForLaunch()
{
    const ShellClock clock = macRunnerDelegate.clock;
    const ShellSleep sleep = macRunnerDelegate.sleep;
    macRunnerDelegate = Mac_RunnerAppDelegate{};
    macRunnerDelegate.clock = clock;
    macRunnerDelegate.sleep = sleep;
    macRunnerDelegate.glView = &g_glView;
    g_CommandLineProcessed = false;
    g_ReStart = false;
    g_bGetResolution = true;
    g_PackageBuild = true;
    g_FirstRun = true;
    // The name and copyright start empty (nobody listens while they are
    // cleared); from here on the window's title follows the name.
    SetGameNameListener(nullptr);
    PropagateGameName("");
    PropagateCopyright("");
    SetGameNameListener([](const char* name) { platform::SetWindowTitle(name); });
    SetMainWindowCreator(CreateDesktopWindow);
    SetMainContextQuery(GetOglContext);
}

void Mac_RunnerAppDelegate::applicationDidFinishLaunching()
{
    if (glView == nullptr) glView = &g_glView;
    glView->processCommandLine();
    g_backingScaleFactor = 1.0f;
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0;
    platform::GetWindowSize(&windowWidth, &windowHeight);
    platform::GetDrawableSize(&drawableWidth, &drawableHeight);
    if (windowWidth > 0 && drawableWidth > 0)
        g_backingScaleFactor = static_cast<float>(drawableWidth) / static_cast<float>(windowWidth);
    dbg_csol->Output("Data path = <%s>\n", pathForDataFile().c_str());
    PropagateGameName(nullptr);
    bWindowResizable = true;
    bHaveInternet = platform::HaveNetworkInterface();
    dbg_csol->Output("Reachable = %s\n", bHaveInternet ? "have internet" : "no internet");
    startGame();
}

void Mac_RunnerAppDelegate::startGame()
{
    g_requestedExecutableFile[0] = '\0';
    const std::string candidate = ShellResolveGamePath(g_pGameName);
    if (platform::KindOf(candidate) != platform::PathKind::Missing) {
        CopyInto(g_requestedExecutableFile, sizeof g_requestedExecutableFile, platform::FileNameOf(candidate));
        dbg_csol->Output("requested file - %s\n", g_requestedExecutableFile);
        std::string extension = platform::ExtensionOf(candidate);
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".zip") {
            // The package keeps its path; state 3 puts the game file in its place.
            MemoryManager::Free(g_pGameName);
            g_pGameName = QXStrDup(candidate.c_str());
            enterState(kEngineExpand);
        } else {
            CopyInto(g_requestedExecutableFile, sizeof g_requestedExecutableFile, candidate);
            MemoryManager::Free(g_pGameName);
            g_pGameName = QXStrDup(candidate.c_str());
            g_InitFilePathBuffer = false;
            enterState(kEngineStartup);
        }
    } else {
        g_PackageBuild = false;
        noGameReason = "the game data file " + candidate + " does not exist";
        enterState(kEngineNoGame);
    }
    setupDisplayLink();
}

void Mac_RunnerAppDelegate::setupDisplayLink()
{
    // There is no blank counter on this platform (g_CurrVSync stays put);
    // only the display's refresh rate is known.
    const float refresh = platform::GetDisplayRefreshRate();
    if (refresh > 0.0f) g_DisplayRefresh = refresh;
}

void Mac_RunnerAppDelegate::windowChangedScreen()
{
    setupDisplayLink();
}

void Mac_RunnerAppDelegate::timerFunc()
{
    bDoGameEngineStep = false;
    if (platform::IsWindowMinimized()) {
        platform::SleepMicroseconds(1000);
        return;
    }
    performGameStep();
}

void Mac_RunnerAppDelegate::enterState(int32_t state)
{
    engineState = state;
    dateStateEntered = clock();
}

bool Mac_RunnerAppDelegate::beenInStateForSecs(double seconds) const
{
    return clock() >= dateStateEntered + seconds;
}

void Mac_RunnerAppDelegate::presentSplash(double stateSeconds)
{
    // Where the swap waits for the display's blank it paces the splash.
    // Elsewhere (a swap interval the driver refused, a virtual display that
    // returns at once) at most one splash frame is shown per display frame,
    // and a tick that comes early sleeps out the rest of the frame instead
    // of presenting again.
    if (!g_PresentWaitsForVBlank) {
        const double refresh = g_DisplayRefresh > 0.0f ? g_DisplayRefresh : kSplashFallbackRefresh;
        const double period = 1.0 / refresh;
        const double since = clock() - splashPresentedAt;
        if (since >= 0.0 && since < period) {
            const double wait = std::min(period - since, dateStateEntered + stateSeconds - clock());
            if (wait > 0.0) sleep(static_cast<int64_t>(wait * 1e6));
            return;
        }
        splashPresentedAt = clock();
    }
    glView->beginRender(true);
    glView->endRender(true);
}

void Mac_RunnerAppDelegate::endRun()
{
    if (!runActive) return;
    runActive = false;
    Mac_End();
}

void Mac_RunnerAppDelegate::restart()
{
    g_bGetResolution = true;
    enterState(kEngineBegin);
    g_FirstRun = false;
}

void Mac_RunnerAppDelegate::finishRun(int status)
{
    endRun();
    exitStatus = status;
    // Ending the game may have asked for the next one (a launch, -exit).
    if (g_ReStart)
        restart();
    else
        enterState(kEngineDone);
}

void Mac_RunnerAppDelegate::performGameStep()
{
    if (glView == nullptr) glView = &g_glView;
    if (engineState == kEngineDone) return;
    if (engineState >= kEngineIdle) {
        g_fFlip = true;
        glView->beginRender(false);
    }
    // Under -headless there is no splash to show: its states pass at once.
    const bool noSplash = g_fHeadless;

    switch (engineState) {
        case kEngineNoGame:
            // No development download on this platform: the run ends.
            rel_csol->Output("No game file found: %s\n", noGameReason.c_str());
            ReportRunFailure("No game file found: %s", noGameReason.c_str());
            dbg_csol->Output("%s", "Failed to load the game\n");
            exitStatus = 1;
            enterState(kEngineDone);
            break;
        case kEngineExpand: {
            // Unpacked into the cache, not the save area: game code writes
            // there, and the libraries beside the game data are loaded.
            const std::string target =
                platform::JoinPath(platform::JoinPath(platform::UserCacheFolder(), ShellGameFolderName()), "game");
            const std::string package =
                g_pGameName != nullptr ? std::string(g_pGameName) : target + "/GameAssetsMac.zip";
            const std::string assets = target + "/assets";
            // What an earlier package left must not pass for this one's.
            if (!platform::LiesUnder(package, target)) iDeleteDirectory(target.c_str());
            platform::MakeFolders(assets);
            dbg_csol->Output("game name - %s\n", package.c_str());
            dbg_csol->Output("game dir name - %s\n", target.c_str());
            dbg_csol->Output("assets dir name - %s\n", assets.c_str());
            if (LoadSave::_ExpandCompressedFile(target.c_str(), package.c_str(), nullptr, 0, 0) < 1) {
                rel_csol->Output("%s\n", "Error on Expand, will retry...");
                noGameReason = "the package " + package + " could not be expanded";
                enterState(kEngineNoGame);
                break;
            }
            const std::string game = assets + "/game.ios";
            if (!platform::IsFile(game)) {
                rel_csol->Output("%s\n", "Not an iOS package, will retry...");
                noGameReason = "the package " + package + " holds no assets/game.ios";
                enterState(kEngineNoGame);
                break;
            }
            CopyInto(g_requestedExecutableFile, sizeof g_requestedExecutableFile, game);
            MemoryManager::Free(g_pGameName);
            g_pGameName = QXStrDup(game.c_str());
            g_InitFilePathBuffer = false;
            if (platform::IsFile(assets + "/splash.png")) glView->setSplashFile((assets + "/splash.png").c_str());
            enterState(kEngineStartup);
            break;
        }
        case kEngineStartup:
            runActive = true;
            if (!Mac_Startup()) {
                finishRun(1);
                break;
            }
            // Full screen at start (the header's flags) comes with the
            // window's full-screen handling.
            enterState(kEngineSplashLeadIn);
            break;
        case kEngineSplashLeadIn:
            // The lead-in only waits: the shader compiler's one-time set-up
            // fits in it.
            if (!noSplash) glView->warmShaderCompiler();
            if (noSplash || beenInStateForSecs(kSplashLeadIn)) {
                if (!noSplash) presentSplash(kSplashFirst);
                enterState(kEngineSplash);
            }
            break;
        case kEngineSplash:
            if (!noSplash) presentSplash(kSplashFirst);
            if (noSplash || beenInStateForSecs(kSplashFirst)) enterState(kEngineSplashHold);
            break;
        case kEngineSplashHold:
            if (!noSplash && !beenInStateForSecs(kSplashHold)) {
                presentSplash(kSplashHold);
            } else {
                glView->beginRender(false);
                glView->endRender(false);
                enterState(kEngineBegin);
            }
            break;
        case kEngineBegin: {
            // A restart runs the first phase again, with the command line
            // the ended game left (it may name another game).
            if (g_bGetResolution) {
                runActive = true;
                if (!Mac_Startup()) {
                    finishRun(1);
                    break;
                }
            }
            g_ReStart = false;
            enterState(kEngineRunning);
            glView->beginRender(false);
            if (glView->hasContext()) GR_Window_Clear();
            glView->endRender(false);
            const bool started = BeginToEnd_StartGame();
            if (!started || !Run_Running) {
                Run_Running = false;
                finishRun(started ? 0 : 1);
            } else {
                exitStatus = 0;
            }
            break;
        }
        case kEngineRunning: {
            g_fFlip = false;
            const bool paused = Run_Paused;
            const bool stepping = singleStep;
            if (stepping) Run_Paused = false;
            // The mouse reaches the virtual keys once per frame.
            InputCapture_UpdateEvents();
            Mac_Process();
            if (!Run_Running) finishRun(RunEndStatus());
            if (stepping) {
                singleStep = false;
                Run_Paused = paused;
            }
            break;
        }
        case kEngineEnding:
            endRun();
            if (g_bLaunchedFromPlayer || g_ReStart) {
                restart();
            } else {
                // Nothing more to run: the shell's loop ends.
                bDoGameEngineStep = false;
                enterState(kEngineDone);
            }
            break;
        default:
            break;
    }

    if (engineState >= kEngineIdle && glView->bContextCreated) glView->endRender(g_fFlip);
}

bool Mac_RunnerAppDelegate::applicationShouldTerminate()
{
    if (g_bLaunchedFromPlayer || g_ReStart) {
        Run_Running = false;
        engineState = kEngineEnding;
        return false;
    }
    if (Run_Running) {
        Run_Running = false;
        endRun();
    }
    engineState = kEngineDone;
    return true;
}

void Mac_RunnerAppDelegate::applicationWillTerminate()
{
    if (g_bLaunchedFromPlayer) {
        enterState(kEngineEnding);
        return;
    }
    if (Run_Running || engineState != kEngineDone) {
        Run_Running = false;
        engineState = kEngineEnding;
    }
}

bool Mac_RunnerAppDelegate::windowShouldClose()
{
    if (!g_bLaunchedFromPlayer && !g_ReStart) return true;
    Run_Running = false;
    engineState = kEngineEnding;
    return false;
}

void Mac_RunnerAppDelegate::windowWillClose()
{
    Run_Running = false;
    engineState = kEngineEnding;
}

void Mac_RunnerAppDelegate::mainWindowIsClosing()
{
    applicationShouldTerminate();
}

void Mac_RunnerAppDelegate::windowResized(int width, int height)
{
    if (glView == nullptr) glView = &g_glView;
    if (width <= 0 || height <= 0) return;
    g_WindowWidth = g_ClientWidth = width;
    g_WindowHeight = g_ClientHeight = height;
    glView->setRenderSize(static_cast<float>(width), static_cast<float>(height));
    glView->bRequiresClear = true;
    windowChangedScreen();
}

void Mac_RunnerAppDelegate::debugWindowRun()
{
    Run_Paused = false;
}

void Mac_RunnerAppDelegate::debugWindowPause()
{
    Run_Paused = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStep()
{
    Run_Paused = true;
    singleStep = true;
}

void Mac_RunnerAppDelegate::debugWindowSingleStop()
{
    enterState(kEngineDone);
}

void Mac_RunnerAppDelegate::beginFrame()
{
    if (glView == nullptr) glView = &g_glView;
    glView->beginRender(false);
    GR_D3D_Start_Frame();
}

void Mac_RunnerAppDelegate::endFrame()
{
    if (glView == nullptr) glView = &g_glView;
    GR_D3D_Finish_Frame(true);
    glView->endRender(true);
}
