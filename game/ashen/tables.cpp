// Ashen Drift's side of the hand-over: the code table by code index, the
// variable table (slot by position) and the built-in table, and InitLLVM
// that hands them to the runner.
#include <cstdint>

#include "conventions.h"
#include "handover.h"
#include "ashen/functions.h"
#include "ashen/ids.h"
#include "ashen/records.h"

namespace ashen {

namespace fn {
// The records of the built-in functions, each a name and a number that starts at 0. They stand in
// the same order as their addresses in g_Funcs, and the game's code reaches them as fn::name. A
// new function needs both a record here and its address in g_Funcs ahead of the closing null; with
// the record alone, the table would not carry it to the runner.
SLLVMFunc window_center = {"window_center", 0};
// Called from zvl_Script_init_all before the room change, so random values such as the pop-ups'
// offsets and tilt differ from one run to the next.
SLLVMFunc randomize = {"randomize", 0};
// zvl_Script_init_sprites calls this once for each of its fourteen rows. With speed type 1 a value
// of 0.3 moves the animation on by 0.3 frames a step, so one frame lasts a little over three
// steps.
SLLVMFunc sprite_set_speed = {"sprite_set_speed", 0};
SLLVMFunc audio_falloff_set_model = {"audio_falloff_set_model", 0};
SLLVMFunc audio_channel_num = {"audio_channel_num", 0};
SLLVMFunc audio_master_gain = {"audio_master_gain", 0};
// Loading goes on in the background, so the return of this call does not mean that the sounds of
// the group are ready to play.
SLLVMFunc audio_group_load = {"audio_group_load", 0};
SLLVMFunc audio_listener_orientation = {"audio_listener_orientation", 0};
// The text holds marks that a C++ name cannot, so the identifier differs from it. The quoted text
// is what reaches the runner and has to stay exactly as it is; the identifier can be renamed
// freely along with its uses.
SLLVMFunc new_array = {"@@NewZVLArray@@", 0};
SLLVMFunc instance_nearest = {"instance_nearest", 0};
SLLVMFunc layer_get_id = {"layer_get_id", 0};
SLLVMFunc instance_create_layer = {"instance_create_layer", 0};
SLLVMFunc sprite_get_xoffset = {"sprite_get_xoffset", 0};
SLLVMFunc sprite_get_width = {"sprite_get_width", 0};
SLLVMFunc sprite_get_yoffset = {"sprite_get_yoffset", 0};
SLLVMFunc sprite_get_height = {"sprite_get_height", 0};
// Moves the first value toward the second by the given share. The pop-ups feed the result back in
// on the next step, so the gap shrinks by the same share each time: with 0.2 a gap of 1 becomes
// 0.8, then 0.64. The motion is fast at first and slows near the goal.
SLLVMFunc lerp = {"lerp", 0};
SLLVMFunc distance_to_point = {"distance_to_point", 0};
SLLVMFunc audio_emitter_position = {"audio_emitter_position", 0};
SLLVMFunc audio_play_sound_on = {"audio_play_sound_on", 0};
// The debug pop-up asks for this on each turn of its draw loop, so the loop follows the length the
// array has at that moment. The four elements set at creation give the indices 0 to 3.
SLLVMFunc array_length_1d = {"array_length_1d", 0};
SLLVMFunc instance_find = {"instance_find", 0};
SLLVMFunc distance_to_object = {"distance_to_object", 0};
SLLVMFunc ds_queue_size = {"ds_queue_size", 0};
SLLVMFunc keyboard_check_pressed = {"keyboard_check_pressed", 0};
SLLVMFunc ds_queue_enqueue = {"ds_queue_enqueue", 0};
SLLVMFunc ds_queue_empty = {"ds_queue_empty", 0};
// Reads the front entry and leaves it in the queue, while ds_queue_dequeue takes it out. Both
// records have the same type, so mixing up their names would still compile and would change what
// callers get.
SLLVMFunc ds_queue_head = {"ds_queue_head", 0};
SLLVMFunc ds_queue_dequeue = {"ds_queue_dequeue", 0};
SLLVMFunc clamp = {"clamp", 0};
SLLVMFunc audio_is_playing = {"audio_is_playing", 0};
SLLVMFunc keyboard_check_released = {"keyboard_check_released", 0};
SLLVMFunc layer_sprite_create = {"layer_sprite_create", 0};
SLLVMFunc array_get = {"array_get", 0};
SLLVMFunc tilemap_get_at_pixel = {"tilemap_get_at_pixel", 0};
SLLVMFunc array_set = {"array_set", 0};
SLLVMFunc point_in_rectangle = {"point_in_rectangle", 0};
SLLVMFunc rectangle_in_triangle = {"rectangle_in_triangle", 0};
// Shares its name with a C library function, as sqrt does further down. Being inside fn keeps the
// two apart, so uses need the fn:: prefix even where namespace ashen is opened with a using
// directive.
SLLVMFunc floor = {"floor", 0};
SLLVMFunc draw_triangle = {"draw_triangle", 0};
SLLVMFunc draw_text = {"draw_text", 0};
// Both pop-up draw routines turn their values into text with this before drawing. The result is
// again a script value, which is why the damage number can be joined to the minus sign with a
// plain +.
SLLVMFunc string = {"string", 0};
SLLVMFunc draw_circle_color = {"draw_circle_color", 0};
SLLVMFunc draw_healthbar = {"draw_healthbar", 0};
SLLVMFunc sqrt = {"sqrt", 0};
// Finds a uniform by its name in the shader source, so the texts passed by the pop-up drawing,
// pixelH and pixelW, have to match the names declared in that shader.
SLLVMFunc shader_get_uniform = {"shader_get_uniform", 0};
SLLVMFunc texture_get_texel_width = {"texture_get_texel_width", 0};
SLLVMFunc font_get_texture = {"font_get_texture", 0};
SLLVMFunc texture_get_texel_height = {"texture_get_texel_height", 0};
SLLVMFunc shader_is_compiled = {"shader_is_compiled", 0};
// Stays in force for later drawing until shader_reset is called, so a path that calls this must
// also reach the reset. The pop-up script leaves early only before this call, never between the
// two.
SLLVMFunc shader_set = {"shader_set", 0};
SLLVMFunc shader_set_uniform_f = {"shader_set_uniform_f", 0};
// Takes eleven arguments: position, text, two scales, angle, four corner colours and alpha. The
// pop-ups pass one size for both scales, so the letters keep their proportions, and one colour for
// all four corners, so there is no gradient.
SLLVMFunc draw_text_transformed_color = {"draw_text_transformed_color", 0};
SLLVMFunc shader_reset = {"shader_reset", 0};
SLLVMFunc surface_exists = {"surface_exists", 0};
SLLVMFunc surface_create = {"surface_create", 0};
SLLVMFunc draw_clear_alpha = {"draw_clear_alpha", 0};
SLLVMFunc draw_surface = {"draw_surface", 0};
SLLVMFunc layer_x = {"layer_x", 0};
SLLVMFunc audio_emitter_create = {"audio_emitter_create", 0};
SLLVMFunc audio_emitter_falloff = {"audio_emitter_falloff", 0};
SLLVMFunc layer_tilemap_get_id = {"layer_tilemap_get_id", 0};
SLLVMFunc ds_queue_create = {"ds_queue_create", 0};
// Takes the sound, a priority and a loop flag. The headshot sound is played with priority 1 and
// flag 0, so it ends by itself and needs no handle kept to stop it.
SLLVMFunc audio_play_sound = {"audio_play_sound", 0};
SLLVMFunc ds_queue_destroy = {"ds_queue_destroy", 0};
SLLVMFunc audio_emitter_free = {"audio_emitter_free", 0};
SLLVMFunc event_inherited = {"event_inherited", 0};
SLLVMFunc sprite_get_texture = {"sprite_get_texture", 0};
SLLVMFunc part_system_create = {"part_system_create", 0};
SLLVMFunc part_type_create = {"part_type_create", 0};
SLLVMFunc part_type_shape = {"part_type_shape", 0};
SLLVMFunc part_type_scale = {"part_type_scale", 0};
SLLVMFunc part_type_size = {"part_type_size", 0};
SLLVMFunc part_type_color1 = {"part_type_color1", 0};
SLLVMFunc part_type_alpha2 = {"part_type_alpha2", 0};
SLLVMFunc part_type_speed = {"part_type_speed", 0};
SLLVMFunc part_type_direction = {"part_type_direction", 0};
SLLVMFunc part_type_gravity = {"part_type_gravity", 0};
SLLVMFunc part_type_orientation = {"part_type_orientation", 0};
SLLVMFunc part_type_life = {"part_type_life", 0};
SLLVMFunc part_type_blend = {"part_type_blend", 0};
SLLVMFunc part_emitter_create = {"part_emitter_create", 0};
SLLVMFunc part_emitter_region = {"part_emitter_region", 0};
SLLVMFunc part_system_drawit = {"part_system_drawit", 0};
SLLVMFunc part_emitter_burst = {"part_emitter_burst", 0};
SLLVMFunc audio_stop_all = {"audio_stop_all", 0};
SLLVMFunc room_restart = {"room_restart", 0};
SLLVMFunc show_debug_overlay = {"show_debug_overlay", 0};
SLLVMFunc camera_create = {"camera_create", 0};
SLLVMFunc window_set_size = {"window_set_size", 0};
SLLVMFunc surface_resize = {"surface_resize", 0};
SLLVMFunc display_set_gui_size = {"display_set_gui_size", 0};
SLLVMFunc display_reset = {"display_reset", 0};
SLLVMFunc matrix_build_lookat = {"matrix_build_lookat", 0};
SLLVMFunc matrix_build_projection_ortho = {"matrix_build_projection_ortho", 0};
SLLVMFunc camera_set_view_mat = {"camera_set_view_mat", 0};
SLLVMFunc camera_set_proj_mat = {"camera_set_proj_mat", 0};
SLLVMFunc audio_listener_position = {"audio_listener_position", 0};
SLLVMFunc window_get_width = {"window_get_width", 0};
SLLVMFunc window_get_height = {"window_get_height", 0};
SLLVMFunc audio_pause_sound = {"audio_pause_sound", 0};
SLLVMFunc audio_resume_sound = {"audio_resume_sound", 0};
SLLVMFunc draw_get_alpha = {"draw_get_alpha", 0};
SLLVMFunc draw_text_color = {"draw_text_color", 0};
SLLVMFunc room_goto = {"room_goto", 0};
SLLVMFunc sprite_create_from_surface = {"sprite_create_from_surface", 0};
SLLVMFunc surface_get_width = {"surface_get_width", 0};
SLLVMFunc surface_get_height = {"surface_get_height", 0};
SLLVMFunc instance_deactivate_all = {"instance_deactivate_all", 0};
SLLVMFunc instance_activate_all = {"instance_activate_all", 0};
SLLVMFunc draw_rectangle_color = {"draw_rectangle_color", 0};
SLLVMFunc vertex_format_begin = {"vertex_format_begin", 0};
SLLVMFunc vertex_format_add_position = {"vertex_format_add_position", 0};
SLLVMFunc vertex_format_add_color = {"vertex_format_add_color", 0};
SLLVMFunc vertex_format_end = {"vertex_format_end", 0};
SLLVMFunc vertex_create_buffer = {"vertex_create_buffer", 0};
// Called by the creation code of the three rooms. It is the last function record, so its address
// is the last one in g_Funcs before the null.
SLLVMFunc draw_texture_flush = {"draw_texture_flush", 0};
}  // namespace fn

namespace bv {
// The built-in variables carry -1 where the game's own carry a slot number. Their places in g_Vars
// begin at position 224, after the fixed slots, with score there and x at 225. That position is
// not a slot number, and the record says so by its -1.
SLLVMVar score = {"score", -1};
SLLVMVar x = {"x", -1};
SLLVMVar y = {"y", -1};
// From here on the order in g_Vars has names of the game's own mixed in: attack_stats stands
// between y and this record, which puts image_xscale at position 228. The order of the records
// here is not a guide to positions there.
SLLVMVar image_xscale = {"image_xscale", -1};
SLLVMVar bbox_left = {"bbox_left", -1};
SLLVMVar bbox_bottom = {"bbox_bottom", -1};
SLLVMVar bbox_right = {"bbox_right", -1};
SLLVMVar bbox_top = {"bbox_top", -1};
SLLVMVar object_index = {"object_index", -1};
SLLVMVar id = {"id", -1};
// An array variable, so reads and writes take an index as well. In the pop-ups index 0 is the
// blink timer, which Step arms again whenever it is below zero, and index 1 is the fade timer,
// which Create sets once.
SLLVMVar alarm = {"alarm", -1};
// Steps per second. The pop-ups derive their times from it rather than from fixed step counts: at
// 60 the fade begins after 60 steps and the flash turns over after 60 / 30 = 2; at 30 the same
// values are 30 and 1, so the real time stays equal.
SLLVMVar room_speed = {"room_speed", -1};
SLLVMVar sprite_index = {"sprite_index", -1};
SLLVMVar image_index = {"image_index", -1};
// A constant of the script language, kept in the variable table like pointer_null after it.
// Neither belongs to an instance, yet both have a record and a place in g_Vars like the real
// variables.
SLLVMVar undefined = {"undefined", -1};
SLLVMVar pointer_null = {"pointer_null", -1};
SLLVMVar image_number = {"image_number", -1};
SLLVMVar xstart = {"xstart", -1};
SLLVMVar fps = {"fps", -1};
SLLVMVar application_surface = {"application_surface", -1};
SLLVMVar view_camera = {"view_camera", -1};
SLLVMVar view_enabled = {"view_enabled", -1};
SLLVMVar view_visible = {"view_visible", -1};
SLLVMVar view_wport = {"view_wport", -1};
SLLVMVar view_hport = {"view_hport", -1};
}  // namespace bv

namespace {

// The fixed-slot records; the instance copies of the eight key variables
// share the globals' records.
SLLVMVar v_window_width = {"window_width", 0};
// The number has to equal the record's position in g_Vars: this one is 1 and stands second there.
// The compiler does not check this. Putting a new variable in the middle means renumbering the
// later records and keeping both lists in step, or a name and its slot would no longer belong
// together.
SLLVMVar v_window_height = {"window_height", 1};
// Set to 2 before the view size is worked out, and used as a divisor there, so it must not be zero
// at that point.
SLLVMVar v_zoom = {"zoom", 2};
// Set to 60 by zvl_Script_init_all. It is a variable apart from the built-in room_speed, and the
// pop-ups take their timing from room_speed, so a change here does not alter their blink or fade.
SLLVMVar v_game_speed = {"game_speed", 3};
// Worked out once as window_width / zoom, which gives 1280 / 2 = 640, with 720 / 2 = 360 for
// game_height. Both are stored results: changing the window size or the zoom later does not update
// them.
SLLVMVar v_game_width = {"game_width", 4};
SLLVMVar v_game_height = {"game_height", 5};
SLLVMVar v_GRAVITY = {"GRAVITY", 6};
SLLVMVar v_FRICTION = {"FRICTION", 7};
SLLVMVar v_ACCELERATION = {"ACCELERATION", 8};
// Together with text, hitboxes and godmode this is set to zero at startup, so the four switches
// are off until something turns them on.
SLLVMVar v_debug = {"debug", 9};
SLLVMVar v_text = {"text", 10};
SLLVMVar v_hitboxes = {"hitboxes", 11};
SLLVMVar v_godmode = {"godmode", 12};
SLLVMVar v_pause = {"pause", 13};
SLLVMVar v_gameover = {"gameover", 14};
SLLVMVar v_mute = {"mute", 15};
// Set by zvl_Script_init_audio and not in the body of zvl_Script_init_all, though that script runs
// it. Reading this global is meaningful only after the audio setup has run.
SLLVMVar v_music = {"music", 16};
// The first of ten key codes, slots 17 to 26, filled by zvl_Script_init_player_input in slot
// order. They are numbers of keys on the keyboard, 27 here for Escape, and not the state of a key.
SLLVMVar v_key_back = {"key_back", 17};
SLLVMVar v_key_enter = {"key_enter", 18};
// The first of the eight records that g_Vars lists twice: position 19 for the global and 94 for
// the instance variable of the same name. The record keeps the number 19, so a position cannot be
// recovered from it when the instance copy is meant.
SLLVMVar v_key_left = {"key_left", 19};
SLLVMVar v_key_right = {"key_right", 20};
SLLVMVar v_key_up = {"key_up", 21};
SLLVMVar v_key_down = {"key_down", 22};
// Set to 38, the same code as key_up, so one press of the up arrow answers to both names. The
// instance copy stands at position 105.
SLLVMVar v_key_jump = {"key_jump", 23};
SLLVMVar v_key_attack = {"key_attack", 24};
SLLVMVar v_key_dodge = {"key_dodge", 25};
// The last global, slot 26. The 27 globals take slots 0 to 26 and instance variables follow, so a
// new global at the end of this group would push the number of each instance variable up by one.
SLLVMVar v_key_special = {"key_special", 26};
// The first instance variable, slot 27. From here to slot 223 the names are read per instance, and
// two kinds of object that use the same name share one slot number while each instance holds its
// own value.
SLLVMVar v_vitality = {"vitality", 27};
SLLVMVar v_vitality_max = {"vitality_max", 28};
SLLVMVar v_vitality_regen = {"vitality_regen", 29};
// A different variable from vitality, told apart only by the trailing underscore. Stamina, poise
// and special follow the same pattern of four records: the plain name, _max, _regen and the
// underscore form.
SLLVMVar v_vitality_ = {"vitality_", 30};
SLLVMVar v_stamina = {"stamina", 31};
SLLVMVar v_stamina_max = {"stamina_max", 32};
SLLVMVar v_stamina_regen = {"stamina_regen", 33};
SLLVMVar v_stamina_ = {"stamina_", 34};
SLLVMVar v_poise = {"poise", 35};
SLLVMVar v_poise_max = {"poise_max", 36};
SLLVMVar v_poise_regen = {"poise_regen", 37};
SLLVMVar v_poise_ = {"poise_", 38};
SLLVMVar v_special = {"special", 39};
SLLVMVar v_special_max = {"special_max", 40};
SLLVMVar v_special_regen = {"special_regen", 41};
SLLVMVar v_special_ = {"special_", 42};
SLLVMVar v_stat_array = {"stat_array", 43};
SLLVMVar v_invincible = {"invincible", 44};
SLLVMVar v_dead = {"dead", 45};
SLLVMVar v_just_hit = {"just_hit", 46};
SLLVMVar v_velocity = {"velocity", 47};
SLLVMVar v_current_state = {"current_state", 48};
// In the pop-ups a run-once flag: Create sets it to 1, and the first Step works out the target
// size, plays the headshot sound if needed and clears it. Setting it again would repeat all of
// that.
SLLVMVar v_starting = {"starting", 49};
SLLVMVar v_NPC = {"NPC", 50};
SLLVMVar v_hitbox_head_top = {"hitbox_head_top", 51};
// The pop-ups read it in two places: the first Step takes the size from it, while drawing turns it
// into text each frame. A change after the first Step would alter the number shown and leave the
// size as it was.
SLLVMVar v_damage = {"damage", 52};
SLLVMVar v_headshot = {"headshot", 53};
SLLVMVar v_sweetspot = {"sweetspot", 54};
SLLVMVar v_script_movement = {"script_movement", 55};
SLLVMVar v_script_attack = {"script_attack", 56};
SLLVMVar v_script_dodge = {"script_dodge", 57};
SLLVMVar v_script_pain = {"script_pain", 58};
SLLVMVar v_script_recover = {"script_recover", 59};
SLLVMVar v_script_special = {"script_special", 60};
SLLVMVar v_script_death = {"script_death", 61};
SLLVMVar v_sprite_hitbox = {"sprite_hitbox", 62};
SLLVMVar v_hitbox_left = {"hitbox_left", 63};
SLLVMVar v_hitbox_right = {"hitbox_right", 64};
SLLVMVar v_hitbox_top = {"hitbox_top", 65};
SLLVMVar v_hitbox_bottom = {"hitbox_bottom", 66};
SLLVMVar v_sprite_hitbox_head = {"sprite_hitbox_head", 67};
SLLVMVar v_hitbox_head_left = {"hitbox_head_left", 68};
SLLVMVar v_hitbox_head_right = {"hitbox_head_right", 69};
SLLVMVar v_head_hitbox_offset = {"head_hitbox_offset", 70};
SLLVMVar v_hitbox_head_bottom = {"hitbox_head_bottom", 71};
SLLVMVar v_collision_tile_map_id = {"collision_tile_map_id", 72};
SLLVMVar v_on_ground = {"on_ground", 73};
SLLVMVar v_on_wall_left = {"on_wall_left", 74};
SLLVMVar v_on_wall_right = {"on_wall_right", 75};
SLLVMVar v_on_wall_bottom_left = {"on_wall_bottom_left", 76};
SLLVMVar v_on_wall_bottom_right = {"on_wall_bottom_right", 77};
SLLVMVar v_on_wall = {"on_wall", 78};
SLLVMVar v_x_direction = {"x_direction", 79};
SLLVMVar v_move = {"move", 80};
SLLVMVar v_horizontal_friction = {"horizontal_friction", 81};
SLLVMVar v_max_velocity_y = {"max_velocity_y", 82};
SLLVMVar v_s_emit = {"s_emit", 83};
SLLVMVar v_pause_input_start = {"pause_input_start", 84};
SLLVMVar v_pause_input = {"pause_input", 85};
SLLVMVar v_pause_input_length = {"pause_input_length", 86};
SLLVMVar v_play_sound_footstep = {"play_sound_footstep", 87};
SLLVMVar v_footstep_time = {"footstep_time", 88};
SLLVMVar v_sound_take_damage = {"sound_take_damage", 89};
SLLVMVar v_nearest_enemy = {"nearest_enemy", 90};
SLLVMVar v_enemy_list = {"enemy_list", 91};
SLLVMVar v_enemy_range = {"enemy_range", 92};
// The number jumps from 92 to 95 because positions 93 and 94 in g_Vars hold the instance copies of
// key_right and key_left, which have no records of their own. The gap is needed: closing it would
// shift this and the later numbers away from their positions.
SLLVMVar v_input_queue = {"input_queue", 95};
// Slots 96, 97 and 98 are the instance copies of key_attack, key_dodge and key_special, so the
// numbering goes on at 99.
SLLVMVar v_horizontal_acceleration = {"horizontal_acceleration", 99};
SLLVMVar v_max_velocity_x = {"max_velocity_x", 100};
SLLVMVar v_sprite_run = {"sprite_run", 101};
SLLVMVar v_sound_step = {"sound_step", 102};
SLLVMVar v_sound_run = {"sound_run", 103};
SLLVMVar v_sprite_rest = {"sprite_rest", 104};
// Slot 105 before this one is the instance copy of key_jump, a gap of one.
SLLVMVar v_jump_stamina_cost = {"jump_stamina_cost", 106};
SLLVMVar v_jump_speed_y = {"jump_speed_y", 107};
SLLVMVar v_sound_jump = {"sound_jump", 108};
SLLVMVar v_sprite_walljump = {"sprite_walljump", 109};
SLLVMVar v_sprite_air = {"sprite_air", 110};
SLLVMVar v_combo = {"combo", 111};
SLLVMVar v_attack_ground_1_point_array = {"attack_ground_1_point_array", 112};
SLLVMVar v_current_point_array = {"current_point_array", 113};
SLLVMVar v_attack_ground_1_stats = {"attack_ground_1_stats", 114};
SLLVMVar v_current_attack_stats = {"current_attack_stats", 115};
SLLVMVar v_sound_attack_ground_1 = {"sound_attack_ground_1", 116};
SLLVMVar v_current_attack_sound = {"current_attack_sound", 117};
SLLVMVar v_sprite_attack_ground_1 = {"sprite_attack_ground_1", 118};
SLLVMVar v_attack_ground_2_point_array = {"attack_ground_2_point_array", 119};
SLLVMVar v_attack_ground_2_stats = {"attack_ground_2_stats", 120};
SLLVMVar v_sound_attack_ground_2 = {"sound_attack_ground_2", 121};
SLLVMVar v_sprite_attack_ground_2 = {"sprite_attack_ground_2", 122};
SLLVMVar v_attack_air_1_point_array = {"attack_air_1_point_array", 123};
SLLVMVar v_attack_air_1_stats = {"attack_air_1_stats", 124};
SLLVMVar v_sound_attack_air_1 = {"sound_attack_air_1", 125};
SLLVMVar v_sprite_attack_air_1 = {"sprite_attack_air_1", 126};
SLLVMVar v_attack_air_2_point_array = {"attack_air_2_point_array", 127};
SLLVMVar v_attack_air_2_stats = {"attack_air_2_stats", 128};
SLLVMVar v_sound_attack_air_2 = {"sound_attack_air_2", 129};
SLLVMVar v_sprite_attack_air_2 = {"sprite_attack_air_2", 130};
SLLVMVar v_sprite_pain = {"sprite_pain", 131};
SLLVMVar v_sound_poise_break = {"sound_poise_break", 132};
SLLVMVar v_dodge_stamina_cost = {"dodge_stamina_cost", 133};
SLLVMVar v_sprite_dodge = {"sprite_dodge", 134};
SLLVMVar v_dodge_launch = {"dodge_launch", 135};
SLLVMVar v_sound_dodge = {"sound_dodge", 136};
SLLVMVar v_sound_death = {"sound_death", 137};
SLLVMVar v_sprite_corpse = {"sprite_corpse", 138};
SLLVMVar v_sprite_death = {"sprite_death", 139};
SLLVMVar v_sight_range = {"sight_range", 140};
SLLVMVar v_draw_variables = {"draw_variables", 141};
// Divisor for the pop-up's target size as well as the limit for blinking, so it has to be nonzero,
// and changing it moves both effects together. Create sets it to 200.
SLLVMVar v_damage_size_max = {"damage_size_max", 142};
SLLVMVar v_flash = {"flash", 143};
// Written by the drawing script each time it draws, just before use. The white that Create puts in
// is therefore replaced before the first text appears, and a colour set from elsewhere would not
// last.
SLLVMVar v_flash_color = {"flash_color", 144};
SLLVMVar v_size = {"size", 145};
SLLVMVar v_rotation = {"rotation", 146};
// Both kinds of pop-up use it as opacity and as their lifetime: they destroy themselves once it
// falls clearly below zero. Raising it makes an instance live longer, and the last drawn values
// are near zero, so nothing vanishes abruptly.
SLLVMVar v_alpha = {"alpha", 147};
SLLVMVar v_surf = {"surf", 148};
SLLVMVar v_camera_width = {"camera_width", 149};
SLLVMVar v_camera_height = {"camera_height", 150};
SLLVMVar v_camera_x = {"camera_x", 151};
SLLVMVar v_camera_y = {"camera_y", 152};
SLLVMVar v_LightPosRadius = {"LightPosRadius", 153};
SLLVMVar v_radius = {"radius", 154};
SLLVMVar v_sprite_special = {"sprite_special", 155};
SLLVMVar v_sound_idle = {"sound_idle", 156};
SLLVMVar v_sound_land = {"sound_land", 157};
SLLVMVar v_sound_recovery = {"sound_recovery", 158};
SLLVMVar v_sound_attack_charge_ground_1 = {"sound_attack_charge_ground_1", 159};
SLLVMVar v_sound_attack_charge_ground_2 = {"sound_attack_charge_ground_2", 160};
SLLVMVar v_sound_attack_charge_air_1 = {"sound_attack_charge_air_1", 161};
SLLVMVar v_sound_attack_charge_air_2 = {"sound_attack_charge_air_2", 162};
// Slots 163 and 164 are the instance copies of key_up and key_down, the last of the gaps. From
// here the numbers run without a break to 223.
SLLVMVar v_footstep_sound = {"footstep_sound", 165};
SLLVMVar v_draw_my_healthbars = {"draw_my_healthbars", 166};
SLLVMVar v_light_source = {"light_source", 167};
SLLVMVar v_owner = {"owner", 168};
SLLVMVar v_tilemap = {"tilemap", 169};
SLLVMVar v_interacting = {"interacting", 170};
SLLVMVar v_origin = {"origin", 171};
SLLVMVar v_vitality_damage_number = {"vitality_damage_number", 172};
SLLVMVar v_poise_damage_number = {"poise_damage_number", 173};
// The scatter of the debug pop-up on both axes, 20 pixels either way. The normal pop-up has
// placement_range instead, 5 pixels, and scatters only its x.
SLLVMVar v_range = {"range", 174};
// Holds the debug pop-up's lines in drawing order, numbers and texts mixed. The draw event
// converts each element by itself, and picks the colour from the index, so reordering the elements
// also changes which of them are red or orange.
SLLVMVar v_draw_array = {"draw_array", 175};
// A switch and not an amount: alarm 1 sets it to 1, and from then on each Step takes 0.05 off the
// alpha. Before that the pop-up stays fully opaque.
SLLVMVar v_fade = {"fade", 176};
// Serves twice in the pop-up: the scale it starts with, and the smallest target. A damage of 20 or
// less gives a target of at most 20 / 200 * 2 = 0.2, so such a pop-up does not grow at all.
SLLVMVar v_size_base = {"size_base", 177};
SLLVMVar v_size_target = {"size_target", 178};
SLLVMVar v_placement_range = {"placement_range", 179};
// Used both as a factor and as an upper limit for the target size. With the defaults the limit is
// reached exactly at 200 damage, and more damage only changes the number, not the scale.
SLLVMVar v_size_cap = {"size_cap", 180};
// The length of one half of the blink, in steps. Alarm 0 flips flash when it runs out, so a full
// white and red cycle takes two such periods plus the steps spent on arming the alarm again.
SLLVMVar v_flash_time = {"flash_time", 181};
// Fixed at creation as 20 pixels above the starting y. Moving the pop-up afterwards does not move
// the goal, and the easing in Step would pull it back to the old place.
SLLVMVar v_y_goal = {"y_goal", 182};
SLLVMVar v_FirstParticleSystem = {"FirstParticleSystem", 183};
SLLVMVar v_first_particle = {"first_particle", 184};
SLLVMVar v_first_emitter = {"first_emitter", 185};
SLLVMVar v_key_debug = {"key_debug", 186};
SLLVMVar v_key_room_restart = {"key_room_restart", 187};
SLLVMVar v_key_godmode = {"key_godmode", 188};
SLLVMVar v_key_hitbox = {"key_hitbox", 189};
SLLVMVar v_key_text = {"key_text", 190};
SLLVMVar v_helper_text = {"helper_text", 191};
SLLVMVar v_debug_message = {"debug_message", 192};
SLLVMVar v_camera = {"camera", 193};
SLLVMVar v_magic_number = {"magic_number", 194};
SLLVMVar v_glide_rate = {"glide_rate", 195};
SLLVMVar v_shake_rate = {"shake_rate", 196};
SLLVMVar v_shaking = {"shaking", 197};
SLLVMVar v_follow = {"follow", 198};
SLLVMVar v_x_to = {"x_to", 199};
SLLVMVar v_y_to = {"y_to", 200};
SLLVMVar v_player = {"player", 201};
SLLVMVar v_flash_stats = {"flash_stats", 202};
SLLVMVar v_alpha_default = {"alpha_default", 203};
SLLVMVar v_flash_max = {"flash_max", 204};
SLLVMVar v_flash_health = {"flash_health", 205};
SLLVMVar v_gameover_display_time = {"gameover_display_time", 206};
SLLVMVar v_menu = {"menu", 207};
SLLVMVar v_current_option = {"current_option", 208};
SLLVMVar v_anim = {"anim", 209};
SLLVMVar v_anim_n = {"anim_n", 210};
SLLVMVar v_tween_amount = {"tween_amount", 211};
SLLVMVar v_draw_x_start = {"draw_x_start", 212};
SLLVMVar v_draw_y_start = {"draw_y_start", 213};
SLLVMVar v_spacing = {"spacing", 214};
SLLVMVar v_pause_screenshot = {"pause_screenshot", 215};
SLLVMVar v_menu_option = {"menu_option", 216};
SLLVMVar v_title = {"title", 217};
SLLVMVar v_subtitle = {"subtitle", 218};
SLLVMVar v_start_room = {"start_room", 219};
SLLVMVar v_light_vertex_format = {"light_vertex_format", 220};
SLLVMVar v_light_vbuffer = {"light_vbuffer", 221};
SLLVMVar v_object_list = {"object_list", 222};
// The last fixed slot, 223, which makes 224 fixed positions in all: 216 records numbered here and
// eight repeats of key records. A new instance variable can be added after this one with number
// 224 without touching earlier slots, provided its address goes right before that of score in
// g_Vars.
SLLVMVar v_script_draw = {"script_draw", 223};
// Names of the game's own that no function reads through the table.
SLLVMVar v_attack_stats = {"attack_stats", -1};
// Like the other records of this group it carries -1 because its place, 229, lies past the fixed
// slots. The group is scattered among the built-ins in g_Vars, so its order there is not the block
// seen here.
SLLVMVar v_velocity_break = {"velocity_break", -1};
SLLVMVar v_hit_array = {"hit_array", -1};
SLLVMVar v_point_arrays = {"point_arrays", -1};
SLLVMVar v_point = {"point", -1};
SLLVMVar v_bbox_right_points = {"bbox_right_points", -1};
SLLVMVar v_bbox_left_points = {"bbox_left_points", -1};
SLLVMVar v_bbox_down_points = {"bbox_down_points", -1};
SLLVMVar v_bbox_up_points = {"bbox_up_points", -1};
SLLVMVar v_a = {"a", -1};
SLLVMVar v_basic = {"basic", -1};
SLLVMVar v_b = {"b", -1};
SLLVMVar v_sweet = {"sweet", -1};
SLLVMVar v_array = {"array", -1};
SLLVMVar v_current_array = {"current_array", -1};
SLLVMVar v_arg = {"arg", -1};
// The last of the game's own names in g_Vars, at position 257. After it come eight more built-ins,
// from xstart to view_hport, and then the null.
SLLVMVar v_parallax_list = {"parallax_list", -1};

// The size of the game data file the game was built with; used only when
// the game carries its game data itself (it does not).
constexpr int32_t g_nWADFileLength = 1189904;

}  // namespace

}  // namespace ashen

