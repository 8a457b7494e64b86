#include "room/builtins_room_vars.h"

#include <cmath>
#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "room/room.h"
#include "room/room_order.h"
#include "runtime/game_data.h"
#include "runtime/instance.h"
#include "runtime/main_loop.h"

namespace {

constexpr double kNoone = -4.0;

}  // namespace

// The room index of the running room and the room-change command are part
// of the room transitions, which are not built yet.
BUILTIN_NOT_AVAILABLE(GV_Room, "room")
BUILTIN_NOT_AVAILABLE(SV_Room, "room")

// The first and last entries of the room order; -1 while the order is empty.
bool GV_RoomFirst(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, g_RoomList.Count() > 0 ? g_RoomList[0] : -1);
    return true;
}

bool GV_RoomLast(CInstance*, int, RValue* result)
{
    const int count = g_RoomList.Count();
    Builtin_SetReal(result, count > 0 ? g_RoomList[count - 1] : -1);
    return true;
}

// The transition kind belongs to the room transitions, not built yet.
BUILTIN_NOT_AVAILABLE(GV_TransitionKind, "transition_kind")
BUILTIN_NOT_AVAILABLE(SV_TransitionKind, "transition_kind")

// Transition steps are not used: they read 0 and writes are accepted.
bool GV_TransitionSteps(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, 0.0);
    return true;
}

bool SV_TransitionSteps(CInstance*, int, RValue*) { return true; }

// Without a current room there are no instances: the count is 0 and every
// index is noone.
bool GV_InstanceCount(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Run_Room != nullptr ? Run_Room->m_Active.m_Count : 0);
    return true;
}

bool GV_InstanceId(CInstance*, int arrayIndex, RValue* result)
{
    double id = kNoone;
    if (Run_Room != nullptr && arrayIndex >= 0 && arrayIndex < Run_Room->m_Active.m_Count) {
        CInstance* instance = Run_Room->m_Active.m_pFirst;
        for (int n = 0; n < arrayIndex && instance != nullptr; ++n) instance = instance->i_next;
        if (instance != nullptr) id = instance->i_id;
    }
    Builtin_SetReal(result, id);
    return true;
}

// Rooms do not keep their size or caption yet.
BUILTIN_NOT_AVAILABLE(GV_RoomWidth, "room_width")
BUILTIN_NOT_AVAILABLE(SV_RoomWidth, "room_width")
BUILTIN_NOT_AVAILABLE(GV_RoomHeight, "room_height")
BUILTIN_NOT_AVAILABLE(SV_RoomHeight, "room_height")
BUILTIN_NOT_AVAILABLE(GV_RoomCaption, "room_caption")
BUILTIN_NOT_AVAILABLE(SV_RoomCaption, "room_caption")

// Newer-format games run at the game timer's rate; older ones at the room's
// speed. Without a room an older-format game has no speed to read or write.
bool GV_RoomSpeed(CInstance*, int, RValue* result)
{
    if (g_isOrvex) {
        Builtin_SetReal(result, g_GameTimer.GetFPS());
        return true;
    }
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, Run_Room->m_Speed);
    return true;
}

bool SV_RoomSpeed(CInstance*, int, RValue* value)
{
    const double number = Builtin_Number(value);
    if (Builtin_RoundDouble(number) < 1) {
        Error_Show_Action("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_isOrvex) {
        g_GameTimer.SetFrameRate(number);
        return true;
    }
    if (Run_Room == nullptr) return false;
    // At least 1 here; huge numbers (and +inf) are held at the int range.
    Run_Room->m_Speed = number >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::trunc(number));
    return true;
}

bool GV_RoomPersistent(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetBool(result, Run_Room->m_Persistent);
    return true;
}

bool SV_RoomPersistent(CInstance*, int, RValue* value)
{
    if (Run_Room == nullptr) return false;
    Run_Room->m_Persistent = Builtin_AboveZero(value);
    return true;
}

