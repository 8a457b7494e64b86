#include "physics/builtins_physics_vars.h"

#include "code/builtin_accessor.h"

// Instances do not own physics bodies and rooms have no physics world yet:
// every phy_ variable says so instead of answering.
BUILTIN_NOT_AVAILABLE(GV_PhysicsAngle, "phy_rotation")
BUILTIN_NOT_AVAILABLE(SV_PhysicsAngle, "phy_rotation")
BUILTIN_NOT_AVAILABLE(GV_PhysicsPositionX, "phy_position_x")
BUILTIN_NOT_AVAILABLE(SV_PhysicsPositionX, "phy_position_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsPositionY, "phy_position_y")
BUILTIN_NOT_AVAILABLE(SV_PhysicsPositionY, "phy_position_y")
BUILTIN_NOT_AVAILABLE(GV_PhysicsAngularVelocity, "phy_angular_velocity")
BUILTIN_NOT_AVAILABLE(SV_PhysicsAngularVelocity, "phy_angular_velocity")
BUILTIN_NOT_AVAILABLE(GV_PhysicsLinearVelocityX, "phy_linear_velocity_x")
BUILTIN_NOT_AVAILABLE(SV_PhysicsLinearVelocityX, "phy_linear_velocity_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsLinearVelocityY, "phy_linear_velocity_y")
BUILTIN_NOT_AVAILABLE(SV_PhysicsLinearVelocityY, "phy_linear_velocity_y")
BUILTIN_NOT_AVAILABLE(GV_PhysicsSpeedX, "phy_speed_x")
BUILTIN_NOT_AVAILABLE(SV_PhysicsSpeedX, "phy_speed_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsSpeedY, "phy_speed_y")
BUILTIN_NOT_AVAILABLE(SV_PhysicsSpeedY, "phy_speed_y")
BUILTIN_NOT_AVAILABLE(GV_PhysicsAngularDamping, "phy_angular_damping")
BUILTIN_NOT_AVAILABLE(SV_PhysicsAngularDamping, "phy_angular_damping")
BUILTIN_NOT_AVAILABLE(GV_PhysicsLinearDamping, "phy_linear_damping")
BUILTIN_NOT_AVAILABLE(SV_PhysicsLinearDamping, "phy_linear_damping")
BUILTIN_NOT_AVAILABLE(GV_PhysicsBullet, "phy_bullet")
BUILTIN_NOT_AVAILABLE(SV_PhysicsBullet, "phy_bullet")
BUILTIN_NOT_AVAILABLE(GV_PhysicsFixedRotation, "phy_fixed_rotation")
BUILTIN_NOT_AVAILABLE(SV_PhysicsFixedRotation, "phy_fixed_rotation")
BUILTIN_NOT_AVAILABLE(GV_PhysicsActive, "phy_active")
BUILTIN_NOT_AVAILABLE(SV_PhysicsActive, "phy_active")
BUILTIN_NOT_AVAILABLE(GV_PhysicsMass, "phy_mass")
BUILTIN_NOT_AVAILABLE(GV_PhysicsInertia, "phy_inertia")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCOM_X, "phy_com_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCOM_Y, "phy_com_y")
BUILTIN_NOT_AVAILABLE(GV_PhysicsSpeed, "phy_speed")
BUILTIN_NOT_AVAILABLE(GV_PhysicsBodyDynamic, "phy_dynamic")
BUILTIN_NOT_AVAILABLE(GV_PhysicsBodyKinematic, "phy_kinematic")
BUILTIN_NOT_AVAILABLE(GV_PhysicsBodySleeping, "phy_sleeping")
BUILTIN_NOT_AVAILABLE(GV_PhysicsPositionXPrevious, "phy_position_xprevious")
BUILTIN_NOT_AVAILABLE(GV_PhysicsPositionYPrevious, "phy_position_yprevious")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCollisionPointCount, "phy_collision_points")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCollisionPositionX, "phy_collision_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCollisionPositionY, "phy_collision_y")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCollisionNormalX, "phy_col_normal_x")
BUILTIN_NOT_AVAILABLE(GV_PhysicsCollisionNormalY, "phy_col_normal_y")

void InitPhysicsVariables()
{
    Variable_BuiltIn_Add("phy_rotation", GV_PhysicsAngle, SV_PhysicsAngle, true);
    Variable_BuiltIn_Add("phy_position_x", GV_PhysicsPositionX, SV_PhysicsPositionX, true);
    Variable_BuiltIn_Add("phy_position_y", GV_PhysicsPositionY, SV_PhysicsPositionY, true);
    Variable_BuiltIn_Add("phy_angular_velocity", GV_PhysicsAngularVelocity, SV_PhysicsAngularVelocity, true);
    Variable_BuiltIn_Add("phy_linear_velocity_x", GV_PhysicsLinearVelocityX, SV_PhysicsLinearVelocityX, true);
    Variable_BuiltIn_Add("phy_linear_velocity_y", GV_PhysicsLinearVelocityY, SV_PhysicsLinearVelocityY, true);
    Variable_BuiltIn_Add("phy_speed_x", GV_PhysicsSpeedX, SV_PhysicsSpeedX, true);
    Variable_BuiltIn_Add("phy_speed_y", GV_PhysicsSpeedY, SV_PhysicsSpeedY, true);
    Variable_BuiltIn_Add("phy_angular_damping", GV_PhysicsAngularDamping, SV_PhysicsAngularDamping, true);
    Variable_BuiltIn_Add("phy_linear_damping", GV_PhysicsLinearDamping, SV_PhysicsLinearDamping, true);
    Variable_BuiltIn_Add("phy_bullet", GV_PhysicsBullet, SV_PhysicsBullet, true);
    Variable_BuiltIn_Add("phy_fixed_rotation", GV_PhysicsFixedRotation, SV_PhysicsFixedRotation, true);
    Variable_BuiltIn_Add("phy_active", GV_PhysicsActive, SV_PhysicsActive, true);

    Variable_BuiltIn_Add("phy_mass", GV_PhysicsMass, nullptr, false);
    Variable_BuiltIn_Add("phy_inertia", GV_PhysicsInertia, nullptr, false);
    Variable_BuiltIn_Add("phy_com_x", GV_PhysicsCOM_X, nullptr, false);
    Variable_BuiltIn_Add("phy_com_y", GV_PhysicsCOM_Y, nullptr, false);
    Variable_BuiltIn_Add("phy_speed", GV_PhysicsSpeed, nullptr, false);
    Variable_BuiltIn_Add("phy_dynamic", GV_PhysicsBodyDynamic, nullptr, false);
    Variable_BuiltIn_Add("phy_kinematic", GV_PhysicsBodyKinematic, nullptr, false);
    Variable_BuiltIn_Add("phy_sleeping", GV_PhysicsBodySleeping, nullptr, false);
    Variable_BuiltIn_Add("phy_position_xprevious", GV_PhysicsPositionXPrevious, nullptr, false);
    Variable_BuiltIn_Add("phy_position_yprevious", GV_PhysicsPositionYPrevious, nullptr, false);
    Variable_BuiltIn_Add("phy_collision_points", GV_PhysicsCollisionPointCount, nullptr, false);

    Variable_BuiltIn_Add("phy_collision_x", GV_PhysicsCollisionPositionX, nullptr, false);
    Variable_BuiltIn_Add("phy_collision_y", GV_PhysicsCollisionPositionY, nullptr, false);
    Variable_BuiltIn_Add("phy_col_normal_x", GV_PhysicsCollisionNormalX, nullptr, false);
    Variable_BuiltIn_Add("phy_col_normal_y", GV_PhysicsCollisionNormalY, nullptr, false);
}
