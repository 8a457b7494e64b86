#pragma once
// The link to the authoring tool's debugger: a one-client stream server on
// 127.0.0.1 that accepts the debugger after the connect handshake, answers
// its commands (game structure, paused state, instances, data structures,
// buffers, textures, breakpoints, single steps) and announces the game with a
// datagram twice a second. It stays unstarted unless the -debugger option
// asks for it; unstarted, every entry point returns at once.
#include <cstdint>

// The connect handshake of the network server, shared with it.
#include "net/connect_handshake.h"

// Start-up hook: starts the server when the command line asked for it.
void Debug_InitRemoteInterface();
// The per-frame tick: services the server; returns at once without one.
// When the debugger resumes a run that waited for it
// (g_bWaitForDebuggerConnect), startWaitingRun (when given) enters the
// first room before the run goes on.
void TickDebugger(void (*startWaitingRun)() = nullptr);

// True while a debugger is connected.
bool DebuggerIsConnected();
void DebuggerSetConnected(bool connected);
// Pauses the game and services the link until a step command arrives (true)
// or the game is resumed (false); returns false at once without a server.
bool DebuggerMessageLoop();

// Runs a breakpoint's condition for the interpreter. The link never takes
// code from the debugger, so no breakpoint carries a condition: the answer,
// 1, stops at the breakpoint.
double Debug_ExecuteBreakCondition(const unsigned char* condition, unsigned int length);

// Run configuration of the link, set by the command line before start-up.
extern bool g_bDebuggerStart;          // -debugger: start the server
extern int g_DebuggerRequestedPort;    // -debuggerport: the first port tried (0: any free port)
extern char* g_pszDebuggerIP;          // -debuggerping: announcement address (dotted IPv4), or null
extern int g_DebuggerIPPort;           // and its port

// Creates the server on the debugger port (the game's own, else 6502; the
// four ports after it are tried when it is taken) and starts the
// announcement when an address is set. False when no port could be bound.
bool Debug_StartServer();
// Deletes the server (and the connection); the link is unstarted again.
void Debug_StopServer();
// The port the server listens on, or -1 without a server.
int Debug_ServerPort();

// The packet headers.
constexpr uint32_t kDebugPacketTag = 0xBE11C0DEu;
constexpr uint32_t kDebugPacketHeaderSize = 44;
// The largest request accepted; a longer one ends the connection.
constexpr uint32_t kDebugMaxRequest = 1u << 20;
