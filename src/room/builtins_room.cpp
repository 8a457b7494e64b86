/*
 * Handlers for the script calls that change rooms, walk the room order and edit stored room
 * templates. The two registration functions at the end bind script names to them; each handler
 * then reads its arguments from args by position and puts an answer, if it has one, in result.
 * Room changes are handed to the Command_ functions, while the template calls look a room up with
 * Room_Data and do nothing to it when that gives null. Several names are bound for one data format
 * only, so g_isOrvex must hold its final value before the resource registration runs.
 */
#include "room/builtins_room.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "room/room.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

// Guards the fixed m_Backgrounds and m_Views arrays: a script index must pass here before it is
// used as a subscript. Callers refuse a bad index, unlike the background_ and view_ variables,
// which fall back to slot 0.
bool SlotIndex(int index) { return index >= 0 && index < CRoom::kSlots; }

// Replaces a heap string owned by the room. A null text leaves the slot null, which is how a room
// has no caption or no code.
void ReplaceText(char** slot, const char* text)
{
    // Copied before the old string is freed, so text may point into the very string being
    // replaced.
    char* copy = text != nullptr ? QXStrDup(text) : nullptr;
    QXFree(*slot);
    *slot = copy;
}

// Shared body of both tile calls. Arguments 0 to 8 mean the same in each; only the scales and the
// colour word differ, so the caller supplies those.
void TileAdd(RValue& result, RValue* args, float xscale, float yscale, uint32_t colour)
{
    // Set first, so that both early returns below already answer -1.
    Builtin_SetReal(&result, -1.0);
    // The background is checked before the room: a missing one shows an error, whereas a missing
    // room just returns -1 quietly.
    if (!Background_Exists(QXGetInt32(args, 1))) {
        Error_Show_Action("Background does not exist.", false);
        return;
    }
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    if (room == nullptr) return;
    const int id = room->AddTileToStorage(QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                                          QXGetInt32(args, 4), QXGetInt32(args, 5), QXGetInt32(args, 6),
                                          QXGetInt32(args, 7), QXGetInt32(args, 8), xscale, yscale, colour);
    Builtin_SetReal(&result, id);
}

}  // namespace

uint32_t Room_TileColour(float alpha)
{
    // Written as a negated comparison because NaN fails every comparison; a plain alpha < 0 would
    // let it through to the integer cast, where the result is undefined.
    if (!(alpha >= 0.0f)) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    // For example 0.5 gives 127.5, cut to 127 (0x7F), so the word is 0x7FFFFFFF; 1.0 gives 255 and
    // 0xFFFFFFFF.
    const auto byte = static_cast<uint32_t>(alpha * 255.0f);
    return (byte << 24) | 0xFFFFFFu;
}

// ---------------------------------------------------------------------------
// Room changes and the room order

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The index is passed on unchecked. Transition_Kind is the same global that the
    // transition_kind variable reads and writes.
    Command_GotoRoom(QXGetInt32(args, 0), Transition_Kind);
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_PreviousRoom(Transition_Kind);
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_NextRoom(Transition_Kind);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_CurrentRoom(Transition_Kind);
}

void QXZVL_room_goto_previous() { Command_PreviousRoom(Transition_Kind); }
void QXZVL_room_goto_next() { Command_NextRoom(Transition_Kind); }
void QXZVL_room_restart() { Command_CurrentRoom(Transition_Kind); }

// Answers -1 both for a room that doesn't exist and for the first in the order, so Room_Previous
// is asked only when neither applies. With an order of 4, 2, 7, asking about 4 gives -1.
void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int room = QXGetInt32(args, 0);
    Builtin_SetReal(&result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

// Mirror of F_RoomPrevious, with the last room of the order as the end that gives -1.
void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int room = QXGetInt32(args, 0);
    Builtin_SetReal(&result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

// ---------------------------------------------------------------------------
// Queries

void F_RoomName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, Room_Name(QXGetInt32(args, 0)));
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Room_Exists(QXGetInt32(args, 0)));
}