using namespace ashen;

// The position of an entry is its code index: scripts take 0 to 46, object events 47 to 137 and
// room creation code 138 to 140. Scripts go through ScriptEntry because they also take a result,
// an argument count and arguments, while events and room code take only self and other. The text
// is given apart from the function, so a rename has to change both by hand.
ZVLFuncEntry g_ZVLFuncs[] = {
    zvl::ScriptEntry("zvl_Script_init_all", zvl_Script_init_all),
    zvl::ScriptEntry("zvl_Script_init_surfaces", zvl_Script_init_surfaces),
    zvl::ScriptEntry("zvl_Script_init_sprites", zvl_Script_init_sprites),
    zvl::ScriptEntry("zvl_Script_init_audio", zvl_Script_init_audio),
    zvl::ScriptEntry("zvl_Script_init_player_input", zvl_Script_init_player_input),
    zvl::ScriptEntry("zvl_Script_init_particle_system", zvl_Script_init_particle_system),
    zvl::ScriptEntry("zvl_Script_init_light_system", zvl_Script_init_light_system),
    zvl::ScriptEntry("zvl_Script_entity_setup", zvl_Script_entity_setup),
    zvl::ScriptEntry("zvl_Script_apply_damage_other", zvl_Script_apply_damage_other),
    zvl::ScriptEntry("zvl_Script_FSM_switch", zvl_Script_FSM_switch),
    zvl::ScriptEntry("zvl_Script_step_setup", zvl_Script_step_setup),
    zvl::ScriptEntry("zvl_Script_step_stats", zvl_Script_step_stats),
    zvl::ScriptEntry("zvl_Script_step_combat", zvl_Script_step_combat),
    zvl::ScriptEntry("zvl_Script_player_step_queue", zvl_Script_player_step_queue),
    zvl::ScriptEntry("zvl_Script_player_step_movement", zvl_Script_player_step_movement),
    zvl::ScriptEntry("zvl_Script_player_step_attack", zvl_Script_player_step_attack),
    zvl::ScriptEntry("zvl_Script_player_step_pain", zvl_Script_player_step_pain),
    zvl::ScriptEntry("zvl_Script_player_step_dodge", zvl_Script_player_step_dodge),
    zvl::ScriptEntry("zvl_Script_player_step_recover", zvl_Script_player_step_recover),
    zvl::ScriptEntry("zvl_Script_player_step_special", zvl_Script_player_step_special),
    zvl::ScriptEntry("zvl_Script_player_step_death", zvl_Script_player_step_death),
    zvl::ScriptEntry("zvl_Script_NPC_step_queue", zvl_Script_NPC_step_queue),
    zvl::ScriptEntry("zvl_Script_NPC_step_movement", zvl_Script_NPC_step_movement),
    zvl::ScriptEntry("zvl_Script_NPC_step_attack", zvl_Script_NPC_step_attack),
    zvl::ScriptEntry("zvl_Script_NPC_step_pain", zvl_Script_NPC_step_pain),
    zvl::ScriptEntry("zvl_Script_NPC_step_dodge", zvl_Script_NPC_step_dodge),
    zvl::ScriptEntry("zvl_Script_NPC_step_recover", zvl_Script_NPC_step_recover),
    zvl::ScriptEntry("zvl_Script_NPC_step_special", zvl_Script_NPC_step_special),
    zvl::ScriptEntry("zvl_Script_NPC_step_death", zvl_Script_NPC_step_death),
    zvl::ScriptEntry("zvl_Script_AI_follow_player", zvl_Script_AI_follow_player),
    zvl::ScriptEntry("zvl_Script_AI_enemy_choose_input", zvl_Script_AI_enemy_choose_input),
    zvl::ScriptEntry("zvl_Script_tile_collide_at_points", zvl_Script_tile_collide_at_points),
    zvl::ScriptEntry("zvl_Script_move_and_contact_tiles", zvl_Script_move_and_contact_tiles),
    zvl::ScriptEntry("zvl_Script_triangle_in_rectangle", zvl_Script_triangle_in_rectangle),
    zvl::ScriptEntry("zvl_Script_check_attack_collision", zvl_Script_check_attack_collision),
    zvl::ScriptEntry("zvl_Script_debug_draw_hitboxes", zvl_Script_debug_draw_hitboxes),
    zvl::ScriptEntry("zvl_Script_debug_draw_stats", zvl_Script_debug_draw_stats),
    zvl::ScriptEntry("zvl_Script_debug_draw_sights", zvl_Script_debug_draw_sights),
    zvl::ScriptEntry("zvl_Script_draw_stat_bars", zvl_Script_draw_stat_bars),
    zvl::ScriptEntry("zvl_Script_project_shadow", zvl_Script_project_shadow),
    zvl::ScriptEntry("zvl_Script_sign_test", zvl_Script_sign_test),
    zvl::ScriptEntry("zvl_Script_controller_popup_draw", zvl_Script_controller_popup_draw),
    zvl::ScriptEntry("zvl_Script_controller_particle_draw", zvl_Script_controller_particle_draw),
    zvl::ScriptEntry("zvl_Script_controller_light_draw", zvl_Script_controller_light_draw),
    zvl::ScriptEntry("zvl_Script_create_menu_page", zvl_Script_create_menu_page),
    zvl::ScriptEntry("zvl_Script_reach_tween", zvl_Script_reach_tween),
    zvl::ScriptEntry("zvl_Script_parallax_all_bg", zvl_Script_parallax_all_bg),
    {"zvl_Object_o_abstract_entity_Create_0", zvl_Object_o_abstract_entity_Create_0},
    {"zvl_Object_o_abstract_entity_Destroy_0", zvl_Object_o_abstract_entity_Destroy_0},
    {"zvl_Object_o_abstract_entity_Alarm_0", zvl_Object_o_abstract_entity_Alarm_0},
    {"zvl_Object_o_abstract_entity_Alarm_1", zvl_Object_o_abstract_entity_Alarm_1},
    {"zvl_Object_o_abstract_entity_Alarm_11", zvl_Object_o_abstract_entity_Alarm_11},
    {"zvl_Object_o_abstract_entity_Alarm_2", zvl_Object_o_abstract_entity_Alarm_2},
    {"zvl_Object_o_abstract_entity_Alarm_10", zvl_Object_o_abstract_entity_Alarm_10},
    {"zvl_Object_o_abstract_entity_Step_0", zvl_Object_o_abstract_entity_Step_0},
    {"zvl_Object_o_abstract_entity_Step_2", zvl_Object_o_abstract_entity_Step_2},
    {"zvl_Object_o_abstract_entity_Step_1", zvl_Object_o_abstract_entity_Step_1},
    {"zvl_Object_o_abstract_entity_Other_4", zvl_Object_o_abstract_entity_Other_4},
    {"zvl_Object_o_abstract_entity_CleanUp_0", zvl_Object_o_abstract_entity_CleanUp_0},
    {"zvl_Object_o_abstract_entity_PreCreate_0", zvl_Object_o_abstract_entity_PreCreate_0},
    {"zvl_Object_o_abstract_gui_stats_Create_0", zvl_Object_o_abstract_gui_stats_Create_0},
    {"zvl_Object_o_abstract_gui_stats_Step_0", zvl_Object_o_abstract_gui_stats_Step_0},
    {"zvl_Object_o_abstract_gui_stats_Draw_73", zvl_Object_o_abstract_gui_stats_Draw_73},
    {"zvl_Object_o_abstract_gui_stats_Draw_0", zvl_Object_o_abstract_gui_stats_Draw_0},
    {"zvl_Object_o_abstract_gui_stats_PreCreate_0", zvl_Object_o_abstract_gui_stats_PreCreate_0},
    {"zvl_Object_o_abstract_parent_PreCreate_0", zvl_Object_o_abstract_parent_PreCreate_0},
    {"zvl_Object_o_abstract_player_Create_0", zvl_Object_o_abstract_player_Create_0},
    {"zvl_Object_o_abstract_player_Step_0", zvl_Object_o_abstract_player_Step_0},
    {"zvl_Object_o_abstract_player_PreCreate_0", zvl_Object_o_abstract_player_PreCreate_0},
    {"zvl_Object_o_abstract_NPC_Create_0", zvl_Object_o_abstract_NPC_Create_0},
    {"zvl_Object_o_abstract_NPC_PreCreate_0", zvl_Object_o_abstract_NPC_PreCreate_0},
    {"zvl_Object_o_abstract_interactable_Create_0", zvl_Object_o_abstract_interactable_Create_0},
    {"zvl_Object_o_abstract_interactable_PreCreate_0", zvl_Object_o_abstract_interactable_PreCreate_0},
    {"zvl_Object_o_player_Step_0", zvl_Object_o_player_Step_0},
    {"zvl_Object_o_player_PreCreate_0", zvl_Object_o_player_PreCreate_0},
    {"zvl_Object_o_reptilian_large_Create_0", zvl_Object_o_reptilian_large_Create_0},
    {"zvl_Object_o_reptilian_large_Step_0", zvl_Object_o_reptilian_large_Step_0},
    {"zvl_Object_o_reptilian_large_PreCreate_0", zvl_Object_o_reptilian_large_PreCreate_0},
    {"zvl_Object_o_mushroom_parent_Create_0", zvl_Object_o_mushroom_parent_Create_0},
    {"zvl_Object_o_mushroom_parent_Step_0", zvl_Object_o_mushroom_parent_Step_0},
    {"zvl_Object_o_mushroom_parent_PreCreate_0", zvl_Object_o_mushroom_parent_PreCreate_0},
    {"zvl_Object_o_damage_popup_debug_Create_0", zvl_Object_o_damage_popup_debug_Create_0},
    {"zvl_Object_o_damage_popup_debug_Step_0", zvl_Object_o_damage_popup_debug_Step_0},
    {"zvl_Object_o_damage_popup_debug_Draw_73", zvl_Object_o_damage_popup_debug_Draw_73},
    {"zvl_Object_o_damage_popup_debug_PreCreate_0", zvl_Object_o_damage_popup_debug_PreCreate_0},
    {"zvl_Object_o_damage_popup_Create_0", zvl_Object_o_damage_popup_Create_0},
    {"zvl_Object_o_damage_popup_Alarm_0", zvl_Object_o_damage_popup_Alarm_0},
    {"zvl_Object_o_damage_popup_Alarm_1", zvl_Object_o_damage_popup_Alarm_1},
    {"zvl_Object_o_damage_popup_Step_0", zvl_Object_o_damage_popup_Step_0},
    {"zvl_Object_o_damage_popup_PreCreate_0", zvl_Object_o_damage_popup_PreCreate_0},
    {"zvl_Object_o_particle_blast_Create_0", zvl_Object_o_particle_blast_Create_0},
    {"zvl_Object_o_particle_blast_PreCreate_0", zvl_Object_o_particle_blast_PreCreate_0},
    {"zvl_Object_o_init_Create_0", zvl_Object_o_init_Create_0},
    {"zvl_Object_o_init_PreCreate_0", zvl_Object_o_init_PreCreate_0},
    {"zvl_Object_o_debug_Create_0", zvl_Object_o_debug_Create_0},
    {"zvl_Object_o_debug_Step_0", zvl_Object_o_debug_Step_0},
    {"zvl_Object_o_debug_Draw_64", zvl_Object_o_debug_Draw_64},
    {"zvl_Object_o_debug_PreCreate_0", zvl_Object_o_debug_PreCreate_0},
    {"zvl_Object_o_camera_Create_0", zvl_Object_o_camera_Create_0},
    {"zvl_Object_o_camera_Step_0", zvl_Object_o_camera_Step_0},
    {"zvl_Object_o_camera_Step_1", zvl_Object_o_camera_Step_1},
    {"zvl_Object_o_camera_PreCreate_0", zvl_Object_o_camera_PreCreate_0},
    {"zvl_Object_o_music_Create_0", zvl_Object_o_music_Create_0},
    {"zvl_Object_o_music_Step_0", zvl_Object_o_music_Step_0},
    {"zvl_Object_o_music_PreCreate_0", zvl_Object_o_music_PreCreate_0},
    {"zvl_Object_o_gui_Create_0", zvl_Object_o_gui_Create_0},
    {"zvl_Object_o_gui_Step_0", zvl_Object_o_gui_Step_0},
    {"zvl_Object_o_gui_Draw_64", zvl_Object_o_gui_Draw_64},
    {"zvl_Object_o_gui_PreCreate_0", zvl_Object_o_gui_PreCreate_0},
    {"zvl_Object_o_pause_menu_Create_0", zvl_Object_o_pause_menu_Create_0},
    {"zvl_Object_o_pause_menu_Alarm_0", zvl_Object_o_pause_menu_Alarm_0},
    {"zvl_Object_o_pause_menu_Step_0", zvl_Object_o_pause_menu_Step_0},
    {"zvl_Object_o_pause_menu_Other_5", zvl_Object_o_pause_menu_Other_5},
    {"zvl_Object_o_pause_menu_Draw_64", zvl_Object_o_pause_menu_Draw_64},
    {"zvl_Object_o_pause_menu_PreCreate_0", zvl_Object_o_pause_menu_PreCreate_0},
    {"zvl_Object_o_menu_complicated_Create_0", zvl_Object_o_menu_complicated_Create_0},
    {"zvl_Object_o_menu_complicated_Draw_64", zvl_Object_o_menu_complicated_Draw_64},
    {"zvl_Object_o_menu_complicated_CleanUp_0", zvl_Object_o_menu_complicated_CleanUp_0},
    {"zvl_Object_o_menu_complicated_PreCreate_0", zvl_Object_o_menu_complicated_PreCreate_0},
    {"zvl_Object_o_main_menu_Create_0", zvl_Object_o_main_menu_Create_0},
    {"zvl_Object_o_main_menu_Step_0", zvl_Object_o_main_menu_Step_0},
    {"zvl_Object_o_main_menu_Draw_64", zvl_Object_o_main_menu_Draw_64},
    {"zvl_Object_o_main_menu_PreCreate_0", zvl_Object_o_main_menu_PreCreate_0},
    {"zvl_Object_o_light_source_Create_0", zvl_Object_o_light_source_Create_0},
    {"zvl_Object_o_light_source_Step_0", zvl_Object_o_light_source_Step_0},
    {"zvl_Object_o_light_source_PreCreate_0", zvl_Object_o_light_source_PreCreate_0},
    {"zvl_Object_o_helper_controller_Create_0", zvl_Object_o_helper_controller_Create_0},
    {"zvl_Object_o_helper_controller_PreCreate_0", zvl_Object_o_helper_controller_PreCreate_0},
    {"zvl_Object_o_parent_controller_Create_0", zvl_Object_o_parent_controller_Create_0},
    {"zvl_Object_o_parent_controller_Step_0", zvl_Object_o_parent_controller_Step_0},
    {"zvl_Object_o_parent_controller_Draw_0", zvl_Object_o_parent_controller_Draw_0},
    {"zvl_Object_o_parent_controller_PreCreate_0", zvl_Object_o_parent_controller_PreCreate_0},
    {"zvl_Object_o_particle_controller_Create_0", zvl_Object_o_particle_controller_Create_0},
    {"zvl_Object_o_particle_controller_PreCreate_0", zvl_Object_o_particle_controller_PreCreate_0},
    {"zvl_Object_o_popup_controller_Create_0", zvl_Object_o_popup_controller_Create_0},
    {"zvl_Object_o_popup_controller_PreCreate_0", zvl_Object_o_popup_controller_PreCreate_0},
    {"zvl_Object_o_light_controller_Create_0", zvl_Object_o_light_controller_Create_0},
    {"zvl_Object_o_light_controller_PreCreate_0", zvl_Object_o_light_controller_PreCreate_0},
    {"zvl_Room_r_abstract_parent_Create", zvl_Room_r_abstract_parent_Create},
    {"zvl_Room_r_boss_level_test_Create", zvl_Room_r_boss_level_test_Create},
    {"zvl_Room_r_demo_test_Create", zvl_Room_r_demo_test_Create},
};
// Catches an entry added or dropped by mistake, since the build stops unless the count is changed
// as well. It checks only the length: two swapped rows still compile, and each function would then
// sit under the other's index.
static_assert(sizeof g_ZVLFuncs / sizeof g_ZVLFuncs[0] == 141, "one entry per code index");

