#include "shell/steam.h"

#include "platform/files.h"

#include <cstdio>

#include "platform/library.h"
#include "platform/os.h"
#include "runtime/game_file.h"
#include "value/console.h"

namespace {

using FnBool = bool (*)();
using FnVoid = void (*)();

void* s_hLib = nullptr;
bool g_bUseSteam = false;
bool g_bSteamInitialised = false;
bool g_bSteamInitFailed = false;
const char* g_pSteamErrorMsg = nullptr;

// The flat entry points, in the order they are bound.
const char* const kEntryNames[] = {
    "SteamAPI_Init",
    "SteamAPI_InitSafe",
    "SteamClient",
    "SteamAPI_RunCallbacks",
    "SteamAPI_Shutdown",
    "SteamAPI_GetHSteamUser",
    "SteamAPI_GetHSteamPipe",
    "SteamAPI_RegisterCallback",
    "SteamAPI_UnregisterCallback",
    "SteamAPI_RegisterCallResult",
    "SteamAPI_UnregisterCallResult",
};
constexpr int kEntryCount = sizeof(kEntryNames) / sizeof(kEntryNames[0]);
void* s_entries[kEntryCount] = {};

enum Entry {
    kInit,
    kInitSafe,
    kClient,
    kRunCallbacks,
    kShutdown,
    kGetUser,
    kGetPipe,
    kRegisterCallback,
    kUnregisterCallback,
    kRegisterCallResult,
    kUnregisterCallResult,
};

template <typename Fn>
Fn EntryPoint(Entry e)
{
    return reinterpret_cast<Fn>(s_entries[e]);
}

// Binds every entry point. Each missing name is reported by name; the
// answer is false when any is missing, because a later call through an
// empty entry point would jump to nowhere, so the service must stay off.
bool InitFunctions()
{
    bool all = true;
    for (int i = 0; i < kEntryCount; ++i) {
        s_entries[i] = platform::LibrarySymbol(s_hLib, kEntryNames[i]);
        if (s_entries[i] == nullptr) {
            dbg_csol->Output("ERROR: Failed to find function %s :error %s\n", kEntryNames[i], "not exported");
            all = false;
        }
    }
    return all;
}

// Opens the client library from `folder` only. The game data file's folder
// is never searched: it holds downloaded game content, and a library placed
// there would run with the runner's rights.
bool LoadSteamLib(const std::string& folder)
{
    const std::string path = folder + "/libsteam_api.so";
    std::string reason;
    s_hLib = platform::OpenLibrary(path, &reason);
    if (s_hLib == nullptr) {
        dbg_csol->Output("Error: Failed to load libsteam_api.so from  %s\n", path.c_str());
        if (!reason.empty()) dbg_csol->Output("dlerror:%s\n", reason.c_str());
        g_pSteamErrorMsg = "Error loading libsteam_api.so";
        return false;
    }
    if (!InitFunctions()) {
        g_pSteamErrorMsg = "Error binding libsteam_api.so: an entry point is missing";
        return false;
    }
    return true;
}

// The executable's folder: its path up to (not including) the last '/'.
std::string ExeFolder()
{
    const char* exe = GetExeName();
    std::string path = exe != nullptr ? exe : "";
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A development run names its app id to the client in a file beside the
// executable.
void WriteAppIdFile(const std::string& folder, int appId)
{
    const std::string path = folder + "/steam_appid.txt";
    dbg_csol->Output("steamfile:%s\n", path.c_str());
    const std::string text = std::to_string(appId);
    if (!platform::WriteWholeFile(path, text.data(), text.size())) dbg_csol->Output("Failed to open %s\n", path.c_str());
}

void FailStartup()
{
    g_bSteamInitFailed = true;
    if (g_pSteamErrorMsg != nullptr)
        dbg_csol->Output("SteamInit failed: %s\n", g_pSteamErrorMsg);
    else
        dbg_csol->Output("%s", "SteamInit failed with no msg\n");
}

}  // namespace

void Steam_InitFromFolder(const std::string& folder)
{
    if (g_bSteamInitialised || g_bSteamInitFailed) {
        dbg_csol->Output("%s", "Steam already initialised\n");
        return;
    }
    const int appId = g_SteamAppId;
    if (appId == 0) return;
    g_bUseSteam = true;
    if (appId < 0)
        dbg_csol->Output("Steam being initialised with appId %d\n", -appId);
    else
        WriteAppIdFile(folder, appId);

    dbg_csol->Output("%s", "Steam_Init\n");
    if (!LoadSteamLib(folder)) {
        dbg_csol->Output("Failed LoadSteamLib() call: %s\n", g_pSteamErrorMsg);
        FailStartup();
        return;
    }
    dbg_csol->Output("%s", "Steam - SteamAPI_InitSafe\n");
    if (!EntryPoint<FnBool>(kInitSafe)()) {
        dbg_csol->Output("%s", "SteamAPI_InitSafe() failed\n");
        g_pSteamErrorMsg = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        dbg_csol->Output("%s", "Steam_Init\n");
        FailStartup();
        return;
    }
    g_bSteamInitialised = true;
    dbg_csol->Output("%s", "g_bSteamInitialised being set to true");
    dbg_csol->Output("%s", "Steam_Init\n");
    dbg_csol->Output("%s", "LoadSteamLib and _steamInit both ok\n");
}

void Steam_Init() { Steam_InitFromFolder(ExeFolder()); }

bool Steam_IsInitialised() { return g_bSteamInitialised; }

void Steam_Process()
{
    if (!g_bSteamInitialised) return;
    EntryPoint<FnVoid>(kRunCallbacks)();
}

void Steam_Shutdown()
{
    if (!g_bSteamInitialised) return;
    dbg_csol->Output("%s", "Steam_Shutdown\n");
    EntryPoint<FnVoid>(kShutdown)();
    g_bSteamInitialised = false;
}

void Steam_ResetForTest()
{
    g_bUseSteam = false;
    g_bSteamInitialised = false;
    g_bSteamInitFailed = false;
    g_pSteamErrorMsg = nullptr;
    for (void*& e : s_entries) e = nullptr;
    s_hLib = nullptr;
}
