#include "physics/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Solver constants. The density constraint is solved a few times per
// sub-step; the relaxation keeps the scaling factor finite where a particle
// has few neighbours.
constexpr int kIterations = 4;
constexpr float kRelaxation = 0.5f;
constexpr float kCohesion = 0.2f;        // share of a tensile particle's under-density that pulls
constexpr float kWaterViscosity = 0.02f; // velocity smoothing of plain water
constexpr float kViscousViscosity = 0.25f;
constexpr float kColourMixing = 0.25f;
constexpr float kPowderFriction = 0.5f;
constexpr float kPairStrength = 0.5f;    // stiffness of elastic and spring particles per unit of group strength
constexpr float kSkin = 0.005f;          // metres kept between a particle and a surface it was pushed to
constexpr double kMaxLattice = 4194304.0; // lattice points a group's shape may span

// Spiky kernel over q = distance / kernel radius: 1 at q = 0, 0 at q = 1.
inline float Weight(float q) {
    const float t = 1.0f - q;
    return t * t * t;
}
// Its slope, d(weight)/dq.
inline float Slope(float q) {
    const float t = 1.0f - q;
    return -3.0f * t * t;
}

// The grid cell of a coordinate, kept in int range whatever the value.
inline int CellOf(float v) {
    const float c = std::floor(v);
    if (!(c > -1.0e9f)) return c != c ? 0 : -1000000000;
    return c < 1.0e9f ? static_cast<int>(c) : 1000000000;
}

inline bool Finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline uint64_t CellKey(int x, int y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(y) ^ 0x80000000u) << 32) |
           (static_cast<uint32_t>(x) ^ 0x80000000u);
}

inline b2Vec2 ClosestOnSegment(const b2Vec2& p, const b2Vec2& a, const b2Vec2& b) {
    const b2Vec2 e = b - a;
    const float len2 = b2Dot(e, e);
    float t = len2 > 0.0f ? b2Dot(p - a, e) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return a + t * e;
}

// Pushes the world point p out of a segment's reach r; old is where the
// particle was before this sub-step, and decides the side when p lies on or
// across the segment. Returns true and the outward normal when it pushed.
bool PushFromSegment(b2Vec2& p, const b2Vec2& old, const b2Vec2& a, const b2Vec2& b, float r, b2Vec2& normal) {
    const b2Vec2 e = b - a;
    const float sideOld = b2Cross(e, old - a);
    const float sideNew = b2Cross(e, p - a);
    const b2Vec2 q = ClosestOnSegment(p, a, b);
    b2Vec2 d = p - q;
    float dist = d.Length();
    const bool crossed = (sideOld > 0.0f) != (sideNew > 0.0f) && sideOld != 0.0f;
    if (!crossed && dist >= r) return false;
    if (crossed) {
        // Came through the segment: back to the old side.
        b2Vec2 n(-e.y, e.x);
        n.Normalize();
        if (sideOld < 0.0f) n = -n;
        const b2Vec2 onLine = q;
        p = onLine + (r + kSkin) * n;
        normal = n;
        return true;
    }
    if (dist < b2_epsilon) {
        b2Vec2 n(-e.y, e.x);
        n.Normalize();
        if (sideOld < 0.0f) n = -n;
        d = n;
        dist = 0.0f;
    } else {
        d *= 1.0f / dist;
    }
    p = q + (r + kSkin) * d;
    normal = d;
    return true;
}

}  // namespace

float ParticleGroup::GetMass() const { return static_cast<float>(m_count) * m_system->GetParticleMass(); }

b2Vec2 ParticleGroup::GetCenter() const {
    b2Vec2 sum(0.0f, 0.0f);
    if (m_count == 0) return sum;
    for (int i = m_first; i < m_first + m_count; ++i) sum += m_system->m_position[static_cast<size_t>(i)];
    return (1.0f / static_cast<float>(m_count)) * sum;
}

