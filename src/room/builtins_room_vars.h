#pragma once
// Built-in variables of the current room: its index, order, size, caption,
// speed and persistence, its instance list, and its legacy backgrounds and
// views (indexed 0 to 7).
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

BUILTIN_ACCESSOR(GV_Room) BUILTIN_ACCESSOR(SV_Room)
BUILTIN_ACCESSOR(GV_RoomFirst)
BUILTIN_ACCESSOR(GV_RoomLast)
BUILTIN_ACCESSOR(GV_TransitionKind) BUILTIN_ACCESSOR(SV_TransitionKind)
BUILTIN_ACCESSOR(GV_TransitionSteps) BUILTIN_ACCESSOR(SV_TransitionSteps)
BUILTIN_ACCESSOR(GV_InstanceCount)
BUILTIN_ACCESSOR(GV_InstanceId)
BUILTIN_ACCESSOR(GV_RoomWidth) BUILTIN_ACCESSOR(SV_RoomWidth)
BUILTIN_ACCESSOR(GV_RoomHeight) BUILTIN_ACCESSOR(SV_RoomHeight)
BUILTIN_ACCESSOR(GV_RoomCaption) BUILTIN_ACCESSOR(SV_RoomCaption)
BUILTIN_ACCESSOR(GV_RoomSpeed) BUILTIN_ACCESSOR(SV_RoomSpeed)
BUILTIN_ACCESSOR(GV_RoomPersistent) BUILTIN_ACCESSOR(SV_RoomPersistent)
BUILTIN_ACCESSOR(GV_BackgroundColor) BUILTIN_ACCESSOR(SV_BackgroundColor)
BUILTIN_ACCESSOR(GV_BackgroundShowColor) BUILTIN_ACCESSOR(SV_BackgroundShowColor)
BUILTIN_ACCESSOR(GV_BackgroundVisible) BUILTIN_ACCESSOR(SV_BackgroundVisible)
BUILTIN_ACCESSOR(GV_BackgroundForeground) BUILTIN_ACCESSOR(SV_BackgroundForeground)
BUILTIN_ACCESSOR(GV_BackgroundIndex) BUILTIN_ACCESSOR(SV_BackgroundIndex)
BUILTIN_ACCESSOR(GV_BackgroundX) BUILTIN_ACCESSOR(SV_BackgroundX)
BUILTIN_ACCESSOR(GV_BackgroundY) BUILTIN_ACCESSOR(SV_BackgroundY)
BUILTIN_ACCESSOR(GV_BackgroundWidth)
BUILTIN_ACCESSOR(GV_BackgroundHeight)
BUILTIN_ACCESSOR(GV_BackgroundHTiled) BUILTIN_ACCESSOR(SV_BackgroundHTiled)
BUILTIN_ACCESSOR(GV_BackgroundVTiled) BUILTIN_ACCESSOR(SV_BackgroundVTiled)
BUILTIN_ACCESSOR(GV_BackgroundXScale) BUILTIN_ACCESSOR(SV_BackgroundXScale)
BUILTIN_ACCESSOR(GV_BackgroundYScale) BUILTIN_ACCESSOR(SV_BackgroundYScale)
BUILTIN_ACCESSOR(GV_BackgroundHSpeed) BUILTIN_ACCESSOR(SV_BackgroundHSpeed)
BUILTIN_ACCESSOR(GV_BackgroundVSpeed) BUILTIN_ACCESSOR(SV_BackgroundVSpeed)
BUILTIN_ACCESSOR(GV_BackgroundBlend) BUILTIN_ACCESSOR(SV_BackgroundBlend)
BUILTIN_ACCESSOR(GV_BackgroundAlpha) BUILTIN_ACCESSOR(SV_BackgroundAlpha)
BUILTIN_ACCESSOR(GV_ViewEnabled) BUILTIN_ACCESSOR(SV_ViewEnabled)
BUILTIN_ACCESSOR(GV_ViewCurrent)
BUILTIN_ACCESSOR(GV_ViewVisible) BUILTIN_ACCESSOR(SV_ViewVisible)
BUILTIN_ACCESSOR(GV_ViewXview) BUILTIN_ACCESSOR(SV_ViewXview)
BUILTIN_ACCESSOR(GV_ViewYview) BUILTIN_ACCESSOR(SV_ViewYview)
BUILTIN_ACCESSOR(GV_ViewWview) BUILTIN_ACCESSOR(SV_ViewWview)
BUILTIN_ACCESSOR(GV_ViewHview) BUILTIN_ACCESSOR(SV_ViewHview)
BUILTIN_ACCESSOR(GV_ViewXport) BUILTIN_ACCESSOR(SV_ViewXport)
BUILTIN_ACCESSOR(GV_ViewYport) BUILTIN_ACCESSOR(SV_ViewYport)
BUILTIN_ACCESSOR(GV_ViewWport) BUILTIN_ACCESSOR(SV_ViewWport)
BUILTIN_ACCESSOR(GV_ViewHport) BUILTIN_ACCESSOR(SV_ViewHport)
BUILTIN_ACCESSOR(GV_ViewAngle) BUILTIN_ACCESSOR(SV_ViewAngle)
BUILTIN_ACCESSOR(GV_ViewHBorder) BUILTIN_ACCESSOR(SV_ViewHBorder)
BUILTIN_ACCESSOR(GV_ViewVBorder) BUILTIN_ACCESSOR(SV_ViewVBorder)
BUILTIN_ACCESSOR(GV_ViewHSpeed) BUILTIN_ACCESSOR(SV_ViewHSpeed)
BUILTIN_ACCESSOR(GV_ViewVspeed) BUILTIN_ACCESSOR(SV_ViewVSpeed)
BUILTIN_ACCESSOR(GV_ViewObject) BUILTIN_ACCESSOR(SV_ViewObject)
BUILTIN_ACCESSOR(GV_ViewSurfaceID) BUILTIN_ACCESSOR(SV_ViewSurfaceID)
BUILTIN_ACCESSOR(GV_ViewCamera) BUILTIN_ACCESSOR(SV_ViewCamera)

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// room, room_first, room_last and the transition variables.
void InitRoomVariables();
// The instance count and ids, the room's properties, backgrounds and views.
void InitRoomPropertyVariables();
