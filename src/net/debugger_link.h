#pragma once
// The link to the authoring tool's debugger. The debugger server is never
// started by this runner, so the link stays idle.

// Sets up the link; the server is not started.
void Debug_InitRemoteInterface();
// The per-frame tick of the link; returns at once without a debugger.
void TickDebugger();

// True while the authoring tool's debugger is connected; never here.
bool DebuggerIsConnected();
// Services the debugger connection until the debugger lets the game go on;
// returns at once without a connection.
void DebuggerMessageLoop();

// Runs a breakpoint's condition (length bytes of byte code, not owned) for
// the debugger and answers its value as a number; an error while it runs
// sets Code_Error_Occured. Without a debugger there is no condition to run,
// and the answer, 1, stops at the breakpoint.
double Debug_ExecuteBreakCondition(const unsigned char* condition, unsigned int length);
