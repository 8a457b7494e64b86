// Particle systems: the system table, particles made at a point, by
// emitters and by other particles, and the per-step update (life, motion,
// shape, streams).
#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "code/error.h"
#include "diag/profiler.h"
#include "draw/particle_layers.h"
#include "draw/particle_motion.h"
#include "draw/particles.h"
#include "value/console.h"
#include "value/degrees.h"
#include "value/random.h"

std::vector<std::unique_ptr<RParticleSystem>> partsystems;

namespace {

RParticleEmitter* EmitterOf(RParticleSystem* system, int em)
{
    if (system == nullptr || em < 0 || static_cast<size_t>(em) >= system->emitters.size()) return nullptr;
    return system->emitters[static_cast<size_t>(em)].get();
}

// The record for one more particle at the end of the live ones.
RParticle* NextSlot(RParticleSystem* system)
{
    if (static_cast<size_t>(system->count) >= system->particles.size())
        system->particles.resize(static_cast<size_t>(system->count) + 100);
    return system->particles[static_cast<size_t>(system->count++)];
}

// How many of `number` new particles the system has room for. A count from
// game code can be anything up to 2^31 - 1, and each particle is a record
// of its own: past kMaxParticlesPerSystem live particles the rest are not
// made, with a console line, instead of taking gigabytes.
int RoomFor(const RParticleSystem* system, int number, const char* caller)
{
    const int room = std::max(0, kMaxParticlesPerSystem - system->count);
    if (number <= room) return number;
    dbg_csol->Output("%s :: a particle system holds at most %d particles: %d not created\n", caller,
                     kMaxParticlesPerSystem, number - room);
    return room;
}

void CreateParticles(RParticleSystem* system, float x, float y, int type, int number)
{
    number = RoomFor(system, number, "part_particles_create");
    for (int i = 0; i < number; ++i) CreateParticle(x, y, type, NextSlot(system));
}

// n > 0: n particles; n < 0: one with chance 1 in -n; 0: none.
void Spawn(RParticleSystem* system, float x, float y, int type, int number)
{
    if (number > 0) {
        CreateParticles(system, x, y, type, number);
    } else if (number < 0) {
        if (static_cast<int>(static_cast<double>(-number) * fQXRandom(1.0)) == 0)
            CreateParticles(system, x, y, type, 1);
    }
}

// The type record of an id, looked up here rather than across files: the
// update asks for it once per particle.
const RParticleType* TypeOf(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= parttypes.size()) return nullptr;
    return parttypes[static_cast<size_t>(id)].get();
}

// The wiggles' triangle waves, one value per phase: the values
// ParticleWiggle gives, looked up rather than worked out (a division each).
template <int N>
struct WiggleWave {
    float value[N];
    WiggleWave()
    {
        for (int k = 0; k < N; ++k) value[k] = ParticleWiggle(k, N);
    }
    // The wave at step k, any k; in 32 bits where k fits, which is every
    // live particle's (age and random value are not negative).
    float operator()(int64_t k) const
    {
        if (k >= 0 && k <= int64_t{UINT32_MAX}) return value[static_cast<uint32_t>(k) % N];
        int64_t m = k % N;
        if (m < 0) m += N;
        return value[m];
    }
};
const WiggleWave<20> kSpeedWave;
const WiggleWave<24> kDirectionWave;

// A colour as three channel values (red, green, blue, and a zero) ready
// to blend.
struct alignas(16) Channels {
    float c[4];
};

Channels ChannelsOf(uint32_t colour)
{
    return {{static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
             static_cast<float>((colour >> 16) & 0xFF), 0.0f}};
}

// The blend of two colours at t in 0..1, as Color_Merge makes it (the same
// products, sums and rounding to nearest, channel by channel), from
// channel values worked out once per type. The channels stay within 0..255,
// so each rounds alike in 32 or 64 bits, and packing them to bytes keeps
// them as they are.
uint32_t Blend(const Channels& a, const Channels& b, float t)
{
    const float s = 1.0f - t;
#if defined(__x86_64__)
    const __m128 mixed =
        _mm_add_ps(_mm_mul_ps(_mm_load_ps(b.c), _mm_set1_ps(t)), _mm_mul_ps(_mm_load_ps(a.c), _mm_set1_ps(s)));
    const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(mixed), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i)
        result |= (static_cast<uint32_t>(std::lrintf(b.c[i] * t + a.c[i] * s)) & 0xFF) << (8 * i);
    return result;
#endif
}

