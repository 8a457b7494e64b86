/*
 * Forwards window creation to a creator function registered at run time; without one, asking for a
 * window does nothing.
 */
#include "runtime/main_window.h"

void* g_pMainWindow = nullptr;

namespace {

MainWindowCreator s_creator = nullptr;

}  // namespace

void CreateMainWindow(int width, int height)
{
    if (s_creator != nullptr) s_creator(width, height);
}

void SetMainWindowCreator(MainWindowCreator creator)
{
    s_creator = creator;
}

void qxDestroyWindow(void* /*window*/) {}
