#include "physics/physics_world.h"

bool CPhysicsWorld::ms_debugMode = false;

void CPhysicsWorld::SetDebugMode()
{
    ms_debugMode = true;
}
