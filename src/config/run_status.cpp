#include "config/run_status.h"

bool Run_Running = false;
bool Run_Paused = false;
bool g_bWaitForDebuggerConnect = false;
int Cursor_Sprite = -1;
int Cursor_Subimage = 0;
