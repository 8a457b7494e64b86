#include "physics/builtins_physics_vars.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

CInstance* AsInstance(CInstance* self)
{
    if (self == nullptr) return nullptr;
    const QXObjectBase* object = self;
    return object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// The instance's body, or null.
b2Body* BodyOf(CInstance* self)
{
    CInstance* instance = AsInstance(self);
    if (instance == nullptr || instance->i_physicsobject == nullptr) return nullptr;
    return instance->i_physicsobject->m_pBody;
}

// Steps per second the speeds are measured in.
float StepsPerSecond()
{
    return static_cast<float>(Physics_GameSpeed());
}

// The setters' checks: a world (when needed), then a body.
bool CheckPhysicsError(CInstance* self, bool needBody, bool needWorld)
{
    if (needWorld && Physics_RoomWorld() == nullptr) {
        QXError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (needBody && BodyOf(self) == nullptr) {
        CInstance* instance = AsInstance(self);
        QXError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                instance != nullptr ? Object_Name(instance->i_objindex) : "<undefined>");
        return false;
    }
    return true;
}

template <typename Read>
bool Answer(CInstance* self, RValue* result, bool needWorld, Read&& read)
{
    b2Body* body = BodyOf(self);
    if (body == nullptr) return false;
    CPhysicsWorld* world = Physics_RoomWorld();
    if (needWorld && world == nullptr) return false;
    Builtin_SetReal(result, read(body, world));
    return true;
}

// The speed in pixels per step, single precision.
float SpeedOf(b2Body* body, CPhysicsWorld* world)
{
    const float d = StepsPerSecond() * world->m_scale;
    const float vx = body->GetLinearVelocity().x / d;
    const float vy = body->GetLinearVelocity().y / d;
    return std::sqrt(vx * vx + vy * vy);
}

}  // namespace

#define PHY_GETTER(name, needWorld, expr)                                                     \
    bool name(CInstance* self, int, RValue* result)                                           \
    {                                                                                         \
        return Answer(self, result, needWorld, [&](b2Body* body, CPhysicsWorld* world) -> double { \
            (void)world;                                                                      \
            (void)body;                                                                       \
            return expr;                                                                      \
        });                                                                                   \
    }

PHY_GETTER(GV_PhysicsMass, false, body->GetMass())
PHY_GETTER(GV_PhysicsInertia, false, body->GetInertia())
PHY_GETTER(GV_PhysicsAngularVelocity, false, body->GetAngularVelocity() * CPhysicsWorld::kRadToDeg)
PHY_GETTER(GV_PhysicsAngle, false, body->GetAngle() * CPhysicsWorld::kRadToDeg)
PHY_GETTER(GV_PhysicsPositionX, true, body->GetPosition().x / world->m_scale)
PHY_GETTER(GV_PhysicsPositionY, true, body->GetPosition().y / world->m_scale)
PHY_GETTER(GV_PhysicsLinearVelocityX, true, body->GetLinearVelocity().x / world->m_scale)
PHY_GETTER(GV_PhysicsLinearVelocityY, true, body->GetLinearVelocity().y / world->m_scale)
PHY_GETTER(GV_PhysicsSpeedX, true,
           static_cast<double>(body->GetLinearVelocity().x / world->m_scale) / static_cast<double>(StepsPerSecond()))
PHY_GETTER(GV_PhysicsSpeedY, true,
           static_cast<double>(body->GetLinearVelocity().y / world->m_scale) / static_cast<double>(StepsPerSecond()))
PHY_GETTER(GV_PhysicsSpeed, true, (SpeedOf(body, world)))
PHY_GETTER(GV_PhysicsAngularDamping, false, body->GetAngularDamping())
PHY_GETTER(GV_PhysicsLinearDamping, false, body->GetLinearDamping())
PHY_GETTER(GV_PhysicsCOM_X, true, body->GetWorldCenter().x / world->m_scale)
PHY_GETTER(GV_PhysicsCOM_Y, true, body->GetWorldCenter().y / world->m_scale)
PHY_GETTER(GV_PhysicsBodyDynamic, false, body->GetType() == b2_dynamicBody ? 1 : 0)
PHY_GETTER(GV_PhysicsBodyKinematic, false, body->GetType() == b2_kinematicBody ? 1 : 0)
PHY_GETTER(GV_PhysicsBullet, false, body->IsBullet() ? 1 : 0)
PHY_GETTER(GV_PhysicsBodySleeping, false, body->IsAwake() ? 0 : 1)
PHY_GETTER(GV_PhysicsFixedRotation, false, body->IsFixedRotation() ? 1 : 0)
PHY_GETTER(GV_PhysicsActive, false, body->IsEnabled() ? 1 : 0)
PHY_GETTER(GV_PhysicsPositionXPrevious, true, AsInstance(self)->i_physicsobject->m_previousX / world->m_scale)
PHY_GETTER(GV_PhysicsPositionYPrevious, true, AsInstance(self)->i_physicsobject->m_previousY / world->m_scale)

