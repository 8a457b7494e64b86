// Particle types: the type table, the recipe setters, making one particle
// from a type, its colour over life, and the shape textures every shape
// particle is drawn with.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "draw/draw_color.h"
#include "draw/particles.h"
#include "render/gpu_texture.h"
#include "render/texture.h"
#include "config/rom_disk.h"
#include "value/random.h"

// Keeps a slot table of particle recipes and turns a recipe into a particle. An id is an index
// into the table; the setters look the record up by id, write their values as given and do nothing
// for an empty slot. CreateParticle then draws a start value from the recipe's ranges and lets
// Compute_Color pick the first colour, and later calls to Compute_Color blend by age over life.
// The shape textures are a separate set of globals, rebuilt as a whole by Part_CreateTextures and
// emptied by Part_FreeTextures.
std::vector<std::unique_ptr<RParticleType>> parttypes;
bool types_created = false;
Texture* g_ParticleTextures[16] = {};
EmbeddedImage* g_ParticleImages[14] = {};
Texture* g_pFlatTexture = nullptr;

namespace {

// The index is the shape number, so the order must match g_ParticleImages and the RomDisk entries,
// which are numbered shape + 1.
const char* const kShapeNames[14] = {"pt_shape_pixel",  "pt_shape_disk",   "pt_shape_square",    "pt_shape_line",
                                     "pt_shape_star",   "pt_shape_circle", "pt_shape_ring",      "pt_shape_sphere",
                                     "pt_shape_flare",  "pt_shape_spark",  "pt_shape_explosion", "pt_shape_cloud",
                                     "pt_shape_smoke",  "pt_shape_snow"};

// The flat white texture's "RAW " data: the texture keeps pointing at it.
std::vector<uint8_t> s_flatData;

// A value of the range: min when max is not above it (no random number is
// drawn then), else min + (max - min) * r.
float Range(float min, float max)
{
    // A reversed range such as 10 to 4 gives 10, the min. Because a fixed range uses up no random
    // number, widening one range of a recipe shifts every later value drawn from the same
    // sequence.
    if (max - min > 0.0f) return min + (max - min) * static_cast<float>(fQXRandom(1.0));
    return min;
}

template <typename Set>
void WithType(int id, Set set)
{
    if (RParticleType* type = ParticleType_Data(id)) set(*type);
}

}  // namespace

// The record sits on the heap, so the pointer survives growth of the table, but it dies when the
// type is destroyed.
RParticleType* ParticleType_Data(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= parttypes.size()) return nullptr;
    return parttypes[static_cast<size_t>(id)].get();
}

// Takes the lowest empty slot before growing the table: with types 0, 1 and 2 and type 1
// destroyed, the next id is 1 again, and a particle that still carries type 1 then resolves to the
// new recipe.
int ParticleType_Create()
{
    for (size_t i = 0; i < parttypes.size(); ++i) {
        if (parttypes[i] == nullptr) {
            parttypes[i] = std::make_unique<RParticleType>();
            return static_cast<int>(i);
        }
    }
    parttypes.push_back(std::make_unique<RParticleType>());
    return static_cast<int>(parttypes.size() - 1);
}

bool ParticleType_Exists(int id) { return ParticleType_Data(id) != nullptr; }

// Overwrites the record in place with the defaults, so the id and pointers to the record stay
// good.
void ParticleType_Clear(int id)
{
    WithType(id, [](RParticleType& t) { t = RParticleType(); });
}

// Empties the slot without erasing it, since erasing would shift the ids of the types above.
void ParticleType_Destroy(int id)
{
    if (ParticleType_Data(id) != nullptr) parttypes[static_cast<size_t>(id)].reset();
}

void ParticleType_DestroyAll()
{
    parttypes.clear();
    parttypes.shrink_to_fit();
    // The built-in effects' types lived in the same table, so the flag has to fall with it.
    types_created = false;
}

void ParticleType_Shape(int id, int shape)
{
    WithType(id, [&](RParticleType& t) {
        t.shape = shape;
        // Drops a sprite chosen earlier. ParticleType_Sprite does not touch the shape in return.
        t.sprite = -1;
    });
}

void ParticleType_Sprite(int id, int sprite, bool animate, bool stretch, bool random)
{
    WithType(id, [&](RParticleType& t) {
        t.sprite = sprite;
        t.animate = animate;
        t.stretch = stretch;
        t.randomFrame = random;
    });
}

// The bounds are not checked or swapped here; Range settles a max that is not above min when the
// particle is made.
void ParticleType_Size(int id, float min, float max, float increment, float wiggle)
{
    WithType(id, [&](RParticleType& t) {
        t.sizeMin = min;
        t.sizeMax = max;
        t.sizeIncr = increment;
        t.sizeWiggle = wiggle;
    });
}

void ParticleType_Scale(int id, float xscale, float yscale)
{
    WithType(id, [&](RParticleType& t) {
        t.xscale = xscale;
        t.yscale = yscale;
    });
}

