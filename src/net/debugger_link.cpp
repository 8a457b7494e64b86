#include "net/debugger_link.h"

// The server is not started, so there is nothing to set up.
void Debug_InitRemoteInterface() {}

// No debugger is ever connected: nothing to service.
void TickDebugger() {}

bool DebuggerIsConnected()
{
    return false;
}

void DebuggerMessageLoop() {}

double Debug_ExecuteBreakCondition(const unsigned char* condition, unsigned int length)
{
    (void)condition;
    (void)length;
    return 1.0;
}
