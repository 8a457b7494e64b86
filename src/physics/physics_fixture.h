#pragma once
// Fixture definitions: reusable recipes of a collision shape and its
// material, numbered for the game, bound to instances to make library
// fixtures. Sizes and points are in metres here.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CInstance;

class CPhysicsFixture {
public:
    enum ShapeKind { kNone, kCircle, kBox, kEdge, kPolygon, kChain };

    explicit CPhysicsFixture(int id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    void DeleteShape();
    void AllocVertices(int count);
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // A point that is not finite or is beyond kPhysicsMaxLength is left out
    // (reported through the library check hook) and counts as taken.
    // False when the point is refused (full polygon, a shape that takes no
    // points, a concave or anti-clockwise polygon, which is also reported).
    bool AddShapePoint(float x, float y);
    bool CheckPolygonIntegrity() const;
    // Turns the collected points into the library shape before a binding;
    // false when there is nothing usable (reported).
    bool Finalise(CInstance* instance);
    const b2Shape* Shape() const { return m_def.shape; }

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    std::vector<b2Vec2> m_points;
    bool m_kinematic = false;
    bool m_chainLoop = false;
    int32_t m_id;
    ShapeKind m_kind = kNone;
    // The library definition; its shape is owned here. The 32-bit category
    // and mask live beside it (the library's are 16 wide).
    b2FixtureDef m_def;
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;

private:
    // The shapes a definition can own, one of each kind.
    b2CircleShape m_circle;
    b2PolygonShape m_polygon;
    b2EdgeShape m_edge;
    b2ChainShape m_chain;
};

namespace CPhysicsFixtureFactory {
CPhysicsFixture* CreateFixture();
CPhysicsFixture* FindFixture(unsigned id);
bool DestroyFixture(unsigned id);
extern int32_t ms_LastFixtureID;
}  // namespace CPhysicsFixtureFactory
