#pragma once
// Built-in variables of an instance's physics body (phy_...).
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

BUILTIN_ACCESSOR(GV_PhysicsAngle) BUILTIN_ACCESSOR(SV_PhysicsAngle)
BUILTIN_ACCESSOR(GV_PhysicsPositionX) BUILTIN_ACCESSOR(SV_PhysicsPositionX)
BUILTIN_ACCESSOR(GV_PhysicsPositionY) BUILTIN_ACCESSOR(SV_PhysicsPositionY)
BUILTIN_ACCESSOR(GV_PhysicsAngularVelocity) BUILTIN_ACCESSOR(SV_PhysicsAngularVelocity)
BUILTIN_ACCESSOR(GV_PhysicsLinearVelocityX) BUILTIN_ACCESSOR(SV_PhysicsLinearVelocityX)
BUILTIN_ACCESSOR(GV_PhysicsLinearVelocityY) BUILTIN_ACCESSOR(SV_PhysicsLinearVelocityY)
BUILTIN_ACCESSOR(GV_PhysicsSpeedX) BUILTIN_ACCESSOR(SV_PhysicsSpeedX)
BUILTIN_ACCESSOR(GV_PhysicsSpeedY) BUILTIN_ACCESSOR(SV_PhysicsSpeedY)
BUILTIN_ACCESSOR(GV_PhysicsAngularDamping) BUILTIN_ACCESSOR(SV_PhysicsAngularDamping)
BUILTIN_ACCESSOR(GV_PhysicsLinearDamping) BUILTIN_ACCESSOR(SV_PhysicsLinearDamping)
BUILTIN_ACCESSOR(GV_PhysicsBullet) BUILTIN_ACCESSOR(SV_PhysicsBullet)
BUILTIN_ACCESSOR(GV_PhysicsFixedRotation) BUILTIN_ACCESSOR(SV_PhysicsFixedRotation)
BUILTIN_ACCESSOR(GV_PhysicsActive) BUILTIN_ACCESSOR(SV_PhysicsActive)
BUILTIN_ACCESSOR(GV_PhysicsMass)
BUILTIN_ACCESSOR(GV_PhysicsInertia)
BUILTIN_ACCESSOR(GV_PhysicsCOM_X)
BUILTIN_ACCESSOR(GV_PhysicsCOM_Y)
BUILTIN_ACCESSOR(GV_PhysicsSpeed)
BUILTIN_ACCESSOR(GV_PhysicsBodyDynamic)
BUILTIN_ACCESSOR(GV_PhysicsBodyKinematic)
BUILTIN_ACCESSOR(GV_PhysicsBodySleeping)
BUILTIN_ACCESSOR(GV_PhysicsPositionXPrevious)
BUILTIN_ACCESSOR(GV_PhysicsPositionYPrevious)
BUILTIN_ACCESSOR(GV_PhysicsCollisionPointCount)
BUILTIN_ACCESSOR(GV_PhysicsCollisionPositionX)
BUILTIN_ACCESSOR(GV_PhysicsCollisionPositionY)
BUILTIN_ACCESSOR(GV_PhysicsCollisionNormalX)
BUILTIN_ACCESSOR(GV_PhysicsCollisionNormalY)

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// The physics variables of the instance block (phy_...).
void InitPhysicsVariables();