// Returns visible, x, y, width and height of the port, in the order F_RoomSetViewport takes them
// as arguments 2 to 6.
void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    // Releases whatever result held before an array is put there; the arguments have been read by
    // this point.
    FREE_RValue(&result);
    // A missing room or bad slot still yields five elements, so a script can index the array
    // without testing it, but can't tell this from a hidden view with an empty port.
    if (room == nullptr || !SlotIndex(index)) {
        CreateArray(&result, 5, 0.0, 0.0, 0.0, 0.0, 0.0);
        return;
    }
    const CViewZV& v = room->m_Views[index];
    CreateArray(&result, 5, v.m_visible ? 1.0 : 0.0, static_cast<double>(v.m_xport), static_cast<double>(v.m_yport),
                static_cast<double>(v.m_wport), static_cast<double>(v.m_hport));
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    // The -1 for a missing room or bad slot can also be a stored value, since F_RoomSetCamera
    // accepts any integer.
    Builtin_SetReal(&result, room != nullptr && SlotIndex(index) ? room->m_Views[index].m_cameraID : -1);
}

// ---------------------------------------------------------------------------
// Setters of the templates

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // As in the other setters here, a missing room is skipped without an error and result is left
    // untouched.
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->m_Width = QXGetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->m_Height = QXGetInt32(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) ReplaceText(&room->m_pCaption, QXGetString(args, 1));
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->m_Persistent = QXGetBool(args, 1);
}

// Only the text changes: the code that runs at room start stays the same,
// and runs only while the room has a text at all.
void F_RoomSetCode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) ReplaceText(&room->m_pCode, QXGetString(args, 1));
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->m_EnableViews = QXGetBool(args, 1);
}

void F_RoomSetBackgroundColor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    if (room == nullptr) return;
    // The cast keeps the bit pattern, so an argument of -1 is stored as 0xFFFFFFFF.
    room->m_Colour = static_cast<uint32_t>(QXGetInt32(args, 1));
    room->m_ShowColour = QXGetBool(args, 2);
}

// Overwrites a background slot from arguments 2 to 11; the room and slot are checked before
// anything is written, so a refused call changes nothing.
void F_RoomSetBackground(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    if (room == nullptr || !SlotIndex(index)) return;
    CBackZV& b = room->m_Backgrounds[index];
    b.m_visible = QXGetBool(args, 2);
    b.m_foreground = QXGetBool(args, 3);
    b.m_index = QXGetInt32(args, 4);
    b.m_x = QXGetFloat(args, 5);
    b.m_y = QXGetFloat(args, 6);
    b.m_htiled = QXGetBool(args, 7);
    b.m_vtiled = QXGetBool(args, 8);
    b.m_hspeed = QXGetFloat(args, 9);
    b.m_vspeed = QXGetFloat(args, 10);
    b.m_alpha = QXGetFloat(args, 11);
    // The call has no scale arguments, so any scale the slot had is reset to 1. The slot's blend
    // colour is not touched.
    b.m_xscale = 1.0f;
    b.m_yscale = 1.0f;
}

// Sets the view rectangle as floats, but the port, borders, speeds and followed object as
// integers. The slot's camera, angle and surface keep their values.
void F_RoomSetView(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    if (room == nullptr || !SlotIndex(index)) return;
    CViewZV& v = room->m_Views[index];
    v.m_visible = QXGetBool(args, 2);
    v.m_xview = QXGetFloat(args, 3);
    v.m_yview = QXGetFloat(args, 4);
    v.m_wview = QXGetFloat(args, 5);
    v.m_hview = QXGetFloat(args, 6);
    v.m_xport = QXGetInt32(args, 7);
    v.m_yport = QXGetInt32(args, 8);
    v.m_wport = QXGetInt32(args, 9);
    v.m_hport = QXGetInt32(args, 10);
    v.m_hborder = QXGetInt32(args, 11);
    v.m_vborder = QXGetInt32(args, 12);
    v.m_hspeed = QXGetInt32(args, 13);
    v.m_vspeed = QXGetInt32(args, 14);
    v.m_object = QXGetInt32(args, 15);
}

// Writes just the visible flag and the port; the view rectangle, borders and followed object stay
// as they were.
void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    if (room == nullptr || !SlotIndex(index)) return;
    CViewZV& v = room->m_Views[index];
    v.m_visible = QXGetBool(args, 2);
    v.m_xport = QXGetInt32(args, 3);
    v.m_yport = QXGetInt32(args, 4);
    v.m_wport = QXGetInt32(args, 5);
    v.m_hport = QXGetInt32(args, 6);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    const int index = QXGetInt32(args, 1);
    if (room == nullptr || !SlotIndex(index)) return;
    room->m_Views[index].m_cameraID = QXGetInt32(args, 2);
}

