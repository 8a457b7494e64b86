#pragma once
// The game's one random generator: WELL512 in Chris Lomont's
// formulation, with the tempering mask held in a variable so that the
// "old random" built-in can switch to the mask of earlier engine versions.
// Main thread only; the state is global and unlocked.
#include <cstdint>

// The last seed given to InitRandom (0 at start-up).
extern uint32_t g_nRandSeed;
// The current position in the state, 0 to 15.
extern uint32_t g_RndIndex;

// The two tempering masks of the step.
inline constexpr uint32_t kRandomPoly = 0xDA442D24u;
inline constexpr uint32_t kRandomPolyOld = 0xDA442D20u;
// The mask in use: kRandomPoly at start, kRandomPolyOld after
// ChangeToOldPoly(true). Read-only outside random.cpp.
// Note: the step uses it as ((a << 5) AND mask), and the two masks differ
// only in bit 2, which (a << 5) never has; so both masks give the same
// sequence. The switch is kept all the same.
extern uint32_t s_nRandomPoly;

// Stores the seed, fills the state from it and sets the index to 0.
// Returns the seed. The state starts out seeded with 0.
unsigned InitRandom(unsigned seed);

// One step of the generator.
uint32_t QXRandom();

// QXRandom() modulo |n|, computed unsigned: 0 .. |n| - 1. For n == 0 the generator still steps once and the
// result is 0.
int QXRandom(int n);

// QXRandom() / 2^32, multiplied by x unless x is exactly 1.0: [0, x).
double fQXRandom(double x);

// QXRandom() AND 0x7FFFFFFF.
int iQXRandom();

// Selects the old mask (0xDA442D20) when old is true, else the current one
// (0xDA442D24).
void ChangeToOldPoly(bool old);