b2Vec2 ParticleGroup::GetLinearVelocity() const {
    b2Vec2 sum(0.0f, 0.0f);
    if (m_count == 0) return sum;
    for (int i = m_first; i < m_first + m_count; ++i) sum += m_system->m_velocity[static_cast<size_t>(i)];
    return (1.0f / static_cast<float>(m_count)) * sum;
}

float ParticleGroup::GetInertia() const {
    const b2Vec2 c = GetCenter();
    float sum = 0.0f;
    for (int i = m_first; i < m_first + m_count; ++i) {
        const b2Vec2 d = m_system->m_position[static_cast<size_t>(i)] - c;
        sum += b2Dot(d, d);
    }
    return sum * m_system->GetParticleMass();
}

float ParticleGroup::GetAngularVelocity() const {
    const b2Vec2 c = GetCenter();
    const b2Vec2 v = GetLinearVelocity();
    float moment = 0.0f, inertia = 0.0f;
    for (int i = m_first; i < m_first + m_count; ++i) {
        const b2Vec2 d = m_system->m_position[static_cast<size_t>(i)] - c;
        moment += b2Cross(d, m_system->m_velocity[static_cast<size_t>(i)] - v);
        inertia += b2Dot(d, d);
    }
    return inertia > 0.0f ? moment / inertia : 0.0f;
}

ParticleSystem::ParticleSystem(b2World* world) : m_world(world) { SetRadius(1.0f); }

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::SetRadius(float radius) {
    m_radius = radius > 0.0f && std::isfinite(radius) ? radius : b2_linearSlop;
    // The rest density: the kernel sum of a particle inside the lattice that
    // groups are filled on, so a freshly made group starts at rest.
    const float h = KernelRadius(), s = Stride();
    const int reach = static_cast<int>(h / s) + 1;
    float sum = 0.0f;
    for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) {
            const float q = s * std::sqrt(static_cast<float>(x * x + y * y)) / h;
            if (q < 1.0f) sum += Weight(q);
        }
    }
    m_restDensity = sum;
}

float ParticleSystem::GetParticleMass() const {
    const float s = Stride();
    return m_density * s * s;
}

int ParticleSystem::CreateParticle(const ParticleDef& def) {
    if (m_maxCount > 0 && GetParticleCount() >= m_maxCount) return -1;
    // A position or speed without a value would spread through the
    // neighbours and into the bodies.
    if (!Finite(def.position) || !Finite(def.velocity)) return -1;
    m_flags.push_back(def.flags);
    m_position.push_back(def.position);
    m_velocity.push_back(def.velocity);
    m_colour.push_back(def.colour);
    m_userData.push_back(def.userData);
    m_group.push_back(nullptr);
    m_rest.push_back(b2Vec2(0.0f, 0.0f));
    return GetParticleCount() - 1;
}

void ParticleSystem::DestroyParticle(int index) {
    if (index < 0 || index >= GetParticleCount()) return;
    m_flags[static_cast<size_t>(index)] |= kParticleZombie;
}

int ParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf) {
    int count = 0;
    for (size_t i = 0; i < m_flags.size(); ++i) {
        if (shape.TestPoint(xf, m_position[i])) {
            m_flags[i] |= kParticleZombie;
            ++count;
        }
    }
    return count;
}

