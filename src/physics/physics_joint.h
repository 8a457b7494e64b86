#pragma once
// Joints by id: the table that lets game code name a library joint, and
// the value queries and changes by value id.
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// Our joint kinds (the library's numbers; the rope is a distance joint
// with a maximum length in this library).
enum PhysicsJointKind {
    kJointRevolute = 1,
    kJointPrismatic = 2,
    kJointDistance = 3,
    kJointPulley = 4,
    kJointGear = 6,
    kJointWheel = 7,
    kJointWeld = 8,
    kJointFriction = 9,
    kJointRope = 10,
};

class CPhysicsJoint {
public:
    CPhysicsWorld* m_pWorld;
    b2Joint* m_pJoint;
    int32_t m_id;
    int32_t m_kind;
    // Spring settings kept in the game's terms (the library keeps
    // stiffness and damping): frequency in hertz and the damping ratio.
    float m_frequency = 0.0f;
    float m_dampingRatio = 0.0f;

    void EnableMotor(bool on);
    float GetValue(int id);
    void SetValue(int id, float value);
    // Recomputes the library's stiffness and damping from the frequency
    // and ratio (distance, wheel and weld joints).
    void ApplySpring();
};

namespace CPhysicsJointFactory {
CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def, int kind);
bool DestroyJoint(CPhysicsWorld* world, unsigned id);
CPhysicsJoint* FindJoint(unsigned id);
CPhysicsJoint* FindJoint(b2Joint* joint);
// Deletes the records of joints made in that world (the world is going).
void ForgetWorld(CPhysicsWorld* world);
extern int32_t ms_LastJointID;
}  // namespace CPhysicsJointFactory