bool GV_PhysicsCollisionPointCount(CInstance* self, int, RValue* result)
{
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) return false;
    Builtin_SetReal(result, world->GetCurrentContactPointCount(AsInstance(self)));
    return true;
}

namespace {

bool ContactValue(CInstance* self, int index, RValue* result, bool normal, bool wantY)
{
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) return false;
    float x = 0.0f, y = 0.0f;
    const bool found = normal ? world->GetCurrentContactNormal(AsInstance(self), index, x, y)
                              : world->GetCurrentContactPosition(AsInstance(self), index, x, y);
    if (!found) return false;
    Builtin_SetReal(result, wantY ? y : x);
    return true;
}

}  // namespace

bool GV_PhysicsCollisionPositionX(CInstance* self, int index, RValue* result)
{
    return ContactValue(self, index, result, false, false);
}
bool GV_PhysicsCollisionPositionY(CInstance* self, int index, RValue* result)
{
    return ContactValue(self, index, result, false, true);
}
bool GV_PhysicsCollisionNormalX(CInstance* self, int index, RValue* result)
{
    return ContactValue(self, index, result, true, false);
}
bool GV_PhysicsCollisionNormalY(CInstance* self, int index, RValue* result)
{
    return ContactValue(self, index, result, true, true);
}

namespace {

// Damping that the library would divide by zero with, or spread as not a
// number, is left out.
float Damping(float value, float current)
{
    if (value >= 0.0f && std::isfinite(value)) return value;
    b2relassert(false, L"damping >= 0.0f");
    return current;
}

}  // namespace

// Setters: checks first, then the write.
#define PHY_SETTER(name, needWorld, statement)                  \
    bool name(CInstance* self, int, RValue* value)              \
    {                                                           \
        if (!CheckPhysicsError(self, true, needWorld)) return false; \
        CPhysicsObject* object = AsInstance(self)->i_physicsobject; \
        b2Body* body = object->m_pBody;                         \
        (void)body;                                             \
        const float number = Builtin_Single(value);             \
        statement;                                              \
        return true;                                            \
    }

PHY_SETTER(SV_PhysicsAngle, false, object->SetRotation(number))
PHY_SETTER(SV_PhysicsAngularVelocity, false, object->SetAngularVelocity(number))
PHY_SETTER(SV_PhysicsPositionX, true, object->SetPosition(number * Physics_RoomWorld()->m_scale, body->GetPosition().y))
PHY_SETTER(SV_PhysicsPositionY, true, object->SetPosition(body->GetPosition().x, number * Physics_RoomWorld()->m_scale))
PHY_SETTER(SV_PhysicsLinearVelocityX, true,
           object->SetLinearVelocity(number * Physics_RoomWorld()->m_scale, body->GetLinearVelocity().y))
PHY_SETTER(SV_PhysicsLinearVelocityY, true,
           object->SetLinearVelocity(body->GetLinearVelocity().x, number * Physics_RoomWorld()->m_scale))
PHY_SETTER(SV_PhysicsSpeedX, true,
           object->SetLinearVelocity(number * Physics_RoomWorld()->m_scale * StepsPerSecond(),
                                     body->GetLinearVelocity().y))
PHY_SETTER(SV_PhysicsSpeedY, true,
           object->SetLinearVelocity(body->GetLinearVelocity().x,
                                     number * Physics_RoomWorld()->m_scale * StepsPerSecond()))
PHY_SETTER(SV_PhysicsAngularDamping, false, body->SetAngularDamping(Damping(number, body->GetAngularDamping())))
PHY_SETTER(SV_PhysicsLinearDamping, false, body->SetLinearDamping(Damping(number, body->GetLinearDamping())))
PHY_SETTER(SV_PhysicsBullet, false, body->SetBullet(number > 0.5f))
PHY_SETTER(SV_PhysicsFixedRotation, false, body->SetFixedRotation(number > 0.5f))
PHY_SETTER(SV_PhysicsActive, false, body->SetEnabled(number > 0.5f))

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
