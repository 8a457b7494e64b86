#include "ashen/api.h"

#include <algorithm>

#include "room/room.h"
#include "value/builtins_random_math.h"
#include "world/builtins_instance.h"

using namespace ashen;

namespace {

// The object the camera follows: the player's object (o_player). -4 is no one.
constexpr int kPlayerObject = 6;
constexpr int kNoOne = -4;
// The fighter state in which the camera shakes (pain).
constexpr int kPainState = 3;

// Whether `follow` names an instance that is there to follow.
bool FollowedExists(CInstance* self, CInstance* other)
{
    const QXRValue& follow = V(self, iv::follow);
    return !zvl::Equal(follow, kNoOne) && QXZVL_instance_exists(self, other, I(follow));
}

// The window, the application surface and the GUI at the configured window
// size, without antialiasing or vertical sync.
void SizeWindow(CInstance* self, CInstance* other)
{
    const QXRValue& width = G(gv::window_width);
    const QXRValue& height = G(gv::window_height);
    Call(self, other, fn::window_set_size, {width, height});
    Call(self, other, fn::surface_resize, {Get(self, bv::application_surface), width, height});
    Call(self, other, fn::display_set_gui_size, {width, height});
    Call(self, other, fn::display_reset, {0, 0});
}

// One axis of the view's centre kept at least half a view from each edge
// of the room (at the room's middle when the room is smaller than the view).
double Inside(double centre, double view, double room)
{
    if (room <= view) return room / 2;
    return std::clamp(centre, view / 2, room - view / 2);
}

// The view looks at the camera's position, moved in where it would show
// what lies beyond an edge of the room. Only the view shown is moved: the
// camera keeps the position its glide and shake give it, which the
// parallax, the audio listener and the debug readout are taken from.
QXRValue LookAt(CInstance* self, CInstance* other)
{
    double x = R(Get(self, bv::x));
    double y = R(Get(self, bv::y));
    if (Run_Room != nullptr) {
        x = Inside(x, R(G(gv::game_width)), Run_Room->m_Width);
        y = Inside(y, R(G(gv::game_height)), Run_Room->m_Height);
    }
    return Call(self, other, fn::matrix_build_lookat, {x, y, V(self, iv::magic_number), x, y, 0, 0, 1, 0});
}

}  // namespace

void zvl_Script_parallax_all_bg(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_parallax_all_bg");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Back to front: each layer moves with about a tenth of the camera's
    // displacement from its start, the front one slightly more.
    QXRValue layers = Array(self, other,
                            {Call(self, other, fn::layer_get_id, {Text("layer_bg")}),
                             Call(self, other, fn::layer_get_id, {Text("layer_asset_bg_back")}),
                             Call(self, other, fn::layer_get_id, {Text("layer_asset_bg_middle")}),
                             Call(self, other, fn::layer_get_id, {Text("layer_asset_bg_front")})});
    frame.Line(1);
    const double f = 10;
    QXRValue i = 0;
    while (zvl::Less(i, Call(self, other, fn::array_length_1d, {layers}))) {
        frame.Line(1);
        const double n = R(Call(self, other, fn::array_length_1d, {layers}));
        const QXRValue shift = (Get(self, bv::x) - Get(self, bv::xstart)) / (f - R(i) / n);
        Call(self, other, fn::layer_x, {Elem(layers, I(i)), shift});
        frame.Line(1);
        i = i + 1;
    }
}

void zvl_Object_o_camera_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Create_0");
    frame.Line(1);
    V(self, iv::camera) = Call(self, other, fn::camera_create);
    frame.Line(1);
    SizeWindow(self, other);
    frame.Line(1);
    V(self, iv::magic_number) = -10;
    V(self, iv::glide_rate) = 5;
    V(self, iv::shake_rate) = 5;
    V(self, iv::shaking) = 0.0;
    frame.Line(1);
    // Eye at the camera's position at z -10, looking at the same point on
    // the room plane, y up; an orthographic view of the game's size.
    const QXRValue view = LookAt(self, other);
    const QXRValue projection =
        Call(self, other, fn::matrix_build_projection_ortho, {G(gv::game_width), G(gv::game_height), 1, 9999});
    Call(self, other, fn::camera_set_view_mat, {V(self, iv::camera), view});
    Call(self, other, fn::camera_set_proj_mat, {V(self, iv::camera), projection});
    frame.Line(1);
    Set(self, bv::view_camera, V(self, iv::camera), 0);
    frame.Line(1);
    V(self, iv::follow) = QXZVL_instance_exists(self, other, kPlayerObject) ? kPlayerObject : kNoOne;
    frame.Line(1);
    V(self, iv::x_to) = Get(self, bv::x);
    V(self, iv::y_to) = Get(self, bv::y);
}

