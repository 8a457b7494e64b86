// The soft-particle built-ins: arguments in game units handed to the room
// world's particles, which convert them; each reports "<name>() " and the
// no-world message, not fatal, when the current room has no physics world.
#include "physics/particles/builtins_physics_particles.h"

#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer_table.h"
#include "data/builtins_ds_support.h"
#include "data/ds_list.h"
#include "draw/sprite.h"
#include "physics/particles/physics_particles.h"
#include "value/conversion.h"
#include "value/rvalue.h"

#define PARTICLE_BUILTIN(name)                                                                              \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int, [[maybe_unused]] RValue* args)

namespace {

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kBadBuffer = "Illegal Buffer Index";

// The room's particles; null after the report naming the built-in.
CPhysicsParticles* Particles(const char* name)
{
    CPhysicsParticles* particles = Particles_RoomParticles();
    if (particles == nullptr) {
        const std::string message = std::string(name) + "() " + kNoWorld;
        Error_Show_Action(message.c_str(), false);
    }
    return particles;
}

IBuffer* BufferArg(RValue* args, int i)
{
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, i));
    if (buffer == nullptr) Error_Show_Action(kBadBuffer, false);
    return buffer;
}

void Minus1(RValue& result) { Builtin_SetReal(&result, -1.0); }

// The group queries: -1, then the value (0 for a free or unknown slot).
template <float (CPhysicsParticles::*Query)(int) const>
void GroupQuery(RValue& result, RValue* args, const char* name)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles(name)) Builtin_SetReal(&result, (p->*Query)(QXGetInt32(args, 0)));
}

}  // namespace

PARTICLE_BUILTIN(F_PhysicsCreateParticle)
{
    Minus1(result);
    CPhysicsParticles* p = Particles("physics_particle_create");
    if (p == nullptr) return;
    const int index = p->CreateParticle(QXGetUint32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                        QXGetFloat(args, 3), QXGetFloat(args, 4),
                                        static_cast<unsigned>(QXGetInt32(args, 5)), QXGetFloat(args, 6),
                                        QXGetInt32(args, 7));
    Builtin_SetReal(&result, index);
}

PARTICLE_BUILTIN(F_PhysicsDestroyParticle)
{
    if (CPhysicsParticles* p = Particles("physics_particle_delete")) p->DeleteParticle(QXGetInt32(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsDestroyParticleRegionCircle)
{
    if (CPhysicsParticles* p = Particles("physics_particle_delete_region_circle")) {
        p->DeleteParticleCircleRegion(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
    }
}

PARTICLE_BUILTIN(F_PhysicsDestroyParticleRegionBox)
{
    if (CPhysicsParticles* p = Particles("physics_particle_delete_region_box")) {
        p->DeleteParticleBoxRegion(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                   QXGetFloat(args, 3));
    }
}

PARTICLE_BUILTIN(F_PhysicsDestroyParticleRegionPoly)
{
    CPhysicsParticles* p = Particles("physics_particle_delete_region_poly");
    if (p == nullptr) return;
    CDS_List* list = DsArg(DsLists(), args, 0);
    if (list == nullptr || list->Size() < 1) return;
    const int points = list->Size() / 2;
    std::vector<float> xy(static_cast<size_t>(2 * points));
    for (int i = 0; i < 2 * points; ++i) xy[static_cast<size_t>(i)] = static_cast<float>(REAL_RValue_Ex(list->GetValue(i)));
    p->DeleteParticlePolyRegion(xy.data(), points);
}

PARTICLE_BUILTIN(F_PhysicsSetParticleFlags)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_flags")) {
        p->SetParticleFlags(QXGetInt32(args, 0), QXGetUint32(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsSetParticleCategoryFlags)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_category_flags")) {
        p->SetParticleCategoryFlags(QXGetInt32(args, 0), QXGetUint32(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsDrawParticles)
{
    CPhysicsParticles* p = Particles("physics_particles_draw");
    if (p == nullptr) return;
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 2));
    if (sprite == nullptr) return;
    p->DrawParticles(QXGetUint32(args, 0), QXGetInt32(args, 1), sprite, QXGetInt32(args, 3));
}

PARTICLE_BUILTIN(F_PhysicsDrawParticlesExt)
{
    CPhysicsParticles* p = Particles("physics_particle_draw_ext");
    if (p == nullptr) return;
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 2));
    if (sprite == nullptr) return;
    p->DrawParticlesExt(QXGetUint32(args, 0), QXGetInt32(args, 1), sprite, QXGetInt32(args, 3), QXGetFloat(args, 4),
                        QXGetFloat(args, 5), QXGetFloat(args, 6) * CPhysicsParticles::kDegToRad,
                        static_cast<unsigned>(QXGetInt32(args, 7)), QXGetFloat(args, 8));
}

PARTICLE_BUILTIN(F_PhysicsParticleCount)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_count")) {
        Builtin_SetReal(&result, p->System().GetParticleCount());
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleData)
{
    Minus1(result);
    CPhysicsParticles* p = Particles("physics_particle_data");
    if (p == nullptr) return;
    if (IBuffer* buffer = BufferArg(args, 0)) p->GetParticleData(buffer, QXGetUint32(args, 1));
}

