#pragma once
// An instance's physics body: its library body (user data: the instance),
// the offset from the body origin to the instance origin, the previous
// position, its collision-category slot and its fixtures by index.
#include <box2d/box2d.h>

#include <cstdint>
#include <map>

class CPhysicsWorld;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY, int slot);
    // Deletes the body's joints through the joint table and destroys the
    // body in its world.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    void SetMass(float mass, float centreX, float centreY, float inertia);
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    void DebugRender(float k);
    void DebugRenderShapes(float k);
    void DebugRenderJoints(float k);

    int GetFixtureIndex(b2Fixture* fixture);
    bool RemoveFixture(int index);
    b2Fixture* FindFixture(int index) const;
    float GetFriction(int index) const;
    float GetDensity(int index) const;
    float GetRestitution(int index) const;
    void SetFriction(int index, float value);
    void SetDensity(int index, float value);
    void SetRestitution(int index, float value);

    b2Body* m_pBody;
    CPhysicsWorld* m_pOwner;  // the world the body lives in
    float m_visualOffsetX, m_visualOffsetY;
    float m_previousX, m_previousY;
    int32_t m_collisionCategory;
    int32_t m_nextFixtureIndex = 0;
    std::map<int, b2Fixture*> m_fixtures;

private:
    void Wake();
};
