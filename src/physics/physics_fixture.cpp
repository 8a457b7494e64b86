#include "physics/physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>

#include "code/error.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// Twice the area of the convex hull of the points (monotone chain). The
// library's polygon set-up stops the program when the hull is degenerate,
// so that is checked here first.
float HullArea2(std::vector<b2Vec2> p)
{
    std::sort(p.begin(), p.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const size_t n = p.size();
    if (n < 3) return 0.0f;
    std::vector<b2Vec2> h(2 * n);
    size_t k = 0;
    auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) { return b2Cross(a - o, b - o); };
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0.0f) --k;
        h[k++] = p[i];
    }
    for (size_t i = n - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0f) --k;
        h[k++] = p[i - 1];
    }
    float area = 0.0f;
    for (size_t i = 0; i + 1 < k; ++i) area += b2Cross(h[i], h[i + 1]);
    return area;
}

// The points without those closer than the library's weld distance to a
// point kept before them.
std::vector<b2Vec2> Welded(const b2Vec2* points, int count, float distance)
{
    std::vector<b2Vec2> kept;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (const b2Vec2& k : kept)
            if (b2DistanceSquared(points[i], k) <= distance * distance) unique = false;
        if (unique) kept.push_back(points[i]);
    }
    return kept;
}

std::map<int, std::unique_ptr<CPhysicsFixture>>& Table()
{
    static std::map<int, std::unique_ptr<CPhysicsFixture>> table;
    return table;
}

}  // namespace

