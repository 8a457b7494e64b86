// Particles: types and their recipe, the per-step update worked out by hand
// (and, for drawn values, by replaying the game's random generator in the
// documented order), emitters and their regions, spawning, the built-in
// effects, the registration of every built-in, and drawing read back from
// a real Mesa device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/builtins_particles.h"
#include "draw/draw_color.h"
#include "draw/particles.h"
#include "graphics_device.h"
#include "real_value.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/room.h"
#include "config/rom_disk.h"
#include "value/random.h"
#include "value/rvalue.h"

namespace {

class Particles : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITIALIZE_Particle_Main();
        ps_below = ps_above = -1;
        InitRandom(1234);
    }
    void TearDown() override { INITIALIZE_Particle_Main(); }

    // A system with one particle of a fresh type set up by `setup`.
    int OneParticle(void (*setup)(int type), float x = 100.0f, float y = 100.0f)
    {
        m_type = ParticleType_Create();
        setup(m_type);
        m_ps = ParticleSystem_Create(-1, true);
        ParticleSystem_Particles_Create(m_ps, x, y, m_type, 1);
        return m_ps;
    }
    RParticle P(int i = 0) { return ParticleSystem_Data(m_ps)->particles.Get(static_cast<size_t>(i)); }
    void Put(const RParticle& p, int i = 0) { ParticleSystem_Data(m_ps)->particles.Set(static_cast<size_t>(i), p); }

    int m_type = -1;
    int m_ps = -1;
};

TEST_F(Particles, TypeTableReusesSlotsAndSettersKeepTheirFields)
{
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ParticleType_Create(), i);
    ParticleType_Destroy(2);
    EXPECT_FALSE(ParticleType_Exists(2));
    EXPECT_EQ(ParticleType_Create(), 2);

    ParticleType_Alpha2(0, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(ParticleType_Data(0)->alphaMiddle, 0.5f);
    ParticleType_Shape(1, 7);
    ParticleType_Sprite(1, 3, false, true, true);
    EXPECT_EQ(ParticleType_Data(1)->shape, 7);  // the sprite leaves the shape alone
    EXPECT_EQ(ParticleType_Data(1)->sprite, 3);
    ParticleType_Shape(1, 4);
    EXPECT_EQ(ParticleType_Data(1)->sprite, -1);  // and a shape turns sprites off
    ParticleType_Clear(1);
    EXPECT_EQ(ParticleType_Data(1)->shape, 0);
    EXPECT_EQ(ParticleType_Data(1)->lifeMin, 100);
    // Operations on missing types do nothing.
    ParticleType_Size(99, 1, 2, 3, 4);
    ParticleType_Destroy(-1);
    EXPECT_EQ(parttypes.size(), 5u);
}

// Creation draws speed, direction, orientation, life, colour (modes 3..5),
// size, start frame (random-frame types) and the wiggle phase, in that
// order; a range whose max is not above its min draws nothing.
TEST_F(Particles, CreationDrawsItsRandomValuesInTheDocumentedOrder)
{
    const int type = ParticleType_Create();
    ParticleType_Speed(type, 1.0f, 3.0f, 0, 0);
    ParticleType_Direction(type, 10.0f, 10.0f, 0, 0);  // no draw
    ParticleType_Orientation(type, 0.0f, 90.0f, 0, 0, false);
    ParticleType_Life(type, 5, 6);
    ParticleType_Color_RGB(type, 0, 255, 10, 10, 0, 100);  // red and blue drawn, green not
    ParticleType_Size(type, 2.0f, 1.0f, 0, 0);             // max below min: exactly 2, no draw
    ParticleType_Sprite(type, -1, true, false, true);       // random frame
    const int ps = ParticleSystem_Create(-1, true);

    InitRandom(77);
    ParticleSystem_Particles_Create(ps, 5.0f, 6.0f, type, 1);
    const RParticle p = ParticleSystem_Data(ps)->particles.Get(0);

    InitRandom(77);
    const float speed = 1.0f + 2.0f * static_cast<float>(fQXRandom(1.0));
    const float orientation = 90.0f * static_cast<float>(fQXRandom(1.0));
    const int life = static_cast<int>(5.0f + static_cast<float>(fQXRandom(1.0)));
    const int red = static_cast<int>(255.0f * static_cast<float>(fQXRandom(1.0)));
    const int blue = static_cast<int>(100.0f * static_cast<float>(fQXRandom(1.0)));
    const int frame = QXRandom(10000);
    const int random = QXRandom(100000);

    EXPECT_FLOAT_EQ(p.speed, speed);
    EXPECT_FLOAT_EQ(p.direction, 10.0f);
    EXPECT_FLOAT_EQ(p.orientation, orientation);
    EXPECT_EQ(p.life, life);
    EXPECT_EQ(p.colour, static_cast<uint32_t>(red | 10 << 8 | blue << 16));
    EXPECT_FLOAT_EQ(p.size, 2.0f);
    EXPECT_EQ(p.startFrame, frame);
    EXPECT_EQ(p.random, random);
    EXPECT_EQ(p.age, 0);
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.yprevious, 6.0f);
}

