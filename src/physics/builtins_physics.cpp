/*
 * Carries script calls for physics over to the current room's world, to fixture definitions, to
 * the calling instance's body and to joints. A handler reads its arguments by position, looks up
 * what it needs through helpers that report a message and answer null or false when it is missing,
 * and converts pixels with the world's m_scale where a length is passed on. A script creates the
 * world first, since shapes, bodies and joints need it, then a fixture with its shape, then binds
 * it to give instances bodies; joints come last, between two bodies. Fixtures and joints are named
 * to scripts by number.
 */
#include "physics/builtins_physics.h"

#include <cmath>
#include <cstdio>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "physics/particles/builtins_physics_particles.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

// Gives the handlers the one signature the function table takes. The argument count is left
// unnamed, so a handler cannot check it and reads fixed positions of args; these must stay within
// the count registered for it in InitPhysicsFunctions.
#define PHYSICS_BUILTIN(name)                                                                          \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              int, [[maybe_unused]] RValue* args)

namespace {

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoJoint = "A joint does not exist";
constexpr const char* kBindNoWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";

// Callers carry on after this, so they have to return or skip the work by themselves once they
// have reported.
void Report(const char* message)
{
    Error_Show_Action(message, false);
}

// The current room's world, reported when missing.
CPhysicsWorld* World()
{
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) Report(kNoWorld);
    return world;
}

// Self's body, reported when missing.
CPhysicsObject* Body(CInstance* self)
{
    // An instance can have a physics object whose m_pBody is null; that counts as no body too, so
    // callers may use m_pBody without testing it again.
    CPhysicsObject* object = self != nullptr ? self->i_physicsobject : nullptr;
    if (object == nullptr || object->m_pBody == nullptr) {
        Report(kNoBody);
        return nullptr;
    }
    return object;
}

// The fixture id is argument 0 in the handlers that use this. Null means the message has already
// been shown, so the caller just stops.
CPhysicsFixture* Fixture(RValue* args)
{
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(QXGetUint32(args, 0));
    if (fixture == nullptr) Report(kNoFixture);
    return fixture;
}

// Takes the argument's position, unlike Fixture, because a gear joint names two joints, in
// arguments 2 and 3, while the other handlers have theirs in argument 0.
CPhysicsJoint* Joint(RValue* args, int i)
{
    CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(QXGetUint32(args, i));
    if (joint == nullptr) Report(kNoJoint);
    return joint;
}

// Reads the number unchecked, so it may be infinite or not a number. Use it where the receiver or
// PhysicsFinite checks the value, and N where nothing later does.
float F(RValue* args, int i)
{
    return QXGetFloat(args, i);
}

// A number that goes to the library as it is: one that is not finite is
// reported and 0 goes in its place. (Numbers for shapes and bodies are
// checked where they reach the library, against what they replace.)
float N(RValue* args, int i)
{
    return PhysicsFinite(QXGetFloat(args, i), 0.0f);
}

bool B(RValue* args, int i)
{
    return QXGetBool(args, i);
}

// Filter for the loops over a target's instances: a marked or deactivated instance is passed over
// without a message.
bool Usable(const CInstance* i)
{
    return i != nullptr && i->i_marked == 0 && i->i_deactivated == 0;
}

// -1 self, -2 other, below 100000 an object's first instance, else an id.
CInstance* Object_GetInstance(int value, CInstance* self, CInstance* other)
{
    // The two special values have to be tested before the test for negatives, which would turn
    // them into null. So -3 gives null, 5 gives the first instance of object 5, and 100001 is
    // looked up as an instance id.
    if (value == -1) return self;
    if (value == -2) return other;
    if (value < 0) return nullptr;
    if (value < 100000) {
        CObjectZV* object = Object_Data(value);
        if (object == nullptr) return nullptr;
        // Only the head of the list is used, so an object with several instances stands for just
        // one of them here. An object without instances gives null.
        auto* node = object->m_instances.m_pFirst;
        return node != nullptr ? node->m_pObj : nullptr;
    }
    return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(value));
}

