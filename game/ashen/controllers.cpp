#include "ashen/api.h"

#include <initializer_list>

#include "draw/builtins_sprite_draw.h"
#include "draw/builtins_surface.h"
#include "draw/particles.h"
#include "render/builtins_vertex.h"
#include "render/render_target.h"
#include "render/vertex_buffer.h"
#include "room/room.h"
#include "value/builtins_random_math.h"
#include "world/builtins_instance.h"
#include "world/instance.h"

using namespace ashen;

namespace {

constexpr int kLightShader = 1;    // sh_light
constexpr int kCameraObject = 14;  // o_camera

// ---------------------------------------------------------------------------
// What lights, blasts and the controllers' draw scripts leave behind
//
// A light makes a vertex format and a vertex buffer, a blast a particle
// system, a particle type and a surface, and the light and particle
// controllers a surface each; the game has no event that frees them when
// their instance goes, so every room restart would make them all again.
// Each one made is listed in the global object's copy of the variable that
// holds it (so the list lasts for the run and goes with it), and before
// anything new is made, every listed one that no live instance holds any
// more is freed: the runner then keeps only what live instances use.

void FreeVertexFormat(int id) { VertexFormat_Delete(id); }
void FreeVertexBuffer(int id) { FreeBufferVertex(id); }
void FreeParticleSystem(int id) { ParticleSystem_Destroy(id); }
void FreeParticleType(int id) { ParticleType_Destroy(id); }
void FreeSurface(int id) { GR_Surface_Free(id, false); }

struct Resource {
    int slot;                           // the variable that holds it
    std::initializer_list<int> owners;  // the objects whose instances hold it there
    void (*free)(int id);
};

constexpr int kLight = 20;                // o_light_source
constexpr int kBlast = 11;                // o_particle_blast
constexpr int kParticleController = 23;   // o_particle_controller
constexpr int kPopupController = 24;      // o_popup_controller
constexpr int kLightController = 25;      // o_light_controller

const Resource kResources[] = {
    {iv::light_vertex_format, {kLight}, FreeVertexFormat},
    {iv::light_vbuffer, {kLight}, FreeVertexBuffer},
    {iv::FirstParticleSystem, {kBlast}, FreeParticleSystem},
    {iv::first_particle, {kBlast}, FreeParticleType},
    {iv::surf, {kBlast, kParticleController, kPopupController, kLightController}, FreeSurface},
};

bool OwnedBy(const CInstance* instance, std::initializer_list<int> owners)
{
    for (int owner : owners)
        if (instance->i_objindex == owner) return true;
    return false;
}

// Whether a live instance (active or deactivated) holds the id.
bool Held(const Resource& resource, double id)
{
    if (Run_Room == nullptr) return false;
    for (const CInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive}) {
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->i_next) {
            if (instance->i_marked || !OwnedBy(instance, resource.owners)) continue;
            const QXRValue& value = zvl::SlotOf(instance, resource.slot);
            if (KIND_RValue(&value) == VALUE_REAL && value.val == id) return true;
        }
    }
    return false;
}

void FreeLeftovers(CInstance* self, CInstance* other)
{
    for (const Resource& resource : kResources) {
        QXRValue& list = G(resource.slot);
        const int count = I(Call(self, other, fn::array_length_1d, {list}));
        if (count == 0) continue;
        QXRValue kept = Array(self, other);
        int keptCount = 0;
        for (int k = 0; k < count; ++k) {
            const QXRValue id = Elem(list, k);
            if (Held(resource, R(id)))
                ElemRef(kept, keptCount++) = id;
            else
                resource.free(I(id));
        }
        list = kept;
    }
}

// Lists a resource just made (a failed creation's -1 or undefined is not).
void Track(CInstance* self, CInstance* other, int slot, const QXRValue& id)
{
    if (KIND_RValue(&id) != VALUE_REAL || id.val < 0) return;
    QXRValue& list = G(slot);
    const int count = I(Call(self, other, fn::array_length_1d, {list}));
    ElemRef(list, count) = id;
}

