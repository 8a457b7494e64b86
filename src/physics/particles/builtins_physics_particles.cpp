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

// A built-in that reads a number from the particles: -1, then the value.
template <class Get>
void Query(RValue& result, const char* name, Get get)
{
    Minus1(result);
    if (CPhysicsParticles* p = Particles(name)) Builtin_SetReal(&result, get(*p));
}

// A built-in that changes the particles.
template <class Body>
void Apply(const char* name, Body body)
{
    if (CPhysicsParticles* p = Particles(name)) body(*p);
}

// The buffer read built-ins: -1, and the data written into the buffer.
template <class Read>
void ReadInto(RValue& result, RValue* args, int bufferArg, const char* name, Read read)
{
    Minus1(result);
    CPhysicsParticles* p = Particles(name);
    if (p == nullptr) return;
    if (IBuffer* buffer = BufferArg(args, bufferArg)) read(*p, buffer);
}

}  // namespace

// The built-ins that are one call on the particles, one a line: the function,
// the name its report uses, and the call on `p`.
#define PARTICLE_QUERY(function, name, expression)                                                          \
    PARTICLE_BUILTIN(function)                                                                              \
    {                                                                                                       \
        Query(result, name, [&](CPhysicsParticles& p) { return expression; });                              \
    }
#define PARTICLE_CHANGE(function, name, statement)                                                          \
    PARTICLE_BUILTIN(function)                                                                              \
    {                                                                                                       \
        Apply(name, [&](CPhysicsParticles& p) { statement; });                                              \
    }

PARTICLE_QUERY(F_PhysicsCreateParticle, "physics_particle_create",
               p.CreateParticle(QXGetUint32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                QXGetFloat(args, 4), static_cast<unsigned>(QXGetInt32(args, 5)), QXGetFloat(args, 6),
                                QXGetInt32(args, 7)))
PARTICLE_CHANGE(F_PhysicsDestroyParticle, "physics_particle_delete", p.DeleteParticle(QXGetInt32(args, 0)))
PARTICLE_CHANGE(F_PhysicsDestroyParticleRegionCircle, "physics_particle_delete_region_circle",
                p.DeleteParticleCircleRegion(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)))
PARTICLE_CHANGE(F_PhysicsDestroyParticleRegionBox, "physics_particle_delete_region_box",
                p.DeleteParticleBoxRegion(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                          QXGetFloat(args, 3)))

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

PARTICLE_CHANGE(F_PhysicsSetParticleFlags, "physics_particle_set_flags",
                p.SetParticleFlags(QXGetInt32(args, 0), QXGetUint32(args, 1)))
PARTICLE_CHANGE(F_PhysicsSetParticleCategoryFlags, "physics_particle_set_category_flags",
                p.SetParticleCategoryFlags(QXGetInt32(args, 0), QXGetUint32(args, 1)))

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
                        QXGetFloat(args, 5), QXGetFloat(args, 6) * kDegToRad,
                        static_cast<unsigned>(QXGetInt32(args, 7)), QXGetFloat(args, 8));
}

PARTICLE_QUERY(F_PhysicsParticleCount, "physics_particle_count", p.System().GetParticleCount())

PARTICLE_BUILTIN(F_PhysicsParticleData)
{
    ReadInto(result, args, 0, "physics_particle_data",
             [&](CPhysicsParticles& p, IBuffer* buffer) { p.GetParticleData(buffer, QXGetUint32(args, 1)); });
}

PARTICLE_BUILTIN(F_PhysicsParticleDataParticle)
{
    ReadInto(result, args, 1, "physics_particle_get_data_particle", [&](CPhysicsParticles& p, IBuffer* buffer) {
        p.GetParticleDataParticle(QXGetInt32(args, 0), buffer, QXGetUint32(args, 2));
    });
}

PARTICLE_CHANGE(F_PhysicsBeginParticleGroup, "physics_particle_group_begin",
                p.BeginParticleGroup(QXGetUint32(args, 0), QXGetUint32(args, 1), QXGetFloat(args, 2),
                                     QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                                     QXGetFloat(args, 6), QXGetFloat(args, 7),
                                     static_cast<unsigned>(QXGetInt32(args, 8)), QXGetFloat(args, 9),
                                     QXGetFloat(args, 10), QXGetInt32(args, 11)))
PARTICLE_CHANGE(F_PhysicsParticleGroupSetCircle, "physics_particle_group_circle",
                p.ParticleGroupCircle(QXGetFloat(args, 0)))
