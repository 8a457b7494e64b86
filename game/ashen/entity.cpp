/*
 * Runs the base life of a fighter as GameMaker events that share instance variables. Creation
 * fills in defaults, and room start rebuilds the stat records. Each step then has three stages:
 * begin step computes hit boxes and contact flags and moves the fighter, the normal step updates
 * stats, hit reactions and the enemy list, and end step runs the current state's script. A speed
 * set by a state script therefore moves the fighter in the next begin step. The later events read
 * variables that creation sets, and cleanup releases the input queue and sound emitter made there.
 */
#include "ashen/api.h"

#include <utility>

#include "value/builtins_random_math.h"
#include "world/builtins_instance.h"

using namespace ashen;

namespace {

// A stat record: display name, colour, value, maximum, regeneration.
QXRValue StatRecord(CInstance* self, CInstance* other, const char* name, int colour, int value, int maximum,
                    int regen)
{
    // The last three parameters are variable indexes, not amounts: V reads them from self at this
    // moment. The record is thus a snapshot, and step_stats has to refresh element 2, the current
    // value, as the stat changes.
    return Array(self, other, {QXRValue(name), colour, V(self, value), V(self, maximum), V(self, regen)});
}

// The four stat records of a fighter, from its current stats.
void StatRecords(CInstance* self, CInstance* other)
{
    // Colour numbers keep red in the lowest byte, so 255 is pure red. The HUD reads elements 1, 2
    // and 3 of a record by position, so the order in StatRecord must stay.
    V(self, iv::vitality_) =
        StatRecord(self, other, "Vitality", 255, iv::vitality, iv::vitality_max, iv::vitality_regen);
    V(self, iv::stamina_) =
        StatRecord(self, other, "Stamina", 32768, iv::stamina, iv::stamina_max, iv::stamina_regen);
    V(self, iv::poise_) = StatRecord(self, other, "Poise", 4235519, iv::poise, iv::poise_max, iv::poise_regen);
    V(self, iv::special_) =
        StatRecord(self, other, "Special", 12632256, iv::special, iv::special_max, iv::special_regen);
}

// One attack's stats: two two-element vectors, then three numbers.
QXRValue AttackStats(CInstance* self, CInstance* other, double a0, double a1)
{
    // Only the first vector differs between attacks. With a0 = 5 and a1 = 0 the result is [[5, 0],
    // [10, 20], 0, 10, 10].
    return Array(self, other, {Array(self, other, {a0, a1}), Array(self, other, {10, 20}), 0, 10, 10});
}

// A list of points for the tile probe, each point [x, y].
QXRValue Points(CInstance* self, CInstance* other, std::initializer_list<std::pair<QXRValue, QXRValue>> points)
{
    // The array starts empty and each write goes to the next index, so the points keep the order
    // of the caller's list.
    QXRValue list = Array(self, other);
    int i = 0;
    for (const auto& [px, py] : points) ElemRef(list, i++) = Array(self, other, {px, py});
    return list;
}

// The callers read the result as a number: above zero counts as contact. The tile map id comes
// from creation, so no probe may run before that.
QXRValue Probe(CInstance* self, CInstance* other, const QXRValue& list)
{
    return Script(zvl_Script_tile_collide_at_points, self, other, {V(self, iv::collision_tile_map_id), list});
}

// vx = lerp(vx, 0, k): the horizontal speed damped by k.
void Damp(CInstance* self, CInstance* other, const QXRValue& k)
{
    // The change is proportional, so the speed shrinks toward 0 without changing sign while k is
    // between 0 and 1. With a speed of 4 and k = 0.25, lerp gives 3, then 2.25 on the next step.
    // The vertical speed is left alone.
    QXRValue& velocity = V(self, iv::velocity);
    const QXRValue damped = Call(self, other, fn::lerp, {Elem(velocity, 0), 0, k});
    ElemRef(velocity, 0) = damped;
}

}  // namespace

// Called at room start, after creation has already built the records once. Building them again
// picks up stats changed in between, including maximum and regeneration, which step_stats never
// copies into the records.
void zvl_Script_entity_setup(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_entity_setup");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    StatRecords(self, other);
    V(self, iv::stat_array) = Array(self, other,
                                    {V(self, iv::vitality_), V(self, iv::stamina_), V(self, iv::poise_),
                                     V(self, iv::special_)});
}