// The controller's full-view surface (the controller is `other` in a draw
// script's with-block), made at the controller's view size when there is
// none.
void EnsureSurface(CInstance* self, CInstance* controller)
{
    if (Truth(Call(self, controller, fn::surface_exists, {V(controller, iv::surf)}))) return;
    FreeLeftovers(self, controller);
    V(controller, iv::surf) =
        Call(self, controller, fn::surface_create, {V(controller, iv::camera_width), V(controller, iv::camera_height)});
    Track(self, controller, iv::surf, V(controller, iv::surf));
}

// The controller's surface, cleared to transparent black.
void ClearSurface(CInstance* self, CInstance* controller)
{
    QXZVL_surface_set_target(I(V(controller, iv::surf)));
    Call(self, controller, fn::draw_clear_alpha, {0, 0});
    QXZVL_surface_reset_target();
}

}  // namespace

void zvl_Script_project_shadow(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_project_shadow");
    zvl::BeginScript(result);
    (void)self, (void)other;
    frame.Line(1);
    const QXRValue buffer = zvl::Arg(argc, args, 0);
    const QXRValue ax = zvl::Arg(argc, args, 1);
    const QXRValue ay = zvl::Arg(argc, args, 2);
    const QXRValue bx = zvl::Arg(argc, args, 3);
    const QXRValue by = zvl::Arg(argc, args, 4);
    const QXRValue lx = zvl::Arg(argc, args, 5);
    const QXRValue ly = zvl::Arg(argc, args, 6);
    const double length = 2000;  // how far the shadow reaches past the edge
    frame.Line(1);
    // Each end of the edge pushed away from the light along its ray.
    const QXRValue dax = ax - lx;
    const QXRValue day = ay - ly;
    QXRValue k = 1 * QXRValue(length) / Call(self, other, fn::sqrt, {dax * dax + day * day});
    const QXRValue farAx = ax + dax * k;
    const QXRValue farAy = ay + day * k;
    frame.Line(1);
    const QXRValue dbx = bx - lx;
    const QXRValue dby = by - ly;
    k = 1 * QXRValue(length) / Call(self, other, fn::sqrt, {dbx * dbx + dby * dby});
    const QXRValue farBx = bx + dbx * k;
    const QXRValue farBy = by + dby * k;
    frame.Line(1);
    // The quadrilateral A, B, B', A' as the triangles (A, B, A') and
    // (B, A', B'), opaque black.
    const int target = I(buffer);
    const uint32_t black = 0xFF000000u;
    const QXRValue* corners[][2] = {{&ax, &ay}, {&bx, &by}, {&farAx, &farAy}, {&bx, &by}, {&farAx, &farAy}, {&farBx, &farBy}};
    for (const auto& corner : corners) {
        frame.Line(1);
        QXZVL_vertex_position(target, static_cast<float>(R(*corner[0])), static_cast<float>(R(*corner[1])));
        QXZVL_vertex_argb(target, black);
    }
}

void zvl_Script_controller_particle_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_particle_draw");
    zvl::BeginScript(result);
    frame.Line(1);
    const int object = I(zvl::Arg(argc, args, 0));
    frame.Line(1);
    for (zvl::With with(object, self, other); with.Running(); with.Next()) {
        // self: the blast; other: the particle controller.
        frame.Line(1);
        EnsureSurface(self, other);
        frame.Line(1);
        ClearSurface(self, other);
        frame.Line(1);
        QXZVL_draw_self(self);
        frame.Line(1);
        Call(self, other, fn::draw_surface, {V(other, iv::surf), V(other, iv::camera_x), V(other, iv::camera_y)});
    }
}

void zvl_Script_controller_light_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_light_draw");
    zvl::BeginScript(result);
    frame.Line(1);
    const int object = I(zvl::Arg(argc, args, 0));
    frame.Line(1);
    for (zvl::With with(object, self, other); with.Running(); with.Next()) {
        // self: the light; other: the light controller. One full-view pass
        // of the light shader over the cleared surface per light.
        frame.Line(1);
        EnsureSurface(self, other);
        frame.Line(1);
        ClearSurface(self, other);
        frame.Line(1);
        Call(self, other, fn::shader_set, {kLightShader});
        Call(self, other, fn::shader_set_uniform_f,
             {V(self, iv::LightPosRadius), Get(self, bv::x), Get(self, bv::y), V(self, iv::radius), 0});
        frame.Line(1);
        Call(self, other, fn::draw_surface, {V(other, iv::surf), V(other, iv::camera_x), V(other, iv::camera_y)});
        frame.Line(1);
        Call(self, other, fn::shader_reset);
    }
}

