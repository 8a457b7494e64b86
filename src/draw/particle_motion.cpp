// The particle step over arrays. Built with -fno-math-errno and
// -fno-trapping-math (see CMakeLists.txt) so that the square root is the
// processor's and the choices need no branches: the loops vectorise. Every
// choice below computes both sides on every lane and picks one.
#include "draw/particle_motion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295779513f;

// A quarter turn in three parts: q * kQuarter1 and q * kQuarter2 are exact
// for |q| < 8192, so the reduction keeps 43 bits of the quarter turn.
constexpr float kQuarter1 = 1.5703125f;
constexpr float kQuarter2 = 4.837512969970703125e-4f;
constexpr float kQuarter3 = 7.54978995489188216e-8f;
constexpr float kLargestReduced = 8192.0f;
// Adding and taking away 1.5 * 2^23 rounds a float below 2^22 to an
// integer, halves to even, as lrintf does.
constexpr float kRoundMagic = 12582912.0f;

// Near-minimax polynomials (Chebyshev interpolation) on |r| <= pi / 4:
// sin r = r + r^3 (s1 + s2 r^2 + s3 r^4), cos r = 1 + c1 r^2 + ... + c4 r^8,
// both within 3e-9.
constexpr float kSin1 = -0.16666650674f, kSin2 = 0.0083320357856f, kSin3 = -0.000195039042508f;
constexpr float kCos1 = -0.499999996149f, kCos2 = 0.0416666166925f, kCos3 = -0.00138866179996f,
                kCos4 = 2.43798312512e-05f;
// atan u = u (a0 + a1 u^2 + ... + a4 u^8) on |u| <= tan(pi / 8), within 7e-9.
constexpr float kAtan0 = 0.999999981265f, kAtan1 = -0.333327857719f, kAtan2 = 0.199740824155f,
                kAtan3 = -0.138484902123f, kAtan4 = 0.0797629180679f;
constexpr float kTanEighth = 0.41421356237f;
constexpr float kQuarterPi = 0.78539816339744830962f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;

#define PARTICLE_INLINE [[gnu::always_inline]] inline

// The cosine and sine of a in radians, |a| <= kLargestReduced. A lane past
// that range, or not a number, gives a wrong value and no fault; its caller
// takes the C library's instead.
PARTICLE_INLINE void SinCosLane(float a, float& cosine, float& sine)
{
    // The nearest quarter turn q, then r = a - q pi/2 in |r| <= pi/4.
    const float q = (a * 0.63661977236758134308f + kRoundMagic) - kRoundMagic;
    const int k = static_cast<int>(std::fabs(q) < 1048576.0f ? q : 0.0f);
    const float r = ((a - q * kQuarter1) - q * kQuarter2) - q * kQuarter3;
    const float z = r * r;
    const float s = r + r * z * (kSin1 + z * (kSin2 + z * kSin3));
    const float c = 1.0f + z * (kCos1 + z * (kCos2 + z * (kCos3 + z * kCos4)));
    // sin(r + k pi/2) and cos(r + k pi/2) by the quarter k mod 4.
    const bool odd = (k & 1) != 0;
    sine = (odd ? c : s) * (1.0f - static_cast<float>(k & 2));
    cosine = (odd ? s : c) * (1.0f - static_cast<float>((k + 1) & 2));
}

// Cosines and sines of n angles in radians; angles beyond +-8192 (where
// the reduction would lose bits) go to the C library.
PARTICLE_INLINE void SinCos(const float* __restrict radians, float* __restrict cosines, float* __restrict sines, int n)
{
    int large = 0;
    for (int k = 0; k < n; ++k) {
        large |= static_cast<int>(std::fabs(radians[k]) > kLargestReduced);
        SinCosLane(radians[k], cosines[k], sines[k]);
    }
    if (large == 0) return;
    for (int k = 0; k < n; ++k) {
        if (!(std::fabs(radians[k]) > kLargestReduced)) continue;
        cosines[k] = std::cos(radians[k]);
        sines[k] = std::sin(radians[k]);
    }
}

// The direction of (vx, vy) in degrees 0 <= d < 360, counter-clockwise with
// y pointing down; a vector with vx == 0 points at 270 when vy > 0, else at
// 90; a direction that would be -0 is +0.
PARTICLE_INLINE float DirectionLane(float vx, float vy)
{
    const float ax = std::fabs(vx);
    const float ay = std::fabs(vy);
    // atan2(vy, vx) from the arctangent of the ratio t = num / den in
    // 0 .. 1, brought into |u| <= tan(pi/8) by atan t = pi/4 + atan u,
    // u = (t - 1) / (t + 1) = (num - den) / (num + den): one division
    // either way. Where vx == 0 the ratio may be 0 / 0, and that lane's
    // result is not used.
    const bool steep = ay > ax;
    const float num = steep ? ax : ay;
    const float den = steep ? ay : ax;
    const bool far = num > kTanEighth * den;
    const float u = (far ? num - den : num) / (far ? num + den : den);
    const float z = u * u;
    float a = u * (kAtan0 + z * (kAtan1 + z * (kAtan2 + z * (kAtan3 + z * kAtan4)))) + (far ? kQuarterPi : 0.0f);
    a = steep ? kHalfPi - a : a;
    a = vx < 0.0f ? kPi - a : a;
    a = std::copysign(a, vy);
    // Degrees in 0 .. 360; 360 itself (a small negative angle rounding up)
    // wraps to 0, and adding zero turns -0 into 0.
    float d = -a * kRadToDeg;
    d = d < 0.0f ? d + 360.0f : d;
    d = vx == 0.0f ? (vy > 0.0f ? 270.0f : 90.0f) : d;
    return d >= 360.0f ? d - 360.0f : d + 0.0f;
}