// What the update of a type needs every step, worked out once per update:
// the gravity vector is the same for every particle of the type, and so are
// the channel values of its colour stops.
struct TypeMotion {
    const RParticleType* type = nullptr;
    float gravX = 0.0f, gravY = 0.0f;
    Channels stop[3] = {};
};

// Particles moved together: the trigonometry runs over arrays of this
// many, which stay in the first-level cache with their records.
constexpr int kMotionBatch = 256;

// Motion, then shape, of the live particles [first, first + n) (n at most
// kMotionBatch), whose life steps are done. A particle without a type
// record stays where it is. Neither step draws a random number nor reads
// another particle, so the batch gives each particle the values it would
// get alone, worked out in the same operations; the values between the
// steps are kept in arrays, one per field, whose loops vectorise.
void MoveAndReshape(RParticleSystem* system, int first, int n, const std::vector<TypeMotion>& motions)
{
    // Those that move: their place in the batch, their start, speed and
    // direction, and the wiggles of their step.
    int moving[kMotionBatch];
    float xFrom[kMotionBatch], yFrom[kMotionBatch], speed[kMotionBatch], direction[kMotionBatch];
    float speedWiggle[kMotionBatch], directionWiggle[kMotionBatch];
    int count = 0;
    // Those with gravity: their place among the moving and the type's
    // gravity vector.
    int pulled[kMotionBatch];
    float gravX[kMotionBatch], gravY[kMotionBatch];
    int pulledCount = 0;
    for (int j = 0; j < n; ++j) {
        RParticle* p = system->particles[static_cast<size_t>(first + j)];
        const size_t id = static_cast<size_t>(p->type);  // a negative id wraps past the end
        if (id >= motions.size() || motions[id].type == nullptr) continue;
        const TypeMotion& m = motions[id];
        const RParticleType* t = m.type;
        const int k = count++;
        moving[k] = j;
        xFrom[k] = p->xprevious = p->x;
        yFrom[k] = p->yprevious = p->y;
        speed[k] = std::max(p->speed + t->speedIncr, 0.0f);
        direction[k] = p->direction + t->dirIncr;
        p->orientation += t->angIncr;
        if (t->gravAmount != 0.0f) {
            gravX[pulledCount] = m.gravX;
            gravY[pulledCount] = m.gravY;
            pulled[pulledCount++] = k;
        }
        // The phases in 64 bits: the age may be anything up to the life.
        const int64_t age = p->age;
        const int64_t random = p->random;
        speedWiggle[k] = t->speedWiggle * kSpeedWave(age + 4 * random);
        directionWiggle[k] = t->dirWiggle * kDirectionWave(age + 3 * random);

        p->size = std::max(p->size + t->sizeIncr, 0.0f);
        // Twice the part of its life gone, shared by the colour and the
        // alpha: halving it gives exactly age / life.
        const float c = 2.0f * static_cast<float>(p->age) / static_cast<float>(p->life);
        if (t->colourMode == 1) {
            p->colour = Blend(m.stop[0], m.stop[1], std::min(c * 0.5f, 1.0f));
        } else if (t->colourMode == 2) {
            const float u = std::min(c, 2.0f);
            p->colour = u >= 1.0f ? Blend(m.stop[1], m.stop[2], u - 1.0f) : Blend(m.stop[0], m.stop[1], u);
        }
        p->alpha = c < 1.0f ? (1.0f - c) * t->alphaStart + c * t->alphaMiddle
                            : (2.0f - c) * t->alphaMiddle + (c - 1.0f) * t->alphaEnd;
    }

    float cosines[kMotionBatch], sines[kMotionBatch];
    // Gravity adds its vector to the velocity, which gives the particle its
    // new direction and speed.
    if (pulledCount > 0) {
        float angle[kMotionBatch], pulledSpeed[kMotionBatch], vx[kMotionBatch], vy[kMotionBatch];
        for (int q = 0; q < pulledCount; ++q) {
            angle[q] = direction[pulled[q]] * kDegToRad;
            pulledSpeed[q] = speed[pulled[q]];
        }
        ParticleSinCos(angle, cosines, sines, pulledCount);
        for (int q = 0; q < pulledCount; ++q) {
            vx[q] = pulledSpeed[q] * cosines[q] + gravX[q];
            vy[q] = -pulledSpeed[q] * sines[q] - gravY[q];
        }
        ParticleDirections(vx, vy, angle, pulledSpeed, pulledCount);
        for (int q = 0; q < pulledCount; ++q) {
            direction[pulled[q]] = angle[q];
            speed[pulled[q]] = pulledSpeed[q];
        }
    }

    // The step: speed and direction with their wiggles.
    float length[kMotionBatch], heading[kMotionBatch];
    for (int k = 0; k < count; ++k) {
        length[k] = speed[k] + speedWiggle[k];
        heading[k] = (direction[k] + directionWiggle[k]) * kDegToRad;
    }
    ParticleSinCos(heading, cosines, sines, count);
    for (int k = 0; k < count; ++k) {
        xFrom[k] += length[k] * cosines[k];
        yFrom[k] -= length[k] * sines[k];
    }
    for (int k = 0; k < count; ++k) {
        RParticle* p = system->particles[static_cast<size_t>(first + moving[k])];
        p->x = xFrom[k];
        p->y = yFrom[k];
        p->speed = speed[k];
        p->direction = direction[k];
    }
}

