#pragma once
// What the physics module (above this floor) does for the physics world a
// room owns (CRoom::m_pPhysicsWorld): makes one (metres per pixel, steps per
// second, gravity), copies one and ends one. Physics_InstallHooks
// (physics/physics_world.h) installs them before any game data is loaded;
// until then a room gets no world.
class CPhysicsWorld;

struct RoomPhysicsHooks {
    CPhysicsWorld* (*make)(float scale, int speed, float gravityX, float gravityY) = nullptr;
    CPhysicsWorld* (*copy)(CPhysicsWorld* source) = nullptr;
    void (*end)(CPhysicsWorld* world) = nullptr;
};
extern RoomPhysicsHooks g_RoomPhysicsHooks;
