#pragma once
// Built-in variables of the current room: its index, order, size, caption,
// speed and persistence, its instance list, and its legacy backgrounds and
// views (indexed 0 to 7).
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

// The instance of the current room at an index (noone outside the list),
// which instance_id reads and instance_id_get calls.
bool GV_InstanceId(CInstance* self, int arrayIndex, RValue* result);

// The view fields the view_get_ and view_set_ built-ins reach through the
// variables' accessors.
extern const PFUNC_BUILTIN_VAR GV_ViewVisible, SV_ViewVisible;
extern const PFUNC_BUILTIN_VAR GV_ViewXport, SV_ViewXport;
extern const PFUNC_BUILTIN_VAR GV_ViewYport, SV_ViewYport;
extern const PFUNC_BUILTIN_VAR GV_ViewWport, SV_ViewWport;
extern const PFUNC_BUILTIN_VAR GV_ViewHport, SV_ViewHport;
extern const PFUNC_BUILTIN_VAR GV_ViewSurfaceID, SV_ViewSurfaceID;
extern const PFUNC_BUILTIN_VAR GV_ViewCamera, SV_ViewCamera;

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// room, room_first, room_last and the transition variables.
void InitRoomVariables();
// The instance count and ids, the room's properties, backgrounds and views.
void InitRoomPropertyVariables();
