#pragma once
// The room built-ins: room changes and the room order, and the resource
// built-ins that read and edit the room templates (never the live copy of
// the current room: an edit shows the next time the room is entered with a
// fresh copy).
#include <cstdint>

class CInstance;
struct RValue;

#define ROOM_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

ROOM_BUILTIN(F_RoomGoto)
ROOM_BUILTIN(F_RoomGotoPrevious)
ROOM_BUILTIN(F_RoomGotoNext)
ROOM_BUILTIN(F_RoomRestart)
ROOM_BUILTIN(F_RoomPrevious)
ROOM_BUILTIN(F_RoomNext)
ROOM_BUILTIN(F_RoomName)
ROOM_BUILTIN(F_RoomExists)
ROOM_BUILTIN(F_RoomSetWidth)
ROOM_BUILTIN(F_RoomSetHeight)
ROOM_BUILTIN(F_RoomSetCaption)
ROOM_BUILTIN(F_RoomSetPersistent)
ROOM_BUILTIN(F_RoomSetCode)
ROOM_BUILTIN(F_RoomSetViewEnabled)
ROOM_BUILTIN(F_RoomSetBackgroundColor)
ROOM_BUILTIN(F_RoomSetBackground)
ROOM_BUILTIN(F_RoomSetView)
ROOM_BUILTIN(F_RoomSetViewport)
ROOM_BUILTIN(F_RoomGetViewport)
ROOM_BUILTIN(F_RoomAdd)
ROOM_BUILTIN(F_RoomDuplicate)
ROOM_BUILTIN(F_RoomAssign)
ROOM_BUILTIN(F_RoomInstanceAdd)
ROOM_BUILTIN(F_RoomInstanceClear)
ROOM_BUILTIN(F_RoomTileAdd)
ROOM_BUILTIN(F_RoomTileAddExt)
ROOM_BUILTIN(F_RoomTileClear)
ROOM_BUILTIN(F_RoomGetCamera)
ROOM_BUILTIN(F_RoomSetCamera)

#undef ROOM_BUILTIN

// Direct entries of compiled game code: the same changes, no arguments.
void QXZVL_room_goto_previous();
void QXZVL_room_goto_next();
void QXZVL_room_restart();

// The colour word of a stored tile with that alpha: alpha clamped to 0..1
// (anything not >= 0, NaN included, counts as 0), times 255 truncated, in
// the top byte over white.
uint32_t Room_TileColour(float alpha);

// The room group of the game area's registration: room_goto, the previous
// and next changes, the room-order queries and room_restart.
void InitRoomGameFunctions();
// The room part of the resource area's registration (InitResourceFunctions
// calls it at the rooms' place): the template queries, setters and editors
// (some names only in one data format).
void InitRoomResourceFunctions();
