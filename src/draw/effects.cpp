// The built-in effects: twelve ready-made particle set-ups (explosion, ring,
// ellipse, firework, smoke, smoke up, star, spark, flare, cloud, rain,
// snow) in three sizes, made in one of two shared systems, below or above
// the instances. Speeds and lives are scaled so an effect looks the same in
// time whatever the frame rate.
#include <cmath>

#include "draw/particles.h"
#include "room/room.h"
#include "config/frame_clock.h"
#include "value/game_format.h"
#include "value/random.h"

// Ids of the two shared systems. They start at -1 and are filled by Eff_Check_Systems, which
// replaces an id whose system no longer exists.
int ps_below = -1;
int ps_above = -1;

namespace {

// Two types per size: the flying sparks at 2 * size and the centre puff at 2 * size + 1, so the
// large explosion uses entries 4 and 5.
int pt_explosion[6] = {};
// These tables hold particle type ids, not settings. The ids are stored once by Eff_Create_Types,
// while each effect function writes the settings again on every call.
int pt_ring[3] = {}, pt_ellipse[3] = {}, pt_firework[3] = {}, pt_smoke[3] = {}, pt_smokeup[3] = {};
int pt_star[3] = {}, pt_spark[3] = {}, pt_flare[3] = {}, pt_cloud[3] = {};
int pt_rain[1] = {}, pt_snow[1] = {};

// 0 small, 2 large, anything else medium.
int SizeIndex(int size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

// Rounds to the nearest whole step; in the default rounding mode ties go to the even number, so
// 12.5 becomes 12.
int Lr(double v) { return static_cast<int>(std::lrint(v)); }

void Life(int type, int min, int max) { ParticleType_Life(type, min, max); }

// The settings are written anew on each call because Speed_Factor can change between calls. The
// sparks and the centre need separate types, since they differ in growth, life and motion.
void Explosion(int ps, float x, float y, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    // Speeds are multiplied by f and lives by its inverse. With f = 0.5 a medium spark moves 2
    // instead of 4 per step and lives 24 to 34 steps instead of 12 to 17, covering a similar
    // distance.
    const double g = 1.0 / f;
    const int s = SizeIndex(size);
    static constexpr float kSize[3] = {0.1f, 0.3f, 0.4f};
    static constexpr float kSparkGrow[3] = {0.05f, 0.1f, 0.2f};
    static constexpr float kSpeed[3] = {2.0f, 4.0f, 7.0f};
    static constexpr float kSpeedIncr[3] = {-0.1f, -0.18f, -0.2f};
    static constexpr int kLifeMin[3] = {10, 12, 15};
    static constexpr int kLifeMax[3] = {15, 17, 20};
    static constexpr float kCentreGrow[3] = {0.1f, 0.2f, 0.4f};
    static constexpr int kCentreLife[3] = {15, 17, 20};
    const int spark = pt_explosion[2 * s];
    ParticleType_Shape(spark, 10);
    ParticleType_Size(spark, kSize[s], kSize[s], kSparkGrow[s] * f, 0.0f);
    ParticleType_Orientation(spark, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Direction(spark, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Speed(spark, kSpeed[s] * f, kSpeed[s] * f, kSpeedIncr[s] * f, 0.0f);
    ParticleType_Alpha2(spark, 0.6f, 0.0f);
    Life(spark, Lr(kLifeMin[s] * g), Lr(kLifeMax[s] * g));
    ParticleSystem_Particles_Create_Color(ps, x, y, spark, colour, 20);

    // The centre is a single particle in colour 0 (black) that ignores the caller's colour. It
    // gets no speed or direction here, and equal minimum and maximum lives fix how long it lasts.
    const int centre = pt_explosion[2 * s + 1];
    ParticleType_Shape(centre, 10);
    ParticleType_Size(centre, kSize[s], kSize[s], kCentreGrow[s] * f, 0.0f);
    ParticleType_Orientation(centre, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Alpha2(centre, 0.8f, 0.0f);
    Life(centre, Lr(kCentreLife[s] * g), Lr(kCentreLife[s] * g));
    ParticleSystem_Particles_Create_Color(ps, x, y, centre, 0, 1);
}

// Ring and ellipse share this code: one particle that starts at size 0, grows and fades out.
// Taking the tables as references to arrays of three lets the compiler reject a table of another
// length.
void RingLike(const int (&types)[3], const float (&grow)[3], bool ellipse, int ps, float x, float y, int size,
              uint32_t colour)
{
    const float f = Speed_Factor();
    const double g = 1.0 / f;
    const int s = SizeIndex(size);
    static constexpr int kLifeMin[3] = {10, 13, 18};
    static constexpr int kLifeMax[3] = {12, 15, 20};
    const int t = types[s];
    ParticleType_Shape(t, 6);
    ParticleType_Alpha2(t, 1.0f, 0.0f);
    // Growth per step shrinks by the factor by which life grows, so the final size holds. A medium
    // ring reaches 0.25 * 15 = 3.75 at f = 1, and 0.125 * 30 = 3.75 at f = 0.5.
    ParticleType_Size(t, 0.0f, 0.0f, grow[s] * f, 0.0f);
    // Halves the height. Ellipses have types of their own, so this scale does not reach the rings.
    if (ellipse) ParticleType_Scale(t, 1.0f, 0.5f);
    Life(t, Lr(kLifeMin[s] * g), Lr(kLifeMax[s] * g));
    ParticleSystem_Particles_Create_Color(ps, x, y, t, colour, 1);
}

void Firework(int ps, float x, float y, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    const double g = 1.0 / f;
    const int s = SizeIndex(size);
    static constexpr float kSpeedMax[3] = {3.0f, 6.0f, 8.0f};
    static constexpr int kLifeMin[3] = {15, 20, 30};
    static constexpr int kLifeMax[3] = {25, 30, 40};
    static constexpr float kGravity[3] = {0.1f, 0.15f, 0.17f};
    static constexpr int kCount[3] = {75, 150, 250};
    const int t = pt_firework[1];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0.0f, 0.0f);
    // The wide speed range, always starting at 0.5, fills the inside of the burst as well as its
    // edge; size raises only the upper end.
    ParticleType_Speed(t, 0.5f * f, kSpeedMax[s] * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 0.0f, 360.0f, 0.0f, 0.0f);
    ParticleType_Alpha2(t, 1.0f, 0.4f);
    Life(t, Lr(kLifeMin[s] * g), Lr(kLifeMax[s] * g));
    // Direction 270 points down, so the sparks fall as they fly apart.
    ParticleType_Gravity(t, kGravity[s] * f, 270.0f);
    ParticleSystem_Particles_Create_Color(ps, x, y, t, colour, kCount[s]);
}

void Smoke(bool up, int ps, float x, float y, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    const int s = SizeIndex(size);
    static constexpr float kSizeMin[3] = {0.2f, 0.4f, 0.4f};
    static constexpr float kSizeMax[3] = {0.4f, 0.7f, 1.0f};
    static constexpr int kLife[3] = {25, 30, 50};
    static constexpr int kCount[3] = {6, 11, 16};
    static constexpr int kSpread[3] = {10, 30, 60};
    static constexpr float kUpMin[3] = {3.0f, 5.0f, 6.0f};
    static constexpr float kUpMax[3] = {4.0f, 6.0f, 7.0f};
    // Rising smoke uses its own types, because the speed and direction set below would otherwise
    // carry over to plain smoke.
    const int t = up ? pt_smokeup[s] : pt_smoke[s];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, kSizeMin[s], kSizeMax[s], -0.01f * f, 0.0f);
    ParticleType_Alpha2(t, 0.4f, 0.0f);
    // Dividing by f is the same scaling as the factor g elsewhere: 25 steps become 50 at f = 0.5.
    Life(t, Lr(kLife[s] / f), Lr(kLife[s] / f));
    if (up) {
        ParticleType_Speed(t, kUpMin[s] * f, kUpMax[s] * f, 0.0f, 0.0f);
        ParticleType_Direction(t, 90.0f, 90.0f, 0.0f, 0.0f);
    }
    const int spread = kSpread[s];
    // Particles are created one at a time so that each gets its own random place. Subtracting half
    // the spread centres the square on x, y: a spread of 30 starts 15 to the left and 15 above.
    for (int i = 0; i < kCount[s]; ++i) {
        const float px = x - static_cast<float>(spread / 2) + static_cast<float>(QXRandom(spread));
        const float py = y - static_cast<float>(spread / 2) + static_cast<float>(QXRandom(spread));
        ParticleSystem_Particles_Create_Color(ps, px, py, t, colour, 1);
    }
}

// Star, spark and flare: one shrinking particle of the shape.
void Single(const int (&types)[3], int shape, bool star, int ps, float x, float y, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    const int s = SizeIndex(size);
    static constexpr float kSize[3] = {0.4f, 0.75f, 1.2f};
    // Matched to kSize and kLife so that the particle reaches size 0 as it dies: 0.4 - 0.02 * 20,
    // 0.75 - 0.03 * 25 and 1.2 - 0.04 * 30 all give 0. Change the three tables together.
    static constexpr float kShrink[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr int kLife[3] = {20, 25, 30};
    const int t = types[s];
    ParticleType_Shape(t, shape);
    // The star's size range is written the wrong way round (max 0.3), so
    // every small star starts at its minimum, 0.4.
    ParticleType_Size(t, kSize[s], star && s == 0 ? 0.3f : kSize[s], kShrink[s] * f, 0.0f);
    // Start angles cover the full circle, so repeated effects do not look identical.
    ParticleType_Orientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
    Life(t, Lr(kLife[s] / f), Lr(kLife[s] / f));
    ParticleSystem_Particles_Create_Color(ps, x, y, t, colour, 1);
}

void Cloud(int ps, float x, float y, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    const int s = SizeIndex(size);
    static constexpr float kSize[3] = {2.0f, 4.0f, 8.0f};
    const int t = pt_cloud[s];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, kSize[s], kSize[s], 0.0f, 0.0f);
    ParticleType_Scale(t, 1.0f, 0.5f);
    // Three alpha stages let the cloud fade in from nothing to 0.3 and out again instead of
    // popping into view.
    ParticleType_Alpha3(t, 0.0f, 0.3f, 0.0f);
    Life(t, Lr(100.0 / f), Lr(100.0 / f));
    ParticleSystem_Particles_Create_Color(ps, x, y, t, colour, 1);
}

// Without a current room the size counts as 0, which also makes the lives computed in Rain and
// Snow 0.
float RoomWidth() { return Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 0.0f; }
float RoomHeight() { return Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 0.0f; }

// Places its drops by the room size instead of a caller's position; the size argument changes only
// how many drops one call adds.
void Rain(int ps, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    static constexpr int kCount[3] = {2, 5, 9};
    const int t = pt_rain[0];
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0.0f, 0.0f);
    ParticleType_Orientation(t, 0.0f, 0.0f, 0.0f, 0.0f, true);
    ParticleType_Speed(t, 7.0f * f, 7.0f * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 260.0f, 260.0f, 0.0f, 0.0f);
    ParticleType_Alpha1(t, 0.4f);
    // Long enough to cross the room: a height of 480 gives 96 steps at f = 1, and 7 per step
    // covers 672. The factor f cancels out between speed and life.
    const int life = Lr(RoomHeight() * 0.2 / f);
    Life(t, life, life);
    for (int i = 0; i < kCount[SizeIndex(size)]; ++i) {
        // Direction 260 drifts slightly to the left, so drops also start up to a fifth of the room
        // width beyond the right edge to cover that side.
        const float px = RoomWidth() * 1.2f * static_cast<float>(fQXRandom(1.0));
        // Starts between 30 and 10 above the top edge, so drops enter the view already falling.
        const float py = static_cast<float>(fQXRandom(20.0)) - 30.0f;
        ParticleSystem_Particles_Create_Color(ps, px, py, t, colour, 1);
    }
}

void Snow(int ps, int size, uint32_t colour)
{
    const float f = Speed_Factor();
    static constexpr int kCount[3] = {1, 3, 7};
    const int t = pt_snow[0];
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0.0f, 0.0f);
    ParticleType_Alpha1(t, 0.6f);
    ParticleType_Orientation(t, 0.0f, 360.0f, 0.0f, 0.0f, false);
    ParticleType_Speed(t, 2.5f * f, 3.0f * f, 0.0f, 0.0f);
    ParticleType_Direction(t, 240.0f, 300.0f, 0.0f, 20.0f);
    // Snow is slower than rain and needs a longer life: a height of 480 gives 240 steps at f = 1,
    // and 2.5 to 3 per step covers 600 to 720 along the path.
    const int life = Lr(RoomHeight() * 0.5 / f);
    Life(t, life, life);
    for (int i = 0; i < kCount[SizeIndex(size)]; ++i) {
        // Flakes drift both ways (240 to 300 degrees), so the range extends past both edges: a
        // width of 640 gives -60 to 708.
        const float px = RoomWidth() * 1.2f * static_cast<float>(fQXRandom(1.0)) - 60.0f;
        const float py = static_cast<float>(fQXRandom(20.0)) - 30.0f;
        ParticleSystem_Particles_Create_Color(ps, px, py, t, colour, 1);
    }
}

// The array length is deduced from the argument, so the one-, three- and six-entry tables all fill
// completely without a separate count.
template <size_t N>
void CreateInto(int (&types)[N])
{
    for (int& type : types) type = ParticleType_Create();
}

}  // namespace

