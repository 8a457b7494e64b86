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

// Without a current room every index is noone.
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

namespace {

// The index of the current room; a write asks for a change to that room,
// which the main loop carries out at the end of the step.
bool SV_Room(CInstance*, int, RValue* value)
{
    Command_GotoRoom(Builtin_Rounded(value), Transition_Kind);
    return true;
}

// Transitions are not drawn: a write is noted on the debug console and the
// kind goes back to 0.
bool SV_TransitionKind(CInstance*, int, RValue* value)
{
    Transition_Kind = Builtin_Rounded(value);
    dbg_csol->Output("%s", "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                           "SV_TransitionKind() .\n");
    Transition_Kind = 0;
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

// The room's fields and those of its backgrounds and views. An index
// outside 0..7 selects slot 0; without a current room there is nothing to
// read or write.
CBackZV* Background(int index)
{
    return Run_Room != nullptr ? &Run_Room->m_Backgrounds[Builtin_FixedIndex(index, CRoom::kSlots)] : nullptr;
}

CViewZV* View(int index)
{
    return Run_Room != nullptr ? &Run_Room->m_Views[Builtin_FixedIndex(index, CRoom::kSlots)] : nullptr;
}

double AsNumber(double v) { return v; }
double AsFlag(bool v) { return v ? 1.0 : 0.0; }
double AsUnsigned(uint32_t v) { return static_cast<double>(v); }
// The blend colour is a signed word: a stored -1 reads back as -1.
double AsSignedWord(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t RoundedWord(const RValue* value) { return static_cast<uint32_t>(Builtin_Rounded(value)); }

#define ROOM_GET(object, field, read)                     \
    [](CInstance*, int index, RValue* result) {           \
        auto* target = object;                            \
        if (target == nullptr) return false;              \
        Builtin_SetReal(result, read(target->field));     \
        return true;                                      \
    }
#define ROOM_SET(object, field, write)                    \
    [](CInstance*, int index, RValue* value) {            \
        auto* target = object;                            \
        if (target == nullptr) return false;              \
        target->field = write(value);                     \
        return true;                                      \
    }
#define ROOM_FIELD(object, field, read, write) ROOM_GET(object, field, read), ROOM_SET(object, field, write)
// The index argument is unused by the room-wide fields.
#define ROOM_WIDE(index) ((void)(index), Run_Room)

}  // namespace

// The accessors the view_get_ and view_set_ built-ins share.
const PFUNC_BUILTIN_VAR GV_ViewVisible = ROOM_GET(View(index), m_visible, AsFlag);
const PFUNC_BUILTIN_VAR SV_ViewVisible = ROOM_SET(View(index), m_visible, Builtin_AboveZero);
const PFUNC_BUILTIN_VAR GV_ViewXport = ROOM_GET(View(index), m_xport, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewXport = ROOM_SET(View(index), m_xport, Builtin_Rounded);
const PFUNC_BUILTIN_VAR GV_ViewYport = ROOM_GET(View(index), m_yport, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewYport = ROOM_SET(View(index), m_yport, Builtin_Rounded);
const PFUNC_BUILTIN_VAR GV_ViewWport = ROOM_GET(View(index), m_wport, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewWport = ROOM_SET(View(index), m_wport, Builtin_Rounded);
const PFUNC_BUILTIN_VAR GV_ViewHport = ROOM_GET(View(index), m_hport, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewHport = ROOM_SET(View(index), m_hport, Builtin_Rounded);
const PFUNC_BUILTIN_VAR GV_ViewSurfaceID = ROOM_GET(View(index), m_surfaceID, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewSurfaceID = ROOM_SET(View(index), m_surfaceID, Builtin_Rounded);
const PFUNC_BUILTIN_VAR GV_ViewCamera = ROOM_GET(View(index), m_cameraID, AsNumber);
const PFUNC_BUILTIN_VAR SV_ViewCamera = ROOM_SET(View(index), m_cameraID, Builtin_Rounded);

namespace {

// The British spellings are aliases of these, with ids of their own.
constexpr PFUNC_BUILTIN_VAR GV_BackgroundColor = ROOM_GET(ROOM_WIDE(index), m_Colour, AsUnsigned);
constexpr PFUNC_BUILTIN_VAR SV_BackgroundColor = ROOM_SET(ROOM_WIDE(index), m_Colour, RoundedWord);
constexpr PFUNC_BUILTIN_VAR GV_BackgroundShowColor = ROOM_GET(ROOM_WIDE(index), m_ShowColour, AsFlag);
constexpr PFUNC_BUILTIN_VAR SV_BackgroundShowColor = ROOM_SET(ROOM_WIDE(index), m_ShowColour, Builtin_AboveZero);

// Background resources are not loaded yet: no slot names an existing one,
// so the size is 0.
bool GV_BackgroundSize(CInstance*, int, RValue* result)
{
    if (Run_Room == nullptr) return false;
    Builtin_SetReal(result, 0.0);
    return true;
}

const BuiltinVariableSpec kRoomVariables[] = {
    {"room", BUILTIN_REAL_GETTER(Current_Room), SV_Room},

    // The first and last entries of the room order; -1 while the order is
    // empty.
    {"room_first", BUILTIN_REAL_GETTER(Room_First()), nullptr},
    {"room_last", BUILTIN_REAL_GETTER(Room_Last()), nullptr},

    {"transition_kind", BUILTIN_REAL_GETTER(Transition_Kind), SV_TransitionKind},
    // Transition steps are not used: they read 0 and writes are accepted.
    {"transition_steps", BUILTIN_REAL_GETTER(0.0), [](CInstance*, int, RValue*) { return true; }},
};

const BuiltinVariableSpec kRoomPropertyVariables[] = {
    // Without a current room there are no instances.
    {"instance_count", BUILTIN_REAL_GETTER(Run_Room != nullptr ? Run_Room->m_Active.m_Count : 0), nullptr},

    {"instance_id", GV_InstanceId, nullptr},

    {"room_width", ROOM_FIELD(ROOM_WIDE(index), m_Width, AsNumber, Builtin_Rounded)},
    {"room_height", ROOM_FIELD(ROOM_WIDE(index), m_Height, AsNumber, Builtin_Rounded)},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", ROOM_FIELD(ROOM_WIDE(index), m_Persistent, AsFlag, Builtin_AboveZero)},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GV_BackgroundShowColor, SV_BackgroundShowColor},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolour", GV_BackgroundShowColor, SV_BackgroundShowColor},

    {"background_visible", ROOM_FIELD(Background(index), m_visible, AsFlag, Builtin_AboveZero)},
    {"background_foreground", ROOM_FIELD(Background(index), m_foreground, AsFlag, Builtin_AboveZero)},
    {"background_index", ROOM_FIELD(Background(index), m_index, AsNumber, Builtin_Rounded)},
    {"background_x", ROOM_FIELD(Background(index), m_x, AsNumber, Builtin_Single)},
    {"background_y", ROOM_FIELD(Background(index), m_y, AsNumber, Builtin_Single)},

    {"background_width", GV_BackgroundSize, nullptr},
    {"background_height", GV_BackgroundSize, nullptr},

    {"background_htiled", ROOM_FIELD(Background(index), m_htiled, AsFlag, Builtin_AboveZero)},
    {"background_vtiled", ROOM_FIELD(Background(index), m_vtiled, AsFlag, Builtin_AboveZero)},
    {"background_xscale", ROOM_FIELD(Background(index), m_xscale, AsNumber, Builtin_Single)},
    {"background_yscale", ROOM_FIELD(Background(index), m_yscale, AsNumber, Builtin_Single)},
    {"background_hspeed", ROOM_FIELD(Background(index), m_hspeed, AsNumber, Builtin_Single)},
    {"background_vspeed", ROOM_FIELD(Background(index), m_vspeed, AsNumber, Builtin_Single)},
    {"background_blend", ROOM_FIELD(Background(index), m_blend, AsSignedWord, RoundedWord)},
    {"background_alpha", ROOM_FIELD(Background(index), m_alpha, AsNumber, Builtin_Single)},

    {"view_enabled", ROOM_FIELD(ROOM_WIDE(index), m_EnableViews, AsFlag, Builtin_AboveZero)},

    // The view being drawn (0 outside the views loop).
    {"view_current", BUILTIN_REAL_GETTER(Current_View), nullptr},

    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", ROOM_FIELD(View(index), m_xview, AsNumber, Builtin_Single)},
    {"view_yview", ROOM_FIELD(View(index), m_yview, AsNumber, Builtin_Single)},
    {"view_wview", ROOM_FIELD(View(index), m_wview, AsNumber, Builtin_Single)},
    {"view_hview", ROOM_FIELD(View(index), m_hview, AsNumber, Builtin_Single)},
    {"view_xport", GV_ViewXport, SV_ViewXport},
    {"view_yport", GV_ViewYport, SV_ViewYport},
    {"view_wport", GV_ViewWport, SV_ViewWport},
    {"view_hport", GV_ViewHport, SV_ViewHport},
    {"view_angle", ROOM_FIELD(View(index), m_angle, AsNumber, Builtin_Single)},
    {"view_hborder", ROOM_FIELD(View(index), m_hborder, AsNumber, Builtin_Rounded)},
    {"view_vborder", ROOM_FIELD(View(index), m_vborder, AsNumber, Builtin_Rounded)},
    {"view_hspeed", ROOM_FIELD(View(index), m_hspeed, AsNumber, Builtin_Rounded)},
    {"view_vspeed", ROOM_FIELD(View(index), m_vspeed, AsNumber, Builtin_Rounded)},
    {"view_object", ROOM_FIELD(View(index), m_object, AsNumber, Builtin_Rounded)},
    {"view_surface_id", GV_ViewSurfaceID, SV_ViewSurfaceID},
    {"view_camera", GV_ViewCamera, SV_ViewCamera},
};

#undef ROOM_WIDE
#undef ROOM_FIELD
#undef ROOM_SET
#undef ROOM_GET

}  // namespace

void InitRoomVariables() { Variable_BuiltIn_AddTable(kRoomVariables); }

void InitRoomPropertyVariables() { Variable_BuiltIn_AddTable(kRoomPropertyVariables); }