// The update, one table row per behaviour: after `steps` updates the
// particle's values are those worked out by hand.
TEST_F(Particles, UpdateMovesGrowsAndFadesParticlesAsWorkedOutByHand)
{
    // Gravity 0.5 toward 270 on a particle at rest: speed 0.5 straight
    // down after one update, 1.0 after two.
    OneParticle([](int t) { ParticleType_Gravity(t, 0.5f, 270.0f); });
    ParticleSystem_Update(m_ps);
    EXPECT_NEAR(P().speed, 0.5f, 1e-6);
    EXPECT_NEAR(P().direction, 270.0f, 1e-3);
    EXPECT_NEAR(P().y, 100.5f, 1e-5);
    ParticleSystem_Update(m_ps);
    EXPECT_NEAR(P().speed, 1.0f, 1e-6);
    EXPECT_NEAR(P().y, 101.5f, 1e-5);
    ParticleSystem_Destroy(m_ps);

    // Speed 2 at 0 degrees, +1 per step, direction +90 per step: the first
    // update moves 3 px straight up (the increments come first), the
    // second 4 px left; the orientation grows by 5 a step.
    OneParticle([](int t) {
        ParticleType_Speed(t, 2.0f, 2.0f, 1.0f, 0.0f);
        ParticleType_Direction(t, 0.0f, 0.0f, 90.0f, 0.0f);
        ParticleType_Orientation(t, 0.0f, 0.0f, 5.0f, 0.0f, false);
    });
    ParticleSystem_Update(m_ps);
    EXPECT_NEAR(P().x, 100.0f, 1e-4);
    EXPECT_NEAR(P().y, 97.0f, 1e-4);
    ParticleSystem_Update(m_ps);
    EXPECT_NEAR(P().x, 96.0f, 1e-4);
    EXPECT_NEAR(P().y, 97.0f, 1e-4);
    EXPECT_FLOAT_EQ(P().orientation, 10.0f);
    ParticleSystem_Destroy(m_ps);

    // A speed wiggle changes the step, never the stored speed: the step is
    // speed + wiggle * tri(age + 4r, 20), a triangle wave from -1 to 1.
    OneParticle([](int t) {
        ParticleType_Speed(t, 5.0f, 5.0f, 0.0f, 2.0f);
    });
    const int r = P().random;
    ParticleSystem_Update(m_ps);
    const int phase = (1 + 4 * r) % 20;  // age 1 after the update
    const double u = phase * 4.0 / 20.0;
    const double tri = (u > 2.0 ? 4.0 - u : u) - 1.0;
    EXPECT_NEAR(P().x, 100.0 + 5.0 + 2.0 * tri, 1e-4);
    EXPECT_FLOAT_EQ(P().speed, 5.0f);
    ParticleSystem_Destroy(m_ps);

    // Size growth and alpha over life (start 1, middle 0.2, end 0 over a
    // life of 10): at age 5 the middle, at age 8 0.6 of the way to the end.
    OneParticle([](int t) {
        ParticleType_Size(t, 1.0f, 1.0f, 0.25f, 0.0f);
        ParticleType_Life(t, 10, 10);
        ParticleType_Alpha3(t, 1.0f, 0.2f, 0.0f);
    });
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(m_ps);
    EXPECT_FLOAT_EQ(P().size, 2.25f);
    EXPECT_NEAR(P().alpha, 0.2f, 1e-6);
    for (int i = 0; i < 3; ++i) ParticleSystem_Update(m_ps);
    EXPECT_NEAR(P().alpha, 0.4f * 0.2f, 1e-6);
    ParticleSystem_Destroy(m_ps);
}

// Gravity on a particle at rest sets its direction from the new velocity,
// wrapped into 0 .. 360: an angle a hair below 0 comes out as 360 and wraps
// to 0, and -0 (a velocity straight right with a zero vertical part of
// positive sign) comes out as +0.
TEST_F(Particles, GravityDirectionsWrapToExactlyZero)
{
    struct Case {
        const char* name;
        float startDirection;
        float gravityDirection;
    };
    const Case cases[] = {
        {"a hair below zero", 0.0f, -0.000001f},
        {"minus zero", 270.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_type = ParticleType_Create();
        ParticleType_Direction(m_type, c.startDirection, c.startDirection, 0.0f, 0.0f);
        ParticleType_Gravity(m_type, 1.0f, c.gravityDirection);
        m_ps = ParticleSystem_Create(-1, true);
        ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
        ParticleSystem_Update(m_ps);
        EXPECT_EQ(P().direction, 0.0f);
        EXPECT_FALSE(std::signbit(P().direction));
        ParticleSystem_Destroy(m_ps);
        ParticleType_Destroy(m_type);
    }
}

// The wiggle phases of a particle near the end of a very long life reach
// past the range of a 32-bit int: they are taken in 64 bits.
TEST_F(Particles, WigglePhasesOfVeryOldParticlesAreTakenIn64Bits)
{
    OneParticle([](int t) { ParticleType_Speed(t, 5.0f, 5.0f, 0.0f, 2.0f); });
    RParticle old = P();
    old.life = 2147483000;
    old.age = 2147482000;
    old.random = 99999;
    Put(old);
    ParticleSystem_Update(m_ps);
    const int64_t phase = (int64_t{2147482001} + 4 * 99999) % 20;
    const double u = static_cast<double>(phase) * 4.0 / 20.0;
    const double tri = (u > 2.0 ? 4.0 - u : u) - 1.0;
    EXPECT_NEAR(P().x, 100.0 + 5.0 + 2.0 * tri, 1e-4);
}

// A life range at the top of the int range: the float draw rounds to 2^31,
// which is kept to the largest life instead of overflowing the conversion.
TEST_F(Particles, ALifeAtTheTopOfTheIntRangeIsKeptToTheLargest)
{
    OneParticle([](int t) { ParticleType_Life(t, INT32_MAX, INT32_MAX); });
    EXPECT_EQ(P().life, INT32_MAX);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(P().age, 1);
}

// The update as first written, kept as the reference for the faster one:
// one walk that ages each particle, spawns on its death and every step, and
// moves and reshapes it right away with the C library's sine, cosine and
// arctangent; then the emitters' streams.
void ReferenceSpawn(RParticleSystem* system, float x, float y, int type, int number)
{
    if (number < 0) number = static_cast<int>(static_cast<double>(-number) * fQXRandom(1.0)) == 0 ? 1 : 0;
    for (int i = 0; i < number; ++i) {
        RParticle p{};
        CreateParticle(x, y, type, &p);
        if (p.alive == 0) continue;
        if (static_cast<size_t>(system->count) >= system->particles.capacity())
            system->particles.resize(static_cast<size_t>(system->count) + 100);
        system->particles.Set(static_cast<size_t>(system->count++), p);
    }
}

void ReferenceMoveAndReshape(RParticle* p, const RParticleType* t)
{
    constexpr float kDegToRad = 0.017453292f;
    p->xprevious = p->x;
    p->yprevious = p->y;
    p->speed = std::max(p->speed + t->speedIncr, 0.0f);
    p->direction += t->dirIncr;
    p->orientation += t->angIncr;
    if (t->gravAmount != 0.0f) {
        const float e = t->gravDir * kDegToRad;
        const float d = p->direction * kDegToRad;
        const float vx = p->speed * std::cos(d) + t->gravAmount * std::cos(e);
        const float vy = -p->speed * std::sin(d) - t->gravAmount * std::sin(e);
        float direction = 0.0f;
        float length = 0.0f;
        Vector_To_Direction(vx, vy, &direction, &length);
        p->direction = direction >= 360.0f ? direction - 360.0f : direction + 0.0f;
        p->speed = length;
    }
    const float length = p->speed + t->speedWiggle * ParticleWiggle(int64_t{p->age} + 4 * int64_t{p->random}, 20);
    const float heading =
        (p->direction + t->dirWiggle * ParticleWiggle(int64_t{p->age} + 3 * int64_t{p->random}, 24)) * kDegToRad;
    p->x = p->xprevious + length * std::cos(heading);
    p->y = p->yprevious - length * std::sin(heading);
    p->size = std::max(p->size + t->sizeIncr, 0.0f);
    Compute_Color(p, t);
    const float c = 2.0f * static_cast<float>(p->age) / static_cast<float>(p->life);
    p->alpha = c < 1.0f ? (1.0f - c) * t->alphaStart + c * t->alphaMiddle
                        : (2.0f - c) * t->alphaMiddle + (c - 1.0f) * t->alphaEnd;
}

void ReferenceUpdate(int ps)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    int live = 0;
    for (int i = 0; i < system->count; ++i) {
        RParticle p = system->particles.Get(static_cast<size_t>(i));
        ++p.age;
        const RParticleType* type = ParticleType_Data(p.type);
        if (p.age >= p.life) {
            p.alive = 0;
            if (type != nullptr) ReferenceSpawn(system, p.x, p.y, type->deathType, type->deathNumber);
        } else if (type != nullptr && p.alive != 0 && type->stepType != p.type) {
            ReferenceSpawn(system, p.x, p.y, type->stepType, type->stepNumber);
        }
        if (p.alive == 0) continue;
        if (type != nullptr) ReferenceMoveAndReshape(&p, type);
        system->particles.Set(static_cast<size_t>(live), p);
        ++live;
    }
    system->count = live;
    for (size_t em = 0; em < system->emitters.size(); ++em) {
        const RParticleEmitter* e = system->emitters[em].get();
        if (e != nullptr && e->inUse && e->number != 0)
            ParticleSystem_Emitter_Burst(ps, static_cast<int>(em), e->type, e->number);
    }
}

