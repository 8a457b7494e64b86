#pragma once
// Particles: the type table (what a particle looks like and how it behaves),
// the system table (live particles and their emitters), the per-step
// update, the drawing and the built-in effects. Types and systems are
// addressed by their slot index; every operation ignores an id that names
// no record, except where a console line is noted.
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/particle_motion.h"

struct Texture;
struct EmbeddedImage;

// --- Types -------------------------------------------------------------------

struct RParticleType {
    int32_t sprite = -1;
    bool animate = true;
    bool stretch = false;
    bool randomFrame = false;
    int32_t shape = 0;
    float sizeMin = 1.0f, sizeMax = 1.0f, sizeIncr = 0.0f, sizeWiggle = 0.0f;
    float xscale = 1.0f, yscale = 1.0f;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0.0f, speedMax = 0.0f, speedIncr = 0.0f, speedWiggle = 0.0f;
    float dirMin = 0.0f, dirMax = 0.0f, dirIncr = 0.0f, dirWiggle = 0.0f;
    float gravAmount = 0.0f, gravDir = 270.0f;
    float angMin = 0.0f, angMax = 0.0f, angIncr = 0.0f, angWiggle = 0.0f;
    bool angRelative = false;
    int32_t colourMode = 0;
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alphaStart = 1.0f, alphaMiddle = 1.0f, alphaEnd = 1.0f;
    bool additive = false;
};

// One particle's values, as a system's records hand them out (64 bytes,
// the values drawn at its creation kept with it).
struct RParticle {
    int32_t alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y, xprevious, yprevious;
    float speed, direction, orientation;
    uint32_t colour;
    float alpha, size;
    int32_t startFrame;
    int32_t random;  // 0 .. 99,999: phases the particle's wiggles
};
static_assert(sizeof(RParticle) == 64);

extern std::vector<std::unique_ptr<RParticleType>> parttypes;
extern bool types_created;  // the built-in effects' types exist

// Shape textures 0..13, the flat white texture in slot 14, slot 15 empty.
extern Texture* g_ParticleTextures[16];
// Per shape, an embedded image of the game data that replaces its texture.
extern EmbeddedImage* g_ParticleImages[14];
extern Texture* g_pFlatTexture;

