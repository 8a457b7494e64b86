#pragma once
// The soft particles of a room's physics world as game code sees them:
// positions, sizes and velocities in pixels (times the world's scale on the
// way in, divided by it on the way out), angles in degrees, colours as game
// colours. Groups are named by slots of a table that the game holds; a
// group template is filled by begin, shape and point calls and used by end.
// Reading particles into buffers and drawing them as sprite frames live
// here too. Main thread only.
#include "physics/particles/particle_system.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "value/degrees.h"

class IBuffer;
class CSprite;

class CPhysicsParticles {
public:
    // scale points at the world's metres per pixel, read at every call.
    CPhysicsParticles(b2World* world, const float* scale);
    ~CPhysicsParticles();
    CPhysicsParticles(const CPhysicsParticles&) = delete;
    CPhysicsParticles& operator=(const CPhysicsParticles&) = delete;

    ParticleSystem& System() { return m_system; }
    // One sub-step of the world.
    void Step(float dt) { m_system.Step(dt); }

    // Particles.
    int CreateParticle(unsigned flags, float x, float y, float vx, float vy, unsigned colour, float alpha,
                       int userData);
    void DeleteParticle(int index);
    int DeleteParticleCircleRegion(float x, float y, float radius);
    int DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlePolyRegion(const float* points, int count);
    void SetParticleFlags(int index, unsigned flags);
    int SetParticleCategoryFlags(int category, unsigned flags);

    // Groups.
    void BeginParticleGroup(unsigned flags, unsigned groupFlags, float x, float y, float angle, float vx, float vy,
                            float angularVelocity, unsigned colour, float alpha, float strength, int userData);
    void ParticleGroupCircle(float radius);
    void ParticleGroupBox(float halfWidth, float halfHeight);
    void ParticleGroupPoly();
    void ParticleGroupAddPoint(float x, float y);
    // The new group's slot; -1 (and no group) when no shape was ever set.
    int EndParticleGroup();
    ParticleGroup* GetParticleGroup(int slot) const;
    int GetFreeParticleGroupSlot();
    int JoinParticleGroups(int slotA, int slotB);
    void DeleteParticleGroup(int slot);
    void SetParticleGroupFlags(int slot, unsigned flags);
    int GetParticleGroupFlags(int slot) const;
    int GetParticleGroupCount(int slot) const;
    float GetParticleGroupMass(int slot) const;
    float GetParticleGroupInertia(int slot) const;
    float GetParticleGroupCentreX(int slot) const;
    float GetParticleGroupCentreY(int slot) const;
    float GetParticleGroupVelocityX(int slot) const;
    float GetParticleGroupVelocityY(int slot) const;
    float GetParticleGroupOmega(int slot) const;
    float GetParticleGroupX(int slot) const;
    float GetParticleGroupY(int slot) const;
    float GetParticleGroupAngle(int slot) const;
    int GroupTableLength() const { return static_cast<int>(m_groups.size()); }
    // The template as the next end will use it (tests and tools).
    const ParticleGroupDef& Template() const { return m_template; }
    const b2Shape* TemplateShape() const;

    // Particle data into buffers: records of the fields that bits ask for.
    void GetParticleData(IBuffer* buffer, unsigned bits, int first, int end);
    void GetParticleData(IBuffer* buffer, unsigned bits);
    void GetParticleDataParticle(int index, IBuffer* buffer, unsigned bits);
    void GetParticleDataGroup(int slot, IBuffer* buffer, unsigned bits);

    // Drawing: one quad of the sprite's frame per selected particle, in the
    // particle's colour, or scaled, turned (radians) and in one colour.
    void DrawParticles(unsigned typeFlags, int category, CSprite* sprite, int subimage);
    void DrawParticlesExt(unsigned typeFlags, int category, CSprite* sprite, int subimage, float xscale,
                          float yscale, float angle, unsigned colour, float alpha);

    // The world's metres per pixel.
    float Scale() const { return *m_scale; }

private:
    enum class ShapeKind { None, Circle, Polygon };
    void DeleteInShape(const b2Shape& shape);
    void Draw(unsigned typeFlags, int category, CSprite* sprite, int subimage, float xscale, float yscale,
              float angle, bool oneColour, uint32_t colour);

    ParticleSystem m_system;
    const float* m_scale;
    ParticleGroupDef m_template;
    ShapeKind m_shapeKind = ShapeKind::None;
    b2CircleShape m_circle;
    b2PolygonShape m_polygon;           // made from m_points at end
    std::vector<b2Vec2> m_points;       // the polygon's points, at most 8
    std::vector<ParticleGroup*> m_groups;  // null: free slot
};

// Sets a polygon from up to 8 points as the library would (convex hull),
// but falls back to a 1 m box where the library's own checks would stop the
// program: fewer than 3 distinct points, or points on one line.
void Particles_SetPolygon(b2PolygonShape& shape, const b2Vec2* points, int count);