void zvl_Object_o_particle_blast_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_blast_Create_0");
    frame.Line(1);
    FreeLeftovers(self, other);
    V(self, iv::FirstParticleSystem) = Call(self, other, fn::part_system_create);
    Track(self, other, iv::FirstParticleSystem, V(self, iv::FirstParticleSystem));
    frame.Line(1);
    // Small red squares that rise in a cone, spin, shrink, fade a little
    // and fall back under a light gravity, blended additively.
    V(self, iv::first_particle) = Call(self, other, fn::part_type_create);
    Track(self, other, iv::first_particle, V(self, iv::first_particle));
    const QXRValue type = V(self, iv::first_particle);
    Call(self, other, fn::part_type_shape, {type, 2});
    Call(self, other, fn::part_type_scale, {type, 1, 1});
    Call(self, other, fn::part_type_size, {type, 0.05, 0.1, -0.005, 0});
    Call(self, other, fn::part_type_color1, {type, 255});
    Call(self, other, fn::part_type_alpha2, {type, 1, 0.7});
    Call(self, other, fn::part_type_speed, {type, 0.5, 2, 0, 0});
    Call(self, other, fn::part_type_direction, {type, 60, 120, 0, 0});
    Call(self, other, fn::part_type_gravity, {type, 0.05, -90});
    Call(self, other, fn::part_type_orientation, {type, 0, 359, 10, 0, 1});
    Call(self, other, fn::part_type_life, {type, 80, 120});
    Call(self, other, fn::part_type_blend, {type, 1});
    frame.Line(1);
    V(self, iv::first_emitter) = Call(self, other, fn::part_emitter_create, {V(self, iv::FirstParticleSystem)});
    frame.Line(1);
    // An ellipse of 10 by 10 around the blast, positions picked gaussian.
    const QXRValue x = Get(self, bv::x);
    const QXRValue y = Get(self, bv::y);
    Call(self, other, fn::part_emitter_region,
         {V(self, iv::FirstParticleSystem), V(self, iv::first_emitter), x - 5, x + 5, y - 5, y + 5, 1, 1});
    frame.Line(1);
    V(self, iv::surf) = Call(self, other, fn::surface_create, {G(gv::window_width), G(gv::window_height)});
    Track(self, other, iv::surf, V(self, iv::surf));
    frame.Line(1);
    QXZVL_surface_set_target(I(V(self, iv::surf)));
    Call(self, other, fn::draw_clear_alpha, {0, 0});
    Call(self, other, fn::part_system_drawit, {V(self, iv::FirstParticleSystem)});
    frame.Line(1);
    // 10 to 19 particles: the built-in truncates the count.
    Call(self, other, fn::part_emitter_burst,
         {V(self, iv::FirstParticleSystem), V(self, iv::first_emitter), V(self, iv::first_particle),
          QXZVL_random(10) + 10});
    frame.Line(1);
    Call(self, other, fn::part_system_drawit, {V(self, iv::FirstParticleSystem)});
    QXZVL_surface_reset_target();
}

void zvl_Object_o_particle_blast_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_blast_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_light_source_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_Create_0");
    frame.Line(1);
    V(self, iv::owner) = -4;
    V(self, iv::radius) = 200;
    frame.Line(1);
    V(self, iv::tilemap) = Call(self, other, fn::layer_get_id, {Text("layer_tile_collision")});
    frame.Line(1);
    FreeLeftovers(self, other);
    // A 2D position followed by a colour: the shadow geometry's vertex.
    Call(self, other, fn::vertex_format_begin);
    Call(self, other, fn::vertex_format_add_position);
    Call(self, other, fn::vertex_format_add_color);
    V(self, iv::light_vertex_format) = Call(self, other, fn::vertex_format_end);
    Track(self, other, iv::light_vertex_format, V(self, iv::light_vertex_format));
    frame.Line(1);
    V(self, iv::light_vbuffer) = Call(self, other, fn::vertex_create_buffer);
    Track(self, other, iv::light_vbuffer, V(self, iv::light_vbuffer));
    frame.Line(1);
    V(self, iv::LightPosRadius) = Call(self, other, fn::shader_get_uniform, {kLightShader, Text("u_fLightPositionRadius")});
}