// One walk over the particles does the life pass, the removal of the dead
// and the motion and shape pass, with the results of three walks in turn:
// - life: each particle ages, dies at the end of its life (spawning its
//   death particles) or spawns its step particles, at its position before
//   it moves. Spawned particles go to the end and take their life step,
//   and move, when the walk reaches them.
// - the live particles are copied down over the dead ones in order; a
//   particle's liveness is settled by its own life step.
// - motion and shape touch only the particle itself and draw no random
//   numbers, so they run on each batch of live particles once their life
//   steps are done, while the batch is still in the cache.
void UpdateParticles(RParticleSystem* system)
{
    // Kept between updates (the main thread's only), so a step with many
    // systems allocates nothing here.
    static std::vector<TypeMotion> motions;
    motions.assign(parttypes.size(), TypeMotion{});
    for (size_t id = 0; id < parttypes.size(); ++id) {
        const RParticleType* t = parttypes[id].get();
        if (t == nullptr) continue;
        motions[id].type = t;
        const float e = t->gravDir * kDegToRad;
        motions[id].gravX = t->gravAmount * std::cos(e);
        motions[id].gravY = t->gravAmount * std::sin(e);
        for (int k = 0; k < 3; ++k) motions[id].stop[k] = ChannelsOf(t->colour[k]);
    }
    int live = 0;
    int moved = 0;  // the live particles below this have moved
    // The bound is re-read after every particle: particles spawned here are
    // handled in the same walk.
    for (int i = 0; i < system->count; ++i) {
        RParticle* p = system->particles[static_cast<size_t>(i)];
        ++p->age;
        const RParticleType* type = TypeOf(p->type);
        if (p->age >= p->life) {
            p->alive = 0;
            if (type != nullptr) Spawn(system, p->x, p->y, type->deathType, type->deathNumber);
        } else if (type != nullptr && p->alive != 0) {
            if (type->stepType == p->type) {
                if (type->stepNumber != 0)
                    Error_Show_Action("Error: a particle cannot spawn another of the same type", false);
            } else {
                Spawn(system, p->x, p->y, type->stepType, type->stepNumber);
            }
        }
        // Spawning may have grown the block of records, and moved them.
        p = system->particles[static_cast<size_t>(i)];
        if (p->alive == 0) continue;
        if (i != live) *system->particles[static_cast<size_t>(live)] = *p;
        if (++live - moved == kMotionBatch) {
            MoveAndReshape(system, moved, kMotionBatch, motions);
            moved = live;
        }
    }
    system->count = live;
    if (live > moved) MoveAndReshape(system, moved, live - moved, motions);
}

}  // namespace

RParticleSystem* ParticleSystem_Data(int ps)
{
    if (ps < 0 || static_cast<size_t>(ps) >= partsystems.size()) return nullptr;
    return partsystems[static_cast<size_t>(ps)].get();
}

int ParticleSystem_Create(int layer, bool persistent)
{
    size_t slot = 0;
    while (slot < partsystems.size() && partsystems[slot] != nullptr) ++slot;
    auto system = std::make_unique<RParticleSystem>();
    const int id = static_cast<int>(slot);
    // In layer-based games the system is drawn by an element of a layer.
    if (!ParticleLayer_Attach(*system, id, layer, persistent)) return -1;
    if (slot == partsystems.size())
        partsystems.push_back(std::move(system));
    else
        partsystems[slot] = std::move(system);
    return id;
}

bool ParticleSystem_Exists(int ps) { return ParticleSystem_Data(ps) != nullptr; }

