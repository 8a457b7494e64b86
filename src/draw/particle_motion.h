#pragma once
// The trigonometry of the particle update over arrays of particles: sine
// and cosine of headings, and the direction and length of velocities.
// Polynomials in float, written as plain loops the compiler vectorises; a
// few units in the last place from the C library's functions, which is all
// the update needs (positions, sizes and colours are only drawn). The same
// input always gives the same output.

// Sines and cosines of n angles in radians. Angles beyond +-8192 (where the
// reduction to a quarter turn would lose bits) go to the C library.
void ParticleSinCos(const float* radians, float* cosines, float* sines, int n);

// The directions, in degrees 0 <= d < 360 measured counter-clockwise with
// y pointing down, and the lengths of n vectors (x, y). A vector with x == 0
// points at 270 when y > 0, else at 90; a direction that would be -0 is +0.
void ParticleDirections(const float* x, const float* y, float* degrees, float* lengths, int n);
