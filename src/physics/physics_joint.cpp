#include "physics/physics_joint.h"

#include <map>
#include <memory>

#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

std::map<int, std::unique_ptr<CPhysicsJoint>>& Table()
{
    static std::map<int, std::unique_ptr<CPhysicsJoint>> table;
    return table;
}

// Scale and inverse time step of the current room's world (1 when none).
float InvScale()
{
    CPhysicsWorld* w = Physics_RoomWorld();
    return w != nullptr ? 1.0f / w->m_scale : 1.0f;
}

float Scale()
{
    CPhysicsWorld* w = Physics_RoomWorld();
    return w != nullptr ? w->m_scale : 1.0f;
}

// The library stops the program on a negative maximum: 0 is used.
float NonNegative(float value, const wchar_t* check)
{
    const bool fine = value >= 0.0f;
    b2relassert(fine, check);
    return fine ? value : 0.0f;
}

float InvDt(const CPhysicsJoint* joint)
{
    return static_cast<float>(joint->m_pWorld->m_updateSpeed);
}

}  // namespace

namespace CPhysicsJointFactory {

int32_t ms_LastJointID = 0;

CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def, int kind)
{
    b2Joint* joint = world->World()->CreateJoint(&def);
    auto record = std::make_unique<CPhysicsJoint>();
    record->m_pWorld = world;
    record->m_pJoint = joint;
    record->m_id = ++ms_LastJointID;
    record->m_kind = kind;
    CPhysicsJoint* raw = record.get();
    Table()[raw->m_id] = std::move(record);
    return raw;
}

bool DestroyJoint(CPhysicsWorld* world, unsigned id)
{
    auto it = Table().find(static_cast<int>(id));
    if (it == Table().end()) return false;
    // A gear joint reads the two joints it was made from: it goes before
    // either of them (the library would keep it pointing at a freed one).
    b2Joint* target = it->second->m_pJoint;
    for (auto& [gearId, record] : Table()) {
        if (record->m_kind != kJointGear) continue;
        auto* gear = static_cast<b2GearJoint*>(record->m_pJoint);
        if (gear->GetJoint1() == target || gear->GetJoint2() == target) {
            DestroyJoint(world, static_cast<unsigned>(gearId));
            return DestroyJoint(world, id);
        }
    }
    std::unique_ptr<CPhysicsJoint> record = std::move(it->second);
    Table().erase(it);
    // A joint is destroyed in the world it was made in, whichever world
    // asks: another world's library would corrupt its lists.
    (void)world;
    if (record->m_pWorld != nullptr) record->m_pWorld->World()->DestroyJoint(record->m_pJoint);
    return true;
}

CPhysicsJoint* FindJoint(unsigned id)
{
    auto it = Table().find(static_cast<int>(id));
    return it == Table().end() ? nullptr : it->second.get();
}

CPhysicsJoint* FindJoint(b2Joint* joint)
{
    for (auto& [id, record] : Table())
        if (record->m_pJoint == joint) return record.get();
    return nullptr;
}

void ForgetWorld(CPhysicsWorld* world)
{
    for (auto it = Table().begin(); it != Table().end();) {
        if (it->second->m_pWorld == world)
            it = Table().erase(it);
        else
            ++it;
    }
}

}  // namespace CPhysicsJointFactory

// ---------------------------------------------------------------------------
// Values.

void CPhysicsJoint::ApplySpring()
{
    b2Body* a = m_pJoint->GetBodyA();
    b2Body* b = m_pJoint->GetBodyB();
    float stiffness = 0.0f, damping = 0.0f;
    switch (m_kind) {
    case kJointDistance: {
        auto* j = static_cast<b2DistanceJoint*>(m_pJoint);
        const float length = j->GetLength();
        if (m_frequency > 0.0f) {
            // A soft spring: no limits around its rest length.
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            j->SetMinLength(0.0f);
            j->SetMaxLength(b2_maxFloat);
        } else {
            // Rigid: held at its length.
            j->SetMaxLength(b2_maxFloat);
            j->SetMinLength(length);
            j->SetMaxLength(length);
        }
        j->SetStiffness(stiffness);
        j->SetDamping(damping);
        break;
    }
    case kJointWheel: {
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        auto* j = static_cast<b2WheelJoint*>(m_pJoint);
        j->SetStiffness(stiffness);
        j->SetDamping(damping);
        break;
    }
    case kJointWeld: {
        b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        auto* j = static_cast<b2WeldJoint*>(m_pJoint);
        j->SetStiffness(stiffness);
        j->SetDamping(damping);
        break;
    }
    default:
        break;
    }
}

