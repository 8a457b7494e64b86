// The soft-particle solver on its own, against a bare Box2D world: a tank of
// three static walls, gravity (0, 10) as the game sees it (y down).
#include "physics/particles/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A tank 4 m wide inside: floor top at y = 0, walls from x = -2 to 2,
// 6 m high, open at the top.
struct Tank {
    b2World world{b2Vec2(0.0f, 10.0f)};
    ParticleSystem particles{&world};

    Tank() {
        b2BodyDef def;
        b2Body* ground = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(3.0f, 0.5f, b2Vec2(0.0f, 0.5f), 0.0f);  // floor
        ground->CreateFixture(&box, 0.0f);
        box.SetAsBox(0.5f, 3.0f, b2Vec2(-2.5f, -3.0f), 0.0f);  // left wall
        ground->CreateFixture(&box, 0.0f);
        box.SetAsBox(0.5f, 3.0f, b2Vec2(2.5f, -3.0f), 0.0f);  // right wall
        ground->CreateFixture(&box, 0.0f);
        particles.SetRadius(0.05f);
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            world.Step(kDt, 8, 3);
            particles.Step(kDt);
        }
    }
    bool Inside(int i) {
        const b2Vec2 p = particles.GetPositionBuffer()[i];
        return p.x > -2.0f && p.x < 2.0f && p.y < 0.0f && p.y > -6.0f;
    }
    float MaxSpeed() {
        float v = 0.0f;
        for (int i = 0; i < particles.GetParticleCount(); ++i) v = std::max(v, particles.GetVelocityBuffer()[i].Length());
        return v;
    }
};

// A particle at rest (b2Vec2's own default leaves it unset).
ParticleDef At(uint32_t flags, float x, float y, ParticleColour colour = {}, int32_t user = 0) {
    ParticleDef def;
    def.flags = flags;
    def.position = b2Vec2(x, y);
    def.velocity = b2Vec2(0.0f, 0.0f);
    def.colour = colour;
    def.userData = user;
    return def;
}

ParticleGroup* MakeBoxGroup(ParticleSystem& ps, uint32_t flags, b2Vec2 at, float hw, float hh, int32_t user = 0) {
    b2PolygonShape shape;
    shape.SetAsBox(hw, hh);
    ParticleGroupDef def;
    def.flags = flags;
    def.position = at;
    def.shape = &shape;
    def.userData = user;
    return ps.CreateParticleGroup(def);
}

TEST(ParticleSystem, PouredWaterSettlesInTheTankAndNoneEscapes) {
    Tank tank;
    // A block of water dropped in, then a stream poured from above.
    MakeBoxGroup(tank.particles, kParticleWater, b2Vec2(-1.0f, -3.0f), 0.6f, 0.6f);
    for (int step = 0; step < 120; ++step) {
        ParticleDef def;
        def.position = b2Vec2(1.0f + 0.02f * static_cast<float>(step % 5), -5.0f);
        def.velocity = b2Vec2(0.0f, 2.0f);
        tank.particles.CreateParticle(def);
        tank.Run(1);
    }
    tank.Run(600);
    const int n = tank.particles.GetParticleCount();
    ASSERT_GT(n, 300);
    float top = 0.0f;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(tank.Inside(i)) << "particle " << i << " at " << tank.particles.GetPositionBuffer()[i].x << ", "
                                    << tank.particles.GetPositionBuffer()[i].y;
        top = std::min(top, tank.particles.GetPositionBuffer()[i].y);
    }
    EXPECT_LT(tank.MaxSpeed(), 0.5f);
    // Settled flat and not squashed: the water's depth is close to its
    // area (one lattice cell per particle) over the tank's width.
    const float stride = 1.5f * 0.05f;
    const float depth = static_cast<float>(n) * stride * stride / 4.0f;
    EXPECT_GT(-top, 0.7f * depth);
    EXPECT_LT(-top, 2.0f * depth + 0.1f);
}