// Runs the script of the current state. The state number is truncated
// toward zero; a number outside the seven states runs nothing.
void zvl_Script_FSM_switch(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_FSM_switch");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    // The position in this table is the state number: 0 movement, 1 attack, 2 dodge, 3 pain, 4
    // recover, 5 special, 6 death. Other functions here compare current_state with these numbers
    // directly, so a reordering must change them too.
    static constexpr int kStateScripts[] = {iv::script_movement, iv::script_attack, iv::script_dodge,
                                            iv::script_pain,     iv::script_recover, iv::script_special,
                                            iv::script_death};
    frame.Line(1);
    // The range is tested before the cast because the result indexes a fixed table. A state of 6.9
    // runs entry 6, -0.5 runs entry 0, and 7 or -1 returns.
    const double state = R(V(self, iv::current_state));
    if (!(state > -1 && state < 7)) return;  // also a state that is not a number
    // The table holds variable indexes, and the variable holds the script's number. This lets each
    // fighter supply its own script for a state without changing the switch.
    const QXRValue script = V(self, kStateScripts[static_cast<int>(state)]);
    ScriptNumber(self, other, script);
}

// The order matters: hit boxes and contact flags use the position and speed at entry, friction
// needs the fresh ground flag, and the move comes last so that it uses the speed after all
// changes.
void zvl_Script_step_setup(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_setup");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    QXRValue& velocity = V(self, iv::velocity);

    // Hit boxes where the fighter will be after one more step at this speed.
    const QXRValue body = V(self, iv::sprite_hitbox);
    const QXRValue head = V(self, iv::sprite_hitbox_head);
    const QXRValue x = Get(self, bv::x);
    const QXRValue y = Get(self, bv::y);
    // Subtracting the sprite's origin offset turns the fighter's position into the box's edge.
    // With x = 100, speed 3, offset 16 and width 32, left is 87 and right is 119, so right is
    // always left plus the width.
    V(self, iv::hitbox_left) = x + Elem(velocity, 0) - Call(self, other, fn::sprite_get_xoffset, {body});
    V(self, iv::hitbox_right) = x + Elem(velocity, 0) + Call(self, other, fn::sprite_get_width, {body}) -
                                Call(self, other, fn::sprite_get_xoffset, {body});
    V(self, iv::hitbox_top) = y + Elem(velocity, 1) - Call(self, other, fn::sprite_get_yoffset, {body});
    V(self, iv::hitbox_bottom) = y + Elem(velocity, 1) + Call(self, other, fn::sprite_get_height, {body}) -
                                 Call(self, other, fn::sprite_get_yoffset, {body});
    V(self, iv::hitbox_head_left) = x + Elem(velocity, 0) - Call(self, other, fn::sprite_get_xoffset, {head});
    V(self, iv::hitbox_head_right) = x + Elem(velocity, 0) + Call(self, other, fn::sprite_get_width, {head}) -
                                     Call(self, other, fn::sprite_get_xoffset, {head});
    // y grows downward, so subtracting head_hitbox_offset raises the head box. With y = 200, no
    // vertical speed, the default offset of 32 and a sprite y offset of 16, the top is 152.
    V(self, iv::hitbox_head_top) = y + Elem(velocity, 1) - V(self, iv::head_hitbox_offset) -
                                   Call(self, other, fn::sprite_get_yoffset, {head});
    V(self, iv::hitbox_head_bottom) = y + Elem(velocity, 1) - V(self, iv::head_hitbox_offset) +
                                      Call(self, other, fn::sprite_get_height, {head}) -
                                      Call(self, other, fn::sprite_get_yoffset, {head});

    // Contact flags from the box before this step's movement.
    const QXRValue left = Get(self, bv::bbox_left);
    const QXRValue right = Get(self, bv::bbox_right);
    const QXRValue top = Get(self, bv::bbox_top);
    const QXRValue bottom = Get(self, bv::bbox_bottom);
    // Halfway down the box: top 100 and bottom 164 give 132.
    const QXRValue middle = R(top) + QXZVL_abs(R(bottom) - R(top)) * 0.5;
    // Both lower corners are probed, so standing with one foot over an edge still counts as
    // ground. The right point is one pixel in, because the wall probes below treat column right as
    // already outside the box.
    V(self, iv::on_ground) = Probe(self, other, Points(self, other, {{left, bottom}, {right - 1, bottom}}));
    // Walls are sought one pixel beyond the side, at the top and the middle of the box. The lower
    // part has its own probe 16 pixels above the bottom, kept in separate flags so that the two
    // heights can be told apart.
    V(self, iv::on_wall_left) = Probe(self, other, Points(self, other, {{left - 1, top}, {left - 1, middle}}));
    V(self, iv::on_wall_right) = Probe(self, other, Points(self, other, {{right, top}, {right, middle}}));
    V(self, iv::on_wall_bottom_left) = Probe(self, other, Points(self, other, {{left - 1, bottom - 16}}));
    V(self, iv::on_wall_bottom_right) = Probe(self, other, Points(self, other, {{right, bottom - 16}}));
    // The four probe results are reduced to a plain 1 or 0, whatever positive number a probe
    // returned.
    const bool onWall = I(V(self, iv::on_wall_left)) > 0 || I(V(self, iv::on_wall_right)) > 0 ||
                        I(V(self, iv::on_wall_bottom_left)) > 0 || I(V(self, iv::on_wall_bottom_right)) > 0;
    V(self, iv::on_wall) = onWall ? 1 : 0;

    // Friction: full when idle on the ground, half in pain on the ground,
    // full while attacking on the ground, a tenth while dodging.
    const QXRValue friction = V(self, iv::horizontal_friction);
    if (Truth(V(self, iv::on_ground))) {
        if ((V(self, iv::x_direction) == 0 || !Truth(V(self, iv::move))) && V(self, iv::current_state) == 0) {
            Damp(self, other, friction);
        } else if (V(self, iv::current_state) == 3) {
            Damp(self, other, friction / 2.0);
        }
    }
    // States 1 and 2 are handled here and states 0 and 3 above, so at most one damping applies per
    // step. The dodge case does not ask for ground, so a dodge is slowed in the air as well.
    if (V(self, iv::current_state) == 1 && I(V(self, iv::on_ground)) > 0) {
        Damp(self, other, friction);
    } else if (V(self, iv::current_state) == 2) {
        Damp(self, other, friction / 10.0);
    }

    // Two idle fighters of one object keep apart: the one near the first
    // instance's position is pushed away from it.
    const QXRValue kind = Get(self, bv::object_index);
    if (zvl::NotEqual(kind, Get(self, bv::id))) {
        // Reading through an object index gives the values of its first instance. For that
        // instance itself both x values are equal, so neither branch below applies and only the
        // others move, by one unit of speed per step.
        const QXRValue firstX = OtherGetBuiltIn(kind, bv::x);
        const QXRValue firstY = OtherGetBuiltIn(kind, bv::y);
        if (zvl::Less(Call(self, other, fn::distance_to_point, {firstX, firstY}), 5) &&
            !Truth(V(self, iv::move)) && !Truth(OtherGet(kind, iv::move))) {
            if (zvl::Less(Get(self, bv::x), firstX)) {
                ElemRef(velocity, 0) -= 1;
            } else if (zvl::Greater(Get(self, bv::x), firstX)) {
                ElemRef(velocity, 0) += 1;
            }
        }
    }

    // Gravity adds until the fall speed reaches its limit.
    if (zvl::Less(Elem(velocity, 1), V(self, iv::max_velocity_y))) ElemRef(velocity, 1) += G(gv::GRAVITY);

    // By now velocity includes friction, the push and gravity, which is added on the ground too.
    // Gravity is tested before it is added, so the fall speed can end above the limit by less than
    // one GRAVITY: with a limit of 31 and a gravity of 2, 30 becomes 32.
    Script(zvl_Script_move_and_contact_tiles, self, other, {V(self, iv::collision_tile_map_id), 32, velocity});
    // Placed after the move so that the emitter follows the new position.
    Call(self, other, fn::audio_emitter_position, {V(self, iv::s_emit), Get(self, bv::x), Get(self, bv::y), 0});
}

