#include "ashen/api.h"

#include "room/builtins_room.h"

using namespace ashen;

void zvl_Script_init_all(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_all");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    G(gv::window_width) = 1280;
    G(gv::window_height) = 720;
    G(gv::zoom) = 2;
    G(gv::game_speed) = 60;
    // The view is the window scaled down by the zoom, from the values just set.
    G(gv::game_width) = G(gv::window_width) / G(gv::zoom);
    G(gv::game_height) = G(gv::window_height) / G(gv::zoom);
    Call(self, other, fn::window_center);
    G(gv::GRAVITY) = 0.5;
    G(gv::FRICTION) = 0.5;
    G(gv::ACCELERATION) = 0.5;
    G(gv::debug) = 0.0;
    G(gv::text) = 0.0;
    G(gv::hitboxes) = 0.0;
    G(gv::godmode) = 0.0;
    Call(self, other, fn::randomize);
    G(gv::pause) = 0.0;
    G(gv::gameover) = 0.0;
    G(gv::mute) = 0.0;
    Set(self, bv::score, 0);
    Script(zvl_Script_init_surfaces, self, other);
    Script(zvl_Script_init_sprites, self, other);
    Script(zvl_Script_init_audio, self, other);
    Script(zvl_Script_init_player_input, self, other);
    Script(zvl_Script_init_particle_system, self, other);
}

void zvl_Script_init_surfaces(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_surfaces");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_sprites(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_sprites");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    // Playback speeds in frames per step (speed type 1), by sprite number.
    struct SpriteSpeed {
        int sprite;
        double speed;
    };
    static constexpr SpriteSpeed kSpeeds[] = {
        {5, 0.03},   // player rest
        {6, 0.2},    // player run
        {10, 0.24},  // player dodge
        {11, 0.3},   // player ground attack 1
        {12, 0.3},   // player ground attack 2
        {13, 0.3},   // player air attack 1
        {14, 0.3},   // player air attack 2
        {23, 0.02},  // reptile rest
        {24, 0.2},   // reptile run
        {26, 0.4},   // reptile dodge
        {29, 0.3},   // reptile ground attack 1
        {30, 0.3},   // reptile ground attack 2
        {37, 0.03},  // mushroom idle
        {38, 0.3},   // mushroom run
    };
    for (const SpriteSpeed& entry : kSpeeds) {
        frame.Line(1);
        Call(self, other, fn::sprite_set_speed, {entry.sprite, entry.speed, 1});
    }
}

void zvl_Script_init_audio(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_audio");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Exponent distance without clamping.
    Call(self, other, fn::audio_falloff_set_model, {5});
    Call(self, other, fn::audio_channel_num, {128});
    Call(self, other, fn::audio_master_gain, {1});
    Call(self, other, fn::audio_group_load, {2});
    Call(self, other, fn::audio_group_load, {1});
    // The listener looks down -z with y up.
    Call(self, other, fn::audio_listener_orientation, {0, 0, -1000, 0, 1, 0});
    G(gv::music) = 0.0;
}

void zvl_Script_init_player_input(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_player_input");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
    frame.Line(1);
    G(gv::key_back) = 27;     // Escape
    G(gv::key_enter) = 13;    // Return
    G(gv::key_left) = 37;     // left arrow
    G(gv::key_right) = 39;    // right arrow
    G(gv::key_up) = 38;       // up arrow
    G(gv::key_down) = 40;     // down arrow
    G(gv::key_jump) = 38;     // up arrow, the same key as up
    G(gv::key_attack) = 70;   // F
    G(gv::key_dodge) = 68;    // D
    G(gv::key_special) = 83;  // S
}

void zvl_Script_init_particle_system(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_particle_system");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Script_init_light_system(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_init_light_system");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void zvl_Object_o_init_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_init_Create_0");
    frame.Line(1);
    Script(zvl_Script_init_all, self, other);
    frame.Line(1);
    QXZVL_room_goto_next();
}

void zvl_Object_o_init_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_init_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

// Each playing room starts with the texture pages released, so only what the
// room draws is loaded again.
void zvl_Room_r_abstract_parent_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_abstract_parent_Create");
    frame.Line(1);
    Call(self, other, fn::draw_texture_flush);
}

void zvl_Room_r_boss_level_test_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_boss_level_test_Create");
    frame.Line(1);
    Call(self, other, fn::draw_texture_flush);
}

void zvl_Room_r_demo_test_Create(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Room_r_demo_test_Create");
    frame.Line(1);
    Call(self, other, fn::draw_texture_flush);
}