// The mean distance of each particle to the group's centre, and the spread
// of pair distances against the start, measure how a group kept its shape.
float ShapeChange(ParticleSystem& ps, ParticleGroup* g, const std::vector<b2Vec2>& start) {
    float worst = 0.0f;
    const int first = g->GetBufferIndex();
    for (int a = 0; a < g->GetParticleCount(); a += 3) {
        for (int b = a + 1; b < g->GetParticleCount(); b += 5) {
            const float now = (ps.GetPositionBuffer()[first + a] - ps.GetPositionBuffer()[first + b]).Length();
            const float was = (start[static_cast<size_t>(a)] - start[static_cast<size_t>(b)]).Length();
            worst = std::max(worst, std::fabs(now - was));
        }
    }
    return worst;
}

TEST(ParticleSystem, ElasticGroupKeepsItsShapeWhereWaterSpreads) {
    struct Case {
        uint32_t flags;
        bool keeps;
    };
    for (const Case c : {Case{kParticleElastic, true}, Case{kParticleSpring, true}, Case{kParticleWater, false}}) {
        Tank tank;
        ParticleGroup* g = MakeBoxGroup(tank.particles, c.flags, b2Vec2(0.0f, -2.0f), 0.4f, 0.4f);
        ASSERT_NE(g, nullptr);
        std::vector<b2Vec2> start(tank.particles.GetPositionBuffer(),
                                  tank.particles.GetPositionBuffer() + g->GetParticleCount());
        tank.Run(240);
        // It fell onto the floor ...
        EXPECT_GT(g->GetCenter().y, -0.6f) << c.flags;
        EXPECT_LT(g->GetCenter().y, 0.0f) << c.flags;
        const float change = ShapeChange(tank.particles, g, start);
        if (c.keeps) {
            EXPECT_LT(change, 0.1f) << c.flags;
        } else {
            EXPECT_GT(change, 0.3f) << c.flags;
        }
    }
}

TEST(ParticleSystem, AGroupFillsItsShapeOnTheLatticeAndMovesAsDefined) {
    ParticleSystem ps(nullptr);
    ps.SetRadius(0.5f);  // lattice stride 0.75
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    ParticleGroupDef def;
    def.shape = &circle;
    def.position = b2Vec2(10.0f, 0.0f);
    def.angularVelocity = 2.0f;
    def.linearVelocity = b2Vec2(1.0f, 0.0f);
    def.colour = {1, 2, 3, 4};
    def.userData = 7;
    ParticleGroup* g = ps.CreateParticleGroup(def);
    // Lattice points within 1 m of the centre at stride 0.75: the centre,
    // 4 at 0.75 and 4 at 1.06 (outside) -> 5.
    ASSERT_EQ(g->GetParticleCount(), 5);
    EXPECT_EQ(ps.GetUserDataBuffer()[3], 7);
    EXPECT_EQ(ps.GetColourBuffer()[3].b, 3);
    EXPECT_NEAR(g->GetCenter().x, 10.0f, 1e-5f);
    EXPECT_NEAR(g->GetLinearVelocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(g->GetAngularVelocity(), 2.0f, 1e-4f);
    EXPECT_NEAR(g->GetMass(), 5 * 0.75f * 0.75f, 1e-5f);
    EXPECT_NEAR(g->GetInertia(), 4 * 0.75f * 0.75f * (0.75f * 0.75f), 1e-5f);
    EXPECT_EQ(ps.CreateParticleGroup(ParticleGroupDef{}), nullptr);  // no shape
}

TEST(ParticleSystem, RemovalAtTheNextStepMovesLaterIndicesDownAndEmptyGroupsGo) {
    ParticleSystem ps(nullptr);
    ps.SetRadius(0.5f);
    std::vector<ParticleGroup*> gone;
    ps.SetGroupDestroyedListener([&](ParticleGroup* g) { gone.push_back(g); });
    ParticleGroup* a = MakeBoxGroup(ps, 0, b2Vec2(0, 0), 0.8f, 0.1f, 1);   // x = -0.75, 0, 0.75
    ParticleGroup* b = MakeBoxGroup(ps, 0, b2Vec2(0, 9), 0.8f, 0.1f, 2);
    ParticleDef single;
    single.userData = 3;
    EXPECT_EQ(ps.CreateParticle(single), 6);
    ASSERT_EQ(a->GetParticleCount(), 3);
    ps.DestroyParticle(0);
    ps.DestroyParticle(99);  // ignored
    EXPECT_EQ(ps.GetParticleCount(), 7);  // still there until the step
    ps.DestroyParticlesInGroup(b);
    ps.Step(kDt);
    ASSERT_EQ(ps.GetParticleCount(), 3);
    EXPECT_EQ(ps.GetUserDataBuffer()[0], 1);
    EXPECT_EQ(ps.GetUserDataBuffer()[2], 3);
    EXPECT_EQ(a->GetBufferIndex(), 0);
    EXPECT_EQ(a->GetParticleCount(), 2);
    EXPECT_EQ(gone, std::vector<ParticleGroup*>{b});
    EXPECT_EQ(ps.GetGroupCount(), 1);
}

TEST(ParticleSystem, JoinedGroupsFormOneRun) {
    ParticleSystem ps(nullptr);
    ps.SetRadius(0.5f);
    std::vector<ParticleGroup*> gone;
    ps.SetGroupDestroyedListener([&](ParticleGroup* g) { gone.push_back(g); });
    ParticleGroup* a = MakeBoxGroup(ps, 0, b2Vec2(0, 0), 0.8f, 0.1f, 1);
    ps.CreateParticle(At(0, 5, 5, {}, 9));
    ParticleGroup* b = MakeBoxGroup(ps, 0, b2Vec2(0, 9), 0.8f, 0.1f, 2);
    ps.JoinParticleGroups(a, b);
    EXPECT_EQ(a->GetBufferIndex(), 0);
    EXPECT_EQ(a->GetParticleCount(), 6);
    const int32_t* user = ps.GetUserDataBuffer();
    EXPECT_EQ(std::vector<int32_t>(user, user + 7), (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 9}));
    EXPECT_EQ(ps.GetGroup(4), a);
    EXPECT_EQ(gone, std::vector<ParticleGroup*>{b});
}

