/*
 * Forwards window requests through two file-local function pointers that the shell installs. Until
 * then, creating a window has no effect and the context query answers null.
 */
#include "config/main_window.h"

void* g_pMainWindow = nullptr;

namespace {

MainWindowCreator s_creator = nullptr;
MainContextQuery s_contextQuery = nullptr;

}  // namespace

void CreateMainWindow(int width, int height)
{
    if (s_creator != nullptr) s_creator(width, height);
}

void SetMainWindowCreator(MainWindowCreator creator)
{
    s_creator = creator;
}

void* MainWindowContext()
{
    return s_contextQuery != nullptr ? s_contextQuery() : nullptr;
}

void SetMainContextQuery(MainContextQuery query)
{
    s_contextQuery = query;
}

void qxDestroyWindow(void* /*window*/) {}
