#pragma once
// What the physics module (above this floor) does for instances: ends the
// body an instance owns (CInstance::i_physicsobject), and steps the current
// room's physics world in place of the movement stage (false when the room
// has none). Physics_InstallHooks (physics/physics_world.h) installs them
// before any game data is loaded; until then no world steps.
class CPhysicsObject;

struct InstancePhysicsHooks {
    void (*endBody)(CPhysicsObject* body) = nullptr;
    bool (*stepRoomWorld)(bool anyPath) = nullptr;
};
extern InstancePhysicsHooks g_InstancePhysicsHooks;
