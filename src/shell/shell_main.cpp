#include "shell/shell_main.h"

#include "data/run_failure.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "runtime/command_line.h"
#include "input/input_pause.h"
#include "runtime/startup.h"
#include "runtime/window_control.h"
#include "shell/app_delegate.h"
#include "shell/gl_view.h"
#include "shell/services.h"
#include "shell/input_capture.h"

void Shell_PumpEvents()
{
    platform::Event event;
    while (platform::PollEvent(&event)) {
        switch (event.kind) {
            case platform::EventKind::Quit:
                macRunnerDelegate.applicationShouldTerminate();
                break;
            case platform::EventKind::WindowResized:
                // The window module's own resize handling (size limits,
                // the application surface) joins here.
                macRunnerDelegate.windowResized(event.width, event.height);
                break;
            case platform::EventKind::WindowExposed:
                g_glView.bRequiresClear = true;
                break;
            case platform::EventKind::FocusGained:
            case platform::EventKind::FocusLost:
                // Focus is not acted on yet (it comes with input capture).
            case platform::EventKind::None:
                break;
            case platform::EventKind::SystemPause:
                RaiseOSPauseEvent();
                break;
            case platform::EventKind::KeyDown:
            case platform::EventKind::KeyUp:
            case platform::EventKind::TextInput:
            case platform::EventKind::MouseMotion:
            case platform::EventKind::MouseButtonDown:
            case platform::EventKind::MouseButtonUp:
            case platform::EventKind::MouseWheel:
            case platform::EventKind::TouchDown:
            case platform::EventKind::TouchMotion:
            case platform::EventKind::TouchUp:
                InputCapture_Handle(event);
                break;
        }
    }
    // A full-screen change asked for by the game.
    if (Window_FullscreenPending()) GraphicsResetM();
}

namespace {

// Opens the view, launches and ticks the state machine until the game is
// done; the exit status.
int RunLaunched()
{
    g_glView.prepareGL();
    if (g_glView.noDisplay()) {
        // The offscreen fallback would run the game unseen, and forever.
        ReportRunFailure("Cannot start: there is no display to show the game's window on; run with -headless to run "
                         "it without a window, or choose a video driver with SDL_VIDEODRIVER");
        return 1;
    }
    g_glView.initOpenGL();
    macRunnerDelegate.applicationDidFinishLaunching();

    while (macRunnerDelegate.engineState != kEngineDone) {
        Shell_PumpEvents();
        if (macRunnerDelegate.engineState == kEngineDone) break;
        macRunnerDelegate.timerFunc();
        // Start-up and splash ticks have no frame budget or swap to pace
        // them: a short sleep keeps the loop from spinning.
        if (macRunnerDelegate.engineState < kEngineIdle)
            platform::SleepMicroseconds(1000);
    }

    macRunnerDelegate.applicationWillTerminate();
    // A run left open (stopped from the run window, or a quit before the
    // game started) ends here.
    macRunnerDelegate.endRun();
    return macRunnerDelegate.exitStatus;
}

}  // namespace

int RunnerMain(int argc, char** argv)
{
    Shell_InstallServices();
    g_argc = argc;
    g_argv = argv;
    ResetForLaunch();
    ResetRunFailures();
    // An argument that cannot be passed on whole would leave its option to
    // take the next argument instead: nothing starts.
    const int status = CheckCommandLineArguments(argc, argv) ? RunLaunched() : 1;
    // An unsuccessful end is said on standard error even where nothing on
    // the way said why.
    if (status != 0 && RunFailureCount() == 0) ReportRunFailure("The game could not be started");
    g_glView.close();
    FreeCommandLine();
    g_argc = 0;
    g_argv = nullptr;
    return status;
}
