#include "physics/physics_debug_render.h"

#include <cmath>

#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

float CPhysicsDebugRender::K() const
{
    return 1.0f / m_world->m_scale;
}

void CPhysicsDebugRender::TranslateColour(const b2Color& c)
{
    const int colour = GR_Draw_Create_Color(static_cast<int>(c.r * 256.0f), static_cast<int>(c.g * 256.0f),
                                            static_cast<int>(c.b * 256.0f));
    QXZVL_draw_set_colour(static_cast<uint32_t>(colour));
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    TranslateColour(colour);
    if (count <= 0) return;
    const float k = K();
    for (int i = 0; i < count; ++i) {
        const b2Vec2& p = v[i];
        const b2Vec2& q = v[(i + 1) % count];
        GR_Draw_Line(p.x * k, p.y * k, q.x * k, q.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    TranslateColour(colour);
    const float k = K();
    for (int i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour)
{
    TranslateColour(colour);
    const float k = K();
    GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour)
{
    TranslateColour(colour);
    const float k = K();
    GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    TranslateColour(colour);
    const float k = K();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& t)
{
    const float k = K();
    const b2Vec2 p = t.p;
    const b2Vec2 xAxis = p + 0.4f * t.q.GetXAxis();
    const b2Vec2 yAxis = p + 0.4f * t.q.GetYAxis();
    QXZVL_draw_set_colour(255);
    GR_Draw_Line(p.x * k, p.y * k, xAxis.x * k, xAxis.y * k);
    QXZVL_draw_set_colour(0xFF0000);
    GR_Draw_Line(p.x * k, p.y * k, yAxis.x * k, yAxis.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float, const b2Color& colour)
{
    // The library draws points only for its own test views; a one-pixel
    // line keeps them visible.
    TranslateColour(colour);
    const float k = K();
    GR_Draw_Line(p.x * k, p.y * k, p.x * k + 1.0f, p.y * k);
}

// ---------------------------------------------------------------------------
// One instance's shapes and joints in the current draw colour.

void CPhysicsObject::DebugRender(float k)
{
    if (m_pBody == nullptr) return;
    DebugRenderShapes(k);
    DebugRenderJoints(k);
}

void CPhysicsObject::DebugRenderShapes(float k)
{
    const b2Vec2 pos = m_pBody->GetPosition();
    const float a = m_pBody->GetAngle();
    const float c = std::cos(a), s = std::sin(a);
    for (b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            const int n = poly->m_count;
            for (int i = 0; i < n; ++i) {
                const b2Vec2& p = poly->m_vertices[i];
                const b2Vec2& q = poly->m_vertices[(i + 1) % n];
                GR_Draw_Line((p.x * c - p.y * s + pos.x) * k, (p.x * s + p.y * c + pos.y) * k,
                             (q.x * c - q.y * s + pos.x) * k, (q.x * s + q.y * c + pos.y) * k);
            }
        } else if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            GR_Draw_Ellipse((pos.x - r) * k, (pos.y - r) * k, (pos.x + r) * k, (pos.y + r) * k, true);
        }
    }
}

void CPhysicsObject::DebugRenderJoints(float k)
{
    for (b2JointEdge* edge = m_pBody->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* j = edge->joint;
        const b2Vec2 a = j->GetAnchorA();
        const b2Vec2 b = j->GetAnchorB();
        switch (j->GetType()) {
        case e_revoluteJoint: {
            const float x = a.x * k, y = a.y * k;
            GR_Draw_Line(x - 2.0f, y - 2.0f, x + 2.0f, y + 2.0f);
            GR_Draw_Line(x - 2.0f, y + 2.0f, x + 2.0f, y - 2.0f);
            break;
        }
        case e_prismaticJoint:
            GR_Draw_Line(a.x * k, a.y * k, m_pBody->GetPosition().x * k, m_pBody->GetPosition().y * k);
            break;
        case e_distanceJoint:
            GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            break;
        case e_pulleyJoint: {
            auto* pulley = static_cast<b2PulleyJoint*>(j);
            const b2Vec2 ga = pulley->GetGroundAnchorA();
            const b2Vec2 gb = pulley->GetGroundAnchorB();
            if (j->GetBodyA() == m_pBody)
                GR_Draw_Line(a.x * k, a.y * k, ga.x * k, ga.y * k);
            else
                GR_Draw_Line(b.x * k, b.y * k, gb.x * k, gb.y * k);
            GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
            break;
        }
        default:
            break;
        }
    }
}