// Clears starting before step_combat can set it again, so a hit's restart is still visible to the
// state script in end step.
void zvl_Script_step_stats(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_stats");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    V(self, iv::starting) = 0.0;

    // pause_input_start is a one-time request: it is cleared here, while pause_input stays set
    // until alarm 1 fires. A new request during a pause starts the countdown over.
    if (Truth(V(self, iv::pause_input_start))) {
        V(self, iv::pause_input) = 1;
        Set(self, bv::alarm, V(self, iv::pause_input_length), 1);
        V(self, iv::pause_input_start) = 0.0;
    }

    // A footstep may start in the step the footstep timer is re-armed.
    V(self, iv::play_sound_footstep) = 0.0;
    // An alarm reads -1 when it is not running. The flag is therefore 1 for a single step per
    // cycle; at 60 steps per second the default footstep_time is 15 steps.
    if (Get(self, bv::alarm, 2) == -1) {
        V(self, iv::play_sound_footstep) = 1;
        Set(self, bv::alarm, V(self, iv::footstep_time), 2);
    }

    // Exactly 0 is still alive. The test comes before regeneration, so a fighter at -0.005 is
    // marked dead even if the regeneration below lifts it above zero, and nothing in the step
    // events clears the mark.
    if (V(self, iv::vitality) < 0) V(self, iv::dead) = 1;

    // Vitality alone may go below zero.
    for (const int stat : {iv::stamina, iv::poise, iv::special}) {
        if (V(self, stat) < 0) V(self, stat) = 0.0;
    }

    // An invincible fighter does not regenerate, so the time after a hit also pauses recovery.
    if (!Truth(V(self, iv::invincible))) {
        static constexpr int kStats[][3] = {{iv::vitality, iv::vitality_max, iv::vitality_regen},
                                            {iv::stamina, iv::stamina_max, iv::stamina_regen},
                                            {iv::poise, iv::poise_max, iv::poise_regen},
                                            {iv::special, iv::special_max, iv::special_regen}};
        for (const auto& stat : kStats) {
            // The comparison precedes the addition, so a stat may pass its maximum by less than
            // one regeneration amount: 99.95 plus 0.1 gives 100.05, and then it stops.
            if (zvl::Less(V(self, stat[0]), V(self, stat[1]))) V(self, stat[0]) += V(self, stat[2]);
        }
    }

    // Only the current value is refreshed. The maximum and regeneration in the records stay as
    // StatRecords last wrote them.
    ElemRef(V(self, iv::vitality_), 2) = V(self, iv::vitality);
    ElemRef(V(self, iv::stamina_), 2) = V(self, iv::stamina);
    ElemRef(V(self, iv::poise_), 2) = V(self, iv::poise);
    ElemRef(V(self, iv::special_), 2) = V(self, iv::special);
    // The list is replaced every step, after the records are refreshed. The HUD draws one bar per
    // entry of the player's stat_array, so its contents and order decide which bars appear and
    // where.
    V(self, iv::stat_array) = Array(self, other, {V(self, iv::vitality_), V(self, iv::special_)});

    // Facing follows the wanted direction only while moving freely.
    if (V(self, iv::current_state) == 0 && !Truth(V(self, iv::pause_input))) {
        // A direction of 0 matches neither test, so a fighter that stops keeps its last facing.
        if (V(self, iv::x_direction) == -1) Set(self, bv::image_xscale, -1);
        if (V(self, iv::x_direction) == 1) Set(self, bv::image_xscale, 1);
    }
}