ParticleGroup* ParticleSystem::CreateParticleGroup(const ParticleGroupDef& def) {
    if (def.shape == nullptr) return nullptr;
    const bool placed = Finite(def.position) && std::isfinite(def.angle) && Finite(def.linearVelocity) &&
                        std::isfinite(def.angularVelocity);
    auto owned = std::make_unique<ParticleGroup>();
    ParticleGroup* group = owned.get();
    group->m_system = this;
    group->m_first = GetParticleCount();
    group->m_groupFlags = def.groupFlags;
    group->m_strength = def.strength;
    group->m_destroyAutomatically = def.destroyAutomatically;
    group->m_userData = def.userData;
    group->m_position = def.position;
    group->m_angle = def.angle;
    m_groups.push_back(std::move(owned));

    const b2Transform xf(def.position, b2Rot(def.angle));
    const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    const float s = Stride();
    // Lattice points by their lattice coordinates, to link spring neighbours.
    std::map<std::pair<int, int>, int> lattice;
    for (int child = 0; placed && child < def.shape->GetChildCount(); ++child) {
        b2AABB box;
        def.shape->ComputeAABB(&box, identity, child);
        const b2Vec2 low = (1.0f / s) * box.lowerBound, high = (1.0f / s) * box.upperBound;
        // A shape without a size, or one holding more lattice points than a
        // system could ever step, is filled with nothing.
        if (!Finite(low) || !Finite(high) ||
            static_cast<double>(high.x - low.x + 2.0f) * static_cast<double>(high.y - low.y + 2.0f) > kMaxLattice) {
            continue;
        }
        const int x0 = static_cast<int>(std::floor(low.x)), y0 = static_cast<int>(std::floor(low.y));
        const int x1 = static_cast<int>(std::ceil(high.x)), y1 = static_cast<int>(std::ceil(high.y));
        for (int iy = y0; iy <= y1; ++iy) {
            for (int ix = x0; ix <= x1; ++ix) {
                const b2Vec2 local(static_cast<float>(ix) * s, static_cast<float>(iy) * s);
                if (!def.shape->TestPoint(identity, local) || lattice.count({ix, iy})) continue;
                ParticleDef pd;
                pd.flags = def.flags;
                pd.position = b2Mul(xf, local);
                pd.velocity = def.linearVelocity + b2Cross(def.angularVelocity, pd.position - def.position);
                pd.colour = def.colour;
                pd.userData = def.userData;
                const int index = CreateParticle(pd);
                if (index < 0) break;
                m_group[static_cast<size_t>(index)] = group;
                lattice[{ix, iy}] = index;
            }
        }
    }
    group->m_count = GetParticleCount() - group->m_first;
    if (def.flags & kParticleSpring) {
        const std::pair<int, int> steps[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
        for (const auto& [cell, index] : lattice) {
            for (const auto& step : steps) {
                auto it = lattice.find({cell.first + step.first, cell.second + step.second});
                if (it == lattice.end()) continue;
                const float rest = (m_position[static_cast<size_t>(index)] -
                                    m_position[static_cast<size_t>(it->second)]).Length();
                m_springs.push_back({index, it->second, rest, def.strength});
            }
        }
    }
    ResetRestShape(group);
    return group;
}

void ParticleSystem::ResetRestShape(ParticleGroup* group) {
    const b2Vec2 c = group->GetCenter();
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i) {
        m_rest[static_cast<size_t>(i)] = m_position[static_cast<size_t>(i)] - c;
    }
}

void ParticleSystem::JoinParticleGroups(ParticleGroup* a, ParticleGroup* b) {
    if (a == nullptr || b == nullptr || a == b) return;
    std::vector<int> order;
    order.reserve(m_flags.size());
    const int n = GetParticleCount();
    const int aEnd = a->m_first + a->m_count;
    const int bFirst = b->m_first, bEnd = b->m_first + b->m_count;
    auto appendB = [&] {
        for (int j = bFirst; j < bEnd; ++j) order.push_back(j);
    };
    if (a->m_count == 0) appendB();
    for (int i = 0; i < n; ++i) {
        if (i >= bFirst && i < bEnd) continue;
        order.push_back(i);
        if (a->m_count > 0 && i == aEnd - 1) appendB();
    }
    for (int j = bFirst; j < bEnd; ++j) m_group[static_cast<size_t>(j)] = a;
    Reorder(order);
    ResetRestShape(a);
    DestroyGroup(b);
}

void ParticleSystem::DestroyParticlesInGroup(ParticleGroup* group) {
    if (group == nullptr) return;
    for (int i = group->m_first; i < group->m_first + group->m_count; ++i) DestroyParticle(i);
}

