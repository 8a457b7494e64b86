#pragma once
// The physics_* built-ins of the world, fixtures, bodies and joints.

// Registers them in the function table (the particle built-ins register
// after them from the particle system's own file).
void InitPhysicsFunctions();
