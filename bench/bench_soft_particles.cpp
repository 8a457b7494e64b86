// Soft particles stepped as a room's world steps them at 60 steps per
// second: water particles (radius 0.05 m) in a tank of three static
// walls, with a few dynamic boxes floating in it. Each iteration is one
// game step: the rigid world's step, then the particles' step; items per
// second are particles stepped per second of work.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include "physics/particles/particle_system.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Scene {
    b2World world{b2Vec2(0.0f, 10.0f)};
    ParticleSystem particles{&world};

    explicit Scene(int count) {
        b2BodyDef def;
        b2Body* ground = world.CreateBody(&def);
        b2PolygonShape box;
        const float half = 0.04f * static_cast<float>(count) / 60.0f + 1.0f;  // keeps the water about 1.5 m deep
        box.SetAsBox(half + 1.0f, 0.5f, b2Vec2(0.0f, 0.5f), 0.0f);
        ground->CreateFixture(&box, 0.0f);
        box.SetAsBox(0.5f, 4.0f, b2Vec2(-half - 0.5f, -4.0f), 0.0f);
        ground->CreateFixture(&box, 0.0f);
        box.SetAsBox(0.5f, 4.0f, b2Vec2(half + 0.5f, -4.0f), 0.0f);
        ground->CreateFixture(&box, 0.0f);
        particles.SetRadius(0.05f);
        // Fill a block of the tank's width on the lattice, row by row.
        const float stride = 0.075f;
        const int perRow = static_cast<int>(2.0f * half / stride) - 1;
        for (int i = 0; i < count; ++i) {
            ParticleDef p;
            p.position = b2Vec2(-half + stride * static_cast<float>(1 + i % perRow),
                                -stride * static_cast<float>(1 + i / perRow));
            particles.CreateParticle(p);
        }
        for (int k = 0; k < 4; ++k) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(-half * 0.5f + static_cast<float>(k) * half * 0.3f, -3.0f);
            b2PolygonShape crate;
            crate.SetAsBox(0.15f, 0.15f);
            world.CreateBody(&bd)->CreateFixture(&crate, 0.4f);
        }
    }
    void Step() {
        world.Step(kDt, 8, 3);
        particles.Step(kDt);
    }
};

// Water settling after it was dropped in (the first second).
void BM_SoftParticlesSettling(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene(count);
        state.ResumeTiming();
        for (int i = 0; i < 60; ++i) scene.Step();
        benchmark::DoNotOptimize(scene.particles.GetPositionBuffer());
    }
    state.SetItemsProcessed(state.iterations() * 60 * count);
}
BENCHMARK(BM_SoftParticlesSettling)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Water at rest with boxes floating in it: the steady cost per step.
void BM_SoftParticlesAtRest(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    for (int i = 0; i < 180; ++i) scene.Step();
    for (auto _ : state) scene.Step();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SoftParticlesAtRest)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