void ParticleSystem::DestroyGroup(ParticleGroup* group) {
    if (m_groupDestroyed) m_groupDestroyed(group);
    for (size_t i = 0; i < m_group.size(); ++i) {
        if (m_group[i] == group) m_group[i] = nullptr;
    }
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return g.get() == group; });
    if (it != m_groups.end()) m_groups.erase(it);
}

// Moves the particles so that new index k holds old index order[k]; old
// indices not in order are dropped. Groups keep their runs.
void ParticleSystem::Reorder(const std::vector<int>& order) {
    const size_t n = order.size();
    std::vector<int> newIndex(m_flags.size(), -1);
    for (size_t k = 0; k < n; ++k) newIndex[static_cast<size_t>(order[k])] = static_cast<int>(k);
    auto permute = [&](auto& buffer) {
        std::remove_reference_t<decltype(buffer)> out(n);
        for (size_t k = 0; k < n; ++k) out[k] = buffer[static_cast<size_t>(order[k])];
        buffer.swap(out);
    };
    permute(m_flags);
    permute(m_position);
    permute(m_velocity);
    permute(m_colour);
    permute(m_userData);
    permute(m_group);
    permute(m_rest);
    std::vector<Spring> springs;
    for (Spring s : m_springs) {
        s.a = newIndex[static_cast<size_t>(s.a)];
        s.b = newIndex[static_cast<size_t>(s.b)];
        if (s.a >= 0 && s.b >= 0) springs.push_back(s);
    }
    m_springs.swap(springs);
    for (auto& g : m_groups) g->m_count = 0;
    for (size_t k = n; k-- > 0;) {
        ParticleGroup* g = m_group[k];
        if (g == nullptr) continue;
        g->m_first = static_cast<int>(k);
        ++g->m_count;
    }
    for (auto& g : m_groups) {
        if (g->m_count == 0) g->m_first = 0;
    }
}

void ParticleSystem::RemoveZombies() {
    bool any = false;
    for (uint32_t f : m_flags) any = any || (f & kParticleZombie);
    if (any) {
        std::vector<int> order;
        order.reserve(m_flags.size());
        for (size_t i = 0; i < m_flags.size(); ++i) {
            if (!(m_flags[i] & kParticleZombie)) order.push_back(static_cast<int>(i));
        }
        Reorder(order);
    }
    std::vector<ParticleGroup*> empty;
    for (auto& g : m_groups) {
        if (g->m_count == 0 && g->m_destroyAutomatically) empty.push_back(g.get());
    }
    for (ParticleGroup* g : empty) DestroyGroup(g);
}

// Pairs of particles closer than the kernel radius, from a grid of cells
// one kernel radius wide over the predicted positions.
void ParticleSystem::FindPairs() {
    const size_t n = m_flags.size();
    const float h = KernelRadius(), inv = 1.0f / h;
    std::vector<std::pair<uint64_t, int>> cells(n);
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& p = m_predicted[i];
        cells[i] = {CellKey(CellOf(p.x * inv), CellOf(p.y * inv)), static_cast<int>(i)};
    }
    std::sort(cells.begin(), cells.end());
    m_cellKey.resize(n);
    m_cellIndex.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_cellKey[i] = cells[i].first;
        m_cellIndex[i] = cells[i].second;
    }
    m_pairs.clear();
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& p = m_predicted[i];
        const int cx = CellOf(p.x * inv), cy = CellOf(p.y * inv);
        for (int dy = -1; dy <= 1; ++dy) {
            const uint64_t first = CellKey(cx - 1, cy + dy);
            const uint64_t last = CellKey(cx + 1, cy + dy);
            auto it = std::lower_bound(m_cellKey.begin(), m_cellKey.end(), first);
            for (; it != m_cellKey.end() && *it <= last; ++it) {
                const int j = m_cellIndex[static_cast<size_t>(it - m_cellKey.begin())];
                if (j <= static_cast<int>(i)) continue;
                const b2Vec2 d = p - m_predicted[static_cast<size_t>(j)];
                const float r2 = b2Dot(d, d);
                if (r2 >= h * h) continue;
                m_pairs.push_back({static_cast<int>(i), j, 0.0f, 0.0f, b2Vec2(0.0f, 0.0f)});
            }
        }
    }
}

