#pragma once
// The soft-particle built-ins (physics_particle_*): each works on the
// particles of the current room's physics world and reports, without
// stopping the game, when the room has none.
class CPhysicsParticles;
class CPhysicsWorld;

// Registers them, in their order, at the end of the physics built-ins.
void InitPhysicsParticleFunctions();

// The particles of a world (made on first use), or null for no world.
CPhysicsParticles* Particles_Of(CPhysicsWorld* world);
// Those of the current room's world, or null when the room has none.
CPhysicsParticles* Particles_RoomParticles();
