#pragma once
// Direct entries of the random-number and arithmetic built-ins for compiled
// game code: plain arguments, no function table, the same rules as the
// built-ins (registered by InitRandomMathFunctions, builtins_math.h).
#include <cstdint>

class QXRValue;

// A double in [0, x).
double QXZVL_random(double x);
// A double from the smaller bound up to below the larger one.
double QXZVL_random_range(double a, double b);
// An integer from 0 to n inclusive (n to 0 for negative n); the draw is
// worked in 64 bits.
int QXZVL_irandom(int n);
// An integer from the smaller to the larger bound, both included.
int QXZVL_irandom_range(int a, int b);
double QXZVL_abs(double x);
// -1, 0 or 1 (NaN gives 1).
double QXZVL_sign(double x);
double QXZVL_degtorad(double x);
// Sine and cosine in double precision; a magnitude below 1e-5 (as a
// single-precision constant) gives exactly 0.
double QXZVL_sins(double x);
double QXZVL_cos(double x);
// The smallest / largest / a random one of the n values, copied with its
// kind into result, which is returned. n of 0 or less gives the number 0.
QXRValue& QXZVL_min(QXRValue& result, int n, QXRValue** values);
QXRValue& QXZVL_max(QXRValue& result, int n, QXRValue** values);
QXRValue& QXZVL_choose(QXRValue& result, int n, QXRValue** values);
// The hook through which randomize hands over the seed it made from the
// clock; the seed it returns is the one used. Input recording keeps each
// seed and input playback answers the recorded one, so that a played-back
// run draws the same numbers. Null when neither runs.
extern uint32_t (*g_pRandomizeSeedHook)(uint32_t clockSeed);
// The seed randomize makes of an absolute clock reading in microseconds:
// the low word rotated left by 16 bits, XOR the sum of the two words.
uint32_t Random_ClockSeed(int64_t microseconds);
// (63-bit draw mod |n|) with the sign of n: 0 up to below |n|, signed as n;
// 0 for n = 0.
int64_t iScript_Random(int64_t n);