namespace {
class FixtureCollector : public b2QueryCallback {
public:
    explicit FixtureCollector(std::vector<b2Fixture*>& out) : m_out(out), m_begin(out.size()) {}
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->IsSensor()) return true;
        // A chain reports each of its edges; keep the fixture once.
        if (std::find(m_out.begin() + static_cast<std::ptrdiff_t>(m_begin), m_out.end(), fixture) != m_out.end()) {
            return true;
        }
        m_out.push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>& m_out;
    size_t m_begin;
};
}  // namespace

// The fixtures each particle may meet in this sub-step: one world query per
// occupied grid cell, over the cell grown by the furthest move and the
// particle radius.
void ParticleSystem::FindFixtures(float dt) {
    const size_t n = m_flags.size();
    m_fixtures.clear();
    m_fixtureRange.assign(2 * n, 0);
    if (m_world == nullptr || m_world->GetBodyCount() == 0) return;
    float maxMove = 0.0f;
    for (size_t i = 0; i < n; ++i) maxMove = std::max(maxMove, m_velocity[i].Length() * dt);
    const float h = KernelRadius(), grow = maxMove + m_radius + h;
    size_t run = 0;
    while (run < n) {
        size_t end = run + 1;
        while (end < n && m_cellKey[end] == m_cellKey[run]) ++end;
        const b2Vec2& p = m_predicted[static_cast<size_t>(m_cellIndex[run])];
        const float inv = 1.0f / h;
        const b2Vec2 low(std::floor(p.x * inv) * h - grow, std::floor(p.y * inv) * h - grow);
        const b2Vec2 high(low.x + h + 2.0f * grow, low.y + h + 2.0f * grow);
        b2AABB box;
        box.lowerBound = low;
        box.upperBound = high;
        const int begin = static_cast<int>(m_fixtures.size());
        FixtureCollector collector(m_fixtures);
        m_world->QueryAABB(&collector, box);
        const int stop = static_cast<int>(m_fixtures.size());
        for (size_t k = run; k < end; ++k) {
            const size_t i = static_cast<size_t>(m_cellIndex[k]);
            m_fixtureRange[2 * i] = begin;
            m_fixtureRange[2 * i + 1] = stop;
        }
        run = end;
    }
}

void ParticleSystem::SolveDensity() {
    const size_t n = m_flags.size();
    const float h = KernelRadius();
    m_densityOf.assign(n, 1.0f);  // the particle itself
    std::vector<float> gradSum2(n, 0.0f);
    std::vector<b2Vec2> gradSelf(n, b2Vec2(0.0f, 0.0f));
    const float inv0 = 1.0f / m_restDensity;
    for (Pair& pair : m_pairs) {
        b2Vec2 d = m_predicted[static_cast<size_t>(pair.a)] - m_predicted[static_cast<size_t>(pair.b)];
        const float r = d.Length();
        const float q = std::min(r / h, 1.0f);
        pair.weight = Weight(q);
        pair.slope = Slope(q);
        pair.normal = r > b2_epsilon ? (1.0f / r) * d : b2Vec2(0.0f, 1.0f);
        m_densityOf[static_cast<size_t>(pair.a)] += pair.weight;
        m_densityOf[static_cast<size_t>(pair.b)] += pair.weight;
        // Gradients in units of one kernel radius.
        const b2Vec2 g = (inv0 * Slope(q)) * pair.normal;
        gradSelf[static_cast<size_t>(pair.a)] += g;
        gradSelf[static_cast<size_t>(pair.b)] -= g;
        const float g2 = b2Dot(g, g);
        gradSum2[static_cast<size_t>(pair.a)] += g2;
        gradSum2[static_cast<size_t>(pair.b)] += g2;
    }
    m_lambda.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        float c = m_densityOf[i] * inv0 - 1.0f;
        if (c < 0.0f) c = (m_flags[i] & kParticleTensile) ? c * kCohesion : 0.0f;
        const float denom = gradSum2[i] + b2Dot(gradSelf[i], gradSelf[i]) + kRelaxation;
        m_lambda[i] = -c / denom;
    }
    std::vector<b2Vec2> delta(n, b2Vec2(0.0f, 0.0f));
    for (const Pair& pair : m_pairs) {
        const b2Vec2 corr = (h * inv0 * (m_lambda[static_cast<size_t>(pair.a)] + m_lambda[static_cast<size_t>(pair.b)]) *
                             pair.slope) * pair.normal;
        // corr points from b to a when the pair is over-dense.
        delta[static_cast<size_t>(pair.a)] += corr;
        delta[static_cast<size_t>(pair.b)] -= corr;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!(m_flags[i] & kParticleWall)) m_predicted[i] += delta[i];
    }
}

