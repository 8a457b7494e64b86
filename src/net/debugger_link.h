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
