#include "shell/builtins_service.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/builtins_digest.h"
#include "data/ds_services.h"
#include "data/load_save.h"
#include "input/input.h"
#include "input/input_pause.h"
#include "input/input_virtual_keys.h"
#include "net/async_queue.h"
#include "object/builtins_hooks.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/gl_api.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "room/room_draw.h"
#include "room/view_convert.h"
#include "runtime/command_line.h"
#include "config/game_header.h"
#include "config/save_paths.h"
#include "runtime/startup.h"
#include "shell/achievement_cache.h"
#include "shell/app_delegate.h"
#include "value/array.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

// --- Device and system information -----------------------------------------

// The platform id the game's logic was written for (os_macosx), as os_type
// reports it, so the game takes the same branches here.
void F_QuixGetPlatform(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 1.0); }
// device_ios_unknown: a desktop is none of the listed devices.
void F_QuixGetDevice(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, -1.0); }
void F_QuixGetCPUDetails(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_QuixGetSessionKey(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }

// The microsecond clock.
void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, static_cast<double>(Timing_Time()));
}

// The configuration name the game data file's header carries.
void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, g_pQuixConfig); }

// A desktop grants no permissions one by one: the answer is always 0.
void F_OsRequestPermission(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_OsCheckPermission(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }

// The game logic is native code.
void F_CodeIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 1.0); }

// --- Display and GUI layer -------------------------------------------------

// 0 when the display's resolution is not known (no window).
void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!platform::GetDisplayDpi(&x, &y)) x = 0.0f;
    Builtin_SetReal(&result, x);
}

void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!platform::GetDisplayDpi(&x, &y)) y = 0.0f;
    Builtin_SetReal(&result, y);
}

// Inside the GUI events the new settings take effect at once.
void RecalculateGuiInsideGuiEvents()
{
    if (g_InGUI_Zone) Calc_GUI_Scale();
}

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    g_GUI_Width = QXGetInt32(args, 0);
    g_GUI_Height = QXGetInt32(args, 1);
    g_GUI_Maximise = false;
    g_GUI_Xoffset = kGUIOffsetUnset;
    g_GUI_Yoffset = kGUIOffsetUnset;
    g_GUI_X_Scale = 1.0f;
    g_GUI_Y_Scale = 1.0f;
    RecalculateGuiInsideGuiEvents();
    Builtin_SetReal(&result, 0.0);
}

// Every argument is optional: x scale, y scale, x offset, y offset.
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    g_GUI_Maximise = true;
    g_GUI_Xoffset = kGUIOffsetUnset;
    g_GUI_Yoffset = kGUIOffsetUnset;
    g_GUI_Width = -1;
    g_GUI_Height = -1;
    g_GUI_X_Scale = 1.0f;
    g_GUI_Y_Scale = 1.0f;
    if (argc > 0) g_GUI_X_Scale = QXGetFloat(args, 0);
    if (argc > 1) g_GUI_Y_Scale = QXGetFloat(args, 1);
    if (argc > 2) g_GUI_Xoffset = QXGetFloat(args, 2);
    if (argc > 3) g_GUI_Yoffset = QXGetFloat(args, 3);
    RecalculateGuiInsideGuiEvents();
}

// The requested size, or the drawable's size when none was requested.
void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GUI_Width >= 0 ? g_GUI_Width : GR_Window_Get_Width());
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GUI_Height >= 0 ? g_GUI_Height : GR_Window_Get_Height());
}

// --- Device input ------------------------------------------------------------

// The button rule of the device built-ins: 0 no button, 1..3 that button,
// -1 any button, anything else (and any device outside 0..9) false.
bool CheckDeviceButton(int device, int button, bool (*test)(int, int))
{
    bool any = false;
    for (int b = 1; b <= kIOButtons; ++b) any = any || test(b, device);
    if (button == 0) return !any;
    if (button == -1) return any;
    return button >= 1 && button <= kIOButtons && test(button, device);
}

bool IsDevice(int device) { return device >= 0 && device < kIODevices; }

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckDeviceButton(QXGetInt32(args, 0), QXGetInt32(args, 1), IO_Button_Down));
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckDeviceButton(QXGetInt32(args, 0), QXGetInt32(args, 1), IO_Button_Pressed));
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, CheckDeviceButton(QXGetInt32(args, 0), QXGetInt32(args, 1), IO_Button_Released));
}

// Room position through the views (0 for a device outside 0..9).
void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Window_Views_Mouse_Get_X(QXGetInt32(args, 0)));
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Window_Views_Mouse_Get_Y(QXGetInt32(args, 0)));
}

// Window position (0 for a device outside 0..9).
void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int device = QXGetInt32(args, 0);
    Builtin_SetReal(&result, IsDevice(device) ? g_MousePosX[device] : 0);
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int device = QXGetInt32(args, 0);
    Builtin_SetReal(&result, IsDevice(device) ? g_MousePosY[device] : 0);
}

// Window position to GUI position through the screen-to-GUI matrix; a
// device outside 0..9 leaves the result as the caller set it.
void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int device = QXGetInt32(args, 0);
    if (!IsDevice(device)) return;
    const float* m = g_ScreenToGUITransform.m;
    const float x = static_cast<float>(g_MousePosX[device]);
    const float y = static_cast<float>(g_MousePosY[device]);
    Builtin_SetReal(&result, std::floor(m[0] * x + m[4] * y + m[12]));
}

void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int device = QXGetInt32(args, 0);
    if (!IsDevice(device)) return;
    const float* m = g_ScreenToGUITransform.m;
    const float x = static_cast<float>(g_MousePosX[device]);
    const float y = static_cast<float>(g_MousePosY[device]);
    Builtin_SetReal(&result, std::floor(m[1] * x + m[5] * y + m[13]));
}