// Positions 0 to 26 are the globals, 27 to 223 the instance variables, 224 to 265 the names
// without a fixed slot, and a null closes the list. Eight key records appear twice, once per
// group: v_key_right stands at 20 and again at 93. Entries hold addresses, so both places lead to
// one record, and a write through either is seen through the other.
SLLVMVar* g_Vars[] = {
    &v_window_width,
    &v_window_height,
    &v_zoom,
    &v_game_speed,
    &v_game_width,
    &v_game_height,
    &v_GRAVITY,
    &v_FRICTION,
    &v_ACCELERATION,
    &v_debug,
    &v_text,
    &v_hitboxes,
    &v_godmode,
    &v_pause,
    &v_gameover,
    &v_mute,
    &v_music,
    &v_key_back,
    &v_key_enter,
    &v_key_left,
    &v_key_right,
    &v_key_up,
    &v_key_down,
    &v_key_jump,
    &v_key_attack,
    &v_key_dodge,
    &v_key_special,
    &v_vitality,
    &v_vitality_max,
    &v_vitality_regen,
    &v_vitality_,
    &v_stamina,
    &v_stamina_max,
    &v_stamina_regen,
    &v_stamina_,
    &v_poise,
    &v_poise_max,
    &v_poise_regen,
    &v_poise_,
    &v_special,
    &v_special_max,
    &v_special_regen,
    &v_special_,
    &v_stat_array,
    &v_invincible,
    &v_dead,
    &v_just_hit,
    &v_velocity,
    &v_current_state,
    &v_starting,
    &v_NPC,
    &v_hitbox_head_top,
    &v_damage,
    &v_headshot,
    &v_sweetspot,
    &v_script_movement,
    &v_script_attack,
    &v_script_dodge,
    &v_script_pain,
    &v_script_recover,
    &v_script_special,
    &v_script_death,
    &v_sprite_hitbox,
    &v_hitbox_left,
    &v_hitbox_right,
    &v_hitbox_top,
    &v_hitbox_bottom,
    &v_sprite_hitbox_head,
    &v_hitbox_head_left,
    &v_hitbox_head_right,
    &v_head_hitbox_offset,
    &v_hitbox_head_bottom,
    &v_collision_tile_map_id,
    &v_on_ground,
    &v_on_wall_left,
    &v_on_wall_right,
    &v_on_wall_bottom_left,
    &v_on_wall_bottom_right,
    &v_on_wall,
    &v_x_direction,
    &v_move,
    &v_horizontal_friction,
    &v_max_velocity_y,
    &v_s_emit,
    &v_pause_input_start,
    &v_pause_input,
    &v_pause_input_length,
    &v_play_sound_footstep,
    &v_footstep_time,
    &v_sound_take_damage,
    &v_nearest_enemy,
    &v_enemy_list,
    &v_enemy_range,
    &v_key_right,
    &v_key_left,
    &v_input_queue,
    &v_key_attack,
    &v_key_dodge,
    &v_key_special,
    &v_horizontal_acceleration,
    &v_max_velocity_x,
    &v_sprite_run,
    &v_sound_step,
    &v_sound_run,
    &v_sprite_rest,
    &v_key_jump,
    &v_jump_stamina_cost,
    &v_jump_speed_y,
    &v_sound_jump,
    &v_sprite_walljump,
    &v_sprite_air,
    &v_combo,
    &v_attack_ground_1_point_array,
    &v_current_point_array,
    &v_attack_ground_1_stats,
    &v_current_attack_stats,
    &v_sound_attack_ground_1,
    &v_current_attack_sound,
    &v_sprite_attack_ground_1,
    &v_attack_ground_2_point_array,
    &v_attack_ground_2_stats,
    &v_sound_attack_ground_2,
    &v_sprite_attack_ground_2,
    &v_attack_air_1_point_array,
    &v_attack_air_1_stats,
    &v_sound_attack_air_1,
    &v_sprite_attack_air_1,
    &v_attack_air_2_point_array,
    &v_attack_air_2_stats,
    &v_sound_attack_air_2,
    &v_sprite_attack_air_2,
    &v_sprite_pain,
    &v_sound_poise_break,
    &v_dodge_stamina_cost,
    &v_sprite_dodge,
    &v_dodge_launch,
    &v_sound_dodge,
    &v_sound_death,
    &v_sprite_corpse,
    &v_sprite_death,
    &v_sight_range,
    &v_draw_variables,
    &v_damage_size_max,
    &v_flash,
    &v_flash_color,
    &v_size,
    &v_rotation,
    &v_alpha,
    &v_surf,
    &v_camera_width,
    &v_camera_height,
    &v_camera_x,
    &v_camera_y,
    &v_LightPosRadius,
    &v_radius,
    &v_sprite_special,
    &v_sound_idle,
    &v_sound_land,
    &v_sound_recovery,
    &v_sound_attack_charge_ground_1,
    &v_sound_attack_charge_ground_2,
    &v_sound_attack_charge_air_1,
    &v_sound_attack_charge_air_2,
    &v_key_up,
    &v_key_down,
    &v_footstep_sound,
    &v_draw_my_healthbars,
    &v_light_source,
    &v_owner,
    &v_tilemap,
    &v_interacting,
    &v_origin,
    &v_vitality_damage_number,
    &v_poise_damage_number,
    &v_range,
    &v_draw_array,
    &v_fade,
    &v_size_base,
    &v_size_target,
    &v_placement_range,
    &v_size_cap,
    &v_flash_time,
    &v_y_goal,
    &v_FirstParticleSystem,
    &v_first_particle,
    &v_first_emitter,
    &v_key_debug,
    &v_key_room_restart,
    &v_key_godmode,
    &v_key_hitbox,
    &v_key_text,
    &v_helper_text,
    &v_debug_message,
    &v_camera,
    &v_magic_number,
    &v_glide_rate,
    &v_shake_rate,
    &v_shaking,
    &v_follow,
    &v_x_to,
    &v_y_to,
    &v_player,
    &v_flash_stats,
    &v_alpha_default,
    &v_flash_max,
    &v_flash_health,
    &v_gameover_display_time,
    &v_menu,
    &v_current_option,
    &v_anim,
    &v_anim_n,
    &v_tween_amount,
    &v_draw_x_start,
    &v_draw_y_start,
    &v_spacing,
    &v_pause_screenshot,
    &v_menu_option,
    &v_title,
    &v_subtitle,
    &v_start_room,
    &v_light_vertex_format,
    &v_light_vbuffer,
    &v_object_list,
    &v_script_draw,
    &bv::score,
    &bv::x,
    &bv::y,
    &v_attack_stats,
    &bv::image_xscale,
    &v_velocity_break,
    &bv::bbox_left,
    &bv::bbox_bottom,
    &bv::bbox_right,
    &bv::bbox_top,
    &bv::object_index,
    &bv::id,
    &bv::alarm,
    &bv::room_speed,
    &bv::sprite_index,
    &bv::image_index,
    &bv::undefined,
    &bv::pointer_null,
    &v_hit_array,
    &bv::image_number,
    &v_point_arrays,
    &v_point,
    &v_bbox_right_points,
    &v_bbox_left_points,
    &v_bbox_down_points,
    &v_bbox_up_points,
    &v_a,
    &v_basic,
    &v_b,
    &v_sweet,
    &v_array,
    &v_current_array,
    &v_arg,
    &v_parallax_list,
    &bv::xstart,
    &bv::fps,
    &bv::application_surface,
    &bv::view_camera,
    &bv::view_enabled,
    &bv::view_visible,
    &bv::view_wport,
    &bv::view_hport,
    nullptr,
};

