#pragma once
// Soft particles beside a Box2D world: liquids, sand and soft bodies. Each
// sub-step predicts every particle's position from its velocity, then
// corrects the predictions a few times so that no particle is packed
// denser than at rest (position-based fluids: one density constraint per
// particle, solved with a scaling factor per particle), pulls elastic and
// spring particles back towards their rest shape, and pushes particles out
// of the world's fixtures; the velocity is then the corrected move over the
// sub-step. Units are the library's: metres, seconds, radians.
//
// Particles are addressed by their index in the buffers below. A group's
// particles are always one run of consecutive indices; removing particles
// (at the next step, see kParticleZombie) moves the later ones down.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Behaviour bits of one particle; the game passes these values through.
// Water (no bit) flows, keeps its volume and slides along walls.
enum : uint32_t {
    kParticleWater = 0,
    kParticleZombie = 1u << 1,   // removed at the next step
    kParticleWall = 1u << 2,     // never moves; other particles rest on it
    kParticleSpring = 1u << 3,   // keeps its distances to its group neighbours
    kParticleElastic = 1u << 4,  // keeps its group's shape, turning with it
    kParticleViscous = 1u << 5,  // takes on its neighbours' velocity
    kParticlePowder = 1u << 6,   // no cohesion, friction against bodies
    kParticleTensile = 1u << 7,  // cohesion: a surface that holds drops together
    kParticleColourMixing = 1u << 8,
};

struct ParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct ParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0.0f, 0.0f};
    b2Vec2 velocity{0.0f, 0.0f};
    ParticleColour colour;
    int32_t userData = 0;
};

// A group is filled from a circle or polygon shape given in the group's own
// frame (position, angle): one particle per lattice point inside the shape.
struct ParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    ParticleColour colour;
    float strength = 1.0f;  // stiffness of elastic and spring particles
    const b2Shape* shape = nullptr;
    bool destroyAutomatically = true;  // goes away once it has no particles
    int32_t userData = 0;
};

class ParticleSystem;

class ParticleGroup {
public:
    int GetBufferIndex() const { return m_first; }
    int GetParticleCount() const { return m_count; }
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    int32_t GetUserData() const { return m_userData; }
    float GetMass() const;
    float GetInertia() const;  // about the centre of mass
    b2Vec2 GetCenter() const;
    b2Vec2 GetLinearVelocity() const;
    float GetAngularVelocity() const;
    // The frame the group was made in.
    b2Vec2 GetPosition() const { return m_position; }
    float GetAngle() const { return m_angle; }

private:
    friend class ParticleSystem;
    ParticleSystem* m_system = nullptr;
    int m_first = 0;
    int m_count = 0;
    uint32_t m_groupFlags = 0;
    float m_strength = 1.0f;
    bool m_destroyAutomatically = true;
    int32_t m_userData = 0;
    b2Vec2 m_position{0.0f, 0.0f};
    float m_angle = 0.0f;
};

class ParticleSystem {
public:
    // world may be null: particles then meet no bodies.
    explicit ParticleSystem(b2World* world);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Settings. A maximum count of 0 means no limit.
    void SetMaxCount(int count) { m_maxCount = count < 0 ? 0 : count; }
    int GetMaxCount() const { return m_maxCount; }
    void SetRadius(float radius);
    float GetRadius() const { return m_radius; }
    // Values that are not finite are ignored by these setters.
    void SetDensity(float density) {
        if (std::isfinite(density)) m_density = density;
    }
    float GetDensity() const { return m_density; }
    // How much of a particle's speed into a body is taken away when it
    // meets the body (1: all of it).
    void SetDamping(float damping) {
        if (std::isfinite(damping)) m_damping = damping;
    }
    float GetDamping() const { return m_damping; }
    void SetGravityScale(float scale) {
        if (std::isfinite(scale)) m_gravityScale = scale;
    }
    float GetGravityScale() const { return m_gravityScale; }
    // Mass of one particle: density times the area one lattice point covers.
    float GetParticleMass() const;