// The live particles of a system after each update.
using History = std::vector<std::vector<RParticle>>;

History Snapshots(int ps, int steps, void (*update)(int ps), const std::vector<RParticle>* resync = nullptr)
{
    History run;
    for (int step = 0; step < steps; ++step) {
        update(ps);
        const RParticleSystem* system = ParticleSystem_Data(ps);
        run.emplace_back();
        for (int i = 0; i < system->count; ++i) run.back().push_back(system->particles.Get(static_cast<size_t>(i)));
        if (resync != nullptr) {
            // The next reference step starts from the fast update's values.
            RParticleSystem* s = ParticleSystem_Data(ps);
            const std::vector<RParticle>& from = resync[step];
            if (from.size() != run.back().size()) break;
            for (size_t i = 0; i < from.size(); ++i) s->particles.Set(i, from[i]);
        }
    }
    return run;
}

// Where two runs' particles may differ: the trigonometry's last units in
// positions, speeds and directions (directions as angles, so 359.99999 and
// 0 are close). Everything else is computed alike and must be equal.
void ExpectCloseToReference(const RParticle& got, const RParticle& ref)
{
    constexpr float kPixels = 1e-4f;
    EXPECT_NEAR(got.x, ref.x, kPixels);
    EXPECT_NEAR(got.y, ref.y, kPixels);
    EXPECT_NEAR(got.xprevious, ref.xprevious, kPixels);
    EXPECT_NEAR(got.yprevious, ref.yprevious, kPixels);
    EXPECT_NEAR(got.speed, ref.speed, 1e-4f);
    const float turn = std::fabs(got.direction - ref.direction);
    EXPECT_LE(std::min(turn, std::fabs(turn - 360.0f)), 1e-4f) << got.direction << " " << ref.direction;
    EXPECT_EQ(got.orientation, ref.orientation);
    EXPECT_EQ(got.size, ref.size);
    EXPECT_EQ(got.colour, ref.colour);
    EXPECT_EQ(got.alpha, ref.alpha);
    for (const auto& [a, b] : {std::pair{got.alive, ref.alive}, {got.type, ref.type}, {got.age, ref.age},
                               {got.life, ref.life}, {got.startFrame, ref.startFrame}, {got.random, ref.random}})
        EXPECT_EQ(a, b);
}