// The wiggles' triangle wave, -1 .. 1, at phase m of a period of n steps
// (0 <= m < n): ParticleWiggle's, by a product rather than a division
// (within a unit in the last place).
PARTICLE_INLINE float WaveAt(int32_t m, int32_t n)
{
    const float t = static_cast<float>(m) * (4.0f / static_cast<float>(n));
    return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

// Whether age + 4 * random fits 32 bits unsigned for every particle, as it
// does for every particle the update made (the age is not negative, the
// random value below 100,000): then the phases need no 64-bit arithmetic.
PARTICLE_INLINE bool PlainPhases(const int32_t* __restrict age, const int32_t* __restrict random, int n)
{
    int odd = 0;
    for (int k = 0; k < n; ++k)
        odd |= static_cast<int>(age[k] < 0) | static_cast<int>(static_cast<uint32_t>(random[k]) >= (1u << 29));
    return odd == 0;
}

// The wave of period N at phase age + R * random, for n particles.
template <int32_t N, int32_t R>
PARTICLE_INLINE void Wave(const int32_t* __restrict age, const int32_t* __restrict random, bool plain,
                          float* __restrict wave, int n)
{
    if (plain) {
        for (int k = 0; k < n; ++k) {
            const uint32_t phase = (static_cast<uint32_t>(age[k]) + static_cast<uint32_t>(R) * static_cast<uint32_t>(random[k])) %
                                   static_cast<uint32_t>(N);
            wave[k] = WaveAt(static_cast<int32_t>(phase), N);
        }
        return;
    }
    for (int k = 0; k < n; ++k) {
        int64_t phase = (int64_t{age[k]} + int64_t{R} * int64_t{random[k]}) % N;
        if (phase < 0) phase += N;
        wave[k] = WaveAt(static_cast<int32_t>(phase), N);
    }
}

// One channel of Color_Merge: to * f + from * (1 - f), rounded to nearest.
// The value stays within 0 .. 255.
PARTICLE_INLINE uint32_t MixChannel(float from, float to, float f, float rest, int shift)
{
    const float mixed = to * f + from * rest;
    return (static_cast<uint32_t>(static_cast<int32_t>((mixed + kRoundMagic) - kRoundMagic)) & 0xFFu) << shift;
}

// The move by `step` along (hcos, -hsin). The arrays as arguments tell the
// compiler they do not overlap, whichever arrays the caller picked.
PARTICLE_INLINE void Advance(float* __restrict x, float* __restrict y, float* __restrict xprevious,
                             float* __restrict yprevious, const float* __restrict step, const float* __restrict hcos,
                             const float* __restrict hsin, int n)
{
    for (int k = 0; k < n; ++k) {
        const float x0 = x[k];
        const float y0 = y[k];
        xprevious[k] = x0;
        yprevious[k] = y0;
        x[k] = x0 + step[k] * hcos[k];
        y[k] = y0 - step[k] * hsin[k];
    }
}

}  // namespace

// g++ also builds the step for AVX2 (eight lanes) and picks at load time;
// the same operations in the same order give the same values either way
// (no fused multiply-adds in either). Not under ThreadSanitizer: the loader
// runs the pick before the sanitizer's runtime is up, and the program dies
// at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PARTICLE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define PARTICLE_LANES
#endif