CPhysicsFixture::CPhysicsFixture(int id) : m_id(id)
{
    m_def.friction = 0.2f;
    m_def.restitution = 0.0f;
    m_def.density = 0.0f;
    m_def.isSensor = false;
    m_def.filter.categoryBits = 1;
    m_def.filter.maskBits = 0xFFFF;
    m_def.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture()
{
    DeleteShape();
}

void CPhysicsFixture::DeleteShape()
{
    if (m_kind == kChain) m_chain.Clear();
    m_def.shape = nullptr;
    m_kind = kNone;
    m_points.clear();
    m_pointCount = 0;
    m_pointCapacity = 0;
}

void CPhysicsFixture::AllocVertices(int count)
{
    m_pointCapacity = count;
    m_points.resize(static_cast<size_t>(count));
}

namespace {

// Sizes and points that the library could not weigh leave the fixture as
// it was.
bool Fits(std::initializer_list<float> metres)
{
    for (float m : metres) {
        if (!PhysicsLengthFits(m)) {
            b2relassert(false, L"b2IsValid(size)");
            return false;
        }
    }
    return true;
}

}  // namespace

void CPhysicsFixture::SetCircleShape(float radius)
{
    if (!Fits({radius})) return;
    DeleteShape();
    b2CircleShape& circle = m_circle;
    circle.m_p.Set(0.0f, 0.0f);
    // A negative radius turns the shape's box inside out, which stops the
    // library; its size is used.
    b2relassert(radius >= 0.0f, L"radius >= 0");
    circle.m_radius = std::fabs(radius);
    m_def.shape = &circle;
    m_kind = kCircle;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    if (!Fits({halfWidth, halfHeight})) return;
    DeleteShape();
    b2PolygonShape& box = m_polygon;
    // A box without area stops the library when it weighs it: each half
    // extent is at least the library's slop.
    const bool sized = std::fabs(halfWidth) >= b2_linearSlop && std::fabs(halfHeight) >= b2_linearSlop;
    b2relassert(sized, L"area > b2_epsilon");
    box.SetAsBox(std::max(std::fabs(halfWidth), b2_linearSlop), std::max(std::fabs(halfHeight), b2_linearSlop));
    m_def.shape = &box;
    m_kind = kBox;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    if (!Fits({x1, y1, x2, y2})) return;
    // The library's edge collisions divide by the edge's length.
    if (!(b2DistanceSquared(b2Vec2(x1, y1), b2Vec2(x2, y2)) > b2_linearSlop * b2_linearSlop)) {
        b2relassert(false, L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
        return;
    }
    DeleteShape();
    b2EdgeShape& edge = m_edge;
    edge.SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_def.shape = &edge;
    m_kind = kEdge;
    AllocVertices(2);
    m_points[0] = b2Vec2(x1, y1);
    m_points[1] = b2Vec2(x2, y2);
    m_pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape()
{
    DeleteShape();
    m_kind = kPolygon;
    m_def.shape = nullptr;  // made from the points when bound
    AllocVertices(8);
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    DeleteShape();
    m_kind = kChain;
    m_chainLoop = loop;
    m_def.shape = nullptr;
    AllocVertices(8);
}

bool CPhysicsFixture::CheckPolygonIntegrity() const
{
    const int n = m_pointCount;
    if (n <= 2) return true;
    for (int i = 0; i < n; ++i) {
        const b2Vec2& p = m_points[static_cast<size_t>(i)];
        const b2Vec2& q = m_points[static_cast<size_t>((i + 1) % n)];
        const float dx = q.x - p.x, dy = q.y - p.y;
        for (int j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2& r = m_points[static_cast<size_t>(j)];
            if (dx * (r.y - p.y) - dy * (r.x - p.x) <= -0.00001f) return false;
        }
    }
    return true;
}

bool CPhysicsFixture::AddShapePoint(float x, float y)
{
    if ((m_kind == kChain || m_kind == kPolygon) && !Fits({x, y})) return true;  // left out, reported
    if (m_kind == kChain) {
        if (m_pointCount >= m_pointCapacity) AllocVertices(m_pointCount * 3 / 2 > m_pointCount ? m_pointCount * 3 / 2 : 8);
        m_points[static_cast<size_t>(m_pointCount++)] = b2Vec2(x, y);
        return true;
    }
    if (m_kind != kPolygon) return false;
    if (m_pointCount >= 8) return false;
    m_points[static_cast<size_t>(m_pointCount++)] = b2Vec2(x, y);
    if (m_pointCount < 3) return true;
    if (!CheckPolygonIntegrity()) {
        QXError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
        return false;
    }
    return true;
}

bool CPhysicsFixture::Finalise(CInstance* instance)
{
    if (m_kind == kChain) {
        b2ChainShape& chain = m_chain;
        chain.Clear();
        m_def.shape = nullptr;
        // The library needs 2 points for a chain and 3 for a loop; fewer
        // leave the definition without a shape.
        // Neighbouring points closer than the library's slop stop it: they
        // are merged first.
        std::vector<b2Vec2> points;
        for (int i = 0; i < m_pointCount; ++i) {
            const b2Vec2& p = m_points[static_cast<size_t>(i)];
            if (points.empty() || b2DistanceSquared(points.back(), p) > b2_linearSlop * b2_linearSlop) points.push_back(p);
        }
        if (m_chainLoop && points.size() >= 2 &&
            b2DistanceSquared(points.front(), points.back()) <= b2_linearSlop * b2_linearSlop)
            points.pop_back();
        b2relassert(static_cast<int>(points.size()) == m_pointCount, L"b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
        const int n = static_cast<int>(points.size());
        if (m_chainLoop && n >= 3) {
            chain.CreateLoop(points.data(), n);
            m_def.shape = &chain;
        } else if (!m_chainLoop && n >= 2) {
            chain.CreateChain(points.data(), n, points.front(), points.back());
            m_def.shape = &chain;
        }
        return m_def.shape != nullptr;
    }
    if (m_kind == kPolygon) {
        if (m_pointCount > 2) {
            b2PolygonShape& polygon = m_polygon;
            // Points that weld together or lie on a line leave no hull: the
            // library would stop the program; its own fallback, a 2 × 2 m
            // box, is used instead.
            const std::vector<b2Vec2> kept = Welded(m_points.data(), m_pointCount, 0.5f * b2_linearSlop);
            if (kept.size() < 3 || !(HullArea2(kept) > 2.0f * b2_epsilon)) {
                b2relassert(false, L"hull.count >= 3");
                polygon.SetAsBox(1.0f, 1.0f);
            } else {
                polygon.Set(m_points.data(), m_pointCount);
            }
            m_def.shape = &polygon;
            return true;
        }
        char message[1024];
        const char* name = instance != nullptr ? Object_Name(instance->i_objindex) : "<undefined>";
        snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s", name);
        Error_Show_Action(message, true);
        return false;
    }
    return m_def.shape != nullptr;
}

namespace CPhysicsFixtureFactory {

int32_t ms_LastFixtureID = 0;

CPhysicsFixture* CreateFixture()
{
    const int id = ++ms_LastFixtureID;
    auto fixture = std::make_unique<CPhysicsFixture>(id);
    CPhysicsFixture* raw = fixture.get();
    Table()[id] = std::move(fixture);
    return raw;
}

CPhysicsFixture* FindFixture(unsigned id)
{
    auto it = Table().find(static_cast<int>(id));
    return it == Table().end() ? nullptr : it->second.get();
}

bool DestroyFixture(unsigned id)
{
    return Table().erase(static_cast<int>(id)) != 0;
}

}  // namespace CPhysicsFixtureFactory
