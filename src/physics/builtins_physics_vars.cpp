/*
 * Makes the body of an instance readable and writable through built-in variables, listed in one
 * table of name, getter and setter. Getters find the body, and the world where units need
 * converting, and quietly answer false when one is missing; setters run the same lookups first but
 * raise an error. World units become pixels through m_scale, and steps per second turn velocities
 * into speeds per step. Contact values come from the world's current contact instead of the body.
 */
#include "physics/builtins_physics_vars.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// The pointer may refer to an object of another kind, so m_kind is checked before any field of an
// instance is read. Null in gives null out.
CInstance* AsInstance(CInstance* self)
{
    if (self == nullptr) return nullptr;
    // Looks at the value as its base type, since only the base part is certain until the kind is
    // known.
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
    // Returned as a float so that it can enter the speed calculations without a further
    // conversion.
    return static_cast<float>(Physics_GameSpeed());
}

// The setters' checks: a world (when needed), then a body.
bool CheckPhysicsError(CInstance* self, bool needBody, bool needWorld)
{
    // The world comes before the body, so a room without physics gets the message about the room
    // instead of one about the object.
    if (needWorld && Physics_RoomWorld() == nullptr) {
        QXError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    if (needBody && BodyOf(self) == nullptr) {
        // The body can also be missing because self is no instance at all; then there is no object
        // index to take a name from, and a fixed text stands in.
        CInstance* instance = AsInstance(self);
        QXError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
                instance != nullptr ? Object_Name(instance->i_objindex) : "<undefined>");
        return false;
    }
    return true;
}

// Shared frame of the body getters: read runs only once the body is known to exist. With needWorld
// false the world handed to it may be null, so such an expression must not use it.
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
    // Dividing by both factors at once turns units per second into pixels per step. At scale 0.1
    // and 60 steps d is 6, so a velocity of (18, 24) becomes (3, 4) and the speed is 5.
    const float d = StepsPerSecond() * world->m_scale;
    const float vx = body->GetLinearVelocity().x / d;
    const float vy = body->GetLinearVelocity().y / d;
    return std::sqrt(vx * vx + vy * vy);
}

// Needs a world but no body, and ignores the index. The count comes from the contact being handled
// at that moment.
bool CollisionPointCount(CInstance* self, int, RValue* result)
{
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) return false;
    Builtin_SetReal(result, world->GetCurrentContactPointCount(AsInstance(self)));
    return true;
}

// Serves four variables: normal picks the direction or the position of the contact point, wantY
// the coordinate. This is the one getter that uses the index, which selects the point.
bool ContactValue(CInstance* self, int index, RValue* result, bool normal, bool wantY)
{
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) return false;
    float x = 0.0f, y = 0.0f;
    const bool found = normal ? world->GetCurrentContactNormal(AsInstance(self), index, x, y)
                              : world->GetCurrentContactPosition(AsInstance(self), index, x, y);
    // Without a matching contact point nothing is written to the result.
    if (!found) return false;
    Builtin_SetReal(result, wantY ? y : x);
    return true;
}

// Damping that the library would divide by zero with, or spread as not a
// number, is left out.
float Damping(float value, float current)
{
    // The comparison rejects negatives and values that are not numbers; isfinite then rejects
    // infinity. Box2D divides by 1 + step * damping, so with a step of 1/60 a damping of -60 would
    // make the divisor 0.
    if (value >= 0.0f && std::isfinite(value)) return value;
    b2relassert(false, L"damping >= 0.0f");
    return current;
}

// Getters answer false without a body (or a world, when they need one).
#define PHY_GET(needWorld, expr)                                                                \
    [](CInstance* self, int, RValue* result) {                                                  \
        return Answer(self, result, needWorld, [&](b2Body* body, CPhysicsWorld* world) -> double { \
            (void)world;                                                                        \
            (void)body;                                                                         \
            return expr;                                                                        \
        });                                                                                     \
    }
// Setters: checks first, then the write.
#define PHY_SET(needWorld, statement)                                    \
    [](CInstance* self, int, RValue* value) {                            \
        if (!CheckPhysicsError(self, true, needWorld)) return false;     \
        CPhysicsObject* object = AsInstance(self)->i_physicsobject;      \
        b2Body* body = object->m_pBody;                                  \
        (void)body;                                                      \
        const float number = Builtin_Single(value);                      \
        statement;                                                       \
        return true;                                                     \
    }
// Fixes the two choices of ContactValue for a table row, while the index still comes from the
// script.
#define CONTACT_GET(normal, wantY) \
    [](CInstance* self, int index, RValue* result) { return ContactValue(self, index, result, normal, wantY); }