void zvl_Script_step_combat(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_step_combat");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // The hit the damage code marked: a short invincibility, the state's
    // entry actions again, and the damage sound.
    if (Truth(V(self, iv::just_hit))) {
        // Alarm 0 ends the invincibility after a third of a second, 20 steps at 60 per second.
        // Clearing just_hit makes this block run once per marked hit, and starting makes
        // RestartAndStop take effect if the state script calls it.
        V(self, iv::invincible) = 1;
        Set(self, bv::alarm, Get(self, bv::room_speed) / 3.0, 0);
        V(self, iv::just_hit) = 0.0;
        V(self, iv::starting) = 1;
        Call(self, other, fn::audio_play_sound_on, {V(self, iv::s_emit), V(self, iv::sound_take_damage), false, 1});
    }

    // Every instance of the enemy objects within range, in list order.
    V(self, iv::nearest_enemy) = Array(self, other);
    // The result is a plain list of everything in range, not sorted by distance, so entry 0 is
    // simply the first one found. An object listed twice adds its instances twice.
    for (int i = 0; zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::enemy_list)})); ++i) {
        const QXRValue enemy = Elem(V(self, iv::enemy_list), i);
        if (!QXZVL_instance_exists(self, other, I(enemy))) continue;
        for (int j = 0; j < QXZVL_instance_number(self, other, I(enemy)); ++j) {
            const QXRValue instance = Call(self, other, fn::instance_find, {enemy, j});
            if (zvl::Less(Call(self, other, fn::distance_to_object, {instance}), V(self, iv::enemy_range))) {
                QXRValue& near = V(self, iv::nearest_enemy);
                const int end = I(Call(self, other, fn::array_length_1d, {near}));
                // The current length is the first free index, so this write appends.
                ElemRef(near, end) = instance;
            }
        }
    }
}