// Elastic particles are pulled towards their group's rest shape, turned to
// fit the group's present positions best (shape matching).
void ParticleSystem::SolveElastic() {
    for (auto& g : m_groups) {
        if (g->m_count < 2) continue;
        const size_t first = static_cast<size_t>(g->m_first), end = first + static_cast<size_t>(g->m_count);
        bool elastic = false;
        for (size_t i = first; i < end && !elastic; ++i) elastic = (m_flags[i] & kParticleElastic) != 0;
        if (!elastic) continue;
        b2Vec2 c(0.0f, 0.0f);
        for (size_t i = first; i < end; ++i) c += m_predicted[i];
        c *= 1.0f / static_cast<float>(g->m_count);
        float dotSum = 0.0f, crossSum = 0.0f;
        for (size_t i = first; i < end; ++i) {
            const b2Vec2 p = m_predicted[i] - c;
            dotSum += b2Dot(m_rest[i], p);
            crossSum += b2Cross(m_rest[i], p);
        }
        const b2Rot rot(std::atan2(crossSum, dotSum));
        const float k = std::min(1.0f, kPairStrength * g->m_strength);
        for (size_t i = first; i < end; ++i) {
            if (!(m_flags[i] & kParticleElastic) || (m_flags[i] & kParticleWall)) continue;
            const b2Vec2 goal = c + b2Mul(rot, m_rest[i]);
            m_predicted[i] += k * (goal - m_predicted[i]);
        }
    }
}

void ParticleSystem::SolveSprings() {
    for (const Spring& s : m_springs) {
        const size_t a = static_cast<size_t>(s.a), b = static_cast<size_t>(s.b);
        if (!(m_flags[a] & kParticleSpring) || !(m_flags[b] & kParticleSpring)) continue;
        b2Vec2 d = m_predicted[b] - m_predicted[a];
        const float len = d.Length();
        if (len < b2_epsilon) continue;
        const float k = std::min(1.0f, kPairStrength * s.strength);
        const b2Vec2 corr = (0.5f * k * (len - s.rest) / len) * d;
        const bool wallA = m_flags[a] & kParticleWall, wallB = m_flags[b] & kParticleWall;
        if (!wallA) m_predicted[a] += wallB ? 2.0f * corr : corr;
        if (!wallB) m_predicted[b] -= wallA ? 2.0f * corr : corr;
    }
}

