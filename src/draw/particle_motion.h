#pragma once
// The motion and shape step of the particle update over runs of particles
// of one type, one array per field. Sines, cosines and arctangents are
// polynomials in float, a few units in the last place from the C library's
// functions, which is all the update needs (positions, sizes and colours
// are only drawn). The same input always gives the same output.
#include <cstdint>

// The most particles one call of ParticleStepRun takes.
constexpr int kParticleRun = 256;

// What one step does to every particle of a type, worked out once per
// update from the type record.
struct ParticleStepType {
    float speedIncr = 0.0f, dirIncr = 0.0f, angIncr = 0.0f, sizeIncr = 0.0f;
    float speedWiggle = 0.0f, dirWiggle = 0.0f;
    bool gravity = false;
    float gravX = 0.0f, gravY = 0.0f;  // the gravity as a vector, y up
    int colourMode = 0;                // 1: two stops over life, 2: three, else kept
    float stop[3][3] = {};             // the stops' red, green and blue
    float alphaStart = 1.0f, alphaMiddle = 1.0f, alphaEnd = 1.0f;
};

// The fields of a system's particles, one array each, indexed alike.
// dirCos and dirSin hold the cosine and sine of the direction, so that a
// particle whose direction did not change needs no trigonometry.
struct ParticleColumns {
    int32_t* age;
    int32_t* life;
    int32_t* random;
    float* x;
    float* y;
    float* xprevious;
    float* yprevious;
    float* speed;
    float* direction;
    float* dirCos;
    float* dirSin;
    float* orientation;
    float* size;
    float* alpha;
    uint32_t* colour;
};

// The step of the particles [first, first + n) (n at most kParticleRun), all
// of one type, whose ages are already counted: speed, direction and
// orientation increments, gravity, the move with the wiggles, size, colour
// and alpha over life.
void ParticleStepRun(const ParticleStepType& type, const ParticleColumns& c, int first, int n);

// The cosine and sine of a direction in degrees, as the step works them out.
void ParticleHeading(float degrees, float* cosine, float* sine);
