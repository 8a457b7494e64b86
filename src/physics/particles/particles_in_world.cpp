// The soft particles join a room's physics world through the world's
// particle hook: made on first use, stepped after each sub-step of the
// rigid bodies, destroyed with the world.
#include <memory>

#include "physics/particles/builtins_physics_particles.h"
#include "physics/particles/physics_particles.h"
#include "physics/physics_world.h"

namespace {

class ParticleHook : public CPhysicsParticleHook {
public:
    explicit ParticleHook(CPhysicsWorld& world) : m_particles(world.World(), &world.m_scale) {}
    void Step(CPhysicsWorld&, float dt) override { m_particles.Step(dt); }
    CPhysicsParticles& Particles() { return m_particles; }

private:
    CPhysicsParticles m_particles;
};

}  // namespace

CPhysicsParticles* Particles_Of(CPhysicsWorld* world)
{
    if (world == nullptr) return nullptr;
    auto* hook = dynamic_cast<ParticleHook*>(world->ParticleHook());
    if (hook == nullptr) {
        auto made = std::make_unique<ParticleHook>(*world);
        hook = made.get();
        world->SetParticleHook(std::move(made));
    }
    return &hook->Particles();
}

CPhysicsParticles* Particles_RoomParticles() { return Particles_Of(Physics_RoomWorld()); }