// A desktop has no tilt sensor and no on-screen keypad.
void F_DeviceGetTiltX(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_DeviceGetTiltY(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_DeviceGetTiltZ(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_DeviceIsKeypadOpen(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }

// --- Virtual keys ------------------------------------------------------------

// x, y, width, height, key: the handle of the new key (in use, not shown),
// -1 when the table is full.
void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    SVirtualKeyDef* key = AllocateVirtualKey();
    if (key == nullptr) return;
    key->left = QXGetInt32(args, 0);
    key->top = QXGetInt32(args, 1);
    key->width = QXGetInt32(args, 2);
    key->height = QXGetInt32(args, 3);
    key->key = QXGetInt32(args, 4);
    key->right = key->left + key->width;
    key->bottom = key->top + key->height;
    key->u = 0;
    key->v = 0;
    key->button = 0;
    key->flags = kVirtualKeyInUse;
    Builtin_SetReal(&result, key->index + 1);
}

// The entry of a handle (1-based), or null after reporting it.
SVirtualKeyDef* VirtualKeyOf(const RValue* args)
{
    const int handle = QXGetInt32(args, 0);
    if (g_pVirtualKeys == nullptr || handle < 1 || handle > g_NumSoftwareKeys) {
        Error_Show_Action("Illegal virtual key handle", false);
        return nullptr;
    }
    return &g_pVirtualKeys[handle - 1];
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SVirtualKeyDef* key = VirtualKeyOf(args)) FreeVirtualKey(key->index);
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SVirtualKeyDef* key = VirtualKeyOf(args)) key->flags = static_cast<int16_t>(key->flags | kVirtualKeyShown);
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SVirtualKeyDef* key = VirtualKeyOf(args)) key->flags = static_cast<int16_t>(key->flags & ~kVirtualKeyShown);
}

// --- Pause and focus ---------------------------------------------------------

// 1 during the step after the system paused the game.
void F_QuixOSPauseEvent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_OSPauseEvent ? 1.0 : 0.0);
}
// The window always reports the focus.
void F_WindowHasFocus(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 1.0); }

// --- Runtime and application surface ---------------------------------------

// A true argument (0.5 and up) switches debug mode off.
void F_ZvlReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetDebugMode(QXGetReal(args, 0) < 0.5);
}

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_Application_Surface_Autodraw = QXGetReal(args, 0) > 0.5;
}

// Where the application surface is shown in the window: left, top, right,
// bottom.
void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Get_FullScreenOffset(&left, &top, &right, &bottom);
    FREE_RValue(&result);
    CreateArray(&result, 4, static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
                static_cast<double>(bottom));
}

// Switching the surface off keeps its size for when it comes back.
void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (g_AppSurfaceEnabled) {
        g_OldApplicationWidth = g_ApplicationWidth;
        g_OldApplicationHeight = g_ApplicationHeight;
    }
    g_AppSurfaceEnabled = QXGetReal(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, g_AppSurfaceEnabled);
}

// --- Extension placeholders --------------------------------------------------

// Stand-ins for extension functions this platform does not provide.
void F_ExtensionStubfuncReal(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_ExtensionStubfuncString(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetString(&result, nullptr);
}

// --- Services this runner does not have yet ----------------------------------

// Achievements and cloud saves, URL opening, advertising, the
// social network, device id and locale queries, digests, device state,
// analytics, phone tiles and player launch: each answers that it is not
// available, never a made-up success.

// --- Achievements and cloud saves --------------------------------------------

// The desktop back end: no online service, so showing, loading and
// challenges do nothing and the login status is 0. Reports reach the cache
// only while a service is available.
void CacheReport(int kind, const char* name, uint32_t value)
{
    if (Get_AchievementSystem()) CacheAchievement(kind, name, value);
}

// The checks the posting built-ins share: a name and a number.
bool PostArguments(RValue& result, int argc, const RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (argc != 2) {
        Error_Show_Action("Illegal argument count", false);
        return false;
    }
    if (KIND_RValue(&args[0]) != VALUE_STRING || KIND_RValue(&args[1]) != VALUE_REAL) {
        Error_Show_Action("Illegal argument type", false);
        return false;
    }
    return true;
}

uint32_t ProgressBits(const RValue* value)
{
    const float progress = Builtin_Single(value);
    uint32_t bits;
    std::memcpy(&bits, &progress, sizeof bits);
    return bits;
}

void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (PostArguments(result, argc, args)) CacheReport(kCacheAchievement, QXGetString(args, 0), ProgressBits(&args[1]));
}

void F_AchievementIncrement(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (PostArguments(result, argc, args))
        CacheReport(kCacheAchievementAlt, QXGetString(args, 0), ProgressBits(&args[1]));
}

void F_AchievementPostScore(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (PostArguments(result, argc, args))
        CacheReport(kCacheScore, QXGetString(args, 0), static_cast<uint32_t>(Builtin_Rounded(&args[1])));
}

void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, Get_AchievementSystem());
}

void F_AchievementEvent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("Calling F_Quix_AchievementEvent\n");
    Builtin_SetReal(&result, 0.0);
}

