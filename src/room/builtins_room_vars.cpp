#include "room/builtins_room_vars.h"

#include <cmath>
#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "code/game_data.h"
#include "config/frame_clock.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "world/instance.h"

namespace {

constexpr double kNoone = -4.0;

}  // namespace

// The index of the current room; a write asks for a change to that room,
// which the main loop carries out at the end of the step.
bool GV_Room(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_Room);
    return true;
}

bool SV_Room(CInstance*, int, RValue* value)
{
    Command_GotoRoom(Builtin_Rounded(value), Transition_Kind);
    return true;
}

// The first and last entries of the room order; -1 while the order is empty.
bool GV_RoomFirst(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Room_First());
    return true;
}

bool GV_RoomLast(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Room_Last());
    return true;
}

// Transitions are not drawn: a write is noted on the debug console and the
// kind goes back to 0.
bool GV_TransitionKind(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Transition_Kind);
    return true;
}

bool SV_TransitionKind(CInstance*, int, RValue* value)
{
    Transition_Kind = Builtin_Rounded(value);
    dbg_csol->Output("%s", "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                           "SV_TransitionKind() .\n");
    Transition_Kind = 0;
    return true;
}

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

// The size and caption of the current room; without one there is nothing
// to read or write.
bool GV_RoomWidth(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, Run_Room->m_Width);
    return true;
}

bool SV_RoomWidth(CInstance*, int, RValue* value)
{
    if (Run_Room == nullptr) return false;
    Run_Room->m_Width = Builtin_Rounded(value);
    return true;
}

bool GV_RoomHeight(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, Run_Room->m_Height);
    return true;
}

bool SV_RoomHeight(CInstance*, int, RValue* value)
{
    if (Run_Room == nullptr) return false;
    Run_Room->m_Height = Builtin_Rounded(value);
    return true;
}

bool GV_RoomCaption(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetString(result, Run_Room->m_pCaption != nullptr ? Run_Room->m_pCaption : "");
    return true;
}

// A string value gives the new caption; a value of another kind leaves none.
bool SV_RoomCaption(CInstance*, int, RValue* value)
{
    if (Run_Room == nullptr) return false;
    const char* text = KIND_RValue(value) == VALUE_STRING ? QXGetString(value, 0) : nullptr;
    char* copy = text != nullptr ? QXStrDup(text) : nullptr;
    QXFree(Run_Room->m_pCaption);
    Run_Room->m_pCaption = copy;
    return true;
}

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

// The backgrounds and views of the current room. An index outside 0..7
// selects slot 0; without a current room there is nothing to read or write.
namespace {

CBackZV* Background(int index)
{
    return Run_Room != nullptr ? &Run_Room->m_Backgrounds[Builtin_FixedIndex(index, CRoom::kSlots)] : nullptr;
}

CViewZV* View(int index)
{
    return Run_Room != nullptr ? &Run_Room->m_Views[Builtin_FixedIndex(index, CRoom::kSlots)] : nullptr;
}

}  // namespace

#define ROOM_FIELD(getter, setter, object, field, read, write)          \
    bool getter(CInstance*, int index, RValue* result)                  \
    {                                                                   \
        auto* target = object;                                          \
        if (target == nullptr) return false;                            \
        Builtin_SetReal(result, read(target->field));                   \
        return true;                                                    \
    }                                                                   \
    bool setter(CInstance*, int index, RValue* value)                   \
    {                                                                   \
        auto* target = object;                                          \
        if (target == nullptr) return false;                            \
        target->field = write(value);                                   \
        return true;                                                    \
    }