void ParticleSystem_Clear(int ps)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) return;
    ParticleLayer_RemoveElement(*system);
    const RParticleSystem fresh;
    system->particles.clear();
    system->particles.shrink_to_fit();
    system->count = 0;
    system->emitters.clear();
    system->emitters.shrink_to_fit();
    system->oldToNew = fresh.oldToNew;
    system->depth = fresh.depth;
    system->x = fresh.x;
    system->y = fresh.y;
    system->automaticUpdate = fresh.automaticUpdate;
    system->automaticDraw = fresh.automaticDraw;
    system->elementId = -1;
    system->layerId = -1;
    system->destroyAtRoomEnd = false;
}

void ParticleSystem_Destroy(int ps)
{
    if (ParticleSystem_Data(ps) == nullptr) return;
    ParticleSystem_Clear(ps);
    partsystems[static_cast<size_t>(ps)].reset();
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < partsystems.size(); ++i) ParticleSystem_Destroy(static_cast<int>(i));
    partsystems.clear();
    partsystems.shrink_to_fit();
}

void ParticleSystem_Position(int ps, float x, float y)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) {
        system->x = x;
        system->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int ps, bool on)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) system->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int ps, bool on)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) system->automaticDraw = on;
}

void ParticleSystem_DrawOrder(int ps, bool oldToNew)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) system->oldToNew = oldToNew;
}

void ParticleSystem_Particles_Create(int ps, float x, float y, int type, int number)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) {
        dbg_csol->Output("%s", "part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol->Output("%s", "part_particles_create :: particle type does not exist!\n");
        return;
    }
    CreateParticles(system, x, y, type, number);
}

void ParticleSystem_Particles_Create_Color(int ps, float x, float y, int type, uint32_t colour, int number)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    const int first = system != nullptr ? system->count : 0;
    ParticleSystem_Particles_Create(ps, x, y, type, number);
    if (system == nullptr) return;
    for (int i = first; i < system->count; ++i) system->particles[static_cast<size_t>(i)]->colour = colour;
}

void ParticleSystem_Particles_Clear(int ps)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) {
        system->particles.clear();
        system->particles.shrink_to_fit();
        system->count = 0;
    }
}

int ParticleSystem_Particles_Count(int ps)
{
    const RParticleSystem* system = ParticleSystem_Data(ps);
    return system != nullptr ? system->count : 0;
}

int ParticleSystem_Emitter_Create(int ps)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) return -1;
    auto emitter = std::make_unique<RParticleEmitter>();
    emitter->inUse = true;
    for (size_t i = 0; i < system->emitters.size(); ++i) {
        if (system->emitters[i] == nullptr || !system->emitters[i]->inUse) {
            system->emitters[i] = std::move(emitter);
            return static_cast<int>(i);
        }
    }
    system->emitters.push_back(std::move(emitter));
    return static_cast<int>(system->emitters.size() - 1);
}

void ParticleSystem_Emitter_Destroy(int ps, int em)
{
    if (RParticleEmitter* emitter = EmitterOf(ParticleSystem_Data(ps), em)) emitter->inUse = false;
}

void ParticleSystem_Emitter_DestroyAll(int ps)
{
    if (RParticleSystem* system = ParticleSystem_Data(ps)) {
        system->emitters.clear();
        system->emitters.shrink_to_fit();
    }
}

bool ParticleSystem_Emitter_Exists(int ps, int em)
{
    const RParticleEmitter* emitter = EmitterOf(ParticleSystem_Data(ps), em);
    return emitter != nullptr && emitter->inUse;
}

void ParticleSystem_Emitter_Clear(int ps, int em)
{
    RParticleEmitter* emitter = EmitterOf(ParticleSystem_Data(ps), em);
    if (emitter == nullptr || !emitter->inUse) return;
    *emitter = RParticleEmitter();
    emitter->inUse = true;
}

void ParticleSystem_Emitter_Region(int ps, int em, float xmin, float xmax, float ymin, float ymax, int shape,
                                   int distribution)
{
    RParticleEmitter* emitter = EmitterOf(ParticleSystem_Data(ps), em);
    if (emitter == nullptr || !emitter->inUse) return;
    emitter->xmin = xmin;
    emitter->xmax = xmax;
    emitter->ymin = ymin;
    emitter->ymax = ymax;
    emitter->shape = shape;
    emitter->distribution = distribution;
}