void ParticleType_Life(int id, int min, int max)
{
    WithType(id, [&](RParticleType& t) {
        t.lifeMin = min;
        t.lifeMax = max;
    });
}

void ParticleType_Step(int id, int number, int type)
{
    WithType(id, [&](RParticleType& t) {
        t.stepNumber = number;
        t.stepType = type;
    });
}

void ParticleType_Death(int id, int number, int type)
{
    WithType(id, [&](RParticleType& t) {
        t.deathNumber = number;
        t.deathType = type;
    });
}

void ParticleType_Speed(int id, float min, float max, float increment, float wiggle)
{
    WithType(id, [&](RParticleType& t) {
        t.speedMin = min;
        t.speedMax = max;
        t.speedIncr = increment;
        t.speedWiggle = wiggle;
    });
}

void ParticleType_Direction(int id, float min, float max, float increment, float wiggle)
{
    WithType(id, [&](RParticleType& t) {
        t.dirMin = min;
        t.dirMax = max;
        t.dirIncr = increment;
        t.dirWiggle = wiggle;
    });
}

void ParticleType_Orientation(int id, float min, float max, float increment, float wiggle, bool relative)
{
    WithType(id, [&](RParticleType& t) {
        t.angMin = min;
        t.angMax = max;
        t.angIncr = increment;
        t.angWiggle = wiggle;
        t.angRelative = relative;
    });
}

void ParticleType_Gravity(int id, float amount, float direction)
{
    WithType(id, [&](RParticleType& t) {
        t.gravAmount = amount;
        t.gravDir = direction;
    });
}

void ParticleType_Color1(int id, uint32_t colour)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 0;
        t.colour[0] = colour;
    });
}

void ParticleType_Color2(int id, uint32_t c1, uint32_t c2)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 1;
        t.colour[0] = c1;
        t.colour[1] = c2;
    });
}

void ParticleType_Color3(int id, uint32_t c1, uint32_t c2, uint32_t c3)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 2;
        t.colour[0] = c1;
        t.colour[1] = c2;
        t.colour[2] = c3;
    });
}

// Stores only the two ends; the blend between them is drawn at random once the particle's colour
// is first computed.
void ParticleType_Color_Mix(int id, uint32_t c1, uint32_t c2)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 5;
        t.colour[0] = c1;
        t.colour[1] = c2;
    });
}

void ParticleType_Color_RGB(int id, int rmin, int rmax, int gmin, int gmax, int bmin, int bmax)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 3;
        const int words[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
        // A negative bound keeps its bits through the cast, and Compute_Color casts it back: -20
        // is stored as 0xFFFFFFEC and read as -20 again.
        for (int i = 0; i < 6; ++i) t.colour[i] = static_cast<uint32_t>(words[i]);
    });
}

void ParticleType_Color_HSV(int id, int hmin, int hmax, int smin, int smax, int vmin, int vmax)
{
    WithType(id, [&](RParticleType& t) {
        t.colourMode = 4;
        const int words[6] = {hmin, hmax, smin, smax, vmin, vmax};
        for (int i = 0; i < 6; ++i) t.colour[i] = static_cast<uint32_t>(words[i]);
    });
}

void ParticleType_Alpha1(int id, float alpha) { ParticleType_Alpha3(id, alpha, alpha, alpha); }

// The middle value is the mean of the ends, so 1.0 and 0.5 give 0.75.
void ParticleType_Alpha2(int id, float a1, float a2) { ParticleType_Alpha3(id, a1, (a1 + a2) * 0.5f, a2); }

void ParticleType_Alpha3(int id, float a1, float a2, float a3)
{
    WithType(id, [&](RParticleType& t) {
        t.alphaStart = a1;
        t.alphaMiddle = a2;
        t.alphaEnd = a3;
    });
}

void ParticleType_Blend(int id, bool additive)
{
    WithType(id, [&](RParticleType& t) { t.additive = additive; });
}

void CreateParticle(float x, float y, int type, RParticle* p)
{
    const RParticleType* t = ParticleType_Data(type);
    // With no such type the particle is left entirely untouched, its alive field included.
    if (t == nullptr || p == nullptr) return;
    p->alive = 1;
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    // The order of the random draws is fixed: speed, direction,
    // orientation, life, colour, size, start frame, random value.
    p->speed = Range(t->speedMin, t->speedMax);
    p->direction = Range(t->dirMin, t->dirMax);
    p->orientation = Range(t->angMin, t->angMax);
    // A life drawn at the top of the range rounds, as a float, to 2^31,
    // one past the largest life: it is kept to the largest.
    const float life = Range(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax));
    // The cast drops the fraction, so 15.5 becomes 15. The test comes first because converting
    // 2^31 to int32_t is undefined.
    p->life = life >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(life);
    p->age = 0;
    // Needs type, age and life already set: the type is looked up by id, and age 0 selects the
    // birth colour.
    Compute_Color(p);
    p->alpha = t->alphaStart;
    p->size = Range(t->sizeMin, t->sizeMax);
    p->startFrame = t->randomFrame ? QXRandom(10000) : 0;
    p->random = QXRandom(100000);
}