// Order counts in places: the default sounds, attack arrays and stats must exist before the
// current_ variables copy them, and the stat values before StatRecords reads them.
void zvl_Object_o_abstract_entity_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Create_0");
    frame.Line(1);
    V(self, iv::NPC) = 1;
    V(self, iv::sprite_hitbox) = 22;       // default fighter sprite
    V(self, iv::sprite_hitbox_head) = 22;  // default fighter sprite
    // All box edges start on the fighter's position, giving boxes without area until the first
    // begin step computes real ones.
    V(self, iv::hitbox_left) = Get(self, bv::x);
    V(self, iv::hitbox_right) = Get(self, bv::x);
    V(self, iv::hitbox_top) = Get(self, bv::y);
    V(self, iv::hitbox_bottom) = Get(self, bv::y);
    V(self, iv::hitbox_head_left) = Get(self, bv::x);
    V(self, iv::hitbox_head_right) = Get(self, bv::x);
    V(self, iv::hitbox_head_top) = Get(self, bv::y);
    V(self, iv::hitbox_head_bottom) = Get(self, bv::y);
    V(self, iv::head_hitbox_offset) = 32;

    // Every animation starts as sprite 22, the default fighter sprite.
    for (const int sprite : {iv::sprite_rest, iv::sprite_run, iv::sprite_air, iv::sprite_walljump, iv::sprite_pain,
                             iv::sprite_dodge, iv::sprite_special, iv::sprite_attack_ground_1,
                             iv::sprite_attack_ground_2, iv::sprite_attack_air_1, iv::sprite_attack_air_2,
                             iv::sprite_death, iv::sprite_corpse}) {
        V(self, sprite) = 22;
    }

    // The fighter owns this emitter, and CleanUp_0 frees it.
    V(self, iv::s_emit) = Call(self, other, fn::audio_emitter_create);
    Call(self, other, fn::audio_emitter_position, {V(self, iv::s_emit), Get(self, bv::x), Get(self, bv::y), 0});
    // The falloff has a reference distance of 500, a maximum distance of 2000 and a factor of 1.
    Call(self, other, fn::audio_emitter_falloff, {V(self, iv::s_emit), 500, 2000, 1});

    // Every sound starts as sound 1, the generic default.
    for (const int sound : {iv::sound_idle, iv::sound_run, iv::sound_jump, iv::sound_land, iv::sound_step}) {
        V(self, sound) = 1;
    }
    V(self, iv::play_sound_footstep) = 1;
    V(self, iv::footstep_time) = Get(self, bv::room_speed) / 4.0;
    for (const int sound : {iv::sound_take_damage, iv::sound_poise_break, iv::sound_recovery, iv::sound_dodge,
                            iv::sound_death, iv::sound_attack_ground_1, iv::sound_attack_charge_ground_1,
                            iv::sound_attack_ground_2, iv::sound_attack_charge_ground_2, iv::sound_attack_air_1,
                            iv::sound_attack_charge_air_1, iv::sound_attack_air_2, iv::sound_attack_charge_air_2}) {
        V(self, sound) = 1;
    }
    V(self, iv::current_attack_sound) = V(self, iv::sound_attack_ground_1);

    V(self, iv::attack_ground_1_point_array) = Array(self, other);
    V(self, iv::attack_ground_2_point_array) = Array(self, other);
    V(self, iv::attack_air_1_point_array) = Array(self, other);
    V(self, iv::attack_air_2_point_array) = Array(self, other);
    V(self, iv::current_point_array) = V(self, iv::attack_ground_1_point_array);
    V(self, iv::attack_ground_1_stats) = AttackStats(self, other, 10, -10);
    V(self, iv::attack_ground_2_stats) = AttackStats(self, other, 10, -10);
    V(self, iv::attack_air_1_stats) = AttackStats(self, other, 5, 0);
    V(self, iv::attack_air_2_stats) = AttackStats(self, other, 10, 10);
    V(self, iv::current_attack_stats) = V(self, iv::attack_ground_1_stats);

    for (const int key : {iv::key_right, iv::key_left, iv::key_up, iv::key_down, iv::key_jump, iv::key_attack,
                          iv::key_dodge, iv::key_special}) {
        V(self, key) = 0.0;
    }

    V(self, iv::max_velocity_y) = 31;
    // Acceleration and friction are copied from the globals, so changing those later does not
    // affect existing fighters. GRAVITY, in contrast, is read anew each step.
    V(self, iv::horizontal_acceleration) = G(gv::ACCELERATION);
    V(self, iv::horizontal_friction) = G(gv::FRICTION);
    for (const int flag : {iv::on_ground, iv::on_wall, iv::on_wall_left, iv::on_wall_right, iv::on_wall_bottom_left,
                           iv::on_wall_bottom_right, iv::x_direction}) {
        V(self, flag) = 0.0;
    }
    // Element 0 is the horizontal speed and element 1 the vertical one, positive downward. The
    // step code indexes both, so a replacement must also have two elements.
    V(self, iv::velocity) = Array(self, other, {0, 0});
    // The tile map is looked up by layer name once, at creation; the room's collision tiles must
    // be on a layer with exactly this name.
    const QXRValue collisionLayer = Call(self, other, fn::layer_get_id, {QXRValue("layer_tile_collision")});
    V(self, iv::collision_tile_map_id) = Call(self, other, fn::layer_tilemap_get_id, {collisionLayer});

    V(self, iv::enemy_list) = Array(self, other);
    V(self, iv::nearest_enemy) = Array(self, other);
    V(self, iv::enemy_range) = 100;
    V(self, iv::sight_range) = 1000;
    V(self, iv::pause_input_start) = 0.0;
    V(self, iv::pause_input) = 0.0;
    V(self, iv::pause_input_length) = Get(self, bv::room_speed) / 6.0;
    for (const int flag : {iv::just_hit, iv::starting, iv::combo, iv::move, iv::invincible, iv::dead}) {
        V(self, flag) = 0.0;
    }
    V(self, iv::jump_speed_y) = 10;
    V(self, iv::max_velocity_x) = 5;
    V(self, iv::jump_stamina_cost) = 0.0;
    V(self, iv::dodge_stamina_cost) = 0.0;
    V(self, iv::dodge_launch) = 16;

    // Regeneration is an amount per step. Special starts empty and needs about 1000 steps at 0.1
    // to fill, while vitality regains one point in about 100 steps.
    V(self, iv::vitality_max) = 500;
    V(self, iv::vitality) = V(self, iv::vitality_max);
    V(self, iv::vitality_regen) = 0.01;
    V(self, iv::stamina_max) = 100;
    V(self, iv::stamina) = V(self, iv::stamina_max);
    V(self, iv::stamina_regen) = 0.1;
    V(self, iv::poise_max) = 100;
    V(self, iv::poise) = V(self, iv::poise_max);
    V(self, iv::poise_regen) = 0.1;
    V(self, iv::special_max) = 100;
    V(self, iv::special) = 0.0;
    V(self, iv::special_regen) = 0.1;
    StatRecords(self, other);
    V(self, iv::stat_array) =
        Array(self, other, {V(self, iv::vitality_), V(self, iv::poise_), V(self, iv::special_)});

    // The enemies' state scripts; the player's object puts its own in place.
    V(self, iv::script_movement) = scr::NPC_step_movement;
    V(self, iv::script_attack) = scr::NPC_step_attack;
    V(self, iv::script_dodge) = scr::NPC_step_dodge;
    V(self, iv::script_pain) = scr::NPC_step_pain;
    V(self, iv::script_recover) = scr::NPC_step_recover;
    V(self, iv::script_special) = scr::NPC_step_special;
    V(self, iv::script_death) = scr::NPC_step_death;
    V(self, iv::current_state) = 0.0;
    // The queue is not freed with the instance's variables, so CleanUp_0 has to destroy it.
    V(self, iv::input_queue) = Call(self, other, fn::ds_queue_create);
}