// Keeps every particle one radius out of the fixtures it may meet; a move
// that went through a fixture is brought back to where it entered.
void ParticleSystem::SolveCollisions() {
    const size_t n = m_flags.size();
    const float r = m_radius;
    for (size_t i = 0; i < n; ++i) {
        if (m_flags[i] & kParticleWall) continue;
        b2Vec2& p = m_predicted[i];
        const b2Vec2& old = m_position[i];
        for (int k = m_fixtureRange[2 * i]; k < m_fixtureRange[2 * i + 1]; ++k) {
            b2Fixture* fixture = m_fixtures[static_cast<size_t>(k)];
            const b2Transform& xf = fixture->GetBody()->GetTransform();
            const b2Shape* shape = fixture->GetShape();
            b2Vec2 normal(0.0f, 0.0f);
            bool pushed = false;
            const b2Vec2 before = p;
            switch (shape->GetType()) {
            case b2Shape::e_circle: {
                auto* circle = static_cast<const b2CircleShape*>(shape);
                const b2Vec2 c = b2Mul(xf, circle->m_p);
                const float reach = circle->m_radius + r;
                b2Vec2 d = p - c;
                const float dist = d.Length();
                if (dist < reach) {
                    d = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(0.0f, 1.0f);
                    p = c + (reach + kSkin) * d;
                    normal = d;
                    pushed = true;
                }
                break;
            }
            case b2Shape::e_polygon: {
                auto* poly = static_cast<const b2PolygonShape*>(shape);
                const float reach = poly->m_radius + r;
                b2Vec2 local = b2MulT(xf, p);
                const b2Vec2 localOld = b2MulT(xf, old);
                // Came through the polygon during this sub-step: start from
                // where the move entered it.
                b2RayCastInput ray{localOld, local, 1.0f};
                b2RayCastOutput out;
                const b2Transform identity(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
                if (poly->RayCast(&out, ray, identity, 0)) {
                    local = localOld + out.fraction * (local - localOld);
                }
                int best = 0;
                float sep = -b2_maxFloat;
                for (int v = 0; v < poly->m_count; ++v) {
                    const float s = b2Dot(poly->m_normals[v], local - poly->m_vertices[v]);
                    if (s > sep) {
                        sep = s;
                        best = v;
                    }
                }
                b2Vec2 localNormal;
                if (sep <= 0.0f) {
                    local += (reach - sep + kSkin) * poly->m_normals[best];
                    localNormal = poly->m_normals[best];
                } else if (sep < reach) {
                    float bestDist = b2_maxFloat;
                    b2Vec2 q(0.0f, 0.0f);
                    for (int v = 0; v < poly->m_count; ++v) {
                        const b2Vec2 c = ClosestOnSegment(local, poly->m_vertices[v],
                                                          poly->m_vertices[(v + 1) % poly->m_count]);
                        const float dist = (local - c).Length();
                        if (dist < bestDist) {
                            bestDist = dist;
                            q = c;
                        }
                    }
                    if (bestDist >= reach) break;
                    localNormal = bestDist > b2_epsilon ? (1.0f / bestDist) * (local - q) : poly->m_normals[best];
                    local = q + (reach + kSkin) * localNormal;
                } else {
                    break;
                }
                p = b2Mul(xf, local);
                normal = b2Mul(xf.q, localNormal);
                pushed = true;
                break;
            }
            case b2Shape::e_edge: {
                auto* edge = static_cast<const b2EdgeShape*>(shape);
                pushed = PushFromSegment(p, old, b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2),
                                         r + edge->m_radius, normal);
                break;
            }
            case b2Shape::e_chain: {
                auto* chain = static_cast<const b2ChainShape*>(shape);
                for (int e = 0; e < chain->GetChildCount(); ++e) {
                    b2EdgeShape edge;
                    chain->GetChildEdge(&edge, e);
                    b2Vec2 nrm;
                    if (PushFromSegment(p, old, b2Mul(xf, edge.m_vertex1), b2Mul(xf, edge.m_vertex2),
                                        r + edge.m_radius, nrm)) {
                        normal = nrm;
                        pushed = true;
                    }
                }
                break;
            }
            default:
                break;
            }
            if (pushed) {
                m_hit[i] = {fixture, normal};
                m_push[i] += p - before;
            }
        }
    }
}