// Each row sets up types and a system whose particles stay within 1024 px
// (where a float's last place is below 1e-4 px) for 400 updates. The update
// is run, then the reference from the same seed, each reference step
// starting from the update's values of the step before: every step of
// every particle agrees within 1e-4 px, 1e-4 in speed and 1e-4 degrees, and
// in everything else exactly, as do the random draws. Two runs of the update
// are bit for bit the same.
// The reference is not left to run free beside the update: gravity and the
// direction increments feed each step's last-place differences into the
// next step's velocity, so two free runs part by more than the tolerance
// over 400 steps even where every single step agrees to a few units in the
// last place, whatever the trigonometry. Starting each reference step from
// the update's values measures what the update does in one step.
TEST_F(Particles, FourHundredUpdatesAgreeWithTheReferenceUpdate)
{
    struct Case {
        const char* name;
        int (*setup)();  // the system
    };
    const Case cases[] = {
        {"a busy system: gravity, increments, wiggles, colours, spawning, streams",
         [] {
             const int spark = ParticleType_Create();
             ParticleType_Life(spark, 10, 40);
             ParticleType_Speed(spark, 1.0f, 4.0f, -0.1f, 0.5f);
             ParticleType_Direction(spark, 0.0f, 360.0f, 0.0f, 10.0f);
             ParticleType_Color2(spark, 0xFFFFFF, 0x2040C0);
             ParticleType_Alpha2(spark, 1.0f, 0.0f);
             const int ember = ParticleType_Create();
             ParticleType_Life(ember, 30, 90);
             ParticleType_Speed(ember, 0.5f, 1.5f, 0.01f, 0.2f);
             ParticleType_Direction(ember, 45.0f, 135.0f, 0.5f, 5.0f);
             ParticleType_Orientation(ember, 0.0f, 360.0f, 1.0f, 3.0f, false);
             ParticleType_Gravity(ember, 0.05f, 270.0f);
             ParticleType_Size(ember, 0.5f, 1.0f, -0.005f, 0.01f);
             ParticleType_Color3(ember, 0x0000FF, 0x00FFFF, 0xFFFFFF);
             ParticleType_Alpha3(ember, 1.0f, 0.8f, 0.0f);
             ParticleType_Death(ember, 2, spark);
             const int smoke = ParticleType_Create();
             ParticleType_Life(smoke, 20, 60);
             ParticleType_Speed(smoke, 0.2f, 0.6f, 0.0f, 0.0f);
             ParticleType_Direction(smoke, 80.0f, 100.0f, -1.0f, 0.0f);
             ParticleType_Gravity(smoke, 0.02f, 100.0f);
             ParticleType_Color_HSV(smoke, 0, 255, 0, 80, 100, 200);
             ParticleType_Step(smoke, -3, spark);
             const int dust = ParticleType_Create();
             ParticleType_Life(dust, 5, 25);
             ParticleType_Color_RGB(dust, 10, 250, 20, 30, 0, 255);
             ParticleType_Step(dust, 1, spark);
             const int ps = ParticleSystem_Create(-1, true);
             const int a = ParticleSystem_Emitter_Create(ps);
             ParticleSystem_Emitter_Region(ps, a, 0, 200, 0, 100, 1, 1);
             ParticleSystem_Emitter_Stream(ps, a, ember, 4);
             const int b = ParticleSystem_Emitter_Create(ps);
             ParticleSystem_Emitter_Region(ps, b, 50, 150, 80, 120, 2, 2);
             ParticleSystem_Emitter_Stream(ps, b, smoke, -2);
             const int mix = ParticleType_Create();
             ParticleType_Color_Mix(mix, 0x102030, 0xF0E0D0);
             ParticleSystem_Particles_Create(ps, 30, 40, mix, 20);
             ParticleSystem_Particles_Create(ps, 100, 10, dust, 50);
             return ps;
         }},
        {"a spray falling under gravity while it turns and wiggles, sizes and colours over life",
         [] {
             const int t = ParticleType_Create();
             ParticleType_Life(t, 1000, 1000);
             ParticleType_Speed(t, 0.2f, 0.8f, 0.0f, 0.2f);
             ParticleType_Direction(t, 0.0f, 360.0f, 0.5f, 5.0f);
             ParticleType_Orientation(t, 0.0f, 360.0f, 1.0f, 3.0f, false);
             ParticleType_Gravity(t, 0.004f, 270.0f);
             ParticleType_Size(t, 0.05f, 0.1f, 0.0001f, 0.01f);
             ParticleType_Color3(t, 0x0000FF, 0x00FFFF, 0xFFFFFF);
             ParticleType_Alpha3(t, 1.0f, 0.8f, 0.0f);
             const int ps = ParticleSystem_Create(-1, true);
             const int em = ParticleSystem_Emitter_Create(ps);
             ParticleSystem_Emitter_Region(ps, em, 0, 256, 0, 128, 0, 0);
             ParticleSystem_Emitter_Burst(ps, em, t, 300);
             return ps;
         }},
        {"sideways gravity on slowing particles, some brought to rest",
         [] {
             const int t = ParticleType_Create();
             ParticleType_Life(t, 500, 500);
             ParticleType_Speed(t, 0.0f, 1.0f, -0.01f, 0.0f);
             ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 0.0f);
             ParticleType_Gravity(t, 0.003f, 30.0f);
             ParticleType_Color2(t, 0x102030, 0xF0E0D0);
             const int ps = ParticleSystem_Create(-1, true);
             ParticleSystem_Particles_Create(ps, 300, 500, t, 200);
             return ps;
         }},
        {"straight lines at steady speeds and growing sizes",
         [] {
             const int t = ParticleType_Create();
             ParticleType_Life(t, 1000, 1000);
             ParticleType_Speed(t, 0.1f, 1.2f, 0.0f, 0.0f);
             ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 0.0f);
             ParticleType_Size(t, 1.0f, 2.0f, 0.01f, 0.0f);
             ParticleType_Alpha2(t, 1.0f, 0.2f);
             const int ps = ParticleSystem_Create(-1, true);
             ParticleSystem_Particles_Create(ps, 500, 500, t, 200);
             return ps;
         }},
        {"short lives ahead of long ones: batches that lose none move down over the dead",
         [] {
             const int brief = ParticleType_Create();
             ParticleType_Life(brief, 3, 8);
             ParticleType_Speed(brief, 0.5f, 1.0f, 0.0f, 0.0f);
             ParticleType_Direction(brief, 0.0f, 360.0f, 0.0f, 0.0f);
             const int lasting = ParticleType_Create();
             ParticleType_Life(lasting, 1000, 1000);
             ParticleType_Speed(lasting, 0.2f, 0.4f, 0.0f, 0.1f);
             ParticleType_Direction(lasting, 0.0f, 360.0f, 1.0f, 0.0f);
             ParticleType_Color2(lasting, 0x000000, 0xFFFFFF);
             const int ps = ParticleSystem_Create(-1, true);
             ParticleSystem_Particles_Create(ps, 300, 300, brief, 300);
             ParticleSystem_Particles_Create(ps, 300, 300, lasting, 700);
             return ps;
         }},
        {"directions turning far past a full turn, and far past 8192 radians",
         [] {
             const int fast = ParticleType_Create();
             ParticleType_Life(fast, 1000, 1000);
             ParticleType_Speed(fast, 0.5f, 1.0f, 0.0f, 0.5f);
             ParticleType_Direction(fast, 0.0f, 360.0f, 37.0f, 20.0f);
             const int far = ParticleType_Create();
             ParticleType_Life(far, 1000, 1000);
             ParticleType_Speed(far, 0.5f, 1.0f, 0.0f, 0.0f);
             ParticleType_Direction(far, 600000.0f, 600360.0f, -3.0f, 0.0f);
             const int ps = ParticleSystem_Create(-1, true);
             ParticleSystem_Particles_Create(ps, 400, 400, fast, 100);
             ParticleSystem_Particles_Create(ps, 400, 400, far, 100);
             return ps;
         }},
    };
    constexpr int kSteps = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitRandom(99);
        m_ps = c.setup();
        const History fast = Snapshots(m_ps, kSteps, ParticleSystem_Update);
        const int fastDraw = QXRandom(1 << 30);
        INITIALIZE_Particle_Main();
        InitRandom(99);
        m_ps = c.setup();
        const History again = Snapshots(m_ps, kSteps, ParticleSystem_Update);
        INITIALIZE_Particle_Main();
        InitRandom(99);
        m_ps = c.setup();
        const History ref = Snapshots(m_ps, kSteps, ReferenceUpdate, fast.data());
        EXPECT_EQ(QXRandom(1 << 30), fastDraw);
        INITIALIZE_Particle_Main();

        ASSERT_EQ(ref.size(), fast.size());
        size_t most = 0;
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step + 1));
            const auto& f = fast[static_cast<size_t>(step)];
            const auto& g = again[static_cast<size_t>(step)];
            const auto& r = ref[static_cast<size_t>(step)];
            ASSERT_EQ(f.size(), r.size());
            ASSERT_EQ(f.size(), g.size());
            ASSERT_EQ(0, std::memcmp(f.data(), g.data(), f.size() * sizeof(RParticle))) << "not deterministic";
            most = std::max(most, f.size());
            for (size_t i = 0; i < f.size(); ++i) {
                SCOPED_TRACE("particle " + std::to_string(i));
                ExpectCloseToReference(f[i], r[i]);
                if (HasFailure()) return;
            }
        }
        EXPECT_GT(most, 100u);  // every row keeps many particles alive
    }
}