// The fighter leaves its corpse where it stood and is heard dying.
void zvl_Object_o_abstract_entity_Destroy_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Destroy_0");
    frame.Line(1);
    // Placed at the bottom of the bounding box, so the corpse lies at the fighter's feet rather
    // than at its origin.
    Call(self, other, fn::layer_sprite_create,
         {QXRValue("layer_asset_corpse"), Get(self, bv::x), Get(self, bv::bbox_bottom), V(self, iv::sprite_corpse)});
    // Played without the fighter's emitter, which CleanUp_0 frees.
    Call(self, other, fn::audio_play_sound, {V(self, iv::sound_death), 1, false});
}

// Ends the invincibility that step_combat starts after a hit.
void zvl_Object_o_abstract_entity_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_0");
    (void)other;
    frame.Line(1);
    V(self, iv::invincible) = 0.0;
}

// Ends the input pause that step_stats starts.
void zvl_Object_o_abstract_entity_Alarm_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_1");
    (void)other;
    frame.Line(1);
    V(self, iv::pause_input) = 0.0;
}

// Buffered input goes stale one entry at a time.
void zvl_Object_o_abstract_entity_Alarm_11(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_11");
    frame.Line(1);
    // The queue is first in, first out, so the oldest input is dropped; an empty queue is left
    // alone.
    if (!Truth(Call(self, other, fn::ds_queue_empty, {V(self, iv::input_queue)}))) {
        Call(self, other, fn::ds_queue_dequeue, {V(self, iv::input_queue)});
    }
}

