#pragma once
// Registers the particle built-ins (types, systems, particles and emitters,
// the built-in effects) in the function table.
void InitParticlesFunctions();