TEST(ParticleSystem, RegionDeletionMaxCountAndWalls) {
    ParticleSystem ps(nullptr);
    ps.SetRadius(0.5f);
    for (int i = 0; i < 5; ++i) ps.CreateParticle(At(0, static_cast<float>(i), 0));
    b2CircleShape circle;
    circle.m_radius = 1.5f;
    EXPECT_EQ(ps.DestroyParticlesInShape(circle, b2Transform(b2Vec2(2, 0), b2Rot(0))), 3);
    ps.Step(kDt);
    EXPECT_EQ(ps.GetParticleCount(), 2);
    ps.SetMaxCount(3);
    EXPECT_EQ(ps.CreateParticle(ParticleDef{}), 2);
    EXPECT_EQ(ps.CreateParticle(ParticleDef{}), -1);
    // A wall particle stays put under gravity and holds others off.
    b2World world(b2Vec2(0.0f, 10.0f));
    ParticleSystem walls(&world);
    walls.SetRadius(0.1f);
    const int w = walls.CreateParticle(At(kParticleWall, 0, 0));
    for (int i = 0; i < 60; ++i) walls.Step(kDt);
    EXPECT_EQ(walls.GetPositionBuffer()[w].y, 0.0f);
}

// Numbers from game code that have no value, or shapes far too large, are
// refused before they reach the solver or the library's checks.
TEST(ParticleSystem, NumbersWithoutAValueAndHugeShapesAreRefused) {
    Tank tank;
    const float nan = std::nanf(""), inf = INFINITY;
    EXPECT_EQ(tank.particles.CreateParticle(At(0, nan, 0)), -1);
    ParticleDef fast = At(0, 0, -1);
    fast.velocity = b2Vec2(inf, 0);
    EXPECT_EQ(tank.particles.CreateParticle(fast), -1);
    b2CircleShape huge;
    huge.m_radius = 1.0e9f;
    ParticleGroupDef def;
    def.shape = &huge;
    ParticleGroup* g = tank.particles.CreateParticleGroup(def);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetParticleCount(), 0);
    def.shape = &huge;
    huge.m_radius = 0.2f;
    def.position = b2Vec2(0, nan);
    EXPECT_EQ(tank.particles.CreateParticleGroup(def)->GetParticleCount(), 0);
    tank.particles.SetRadius(nan);
    tank.particles.SetGravityScale(nan);
    tank.particles.SetDensity(inf);
    EXPECT_EQ(tank.particles.GetGravityScale(), 1.0f);
    EXPECT_EQ(tank.particles.GetDensity(), 1.0f);
    const int i = tank.particles.CreateParticle(At(0, 0, -1));
    tank.Run(60);
    EXPECT_TRUE(tank.Inside(i));
}