int ParticleType_Create();
bool ParticleType_Exists(int id);
void ParticleType_Clear(int id);
void ParticleType_Destroy(int id);
void ParticleType_DestroyAll();
void ParticleType_Shape(int id, int shape);
void ParticleType_Sprite(int id, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int id, float xscale, float yscale);
void ParticleType_Life(int id, int min, int max);
void ParticleType_Step(int id, int number, int type);
void ParticleType_Death(int id, int number, int type);
void ParticleType_Speed(int id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int id, float amount, float direction);
void ParticleType_Color1(int id, uint32_t colour);
void ParticleType_Color2(int id, uint32_t c1, uint32_t c2);
void ParticleType_Color3(int id, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_Color_Mix(int id, uint32_t c1, uint32_t c2);
void ParticleType_Color_RGB(int id, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax);
void ParticleType_Color_HSV(int id, int hmin, int hmax, int smin, int smax, int vmin, int vmax);
void ParticleType_Alpha1(int id, float alpha);
void ParticleType_Alpha2(int id, float a1, float a2);
void ParticleType_Alpha3(int id, float a1, float a2, float a3);
void ParticleType_Blend(int id, bool additive);

// The type record of a live slot, or null.
RParticleType* ParticleType_Data(int id);
void CreateParticle(float x, float y, int type, RParticle* particle);
void Compute_Color(RParticle* particle);
// The same for a particle whose type record is already at hand.
void Compute_Color(RParticle* particle, const RParticleType* type);
void Part_CreateTextures();
void Part_FreeTextures();
void Part_SetupEmbeddedImages();

// --- Systems -----------------------------------------------------------------

struct RParticleEmitter {
    bool inUse = false;
    int32_t number = 0;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    int32_t distribution = 0;
    int32_t shape = 0;
    int32_t type = 0;
};

// The most live particles one system holds; creations past it are dropped
// with a console line.
constexpr int kMaxParticlesPerSystem = 1000000;

// The particles of a system, one array per field, so that each pass of the
// update reads and writes only the fields it needs, in order, in loops that
// vectorise. A particle's values come out and go in as one RParticle;
// every record below the system's count is a live particle.
class ParticleRecords {
public:
    RParticle Get(size_t i) const
    {
        RParticle p;
        p.alive = 1;
        p.type = type[i];
        p.age = age[i];
        p.life = life[i];
        p.x = x[i];
        p.y = y[i];
        p.xprevious = xprevious[i];
        p.yprevious = yprevious[i];
        p.speed = speed[i];
        p.direction = direction[i];
        p.orientation = orientation[i];
        p.colour = colour[i];
        p.alpha = alpha[i];
        p.size = size[i];
        p.startFrame = startFrame[i];
        p.random = random[i];
        return p;
    }
    // Also works out the cosine and sine of the direction.
    void Set(size_t i, const RParticle& p);
    size_t capacity() const { return x.size(); }
    void resize(size_t n);
    void clear();
    void shrink_to_fit();
    // Copies the particles [from, from + n) down to [to, to + n), to <= from.
    void MoveDown(size_t from, size_t to, size_t n);
    // Copies the particles at keep[0 .. n), in rising order, to [to, to + n),
    // to <= keep[0].
    void Gather(const int* keep, int n, size_t to);
    ParticleColumns Columns();

    std::vector<int32_t> type, age, life, startFrame, random;
    std::vector<float> x, y, xprevious, yprevious, speed, direction, orientation, alpha, size;
    std::vector<uint32_t> colour;
    // The cosine and sine of the direction, kept with it.
    std::vector<float> dirCos, dirSin;

private:
    template <typename F>
    void EachColumn(F f)
    {
        f(type), f(age), f(life), f(startFrame), f(random), f(x), f(y), f(xprevious), f(yprevious), f(speed),
            f(direction), f(orientation), f(alpha), f(size), f(colour), f(dirCos), f(dirSin);
    }
};

struct RParticleSystem {
    // Records below count hold live particles, oldest first; the size is
    // the capacity (records above count are kept for reuse).
    ParticleRecords particles;
    int32_t count = 0;
    std::vector<std::unique_ptr<RParticleEmitter>> emitters;
    bool oldToNew = true;
    float depth = 0.0f;
    float x = 0.0f, y = 0.0f;
    bool automaticUpdate = true;
    bool automaticDraw = true;
    int32_t elementId = -1;
    int32_t layerId = -1;
    bool destroyAtRoomEnd = false;
};

extern std::vector<std::unique_ptr<RParticleSystem>> partsystems;

// The system record of a live slot, or null.
RParticleSystem* ParticleSystem_Data(int ps);
int ParticleSystem_Create(int layer, bool persistent);
bool ParticleSystem_Exists(int ps);
void ParticleSystem_Clear(int ps);
void ParticleSystem_Destroy(int ps);
void ParticleSystem_DestroyAll();
void ParticleSystem_Position(int ps, float x, float y);
void ParticleSystem_AutomaticUpdate(int ps, bool on);
void ParticleSystem_AutomaticDraw(int ps, bool on);
void ParticleSystem_DrawOrder(int ps, bool oldToNew);
void ParticleSystem_Particles_Create(int ps, float x, float y, int type, int number);
void ParticleSystem_Particles_Create_Color(int ps, float x, float y, int type, uint32_t colour, int number);
void ParticleSystem_Particles_Clear(int ps);
int ParticleSystem_Particles_Count(int ps);
int ParticleSystem_Emitter_Create(int ps);
void ParticleSystem_Emitter_Destroy(int ps, int em);
void ParticleSystem_Emitter_DestroyAll(int ps);
bool ParticleSystem_Emitter_Exists(int ps, int em);
void ParticleSystem_Emitter_Clear(int ps, int em);
void ParticleSystem_Emitter_Region(int ps, int em, float xmin, float xmax, float ymin, float ymax, int shape,
                                   int distribution);
void ParticleSystem_Emitter_Burst(int ps, int em, int type, int number);
void ParticleSystem_Emitter_Stream(int ps, int em, int type, int number);
void ParticleSystem_Update(int ps);
// Once per game step, after the end-step event and before drawing.
void ParticleSystem_UpdateAll();

float MyRandom(float min, float max, int distribution);
void Vector_To_Direction(float x, float y, float* direction, float* length);
void Direction_To_Vector(float direction, float length, float* x, float* y);
// The triangle wave of the wiggles: -1 .. 1 with a period of n steps (n > 0).
// Inline: the update and the drawing take several per particle.
// The phase is taken in 64 bits: 4 * random reaches 400,000 and the age may
// be anything up to the life.
inline float ParticleWiggle(int64_t k, int n)
{
    int64_t m = k % n;
    if (m < 0) m += n;
    const float t = static_cast<float>(m) * 4.0f / static_cast<float>(n);
    return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

// --- Drawing, depth and layers ---------------------------------------------

void DrawParticles(RParticleSystem* system, int start, int end, int step);
void ParticleSystem_Draw(int ps);
void ParticleSystem_AutoDraw(int ps);
float ParticleSystem_LargestDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawDepth(float depth);
void ParticleSystem_Depth(int ps, float depth);
void ParticleSystem_Layer(int ps, int layer);
int ParticleSystem_GetLayer(int ps);
// Room start and room end (layer-based games only).
void ParticleSystem_AddAllToLayers();
void ParticleSystem_RemoveAllFromLayers();

// --- Built-in effects --------------------------------------------------------

extern int ps_below;
extern int ps_above;
void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour);
// Removes every particle of both effect systems (at every room start).
void Effect_Clear();
float Speed_Factor();
void Eff_Check_Systems();
void Eff_Create_Types();

void INITIALIZE_Particle_Main();
void FINALIZE_Particle_Main();
