// Particle systems: the system table, particles made at a point, by
// emitters and by other particles, and the per-step update (life, motion,
// shape, streams).
#include <algorithm>
#include <cmath>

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

// Makes a particle of a type at the end of the live ones; a type with no
// record makes none.
void AddParticle(RParticleSystem* system, float x, float y, int type)
{
    RParticle p{};
    CreateParticle(x, y, type, &p);
    if (p.alive == 0) return;
    ParticleRecords& records = system->particles;
    if (static_cast<size_t>(system->count) >= records.capacity())
        records.resize(static_cast<size_t>(system->count) + 100);
    records.Set(static_cast<size_t>(system->count++), p);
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
    for (int i = 0; i < number; ++i) AddParticle(system, x, y, type);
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

// What the update of a type needs every step, worked out once per update.
struct TypeStep {
    bool exists = false;
    ParticleStepType step;
};

void PrepareStep(const RParticleType& t, ParticleStepType& s)
{
    s.speedIncr = t.speedIncr;
    s.dirIncr = t.dirIncr;
    s.angIncr = t.angIncr;
    s.sizeIncr = t.sizeIncr;
    s.speedWiggle = t.speedWiggle;
    s.dirWiggle = t.dirWiggle;
    // The same vector for every particle of the type.
    s.gravity = t.gravAmount != 0.0f;
    const float e = t.gravDir * kDegToRad;
    s.gravX = t.gravAmount * std::cos(e);
    s.gravY = t.gravAmount * std::sin(e);
    s.colourMode = t.colourMode;
    for (int k = 0; k < 3; ++k)
        for (int channel = 0; channel < 3; ++channel)
            s.stop[k][channel] = static_cast<float>((t.colour[k] >> (8 * channel)) & 0xFF);
    s.alphaStart = t.alphaStart;
    s.alphaMiddle = t.alphaMiddle;
    s.alphaEnd = t.alphaEnd;
}

// Whether the particles [first, end) all outlive this step: their ages
// are counted here, wrapping rather than overflowing.
bool CountAgesNoneDies(ParticleRecords& records, int first, int end)
{
    int32_t* __restrict age = records.age.data();
    const int32_t* __restrict life = records.life.data();
    int dies = 0;
    for (int i = first; i < end; ++i) {
        age[i] = static_cast<int32_t>(static_cast<uint32_t>(age[i]) + 1u);
        dies |= static_cast<int>(age[i] >= life[i]);
    }
    return dies == 0;
}

// The step of the live particles [first, end), run by run of one type. A
// particle without a type record stays as it is.
void StepParticles(ParticleRecords& records, int first, int end, const std::vector<TypeStep>& steps)
{
    const ParticleColumns columns = records.Columns();
    const int32_t* type = records.type.data();
    for (int a = first; a < end;) {
        int b = a + 1;
        while (b < end && type[b] == type[a]) ++b;
        const size_t id = static_cast<size_t>(type[a]);  // a negative id wraps past the end
        if (id < steps.size() && steps[id].exists) ParticleStepRun(steps[id].step, columns, a, b - a);
        a = b;
    }
}

// One walk over the particles, kParticleRun at a time, does the life pass,
// the removal of the dead and the step, with the results of three walks in
// turn:
// - life: each particle ages, dies at the end of its life (spawning its
//   death particles) or spawns its step particles, at its position before
//   it moves. Spawned particles go to the end and take their life step,
//   and move, when the walk reaches them.
// - the live particles are copied down over the dead ones in order; a
//   particle's liveness is settled by its own life step.
// - the step touches only the particle itself and draws no random
//   numbers, so it runs on each batch once its life steps are done, while
//   the batch is still in the cache.
// A batch where nothing dies and no type spawns every step needs no
// particle-by-particle life pass.
void UpdateParticles(RParticleSystem* system)
{
    // Kept between updates (the main thread's only), so a step with many
    // systems allocates nothing here.
    static std::vector<TypeStep> steps;
    steps.assign(parttypes.size(), TypeStep{});
    bool stepSpawns = false;
    for (size_t id = 0; id < parttypes.size(); ++id) {
        const RParticleType* t = parttypes[id].get();
        if (t == nullptr) continue;
        steps[id].exists = true;
        PrepareStep(*t, steps[id].step);
        stepSpawns = stepSpawns || t->stepNumber != 0;
    }
    ParticleRecords& records = system->particles;
    int live = 0;
    // The bound is re-read after every batch: particles spawned here are
    // handled in the same walk.
    for (int first = 0; first < system->count;) {
        const int end = std::min(first + kParticleRun, system->count);
        const int from = live;
        if (CountAgesNoneDies(records, first, end) && !stepSpawns) {
            if (first != live) records.MoveDown(static_cast<size_t>(first), static_cast<size_t>(live),
                                                static_cast<size_t>(end - first));
            live += end - first;
        } else {
            int keep[kParticleRun];
            int kept = 0;
            for (int i = first; i < end; ++i) {
                const int id = records.type[static_cast<size_t>(i)];
                const RParticleType* type = TypeOf(id);
                const float x = records.x[static_cast<size_t>(i)];
                const float y = records.y[static_cast<size_t>(i)];
                // Spawning may grow the records, and move them.
                if (records.age[static_cast<size_t>(i)] >= records.life[static_cast<size_t>(i)]) {
                    if (type != nullptr) Spawn(system, x, y, type->deathType, type->deathNumber);
                    continue;
                }
                if (type != nullptr) {
                    if (type->stepType == id) {
                        if (type->stepNumber != 0)
                            Error_Show_Action("Error: a particle cannot spawn another of the same type", false);
                    } else {
                        Spawn(system, x, y, type->stepType, type->stepNumber);
                    }
                }
                keep[kept++] = i;
            }
            if (kept > 0) records.Gather(keep, kept, static_cast<size_t>(live));
            live += kept;
        }
        StepParticles(records, from, live, steps);
        first = end;
    }
    system->count = live;
}

}  // namespace

