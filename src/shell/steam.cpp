#include "shell/steam.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "platform/library.h"
#include "platform/os.h"
#include "config/game_header.h"
#include "shell/steam_service.h"
#include "value/console.h"

namespace steam {
steam_flat::Api g_api;
Interfaces g_if;
}  // namespace steam

namespace {

using steam::g_api;
using steam::g_if;

void* s_hLib = nullptr;
bool g_bUseSteam = false;
bool g_bSteamInitialised = false;
bool g_bSteamInitFailed = false;
const char* g_pSteamErrorMsg = nullptr;
steam_flat::HSteamPipe s_pipe = 0;
constexpr int kMessagesPerStep = 1024;

// Binds every entry point by name. Each missing name is reported; the
// answer is false when any is missing, because a later call through an
// empty entry point would jump to nowhere, so the service must stay off.
bool InitFunctions()
{
    bool all = true;
    auto bind = [&all](auto& slot, const char* name) {
        const std::string full = std::string("SteamAPI_") + name;
        void* symbol = platform::LibrarySymbol(s_hLib, full.c_str());
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
        if (symbol == nullptr) {
            dbg_csol->Output("ERROR: Failed to find function %s :error %s\n", full.c_str(), "not exported");
            all = false;
        }
    };
#define STEAM_FLAT_BIND(name, ret, params) bind(g_api.name, #name);
    STEAM_FLAT_ENTRIES(STEAM_FLAT_BIND)
#undef STEAM_FLAT_BIND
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

struct PendingCall {
    steam_flat::SteamAPICall_t call;
    int callbackId;
    int size;
    steam::ResultFn fn;
    int age;
};
std::vector<PendingCall> s_pendingCalls;

struct Notification {
    int size;
    steam::NotificationFn fn;
};
std::map<int, Notification> s_notifications;

// A zero-filled block of at least size bytes, aligned for the 64-bit fields.
std::vector<uint64_t> ResultBlock(int size) { return std::vector<uint64_t>(static_cast<size_t>(size) / 8 + 1, 0); }

// Runs the call result that the completion message announces.
void CompleteCall(const steam_flat::SteamAPICallCompleted_t& done)
{
    for (size_t i = 0; i < s_pendingCalls.size(); ++i) {
        if (s_pendingCalls[i].call != done.m_hAsyncCall) continue;
        PendingCall pending = std::move(s_pendingCalls[i]);
        s_pendingCalls.erase(s_pendingCalls.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<uint64_t> block = ResultBlock(pending.size);
        bool failed = false;
        if (done.m_iCallback != pending.callbackId || done.m_cubParam != static_cast<uint32_t>(pending.size)) {
            dbg_csol->Output("Steam: call result %d of %u bytes where %d of %d bytes was awaited; taken as failed\n",
                             done.m_iCallback, done.m_cubParam, pending.callbackId, pending.size);
            failed = true;
        } else if (!g_api.ManualDispatch_GetAPICallResult(s_pipe, pending.call, block.data(), pending.size,
                                                          pending.callbackId, &failed)) {
            failed = true;
        }
        if (failed) std::fill(block.begin(), block.end(), 0);
        pending.fn(block.data(), failed);
        return;
    }
}

void DispatchMessage(const steam_flat::CallbackMsg_t& msg)
{
    if (msg.m_iCallback == steam_flat::SteamAPICallCompleted_t::kId) {
        if (msg.m_cubParam != static_cast<int>(sizeof(steam_flat::SteamAPICallCompleted_t)) ||
            msg.m_pubParam == nullptr) {
            dbg_csol->Output("Steam: ignored callback %d of %d bytes (wrong size)\n", msg.m_iCallback, msg.m_cubParam);
            return;
        }
        steam_flat::SteamAPICallCompleted_t done;
        std::memcpy(&done, msg.m_pubParam, sizeof done);
        CompleteCall(done);
        return;
    }
    const auto it = s_notifications.find(msg.m_iCallback);
    if (it == s_notifications.end()) {
        dbg_csol->Output("Steam: ignored callback %d of %d bytes (not handled)\n", msg.m_iCallback, msg.m_cubParam);
        return;
    }
    if (msg.m_cubParam < it->second.size || (it->second.size > 0 && msg.m_pubParam == nullptr)) {
        dbg_csol->Output("Steam: ignored callback %d of %d bytes (wrong size)\n", msg.m_iCallback, msg.m_cubParam);
        return;
    }
    // Copied into a block of our own: the handler reads only the structure
    // it knows, never past what the library gave.
    std::vector<uint64_t> block = ResultBlock(it->second.size);
    if (it->second.size > 0) std::memcpy(block.data(), msg.m_pubParam, static_cast<size_t>(it->second.size));
    const steam::NotificationFn fn = it->second.fn;
    fn(block.data());
}

// Call results that have waited too long run as failures.
void AgePendingCalls()
{
    for (size_t i = 0; i < s_pendingCalls.size();) {
        if (++s_pendingCalls[i].age <= steam::kCallResultTimeoutSteps) {
            ++i;
            continue;
        }
        PendingCall pending = std::move(s_pendingCalls[i]);
        s_pendingCalls.erase(s_pendingCalls.begin() + static_cast<std::ptrdiff_t>(i));
        dbg_csol->Output("Steam: no result for call %llu (callback %d) after %d steps; taken as failed\n",
                         static_cast<unsigned long long>(pending.call), pending.callbackId,
                         steam::kCallResultTimeoutSteps);
        std::vector<uint64_t> block = ResultBlock(pending.size);
        pending.fn(block.data(), true);
    }
}

// The interfaces of the versioned accessors; a missing one stays null.
void ReadInterfaces()
{
    g_if.user = g_api.SteamUser_v021();
    g_if.friends = g_api.SteamFriends_v017();
    g_if.utils = g_api.SteamUtils_v010();
    g_if.userStats = g_api.SteamUserStats_v012();
    g_if.apps = g_api.SteamApps_v008();
    g_if.remoteStorage = g_api.SteamRemoteStorage_v016();
    g_if.screenshots = g_api.SteamScreenshots_v003();
    g_if.ugc = g_api.SteamUGC_v016();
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
    if (!g_api.InitSafe()) {
        dbg_csol->Output("%s", "SteamAPI_InitSafe() failed\n");
        g_pSteamErrorMsg = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        dbg_csol->Output("%s", "Steam_Init\n");
        FailStartup();
        return;
    }
    g_api.ManualDispatch_Init();
    s_pipe = g_api.GetHSteamPipe();
    ReadInterfaces();
    dbg_csol->Output("%s", "Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    dbg_csol->Output("%s", "Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    dbg_csol->Output("%s", "Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    dbg_csol->Output("%s", "Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    dbg_csol->Output("%s", "Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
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
    g_api.ManualDispatch_RunFrame(s_pipe);
    steam_flat::CallbackMsg_t msg{};
    // A bounded number a step, so a library that never runs dry cannot
    // hold the game; the rest waits for the next step.
    int left = kMessagesPerStep;
    while (g_bSteamInitialised && left-- > 0 && g_api.ManualDispatch_GetNextCallback(s_pipe, &msg)) {
        DispatchMessage(msg);
        g_api.ManualDispatch_FreeLastCallback(s_pipe);
    }
    if (!g_bSteamInitialised) return;
    AgePendingCalls();
    Steam_UserStats_Process();
}

void Steam_Shutdown()
{
    if (!g_bSteamInitialised) return;
    dbg_csol->Output("%s", "Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Results still awaited are dropped with what they hold.
    s_pendingCalls.clear();
    s_notifications.clear();
    g_api.Shutdown();
    g_bSteamInitialised = false;
}

void Steam_ResetForTest()
{
    g_bUseSteam = false;
    g_bSteamInitialised = false;
    g_bSteamInitFailed = false;
    g_pSteamErrorMsg = nullptr;
    g_api = steam_flat::Api{};
    g_if = steam::Interfaces{};
    s_pendingCalls.clear();
    s_notifications.clear();
    s_hLib = nullptr;
}

namespace steam {

void BindCallResultRaw(steam_flat::SteamAPICall_t call, int callbackId, int size, ResultFn fn)
{
    if (call == 0) return;
    s_pendingCalls.push_back({call, callbackId, size, std::move(fn), 0});
}

void RegisterNotification(int callbackId, int size, NotificationFn fn)
{
    s_notifications[callbackId] = {size, std::move(fn)};
}

void UnregisterNotification(int callbackId) { s_notifications.erase(callbackId); }

uint32_t AppId() { return g_if.utils != nullptr ? g_api.ISteamUtils_GetAppID(g_if.utils) : 0; }
bool LoggedOn() { return g_if.user != nullptr && g_api.ISteamUser_BLoggedOn(g_if.user); }
uint64_t UserSteamId() { return g_if.user != nullptr ? g_api.ISteamUser_GetSteamID(g_if.user) : 0; }

}  // namespace steam