PARTICLE_BUILTIN(F_PhysicsParticleDataParticle)
{
    Minus1(result);
    CPhysicsParticles* p = Particles("physics_particle_get_data_particle");
    if (p == nullptr) return;
    if (IBuffer* buffer = BufferArg(args, 1)) {
        p->GetParticleDataParticle(QXGetInt32(args, 0), buffer, QXGetUint32(args, 2));
    }
}

PARTICLE_BUILTIN(F_PhysicsBeginParticleGroup)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_begin")) {
        p->BeginParticleGroup(QXGetUint32(args, 0), QXGetUint32(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                              QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                              static_cast<unsigned>(QXGetInt32(args, 8)), QXGetFloat(args, 9), QXGetFloat(args, 10),
                              QXGetInt32(args, 11));
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupSetCircle)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_circle")) p->ParticleGroupCircle(QXGetFloat(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupSetBox)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_box")) {
        p->ParticleGroupBox(QXGetFloat(args, 0), QXGetFloat(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupSetPoly)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_polygon")) p->ParticleGroupPoly();
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupAddPoint)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_add_point")) {
        p->ParticleGroupAddPoint(QXGetFloat(args, 0), QXGetFloat(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsEndParticleGroup)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_group_end")) Builtin_SetReal(&result, p->EndParticleGroup());
}

PARTICLE_BUILTIN(F_PhysicsJoinParticleGroups)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_join")) {
        p->JoinParticleGroups(QXGetInt32(args, 0), QXGetInt32(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsDeleteParticleGroup)
{
    if (CPhysicsParticles* p = Particles("physics_particle_group_delete")) p->DeleteParticleGroup(QXGetInt32(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupCount)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_group_count")) {
        Builtin_SetReal(&result, p->GetParticleGroupCount(QXGetInt32(args, 0)));
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleDataGroup)
{
    Minus1(result);
    CPhysicsParticles* p = Particles("physics_particle_group_get_data");
    if (p == nullptr) return;
    if (IBuffer* buffer = BufferArg(args, 1)) p->GetParticleDataGroup(QXGetInt32(args, 0), buffer, QXGetUint32(args, 2));
}

PARTICLE_BUILTIN(F_PhysicsParticleGroupMass)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupMass>(result, args, "physics_particle_group_get_mass");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupInertia)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupInertia>(result, args, "physics_particle_group_get_inertia");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupCentreX)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupCentreX>(result, args, "physics_particle_group_get_centre_x");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupCentreY)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupCentreY>(result, args, "physics_particle_group_get_centre_y");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupVelX)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupVelocityX>(result, args, "physics_particle_group_get_vel_x");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupVelY)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupVelocityY>(result, args, "physics_particle_group_get_vel_y");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupAngVel)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupOmega>(result, args, "physics_particle_group_get_ang_vel");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupX)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupX>(result, args, "physics_particle_group_get_x");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupY)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupY>(result, args, "physics_particle_group_get_y");
}
PARTICLE_BUILTIN(F_PhysicsParticleGroupAngle)
{
    GroupQuery<&CPhysicsParticles::GetParticleGroupAngle>(result, args, "physics_particle_group_get_angle");
}

PARTICLE_BUILTIN(F_PhysicsSetParticleGroupFlags)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_group_flags")) {
        p->SetParticleGroupFlags(QXGetInt32(args, 0), QXGetUint32(args, 1));
    }
}

PARTICLE_BUILTIN(F_PhysicsGetParticleGroupFlags)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_get_group_flags")) {
        Builtin_SetReal(&result, p->GetParticleGroupFlags(QXGetInt32(args, 0)));
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleMaxCount)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_max_count")) {
        Builtin_SetReal(&result, p->System().GetMaxCount());
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleRadius)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_radius")) {
        Builtin_SetReal(&result, p->System().GetRadius() / p->Scale());
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleDensity)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_density")) Builtin_SetReal(&result, p->System().GetDensity());
}

PARTICLE_BUILTIN(F_PhysicsParticleDamping)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_damping")) Builtin_SetReal(&result, p->System().GetDamping());
}

PARTICLE_BUILTIN(F_PhysicsParticleGravityScale)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles("physics_particle_gravity_scale")) {
        Builtin_SetReal(&result, p->System().GetGravityScale());
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleSetMaxCount)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_max_count")) p->System().SetMaxCount(QXGetInt32(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleSetRadius)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_radius")) {
        p->System().SetRadius(QXGetFloat(args, 0) * p->Scale());
    }
}