void zvl_Object_o_light_source_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_Step_0");
    (void)other;
    frame.Line(1);
    // Follows its owner; with no owner the position reads 0.
    Set(self, bv::x, OtherGetBuiltIn(V(self, iv::owner), bv::x));
    frame.Line(1);
    Set(self, bv::y, OtherGetBuiltIn(V(self, iv::owner), bv::y));
}

void zvl_Object_o_light_source_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_source_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_helper_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_helper_controller_Create_0");
    frame.Line(1);
    const QXRValue layer = Call(self, other, fn::layer_get_id, {Text("layer_instance_helper")});
    // The camera, the music, the HUD, the pause menu and the particle,
    // pop-up and light controllers, all where the helper stands.
    static constexpr int kHelpers[] = {14, 15, 16, 17, 23, 24, 25};
    for (int object : kHelpers) {
        frame.Line(1);
        Call(self, other, fn::instance_create_layer, {Get(self, bv::x), Get(self, bv::y), layer, object});
    }
}

void zvl_Object_o_helper_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_helper_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_parent_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Create_0");
    frame.Line(1);
    V(self, iv::object_list) = Array(self, other);
    V(self, iv::script_draw) = 0.0;
    V(self, iv::camera_x) = 0.0;
    V(self, iv::camera_y) = 0.0;
    V(self, iv::camera_width) = G(gv::window_width);
    V(self, iv::camera_height) = G(gv::window_height);
    V(self, iv::surf) = -1;
}

void zvl_Object_o_parent_controller_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Step_0");
    frame.Line(1);
    // The view rectangle: a window-sized area centred on the camera.
    if (QXZVL_instance_exists(self, other, kCameraObject)) {
        V(self, iv::camera_x) = OtherGetBuiltIn(kCameraObject, bv::x) - G(gv::window_width) / 2.0;
        V(self, iv::camera_y) = OtherGetBuiltIn(kCameraObject, bv::y) - G(gv::window_height) / 2.0;
    } else {
        V(self, iv::camera_x) = 0.0;
        V(self, iv::camera_y) = 0.0;
    }
    frame.Line(1);
    V(self, iv::camera_width) = G(gv::window_width);
    V(self, iv::camera_height) = G(gv::window_height);
}

void zvl_Object_o_parent_controller_Draw_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_Draw_0");
    frame.Line(1);
    // The draw script once for every listed object that has an instance.
    QXRValue i = 0;
    while (zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::object_list)}))) {
        frame.Line(1);
        const QXRValue object = Elem(V(self, iv::object_list), I(i));
        if (QXZVL_instance_exists(self, other, I(object))) ScriptNumber(self, other, V(self, iv::script_draw), {object});
        frame.Line(1);
        i = i + 1;
    }
}

void zvl_Object_o_parent_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_parent_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_particle_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_controller_Create_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    V(self, iv::object_list) = Array(self, other, {11});  // o_particle_blast
    V(self, iv::script_draw) = scr::controller_particle_draw;
}

void zvl_Object_o_particle_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_particle_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_popup_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_popup_controller_Create_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    V(self, iv::object_list) = Array(self, other, {10});  // o_damage_popup
    V(self, iv::script_draw) = scr::controller_popup_draw;
}

void zvl_Object_o_popup_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_popup_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_light_controller_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_controller_Create_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    V(self, iv::object_list) = Array(self, other, {20});  // o_light_source
    V(self, iv::script_draw) = scr::controller_light_draw;
}

void zvl_Object_o_light_controller_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_light_controller_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