void CPhysicsJoint::EnableMotor(bool on)
{
    switch (m_kind) {
    case kJointWheel:
    case kJointPrismatic:
    case kJointRevolute:
        m_pJoint->GetBodyA()->SetAwake(true);
        m_pJoint->GetBodyB()->SetAwake(true);
        if (m_kind == kJointWheel) static_cast<b2WheelJoint*>(m_pJoint)->EnableMotor(on);
        if (m_kind == kJointPrismatic) static_cast<b2PrismaticJoint*>(m_pJoint)->EnableMotor(on);
        if (m_kind == kJointRevolute) static_cast<b2RevoluteJoint*>(m_pJoint)->EnableMotor(on);
        break;
    default:
        break;
    }
}

float CPhysicsJoint::GetValue(int id)
{
    const float k = InvScale();
    const float t = InvDt(this);
    b2Joint* j = m_pJoint;
    auto* revolute = m_kind == kJointRevolute ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* prismatic = m_kind == kJointPrismatic ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* wheel = m_kind == kJointWheel ? static_cast<b2WheelJoint*>(j) : nullptr;
    auto* distance = m_kind == kJointDistance ? static_cast<b2DistanceJoint*>(j) : nullptr;
    switch (id) {
    case 0: return j->GetAnchorA().x * k;
    case 1: return j->GetAnchorA().y * k;
    case 2: return j->GetAnchorB().x * k;
    case 3: return j->GetAnchorB().y * k;
    case 4: return j->GetReactionForce(t).x;
    case 5: return j->GetReactionForce(t).y;
    case 6: return j->GetReactionTorque(t);
    case 7:
        if (wheel) return wheel->GetMotorSpeed();
        if (prismatic) return prismatic->GetMotorSpeed();
        if (revolute) return revolute->GetMotorSpeed();
        return 0.0f;
    case 8:
        if (m_kind == kJointWeld) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
        if (revolute) return revolute->GetJointAngle();
        return 0.0f;
    case 9:
        if (wheel) return wheel->GetMotorTorque(t);
        if (revolute) return revolute->GetMotorTorque(t);
        return 0.0f;
    case 10:
        if (wheel) return wheel->GetMaxMotorTorque();
        if (revolute) return revolute->GetMaxMotorTorque();
        return 0.0f;
    case 11:
        if (wheel) return wheel->GetJointTranslation() * k;
        if (prismatic) return prismatic->GetJointTranslation() * k;
        return 0.0f;
    case 12:
        if (wheel) return wheel->GetJointLinearSpeed();
        if (prismatic) return prismatic->GetJointSpeed();
        return 0.0f;
    case 13: return prismatic ? prismatic->GetMotorForce(t) : 0.0f;
    case 14: return prismatic ? prismatic->GetMaxMotorForce() : 0.0f;
    case 15:
        if (distance) return distance->GetLength() * k;
        if (m_kind == kJointPulley) return static_cast<b2PulleyJoint*>(j)->GetLengthA() * k;
        return 0.0f;
    case 16: return m_kind == kJointPulley ? static_cast<b2PulleyJoint*>(j)->GetLengthB() * k : 0.0f;
    case 17:
        return distance || wheel || m_kind == kJointWeld ? m_dampingRatio : 0.0f;
    case 18:
        return distance || wheel || m_kind == kJointWeld ? m_frequency : 0.0f;
    case 19: return revolute ? revolute->GetLowerLimit() * kRadToDeg : 0.0f;
    case 20: return revolute ? revolute->GetUpperLimit() * kRadToDeg : 0.0f;
    case 21: return revolute ? (revolute->IsLimitEnabled() ? 1.0f : 0.0f) : 0.0f;
    case 22: return m_kind == kJointRope ? static_cast<b2DistanceJoint*>(j)->GetMaxLength() * k : 0.0f;
    case 23: return m_kind == kJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxTorque() : 0.0f;
    case 24: return m_kind == kJointFriction ? static_cast<b2FrictionJoint*>(j)->GetMaxForce() : 0.0f;
    default: return 0.0f;
    }
}