// Rooms keep no background colour, background slots or views yet.
BUILTIN_NOT_AVAILABLE(GV_BackgroundColor, "background_color")
BUILTIN_NOT_AVAILABLE(SV_BackgroundColor, "background_color")
BUILTIN_NOT_AVAILABLE(GV_BackgroundShowColor, "background_showcolor")
BUILTIN_NOT_AVAILABLE(SV_BackgroundShowColor, "background_showcolor")
BUILTIN_NOT_AVAILABLE(GV_BackgroundVisible, "background_visible")
BUILTIN_NOT_AVAILABLE(SV_BackgroundVisible, "background_visible")
BUILTIN_NOT_AVAILABLE(GV_BackgroundForeground, "background_foreground")
BUILTIN_NOT_AVAILABLE(SV_BackgroundForeground, "background_foreground")
BUILTIN_NOT_AVAILABLE(GV_BackgroundIndex, "background_index")
BUILTIN_NOT_AVAILABLE(SV_BackgroundIndex, "background_index")
BUILTIN_NOT_AVAILABLE(GV_BackgroundX, "background_x")
BUILTIN_NOT_AVAILABLE(SV_BackgroundX, "background_x")
BUILTIN_NOT_AVAILABLE(GV_BackgroundY, "background_y")
BUILTIN_NOT_AVAILABLE(SV_BackgroundY, "background_y")
BUILTIN_NOT_AVAILABLE(GV_BackgroundWidth, "background_width")
BUILTIN_NOT_AVAILABLE(GV_BackgroundHeight, "background_height")
BUILTIN_NOT_AVAILABLE(GV_BackgroundHTiled, "background_htiled")
BUILTIN_NOT_AVAILABLE(SV_BackgroundHTiled, "background_htiled")
BUILTIN_NOT_AVAILABLE(GV_BackgroundVTiled, "background_vtiled")
BUILTIN_NOT_AVAILABLE(SV_BackgroundVTiled, "background_vtiled")
BUILTIN_NOT_AVAILABLE(GV_BackgroundXScale, "background_xscale")
BUILTIN_NOT_AVAILABLE(SV_BackgroundXScale, "background_xscale")
BUILTIN_NOT_AVAILABLE(GV_BackgroundYScale, "background_yscale")
BUILTIN_NOT_AVAILABLE(SV_BackgroundYScale, "background_yscale")
BUILTIN_NOT_AVAILABLE(GV_BackgroundHSpeed, "background_hspeed")
BUILTIN_NOT_AVAILABLE(SV_BackgroundHSpeed, "background_hspeed")
BUILTIN_NOT_AVAILABLE(GV_BackgroundVSpeed, "background_vspeed")
BUILTIN_NOT_AVAILABLE(SV_BackgroundVSpeed, "background_vspeed")
BUILTIN_NOT_AVAILABLE(GV_BackgroundBlend, "background_blend")
BUILTIN_NOT_AVAILABLE(SV_BackgroundBlend, "background_blend")
BUILTIN_NOT_AVAILABLE(GV_BackgroundAlpha, "background_alpha")
BUILTIN_NOT_AVAILABLE(SV_BackgroundAlpha, "background_alpha")
BUILTIN_NOT_AVAILABLE(GV_ViewEnabled, "view_enabled")
BUILTIN_NOT_AVAILABLE(SV_ViewEnabled, "view_enabled")
BUILTIN_NOT_AVAILABLE(GV_ViewCurrent, "view_current")
BUILTIN_NOT_AVAILABLE(GV_ViewVisible, "view_visible")
BUILTIN_NOT_AVAILABLE(SV_ViewVisible, "view_visible")
BUILTIN_NOT_AVAILABLE(GV_ViewXview, "view_xview")
BUILTIN_NOT_AVAILABLE(SV_ViewXview, "view_xview")
BUILTIN_NOT_AVAILABLE(GV_ViewYview, "view_yview")
BUILTIN_NOT_AVAILABLE(SV_ViewYview, "view_yview")
BUILTIN_NOT_AVAILABLE(GV_ViewWview, "view_wview")
BUILTIN_NOT_AVAILABLE(SV_ViewWview, "view_wview")
BUILTIN_NOT_AVAILABLE(GV_ViewHview, "view_hview")
BUILTIN_NOT_AVAILABLE(SV_ViewHview, "view_hview")
BUILTIN_NOT_AVAILABLE(GV_ViewXport, "view_xport")
BUILTIN_NOT_AVAILABLE(SV_ViewXport, "view_xport")
BUILTIN_NOT_AVAILABLE(GV_ViewYport, "view_yport")
BUILTIN_NOT_AVAILABLE(SV_ViewYport, "view_yport")
BUILTIN_NOT_AVAILABLE(GV_ViewWport, "view_wport")
BUILTIN_NOT_AVAILABLE(SV_ViewWport, "view_wport")
BUILTIN_NOT_AVAILABLE(GV_ViewHport, "view_hport")
BUILTIN_NOT_AVAILABLE(SV_ViewHport, "view_hport")
BUILTIN_NOT_AVAILABLE(GV_ViewAngle, "view_angle")
BUILTIN_NOT_AVAILABLE(SV_ViewAngle, "view_angle")
BUILTIN_NOT_AVAILABLE(GV_ViewHBorder, "view_hborder")
BUILTIN_NOT_AVAILABLE(SV_ViewHBorder, "view_hborder")
BUILTIN_NOT_AVAILABLE(GV_ViewVBorder, "view_vborder")
BUILTIN_NOT_AVAILABLE(SV_ViewVBorder, "view_vborder")
BUILTIN_NOT_AVAILABLE(GV_ViewHSpeed, "view_hspeed")
BUILTIN_NOT_AVAILABLE(SV_ViewHSpeed, "view_hspeed")
BUILTIN_NOT_AVAILABLE(GV_ViewVspeed, "view_vspeed")
BUILTIN_NOT_AVAILABLE(SV_ViewVSpeed, "view_vspeed")
BUILTIN_NOT_AVAILABLE(GV_ViewObject, "view_object")
BUILTIN_NOT_AVAILABLE(SV_ViewObject, "view_object")
BUILTIN_NOT_AVAILABLE(GV_ViewSurfaceID, "view_surface_id")
BUILTIN_NOT_AVAILABLE(SV_ViewSurfaceID, "view_surface_id")
BUILTIN_NOT_AVAILABLE(GV_ViewCamera, "view_camera")
BUILTIN_NOT_AVAILABLE(SV_ViewCamera, "view_camera")
