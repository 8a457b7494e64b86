#include "shell/desktop_window.h"

#include "net/dialog_windows.h"
#include "platform/platform.h"
#include "render/graphics_window.h"
#include "config/run_config.h"
#include "shell/app_delegate.h"
#include "shell/gl_view.h"
#include "shell/message_window_shell.h"
#include "value/console.h"

namespace {

// The address stands for the window: callers only compare it with null.
char s_windowHandle;

}  // namespace

void CreateDesktopWindow(int width, int height)
{
    // A header that asks for no size gets the default drawable's.
    if (width <= 0 || height <= 0) {
        width = g_DeviceWidth;
        height = g_DeviceHeight;
    }
    switch (platform::Kind()) {
        case platform::BackendKind::Window: {
            platform::SetWindowSize(width, height);
            // The window opened at a default size; at the room's size it is
            // placed in the middle of its screen again.
            platform::CenterWindow();
            platform::SetWindowTitle(Shell_GameName());
            platform::ShowWindow();
            g_pMainWindow = &s_windowHandle;
            // With a window the dialogs get windows of their own; where
            // neither message boxes nor the helper program are there,
            // messages and questions are asked in the game's own message
            // window.
            Shell_InstallMessageWindow();
            if (!DialogWindows_Install()) Shell_InstallMessageWindowDialogs();
            // The window manager may not give exactly the size asked for.
            int w = 0, h = 0;
            platform::GetWindowSize(&w, &h);
            if (w > 0 && h > 0) {
                width = w;
                height = h;
            }
            g_WindowWidth = g_ClientWidth = width;
            g_WindowHeight = g_ClientHeight = height;
            g_glView.setRenderSize(static_cast<float>(width), static_cast<float>(height));
            // On the shown window: whether its presentation waits for the display.
            g_glView.measurePresentation();
            break;
        }
        case platform::BackendKind::Headless:
            g_pMainWindow = nullptr;
            break;
        case platform::BackendKind::None:
            g_pMainWindow = nullptr;
            if (g_fHeadless) {
                g_glView.openHeadless(width, height);
            } else if (!g_fDisableWindow) {
                rel_csol->Output("No window is open (%d x %d asked for): running without one\n", width, height);
            }
            break;
    }
}