// A particle whose type is gone keeps the colour it has.
void Compute_Color(RParticle* p)
{
    if (const RParticleType* t = ParticleType_Data(p->type)) Compute_Color(p, t);
}

// Modes 0, 3, 4 and 5 get their colour at birth and keep it, as only modes 1 and 2 go on past the
// early return. In modes 3 to 5 a call at age 0 may draw random numbers, so repeating it can
// change the colour.
void Compute_Color(RParticle* p, const RParticleType* t)
{
    auto channel = [](uint32_t lo, uint32_t hi) {
        return static_cast<int>(Range(static_cast<float>(static_cast<int32_t>(lo)), static_cast<float>(static_cast<int32_t>(hi))));
    };
    // The life test also keeps the divisions below from dividing by zero.
    if (p->age < 1 || p->life < 1) {
        switch (t->colourMode) {
            case 0:
            case 1:
            case 2:
                p->colour = t->colour[0];
                break;
            case 3: {
                const int r = channel(t->colour[0], t->colour[1]);
                const int g = channel(t->colour[2], t->colour[3]);
                const int b = channel(t->colour[4], t->colour[5]);
                p->colour = Color_RGBToColor(Color_RGB(r, g, b));
                break;
            }
            case 4: {
                const int h = channel(t->colour[0], t->colour[1]);
                const int s = channel(t->colour[2], t->colour[3]);
                const int v = channel(t->colour[4], t->colour[5]);
                p->colour = Color_HSVToColor(Color_HSV(h, s, v));
                break;
            }
            case 5:
                p->colour = Color_Merge(t->colour[0], t->colour[1], static_cast<float>(fQXRandom(1.0)));
                break;
            default:
                break;
        }
        return;
    }
    const float life = static_cast<float>(p->life);
    const float age = static_cast<float>(p->age);
    if (t->colourMode == 1) {
        // Age 25 of life 100 blends by 0.25; the cap holds the amount at 1 if age passes life.
        p->colour = Color_Merge(t->colour[0], t->colour[1], std::min(age / life, 1.0f));
    } else if (t->colourMode == 2) {
        // Runs from 0 to 2, one unit for each pair of colours. With life 100, age 25 gives 0.5
        // within the first pair, and age 75 gives 1.5, which is 0.5 within the second.
        const float u = std::min(2.0f * age / life, 2.0f);
        p->colour = u >= 1.0f ? Color_Merge(t->colour[1], t->colour[2], u - 1.0f)
                              : Color_Merge(t->colour[0], t->colour[1], u);
    }
}

void Part_FreeTextures()
{
    // Taken by reference so that the null lands in the table, which makes a second call harmless.
    for (Texture*& texture : g_ParticleTextures) {
        if (texture != nullptr) Graphics::FreeTexture(texture);
        texture = nullptr;
    }
    // Only an alias of slot 14, already freed in the loop, so it is cleared and not freed again.
    g_pFlatTexture = nullptr;
}

void Part_CreateTextures()
{
    // Must come before s_flatData is refilled, because an earlier flat texture still points at
    // those bytes. It also leaves null in the slot of any shape whose data is absent below.
    Part_FreeTextures();
    for (int shape = 0; shape < 14; ++shape) {
        const auto* data = static_cast<const uint8_t*>(RomDisk::Load(shape + 1));
        const int size = RomDisk::Size(shape + 1);
        if (data == nullptr || size <= 0) continue;
        g_ParticleTextures[shape] =
            Graphics::CreateTextureFromFile(data, static_cast<uint32_t>(size), nullptr, 0, true);
    }
    // "RAW ", width 64, height 64, format 0, then 64 x 64 white pixels.
    s_flatData.assign(16 + 64 * 64 * 4, 0xFF);
    // The tag and these three words fill the first 16 bytes, overwriting the 0xFF fill; the
    // remaining 16,384 bytes stay as the pixels.
    const uint32_t header[3] = {64, 64, 0};
    std::memcpy(s_flatData.data(), "RAW ", 4);
    std::memcpy(s_flatData.data() + 4, header, sizeof(header));
    g_ParticleTextures[14] = Graphics::CreateTextureFromFile(s_flatData.data(),
                                                             static_cast<uint32_t>(s_flatData.size()), nullptr, 0, true);
    g_pFlatTexture = g_ParticleTextures[14];
}

// Independent of the textures: it fills only the image table and can be repeated to look the names
// up afresh.
void Part_SetupEmbeddedImages()
{
    for (int shape = 0; shape < 14; ++shape) g_ParticleImages[shape] = EmbeddedImage_Find(kShapeNames[shape], true);
}
