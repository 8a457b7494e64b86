#include "physics/physics_object.h"

#include <cmath>

#include "physics/physics_world.h"

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int slot)
    : m_pBody(body),
      m_pOwner(world),
      m_visualOffsetX(offsetX),
      m_visualOffsetY(offsetY),
      m_previousX(body != nullptr ? body->GetPosition().x : 0.0f),
      m_previousY(body != nullptr ? body->GetPosition().y : 0.0f),
      m_collisionCategory(slot)
{
}

CPhysicsObject::~CPhysicsObject()
{
    if (m_pOwner != nullptr && m_pBody != nullptr) m_pOwner->DestroyBody(this);
    m_fixtures.clear();
}

void CPhysicsObject::Wake()
{
    // SetAwake(true) sets the flag and clears the sleep time.
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetMass(float mass, float centreX, float centreY, float inertia)
{
    if (!PhysicsAllFinite({mass, centreX, centreY, inertia})) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    // The library stops the program when the inertia about the centre of
    // mass is not positive (it weighs a mass of 0 or less as 1): the body
    // then gets none (no turning).
    const float weighed = mass > 0.0f ? mass : 1.0f;
    const float about = inertia - weighed * b2Dot(data.center, data.center);
    if (inertia > 0.0f && !(about > 0.0f && std::isfinite(about))) {
        b2relassert(false, L"m_I > 0.0f");
        data.I = 0.0f;
    }
    m_pBody->SetMassData(&data);
}

void CPhysicsObject::SetPosition(float x, float y)
{
    const b2Vec2& at = m_pBody->GetPosition();
    m_pBody->SetTransform(b2Vec2(PhysicsFinite(x, at.x), PhysicsFinite(y, at.y)), m_pBody->GetAngle());
    Wake();
}

void CPhysicsObject::SetRotation(float degrees)
{
    m_pBody->SetTransform(m_pBody->GetPosition(),
                          PhysicsFinite(degrees * kDegToRad, m_pBody->GetAngle()));
    Wake();
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    vx = PhysicsFinite(vx, m_pBody->GetLinearVelocity().x);
    vy = PhysicsFinite(vy, m_pBody->GetLinearVelocity().y);
    if (vx * vx + vy * vy > 0.0f && m_pBody->GetType() == b2_staticBody) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
    Wake();
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (m_pBody->GetType() != b2_staticBody)
        m_pBody->SetAngularVelocity(
            PhysicsFinite(degreesPerSecond * kDegToRad, m_pBody->GetAngularVelocity()));
    Wake();
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy)
{
    if (!PhysicsAllFinite({px, py, fx, fy})) return;
    if (m_pBody->GetType() == b2_dynamicBody) m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy)
{
    if (!PhysicsAllFinite({px, py, ix, iy})) return;
    if (m_pBody->GetType() == b2_dynamicBody) m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy)
{
    const b2Transform& t = m_pBody->GetTransform();
    const b2Vec2 p = b2Mul(t, b2Vec2(lx, ly));
    const b2Vec2 v = b2Mul(t.q, b2Vec2(fx, fy));
    ApplyForce(p.x, p.y, v.x, v.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy)
{
    const b2Transform& t = m_pBody->GetTransform();
    const b2Vec2 p = b2Mul(t, b2Vec2(lx, ly));
    const b2Vec2 v = b2Mul(t.q, b2Vec2(ix, iy));
    ApplyImpulse(p.x, p.y, v.x, v.y);
}

void CPhysicsObject::ApplyTorque(float torque)
{
    if (!PhysicsAllFinite({torque})) return;
    if (m_pBody->GetType() == b2_dynamicBody) m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    if (!PhysicsAllFinite({impulse})) return;
    if (m_pBody->GetType() == b2_dynamicBody) m_pBody->ApplyAngularImpulse(impulse, true);
}

int CPhysicsObject::GetFixtureIndex(b2Fixture* fixture)
{
    const int index = m_nextFixtureIndex++;
    for (b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        if (f == fixture) {
            m_fixtures[index] = fixture;
            break;
        }
    }
    return index;
}

b2Fixture* CPhysicsObject::FindFixture(int index) const
{
    auto it = m_fixtures.find(index);
    return it == m_fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int index)
{
    b2Fixture* fixture = FindFixture(index);
    if (fixture == nullptr) return false;
    if (m_pOwner != nullptr) m_pOwner->InvalidateFixture(fixture);
    m_pBody->DestroyFixture(fixture);
    m_fixtures.erase(index);
    return true;
}

float CPhysicsObject::GetFriction(int index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int index) const
{
    b2Fixture* f = FindFixture(index);
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int index, float value)
{
    if (b2Fixture* f = FindFixture(index); f != nullptr && PhysicsAllFinite({value})) f->SetFriction(value);
}

void CPhysicsObject::SetDensity(int index, float value)
{
    if (b2Fixture* f = FindFixture(index)) {
        // A negative density would stop the program in the library.
        if (!(value >= 0.0f) || !std::isfinite(value)) {
            b2relassert(false, L"density >= 0.0f");
            return;
        }
        if (m_pBody->GetType() == b2_dynamicBody && !PhysicsBodyMassIsSound(m_pBody, f, value, nullptr, 0.0f)) {
            b2relassert(false, L"m_I > 0.0f");
            return;
        }
        f->SetDensity(value);
        m_pBody->ResetMassData();
    }
}

void CPhysicsObject::SetRestitution(int index, float value)
{
    if (b2Fixture* f = FindFixture(index); f != nullptr && PhysicsAllFinite({value})) f->SetRestitution(value);
}