void ParticleRecords::Set(size_t i, const RParticle& p)
{
    type[i] = p.type;
    age[i] = p.age;
    life[i] = p.life;
    x[i] = p.x;
    y[i] = p.y;
    xprevious[i] = p.xprevious;
    yprevious[i] = p.yprevious;
    speed[i] = p.speed;
    direction[i] = p.direction;
    orientation[i] = p.orientation;
    colour[i] = p.colour;
    alpha[i] = p.alpha;
    size[i] = p.size;
    startFrame[i] = p.startFrame;
    random[i] = p.random;
    ParticleHeading(p.direction, &dirCos[i], &dirSin[i]);
}

void ParticleRecords::resize(size_t n)
{
    EachColumn([n](auto& column) { column.resize(n); });
}

void ParticleRecords::clear()
{
    EachColumn([](auto& column) { column.clear(); });
}

void ParticleRecords::shrink_to_fit()
{
    EachColumn([](auto& column) { column.shrink_to_fit(); });
}

void ParticleRecords::MoveDown(size_t from, size_t to, size_t n)
{
    EachColumn([=](auto& column) { std::copy(column.begin() + from, column.begin() + from + n, column.begin() + to); });
}

void ParticleRecords::Gather(const int* keep, int n, size_t to)
{
    EachColumn([=](auto& column) {
        auto* c = column.data();
        for (int q = 0; q < n; ++q) c[to + static_cast<size_t>(q)] = c[keep[q]];
    });
}

ParticleColumns ParticleRecords::Columns()
{
    return {age.data(),       life.data(),      random.data(),    x.data(),         y.data(),
            xprevious.data(), yprevious.data(), speed.data(),     direction.data(), dirCos.data(),
            dirSin.data(),    orientation.data(), size.data(),    alpha.data(),     colour.data()};
}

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
    for (int i = first; i < system->count; ++i) system->particles.colour[static_cast<size_t>(i)] = colour;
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
    if (wanted >= system->particles.capacity()) system->particles.resize(wanted);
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
        AddParticle(system, x, y, type);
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