namespace {

double AsNumber(double v) { return v; }
double AsFlag(bool v) { return v ? 1.0 : 0.0; }
double AsUnsigned(uint32_t v) { return static_cast<double>(v); }
// The blend colour is a signed word: a stored -1 reads back as -1.
double AsSignedWord(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t RoundedWord(const RValue* value) { return static_cast<uint32_t>(Builtin_Rounded(value)); }

}  // namespace

// The index argument is unused by the room-wide fields.
#define ROOM_WIDE(index) ((void)(index), Run_Room)

ROOM_FIELD(GV_BackgroundColor, SV_BackgroundColor, ROOM_WIDE(index), m_Colour, AsUnsigned, RoundedWord)
ROOM_FIELD(GV_BackgroundShowColor, SV_BackgroundShowColor, ROOM_WIDE(index), m_ShowColour, AsFlag,
           Builtin_AboveZero)
ROOM_FIELD(GV_BackgroundVisible, SV_BackgroundVisible, Background(index), m_visible, AsFlag, Builtin_AboveZero)
ROOM_FIELD(GV_BackgroundForeground, SV_BackgroundForeground, Background(index), m_foreground, AsFlag,
           Builtin_AboveZero)
ROOM_FIELD(GV_BackgroundIndex, SV_BackgroundIndex, Background(index), m_index, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_BackgroundX, SV_BackgroundX, Background(index), m_x, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundY, SV_BackgroundY, Background(index), m_y, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundHTiled, SV_BackgroundHTiled, Background(index), m_htiled, AsFlag, Builtin_AboveZero)
ROOM_FIELD(GV_BackgroundVTiled, SV_BackgroundVTiled, Background(index), m_vtiled, AsFlag, Builtin_AboveZero)
ROOM_FIELD(GV_BackgroundXScale, SV_BackgroundXScale, Background(index), m_xscale, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundYScale, SV_BackgroundYScale, Background(index), m_yscale, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundHSpeed, SV_BackgroundHSpeed, Background(index), m_hspeed, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundVSpeed, SV_BackgroundVSpeed, Background(index), m_vspeed, AsNumber, Builtin_Single)
ROOM_FIELD(GV_BackgroundBlend, SV_BackgroundBlend, Background(index), m_blend, AsSignedWord, RoundedWord)
ROOM_FIELD(GV_BackgroundAlpha, SV_BackgroundAlpha, Background(index), m_alpha, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewEnabled, SV_ViewEnabled, ROOM_WIDE(index), m_EnableViews, AsFlag, Builtin_AboveZero)
ROOM_FIELD(GV_ViewVisible, SV_ViewVisible, View(index), m_visible, AsFlag, Builtin_AboveZero)
ROOM_FIELD(GV_ViewXview, SV_ViewXview, View(index), m_xview, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewYview, SV_ViewYview, View(index), m_yview, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewWview, SV_ViewWview, View(index), m_wview, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewHview, SV_ViewHview, View(index), m_hview, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewXport, SV_ViewXport, View(index), m_xport, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewYport, SV_ViewYport, View(index), m_yport, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewWport, SV_ViewWport, View(index), m_wport, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewHport, SV_ViewHport, View(index), m_hport, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewAngle, SV_ViewAngle, View(index), m_angle, AsNumber, Builtin_Single)
ROOM_FIELD(GV_ViewHBorder, SV_ViewHBorder, View(index), m_hborder, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewVBorder, SV_ViewVBorder, View(index), m_vborder, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewHSpeed, SV_ViewHSpeed, View(index), m_hspeed, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewVspeed, SV_ViewVSpeed, View(index), m_vspeed, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewObject, SV_ViewObject, View(index), m_object, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewSurfaceID, SV_ViewSurfaceID, View(index), m_surfaceID, AsNumber, Builtin_Rounded)
ROOM_FIELD(GV_ViewCamera, SV_ViewCamera, View(index), m_cameraID, AsNumber, Builtin_Rounded)

#undef ROOM_WIDE
#undef ROOM_FIELD

// Background resources are not loaded yet: no slot names an existing one,
// so the size is 0.
bool GV_BackgroundWidth(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, 0.0);
    return true;
}

bool GV_BackgroundHeight(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, 0.0);
    return true;
}

// The view being drawn (0 outside the views loop).
bool GV_ViewCurrent(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_View);
    return true;
}

void InitRoomVariables()
{
    Variable_BuiltIn_Add("room", GV_Room, SV_Room, true);

    Variable_BuiltIn_Add("room_first", GV_RoomFirst, nullptr, false);
    Variable_BuiltIn_Add("room_last", GV_RoomLast, nullptr, false);

    Variable_BuiltIn_Add("transition_kind", GV_TransitionKind, SV_TransitionKind, true);
    Variable_BuiltIn_Add("transition_steps", GV_TransitionSteps, SV_TransitionSteps, true);
}

