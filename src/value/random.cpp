#include "value/random.h"

namespace {

struct RandomState {
    uint32_t words[16];
};

// The seeding rule: s = ((s * 214013 + 2531011) as a signed 32-bit integer,
// shifted right arithmetically by 16) AND 0x7FFFFFFF. The product is formed
// in unsigned arithmetic (no signed overflow); the conversion to int32_t is
// modular and the right shift of a negative value is arithmetic (C++20).
constexpr RandomState SeedState(uint32_t seed)
{
    RandomState st{};
    uint32_t s = seed;
    for (int i = 0; i < 16; ++i) {
        const int32_t t = static_cast<int32_t>(s * 214013u + 2531011u);
        s = static_cast<uint32_t>(t >> 16) & 0x7FFFFFFFu;
        st.words[i] = s;
    }
    return st;
}

// Seeded with 0 before any code runs: constant initialisation, so no other
// translation unit's static initialiser can see an unseeded generator.
constinit RandomState state = SeedState(0);

}  // namespace

constinit uint32_t s_nRandomPoly = kRandomPoly;

constinit uint32_t g_nRandSeed = 0;
constinit uint32_t g_RndIndex = 0;

unsigned InitRandom(unsigned seed)
{
    g_nRandSeed = seed;
    state = SeedState(seed);
    g_RndIndex = 0;
    return seed;
}

uint32_t QXRandom()
{
    uint32_t* const w = state.words;
    const uint32_t i = g_RndIndex & 15u;
    uint32_t a = w[i];
    uint32_t c = w[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = w[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    w[i] = a;
    const uint32_t d = a ^ ((a << 5) & s_nRandomPoly);
    const uint32_t j = (i + 15) & 15;
    g_RndIndex = j;
    a = w[j];
    w[j] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return w[j];
}

int QXRandom(int n)
{
    const uint32_t r = QXRandom();
    // |n| without overflow for INT_MIN.
    const uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (m == 0) return 0;
    return static_cast<int>(r % m);
}

double fQXRandom(double x)
{
    const double f = static_cast<double>(QXRandom()) / 4294967296.0;
    return x == 1.0 ? f : f * x;
}

int iQXRandom()
{
    return static_cast<int>(QXRandom() & 0x7FFFFFFFu);
}

void ChangeToOldPoly(bool old)
{
    s_nRandomPoly = old ? kRandomPolyOld : kRandomPoly;
}