// The addresses of the 117 function records, closed by a null. No count for this table is handed
// over in InitLLVM, so the null is the only mark of its end and must stay last. As the records are
// not const and are shared by address, a number written through this table is what code using fn::
// sees.
SLLVMFunc* g_Funcs[] = {
    &fn::window_center,
    &fn::randomize,
    &fn::sprite_set_speed,
    &fn::audio_falloff_set_model,
    &fn::audio_channel_num,
    &fn::audio_master_gain,
    &fn::audio_group_load,
    &fn::audio_listener_orientation,
    &fn::new_array,
    &fn::instance_nearest,
    &fn::layer_get_id,
    &fn::instance_create_layer,
    &fn::sprite_get_xoffset,
    &fn::sprite_get_width,
    &fn::sprite_get_yoffset,
    &fn::sprite_get_height,
    &fn::lerp,
    &fn::distance_to_point,
    &fn::audio_emitter_position,
    &fn::audio_play_sound_on,
    &fn::array_length_1d,
    &fn::instance_find,
    &fn::distance_to_object,
    &fn::ds_queue_size,
    &fn::keyboard_check_pressed,
    &fn::ds_queue_enqueue,
    &fn::ds_queue_empty,
    &fn::ds_queue_head,
    &fn::ds_queue_dequeue,
    &fn::clamp,
    &fn::audio_is_playing,
    &fn::keyboard_check_released,
    &fn::layer_sprite_create,
    &fn::array_get,
    &fn::tilemap_get_at_pixel,
    &fn::array_set,
    &fn::point_in_rectangle,
    &fn::rectangle_in_triangle,
    &fn::floor,
    &fn::draw_triangle,
    &fn::draw_text,
    &fn::string,
    &fn::draw_circle_color,
    &fn::draw_healthbar,
    &fn::sqrt,
    &fn::shader_get_uniform,
    &fn::texture_get_texel_width,
    &fn::font_get_texture,
    &fn::texture_get_texel_height,
    &fn::shader_is_compiled,
    &fn::shader_set,
    &fn::shader_set_uniform_f,
    &fn::draw_text_transformed_color,
    &fn::shader_reset,
    &fn::surface_exists,
    &fn::surface_create,
    &fn::draw_clear_alpha,
    &fn::draw_surface,
    &fn::layer_x,
    &fn::audio_emitter_create,
    &fn::audio_emitter_falloff,
    &fn::layer_tilemap_get_id,
    &fn::ds_queue_create,
    &fn::audio_play_sound,
    &fn::ds_queue_destroy,
    &fn::audio_emitter_free,
    &fn::event_inherited,
    &fn::sprite_get_texture,
    &fn::part_system_create,
    &fn::part_type_create,
    &fn::part_type_shape,
    &fn::part_type_scale,
    &fn::part_type_size,
    &fn::part_type_color1,
    &fn::part_type_alpha2,
    &fn::part_type_speed,
    &fn::part_type_direction,
    &fn::part_type_gravity,
    &fn::part_type_orientation,
    &fn::part_type_life,
    &fn::part_type_blend,
    &fn::part_emitter_create,
    &fn::part_emitter_region,
    &fn::part_system_drawit,
    &fn::part_emitter_burst,
    &fn::audio_stop_all,
    &fn::room_restart,
    &fn::show_debug_overlay,
    &fn::camera_create,
    &fn::window_set_size,
    &fn::surface_resize,
    &fn::display_set_gui_size,
    &fn::display_reset,
    &fn::matrix_build_lookat,
    &fn::matrix_build_projection_ortho,
    &fn::camera_set_view_mat,
    &fn::camera_set_proj_mat,
    &fn::audio_listener_position,
    &fn::window_get_width,
    &fn::window_get_height,
    &fn::audio_pause_sound,
    &fn::audio_resume_sound,
    &fn::draw_get_alpha,
    &fn::draw_text_color,
    &fn::room_goto,
    &fn::sprite_create_from_surface,
    &fn::surface_get_width,
    &fn::surface_get_height,
    &fn::instance_deactivate_all,
    &fn::instance_activate_all,
    &fn::draw_rectangle_color,
    &fn::vertex_format_begin,
    &fn::vertex_format_add_position,
    &fn::vertex_format_add_color,
    &fn::vertex_format_end,
    &fn::vertex_create_buffer,
    &fn::draw_texture_flush,
    nullptr,
};