PARTICLE_BUILTIN(F_PhysicsParticleSetDensity)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_density")) p->System().SetDensity(QXGetFloat(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleSetDamping)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_damping")) p->System().SetDamping(QXGetFloat(args, 0));
}

PARTICLE_BUILTIN(F_PhysicsParticleSetGravityScale)
{
    if (CPhysicsParticles* p = Particles("physics_particle_set_gravity_scale")) {
        p->System().SetGravityScale(QXGetFloat(args, 0));
    }
}

void InitPhysicsParticleFunctions()
{
    Function_Add("physics_particle_create", F_PhysicsCreateParticle, 8, true);
    Function_Add("physics_particle_delete", F_PhysicsDestroyParticle, 1, true);
    Function_Add("physics_particle_delete_region_circle", F_PhysicsDestroyParticleRegionCircle, 3, false);
    Function_Add("physics_particle_delete_region_box", F_PhysicsDestroyParticleRegionBox, 4, false);
    Function_Add("physics_particle_delete_region_poly", F_PhysicsDestroyParticleRegionPoly, 1, false);
    Function_Add("physics_particle_set_flags", F_PhysicsSetParticleFlags, 2, false);
    Function_Add("physics_particle_set_category_flags", F_PhysicsSetParticleCategoryFlags, 2, false);
    Function_Add("physics_particle_draw", F_PhysicsDrawParticles, 4, true);
    Function_Add("physics_particle_draw_ext", F_PhysicsDrawParticlesExt, 9, true);
    Function_Add("physics_particle_count", F_PhysicsParticleCount, 0, true);
    Function_Add("physics_particle_get_data", F_PhysicsParticleData, 2, true);
    Function_Add("physics_particle_get_data_particle", F_PhysicsParticleDataParticle, 3, true);
    Function_Add("physics_particle_group_begin", F_PhysicsBeginParticleGroup, 12, true);
    Function_Add("physics_particle_group_circle", F_PhysicsParticleGroupSetCircle, 2, true);
    Function_Add("physics_particle_group_box", F_PhysicsParticleGroupSetBox, 3, true);
    Function_Add("physics_particle_group_polygon", F_PhysicsParticleGroupSetPoly, 1, true);
    Function_Add("physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3, true);
    Function_Add("physics_particle_group_end", F_PhysicsEndParticleGroup, 0, true);
    Function_Add("physics_particle_group_join", F_PhysicsJoinParticleGroups, 2, true);
    Function_Add("physics_particle_group_delete", F_PhysicsDeleteParticleGroup, 1, true);
    Function_Add("physics_particle_group_count", F_PhysicsParticleGroupCount, 1, true);
    Function_Add("physics_particle_group_get_data", F_PhysicsParticleDataGroup, 3, true);
    Function_Add("physics_particle_group_get_mass", F_PhysicsParticleGroupMass, 1, false);
    Function_Add("physics_particle_group_get_inertia", F_PhysicsParticleGroupInertia, 1, false);
    Function_Add("physics_particle_group_get_centre_x", F_PhysicsParticleGroupCentreX, 1, false);
    Function_Add("physics_particle_group_get_centre_y", F_PhysicsParticleGroupCentreY, 1, false);
    Function_Add("physics_particle_group_get_vel_x", F_PhysicsParticleGroupVelX, 1, false);
    Function_Add("physics_particle_group_get_vel_y", F_PhysicsParticleGroupVelY, 1, false);
    Function_Add("physics_particle_group_get_ang_vel", F_PhysicsParticleGroupAngVel, 1, false);
    Function_Add("physics_particle_group_get_x", F_PhysicsParticleGroupX, 1, false);
    Function_Add("physics_particle_group_get_y", F_PhysicsParticleGroupY, 1, false);
    Function_Add("physics_particle_group_get_angle", F_PhysicsParticleGroupAngle, 1, false);
    Function_Add("physics_particle_set_group_flags", F_PhysicsSetParticleGroupFlags, 2, false);
    Function_Add("physics_particle_get_group_flags", F_PhysicsGetParticleGroupFlags, 1, false);
    Function_Add("physics_particle_get_max_count", F_PhysicsParticleMaxCount, 0, false);
    Function_Add("physics_particle_get_radius", F_PhysicsParticleRadius, 0, false);
    Function_Add("physics_particle_get_density", F_PhysicsParticleDensity, 0, false);
    Function_Add("physics_particle_get_damping", F_PhysicsParticleDamping, 0, false);
    Function_Add("physics_particle_get_gravity_scale", F_PhysicsParticleGravityScale, 0, false);
    Function_Add("physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1, false);
    Function_Add("physics_particle_set_radius", F_PhysicsParticleSetRadius, 1, false);
    Function_Add("physics_particle_set_density", F_PhysicsParticleSetDensity, 1, false);
    Function_Add("physics_particle_set_damping", F_PhysicsParticleSetDamping, 1, false);
    Function_Add("physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1, false);
}
