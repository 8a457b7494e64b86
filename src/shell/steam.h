#pragma once
// The Steam service. The runner carries no link to its client library:
// start-up opens the library from the executable's folder at run time and
// binds its flat C entry points by name (shell/steam_flat.h). When that
// fails, or any name is missing, the service stays off for the whole run and
// every steam_* built-in gives its answer for the service not being
// initialised.
#include <string>

// Start-up. Reads the game's app id; 0 means the game does not use the
// service and nothing is written. Tried once per run: later calls only say
// the service is already initialised.
void Steam_Init();
// The same start-up with the library looked for in `folder` (which must end
// without a '/'). Steam_Init passes the executable's folder.
void Steam_InitFromFolder(const std::string& folder);
bool Steam_IsInitialised();
// Once per game step: takes the client's pending notifications and call
// results from the manual dispatch loop and hands each to its service, then
// sends a pending stats store.
void Steam_Process();
// Shuts the service down at the end of a game.
void Steam_Shutdown();

// Forgets every start-up attempt and bound entry point, so one test process
// can start the service more than once. The library itself stays open.
void Steam_ResetForTest();

// Registers the steam_* built-ins after running Steam_Init.
void InitSteamFunctions();