PARTICLE_CHANGE(F_PhysicsParticleGroupSetBox, "physics_particle_group_box",
                p.ParticleGroupBox(QXGetFloat(args, 0), QXGetFloat(args, 1)))
PARTICLE_CHANGE(F_PhysicsParticleGroupSetPoly, "physics_particle_group_polygon", p.ParticleGroupPoly())
PARTICLE_CHANGE(F_PhysicsParticleGroupAddPoint, "physics_particle_group_add_point",
                p.ParticleGroupAddPoint(QXGetFloat(args, 0), QXGetFloat(args, 1)))
PARTICLE_QUERY(F_PhysicsEndParticleGroup, "physics_particle_group_end", p.EndParticleGroup())
PARTICLE_CHANGE(F_PhysicsJoinParticleGroups, "physics_particle_group_join",
                p.JoinParticleGroups(QXGetInt32(args, 0), QXGetInt32(args, 1)))
PARTICLE_CHANGE(F_PhysicsDeleteParticleGroup, "physics_particle_group_delete",
                p.DeleteParticleGroup(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupCount, "physics_particle_group_count",
               p.GetParticleGroupCount(QXGetInt32(args, 0)))

PARTICLE_BUILTIN(F_PhysicsParticleDataGroup)
{
    ReadInto(result, args, 1, "physics_particle_group_get_data", [&](CPhysicsParticles& p, IBuffer* buffer) {
        p.GetParticleDataGroup(QXGetInt32(args, 0), buffer, QXGetUint32(args, 2));
    });
}

// The group queries (0 for a free or unknown slot).
PARTICLE_QUERY(F_PhysicsParticleGroupMass, "physics_particle_group_get_mass",
               p.GetParticleGroupMass(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupInertia, "physics_particle_group_get_inertia",
               p.GetParticleGroupInertia(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupCentreX, "physics_particle_group_get_centre_x",
               p.GetParticleGroupCentreX(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupCentreY, "physics_particle_group_get_centre_y",
               p.GetParticleGroupCentreY(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupVelX, "physics_particle_group_get_vel_x",
               p.GetParticleGroupVelocityX(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupVelY, "physics_particle_group_get_vel_y",
               p.GetParticleGroupVelocityY(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupAngVel, "physics_particle_group_get_ang_vel",
               p.GetParticleGroupOmega(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupX, "physics_particle_group_get_x", p.GetParticleGroupX(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupY, "physics_particle_group_get_y", p.GetParticleGroupY(QXGetInt32(args, 0)))
PARTICLE_QUERY(F_PhysicsParticleGroupAngle, "physics_particle_group_get_angle",
               p.GetParticleGroupAngle(QXGetInt32(args, 0)))
PARTICLE_CHANGE(F_PhysicsSetParticleGroupFlags, "physics_particle_set_group_flags",
                p.SetParticleGroupFlags(QXGetInt32(args, 0), QXGetUint32(args, 1)))
PARTICLE_QUERY(F_PhysicsGetParticleGroupFlags, "physics_particle_get_group_flags",
               p.GetParticleGroupFlags(QXGetInt32(args, 0)))

// The system's settings, the radius in game units.
PARTICLE_QUERY(F_PhysicsParticleMaxCount, "physics_particle_max_count", p.System().GetMaxCount())
PARTICLE_QUERY(F_PhysicsParticleRadius, "physics_particle_radius", p.System().GetRadius() / p.Scale())
PARTICLE_QUERY(F_PhysicsParticleDensity, "physics_particle_density", p.System().GetDensity())
PARTICLE_QUERY(F_PhysicsParticleDamping, "physics_particle_damping", p.System().GetDamping())
PARTICLE_QUERY(F_PhysicsParticleGravityScale, "physics_particle_gravity_scale", p.System().GetGravityScale())
PARTICLE_CHANGE(F_PhysicsParticleSetMaxCount, "physics_particle_set_max_count",
                p.System().SetMaxCount(QXGetInt32(args, 0)))
PARTICLE_CHANGE(F_PhysicsParticleSetRadius, "physics_particle_set_radius",
                p.System().SetRadius(QXGetFloat(args, 0) * p.Scale()))
PARTICLE_CHANGE(F_PhysicsParticleSetDensity, "physics_particle_set_density",
                p.System().SetDensity(QXGetFloat(args, 0)))
PARTICLE_CHANGE(F_PhysicsParticleSetDamping, "physics_particle_set_damping",
                p.System().SetDamping(QXGetFloat(args, 0)))
PARTICLE_CHANGE(F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale",
                p.System().SetGravityScale(QXGetFloat(args, 0)))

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