void zvl_Object_o_abstract_entity_Alarm_2(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_2");
    (void)other;
    frame.Line(1);
    V(self, iv::footstep_sound) = 1;
}

void zvl_Object_o_abstract_entity_Alarm_10(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Alarm_10");
    (void)self, (void)other;
}

// Stats go first because step_stats clears starting and step_combat may set it.
void zvl_Object_o_abstract_entity_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_0");
    frame.Line(1);
    Script(zvl_Script_step_stats, self, other);
    Script(zvl_Script_step_combat, self, other);
}

// Death overrides whatever state the step chose.
void zvl_Object_o_abstract_entity_Step_2(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_2");
    frame.Line(1);
    // Reapplied every step, so a state script that changes current_state cannot take a dead
    // fighter out of state 6.
    if (Truth(V(self, iv::dead))) V(self, iv::current_state) = 6;
    Script(zvl_Script_FSM_switch, self, other);
}

void zvl_Object_o_abstract_entity_Step_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Step_1");
    frame.Line(1);
    Script(zvl_Script_step_setup, self, other);
}

void zvl_Object_o_abstract_entity_Other_4(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_Other_4");
    frame.Line(1);
    Script(zvl_Script_entity_setup, self, other);
}

// Clean up also runs when a room ends without the fighter being destroyed, which is why releasing
// is done here and not in Destroy_0.
void zvl_Object_o_abstract_entity_CleanUp_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_CleanUp_0");
    frame.Line(1);
    Call(self, other, fn::ds_queue_destroy, {V(self, iv::input_queue)});
    Call(self, other, fn::audio_emitter_free, {V(self, iv::s_emit)});
}

void zvl_Object_o_abstract_entity_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_entity_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_abstract_parent_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_parent_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
