#pragma once
// A particle system with one green square particle, as the particle-drawing
// tests place it in a room.
#include "draw/particles.h"

namespace test_support {

// A new system at depth with one green 32 x 32 square particle centred on
// (x, y) that lives for 1000 steps.
inline void MakeGreenSquareParticle(float x, float y, float depth)
{
    const int type = ParticleType_Create();
    ParticleType_Shape(type, 2);
    ParticleType_Size(type, 0.5f, 0.5f, 0.0f, 0.0f);
    ParticleType_Life(type, 1000, 1000);
    ParticleType_Color1(type, 0x00FF00);
    const int ps = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(ps, depth);
    ParticleSystem_Particles_Create(ps, x, y, type, 1);
}

}  // namespace test_support
