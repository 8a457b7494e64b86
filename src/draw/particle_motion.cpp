// Vectorisable sine, cosine and arctangent for the particle update. Built
// with -fno-math-errno and -fno-trapping-math (see CMakeLists.txt) so that
// the square root is the processor's and the choices need no branches: the
// loops vectorise.
#include "draw/particle_motion.h"

#include <cmath>

namespace {

constexpr float kDegToRad = 0.017453292f;

// A quarter turn in three parts: q * kQuarter1 and q * kQuarter2 are exact
// for |q| < 8192, so the reduction keeps 43 bits of the quarter turn.
constexpr float kQuarter1 = 1.5703125f;
constexpr float kQuarter2 = 4.837512969970703125e-4f;
constexpr float kQuarter3 = 7.54978995489188216e-8f;
constexpr float kLargestReduced = 8192.0f;
// Adding and taking away 1.5 * 2^23 rounds a float below 2^22 to an integer.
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

}  // namespace

// g++ also builds each loop for AVX2 (eight lanes) and picks at load time;
// the same operations in the same order give the same values either way.
// Not under ThreadSanitizer: the loader runs the pick before the sanitizer's
// runtime is up, and the program dies at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PARTICLE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define PARTICLE_LANES
#endif

PARTICLE_LANES void ParticleSinCos(const float* radians, float* cosines, float* sines, int n)
{
    int large = 0;
    for (int i = 0; i < n; ++i) {
        const float a = radians[i];
        large |= static_cast<int>(std::fabs(a) > kLargestReduced);
        // The nearest quarter turn q, then r = a - q pi/2 in |r| <= pi/4.
        // A lane past the reduction's range, or not a number, converts a
        // zero (its values come from the C library below).
        const float q = (a * 0.63661977236758134308f + kRoundMagic) - kRoundMagic;
        const int k = static_cast<int>(std::fabs(q) < 1048576.0f ? q : 0.0f);
        const float r = ((a - q * kQuarter1) - q * kQuarter2) - q * kQuarter3;
        const float z = r * r;
        const float s = r + r * z * (kSin1 + z * (kSin2 + z * kSin3));
        const float c = 1.0f + z * (kCos1 + z * (kCos2 + z * (kCos3 + z * kCos4)));
        // sin(r + k pi/2) and cos(r + k pi/2) by the quarter k mod 4.
        const bool odd = (k & 1) != 0;
        sines[i] = (odd ? c : s) * (1.0f - static_cast<float>(k & 2));
        cosines[i] = (odd ? s : c) * (1.0f - static_cast<float>((k + 1) & 2));
    }
    if (large == 0) return;
    for (int i = 0; i < n; ++i) {
        if (!(std::fabs(radians[i]) > kLargestReduced)) continue;
        cosines[i] = std::cos(radians[i]);
        sines[i] = std::sin(radians[i]);
    }
}

PARTICLE_LANES void ParticleDirections(const float* x, const float* y, float* degrees, float* lengths, int n)
{
    for (int i = 0; i < n; ++i) {
        const float vx = x[i];
        const float vy = y[i];
        const float ax = std::fabs(vx);
        const float ay = std::fabs(vy);
        // atan2(vy, vx) from the arctangent of the ratio t = num / den in
        // 0 .. 1, brought into |u| <= tan(pi/8) by atan t = pi/4 + atan u,
        // u = (t - 1) / (t + 1) = (num - den) / (num + den): one division
        // either way. Every operation runs on every lane and the choices
        // pick among the results, so the loop has no branches; where vx == 0
        // the ratio may be 0 / 0, and that lane's result is not used.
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
        // Degrees counter-clockwise with y down, in 0 .. 360; 360 itself
        // (a small negative angle rounding up) wraps to 0, and adding zero
        // turns -0 into 0.
        float d = -a / kDegToRad;
        d = d < 0.0f ? d + 360.0f : d;
        d = vx == 0.0f ? (vy > 0.0f ? 270.0f : 90.0f) : d;
        degrees[i] = d >= 360.0f ? d - 360.0f : d + 0.0f;
        lengths[i] = std::sqrt(vx * vx + vy * vy);
    }
}