// Gives the scale for motion per step relative to 30 steps a second. The result is 1 unless both
// the set speed and the measured Fps are at least 31, which also keeps zero out of the divisions.
float Speed_Factor()
{
    int s = 0;
    if (g_isOrvex)
        s = static_cast<int>(g_GameTimer.GetFPS());
    else if (Run_Room != nullptr)
        s = Run_Room->m_Speed;
    if (s >= 31 && Fps >= 31) {
        const float fps = static_cast<float>(Fps);
        // When the set speed is at least 1.2 times the measured rate, the game is lagging and the
        // measured rate counts: 60 set with 40 measured gives 30 / 40 = 0.75. With 60 measured,
        // the set speed gives 30 / 60 = 0.5.
        return static_cast<float>(s) / fps >= 1.2f ? 30.0f / fps : 30.0f / static_cast<float>(s);
    }
    return 1.0f;
}

// Running this again would overwrite the stored ids with new types, so Eff_Check_Systems calls it
// only while types_created is false.
void Eff_Create_Types()
{
    types_created = true;
    CreateInto(pt_explosion);
    CreateInto(pt_ring);
    CreateInto(pt_ellipse);
    CreateInto(pt_firework);
    CreateInto(pt_smoke);
    CreateInto(pt_smokeup);
    CreateInto(pt_star);
    CreateInto(pt_spark);
    CreateInto(pt_flare);
    CreateInto(pt_cloud);
    CreateInto(pt_rain);
    CreateInto(pt_snow);
}