// The head of the stack trace list, null while it is empty. It is a plain global, so there is one
// list for the whole program and not one per thread.
SQXStackTrace* g_pQXStackTraceStart = nullptr;

// Fills in the caller's structure with addresses and counts and copies no table. The tables have
// static storage, so the pointers stay valid after the return. The structure must exist already:
// vars is written through without a null check.
void InitLLVM(SLLVMVars* vars)
{
    // Null tells that no game data comes with the program; the length on the next line is filled
    // in all the same.
    vars->pWadData = nullptr;
    vars->nWadLength = g_nWADFileLength;
    // Globals and instance variables share one numbering, so this count and the next are the same
    // sum and each spans both groups. The sum has to match the fixed positions at the start of
    // g_Vars: when a variable is added there, the constants behind it must follow.
    vars->nGlobals = kGlobalVariables + kInstanceVariables;
    vars->nInstances = kGlobalVariables + kInstanceVariables;
    // Taken from the array itself, so it follows any change to the table; it comes to 141. Unlike
    // the other two tables, g_ZVLFuncs has no closing null, and this count is what marks its end.
    vars->nCode = static_cast<int32_t>(sizeof g_ZVLFuncs / sizeof g_ZVLFuncs[0]);
    // No total length goes with this pointer. The two counts above cover the fixed slots only, and
    // the records after them run up to the null.
    vars->ppVars = g_Vars;
    vars->ppFuncs = g_Funcs;
    vars->pCode = g_ZVLFuncs;
    // The address of the pointer is passed, not its value, which is null at the start. Whoever
    // holds it therefore reads the current head at any later time.
    vars->ppStackTrace = &g_pQXStackTraceStart;
}