    // The new particle's index, or -1 when the maximum count is reached.
    int CreateParticle(const ParticleDef& def);
    // Marks the particle for removal at the next step; an index outside the
    // buffers is ignored.
    void DestroyParticle(int index);
    // Marks every particle inside the shape (placed by xf) for removal and
    // returns how many were marked.
    int DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);

    // Null when the shape is missing. The group may have no particles when
    // the shape holds no lattice point or the maximum count is reached.
    ParticleGroup* CreateParticleGroup(const ParticleGroupDef& def);
    // b's particles join a (placed right after a's); b is destroyed.
    void JoinParticleGroups(ParticleGroup* a, ParticleGroup* b);
    // Marks the group's particles for removal.
    void DestroyParticlesInGroup(ParticleGroup* group);
    // Called with each group just before it is destroyed.
    void SetGroupDestroyedListener(std::function<void(ParticleGroup*)> listener) {
        m_groupDestroyed = std::move(listener);
    }

    int GetParticleCount() const { return static_cast<int>(m_flags.size()); }
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    uint32_t* GetFlagsBuffer() { return m_flags.data(); }
    b2Vec2* GetPositionBuffer() { return m_position.data(); }
    b2Vec2* GetVelocityBuffer() { return m_velocity.data(); }
    ParticleColour* GetColourBuffer() { return m_colour.data(); }
    int32_t* GetUserDataBuffer() { return m_userData.data(); }
    ParticleGroup* GetGroup(int index) { return m_group[static_cast<size_t>(index)]; }

    // One sub-step of dt seconds, after the world's own step.
    void Step(float dt);

private:
    friend class ParticleGroup;
    struct Pair {
        int a, b;
        float weight;  // kernel weight, 1 at contact and 0 at the kernel radius
        float slope;   // its slope there
        b2Vec2 normal; // from b to a
    };
    struct Spring {
        int a, b;
        float rest;
        float strength;
    };
    struct BodyHit {
        b2Fixture* fixture;
        b2Vec2 normal;
    };

    void RemoveZombies();
    void Reorder(const std::vector<int>& order);
    void DestroyGroup(ParticleGroup* group);
    void FindPairs();
    void FindFixtures(float dt);
    void SolveDensity();
    void SolveElastic();
    void SolveSprings();
    void SolveCollisions();
    void ResetRestShape(ParticleGroup* group);
    float KernelRadius() const { return 4.0f * m_radius; }
    float Stride() const { return 1.5f * m_radius; }

    b2World* m_world;
    int m_maxCount = 0;
    float m_radius = 1.0f;
    float m_density = 1.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    float m_restDensity = 1.0f;  // kernel sum of a particle in the filled lattice

    // Per particle.
    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_position;
    std::vector<b2Vec2> m_velocity;
    std::vector<ParticleColour> m_colour;
    std::vector<int32_t> m_userData;
    std::vector<ParticleGroup*> m_group;
    std::vector<b2Vec2> m_rest;  // offset from the group's centre in its rest shape

    std::vector<std::unique_ptr<ParticleGroup>> m_groups;
    std::vector<Spring> m_springs;
    std::function<void(ParticleGroup*)> m_groupDestroyed;

    // Scratch of one step.
    std::vector<b2Vec2> m_predicted;
    std::vector<Pair> m_pairs;
    std::vector<float> m_lambda;
    std::vector<float> m_densityOf;
    std::vector<uint64_t> m_cellKey;     // sorted cell keys ...
    std::vector<int> m_cellIndex;        // ... and the particle of each
    std::vector<int> m_fixtureRange;     // per particle: [begin, end) into m_fixtures
    std::vector<b2Fixture*> m_fixtures;
    std::vector<BodyHit> m_hit;          // per particle: the last body it met
    std::vector<b2Vec2> m_push;          // per particle: how far bodies pushed it
};