// A death or step type that no longer exists makes no particle: no record
// is taken for it.
TEST_F(Particles, SpawningATypeThatIsGoneMakesNoParticle)
{
    const int gone = ParticleType_Create();
    m_type = ParticleType_Create();
    ParticleType_Life(m_type, 2, 2);
    ParticleType_Step(m_type, 2, gone);
    ParticleType_Death(m_type, 3, gone);
    ParticleType_Destroy(gone);
    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create(m_ps, 7, 8, m_type, 2);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 2);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 0);
}

TEST_F(Particles, ColoursOverLifeForOneTwoAndThreeStops)
{
    struct Case {
        const char* name;
        void (*setup)(int type);
        int steps;
        uint32_t expected;
    };
    // Life 10. Two stops: word 1 at birth, word 2 from age 10 (t clamped).
    // Three stops: word 2 exactly at half life. Channels merge with
    // rounding to nearest: 255 * 0.3 = 76.5 -> 76 (halves to even).
    const Case cases[] = {
        {"one stop keeps its colour", [](int t) { ParticleType_Color1(t, 0x123456); }, 7, 0x123456},
        {"two stops at birth", [](int t) { ParticleType_Color2(t, 0x0000FF, 0xFF0000); }, 0, 0x0000FF},
        {"two stops at 0.3", [](int t) { ParticleType_Color2(t, 0x0000FF, 0xFF0000); }, 3, 0x4C00B2},
        {"three stops at half life", [](int t) { ParticleType_Color3(t, 0x0000FF, 0x00FF00, 0xFF0000); }, 5,
         0x00FF00},
        {"three stops at 0.7", [](int t) { ParticleType_Color3(t, 0x0000FF, 0x00FF00, 0xFF0000); }, 7, 0x6699 << 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_type = ParticleType_Create();
        c.setup(m_type);
        ParticleType_Life(m_type, 20, 20);  // so the particle outlives the steps
        m_ps = ParticleSystem_Create(-1, true);
        ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
        RParticle p = P();
        p.life = 10;
        Put(p);
        for (int i = 0; i < c.steps; ++i) ParticleSystem_Update(m_ps);
        EXPECT_EQ(P().colour, c.expected) << std::hex << P().colour;
        ParticleSystem_Destroy(m_ps);
        ParticleType_Destroy(m_type);
    }
}

TEST_F(Particles, DeathAndStepSpawningAndTheSelfSpawnError)
{
    const int child = ParticleType_Create();
    ParticleType_Life(child, 50, 50);
    // A particle of life 1 dies in its first update, spawning three
    // children there, which are aged in the same walk.
    m_type = ParticleType_Create();
    ParticleType_Life(m_type, 1, 1);
    ParticleType_Death(m_type, 3, child);
    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create(m_ps, 7, 8, m_type, 1);
    ParticleSystem_Update(m_ps);
    ASSERT_EQ(ParticleSystem_Particles_Count(m_ps), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(P(i).type, child);
        EXPECT_EQ(P(i).age, 1);
        EXPECT_FLOAT_EQ(P(i).x, 7.0f);
    }
    // A death number of -1 always makes one.
    ParticleSystem_Particles_Clear(m_ps);
    ParticleType_Death(m_type, -1, child);
    for (int i = 0; i < 4; ++i) ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 4);

    // Step spawning: two children per update while alive.
    ParticleSystem_Particles_Clear(m_ps);
    const int parent = ParticleType_Create();
    ParticleType_Step(parent, 2, child);
    ParticleSystem_Particles_Create(m_ps, 0, 0, parent, 1);
    ParticleSystem_Update(m_ps);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 5);

    // A type that would spawn itself is reported every update for every
    // particle and spawns nothing; a type whose step number is 0 (every
    // new type names itself, type 0, as its step type) is not reported.
    test_support::RecordingConsole console;
    test_support::ConsoleRoute dbg(dbg_csol, console);
    test_support::ConsoleRoute rel(rel_csol, console);
    g_fNoErrorWindow = true;  // the report goes to the console only
    ParticleSystem_Particles_Clear(m_ps);
    const int looping = ParticleType_Create();
    ParticleType_Step(looping, 1, looping);
    ParticleSystem_Particles_Create(m_ps, 0, 0, looping, 2);
    ParticleSystem_Particles_Create(m_ps, 0, 0, 0, 1);  // type 0 steps into type 0, number 0
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 3);
    const auto errors = test_support::ErrorMessages(console.lines);
    ASSERT_EQ(errors.size(), 2u) << console.Text();
    EXPECT_NE(errors[0].find("Error: a particle cannot spawn another of the same type"), std::string::npos);
    g_fNoErrorWindow = false;
}

