#pragma once
// How particle systems sit on the room's layers in layer-based games: each
// system is drawn by a particle-system element of a layer of the current
// room. In games without layers these do nothing (Attach succeeds).
struct RParticleSystem;
struct RValue;

// A new system id with an element on the layer (or, for layer -1, on the
// dynamic layer of depth 0); false when the layer or the room is missing.
bool ParticleLayer_Attach(RParticleSystem& system, int id, int layer, bool persistent);
// Takes the system's element (if any) out of the current room.
void ParticleLayer_RemoveElement(RParticleSystem& system);
// After a depth change: a new element on the dynamic layer of that depth.
void ParticleLayer_MoveToDepth(RParticleSystem& system, int id);
// A new element on the given layer of the target room.
void ParticleLayer_MoveToLayer(RParticleSystem& system, int id, int layer);
// Room start: a system without an element gets one again.
void ParticleLayer_RoomStart(RParticleSystem& system, int id);
// The id of the layer a built-in names (a name or an id) in the room the
// layer built-ins target, or -1 when that room has no such layer.
int ParticleLayer_Find(const RValue& layer);