// Back-end operations that do nothing without an online service.
void F_AchievementLogin(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementLogout(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementReset(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementShowAchievements(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementShow(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementShowLeaderboards(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementLoadFriends(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementGetPic(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementGetChallenges(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementShowChallengeNotifications(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AchievementGetInfo(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AchievementLoadLeaderboard(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}
void F_AchievementLoadProgress(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AchievementSendChallenge(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
}

void F_QuixOFStartDashboard(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFAddAchievement(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFAddLeaderboard(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFSendChallenge(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFSendInvite(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFSendSocial(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFSetURL(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFSendChallengeResult(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixOFIsOnline(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_QuixOFAcceptChallenge(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, ""); }

// The checks the cloud built-ins share: two arguments, one of them a text.
bool CloudArguments(RValue& result, int argc, const RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (argc != 2) {
        Error_Show_Action("Illegal argument count", false);
        return false;
    }
    if (KIND_RValue(&args[0]) != VALUE_STRING && KIND_RValue(&args[1]) != VALUE_STRING) {
        Error_Show_Action("Illegal argument type", false);
        return false;
    }
    return true;
}

// No cloud service here: the request id is answered but no request is made,
// so no event ever follows and the id does not advance.
void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CloudArguments(result, argc, args)) Builtin_SetReal(&result, g_HTTP_ID);
}

void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CloudArguments(result, argc, args)) return;
    const char* name = QXGetString(args, 0);
    if (name == nullptr) name = "";
    int length = 0;
    uint8_t* data = nullptr;
    char path[1024];
    if (LoadSave::SaveFileExists(name)) {
        data = LoadSave::ReadSaveFile(name, &length);
        LoadSave::_GetSaveFileName(path, sizeof path, name);
    } else if (LoadSave::BundleFileExists(name)) {
        data = LoadSave::ReadBundleFile(name, &length);
        LoadSave::_GetBundleFileName(path, sizeof path, name);
    } else {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    if (data == nullptr) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    MemoryManager::Free(data);
    Builtin_SetReal(&result, g_HTTP_ID);
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, g_HTTP_ID); }


// --- URLs --------------------------------------------------------------------

// Only web and mail addresses reach the desktop's opener: any other scheme
// could start an arbitrary handler on the player's machine.
bool AllowedScheme(const std::string& url)
{
    for (const char* scheme : {"http:", "https:", "mailto:"})
        if (url.size() >= std::strlen(scheme) && strncasecmp(url.c_str(), scheme, std::strlen(scheme)) == 0) return true;
    return false;
}

// The file URL of a full path, with every byte outside the plain set
// written as %XX so blanks and quotes stay inside the one URL.
std::string FileUrl(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-._~", c))
            url += static_cast<char>(c);
        else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (argc != 1) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    if (KIND_RValue(&args[0]) != VALUE_STRING) {
        Error_Show_Action("Illegal argument type", false);
        return;
    }
    const char* text = QXGetString(args, 0);
    const std::string url = text != nullptr ? text : "";
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 1) {
        char path[1024] = {};
        if (LoadSave::SaveFileExists(url.c_str()))
            LoadSave::_GetSaveFileName(path, sizeof path, url.c_str());
        else if (LoadSave::BundleFileExists(url.c_str()))
            LoadSave::_GetBundleFileName(path, sizeof path, url.c_str());
        if (path[0] == '\0') {
            Error_Show_Action("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                              "saved or included file.",
                              false);
            return;
        }
        platform::OpenWithDesktop(FileUrl(path));
        return;
    }
    if (strncasecmp(url.c_str(), "file:/", 6) == 0) {
        Error_Show_Action("file URI protocol not support.", false);
        return;
    }
    if (!AllowedScheme(url)) {
        Error_Show_Action("URL protocol not supported.", false);
        return;
    }
    platform::OpenWithDesktop(url);
}

// The target and the options have no meaning on a desktop.
void F_UrlOpenExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc >= 1) argc = 1;
    F_UrlOpen(result, self, other, argc, args);
}
void F_UrlOpenFull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    F_UrlOpenExt(result, self, other, argc, args);
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, "localhost"); }

// --- Advertising, clickables, ratings ----------------------------------------

// No advertising here: the slot checks still run so a game's bad slot shows.
constexpr int kAdSlots = 5;

bool AdSlotOk(const RValue* args, int argc, int index)
{
    const int slot = index < argc ? Builtin_Rounded(&args[index]) : 0;
    if (slot >= 0 && slot < kAdSlots) return true;
    Error_Show_Action("Illegal advertising slot number", false);
    return false;
}

void F_QuixEnableAds(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AdsEnable(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Quix_DisableAds has no argument: it takes slot 0.
void F_AdsDisable(RValue&, CInstance*, CInstance*, int argc, RValue* args) { AdSlotOk(args, argc, 0); }
void F_AdsMove(RValue&, CInstance*, CInstance*, int argc, RValue* args) { AdSlotOk(args, argc, 2); }
void F_AdsGetDisplayWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, AdSlotOk(args, argc, 0) ? 0.0 : result.val);
}
void F_AdsGetDisplayHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, AdSlotOk(args, argc, 0) ? 0.0 : result.val);
}
void F_AdsEvent(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AdsEventPreload(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AdsSetup(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AdsInterstitialAvailable(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AdsInterstitialDisplay(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AdsEngagementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AdsEngagementActive(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_AdsEngagementLaunch(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_AdsSetRewardCallback(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableAdd(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableAddExt(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableChange(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableChangeExt(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableDelete(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableExists(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClickableSetStyle(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_QuixLeaveRating(RValue&, CInstance*, CInstance*, int, RValue*) {}

// --- Social network ----------------------------------------------------------

void F_FacebookInit(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookLogin(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookStatus(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, "IDLE"); }
void F_FacebookGraphRequest(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookDialog(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookLogout(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookUserId(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, ""); }
void F_FacebookAccesstoken(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetString(&result, ""); }
void F_FacebookLaunchOfferwall(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookPostMessage(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
void F_FacebookSendInvite(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }
// The permission queries make the result a real and keep its number.
void F_FacebookCheckPermission(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, result.val);
}
void F_FacebookRequestReadPermissions(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, result.val);
}
void F_FacebookRequestPublishPermissions(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, result.val);
}

// --- Analytics ---------------------------------------------------------------

// No analytics service: the event is checked and dropped.
void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (KIND_RValue(&args[i]) != VALUE_STRING || KIND_RValue(&args[i + 1]) != VALUE_REAL) {
            Error_Show("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// --- Phone live tiles --------------------------------------------------------

constexpr const char* kTileNotice = "Windows Phone functionality not supported on this platform\n";

// One text argument gets the notice; anything else the built-in's usage line.
void TileText(RValue& result, int argc, const RValue* args, const char* usage)
{
    Builtin_SetReal(&result, 0.0);
    if (argc == 1 && KIND_RValue(&args[0]) == VALUE_STRING)
        dbg_csol->Output("%s", kTileNotice);
    else
        dbg_csol->Output("incorrect arguments to %s\n", usage);
}

#define TILE_TEXT(body, usage) \
    void body(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { TileText(result, argc, args, usage); }

TILE_TEXT(F_WinphoneTileTitle, "winphone_tile_title( title )")
TILE_TEXT(F_WinphoneTileBackTitle, "winphone_tile_back_title( title )")
TILE_TEXT(F_WinphoneTileBackContent, "winphone_tile_back_content( content )")
TILE_TEXT(F_WinphoneTileBackContentWide, "winphone_tile_back_content_wide( content )")
TILE_TEXT(F_WinphoneTileFrontImage, "winphone_tile_front_image( filename )")
TILE_TEXT(F_WinphoneTileFrontImageSmall, "winphone_tile_front_image_small( filename )")
TILE_TEXT(F_WinphoneTileFrontImageWide, "winphone_tile_front_image_wide( filename )")
TILE_TEXT(F_WinphoneTileBackImage, "winphone_tile_back_image( filename )")
TILE_TEXT(F_WinphoneTileBackImageWide, "winphone_tile_back_image_wide( filename )")
TILE_TEXT(F_WinphoneTileIconImage, "winphone_tile_icon_image( filename )")
TILE_TEXT(F_WinphoneTileSmallIconImage, "winphone_tile_small_icon_image( filename )")
TILE_TEXT(F_WinphoneTileSmallBackgroundImage, "winphone_tile_small_background_image( filename )")
#undef TILE_TEXT

void F_WinphoneTileCount(RValue&, CInstance*, CInstance*, int, RValue*) { dbg_csol->Output("%s", kTileNotice); }
void F_WinphoneTileBackgroundColor(RValue&, CInstance*, CInstance*, int, RValue*)
{
    dbg_csol->Output("%s", kTileNotice);
}
void F_WinphoneTileWideContent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0.0);
    dbg_csol->Output("%s", kTileNotice);
}
void F_WinphoneTileCycleImages(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0.0);
    if (argc >= 1 && argc <= 9 && KIND_RValue(&args[0]) == VALUE_STRING) {
        dbg_csol->Output("%s", kTileNotice);
        return;
    }
    dbg_csol->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    Error_Show_Action("Illegal argument count", false);
}


// This device's id for the game: 40 lower-case hexadecimal digits drawn at
// random once and kept in the save area, so it stays the same across runs
// but tells nothing about the machine's hardware.
constexpr const char* kDeviceIdFile = "device_id.dat";

bool IsDeviceId(const std::string& id)
{
    if (id.size() != 40) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string GameDeviceId()
{
    std::string id;
    int length = 0;
    if (uint8_t* data = LoadSave::ReadSaveFile(kDeviceIdFile, &length)) {
        id.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(std::max(length, 0)));
        MemoryManager::Free(data);
        if (IsDeviceId(id)) return id;
        id.clear();
    }
    static const char kHex[] = "0123456789abcdef";
    while (id.size() < 40) {
        const unsigned bits = platform::SystemRandom32();
        for (int i = 0; i < 8 && id.size() < 40; ++i) id += kHex[(bits >> (4 * i)) & 15];
    }
    LoadSave::WriteFile(kDeviceIdFile, id.data(), static_cast<int>(id.size()));
    return id;
}

// An OpenGL text of the current context, cut to 2047 characters; "" when
// there is no context.
std::string GLInfoText(GLenum name)
{
    if (!qxgl::Loaded()) return "";
    const GLubyte* text = glGetString(name);
    if (text == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(text)).substr(0, 2047);
}

void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const std::string vendor = GLInfoText(GL_VENDOR);
    const std::string renderer = GLInfoText(GL_RENDERER);
    const std::string version = GLInfoText(GL_VERSION);
    const std::string udid = GameDeviceId();
    const int map = CreateDsMap(4, "gl_vendor_string", 0.0, vendor.c_str(), "gl_renderer_string", 0.0,
                                renderer.c_str(), "gl_version_string", 0.0, version.c_str(), "udid", 0.0,
                                udid.c_str());
    Builtin_SetReal(&result, map);
}

// The user's language and country, asked once and kept for the run.
void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    static const std::string language = platform::LocaleLanguage();
    Builtin_SetString(&result, language.c_str());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    static const std::string region = platform::LocaleRegion();
    Builtin_SetString(&result, region.c_str());
}

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, platform::HaveNetworkInterface());
}

// A desktop has no power-saving switch and no orientation to lock: the
// argument is read and nothing changes.
void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetReal(&result, 0.0); }

// --- Player launch -----------------------------------------------------------

// A memory-manager copy of a text, as the restart state keeps its names.
char* CopyName(const std::string& text)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void ReplaceName(char*& slot, const std::string& text)
{
    MemoryManager::Free(slot);
    slot = CopyName(text);
}

// Asks for another game file to run when this game ends, with the save
// folder named for it; the game to come back to is the one this process
// started with.
void F_QxgPlayerRun(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* game = argc > 0 ? QXGetString(args, 0) : nullptr;
    if (game == nullptr || game[0] == '\0') return;
    const char* folder = argc > 1 ? QXGetString(args, 1) : nullptr;
    char path[1024] = {};
    if (LoadSave::SaveFileExists(game) || !LoadSave::BundleFileExists(game))
        LoadSave::_GetSaveFileName(path, sizeof path, game);
    else
        LoadSave::_GetBundleFileName(path, sizeof path, game);
    if (path[0] == '\0') return;
    char saveFolder[1024] = {};
    LoadSave::_GetSaveFileName(saveFolder, sizeof saveFolder, folder != nullptr ? folder : "");
    ReplaceName(g_pNextSaveDirectory, saveFolder);
    ReplaceName(g_pExecuteGame, path);
    ReplaceName(g_pExitGame, g_pOrigName != nullptr ? g_pOrigName : "");
    dbg_csol->Output("Launching game from qxg_player_run..\n");
}

void F_QxgPlayerRestarted(RValue& result, CInstance*, CInstance*, int, RValue*) { Builtin_SetBool(&result, !g_FirstRun); }

void F_QxgPlayerLaunchArgs(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetString(&result, g_pPlayerLaunchArg != nullptr ? g_pPlayerLaunchArg : "");
}


struct Registration {
    const char* name;
    TRoutine routine;
    int argCount;
    bool flag;
};

// The registration order fixes the built-ins' ids; the older Quix_ names
// share the bodies of the plain names.
const Registration kServiceFunctions[] = {
    {"Quix_AddVirtualKey", F_VirtualKeyAdd, 5, false},
    {"Quix_DeleteVirtualKey", F_VirtualKeyDelete, 1, false},
    {"Quix_ShowVirtualKey", F_VirtualKeyShow, 1, false},
    {"Quix_HideVirtualKey", F_VirtualKeyHide, 1, false},
    {"virtual_key_add", F_VirtualKeyAdd, 5, false},
    {"virtual_key_delete", F_VirtualKeyDelete, 1, false},
    {"virtual_key_show", F_VirtualKeyShow, 1, false},
    {"virtual_key_hide", F_VirtualKeyHide, 1, false},
    {"Quix_LoginAchievements", F_AchievementLogin, 0, false},
    {"Quix_LogoutAchievements", F_AchievementLogout, 0, false},
    {"Quix_PostAchievement", F_AchievementPost, 2, false},
    {"Quix_PostScore", F_AchievementPostScore, 2, false},
    {"Quix_AchievementsAvailable", F_AchievementAvailable, 0, false},
    {"achievement_available", F_AchievementAvailable, 0, false},
    {"achievement_post_score", F_AchievementPostScore, 2, false},
    {"achievement_post", F_AchievementPost, 2, false},
    {"achievement_increment", F_AchievementIncrement, 2, false},
    {"achievement_event", F_AchievementEvent, 1, false},
    {"achievement_login", F_AchievementLogin, 0, false},
    {"achievement_logout", F_AchievementLogout, 0, false},
    {"achievement_reset", F_AchievementReset, 0, false},
    {"achievement_show_achievements", F_AchievementShowAchievements, 0, false},
    {"achievement_show", F_AchievementShow, 2, false},
    {"achievement_show_leaderboards", F_AchievementShowLeaderboards, 0, false},
    {"achievement_load_friends", F_AchievementLoadFriends, 0, false},
    {"achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4, false},
    {"achievement_get_pic", F_AchievementGetPic, 1, false},
    {"achievement_get_info", F_AchievementGetInfo, 1, false},
    {"achievement_load_progress", F_AchievementLoadProgress, 0, false},
    {"achievement_send_challenge", F_AchievementSendChallenge, 5, false},
    {"achievement_get_challenges", F_AchievementGetChallenges, 0, false},
    {"achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3, false},
    {"cloud_file_save", F_CloudFileSave, 2, true},
    {"cloud_string_save", F_CloudStringSave, 2, true},
    {"cloud_synchronise", F_CloudSynchronise, 0, true},
    {"Quix_OpenURL", F_UrlOpen, 1, false},
    {"Quix_OpenURL_ext", F_UrlOpenExt, 2, false},
    {"Quix_OpenURL_full", F_UrlOpenFull, 3, false},
    {"url_open", F_UrlOpen, 1, false},
    {"url_open_ext", F_UrlOpenExt, 2, false},
    {"url_open_full", F_UrlOpenFull, 3, false},
    {"url_get_domain", F_UrlGetDomain, 1, false},
    {"Quix_EnableAds", F_QuixEnableAds, 5, false},
    {"Quix_DisableAds", F_AdsDisable, 0, false},
    {"Quix_LeaveRating", F_QuixLeaveRating, 4, false},
    {"ads_enable", F_AdsEnable, 3, false},
    {"ads_disable", F_AdsDisable, 1, false},
    {"ads_event", F_AdsEvent, 1, false},
    {"ads_event_preload", F_AdsEventPreload, 1, false},
    {"ads_get_display_width", F_AdsGetDisplayWidth, 1, false},
    {"ads_get_display_height", F_AdsGetDisplayHeight, 1, false},
    {"ads_move", F_AdsMove, 3, false},
    {"ads_interstitial_available", F_AdsInterstitialAvailable, 0, false},
    {"ads_interstitial_display", F_AdsInterstitialDisplay, 0, false},
    {"ads_engagement_available", F_AdsEngagementAvailable, 1, false},
    {"ads_engagement_launch", F_AdsEngagementLaunch, 1, false},
    {"ads_engagement_active", F_AdsEngagementActive, 1, false},
    {"ads_setup", F_AdsSetup, 2, false},
    {"ads_set_reward_callback", F_AdsSetRewardCallback, 1, false},
    {"clickable_add", F_ClickableAdd, 6, false},
    {"clickable_add_ext", F_ClickableAddExt, 8, false},
    {"clickable_change", F_ClickableChange, 4, false},
    {"clickable_change_ext", F_ClickableChangeExt, 5, false},
    {"clickable_delete", F_ClickableDelete, 1, false},
    {"clickable_exists", F_ClickableExists, 1, false},
    {"clickable_set_style", F_ClickableSetStyle, 2, false},
    {"shop_leave_rating", F_QuixLeaveRating, 4, false},
    {"Quix_GetTimer", F_GetTimer, 0, false},
    {"Quix_GetPlatform", F_QuixGetPlatform, 0, false},
    {"Quix_GetDevice", F_QuixGetDevice, 0, false},
    {"Quix_GetCPUDetails", F_QuixGetCPUDetails, 0, false},
    {"Quix_GetConfig", F_OsGetConfig, 0, false},
    {"Quix_GetSessionKey", F_QuixGetSessionKey, 0, false},
    {"get_timer", F_GetTimer, 0, false},
    {"os_get_config", F_OsGetConfig, 0, false},
    {"os_get_info", F_OsGetInfo, 0, false},
    {"os_get_language", F_OsGetLanguage, 0, false},
    {"os_get_region", F_OsGetRegion, 0, false},
    {"os_request_permission", F_OsRequestPermission, 1, false},
    {"os_check_permission", F_OsCheckPermission, 1, false},
    {"code_is_compiled", F_CodeIsCompiled, 0, false},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, false},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, false},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2, false},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, false},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, false},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, false},
    {"Quix_OF_StartDashboard", F_QuixOFStartDashboard, 0, false},
    {"Quix_OF_AddAchievement", F_QuixOFAddAchievement, 2, false},
    {"Quix_OF_AddLeaderboard", F_QuixOFAddLeaderboard, 3, false},
    {"Quix_OF_SendChallenge", F_QuixOFSendChallenge, 3, false},
    {"Quix_OF_SendInvite", F_QuixOFSendInvite, 1, false},
    {"Quix_OF_SendSocial", F_QuixOFSendSocial, 3, false},
    {"Quix_OF_SetURL", F_QuixOFSetURL, 1, false},
    {"Quix_OF_AcceptChallenge", F_QuixOFAcceptChallenge, 0, false},
    {"Quix_OF_IsOnline", F_QuixOFIsOnline, 0, false},
    {"Quix_OF_SendChallengeResult", F_QuixOFSendChallengeResult, 2, false},
    {"openfeint_start", F_QuixOFStartDashboard, 0, false},
    {"achievement_map_achievement", F_QuixOFAddAchievement, 2, false},
    {"achievement_map_leaderboard", F_QuixOFAddLeaderboard, 3, false},
    {"openfeint_send_challenge", F_QuixOFSendChallenge, 3, false},
    {"openfeint_send_invite", F_QuixOFSendInvite, 1, false},
    {"openfeint_send_social", F_QuixOFSendSocial, 3, false},
    {"openfeint_set_url", F_QuixOFSetURL, 1, false},
    {"openfeint_accept_challenge", F_QuixOFAcceptChallenge, 0, false},
    {"achievement_login_status", F_QuixOFIsOnline, 0, false},
    {"openfeint_send_result", F_QuixOFSendChallengeResult, 2, false},
    {"Quix_MouseCheckButton", F_DeviceMouseCheckButton, 2, false},
    {"Quix_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2, false},
    {"Quix_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2, false},
    {"Quix_MouseX", F_DeviceMouseX, 1, false},
    {"Quix_MouseY", F_DeviceMouseY, 1, false},
    {"Quix_MouseXRaw", F_DeviceMouseRawX, 1, false},
    {"Quix_MouseYRaw", F_DeviceMouseRawY, 1, false},
    {"Quix_GetTiltX", F_DeviceGetTiltX, 0, false},
    {"Quix_GetTiltY", F_DeviceGetTiltY, 0, false},
    {"Quix_GetTiltZ", F_DeviceGetTiltZ, 0, false},
    {"Quix_IsKeypadOpen", F_DeviceIsKeypadOpen, 0, false},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2, false},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, false},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, false},
    {"device_mouse_x", F_DeviceMouseX, 1, false},
    {"device_mouse_y", F_DeviceMouseY, 1, false},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1, false},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1, false},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, false},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, false},
    {"device_get_tilt_x", F_DeviceGetTiltX, 0, false},
    {"device_get_tilt_y", F_DeviceGetTiltY, 0, false},
    {"device_get_tilt_z", F_DeviceGetTiltZ, 0, false},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0, false},
    {"facebook_init", F_FacebookInit, 0, false},
    {"facebook_login", F_FacebookLogin, 2, false},
    {"facebook_status", F_FacebookStatus, 0, false},
    {"facebook_graph_request", F_FacebookGraphRequest, 4, false},
    {"facebook_dialog", F_FacebookDialog, 3, false},
    {"facebook_logout", F_FacebookLogout, 0, false},
    {"facebook_user_id", F_FacebookUserId, 0, false},
    {"facebook_accesstoken", F_FacebookAccesstoken, 0, false},
    {"facebook_launch_offerwall", F_FacebookLaunchOfferwall, 1, false},
    {"facebook_post_message", F_FacebookPostMessage, 7, false},
    {"facebook_send_invite", F_FacebookSendInvite, 5, false},
    {"facebook_check_permission", F_FacebookCheckPermission, 1, false},
    {"facebook_request_read_permissions", F_FacebookRequestReadPermissions, 1, false},
    {"facebook_request_publish_permissions", F_FacebookRequestPublishPermissions, 1, false},
    {"Quix_OSPauseEvent", F_QuixOSPauseEvent, 0, false},
    {"os_is_paused", F_QuixOSPauseEvent, 0, false},
    {"window_has_focus", F_WindowHasFocus, 0, false},
    {"base64_encode", F_Base64Encode, 1, false},
    {"base64_decode", F_Base64Decode, 1, false},
    {"md5_string_unicode", F_Md5StringUnicode, 1, false},
    {"md5_string_utf8", F_Md5StringUtf8, 1, false},
    {"md5_file", F_Md5File, 1, false},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1, false},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1, false},
    {"sha1_file", F_Sha1File, 1, false},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0, false},
    {"os_powersave_enable", F_OsPowersaveEnable, 1, false},
    {"os_lock_orientation", F_OsLockOrientation, 1, false},
    {"analytics_event", F_AnalyticsEvent, 1, false},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, false},
    {"winphone_tile_title", F_WinphoneTileTitle, 1, false},
    {"winphone_tile_count", F_WinphoneTileCount, 1, false},
    {"winphone_tile_back_title", F_WinphoneTileBackTitle, 1, false},
    {"winphone_tile_back_content", F_WinphoneTileBackContent, 1, false},
    {"winphone_tile_back_content_wide", F_WinphoneTileBackContentWide, 1, false},
    {"winphone_tile_front_image", F_WinphoneTileFrontImage, 1, false},
    {"winphone_tile_front_image_small", F_WinphoneTileFrontImageSmall, 1, false},
    {"winphone_tile_front_image_wide", F_WinphoneTileFrontImageWide, 1, false},
    {"winphone_tile_back_image", F_WinphoneTileBackImage, 1, false},
    {"winphone_tile_back_image_wide", F_WinphoneTileBackImageWide, 1, false},
    {"winphone_tile_background_color", F_WinphoneTileBackgroundColor, 1, false},
    {"winphone_tile_background_colour", F_WinphoneTileBackgroundColor, 1, false},
    {"winphone_tile_icon_image", F_WinphoneTileIconImage, 1, false},
    {"winphone_tile_small_icon_image", F_WinphoneTileSmallIconImage, 1, false},
    {"winphone_tile_wide_content", F_WinphoneTileWideContent, 2, false},
    {"winphone_tile_cycle_images", F_WinphoneTileCycleImages, -1, false},
    {"winphone_tile_small_background_image", F_WinphoneTileSmallBackgroundImage, 1, false},
    {"zvl_release_mode", F_ZvlReleaseMode, 1, true},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, true},
    {"application_get_position", F_ApplicationGetPosition, 0, false},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, true},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, true},
    {"qxg_player_run", F_QxgPlayerRun, 4, false},
    {"qxg_player_restarted", F_QxgPlayerRestarted, 0, false},
    {"qxg_player_launch_args", F_QxgPlayerLaunchArgs, 0, false},
    {"extension_stubfunc_real", F_ExtensionStubfuncReal, 0, false},
    {"extension_stubfunc_string", F_ExtensionStubfuncString, 0, false},
    {"ps4_share_screenshot_enable", F_Platform_Function_Not_Supported, 1, true},
    {"ps4_share_video_enable", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_get_user_count", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_get_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_get_activating_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_is_active", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_is_guest", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_is_signed_in", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_is_remote", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_gamedisplayname_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_appdisplayname_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_id_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_agegroup_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_gamerscore_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_reputation_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_user_for_pad", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_pad_count_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_pad_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_sponsor_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_show_account_picker", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_sprite_add_from_gamerpicture", F_Platform_Function_Not_Supported, 4, true},
    {"xboxone_show_profile_card_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_generate_player_session_id", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_set_savedata_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_get_savedata_user", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_get_file_error", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_was_terminated", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_is_suspending", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_is_constrained", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_suspend", F_Platform_Function_Not_Supported, 0, true},
    {"xboxone_show_help", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_check_privilege", F_Platform_Function_Not_Supported, 3, true},
    {"xboxone_fire_event", F_Platform_Function_Not_Supported, -1, true},
    {"xboxone_get_stats_for_user", F_Platform_Function_Not_Supported, -1, true},
    {"xboxone_stats_setup", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_set_rich_presence", F_Platform_Function_Not_Supported, 3, true},
    {"xboxone_matchmaking_create", F_Platform_Function_Not_Supported, 4, true},
    {"xboxone_matchmaking_find", F_Platform_Function_Not_Supported, 3, true},
    {"xboxone_matchmaking_start", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_matchmaking_stop", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_matchmaking_session_get_users", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_matchmaking_session_leave", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_matchmaking_send_invites", F_Platform_Function_Not_Supported, 3, true},
    {"xboxone_matchmaking_set_joinable_session", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_matchmaking_join_invite", F_Platform_Function_Not_Supported, 4, true},
    {"xboxone_chat_add_user_to_channel", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_chat_remove_user_from_channel", F_Platform_Function_Not_Supported, 2, true},
    {"xboxone_chat_set_muted", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_set_service_configuration_id", F_Platform_Function_Not_Supported, 1, true},
    {"xboxone_read_player_leaderboard", F_Platform_Function_Not_Supported, 4, true},
    {"xboxlive_get_user_count", F_Platform_Function_Not_Supported, 0, true},
    {"xboxlive_get_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_get_activating_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_is_active", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_is_guest", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_is_signed_in", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_is_signing_in", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_is_remote", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_gamedisplayname_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_appdisplayname_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_gamertag_for_user", F_Platform_Function_Not_Supported, -1, true},
    {"xboxlive_user_id_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_agegroup_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_gamerscore_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_reputation_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_user_for_pad", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_pad_count_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_pad_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_sponsor_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_show_account_picker", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_sprite_add_from_gamerpicture", F_Platform_Function_Not_Supported, 4, true},
    {"xboxlive_show_profile_card_for_user", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_generate_player_session_id", F_Platform_Function_Not_Supported, 0, true},
    {"xboxlive_read_player_leaderboard", F_Platform_Function_Not_Supported, 4, true},
    {"xboxlive_set_savedata_user", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_get_savedata_user", F_Platform_Function_Not_Supported, 0, true},
    {"xboxlive_get_file_error", F_Platform_Function_Not_Supported, 0, true},
    {"uwp_was_terminated", F_Platform_Function_Not_Supported, 0, true},
    {"uwp_is_suspending", F_Platform_Function_Not_Supported, 0, true},
    {"uwp_is_constrained", F_Platform_Function_Not_Supported, 0, true},
    {"uwp_suspend", F_Platform_Function_Not_Supported, 0, true},
    {"uwp_show_help", F_Platform_Function_Not_Supported, 1, true},
    {"uwp_check_privilege", F_Platform_Function_Not_Supported, 3, true},
    {"xboxlive_fire_event", F_Platform_Function_Not_Supported, -1, true},
    {"xboxlive_get_stats_for_user", F_Platform_Function_Not_Supported, -1, true},
    {"xboxlive_stats_setup", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_set_rich_presence", F_Platform_Function_Not_Supported, 3, true},
    {"xboxlive_matchmaking_create", F_Platform_Function_Not_Supported, 4, true},
    {"xboxlive_matchmaking_find", F_Platform_Function_Not_Supported, 3, true},
    {"xboxlive_matchmaking_start", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_matchmaking_stop", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_matchmaking_session_get_users", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_matchmaking_session_leave", F_Platform_Function_Not_Supported, 1, true},
    {"xboxlive_matchmaking_send_invites", F_Platform_Function_Not_Supported, 3, true},
    {"xboxlive_matchmaking_set_joinable_session", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_matchmaking_join_invite", F_Platform_Function_Not_Supported, 4, true},
    {"xboxlive_chat_add_user_to_channel", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_chat_remove_user_from_channel", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_chat_set_muted", F_Platform_Function_Not_Supported, 2, true},
    {"xboxlive_set_service_configuration_id", F_Platform_Function_Not_Supported, 1, true},
    {"psn_get_leaderboard_score_range", F_Platform_Function_Not_Supported, 4, true},
    {"psn_default_user_name", F_Platform_Function_Not_Supported, 0, true},
    {"psn_name_for_pad", F_Platform_Function_Not_Supported, 1, true},
    {"psn_unlock_trophy", F_Platform_Function_Not_Supported, 2, true},
    {"psn_get_trophy_unlock_state", F_Platform_Function_Not_Supported, 1, true},
    {"psn_init_np_libs", F_Platform_Function_Not_Supported, 3, true},
    {"psn_exit_np_libs", F_Platform_Function_Not_Supported, 0, true},
    {"psn_get_leaderboard_score", F_Platform_Function_Not_Supported, 2, true},
    {"psn_post_leaderboard_score", F_Platform_Function_Not_Supported, 3, true},
    {"psn_post_leaderboard_score_comment", F_Platform_Function_Not_Supported, 4, true},
    {"psn_check_np_availability", F_Platform_Function_Not_Supported, 2, true},
    {"psn_tick_error_dialog", F_Platform_Function_Not_Supported, 0, true},
    {"psn_get_friends_scores", F_Platform_Function_Not_Supported, 4, true},
    {"psn_name_for_user", F_Platform_Function_Not_Supported, 1, true},
    {"psn_default_user", F_Platform_Function_Not_Supported, 0, true},
    {"psn_user_for_pad", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_reset_create_params", F_Platform_Function_Not_Supported, 0, true},
    {"matchmaking_add_create_param", F_Platform_Function_Not_Supported, 2, true},
    {"matchmaking_session_create", F_Platform_Function_Not_Supported, 2, true},
    {"matchmaking_session_get_users", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_get_owner", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_set_closed", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_set_open", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_set_hidden", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_reset_find_params", F_Platform_Function_Not_Supported, 0, true},
    {"matchmaking_add_find_param", F_Platform_Function_Not_Supported, 3, true},
    {"matchmaking_session_find", F_Platform_Function_Not_Supported, 0, true},
    {"matchmaking_session_join", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_leave", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_session_update", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_start", F_Platform_Function_Not_Supported, 2, true},
    {"matchmaking_stop", F_Platform_Function_Not_Supported, 0, true},
    {"matchmaking_session_invite_start", F_Platform_Function_Not_Supported, 1, true},
    {"matchmaking_send_invites_no_ui", F_Platform_Function_Not_Supported, 4, true},
    {"matchmaking_send_invites", F_Platform_Function_Not_Supported, 3, true},
    {"matchmaking_tick_invites", F_Platform_Function_Not_Supported, 0, true},
    {"matchmaking_join_invite", F_Platform_Function_Not_Supported, 1, true},
    {"psn_set_content_restriction", F_Platform_Function_Not_Supported, 1, true},
    {"psn_load_modules", F_Platform_Function_Not_Supported, 0, true},
    {"psn_get_avatar_url", F_Platform_Function_Not_Supported, 1, true},
    {"psn_get_tus_data", F_Platform_Function_Not_Supported, 2, true},
    {"psn_set_tus_data", F_Platform_Function_Not_Supported, 4, true},
    {"psn_get_tus_variable", F_Platform_Function_Not_Supported, 2, true},
    {"psn_set_tus_variable", F_Platform_Function_Not_Supported, 3, true},
    {"psn_delete_tus_data", F_Platform_Function_Not_Supported, 2, true},
    {"psn_content_restriction_add", F_Platform_Function_Not_Supported, 2, true},
    {"psn_net_check", F_Platform_Function_Not_Supported, 1, true},
    {"psn_setup_trophies", F_Platform_Function_Not_Supported, 0, true},
    {"psn_tick", F_Platform_Function_Not_Supported, 0, true},
    {"psn_init_trophy", F_Platform_Function_Not_Supported, 1, true},
    {"psn_np_status", F_Platform_Function_Not_Supported, 1, true},
    {"psn_show_error_dialog", F_Platform_Function_Not_Supported, 1, true},
    {"psn_check_free_space", F_Platform_Function_Not_Supported, 2, true},
    {"video_open", F_Platform_Function_Not_Supported, 1, true},
    {"video_close", F_Platform_Function_Not_Supported, 0, true},
    {"video_draw", F_Platform_Function_Not_Supported, 0, true},
    {"video_set_volume", F_Platform_Function_Not_Supported, 1, true},
};

}  // namespace

void F_Platform_Function_Not_Supported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, -1.0);
}

void InitQuixFunctions()
{
    // The cache is loaded afresh at every start; the desktop has no online
    // achievement service.
    AchievementCache_Clear();
    UpdateCache();
    Set_AchievementSystem(false);
    for (const Registration& r : kServiceFunctions) Function_Add(r.name, r.routine, r.argCount, r.flag);
    // The object runtime's hooks come last.
    InitJavaScriptFunctions();
}

void UpdateQuixFunctions()
{
    UpdateAchievementCache();
    UpdateOSEvents();
}