// ---------------------------------------------------------------------------
// Rooms made at run time, stored instances and tiles

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Room_Add());
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Room_Duplicate(QXGetInt32(args, 0)));
}

// A false return from Room_Assign is the one failure reported; the script receives no result value
// either way.
void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!Room_Assign(QXGetInt32(args, 0), QXGetInt32(args, 1)))
        Error_Show_Action("Error assigning a room.", false);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CRoom* room = Room_Data(QXGetInt32(args, 0));
    if (room == nullptr) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    // Positions are stored as whole numbers, truncated toward zero; NaN and
    // values outside the int range are held at its edge (0 for NaN).
    auto whole = [](float v) -> int {
        if (!(v == v)) return 0;
        // As a float this constant rounds up to 2147483648, so the test catches every value too
        // large for int; the next float below, 2147483520, still fits. Ordinary values lose their
        // fraction: 12.9 becomes 12 and -3.7 becomes -3.
        if (v >= 2147483647.0f) return INT32_MAX;
        if (v <= -2147483648.0f) return INT32_MIN;
        return static_cast<int>(std::trunc(v));
    };
    Builtin_SetReal(&result, room->AddInstanceToStorage(whole(QXGetFloat(args, 1)), whole(QXGetFloat(args, 2)),
                                                        QXGetInt32(args, 3)));
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->ClearStorageInstances();
}

void F_RoomTileAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Unscaled and opaque white, the same colour word Room_TileColour gives for an alpha of 1.
    TileAdd(result, args, 1.0f, 1.0f, 0xFFFFFFFFu);
}

void F_RoomTileAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Arguments 9 and 10 are the scales and 11 the alpha, following the nine that TileAdd reads
    // itself.
    TileAdd(result, args, QXGetFloat(args, 9), QXGetFloat(args, 10), Room_TileColour(QXGetFloat(args, 11)));
}

void F_RoomTileClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CRoom* room = Room_Data(QXGetInt32(args, 0))) room->ClearStorageTiles();
}

// ---------------------------------------------------------------------------
// Registration

void InitRoomGameFunctions()
{
    // The number is the argument count and must cover the highest args index the handler reads:
    // F_RoomSetView reads up to 15 and is registered with 16.
    Function_Add("room_goto", F_RoomGoto, 1, false);
    Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, false);
    Function_Add("room_goto_next", F_RoomGotoNext, 0, false);
    Function_Add("room_previous", F_RoomPrevious, 1, false);
    Function_Add("room_next", F_RoomNext, 1, false);
    Function_Add("room_restart", F_RoomRestart, 0, false);
}

void InitRoomResourceFunctions()
{
    Function_Add("room_name", F_RoomName, 1, false);
    Function_Add("room_exists", F_RoomExists, 1, false);
    // A second name for the handler behind room_name; the two colour spellings below share one in
    // the same way.
    Function_Add("room_get_name", F_RoomName, 1, false);
    Function_Add("room_set_width", F_RoomSetWidth, 2, true);
    Function_Add("room_set_height", F_RoomSetHeight, 2, true);
    Function_Add("room_set_caption", F_RoomSetCaption, 2, true);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, true);
    Function_Add("room_set_code", F_RoomSetCode, 2, true);
    Function_Add("room_set_background_color", F_RoomSetBackgroundColor, 3, true);
    Function_Add("room_set_background_colour", F_RoomSetBackgroundColor, 3, true);
    Function_Add("room_set_background", F_RoomSetBackground, 12, true);
    // One format sets a whole view in one call, the other has only the port calls here and the
    // camera calls at the end. A script name outside its format is never registered.
    if (!g_isOrvex) {
        Function_Add("room_set_view", F_RoomSetView, 16, true);
    } else {
        Function_Add("room_set_viewport", F_RoomSetViewport, 7, true);
        Function_Add("room_get_viewport", F_RoomGetViewport, 2, true);
    }
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, true);
    Function_Add("room_add", F_RoomAdd, 0, true);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, true);
    Function_Add("room_assign", F_RoomAssign, 2, true);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, true);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, true);
    Function_Add("room_tile_add", F_RoomTileAdd, 9, true);
    Function_Add("room_tile_add_ext", F_RoomTileAddExt, 12, true);
    Function_Add("room_tile_clear", F_RoomTileClear, 1, true);
    if (g_isOrvex) {
        Function_Add("room_get_camera", F_RoomGetCamera, 2, true);
        Function_Add("room_set_camera", F_RoomSetCamera, 3, true);
    }
}