TEST_F(Particles, EmittersBurstInsideTheirRegionsAndStream)
{
    m_type = ParticleType_Create();
    m_ps = ParticleSystem_Create(-1, true);
    const int a = ParticleSystem_Emitter_Create(m_ps);
    const int b = ParticleSystem_Emitter_Create(m_ps);
    EXPECT_EQ(b, 1);
    ParticleSystem_Emitter_Destroy(m_ps, a);
    EXPECT_FALSE(ParticleSystem_Emitter_Exists(m_ps, a));
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps), 0);

    struct Region {
        int shape;
        int distribution;
        bool (*inside)(float x, float y);
    };
    // Region 100..200 x 50..150; an ellipse of radii 50 about (150, 100),
    // a diamond, and the segment from (100, 50) to (200, 150).
    const Region regions[] = {
        {0, 0, [](float x, float y) { return x >= 100 && x <= 200 && y >= 50 && y <= 150; }},
        {1, 0, [](float x, float y) { return std::hypot(x - 150, y - 100) <= 50.001f; }},
        {1, 1, [](float x, float y) { return std::hypot(x - 150, y - 100) <= 50.001f; }},
        {2, 2, [](float x, float y) { return std::fabs(x - 150) + std::fabs(y - 100) <= 50.001f; }},
        {3, 2, [](float x, float y) { return std::fabs((x - 100) - (y - 50)) < 1e-3f; }},
    };
    for (const Region& r : regions) {
        SCOPED_TRACE(r.shape * 10 + r.distribution);
        ParticleSystem_Particles_Clear(m_ps);
        ParticleSystem_Emitter_Region(m_ps, 0, 100, 200, 50, 150, r.shape, r.distribution);
        ParticleSystem_Emitter_Burst(m_ps, 0, m_type, 300);
        ASSERT_EQ(ParticleSystem_Particles_Count(m_ps), 300);
        for (int i = 0; i < 300; ++i) EXPECT_TRUE(r.inside(P(i).x, P(i).y)) << P(i).x << ", " << P(i).y;
    }

    // -4: one particle about one call in four.
    ParticleSystem_Particles_Clear(m_ps);
    for (int i = 0; i < 4000; ++i) ParticleSystem_Emitter_Burst(m_ps, 0, m_type, -4);
    EXPECT_NEAR(ParticleSystem_Particles_Count(m_ps), 1000, 120);

    // A stream of 3 adds three per update; the system's streams stop when
    // the emitter is cleared.
    ParticleSystem_Particles_Clear(m_ps);
    ParticleSystem_Emitter_Stream(m_ps, 0, m_type, 3);
    ParticleSystem_Update(m_ps);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 6);
    ParticleSystem_Emitter_Clear(m_ps, 0);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 6);
}

TEST_F(Particles, MissingSystemsAndTypesAreNamedOnTheDebugConsole)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    ParticleSystem_Particles_Create(3, 0, 0, 0, 1);
    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create(m_ps, 0, 0, 9, 1);
    ParticleSystem_Emitter_Stream(m_ps, 4, 0, 1);
    ParticleSystem_Emitter_Stream(7, 0, 0, 1);
    EXPECT_EQ(console.Text(),
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_emitter_stream :: specified emitter does not exist\n"
              "part_emitter_stream :: particle system does not exist!\n");
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 0);
}

TEST_F(Particles, ASystemHoldsAtMostItsCapAndSaysWhatItDropped)
{
    // 1e10 reaches the built-in as its low 32 bits (1410065408): far more
    // particle records than memory holds. The system stops at its cap.
    FINALIZE_Code_Function();
    InitParticlesFunctions();
    m_type = ParticleType_Create();
    m_ps = ParticleSystem_Create(-1, true);
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    test_support::CallBuiltin("part_particles_create", {double(m_ps), 0, 0, double(m_type), 1e10});
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), kMaxParticlesPerSystem);
    const int em = ParticleSystem_Emitter_Create(m_ps);
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, 5);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), kMaxParticlesPerSystem);
    EXPECT_EQ(console.Text(), "part_particles_create :: a particle system holds at most 1000000 particles: "
                              "1409065408 not created\n"
                              "part_emitter_burst :: a particle system holds at most 1000000 particles: "
                              "5 not created\n");
    // Below the cap, room that frees up is used again.
    ParticleSystem_Particles_Clear(m_ps);
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, 5);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 5);
    FINALIZE_Code_Function();
}