PARTICLE_LANES void ParticleStepRun(const ParticleStepType& t, const ParticleColumns& c, int first, int n)
{
    const int32_t* __restrict age = c.age + first;
    const int32_t* __restrict life = c.life + first;
    const int32_t* __restrict random = c.random + first;
    float* __restrict x = c.x + first;
    float* __restrict y = c.y + first;
    float* __restrict xprevious = c.xprevious + first;
    float* __restrict yprevious = c.yprevious + first;
    float* __restrict speed = c.speed + first;
    float* __restrict direction = c.direction + first;
    float* __restrict dirCos = c.dirCos + first;
    float* __restrict dirSin = c.dirSin + first;
    float* __restrict orientation = c.orientation + first;
    float* __restrict size = c.size + first;
    float* __restrict alpha = c.alpha + first;
    uint32_t* __restrict colour = c.colour + first;

    const float speedIncr = t.speedIncr, angIncr = t.angIncr, sizeIncr = t.sizeIncr;
    for (int k = 0; k < n; ++k) {
        speed[k] = std::max(speed[k] + speedIncr, 0.0f);
        orientation[k] += angIncr;
        size[k] = std::max(size[k] + sizeIncr, 0.0f);
    }

    // Twice the part of the life gone, shared by the colour and the alpha:
    // halving it gives exactly age / life.
    float lived[kParticleRun];
    for (int k = 0; k < n; ++k) lived[k] = 2.0f * static_cast<float>(age[k]) / static_cast<float>(life[k]);
    const float a0 = t.alphaStart, a1 = t.alphaMiddle, a2 = t.alphaEnd;
    for (int k = 0; k < n; ++k) {
        const float u = lived[k];
        alpha[k] = u < 1.0f ? (1.0f - u) * a0 + u * a1 : (2.0f - u) * a1 + (u - 1.0f) * a2;
    }
    const float(&s)[3][3] = t.stop;
    if (t.colourMode == 1) {
        for (int k = 0; k < n; ++k) {
            const float f = std::min(lived[k] * 0.5f, 1.0f);
            const float rest = 1.0f - f;
            colour[k] = MixChannel(s[0][0], s[1][0], f, rest, 0) | MixChannel(s[0][1], s[1][1], f, rest, 8) |
                        MixChannel(s[0][2], s[1][2], f, rest, 16);
        }
    } else if (t.colourMode == 2) {
        // Held in locals: picking between values in memory is a branch.
        const float r0 = s[0][0], g0 = s[0][1], b0 = s[0][2];
        const float r1 = s[1][0], g1 = s[1][1], b1 = s[1][2];
        const float r2 = s[2][0], g2 = s[2][1], b2 = s[2][2];
        for (int k = 0; k < n; ++k) {
            // The first half of the life blends the first two stops, the
            // second half the last two.
            const float u = std::min(lived[k], 2.0f);
            const bool late = u >= 1.0f;
            const float f = late ? u - 1.0f : u;
            const float rest = 1.0f - f;
            colour[k] = MixChannel(late ? r1 : r0, late ? r2 : r1, f, rest, 0) |
                        MixChannel(late ? g1 : g0, late ? g2 : g1, f, rest, 8) |
                        MixChannel(late ? b1 : b0, late ? b2 : b1, f, rest, 16);
        }
    }

    // The direction: its cosine and sine change only with it.
    float radians[kParticleRun];
    if (t.dirIncr != 0.0f) {
        const float dirIncr = t.dirIncr;
        for (int k = 0; k < n; ++k) {
            direction[k] += dirIncr;
            radians[k] = direction[k] * kDegToRad;
        }
        SinCos(radians, dirCos, dirSin, n);
    }
    // Gravity adds its vector to the velocity, which gives the particle its
    // new speed and direction; the direction's cosine and sine are the
    // velocity's over its length (at rest, 90 degrees: straight up).
    if (t.gravity) {
        const float gx = t.gravX, gy = t.gravY;
        for (int k = 0; k < n; ++k) {
            const float vx = speed[k] * dirCos[k] + gx;
            const float vy = -speed[k] * dirSin[k] - gy;
            const float length = std::sqrt(vx * vx + vy * vy);
            direction[k] = DirectionLane(vx, vy);
            speed[k] = length;
            const bool moving = length > 0.0f;
            const float inverse = 1.0f / length;
            dirCos[k] = moving ? vx * inverse : 0.0f;
            dirSin[k] = moving ? -vy * inverse : 1.0f;
        }
    }

    // The step: speed and direction with their wiggles. Without a direction
    // wiggle the heading is the direction, whose cosine and sine are known.
    const bool wiggles = t.speedWiggle != 0.0f || t.dirWiggle != 0.0f;
    const bool plain = wiggles && PlainPhases(age, random, n);
    float wave[kParticleRun];
    float headCos[kParticleRun], headSin[kParticleRun];
    const float* hcos = dirCos;
    const float* hsin = dirSin;
    if (t.dirWiggle != 0.0f) {
        Wave<24, 3>(age, random, plain, wave, n);
        const float dirWiggle = t.dirWiggle;
        for (int k = 0; k < n; ++k) radians[k] = (direction[k] + dirWiggle * wave[k]) * kDegToRad;
        SinCos(radians, headCos, headSin, n);
        hcos = headCos;
        hsin = headSin;
    }
    float length[kParticleRun];
    const float* step = speed;
    if (t.speedWiggle != 0.0f) {
        Wave<20, 4>(age, random, plain, wave, n);
        const float speedWiggle = t.speedWiggle;
        for (int k = 0; k < n; ++k) length[k] = speed[k] + speedWiggle * wave[k];
        step = length;
    }
    Advance(x, y, xprevious, yprevious, step, hcos, hsin, n);
}

void ParticleHeading(float degrees, float* cosine, float* sine)
{
    const float a = degrees * kDegToRad;
    if (std::fabs(a) > kLargestReduced) {
        *cosine = std::cos(a);
        *sine = std::sin(a);
        return;
    }
    SinCosLane(a, *cosine, *sine);
}