// The two instance arguments of a joint built-in and their bodies; false
// (reported) when either is missing.
bool JointBodies(const char* name, CInstance* self, CInstance* other, RValue* args, CPhysicsObject*& a,
                 CPhysicsObject*& b, CPhysicsWorld*& world)
{
    // Checks run in the order first instance, second instance, world, bodies, and only the first
    // failure is reported. On false the out parameters may already be partly filled, so a caller
    // must not use them.
    char message[256];
    CInstance* ia = Object_GetInstance(QXGetInt32(args, 0), self, other);
    if (ia == nullptr) {
        snprintf(message, sizeof message, "Unable to find instance: %d", QXGetInt32(args, 0));
        Report(message);
        return false;
    }
    CInstance* ib = Object_GetInstance(QXGetInt32(args, 1), self, other);
    if (ib == nullptr) {
        snprintf(message, sizeof message, "Unable to find instance: %d", QXGetInt32(args, 1));
        Report(message);
        return false;
    }
    world = Physics_RoomWorld();
    if (world == nullptr) {
        Report(kNoWorld);
        return false;
    }
    a = ia->i_physicsobject;
    b = ib->i_physicsobject;
    // Both the physics object and its body are tested, because the joint functions of the world
    // are given these pointers directly.
    if (a == nullptr || b == nullptr || a->m_pBody == nullptr || b->m_pBody == nullptr) {
        snprintf(message, sizeof message, "%s: An instance does not have an associated physics representation", name);
        Report(message);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// World.

PHYSICS_BUILTIN(F_PhysicsCreateWorld)
{
    // The world belongs to the running room, so without a room there is nowhere to keep it.
    if (Run_Room == nullptr) {
        Report(kNoRoom);
        return;
    }
    const float scale = F(args, 0);
    const int speed = Physics_GameSpeed();
    // A second call keeps the existing world, with its bodies and joints, and changes only its
    // settings. The bodies are not converted here: one at 10 units reads as 100 pixels at scale
    // 0.1, and as 200 once the scale is 0.05.
    if (Run_Room->m_pPhysicsWorld == nullptr) {
        Run_Room->m_pPhysicsWorld = new CPhysicsWorld(scale, speed);  // checks the scale
    } else {
        // Every conversion divides by the scale: a bad one is left out.
        if (scale > 0.0f && std::isfinite(scale))
            Run_Room->m_pPhysicsWorld->m_scale = scale;
        else
            b2relassert(false, L"scale > 0");
        // Replaces any speed set earlier by F_PhysicsSetUpdateSpeed with the current game speed,
        // so a script that wants its own speed has to set it after its last create call.
        Run_Room->m_pPhysicsWorld->m_updateSpeed = speed;
    }
}

PHYSICS_BUILTIN(F_PhysicsSetGravity)
{
    // Gravity is handed over as given: no pixel conversion is made here, unlike for lengths.
    if (CPhysicsWorld* w = World()) w->SetGravity(F(args, 0), F(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsSetUpdateSpeed)
{
    // Stored without a range check at this point, over the game speed that F_PhysicsCreateWorld
    // put there.
    if (CPhysicsWorld* w = World()) w->m_updateSpeed = QXGetInt32(args, 0);
}

PHYSICS_BUILTIN(F_PhysicsSetUpdateIterations)
{
    // A repeated create call leaves this field alone, unlike the update speed.
    if (CPhysicsWorld* w = World()) w->m_iterations = QXGetInt32(args, 0);
}

PHYSICS_BUILTIN(F_PhysicsDebugRenderAll)
{
    if (CPhysicsWorld* w = World()) w->DebugRender(QXGetUint32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsPause)
{
    // Looks the world up directly instead of through World, so that the message can carry the name
    // of the script function.
    CPhysicsWorld* w = Physics_RoomWorld();
    if (w == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    w->m_paused = B(args, 0);
}

// ---------------------------------------------------------------------------
// Fixture definitions.

PHYSICS_BUILTIN(F_PhysicsCreateFixture)
{
    // The new definition's id is the script's only handle on it. Passing that id as argument 0
    // selects the definition in the setters below, and F_PhysicsDeleteFixture ends its use.
    Builtin_SetReal(&result, CPhysicsFixtureFactory::CreateFixture()->m_id);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetKinematic)
{
    // Works one way: there is no argument for the value, and no handler here sets the flag back to
    // false.
    if (CPhysicsFixture* f = Fixture(args)) f->m_kinematic = true;
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetAwake)
{
    // Awake, kinematic and damping are properties of a body in Box2D, not of a fixture definition,
    // so they are kept beside m_def rather than inside it.
    if (CPhysicsFixture* f = Fixture(args)) f->m_awake = B(args, 1);
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetDensity)
{
    // The current value is the fallback, so a number that is not finite changes nothing: with a
    // density of 0.5, an infinite argument leaves 0.5. Restitution, friction and both dampings
    // follow the same pattern.
    if (CPhysicsFixture* f = Fixture(args)) f->m_def.density = PhysicsFinite(F(args, 1), f->m_def.density);
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetRestitution)
{
    if (CPhysicsFixture* f = Fixture(args)) f->m_def.restitution = PhysicsFinite(F(args, 1), f->m_def.restitution);
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetFriction)
{
    if (CPhysicsFixture* f = Fixture(args)) f->m_def.friction = PhysicsFinite(F(args, 1), f->m_def.friction);
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetCollisionGroup)
{
    // The group is 16 bits wide, so values outside -32768 to 32767 wrap: 40000 is stored as
    // -25536. The sign matters, since Box2D makes fixtures that share a positive group collide and
    // those that share a negative one pass through each other.
    if (CPhysicsFixture* f = Fixture(args)) f->m_def.filter.groupIndex = static_cast<int16_t>(QXGetInt32(args, 1));
}
PHYSICS_BUILTIN(F_PhysicsFixtureSetSensor)
{
    // A Box2D sensor still notices overlaps but does not push other bodies away.
    if (CPhysicsFixture* f = Fixture(args)) f->m_def.isSensor = B(args, 1);
}
PHYSICS_BUILTIN(F_PhysicsFixtureLinearDamping)
{
    if (CPhysicsFixture* f = Fixture(args)) f->m_linearDamping = PhysicsFinite(F(args, 1), f->m_linearDamping);
}
PHYSICS_BUILTIN(F_PhysicsFixtureAngularDamping)
{
    if (CPhysicsFixture* f = Fixture(args)) f->m_angularDamping = PhysicsFinite(F(args, 1), f->m_angularDamping);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetCircleShape)
{
    CPhysicsFixture* f = Fixture(args);
    if (f == nullptr) return;
    // The radius is converted with the scale of this moment: 32 pixels at scale 0.1 become 3.2. A
    // world must therefore exist before the shape is set, and this number is not converted again
    // here if the scale changes later.
    if (CPhysicsWorld* w = World()) f->SetCircleShape(F(args, 1) * w->m_scale);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetBoxShape)
{
    CPhysicsFixture* f = Fixture(args);
    if (f == nullptr) return;
    // Both sizes are lengths and take the same factor; scaling just one would distort the box.
    if (CPhysicsWorld* w = World()) f->SetBoxShape(F(args, 1) * w->m_scale, F(args, 2) * w->m_scale);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetEdgeShape)
{
    CPhysicsFixture* f = Fixture(args);
    if (f == nullptr) return;
    if (CPhysicsWorld* w = World()) {
        // One read of the scale serves all four coordinates, which are the x and y of the edge's
        // two ends.
        const float s = w->m_scale;
        f->SetEdgeShape(F(args, 1) * s, F(args, 2) * s, F(args, 3) * s, F(args, 4) * s);
    }
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetPolygonShape)
{
    // No world is needed, because no length is passed; the corners arrive one by one through
    // F_PhysicsFixtureAddShapePoint, which does need one.
    if (CPhysicsFixture* f = Fixture(args)) f->SetPolygonShape();
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetChainShape)
{
    if (CPhysicsFixture* f = Fixture(args)) f->SetChainShape(B(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsFixtureAddShapePoint)
{
    CPhysicsFixture* f = Fixture(args);
    if (f == nullptr) return;
    CPhysicsWorld* w = World();
    if (w == nullptr) return;
    // A refused point is only reported. The script gets no return value from this call, so it
    // cannot tell from the result that the shape lacks a corner.
    if (!f->AddShapePoint(F(args, 1) * w->m_scale, F(args, 2) * w->m_scale)) Report(kBadPoint);
}

namespace {

// Gives every usable instance of the target a body made from one fixture definition. The offsets
// ox and oy go to CreateBody unscaled, unlike the lengths of the shape functions.
void Command_PhysicsBindFixture(RValue& result, CInstance* self, int fixtureId, int target, float ox, float oy)
{
    // Set before the checks, so that each early return leaves -1 as the answer.
    Builtin_SetReal(&result, -1);
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(fixtureId));
    if (fixture == nullptr) {
        Report(kNoFixture);
        return;
    }
    CPhysicsWorld* world = Physics_RoomWorld();
    if (world == nullptr) {
        Report(kBindNoWorld);
        return;
    }
    // Keeps the number from the latest CreateBody call. With three usable instances the script
    // receives the third one's number; with none it receives -1.
    int last = -1;
    for (WithObjIterator it(target, self, self, false); *it != nullptr; it.Next()) {
        CInstance* instance = *it;
        if (!Usable(instance)) continue;
        last = world->CreateBody(fixture, instance, ox, oy);
    }
    Builtin_SetReal(&result, last);
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsBindFixture)
{
    // The plain form is the extended one with an offset of zero, so both follow the same path.
    Command_PhysicsBindFixture(result, self, QXGetInt32(args, 0), QXGetInt32(args, 1), 0.0f, 0.0f);
}

PHYSICS_BUILTIN(F_PhysicsBindFixtureExt)
{
    Command_PhysicsBindFixture(result, self, QXGetInt32(args, 0), QXGetInt32(args, 1), F(args, 2), F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsDeleteFixture)
{
    // Goes straight to the factory instead of through Fixture, so this handler shows no message of
    // its own for an unknown id.
    CPhysicsFixtureFactory::DestroyFixture(QXGetUint32(args, 0));
}

// ---------------------------------------------------------------------------
// Self's body.

PHYSICS_BUILTIN(F_PhysicsApplyForce)
{
    // The body is looked up before the world, so when both are missing only the body message
    // appears. The other force and impulse handlers that need a world use the same order.
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    // Arguments 0 and 1 are lengths and are scaled, 320 pixels at scale 0.1 giving 32; arguments 2
    // and 3 are passed on unscaled. The impulse and local variants split their arguments the same
    // way.
    if (CPhysicsWorld* w = World()) o->ApplyForce(F(args, 0) * w->m_scale, F(args, 1) * w->m_scale, F(args, 2), F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsApplyImpulse)
{
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    if (CPhysicsWorld* w = World())
        o->ApplyImpulse(F(args, 0) * w->m_scale, F(args, 1) * w->m_scale, F(args, 2), F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsApplyAngularImpulse)
{
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    // The world is only tested for here, since an angular impulse has no length to convert.
    if (World() != nullptr) o->ApplyAngularImpulse(F(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsApplyLocalForce)
{
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    if (CPhysicsWorld* w = World())
        o->ApplyLocalForce(F(args, 0) * w->m_scale, F(args, 1) * w->m_scale, F(args, 2), F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsApplyLocalImpulse)
{
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    if (CPhysicsWorld* w = World())
        o->ApplyLocalImpulse(F(args, 0) * w->m_scale, F(args, 1) * w->m_scale, F(args, 2), F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque)
{
    // Needs the body alone; a missing world is not reported on this path.
    if (CPhysicsObject* o = Body(self)) o->ApplyTorque(F(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsSetMass)
{
    CPhysicsObject* o = Body(self);
    if (o == nullptr) return;
    // Only the middle pair of arguments holds lengths, so only those two are scaled.
    if (CPhysicsWorld* w = World()) o->SetMass(F(args, 0), F(args, 1) * w->m_scale, F(args, 2) * w->m_scale, F(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsDebugRender)
{
    CPhysicsWorld* w = World();
    if (w == nullptr) return;
    // Drawing goes from world units back to pixels, hence the inverse: scale 0.1 gives a factor of
    // 10. A missing physics object is passed over without a message, unlike in the handlers that
    // use Body.
    if (self != nullptr && self->i_physicsobject != nullptr) self->i_physicsobject->DebugRender(1.0f / w->m_scale);
}

PHYSICS_BUILTIN(F_PhysicsTestOverlap)
{
    // False is the answer for a missing body, a missing world and a target without usable
    // instances.
    Builtin_SetBool(&result, false);
    if (Body(self) == nullptr) return;
    CPhysicsWorld* w = World();
    if (w == nullptr) return;
    int target = QXGetInt32(args, 3);
    // Replaces the special value by self's own id, so the loop below starts from a definite
    // instance.
    if (target == -1 && self != nullptr) target = self->i_id;
    // These go to the overlap test without replacing an older value, so N puts 0 in place of a bad
    // number. Positions are scaled and the angle turns from degrees into radians: 90 becomes about
    // 1.571.
    const float x = N(args, 0) * w->m_scale, y = N(args, 1) * w->m_scale, angle = N(args, 2) * kDegToRad;
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        CInstance* instance = *it;
        if (!Usable(instance)) continue;
        // The first hit settles the answer, so the remaining instances are not tested.
        if (w->TestOverlap(self, instance, x, y, angle)) {
            Builtin_SetBool(&result, true);
            return;
        }
    }
}

PHYSICS_BUILTIN(F_PhysicsRemoveFixture)
{
    // Stays -1 if there is no world or if no usable instance has a body, which differs from the 0
    // for a removal that did not succeed.
    Builtin_SetReal(&result, -1);
    if (Physics_RoomWorld() == nullptr) {
        Report(kBindNoWorld);
        return;
    }
    const int index = QXGetInt32(args, 1);
    for (WithObjIterator it(QXGetInt32(args, 0), self, other, false); *it != nullptr; it.Next()) {
        CInstance* instance = *it;
        if (!Usable(instance) || instance->i_physicsobject == nullptr || instance->i_physicsobject->m_pBody == nullptr)
            continue;
        // The same index is tried on each instance, and each try overwrites the result. If the
        // first instance gives 1 and the second gives 0, the script sees 0, although a fixture was
        // removed.
        Builtin_SetReal(&result, instance->i_physicsobject->RemoveFixture(index) ? 1 : 0);
    }
}

PHYSICS_BUILTIN(F_PhysicsGetFriction)
{
    // Preset so that a missing body reads as -1. Argument 0 picks the fixture on the body; unlike
    // the physics_fixture_* functions, it is not a definition's id. The density and restitution
    // getters work alike.
    Builtin_SetReal(&result, -1);
    if (CPhysicsObject* o = Body(self)) Builtin_SetReal(&result, o->GetFriction(QXGetInt32(args, 0)));
}
PHYSICS_BUILTIN(F_PhysicsGetDensity)
{
    Builtin_SetReal(&result, -1);
    if (CPhysicsObject* o = Body(self)) Builtin_SetReal(&result, o->GetDensity(QXGetInt32(args, 0)));
}
PHYSICS_BUILTIN(F_PhysicsGetRestitution)
{
    Builtin_SetReal(&result, -1);
    if (CPhysicsObject* o = Body(self)) Builtin_SetReal(&result, o->GetRestitution(QXGetInt32(args, 0)));
}
PHYSICS_BUILTIN(F_PhysicsSetFriction)
{
    // The result is 0 whether or not there was a body, so a script cannot read success from it.
    // The density and restitution setters answer the same way.
    Builtin_SetReal(&result, 0);
    if (CPhysicsObject* o = Body(self)) o->SetFriction(QXGetInt32(args, 0), F(args, 1));
}
PHYSICS_BUILTIN(F_PhysicsSetDensity)
{
    Builtin_SetReal(&result, 0);
    if (CPhysicsObject* o = Body(self)) o->SetDensity(QXGetInt32(args, 0), F(args, 1));
}
PHYSICS_BUILTIN(F_PhysicsSetRestitution)
{
    Builtin_SetReal(&result, 0);
    if (CPhysicsObject* o = Body(self)) o->SetRestitution(QXGetInt32(args, 0), F(args, 1));
}

// ---------------------------------------------------------------------------
// Joints.

#define JOINT_PREAMBLE(name)                                                   \
    Builtin_SetReal(&result, -1);                                              \
    CPhysicsObject *a = nullptr, *b = nullptr;                                 \
    CPhysicsWorld* w = nullptr;                                                \
    if (!JointBodies(name, self, other, args, a, b, w)) return;

// In the joint creators the preamble sets the result to -1, declares a, b and w, and itself
// returns from the handler when JointBodies fails. Code after it can rely on all three pointers.
// Coordinates are then passed without the scale, and bad numbers become 0.
PHYSICS_BUILTIN(F_PhysicsCreateDistanceJoint)
{
    JOINT_PREAMBLE("physics_joint_distance_create")
    Builtin_SetReal(&result, w->CreateDistanceJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), B(args, 6)));
}

PHYSICS_BUILTIN(F_PhysicsCreateRopeJoint)
{
    JOINT_PREAMBLE("physics_rope_distance_create")
    Builtin_SetReal(&result,
                    w->CreateRopeJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), N(args, 6), B(args, 7)));
}

PHYSICS_BUILTIN(F_PhysicsCreateRevoluteJoint)
{
    JOINT_PREAMBLE("physics_joint_revolute_create")
    Builtin_SetReal(&result, w->CreateRevoluteJoint(a, b, N(args, 2), N(args, 3), N(args, 4) * kDegToRad, N(args, 5) * kDegToRad,
                                                    B(args, 6), N(args, 7), N(args, 8), B(args, 9), B(args, 10)));
}

// Reads the most arguments of the joint creators, positions 0 to 12, so its registration has to
// state 13.
PHYSICS_BUILTIN(F_PhysicsCreatePrismaticJoint)
{
    JOINT_PREAMBLE("physics_joint_prismatic_create")
    Builtin_SetReal(&result, w->CreatePrismaticJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), N(args, 6),
                                                     N(args, 7), B(args, 8), N(args, 9), N(args, 10), B(args, 11),
                                                     B(args, 12)));
}

PHYSICS_BUILTIN(F_PhysicsCreatePulleyJoint)
{
    JOINT_PREAMBLE("physics_joint_pulley_create")
    Builtin_SetReal(&result, w->CreatePulleyJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), N(args, 6),
                                                  N(args, 7), N(args, 8), N(args, 9), N(args, 10), B(args, 11)));
}

PHYSICS_BUILTIN(F_PhysicsCreateWheelJoint)
{
    JOINT_PREAMBLE("physics_joint_wheel_create")
    Builtin_SetReal(&result, w->CreateWheelJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), B(args, 6),
                                                 N(args, 7), N(args, 8), N(args, 9), N(args, 10), B(args, 11)));
}

// Couples two joints that already exist, so those must be created first and their ids passed in
// arguments 2 and 3.
PHYSICS_BUILTIN(F_PhysicsCreateGearJoint)
{
    JOINT_PREAMBLE("physics_joint_gear_create")
    CPhysicsJoint* j1 = Joint(args, 2);
    // Leaving here keeps the preamble's -1 as the result, and Joint has already shown the message.
    // A bad first joint also means that the second is not looked up.
    if (j1 == nullptr) return;
    CPhysicsJoint* j2 = Joint(args, 3);
    if (j2 == nullptr) return;
    Builtin_SetReal(&result, w->CreateGearJoint(a, b, j1, j2, N(args, 4)));
}

PHYSICS_BUILTIN(F_PhysicsCreateWeldJoint)
{
    JOINT_PREAMBLE("physics_joint_weld_create")
    Builtin_SetReal(&result, w->CreateWeldJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), N(args, 6),
                                                B(args, 7)));
}

PHYSICS_BUILTIN(F_PhysicsCreateFrictionJoint)
{
    JOINT_PREAMBLE("physics_joint_friction_create")
    Builtin_SetReal(&result, w->CreateFrictionJoint(a, b, N(args, 2), N(args, 3), N(args, 4), N(args, 5), B(args, 6)));
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor)
{
    if (CPhysicsJoint* j = Joint(args, 0)) j->EnableMotor(B(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsJointGetValue)
{
    // Writes no default: for a missing joint the result stays as it was on entry, unlike the
    // creators with their -1.
    if (CPhysicsJoint* j = Joint(args, 0)) Builtin_SetReal(&result, j->GetValue(QXGetInt32(args, 1)));
}

PHYSICS_BUILTIN(F_PhysicsJointSetValue)
{
    // The joint's old value is not used as a fallback: a number that is not finite is reported and
    // written as 0.
    if (CPhysicsJoint* j = Joint(args, 0)) j->SetValue(QXGetInt32(args, 1), N(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsDeleteJoint)
{
    // The id goes to the world without a lookup through Joint, so only a missing world is reported
    // by this handler itself.
    if (CPhysicsWorld* w = World()) w->DeleteJoint(QXGetInt32(args, 0));
}

// Ties each script name to its handler and its argument count. The count has to cover the highest
// position the handler reads: the revolute joint reads up to position 10 and is registered with
// 11. A new handler cannot be called by scripts until it has an entry here.
void InitPhysicsFunctions()
{
    Function_Add("physics_world_create", F_PhysicsCreateWorld, 1, true);
    Function_Add("physics_world_gravity", F_PhysicsSetGravity, 2, true);
    Function_Add("physics_world_update_speed", F_PhysicsSetUpdateSpeed, 1, true);
    Function_Add("physics_world_update_iterations", F_PhysicsSetUpdateIterations, 1, true);
    Function_Add("physics_world_draw_debug", F_PhysicsDebugRenderAll, 1, true);
    Function_Add("physics_pause_enable", F_PhysicsPause, 1, true);
    Function_Add("physics_fixture_create", F_PhysicsCreateFixture, 0, true);
    Function_Add("physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1, true);
    Function_Add("physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2, true);
    Function_Add("physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2, true);
    Function_Add("physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2, true);
    Function_Add("physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2, true);
    Function_Add("physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2, true);
    Function_Add("physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2, true);
    Function_Add("physics_fixture_set_linear_damping", F_PhysicsFixtureLinearDamping, 2, true);
    Function_Add("physics_fixture_set_angular_damping", F_PhysicsFixtureAngularDamping, 2, true);
    Function_Add("physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2, true);
    Function_Add("physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3, true);
    Function_Add("physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5, true);
    Function_Add("physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1, true);
    Function_Add("physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2, true);
    Function_Add("physics_fixture_add_point", F_PhysicsFixtureAddShapePoint, 3, true);
    Function_Add("physics_fixture_bind", F_PhysicsBindFixture, 2, true);
    Function_Add("physics_fixture_bind_ext", F_PhysicsBindFixtureExt, 4, true);
    Function_Add("physics_fixture_delete", F_PhysicsDeleteFixture, 1, true);
    Function_Add("physics_apply_force", F_PhysicsApplyForce, 4, true);
    Function_Add("physics_apply_impulse", F_PhysicsApplyImpulse, 4, true);
    Function_Add("physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1, true);
    Function_Add("physics_apply_local_force", F_PhysicsApplyLocalForce, 4, true);
    Function_Add("physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4, true);
    Function_Add("physics_apply_torque", F_PhysicsApplyTorque, 1, true);
    Function_Add("physics_mass_properties", F_PhysicsSetMass, 4, true);
    Function_Add("physics_draw_debug", F_PhysicsDebugRender, 0, true);
    Function_Add("physics_test_overlap", F_PhysicsTestOverlap, 4, true);
    Function_Add("physics_remove_fixture", F_PhysicsRemoveFixture, 2, true);
    Function_Add("physics_get_friction", F_PhysicsGetFriction, 1, true);
    Function_Add("physics_get_density", F_PhysicsGetDensity, 1, true);
    Function_Add("physics_get_restitution", F_PhysicsGetRestitution, 1, true);
    Function_Add("physics_set_friction", F_PhysicsSetFriction, 2, true);
    Function_Add("physics_set_density", F_PhysicsSetDensity, 2, true);
    Function_Add("physics_set_restitution", F_PhysicsSetRestitution, 2, true);
    Function_Add("physics_joint_distance_create", F_PhysicsCreateDistanceJoint, 7, true);
    Function_Add("physics_joint_rope_create", F_PhysicsCreateRopeJoint, 8, true);
    Function_Add("physics_joint_revolute_create", F_PhysicsCreateRevoluteJoint, 11, true);
    Function_Add("physics_joint_prismatic_create", F_PhysicsCreatePrismaticJoint, 13, true);
    Function_Add("physics_joint_pulley_create", F_PhysicsCreatePulleyJoint, 12, true);
    Function_Add("physics_joint_wheel_create", F_PhysicsCreateWheelJoint, 12, true);
    Function_Add("physics_joint_gear_create", F_PhysicsCreateGearJoint, 5, true);
    Function_Add("physics_joint_weld_create", F_PhysicsCreateWeldJoint, 8, true);
    Function_Add("physics_joint_friction_create", F_PhysicsCreateFrictionJoint, 7, false);
    Function_Add("physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2, true);
    Function_Add("physics_joint_get_value", F_PhysicsJointGetValue, 2, true);
    Function_Add("physics_joint_set_value", F_PhysicsJointSetValue, 3, true);
    Function_Add("physics_joint_delete", F_PhysicsDeleteJoint, 1, true);
    // The particle built-ins (physics_particle_*) follow, in their order.
    InitPhysicsParticleFunctions();
}