void CPhysicsJoint::SetValue(int id, float value)
{
    const float s = Scale();
    b2Joint* j = m_pJoint;
    auto* revolute = m_kind == kJointRevolute ? static_cast<b2RevoluteJoint*>(j) : nullptr;
    auto* prismatic = m_kind == kJointPrismatic ? static_cast<b2PrismaticJoint*>(j) : nullptr;
    auto* wheel = m_kind == kJointWheel ? static_cast<b2WheelJoint*>(j) : nullptr;
    const bool spring = m_kind == kJointDistance || m_kind == kJointWheel || m_kind == kJointWeld;
    switch (id) {
    case 7:
        if (!wheel && !prismatic && !revolute) return;
        j->GetBodyA()->SetAwake(true);
        j->GetBodyB()->SetAwake(true);
        if (wheel) wheel->SetMotorSpeed(value);
        if (prismatic) prismatic->SetMotorSpeed(value);
        if (revolute) revolute->SetMotorSpeed(value);
        return;
    case 10:
        if (wheel) wheel->SetMaxMotorTorque(value);
        if (revolute) revolute->SetMaxMotorTorque(value);
        return;
    case 14:
        if (prismatic) prismatic->SetMaxMotorForce(value);
        return;
    case 15:
        if (m_kind == kJointDistance) {
            static_cast<b2DistanceJoint*>(j)->SetLength(value * s);
            ApplySpring();
        }
        return;
    case 17:
        if (spring) {
            m_dampingRatio = value;
            ApplySpring();
        }
        return;
    case 18:
        if (spring) {
            m_frequency = value;
            ApplySpring();
        }
        return;
    case 19:
        // Limits that cross are left as they were (the library would stop).
        if (revolute) {
            const bool ordered = value * kDegToRad <= revolute->GetUpperLimit();
            b2relassert(ordered, L"lower <= upper");
            if (ordered) revolute->SetLimits(value * kDegToRad, revolute->GetUpperLimit());
        }
        return;
    case 20:
        if (revolute) {
            const bool ordered = revolute->GetLowerLimit() <= value * kDegToRad;
            b2relassert(ordered, L"lower <= upper");
            if (ordered) revolute->SetLimits(revolute->GetLowerLimit(), value * kDegToRad);
        }
        return;
    case 21:
        if (revolute) revolute->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (m_kind == kJointRope) {
            auto* rope = static_cast<b2DistanceJoint*>(j);
            rope->SetLength(value * s);
            rope->SetMaxLength(value * s);
        }
        return;
    case 23:
        if (m_kind == kJointFriction) static_cast<b2FrictionJoint*>(j)->SetMaxTorque(NonNegative(value, L"torque >= 0"));
        return;
    case 24:
        if (m_kind == kJointFriction) static_cast<b2FrictionJoint*>(j)->SetMaxForce(NonNegative(value, L"force >= 0"));
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Creation in the world.

namespace {

void WakeBoth(CPhysicsObject* a, CPhysicsObject* b)
{
    a->m_pBody->SetAwake(true);
    b->m_pBody->SetAwake(true);
}

}  // namespace

int CPhysicsWorld::AddJoint(const b2JointDef& def, int kind)
{
    return CPhysicsJointFactory::CreateJoint(this, def, kind)->m_id;
}

namespace {

// The library stops the program on a joint of a body with itself: such a
// joint is refused.
bool TwoBodies(CPhysicsObject* a, CPhysicsObject* b)
{
    const bool two = a->m_pBody != b->m_pBody;
    b2relassert(two, L"bodyA != bodyB");
    return two;
}

}  // namespace

int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                       bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    b2DistanceJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(ax * m_scale, ay * m_scale), b2Vec2(bx * m_scale, by * m_scale));
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = collide;
    return AddJoint(def, kJointDistance);
}

int CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                   float maxLength, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    // A distance joint free between no length and its maximum, with no
    // spring: a rope.
    b2DistanceJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.localAnchorA = a->m_pBody->GetLocalPoint(b2Vec2(ax * m_scale, ay * m_scale));
    def.localAnchorB = b->m_pBody->GetLocalPoint(b2Vec2(bx * m_scale, by * m_scale));
    def.maxLength = maxLength * m_scale;
    def.length = def.maxLength;
    def.minLength = 0.0f;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.collideConnected = collide;
    return AddJoint(def, kJointRope);
}

int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                       bool limit, float maxMotorTorque, float motorSpeed, bool motor, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    if (!(lower <= upper)) {
        b2relassert(false, L"lower <= upper");
        return -1;
    }
    b2RevoluteJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxMotorTorque;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return AddJoint(def, kJointRevolute);
}

int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, float lower, float upper, bool limit, float maxMotorForce,
                                        float motorSpeed, bool motor, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    b2PrismaticJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower * m_scale;
    def.upperTranslation = upper * m_scale;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return AddJoint(def, kJointPrismatic);
}

int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby,
                                     float lax, float lay, float lbx, float lby, float ratio, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    // The library stops the program on these; they are refused instead.
    if (!(ratio > b2_epsilon)) {
        b2relassert(false, L"ratio > b2_epsilon");
        return -1;
    }
    b2PulleyJointDef def;
    const b2Vec2 anchorA = a->m_pBody->GetWorldPoint(b2Vec2(lax * m_scale, lay * m_scale));
    const b2Vec2 anchorB = b->m_pBody->GetWorldPoint(b2Vec2(lbx * m_scale, lby * m_scale));
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(gax * m_scale, gay * m_scale), b2Vec2(gbx * m_scale, gby * m_scale),
                   anchorA, anchorB, ratio);
    def.collideConnected = collide;
    return AddJoint(def, kJointPulley);
}

int CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                    bool motor, float maxMotorTorque, float motorSpeed, float frequency,
                                    float dampingRatio, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->m_pBody, b->m_pBody);
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def, kJointWheel);
    joint->m_frequency = frequency;
    joint->m_dampingRatio = dampingRatio;
    return joint->m_id;
}

int CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                                   float frequency, float dampingRatio, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    b2WeldJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    def.referenceAngle = referenceDegrees * -kDegToRad;
    def.collideConnected = collide;
    b2AngularStiffness(def.stiffness, def.damping, frequency, dampingRatio, a->m_pBody, b->m_pBody);
    CPhysicsJoint* joint = CPhysicsJointFactory::CreateJoint(this, def, kJointWeld);
    joint->m_frequency = frequency;
    joint->m_dampingRatio = dampingRatio;
    return joint->m_id;
}

int CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                       float maxTorque, bool collide)
{
    if (!TwoBodies(a, b)) return -1;
    WakeBoth(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * m_scale, y * m_scale));
    def.maxForce = NonNegative(maxForce, L"force >= 0");
    def.maxTorque = NonNegative(maxTorque, L"torque >= 0");
    def.collideConnected = collide;
    return AddJoint(def, kJointFriction);
}

int CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                                   float ratio)
{
    auto usable = [](const CPhysicsJoint* j) {
        return j != nullptr && (j->m_kind == kJointRevolute || j->m_kind == kJointPrismatic);
    };
    if (!usable(joint1) || !usable(joint2)) return -1;
    WakeBoth(a, b);
    b2GearJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    def.joint1 = joint1->m_pJoint;
    def.joint2 = joint2->m_pJoint;
    def.ratio = ratio;
    def.collideConnected = false;
    return AddJoint(def, kJointGear);
}

void CPhysicsWorld::DestroyJoints()
{
    // Always the first joint left: a deletion can take a gear joint along.
    while (b2Joint* j = m_pWorld->GetJointList()) {
        if (CPhysicsJoint* record = CPhysicsJointFactory::FindJoint(j))
            CPhysicsJointFactory::DestroyJoint(this, static_cast<unsigned>(record->m_id));
        else
            m_pWorld->DestroyJoint(j);
    }
}

void CPhysicsWorld::DeleteJoint(int id)
{
    CPhysicsJointFactory::DestroyJoint(this, static_cast<unsigned>(id));
}