void InitRoomPropertyVariables()
{
    Variable_BuiltIn_Add("instance_count", GV_InstanceCount, nullptr, false);

    Variable_BuiltIn_Add("instance_id", GV_InstanceId, nullptr, false);

    Variable_BuiltIn_Add("room_width", GV_RoomWidth, SV_RoomWidth, true);
    Variable_BuiltIn_Add("room_height", GV_RoomHeight, SV_RoomHeight, true);
    Variable_BuiltIn_Add("room_caption", GV_RoomCaption, SV_RoomCaption, true);
    Variable_BuiltIn_Add("room_speed", GV_RoomSpeed, SV_RoomSpeed, true);
    Variable_BuiltIn_Add("room_persistent", GV_RoomPersistent, SV_RoomPersistent, true);
    Variable_BuiltIn_Add("background_color", GV_BackgroundColor, SV_BackgroundColor, true);
    Variable_BuiltIn_Add("background_showcolor", GV_BackgroundShowColor, SV_BackgroundShowColor, true);
    // The British spellings are aliases with ids of their own.
    Variable_BuiltIn_Add("background_colour", GV_BackgroundColor, SV_BackgroundColor, true);
    Variable_BuiltIn_Add("background_showcolour", GV_BackgroundShowColor, SV_BackgroundShowColor, true);

    Variable_BuiltIn_Add("background_visible", GV_BackgroundVisible, SV_BackgroundVisible, true);
    Variable_BuiltIn_Add("background_foreground", GV_BackgroundForeground, SV_BackgroundForeground, true);
    Variable_BuiltIn_Add("background_index", GV_BackgroundIndex, SV_BackgroundIndex, true);
    Variable_BuiltIn_Add("background_x", GV_BackgroundX, SV_BackgroundX, true);
    Variable_BuiltIn_Add("background_y", GV_BackgroundY, SV_BackgroundY, true);

    Variable_BuiltIn_Add("background_width", GV_BackgroundWidth, nullptr, false);
    Variable_BuiltIn_Add("background_height", GV_BackgroundHeight, nullptr, false);

    Variable_BuiltIn_Add("background_htiled", GV_BackgroundHTiled, SV_BackgroundHTiled, true);
    Variable_BuiltIn_Add("background_vtiled", GV_BackgroundVTiled, SV_BackgroundVTiled, true);
    Variable_BuiltIn_Add("background_xscale", GV_BackgroundXScale, SV_BackgroundXScale, true);
    Variable_BuiltIn_Add("background_yscale", GV_BackgroundYScale, SV_BackgroundYScale, true);
    Variable_BuiltIn_Add("background_hspeed", GV_BackgroundHSpeed, SV_BackgroundHSpeed, true);
    Variable_BuiltIn_Add("background_vspeed", GV_BackgroundVSpeed, SV_BackgroundVSpeed, true);
    Variable_BuiltIn_Add("background_blend", GV_BackgroundBlend, SV_BackgroundBlend, true);
    Variable_BuiltIn_Add("background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha, true);

    Variable_BuiltIn_Add("view_enabled", GV_ViewEnabled, SV_ViewEnabled, true);

    Variable_BuiltIn_Add("view_current", GV_ViewCurrent, nullptr, false);

    Variable_BuiltIn_Add("view_visible", GV_ViewVisible, SV_ViewVisible, true);
    Variable_BuiltIn_Add("view_xview", GV_ViewXview, SV_ViewXview, true);
    Variable_BuiltIn_Add("view_yview", GV_ViewYview, SV_ViewYview, true);
    Variable_BuiltIn_Add("view_wview", GV_ViewWview, SV_ViewWview, true);
    Variable_BuiltIn_Add("view_hview", GV_ViewHview, SV_ViewHview, true);
    Variable_BuiltIn_Add("view_xport", GV_ViewXport, SV_ViewXport, true);
    Variable_BuiltIn_Add("view_yport", GV_ViewYport, SV_ViewYport, true);
    Variable_BuiltIn_Add("view_wport", GV_ViewWport, SV_ViewWport, true);
    Variable_BuiltIn_Add("view_hport", GV_ViewHport, SV_ViewHport, true);
    Variable_BuiltIn_Add("view_angle", GV_ViewAngle, SV_ViewAngle, true);
    Variable_BuiltIn_Add("view_hborder", GV_ViewHBorder, SV_ViewHBorder, true);
    Variable_BuiltIn_Add("view_vborder", GV_ViewVBorder, SV_ViewVBorder, true);
    Variable_BuiltIn_Add("view_hspeed", GV_ViewHSpeed, SV_ViewHSpeed, true);
    Variable_BuiltIn_Add("view_vspeed", GV_ViewVspeed, SV_ViewVSpeed, true);
    Variable_BuiltIn_Add("view_object", GV_ViewObject, SV_ViewObject, true);
    Variable_BuiltIn_Add("view_surface_id", GV_ViewSurfaceID, SV_ViewSurfaceID, true);
    Variable_BuiltIn_Add("view_camera", GV_ViewCamera, SV_ViewCamera, true);
}