void ParticleSystem_Emitter_Burst(int ps, int em, int type, int number)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    const RParticleEmitter* emitter = EmitterOf(system, em);
    if (emitter == nullptr || !emitter->inUse) return;
    if (number < 0) {
        // Negative: one particle with chance 1 in -number. The bound is
        // taken in 64 bits so INT_MIN does not overflow.
        const int64_t chance = -static_cast<int64_t>(number);
        if (QXRandom(static_cast<int>(std::min<int64_t>(chance, INT32_MAX))) != 0) return;
        number = 1;
    }
    if (number == 0 || !ParticleType_Exists(type)) return;
    number = RoomFor(system, number, "part_emitter_burst");
    if (number == 0) return;
    const size_t wanted = static_cast<size_t>(system->count) + static_cast<size_t>(number);
    if (wanted >= system->particles.size()) system->particles.resize(wanted);
    const int distribution = emitter->distribution;
    const int shape = emitter->shape;
    const float xmin = emitter->xmin, xmax = emitter->xmax, ymin = emitter->ymin, ymax = emitter->ymax;
    for (int i = 0; i < number;) {
        float rx = MyRandom(0.0f, 1.0f, distribution);
        float ry = MyRandom(0.0f, 1.0f, distribution);
        if (distribution == 2) {
            if (shape == 3) {
                ry = rx;
            } else {
                const double q = fQXRandom(1.0);
                const float w = static_cast<float>(fQXRandom(1.0));
                if (q < 0.5)
                    rx = w;
                else
                    ry = w;
            }
        }
        if (shape == 2 && std::fabs(rx - 0.5f) + std::fabs(ry - 0.5f) > 0.5f) continue;
        if (shape == 1 && (rx - 0.5f) * (rx - 0.5f) + (ry - 0.5f) * (ry - 0.5f) > 0.25f) continue;
        const float x = xmin + (xmax - xmin) * rx;
        const float y = ymin + (ymax - ymin) * (shape == 3 ? rx : ry);
        CreateParticle(x, y, type, NextSlot(system));
        ++i;
    }
}

void ParticleSystem_Emitter_Stream(int ps, int em, int type, int number)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) {
        dbg_csol->Output("%s", "part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    // Only the index is checked: an emitter not in use takes the settings
    // but does not stream.
    RParticleEmitter* emitter = EmitterOf(system, em);
    if (emitter == nullptr) {
        dbg_csol->Output("%s", "part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    emitter->type = type;
    emitter->number = number;
}

void ParticleSystem_Update(int ps)
{
    RParticleSystem* system = ParticleSystem_Data(ps);
    if (system == nullptr) return;
    UpdateParticles(system);
    for (size_t em = 0; em < system->emitters.size(); ++em) {
        const RParticleEmitter* emitter = system->emitters[em].get();
        if (emitter == nullptr || !emitter->inUse || emitter->number == 0) continue;
        ParticleSystem_Emitter_Burst(ps, static_cast<int>(em), emitter->type, emitter->number);
    }
}

void ParticleSystem_UpdateAll()
{
    if (g_bProfile) g_Profiler.Push(6, 11);
    for (size_t ps = 0; ps < partsystems.size(); ++ps) {
        const RParticleSystem* system = partsystems[ps].get();
        if (system != nullptr && system->automaticUpdate) ParticleSystem_Update(static_cast<int>(ps));
    }
    if (g_bProfile) g_Profiler.Pop();
}

float MyRandom(float min, float max, int distribution)
{
    const float range = max - min;
    if (range <= 0.0f) return min;
    if (distribution == 1 || distribution == 2) {
        double d = 0.0;
        do {
            d = (fQXRandom(1.0) - 0.5) * 6.0;
        } while (!(std::exp(-d * d / 2.0) > fQXRandom(1.0)));
        if (distribution == 1) return min + range / 6.0f * static_cast<float>(d + 3.0);
        return min + range / 6.0f * static_cast<float>(d < 0.0 ? d + 6.0 : d);
    }
    return min + range * static_cast<float>(fQXRandom(1.0));
}

void Vector_To_Direction(float x, float y, float* direction, float* length)
{
    float d;
    if (x == 0.0f) {
        d = y > 0.0f ? 270.0f : 90.0f;
    } else {
        d = -std::atan2(y, x) / kDegToRad;
        if (d < 0.0f) d += 360.0f;
    }
    if (direction != nullptr) *direction = d;
    if (length != nullptr) *length = std::sqrt(x * x + y * y);
}

void Direction_To_Vector(float direction, float length, float* x, float* y)
{
    const float a = direction * kDegToRad;
    if (x != nullptr) *x = length * std::cos(a);
    if (y != nullptr) *y = -length * std::sin(a);
}

void INITIALIZE_Particle_Main()
{
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
}

void FINALIZE_Particle_Main()
{
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Part_FreeTextures();
}
