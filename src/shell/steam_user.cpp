// The user, friends, overlay, screenshot and apps services: small calls
// that answer at once, the overlay and screenshot notifications, and the
// persona name request that answers through the Steam event.
#include <cstdint>
#include <string>

#include "data/ds_services.h"
#include "data/load_save.h"
#include "net/async_queue.h"
#include "shell/steam_service.h"
#include "value/console.h"

using steam::g_api;
using steam::g_if;

namespace {

constexpr int kSteamEvent = 69;

const char* const s_pszOverlayNames[] = {"Friends",  "Community",         "Players",
                                         "Settings", "OfficialGameGroup", "Achievements"};

bool s_overlayHolder = false;
bool s_overlayActive = false;
bool s_screenshotHolder = false;
bool s_screenshotRequested = false;

}  // namespace

void Steam_Friends_Init()
{
    s_overlayHolder = true;
    s_overlayActive = false;
    steam::RegisterNotification<steam_flat::GameOverlayActivated_t>([](const steam_flat::GameOverlayActivated_t& n) {
        s_overlayActive = n.m_bActive != 0;
        dbg_csol->Output("%s", s_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    });
}

void Steam_Friends_Shutdown()
{
    steam::UnregisterNotification(steam_flat::GameOverlayActivated_t::kId);
    s_overlayHolder = false;
    s_overlayActive = false;
}

void Steam_Screenshots_Init()
{
    s_screenshotHolder = true;
    s_screenshotRequested = false;
    steam::RegisterNotification<steam_flat::ScreenshotRequested_t>(
        [](const steam_flat::ScreenshotRequested_t&) { s_screenshotRequested = true; });
    // The game takes its own screenshots: Steam only tells it the key was
    // pressed.
    if (g_if.screenshots != nullptr) g_api.ISteamScreenshots_HookScreenshots(g_if.screenshots, true);
}

void Steam_Screenshots_Shutdown()
{
    steam::UnregisterNotification(steam_flat::ScreenshotRequested_t::kId);
    s_screenshotHolder = false;
    s_screenshotRequested = false;
}

double Steam_Friends_ActivateGameOverlay(int index)
{
    if (index < 0 || index > 5 || g_if.friends == nullptr) return 0;
    g_api.ISteamFriends_ActivateGameOverlay(g_if.friends, s_pszOverlayNames[index]);
    return 1;
}

double Steam_Utils_IsOverlayEnabled()
{
    return g_if.utils != nullptr && g_api.ISteamUtils_IsOverlayEnabled(g_if.utils) ? 1 : 0;
}

double Steam_Friends_IsOverlayActive() { return s_overlayHolder && s_overlayActive ? 1 : 0; }

const char* Steam_Friends_GetPersonaName()
{
    if (g_if.friends == nullptr) return "Unknown";
    const char* name = g_api.ISteamFriends_GetPersonaName(g_if.friends);
    return name != nullptr ? name : "";
}

double Steam_Friends_GetUserPersonaName(uint64_t steamId)
{
    if (g_if.friends == nullptr) return g_HTTP_ID++;
    // True means Steam has to fetch the name first: the game asks again.
    if (g_api.ISteamFriends_RequestUserInformation(g_if.friends, steamId, true)) return g_HTTP_ID++;
    const char* name = g_api.ISteamFriends_GetFriendPersonaName(g_if.friends, steamId);
    const int id = g_HTTP_ID++;
    const int map = CreateDsMap(3, "id", static_cast<double>(id), nullptr, "event_type", 0.0, "user_persona_name",
                                "persona_name", 0.0, name != nullptr ? name : "");
    dsMapAddInt64(map, "steamid", static_cast<long long>(steamId));
    CreateAsynEventWithDSMap(map, kSteamEvent);
    return id;
}

double Steam_Friends_ActivateOverlayBrowser(const char* url)
{
    if (g_if.friends != nullptr) g_api.ISteamFriends_ActivateGameOverlayToWebPage(g_if.friends, url, 0);
    return 1;
}

double Steam_Friends_ActivateOverlayUser(const char* dialog, uint64_t steamId)
{
    if (g_if.friends != nullptr) g_api.ISteamFriends_ActivateGameOverlayToUser(g_if.friends, dialog, steamId);
    return 1;
}

double Steam_Friends_ActivateOverlayStore(int appId)
{
    if (g_if.friends != nullptr)
        g_api.ISteamFriends_ActivateGameOverlayToStore(g_if.friends, static_cast<steam_flat::AppId_t>(appId), 0);
    return 1;
}

double Steam_User_IsLoggedOn() { return steam::LoggedOn() ? 1 : 0; }
uint64_t Steam_User_GetSteamID() { return steam::UserSteamId(); }
double Steam_User_GetAccountID() { return static_cast<uint32_t>(steam::UserSteamId() & 0xFFFFFFFFu); }
double Steam_Utils_GetAppId() { return steam::AppId(); }

const char* Steam_Apps_CurrentGameLanguage()
{
    const char* text = g_if.apps != nullptr ? g_api.ISteamApps_GetCurrentGameLanguage(g_if.apps) : nullptr;
    return text != nullptr ? text : "";
}

const char* Steam_Apps_AvailableGameLanguages()
{
    const char* text = g_if.apps != nullptr ? g_api.ISteamApps_GetAvailableGameLanguages(g_if.apps) : nullptr;
    return text != nullptr ? text : "";
}

double Steam_Screenshots_IsScreenshotRequested()
{
    if (!s_screenshotHolder || !s_screenshotRequested) return 0;
    s_screenshotRequested = false;
    return 1;
}

double Steam_Screenshots_SendScreenshotToSteam(const char* name, int width, int height)
{
    char path[1024] = {};
    if (LoadSave::SaveFileExists(name)) {
        LoadSave::_GetSaveFileName(path, sizeof path, name);
    } else if (LoadSave::BundleFileExists(name)) {
        LoadSave::_GetBundleFileName(path, sizeof path, name);
    } else {
        dbg_csol->Output("steam_send_screenshot: failed to find file %s\n", name);
        return -1;
    }
    if (g_if.screenshots == nullptr) return -1;
    return g_api.ISteamScreenshots_AddScreenshotToLibrary(g_if.screenshots, path, nullptr, width, height);
}