void zvl_Object_o_camera_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Step_0");
    frame.Line(1);
    if (!FollowedExists(self, other)) {
        // No one to follow (yet, or any more: the followed player is gone):
        // look for a player again and hold still until there is one, rather
        // than glide toward the variables of an instance that is not there.
        if (!zvl::Equal(V(self, iv::follow), kNoOne)) V(self, iv::shaking) = 0.0;
        V(self, iv::follow) = QXZVL_instance_exists(self, other, kPlayerObject) ? kPlayerObject : kNoOne;
    } else {
        V(self, iv::shaking) = zvl::Equal(OtherGet(V(self, iv::follow), iv::current_state), kPainState) ? 1 : 0;
    }
    frame.Line(1);
    if (Truth(V(self, iv::shaking))) {
        const int rate = I(V(self, iv::shake_rate));
        Set(self, bv::x, OtherGetBuiltIn(V(self, iv::follow), bv::x) + QXZVL_irandom_range(-rate, rate));
        Set(self, bv::y, OtherGetBuiltIn(V(self, iv::follow), bv::y) + QXZVL_irandom_range(-rate, rate));
    } else {
        // A fifth of the remaining distance per step, toward the target
        // taken one step earlier.
        Set(self, bv::x, Get(self, bv::x) + (V(self, iv::x_to) - Get(self, bv::x)) / V(self, iv::glide_rate));
        Set(self, bv::y, Get(self, bv::y) + (V(self, iv::y_to) - Get(self, bv::y)) / V(self, iv::glide_rate));
        if (!zvl::Equal(V(self, iv::follow), kNoOne)) {
            V(self, iv::x_to) = OtherGetBuiltIn(V(self, iv::follow), bv::x);
            V(self, iv::y_to) = OtherGetBuiltIn(V(self, iv::follow), bv::y);
        }
    }
    frame.Line(1);
    Call(self, other, fn::camera_set_view_mat, {V(self, iv::camera), LookAt(self, other)});
    frame.Line(1);
    Call(self, other, fn::audio_listener_position, {Get(self, bv::x), Get(self, bv::y), 0});
    frame.Line(1);
    Script(zvl_Script_parallax_all_bg, self, other);
}

void zvl_Object_o_camera_Step_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_Step_1");
    frame.Line(1);
    if (!Truth(Get(self, bv::view_enabled))) {
        Set(self, bv::view_visible, 1, 0);
        Set(self, bv::view_enabled, 1);
    }
    frame.Line(1);
    if (zvl::NotEqual(Get(self, bv::view_wport, 0), G(gv::window_width)) ||
        zvl::NotEqual(Get(self, bv::view_hport, 0), G(gv::window_height))) {
        Set(self, bv::view_wport, G(gv::window_width), 0);
        Set(self, bv::view_hport, G(gv::window_height), 0);
    }
    frame.Line(1);
    if (zvl::NotEqual(Get(self, bv::room_speed), G(gv::game_speed))) Set(self, bv::room_speed, G(gv::game_speed));
    frame.Line(1);
    // A window resized by hand goes back to the configured size.
    if (zvl::NotEqual(Call(self, other, fn::window_get_width), G(gv::window_width)) ||
        zvl::NotEqual(Call(self, other, fn::window_get_height), G(gv::window_height)))
        SizeWindow(self, other);
}

void zvl_Object_o_camera_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_camera_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_music_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_Create_0");
    frame.Line(1);
    // Sound 16, the music: priority 1, looping.
    G(gv::music) = Call(self, other, fn::audio_play_sound, {16, 1, 1});
}

void zvl_Object_o_music_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_Step_0");
    frame.Line(1);
    // M (key code 77) switches the music off and on.
    if (Truth(Call(self, other, fn::keyboard_check_pressed, {77}))) G(gv::mute) = Not(G(gv::mute));
    frame.Line(1);
    if (Truth(G(gv::mute))) Call(self, other, fn::audio_pause_sound, {G(gv::music)});
    frame.Line(1);
    if (!Truth(G(gv::mute))) Call(self, other, fn::audio_resume_sound, {G(gv::music)});
}

void zvl_Object_o_music_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_music_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