// A null setter makes a variable read-only. Rows that use the scale must pass true for needWorld,
// as the world is dereferenced without another test. The position and velocity setters take both
// axes, so a row for one axis passes the current value of the other along: phy_position_x = 320 at
// scale 0.1 moves the body to x 32 and keeps y. The per-step speeds also multiply by the step
// rate, so phy_speed_x = 4 at 60 steps sets 24. Flags count as true above 0.5.
const BuiltinVariableSpec kPhysicsVariables[] = {
    {"phy_rotation", PHY_GET(false, body->GetAngle() * kRadToDeg),
     PHY_SET(false, object->SetRotation(number))},
    {"phy_position_x", PHY_GET(true, body->GetPosition().x / world->m_scale),
     PHY_SET(true, object->SetPosition(number * Physics_RoomWorld()->m_scale, body->GetPosition().y))},
    {"phy_position_y", PHY_GET(true, body->GetPosition().y / world->m_scale),
     PHY_SET(true, object->SetPosition(body->GetPosition().x, number * Physics_RoomWorld()->m_scale))},
    {"phy_angular_velocity", PHY_GET(false, body->GetAngularVelocity() * kRadToDeg),
     PHY_SET(false, object->SetAngularVelocity(number))},
    {"phy_linear_velocity_x", PHY_GET(true, body->GetLinearVelocity().x / world->m_scale),
     PHY_SET(true,
             object->SetLinearVelocity(number * Physics_RoomWorld()->m_scale, body->GetLinearVelocity().y))},
    {"phy_linear_velocity_y", PHY_GET(true, body->GetLinearVelocity().y / world->m_scale),
     PHY_SET(true,
             object->SetLinearVelocity(body->GetLinearVelocity().x, number * Physics_RoomWorld()->m_scale))},
    {"phy_speed_x",
     PHY_GET(true, static_cast<double>(body->GetLinearVelocity().x / world->m_scale) /
                       static_cast<double>(StepsPerSecond())),
     PHY_SET(true, object->SetLinearVelocity(number * Physics_RoomWorld()->m_scale * StepsPerSecond(),
                                             body->GetLinearVelocity().y))},
    {"phy_speed_y",
     PHY_GET(true, static_cast<double>(body->GetLinearVelocity().y / world->m_scale) /
                       static_cast<double>(StepsPerSecond())),
     PHY_SET(true, object->SetLinearVelocity(body->GetLinearVelocity().x,
                                             number * Physics_RoomWorld()->m_scale * StepsPerSecond()))},
    {"phy_angular_damping", PHY_GET(false, body->GetAngularDamping()),
     PHY_SET(false, body->SetAngularDamping(Damping(number, body->GetAngularDamping())))},
    {"phy_linear_damping", PHY_GET(false, body->GetLinearDamping()),
     PHY_SET(false, body->SetLinearDamping(Damping(number, body->GetLinearDamping())))},
    {"phy_bullet", PHY_GET(false, body->IsBullet() ? 1 : 0), PHY_SET(false, body->SetBullet(number > 0.5f))},
    {"phy_fixed_rotation", PHY_GET(false, body->IsFixedRotation() ? 1 : 0),
     PHY_SET(false, body->SetFixedRotation(number > 0.5f))},
    {"phy_active", PHY_GET(false, body->IsEnabled() ? 1 : 0), PHY_SET(false, body->SetEnabled(number > 0.5f))},

    {"phy_mass", PHY_GET(false, body->GetMass()), nullptr},
    {"phy_inertia", PHY_GET(false, body->GetInertia()), nullptr},
    {"phy_com_x", PHY_GET(true, body->GetWorldCenter().x / world->m_scale), nullptr},
    {"phy_com_y", PHY_GET(true, body->GetWorldCenter().y / world->m_scale), nullptr},
    {"phy_speed", PHY_GET(true, (SpeedOf(body, world))), nullptr},
    {"phy_dynamic", PHY_GET(false, body->GetType() == b2_dynamicBody ? 1 : 0), nullptr},
    {"phy_kinematic", PHY_GET(false, body->GetType() == b2_kinematicBody ? 1 : 0), nullptr},
    {"phy_sleeping", PHY_GET(false, body->IsAwake() ? 0 : 1), nullptr},
    {"phy_position_xprevious", PHY_GET(true, AsInstance(self)->i_physicsobject->m_previousX / world->m_scale),
     nullptr},
    {"phy_position_yprevious", PHY_GET(true, AsInstance(self)->i_physicsobject->m_previousY / world->m_scale),
     nullptr},
    {"phy_collision_points", CollisionPointCount, nullptr},

    {"phy_collision_x", CONTACT_GET(false, false), nullptr},
    {"phy_collision_y", CONTACT_GET(false, true), nullptr},
    {"phy_col_normal_x", CONTACT_GET(true, false), nullptr},
    {"phy_col_normal_y", CONTACT_GET(true, true), nullptr},

};

#undef PHY_GET
#undef PHY_SET
#undef CONTACT_GET

}  // namespace

// One call registers every row, so a new variable needs only its line in the table.
void InitPhysicsVariables() { Variable_BuiltIn_AddTable(kPhysicsVariables); }