void ParticleSystem::Step(float dt) {
    RemoveZombies();
    const size_t n = m_flags.size();
    if (n == 0 || !(dt > 0.0f)) return;
    const b2Vec2 gravity = m_world ? m_gravityScale * m_world->GetGravity() : b2Vec2(0.0f, 0.0f);
    // Moves longer than a kernel radius per sub-step would skip neighbours.
    const float maxSpeed = KernelRadius() / dt;
    m_predicted.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (m_flags[i] & kParticleWall) {
            m_velocity[i].SetZero();
        } else {
            m_velocity[i] += dt * gravity;
            const float speed = m_velocity[i].Length();
            if (speed > maxSpeed) m_velocity[i] *= maxSpeed / speed;
        }
        m_predicted[i] = m_position[i] + dt * m_velocity[i];
    }
    FindPairs();
    FindFixtures(dt);
    m_hit.assign(n, BodyHit{nullptr, b2Vec2(0.0f, 0.0f)});
    m_push.assign(n, b2Vec2(0.0f, 0.0f));
    for (int it = 0; it < kIterations; ++it) {
        SolveDensity();
        SolveElastic();
        SolveSprings();
        SolveCollisions();
    }
    const float invDt = 1.0f / dt;
    const float mass = GetParticleMass();
    for (size_t i = 0; i < n; ++i) {
        if (m_flags[i] & kParticleWall) continue;
        if (!Finite(m_predicted[i])) m_predicted[i] = m_position[i];  // a setting without a value (density, gravity scale)
        b2Vec2 v = invDt * (m_predicted[i] - m_position[i]);
        const BodyHit& hit = m_hit[i];
        if (hit.fixture != nullptr) {
            b2Body* body = hit.fixture->GetBody();
            const b2Vec2 vb = body->GetLinearVelocityFromWorldPoint(m_predicted[i]);
            b2Vec2 rel = v - vb;
            const float vn = b2Dot(rel, hit.normal);
            if (vn > 0.0f) rel -= (std::clamp(m_damping, 0.0f, 1.0f) * vn) * hit.normal;
            if (m_flags[i] & kParticlePowder) {
                const b2Vec2 tangent = rel - b2Dot(rel, hit.normal) * hit.normal;
                rel -= kPowderFriction * tangent;
            }
            v = vb + rel;
            // The body takes back the push it gave the particle: the stop
            // of a particle falling onto it, and the pressure of the
            // particles it is pressed into.
            if (body->GetType() == b2_dynamicBody) {
                body->ApplyLinearImpulse((-mass * invDt) * m_push[i], m_predicted[i], true);
            }
        }
        m_velocity[i] = v;
        m_position[i] = m_predicted[i];
    }
    for (size_t i = 0; i < n; ++i) {
        if (m_flags[i] & kParticleWall) m_position[i] = m_predicted[i];
    }
    // Velocity smoothing (viscosity) and colour mixing over the neighbours.
    std::vector<b2Vec2> dv(n, b2Vec2(0.0f, 0.0f));
    for (const Pair& pair : m_pairs) {
        const size_t a = static_cast<size_t>(pair.a), b = static_cast<size_t>(pair.b);
        const b2Vec2 diff = m_velocity[b] - m_velocity[a];
        const float ca = (m_flags[a] & kParticleViscous) ? kViscousViscosity
                         : (m_flags[a] & kParticlePowder) ? 0.0f : kWaterViscosity;
        const float cb = (m_flags[b] & kParticleViscous) ? kViscousViscosity
                         : (m_flags[b] & kParticlePowder) ? 0.0f : kWaterViscosity;
        dv[a] += (ca * pair.weight) * diff;
        dv[b] -= (cb * pair.weight) * diff;
        if ((m_flags[a] & kParticleColourMixing) && (m_flags[b] & kParticleColourMixing)) {
            const float t = kColourMixing * pair.weight;
            auto mix = [t](uint8_t& x, uint8_t& y) {
                const int d = static_cast<int>(std::lround(t * (static_cast<int>(y) - static_cast<int>(x))));
                x = static_cast<uint8_t>(x + d);
                y = static_cast<uint8_t>(y - d);
            };
            ParticleColour& A = m_colour[a];
            ParticleColour& B = m_colour[b];
            mix(A.r, B.r);
            mix(A.g, B.g);
            mix(A.b, B.b);
            mix(A.a, B.a);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (!(m_flags[i] & kParticleWall)) m_velocity[i] += dv[i];
    }
}