// Viscous particles share their speed with their neighbours more than
// water does, powder not at all; tensile particles pull a neighbour in
// where water leaves it; powder slows down along a floor where water
// slides on.
TEST(ParticleSystem, BehaviourFlagsAgainstWater) {
    struct Case {
        uint32_t flags;
        float sharedSpeed;  // the resting neighbour's speed after one step (-1: not compared)
        bool pulledIn;
        bool slides;
    };
    // The neighbour sits a lattice stride away, at a quarter of the kernel
    // radius: kernel weight 0.625^3 = 0.244.
    for (const Case c : {Case{kParticleWater, 0.02f * 0.244f, false, true},
                         Case{kParticleViscous, 0.25f * 0.244f, false, true}, Case{kParticlePowder, 0.0f, false, false},
                         Case{kParticleTensile, -1.0f, true, true}}) {
        ParticleSystem free(nullptr);
        free.SetRadius(0.5f);
        ParticleDef moving = At(c.flags, 0, 0);
        moving.velocity = b2Vec2(0, 1);
        free.CreateParticle(moving);
        free.CreateParticle(At(c.flags, 0.75f, 0));
        free.Step(kDt);
        if (c.sharedSpeed >= 0.0f) EXPECT_NEAR(free.GetVelocityBuffer()[1].y, c.sharedSpeed, 1e-3f) << c.flags;

        ParticleSystem pair(nullptr);
        pair.SetRadius(0.5f);
        pair.CreateParticle(At(c.flags, 0, 0));
        pair.CreateParticle(At(c.flags, 1.5f, 0));
        for (int i = 0; i < 30; ++i) pair.Step(kDt);
        const float gap = pair.GetPositionBuffer()[1].x - pair.GetPositionBuffer()[0].x;
        EXPECT_EQ(gap < 1.4f, c.pulledIn) << c.flags << " gap " << gap;

        Tank tank;
        ParticleDef slider = At(c.flags, -1.5f, -0.06f);
        slider.velocity = b2Vec2(2, 0);
        tank.particles.CreateParticle(slider);
        tank.Run(20);
        EXPECT_EQ(tank.particles.GetVelocityBuffer()[0].x > 1.0f, c.slides) << c.flags;
    }
}

TEST(ParticleSystem, ColourMixingBlendsTouchingParticlesOnly) {
    ParticleSystem ps(nullptr);
    ps.SetRadius(0.5f);
    ps.CreateParticle(At(kParticleColourMixing, 0, 0, {200, 0, 0, 255}));
    ps.CreateParticle(At(kParticleColourMixing, 0.75f, 0, {0, 0, 200, 255}));
    ps.CreateParticle(At(0, 0, 0.75f, {0, 200, 0, 255}));
    for (int i = 0; i < 30; ++i) ps.Step(kDt);
    const ParticleColour* c = ps.GetColourBuffer();
    EXPECT_NEAR(c[0].r, 100, 10);
    EXPECT_NEAR(c[1].b, 100, 10);
    EXPECT_EQ(c[0].r + c[1].r, 200);  // colour moves, none is made
    EXPECT_EQ(c[2].g, 200);
    EXPECT_EQ(c[0].g, 0);
}

TEST(ParticleSystem, ALightBallFloatsOnWaterAndAHeavyOneSinks) {
    struct Case {
        float density;
        bool floats;
    };
    for (const Case c : {Case{0.3f, true}, Case{5.0f, false}}) {
        Tank tank;
        MakeBoxGroup(tank.particles, kParticleWater, b2Vec2(0.0f, -0.5f), 1.9f, 0.5f);
        tank.Run(60);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(0.0f, -2.0f);
        b2Body* ball = tank.world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.2f;
        ball->CreateFixture(&circle, c.density);
        tank.Run(300);
        // The water is about 1 m deep; the floor is at 0.
        const float y = ball->GetPosition().y;
        if (c.floats) {
            EXPECT_LT(y, -0.6f) << c.density;
            EXPECT_GT(y, -1.5f) << c.density;
        } else {
            EXPECT_GT(y, -0.3f) << c.density;
        }
    }
}

}  // namespace