// Runs before each effect. The two systems are checked separately, so losing one does not replace
// the other, and the types are kept when a system is made again.
void Eff_Check_Systems()
{
    if (!ParticleSystem_Exists(ps_below)) {
        ps_below = ParticleSystem_Create(-1, true);
        // A larger depth is drawn earlier, which puts this system behind the instances; the other
        // one gets a negative depth to lie in front.
        ParticleSystem_Depth(ps_below, g_isOrvex ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(ps_above)) {
        ps_above = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(ps_above, g_isOrvex ? -15000.0f : -100000.0f);
    }
    if (!types_created) Eff_Create_Types();
}

// The checks come first because the system ids and type tables are valid only after them. Kinds
// run from 0 to 11; another kind creates no particles, though the systems and types may still be
// made. Rain and snow take no position.
void Effect_Create(bool below, int kind, float x, float y, int size, uint32_t colour)
{
    Eff_Check_Systems();
    const int ps = below ? ps_below : ps_above;
    static constexpr float kRingGrow[3] = {0.15f, 0.25f, 0.4f};
    static constexpr float kEllipseGrow[3] = {0.2f, 0.35f, 0.6f};
    switch (kind) {
        case 0: Explosion(ps, x, y, size, colour); break;
        case 1: RingLike(pt_ring, kRingGrow, false, ps, x, y, size, colour); break;
        case 2: RingLike(pt_ellipse, kEllipseGrow, true, ps, x, y, size, colour); break;
        case 3: Firework(ps, x, y, size, colour); break;
        case 4: Smoke(false, ps, x, y, size, colour); break;
        case 5: Smoke(true, ps, x, y, size, colour); break;
        case 6: Single(pt_star, 4, true, ps, x, y, size, colour); break;
        case 7: Single(pt_spark, 9, false, ps, x, y, size, colour); break;
        case 8: Single(pt_flare, 8, false, ps, x, y, size, colour); break;
        case 9: Cloud(ps, x, y, size, colour); break;
        case 10: Rain(ps, size, colour); break;
        case 11: Snow(ps, size, colour); break;
        default: break;
    }
}

// The system ids and type tables are left untouched, so a later Effect_Create can go on using
// them.
void Effect_Clear()
{
    ParticleSystem_Particles_Clear(ps_below);
    ParticleSystem_Particles_Clear(ps_above);
}
