#pragma once
// Draws the library's debug view with the engine's 2D primitives, in
// pixels.
#include <box2d/box2d.h>

class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& transform) override;
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;

    // Sets the draw colour from a library colour: component × 256.
    static void TranslateColour(const b2Color& colour);

private:
    float K() const;
    CPhysicsWorld* m_world;
};
