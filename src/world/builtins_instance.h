#pragma once
// The instance query and activation built-ins of the game area: counting,
// finding and measuring instances, and turning them off and on by object,
// for all, and by region. Activation changes the flag at once (every pass
// and query skips a deactivated instance from then on) and queues the
// instance, so the step moves it between the room's lists afterwards.
class CInstance;
struct RValue;

#define INSTANCE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

INSTANCE_BUILTIN(F_CollisionPoint)
INSTANCE_BUILTIN(F_CollisionRectangle)
INSTANCE_BUILTIN(F_CollisionCircle)
INSTANCE_BUILTIN(F_CollisionEllipse)
INSTANCE_BUILTIN(F_CollisionLine)
INSTANCE_BUILTIN(F_InstancePosition)
INSTANCE_BUILTIN(F_InstancePlace)
INSTANCE_BUILTIN(F_PositionEmpty)
INSTANCE_BUILTIN(F_PositionMeeting)
INSTANCE_BUILTIN(F_InstanceFind)
INSTANCE_BUILTIN(F_InstanceExists)
INSTANCE_BUILTIN(F_InstanceNumber)
INSTANCE_BUILTIN(F_InstanceNearest)
INSTANCE_BUILTIN(F_InstanceFurthest)
INSTANCE_BUILTIN(F_InstanceIdGet)
INSTANCE_BUILTIN(F_DistanceToPoint)
INSTANCE_BUILTIN(F_DistanceToObject)
INSTANCE_BUILTIN(F_InstanceDeactivateAll)
INSTANCE_BUILTIN(F_InstanceDeactivateObject)
INSTANCE_BUILTIN(F_InstanceDeactivateRegion)
INSTANCE_BUILTIN(F_InstanceActivateAll)
INSTANCE_BUILTIN(F_InstanceActivateObject)
INSTANCE_BUILTIN(F_InstanceActivateRegion)
INSTANCE_BUILTIN(F_InstanceDeactivateRegionSpecial)

#undef INSTANCE_BUILTIN

// Direct entries of compiled game code.
bool QXZVL_instance_exists(CInstance* self, CInstance* other, int target);
int QXZVL_instance_number(CInstance* self, CInstance* other, int target);
// True when an instance activated this step (queued, neither marked nor
// deactivated) has object as its object or as an ancestor of its object.
bool QXZVL_instance_waiting_for_activation(int object);
// Is an instance of target at the point? -1 and -2 name self and other.
bool QXZVL_position_meeting(CInstance* self, CInstance* other, float x, float y, int target);

// Deactivates / activates one instance: the flag now, the room lists when
// the step applies the queue.
void Instance_Deactivate(CInstance* instance);
void Instance_Activate(CInstance* instance);