TEST_F(Particles, EffectsMakeTheirSystemsTypesAndParticles)
{
    CRoom room;
    room.m_Speed = 30;
    room.m_Width = 640;
    room.m_Height = 480;
    CRoom* const saved = Run_Room;
    Run_Room = &room;
    Effect_Create(false, 0, 10, 10, 0, 0xFF);
    Effect_Create(false, 0, 10, 10, 0, 0xFF);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 42);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_below), 0);
    EXPECT_EQ(parttypes.size(), 35u);
    EXPECT_EQ(ParticleSystem_Data(ps_above)->depth, -100000.0f);
    Effect_Create(true, 10, 10, 10, 2, 0xFF);  // rain of size 2: 9 above the room
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_below), 9);
    for (int i = 0; i < 9; ++i) {
        const RParticle p = ParticleSystem_Data(ps_below)->particles.Get(static_cast<size_t>(i));
        EXPECT_LT(p.y, -10.0f);
        EXPECT_EQ(p.life, 96);  // lrint(480 * 0.2)
    }
    Effect_Create(false, 12, 0, 0, 5, 0);  // unknown kind: nothing more
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 42);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 0);
    // The systems come back after the game destroyed them.
    ParticleSystem_Destroy(ps_above);
    Effect_Create(false, 6, 0, 0, 5, 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 1);
    Run_Room = saved;
}

TEST_F(Particles, EveryBuiltinResolvesThroughTheFunctionTableAndRuns)
{
    FINALIZE_Code_Function();
    InitParticlesFunctions();
    const std::vector<std::pair<std::string, int>> expected = {
        {"part_type_create", 0}, {"part_type_destroy", 1}, {"part_type_exists", 1}, {"part_type_clear", 1},
        {"part_type_shape", 2}, {"part_type_sprite", 5}, {"part_type_size", 5}, {"part_type_scale", 3},
        {"part_type_life", 3}, {"part_type_step", 3}, {"part_type_death", 3}, {"part_type_speed", 5},
        {"part_type_direction", 5}, {"part_type_orientation", 6}, {"part_type_gravity", 3},
        {"part_type_color_mix", 3}, {"part_type_colour_mix", 3}, {"part_type_color_rgb", 7},
        {"part_type_colour_rgb", 7}, {"part_type_color_hsv", 7}, {"part_type_colour_hsv", 7},
        {"part_type_color1", 2}, {"part_type_colour1", 2}, {"part_type_color2", 3}, {"part_type_colour2", 3},
        {"part_type_color3", 4}, {"part_type_colour3", 4}, {"part_type_color", 4}, {"part_type_colour", 4},
        {"part_type_alpha1", 2}, {"part_type_alpha2", 3}, {"part_type_alpha3", 4}, {"part_type_alpha", 4},
        {"part_type_blend", 2}, {"part_system_create", 0}, {"part_system_create_layer", 2},
        {"part_system_get_layer", 1}, {"part_system_layer", 2}, {"part_system_destroy", 1},
        {"part_system_exists", 1}, {"part_system_clear", 1}, {"part_system_draw_order", 2},
        {"part_system_depth", 2}, {"part_system_position", 3}, {"part_system_automatic_update", 2},
        {"part_system_automatic_draw", 2}, {"part_system_update", 1}, {"part_system_drawit", 1},
        {"part_particles_create", 5}, {"part_particles_create_color", 6}, {"part_particles_create_colour", 6},
        {"part_particles_clear", 1}, {"part_particles_count", 1}, {"part_emitter_create", 1},
        {"part_emitter_destroy", 2}, {"part_emitter_destroy_all", 1}, {"part_emitter_exists", 2},
        {"part_emitter_clear", 2}, {"part_emitter_region", 8}, {"part_emitter_burst", 4},
        {"part_emitter_stream", 4}, {"effect_create_below", 5}, {"effect_create_above", 5}, {"effect_clear", 0},
    };
    ASSERT_EQ(expected.size(), 64u);
    int previous = -1;
    std::vector<RValue> args(8);
    for (const auto& [name, count] : expected) {
        SCOPED_TRACE(name);
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name.c_str(), &id));
        EXPECT_GT(id, previous);  // registered in this order
        previous = id;
        TRoutine routine = nullptr;
        int argCount = -99;
        Code_Function_GET_the_function(id, nullptr, &routine, &argCount, nullptr);
        ASSERT_NE(routine, nullptr);
        EXPECT_EQ(argCount, count);
        // Every body runs on ids that name nothing and on the first type
        // and system.
        for (RValue& a : args) a = Real(0.0);
        RValue result = Real(-7.0);
        routine(result, nullptr, nullptr, count, args.data());
    }
    // A sample through the table: create a type and a system, make
    // particles, count them.
    auto call = [](const char* name, std::vector<RValue> a) {
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(a), Real(0.0)).val;
    };
    INITIALIZE_Particle_Main();
    const double type = call("part_type_create", {});
    const double ps = call("part_system_create", {});
    call("part_particles_create", {Real(ps), Real(1), Real(2),
                                   Real(type), Real(12)});
    EXPECT_EQ(call("part_particles_count", {Real(ps)}), 12.0);
    EXPECT_EQ(call("part_system_create_layer", {Real(123456)}), -1.0);
    EXPECT_EQ(call("part_system_layer", {Real(ps), Real(0)}), -1.0);
    FINALIZE_Code_Function();
}

// --- Drawing on Mesa -----------------------------------------------------------

constexpr int kSize = 128;

