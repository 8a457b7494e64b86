#pragma once
// The creation, copy, change and destruction built-ins of the game area,
// thin over the instance commands.

class CInstance;
class QXRValue;
struct RValue;

// instance_create(x, y, object) / instance_create_depth(x, y, depth,
// object): the new id, or -1 when creation failed.
void F_InstanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instance_create_layer(x, y, layer, object): a string names the layer,
// anything else is its id; the new id or noone (-4).
void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instance_copy(performEvents): the new id.
void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instance_change(object, performEvents).
void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instance_destroy([target [, performDestroyEvent]]).
void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// instance_sprite(sprite).
void F_InstanceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// position_destroy(x, y), position_change(x, y, object, performEvents).
void F_PositionDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Destroys one instance (with its destroy event, or only the clean-up
// event without the flag); null, marked or deactivated instances are left.
void DoDestroy(CInstance* instance, bool performDestroyEvent);
// The same for every live instance a with-iteration over target yields.
void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool performDestroyEvent);

// Direct entries for compiled game code.
int QXZVL_instance_create(float x, float y, int object);
void QXZVL_instance_change(CInstance* self, int object, bool performEvents);
// instance_destroy with the arguments as the compiled code holds them: the
// target (self when there is none) and the destroy-event flag (on when
// absent).
void QXZVL_instance_destroy(CInstance* self, CInstance* other, int argc, QXRValue** args);
