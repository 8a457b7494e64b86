#include "shell/desktop_window.h"

#include "runtime/run_config.h"
#include "value/console.h"

void* g_pMainWindow = nullptr;
bool g_fDoFirstShow = true;

void CreateDesktopWindow(int width, int height)
{
    if (g_fHeadless || g_fDisableWindow) return;
    rel_csol->Output("No window is available yet (%d x %d asked for): running without one\n", width, height);
}

void qxDestroyWindow(void* /*window*/) {}