class ParticleDraw : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        ASSERT_TRUE(m_device.open()) << m_device.console().Text();
        RomDisk::Init(g_RomDisk);
        Part_CreateTextures();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Draw_Clear(0xFF000000u);
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        Part_FreeTextures();
        Particles::TearDown();
    }
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) & 0xFFFFFFu;
    }
    test_support::DeviceOn m_device{kSize, kSize};
};

// 100 square particles of 8 x 8 pixels (size 0.125 of the 64-pixel shape)
// on a 10 x 10 grid, each in its own colour: every one is drawn, in its
// colour, and nowhere else.
TEST_F(ParticleDraw, ABurstOfSquaresReadsBackInPlaceAndColour)
{
    m_type = ParticleType_Create();
    ParticleType_Shape(m_type, 2);
    ParticleType_Size(m_type, 0.125f, 0.125f, 0, 0);
    m_ps = ParticleSystem_Create(-1, true);
    for (int i = 0; i < 100; ++i) {
        const uint32_t colour = static_cast<uint32_t>(40 + 2 * i) | 0x8000u;
        ParticleSystem_Particles_Create_Color(m_ps, 8.0f + 12.0f * (i % 10), 8.0f + 12.0f * (i / 10), m_type, colour, 1);
    }
    ParticleSystem_Draw(m_ps);
    for (int i = 0; i < 100; ++i) {
        const int cx = 8 + 12 * (i % 10), cy = 8 + 12 * (i / 10);
        SCOPED_TRACE(i);
        EXPECT_EQ(Pixel(cx, cy), static_cast<uint32_t>(40 + 2 * i) | 0x8000u);
        EXPECT_EQ(Pixel(cx - 5, cy), 0u);  // the gap between squares stays black
    }
}

// A square whose size wiggles, so old that its age plus twice its random
// value passes the int range: the phases are taken in 64 bits and the
// particle is drawn at the size the wiggle gives (here its full size).
TEST_F(ParticleDraw, VeryOldWigglingParticlesDrawAtTheirWiggledSize)
{
    m_type = ParticleType_Create();
    ParticleType_Shape(m_type, 2);
    ParticleType_Size(m_type, 0.0625f, 0.0625f, 0, 0.0625f);
    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create_Color(m_ps, 32.0f, 32.0f, m_type, 0x00FF00u, 1);
    RParticle p = P();
    p.life = INT32_MAX;
    p.age = INT32_MAX - 4;
    p.random = 99999;
    Put(p);
    // (2^31 - 5 + 99,999) % 16 = 10: the wave stands at 0.5, size 0.09375,
    // a square of 6 x 6 pixels around (32, 32).
    ParticleSystem_Draw(m_ps);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(34, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(37, 32), 0u);
}

// Two overlapping particles: normal blending shows the later one, additive
// blending adds them; a run ends in the normal blend mode.
TEST_F(ParticleDraw, AdditiveTypesAddUpAndTheRunEndsInNormalBlending)
{
    m_type = ParticleType_Create();
    ParticleType_Shape(m_type, 2);
    ParticleType_Size(m_type, 0.25f, 0.25f, 0, 0);
    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create_Color(m_ps, 32, 32, m_type, 0x000030, 1);
    ParticleSystem_Particles_Create_Color(m_ps, 32, 32, m_type, 0x000020, 1);
    ParticleSystem_Draw(m_ps);
    EXPECT_EQ(Pixel(32, 32), 0x000020u);

    ParticleType_Blend(m_type, true);
    ParticleSystem_Draw(m_ps);  // over 0x20: + 0x30 + 0x20
    EXPECT_EQ(Pixel(32, 32), 0x000070u);

    // New to old draws the newest first, so the oldest ends on top.
    ParticleType_Blend(m_type, false);
    ParticleSystem_DrawOrder(m_ps, false);
    ParticleSystem_Draw(m_ps);
    EXPECT_EQ(Pixel(32, 32), 0x000030u);
}

// Shape particles are batched many at a time: a type with another blend
// mode in the middle of a run is drawn in its own mode, and a particle with
// no life left ends the run without drawing the room kept for the rest
// (the batch still holds the squares of the first draw there).
TEST_F(ParticleDraw, MixedTypesInOneSystemAndARunEndingEarly)
{
    m_type = ParticleType_Create();
    ParticleType_Shape(m_type, 2);
    ParticleType_Size(m_type, 0.125f, 0.125f, 0, 0);
    const int additive = ParticleType_Create();
    ParticleType_Shape(additive, 2);
    ParticleType_Size(additive, 0.125f, 0.125f, 0, 0);
    ParticleType_Blend(additive, true);
    const int lifeless = ParticleType_Create();
    ParticleType_Shape(lifeless, 2);
    ParticleType_Life(lifeless, 0, 0);

    m_ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create_Color(m_ps, 8, 8, m_type, 0x000030, 1);
    ParticleSystem_Particles_Create_Color(m_ps, 8, 8, additive, 0x000020, 1);
    ParticleSystem_Particles_Create_Color(m_ps, 24, 8, m_type, 0x004000, 1);
    ParticleSystem_Particles_Create_Color(m_ps, 40, 8, m_type, 0x500000, 1);
    ParticleSystem_Draw(m_ps);
    EXPECT_EQ(Pixel(8, 8), 0x000050u);
    EXPECT_EQ(Pixel(24, 8), 0x004000u);
    EXPECT_EQ(Pixel(40, 8), 0x500000u);

    GR_Draw_Clear(0xFF000000u);
    const int other = ParticleSystem_Create(-1, true);
    ParticleSystem_Particles_Create_Color(other, 56, 8, m_type, 0x000060, 1);
    ParticleSystem_Particles_Create(other, 72, 8, lifeless, 1);
    ParticleSystem_Particles_Create_Color(other, 88, 8, m_type, 0x000070, 1);
    ParticleSystem_Draw(other);
    EXPECT_EQ(Pixel(56, 8), 0x000060u);
    for (const int x : {8, 24, 40, 72, 88}) EXPECT_EQ(Pixel(x, 8), 0u) << x;
}

}  // namespace
