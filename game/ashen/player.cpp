/*
 * Runs a player character driven by the keyboard as a state machine. The Create event fills the
 * instance with its sprites, sounds, hit shapes, attack stats, limits and state script numbers.
 * The queue script, run at the end of the Step event, turns keys into x_direction and queued
 * requests, and moves a waiting attack or dodge into current_state with the starting flag raised.
 * The state scripts read that flag for their one-time work, share velocity, stamina and invincible
 * on the instance, and go back to state 0 when their animation or invincibility is over.
 */
#include "ashen/api.h"
#include "ashen/fighter.h"
#include "input/builtins_input.h"
#include "world/builtins_instance_commands.h"

using namespace ashen;

namespace {

// Multiplying by -1 keeps the result a QXRValue, so it can stand directly in an argument list or
// be stored in an array element.
QXRValue Negated(const QXRValue& value)
{
    return value * -1;
}

}  // namespace

// Adds x_direction times horizontal_acceleration to the sideways speed, then clamps the sum to
// plus or minus max_velocity_x. With no direction held nothing is added, so the speed is not
// reduced here unless it is over the limit. A speed of 20 left from a dodge, with the limit of 8
// set in Create, comes out as 8 in a single call.
void ashen::DriveHorizontally(CInstance* self, CInstance* other)
{
    QXRValue acceleration = V(self, iv::x_direction) * V(self, iv::horizontal_acceleration);
    QXRValue speed = Call(self, other, fn::clamp,
                          {Elem(V(self, iv::velocity), 0) + acceleration, Negated(V(self, iv::max_velocity_x)),
                           V(self, iv::max_velocity_x)});
    // Writes element 0 in place, so the vertical speed in element 1 is untouched and a jump or
    // fall carries on.
    ElemRef(V(self, iv::velocity), 0) = speed;
}

// The keyboard turned into x_direction and queued requests (1 attack,
// 2 dodge, 5 special); the head is consumed while the player moves freely.
void zvl_Script_player_step_queue(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_queue");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Held keys, not fresh presses: right alone gives 1, left alone -1, and both or neither give
    // 0, so opposite keys cancel out.
    V(self, iv::x_direction) = static_cast<double>(QXZVL_keyboard_check(I(V(self, iv::key_right)))) -
                               static_cast<double>(QXZVL_keyboard_check(I(V(self, iv::key_left))));

    // One request a step, and only while fewer than two wait.
    frame.Line(1);
    if (zvl::Less(Call(self, other, fn::ds_queue_size, {V(self, iv::input_queue)}), 2)) {
        frame.Line(1);
        // The else-if chain accepts one key per step: attack beats dodge and dodge beats special
        // when they are pressed together. A press made while two requests wait is not stored
        // anywhere and is lost.
        if (Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, iv::key_attack)}))) {
            Call(self, other, fn::ds_queue_enqueue, {V(self, iv::input_queue), 1});
        } else if (Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, iv::key_dodge)}))) {
            Call(self, other, fn::ds_queue_enqueue, {V(self, iv::input_queue), 2});
        } else if (Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, iv::key_special)}))) {
            Call(self, other, fn::ds_queue_enqueue, {V(self, iv::input_queue), 5});
        }
    }

    // Alarm 11 drops the oldest request; it is re-armed whenever idle.
    frame.Line(1);
    // Half of room_speed is half a second of steps, for example 30 at a room_speed of 60. The
    // countdown is armed whether or not a request is waiting, so it is not tied to the moment of a
    // press: a request queued late in the countdown has less than half a second to be used.
    if (zvl::Equal(Get(self, bv::alarm, 11), -1)) Set(self, bv::alarm, Get(self, bv::room_speed) / 2.0, 11);

    frame.Line(1);
    if (zvl::Equal(V(self, iv::current_state), 0) &&
        !Truth(Call(self, other, fn::ds_queue_empty, {V(self, iv::input_queue)}))) {
        // The head is looked at before it is removed, because only 1 and 2 are taken here. A 5
        // stays in the queue, and whatever was queued behind it waits too. The emptiness test
        // above guarantees there is a head to read.
        const int head = I(Call(self, other, fn::ds_queue_head, {V(self, iv::input_queue)}));
        if (head == 1 || head == 2) {
            frame.Line(1);
            // The request number doubles as the state number: 1 enters the attack state and 2 the
            // dodge state. Renumbering either side means changing both.
            V(self, iv::current_state) = Call(self, other, fn::ds_queue_dequeue, {V(self, iv::input_queue)});
            frame.Line(1);
            // Marks the first pass of the new state. The attack and dodge scripts choose their
            // sprite, pay stamina and set the launch speed under this flag, so entering them
            // without it would skip all of that.
            V(self, iv::starting) = 1.0;
        }
    }
}

// State 0: horizontal drive, run/rest/air/wall sprites, footsteps, ground
// jumps, wall jumps and the short hop.
void zvl_Script_player_step_movement(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_movement");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // While pause_input is set the sideways speed is neither steered nor clamped, which lets a
    // wall jump go faster than max_velocity_x.
    if (!Truth(V(self, iv::pause_input))) DriveHorizontally(self, other);

    frame.Line(1);
    if (Truth(V(self, iv::on_ground))) {
        frame.Line(1);
        if (zvl::Equal(V(self, iv::x_direction), 0)) {
            Set(self, bv::sprite_index, V(self, iv::sprite_rest));
        } else {
            Set(self, bv::sprite_index, V(self, iv::sprite_run));
            frame.Line(1);
            // sound_step keeps the handle of the footstep last started, and a new one begins only
            // once that one has stopped. Without the check a fresh sound would start on every
            // running step and they would pile up.
            if (Truth(V(self, iv::play_sound_footstep)) &&
                !Truth(Call(self, other, fn::audio_is_playing, {V(self, iv::sound_step)}))) {
                V(self, iv::sound_step) = Call(self, other, fn::audio_play_sound_on,
                                               {V(self, iv::s_emit), V(self, iv::sound_run), 0, 1});
            }
        }
        frame.Line(1);
        if (Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, iv::key_jump)})) &&
            zvl::GreaterEqual(V(self, iv::stamina), V(self, iv::jump_stamina_cost))) {
            // Up is negative in room coordinates, so with jump_speed_y at 12.5 the vertical speed
            // becomes -12.5. It replaces the old value instead of adding to it, so jumps leave the
            // ground at the same speed.
            ElemRef(V(self, iv::velocity), 1) = Negated(V(self, iv::jump_speed_y));
            V(self, iv::stamina) -= V(self, iv::jump_stamina_cost);
            PlayOnEmitter(self, other, V(self, iv::sound_jump));
        }
    } else if (I(V(self, iv::on_wall_left)) > 0 || I(V(self, iv::on_wall_right)) > 0) {
        frame.Line(1);
        Set(self, bv::sprite_index, V(self, iv::sprite_walljump));
        frame.Line(1);
        if (Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, iv::key_jump)})) &&
            zvl::GreaterEqual(V(self, iv::stamina), V(self, iv::jump_stamina_cost))) {
            // Away from the wall; between two walls the right one wins.
            if (Truth(V(self, iv::on_wall_left))) Set(self, bv::image_xscale, 1.0);
            if (Truth(V(self, iv::on_wall_right))) Set(self, bv::image_xscale, -1.0);
            frame.Line(1);
            // Replaces both components at once, using the facing just set above, so the order
            // matters. Off a left wall the facing is 1 and the result is [12.5, -12.5]; off a
            // right wall it is [-12.5, -12.5]. The sideways 12.5 is above the limit of 8, so a
            // drive on the next step would cut it down.
            V(self, iv::velocity) = Array(self, other,
                                          {V(self, iv::jump_speed_y) * Get(self, bv::image_xscale),
                                           Negated(V(self, iv::jump_speed_y))});
            V(self, iv::stamina) -= V(self, iv::jump_stamina_cost);
            // Holds the drive off so the push from the wall is not undone.
            V(self, iv::pause_input_start) = 1.0;
            PlayOnEmitter(self, other, 2);  // the jump sound itself, not sound_jump
        }
    } else {
        frame.Line(1);
        Set(self, bv::sprite_index, V(self, iv::sprite_air));
        // Releasing jump while still rising fast cuts the rise to a third.
        frame.Line(1);
        // With jump_speed_y at 12.5 the third is about 4.17. A rise of -10 passes the test below,
        // as -10 + 4.17 is under 0, and becomes -4.17. A rise of -3 fails it and is left alone, so
        // letting go of the key cannot speed the player up, and a fall is not affected either.
        const double third = R(V(self, iv::jump_speed_y)) / 3;
        if (Truth(Call(self, other, fn::keyboard_check_released, {V(self, iv::key_jump)})) &&
            zvl::LessEqualConst(R(Elem(V(self, iv::velocity), 1)) + third, 0)) {
            ElemRef(V(self, iv::velocity), 1) = -third;
        }
    }
}

// State 1: one of four attacks by ground contact and combo, tested against
// every near enemy on every step, ending in movement or arming the combo.
void zvl_Script_player_step_attack(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_attack");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    // 31 facing right, -33 facing left.
    frame.Line(1);
    QXRValue lunge = Get(self, bv::image_xscale) * 32 - 1;

    QXRValue attackSprite;
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        // These hold slot numbers, not values. The branches only pick which fields to use, and the
        // assignments after them read those fields once for all four attacks.
        int points, stats, sound, sprite;
        if (Truth(V(self, iv::on_ground))) {
            if (Truth(V(self, iv::combo))) {
                points = iv::attack_ground_2_point_array, stats = iv::attack_ground_2_stats;
                sound = iv::sound_attack_ground_2, sprite = iv::sprite_attack_ground_2;
            } else {
                points = iv::attack_ground_1_point_array, stats = iv::attack_ground_1_stats;
                sound = iv::sound_attack_ground_1, sprite = iv::sprite_attack_ground_1;
            }
        } else if (Truth(V(self, iv::combo))) {
            points = iv::attack_air_2_point_array, stats = iv::attack_air_2_stats;
            sound = iv::sound_attack_air_2, sprite = iv::sprite_attack_air_2;
        } else {
            points = iv::attack_air_1_point_array, stats = iv::attack_air_1_stats;
            sound = iv::sound_attack_air_1, sprite = iv::sprite_attack_air_1;
        }
        frame.Line(1);
        // Kept on the instance because the choice is made only on the starting pass, while the
        // later passes still need the stats. The sprite can stay a local: it is used only while
        // starting is set, when it has just been filled.
        V(self, iv::current_point_array) = V(self, points);
        V(self, iv::current_attack_stats) = V(self, stats);
        V(self, iv::current_attack_sound) = V(self, sound);
        attackSprite = V(self, sprite);
    }

    // The current stats also serve as the identity of the running attack: comparing them with the
    // four stats fields tells a ground attack from an air attack on later passes, when on_ground
    // may have changed.
    auto isStats = [&](int slot) { return zvl::Equal(V(self, iv::current_attack_stats), V(self, slot)); };
    const bool groundAttack = isStats(iv::attack_ground_1_stats) || isStats(iv::attack_ground_2_stats);
    const bool airAttack = isStats(iv::attack_air_1_stats) || isStats(iv::attack_air_2_stats);

    // Air attacks steer like the movement state.
    frame.Line(1);
    if (!Truth(V(self, iv::on_ground)) && !groundAttack) DriveHorizontally(self, other);

    // Cancel: too little stamina to start, an air attack that has landed, a
    // ground attack that has left the ground.
    frame.Line(1);
    // Element 2 of the stats is the stamina cost. It is tested only on the starting pass, since
    // the cost is paid there and a later pass must not cancel an attack already paid for. With the
    // costs of 0 set in Create, this part applies only when stamina is below 0. The cancel comes
    // before the payment, the sound and the hit tests, so a cancelled pass does none of them.
    if ((zvl::Less(V(self, iv::stamina), Elem(V(self, iv::current_attack_stats), 2)) && I(V(self, iv::starting)) > 0) ||
        (I(V(self, iv::on_ground)) > 0 && airAttack) || (!Truth(V(self, iv::on_ground)) && groundAttack)) {
        frame.Line(1);
        V(self, iv::combo) = 0.0;
        V(self, iv::current_state) = 0.0;
        Set(self, bv::sprite_index, Truth(V(self, iv::on_ground)) ? V(self, iv::sprite_rest) : V(self, iv::sprite_air));
        return;
    }

    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        frame.Line(1);
        V(self, iv::stamina) -= Elem(V(self, iv::current_attack_stats), 2);
        frame.Line(1);
        // On the ground the lunge overwrites the sideways speed, and nothing in a ground attack
        // drives or clamps it afterwards. In the air the speed is kept, so the attack follows the
        // path of the jump.
        if (Truth(V(self, iv::on_ground))) ElemRef(V(self, iv::velocity), 0) = lunge;
        frame.Line(1);
        // Set on the starting pass alone: resetting image_index on later passes would hold the
        // animation on its first frame, and AnimationEnded below could not end the attack.
        Set(self, bv::sprite_index, attackSprite);
        Set(self, bv::image_index, 0.0);
        frame.Line(1);
        PlayOnEmitter(self, other, V(self, iv::current_attack_sound));
    }

    // The length is read again on every pass.
    for (int i = 0; zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::nearest_enemy)})); ++i) {
        frame.Line(1);
        QXRValue target = Elem(V(self, iv::nearest_enemy), i);
        // Entries that name no instance have to be skipped before the collision script and the
        // invincible lookup, as both work on the target itself.
        if (zvl::Equal(target, Get(self, bv::undefined)) || zvl::Equal(target, Get(self, bv::pointer_null)) ||
            zvl::Equal(target, -4)) {
            continue;
        }
        frame.Line(1);
        QXRValue hitArray = Script(zvl_Script_check_attack_collision, self, other, {target});
        frame.Line(1);
        // A result of one entry or none counts as no contact and is not read further. A longer one
        // must have at least three entries, since hit, sweetspot and headshot are taken from
        // indexes 0 to 2.
        if (zvl::Greater(Call(self, other, fn::array_length_1d, {hitArray}), 1)) {
            QXRValue hit = Elem(hitArray, 0);
            QXRValue sweetspot = Elem(hitArray, 1);
            QXRValue headshot = Elem(hitArray, 2);
            frame.Line(1);
            // The test runs on every pass of the swing and nothing here records who was already
            // struck. The target's invincible flag is what this loop relies on to keep one swing
            // from applying damage again on the next pass.
            if (I(hit) > 0 && !Truth(OtherGet(target, iv::invincible))) {
                Script(zvl_Script_apply_damage_other, self, other,
                       {V(self, iv::current_attack_stats), target, sweetspot, headshot});
            }
        }
    }

    // Offsets the stat step's regeneration: an attack holds stamina still.
    frame.Line(1);
    V(self, iv::stamina) -= V(self, iv::stamina_regen);

    // A first attack that ends with an attack request at the head arms the
    // second; the flag stays armed until an attack ends or is cancelled,
    // even if the request expires first (a rule of the game).
    frame.Line(1);
    if (AnimationEnded(self)) {
        frame.Line(1);
        // The request is only looked at here, so it is still queued when state 0 is reached, and
        // the queue script then takes it and starts the second attack. The second attacks do not
        // match either test, so they clear combo and a further press begins again with the first.
        // Combo is shared by ground and air: a first ground attack followed by one started in the
        // air gives the second air attack.
        const bool chain = zvl::Equal(Call(self, other, fn::ds_queue_head, {V(self, iv::input_queue)}), 1) &&
                           (isStats(iv::attack_ground_1_stats) || isStats(iv::attack_air_1_stats));
        V(self, iv::combo) = chain ? 1.0 : 0.0;
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
    }
}

// State 3: lasts while the hit's invincibility does; leaving refills poise.
void zvl_Script_player_step_pain(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_pain");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Set on every pass, while image_index is reset only on the starting one, so the pain
    // animation begins at its first frame and then runs on.
    Set(self, bv::sprite_index, V(self, iv::sprite_pain));
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        Set(self, bv::image_index, 0.0);
        PlayOnEmitter(self, other, V(self, iv::sound_poise_break));
    }
    frame.Line(1);
    // The state has no timer of its own. Anything that keeps invincible set also keeps the player
    // here, with poise unfilled until the flag drops.
    if (!Truth(V(self, iv::invincible))) {
        V(self, iv::poise) = V(self, iv::poise_max);
        V(self, iv::current_state) = 0.0;
    }
}

// State 2: invincible throughout, launched the way the player faces.
void zvl_Script_player_step_dodge(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_dodge");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Checked only on the starting pass, because the cost is taken on that same pass and could
    // otherwise end a dodge already under way. A refused dodge also clears invincible, so both
    // ways out of this script leave the flag down.
    if (zvl::Less(V(self, iv::stamina), V(self, iv::dodge_stamina_cost)) && I(V(self, iv::starting)) > 0) {
        Set(self, bv::sprite_index, Truth(V(self, iv::on_ground)) ? V(self, iv::sprite_rest) : V(self, iv::sprite_air));
        V(self, iv::current_state) = 0.0;
        V(self, iv::invincible) = 0.0;
        return;
    }
    frame.Line(1);
    V(self, iv::invincible) = 1.0;
    Set(self, bv::sprite_index, V(self, iv::sprite_dodge));
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        Set(self, bv::image_index, 0.0);
        // Facing right gives 20 and facing left -20, well over the walking limit of 8. The drive
        // is not called in this state, so the clamp does not touch the launch until a later state
        // steers again.
        ElemRef(V(self, iv::velocity), 0) = V(self, iv::dodge_launch) * Get(self, bv::image_xscale);
        V(self, iv::stamina) -= V(self, iv::dodge_stamina_cost);
        PlayOnEmitter(self, other, V(self, iv::sound_dodge));
    }
    frame.Line(1);
    // Balances the regular stamina regeneration, as in the attack state, so a dodge does not win
    // stamina back while it lasts.
    V(self, iv::stamina) -= V(self, iv::stamina_regen);
    frame.Line(1);
    if (AnimationEnded(self)) {
        // Has to be cleared together with the state: the line near the top raises it again on each
        // pass, and once the state is left this script no longer runs to lower it.
        V(self, iv::invincible) = 0.0;
        V(self, iv::current_state) = 0.0;
    }
}

void zvl_Script_player_step_recover(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_recover");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
}

void zvl_Script_player_step_special(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_special");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
}

// State 6: the showing sprite plays out with the death sound looping, then
// the player is removed, leaving a second corpse at its origin.
void zvl_Script_player_step_death(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_player_step_death");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
    // The trailing 1 asks for the looping sound, and the starting flag keeps it to one request;
    // without the flag another loop would be started on each step of the animation.
    if (Truth(V(self, iv::starting))) PlayOnEmitter(self, other, V(self, iv::sound_death), 1);
    frame.Line(1);
    if (AnimationEnded(self)) {
        frame.Line(1);
        // GameMaker keeps a destroyed instance readable until the running event ends, so x, y and
        // sprite_corpse can still be used below. The corpse is a sprite element on the layer and
        // not part of the instance, so it remains after the player is gone.
        QXZVL_instance_destroy(self, other, 0, nullptr);
        frame.Line(1);
        Call(self, other, fn::layer_sprite_create,
             {Text("layer_instance_corpse"), Get(self, bv::x), Get(self, bv::y), V(self, iv::sprite_corpse)});
    }
}

namespace {

// Six numbers, read as three x, y pairs relative to the player: {-37, -5, 21, 21, 53, -32} has the
// corners (-37, -5), (21, 21) and (53, -32). Negative y is above the origin.
QXRValue Triangle(CInstance* self, CInstance* other, std::initializer_list<QXRValue> corners)
{
    return Array(self, other, corners);
}

// An empty array that still takes up a place in the list, so the entries after it keep the index
// of their own animation frame.
QXRValue NoStrike(CInstance* self, CInstance* other)
{
    return Array(self, other);
}

}  // namespace

// Runs the parent's Create first, so the values below replace any it set under the same names.
// Some fields used here, such as collision_tile_map_id, are read without being assigned in this
// event, so they must already be in place by then.
void zvl_Object_o_abstract_player_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_Create_0");
    frame.Line(1);
    Inherited(self, other);

    frame.Line(1);
    V(self, iv::NPC) = 0.0;
    frame.Line(1);
    // The light's own Create event runs inside this call, before owner, tilemap and radius are
    // written below, so that event cannot depend on them.
    V(self, iv::light_source) = Call(self, other, fn::instance_create_layer,
                                     {Get(self, bv::x), Get(self, bv::y), Text("layer_instance_lights"),
                                      obj::o_light_source});
    frame.Line(1);
    OtherSet(V(self, iv::light_source), iv::owner, Get(self, bv::id));
    frame.Line(1);
    OtherSet(V(self, iv::light_source), iv::tilemap, V(self, iv::collision_tile_map_id));
    frame.Line(1);
    OtherSet(V(self, iv::light_source), iv::radius, 350);
    frame.Line(1);
    V(self, iv::enemy_list) = Array(self, other, {obj::o_reptilian_large});
    V(self, iv::draw_my_healthbars) = 0.0;
    V(self, iv::move) = 1.0;

    frame.Line(1);
    // Sprites are stored as plain asset numbers, so they must be kept in step with the sprite
    // order of the game data.
    V(self, iv::sprite_hitbox) = 16;       // spr_hitbox_body
    V(self, iv::sprite_hitbox_head) = 17;  // spr_hitbox_head
    V(self, iv::head_hitbox_offset) = 28;
    V(self, iv::sprite_rest) = 5;               // spr_player_rest
    V(self, iv::sprite_run) = 6;                // spr_player_run
    V(self, iv::sprite_air) = 7;                // spr_player_air
    V(self, iv::sprite_walljump) = 8;           // spr_player_wall
    V(self, iv::sprite_pain) = 9;               // spr_player_pain
    V(self, iv::sprite_dodge) = 10;             // spr_player_dodge
    V(self, iv::sprite_special) = 22;           // spr_ash_heap, never shown
    V(self, iv::sprite_attack_ground_1) = 11;   // spr_player_attack_ground_1
    V(self, iv::sprite_attack_ground_2) = 12;   // spr_player_attack_ground_2
    V(self, iv::sprite_attack_air_1) = 13;      // spr_player_attack_air_1
    V(self, iv::sprite_attack_air_2) = 14;      // spr_player_attack_air_2
    V(self, iv::sprite_death) = 22;             // spr_ash_heap

    // Sound numbers of the game data.
    frame.Line(1);
    V(self, iv::sound_idle) = 1;
    V(self, iv::sound_run) = 1;
    // Used by the ground jump. The wall jump plays a literal 2, so changing this number alone
    // would make the two jumps sound different.
    V(self, iv::sound_jump) = 2;
    V(self, iv::sound_land) = 3;
    V(self, iv::sound_take_damage) = 5;
    V(self, iv::sound_poise_break) = 4;
    V(self, iv::sound_recovery) = 1;
    V(self, iv::sound_dodge) = 1;
    V(self, iv::sound_death) = 1;
    V(self, iv::sound_attack_ground_1) = 6;
    V(self, iv::sound_attack_charge_ground_1) = 1;
    V(self, iv::sound_attack_ground_2) = 7;
    V(self, iv::sound_attack_charge_ground_2) = 1;
    V(self, iv::sound_attack_air_1) = 6;
    V(self, iv::sound_attack_charge_air_1) = 1;
    V(self, iv::sound_attack_air_2) = 7;
    V(self, iv::sound_attack_charge_air_2) = 1;

    // Hit triangles per frame of each attack sprite, for a player facing
    // right: an empty entry, or [main triangle, [sweetspot triangles]].
    CInstance* s = self;
    CInstance* o = other;
    frame.Line(1);
    // Six entries, with strikes at indexes 1 and 2. Neighbouring sweetspot triangles share two
    // corners, forming a strip along the outer edge of the swing; moving one corner means changing
    // it in each triangle that repeats it.
    V(self, iv::attack_ground_1_point_array) = Array(s, o, {
        NoStrike(s, o),
        Array(s, o, {Triangle(s, o, {-37, -5, 21, 21, 53, -32}),
                     Array(s, o, {Triangle(s, o, {-37, 5, -8, 28, 24, 34}),
                                  Triangle(s, o, {-8, 28, 24, 34, 56, 12}),
                                  Triangle(s, o, {24, 34, 56, 12, 64, -32}),
                                  Triangle(s, o, {56, 12, 64, -32, 48, -32})})}),
        Array(s, o, {Triangle(s, o, {8, -56, 16, -16, 55, -21}),
                     Array(s, o, {Triangle(s, o, {48, -16, 70, -16, 50, -60}),
                                  Triangle(s, o, {70, -16, 50, -60, 8, -69})})}),
        NoStrike(s, o), NoStrike(s, o), NoStrike(s, o)});
    frame.Line(1);
    // Seven entries with a single strike, at index 2, whose sweetspot strip has four triangles and
    // runs from below the player round to above.
    V(self, iv::attack_ground_2_point_array) = Array(s, o, {
        NoStrike(s, o), NoStrike(s, o),
        Array(s, o, {Triangle(s, o, {-16, 28, 53, -16, 8, -60}),
                     Array(s, o, {Triangle(s, o, {-8, 32, 32, 24, 64, 0}),
                                  Triangle(s, o, {32, 24, 64, 0, 64, -32}),
                                  Triangle(s, o, {64, 0, 64, -32, 38, -55}),
                                  Triangle(s, o, {64, -32, 38, -55, 8, -64})})}),
        NoStrike(s, o), NoStrike(s, o), NoStrike(s, o), NoStrike(s, o)});
    frame.Line(1);
    // Strikes from the very first frame. The second entry reaches behind the player, to x -64, so
    // this attack can hit on both sides.
    V(self, iv::attack_air_1_point_array) = Array(s, o, {
        Array(s, o, {Triangle(s, o, {-16, 4, 6, -10, 48, -8}),
                     Array(s, o, {Triangle(s, o, {40, -4, 48, -10, 72, -8})})}),
        Array(s, o, {Triangle(s, o, {40, -8, 8, 4, -56, -12}),
                     Array(s, o, {Triangle(s, o, {48, 4, 10, 10, -54, 4}),
                                  Triangle(s, o, {10, 10, -54, 4, -64, -10}),
                                  Triangle(s, o, {-54, 4, -64, -10, -56, -12})})}),
        NoStrike(s, o), NoStrike(s, o), NoStrike(s, o)});
    frame.Line(1);
    // Strikes at index 2 only, ahead of the player and below: its y values are all positive, from
    // 20 to 58.
    V(self, iv::attack_air_2_point_array) = Array(s, o, {
        NoStrike(s, o), NoStrike(s, o),
        Array(s, o, {Triangle(s, o, {26, 20, 48, 48, 64, 32}),
                     Array(s, o, {Triangle(s, o, {32, 42, 36, 56, 64, 58}),
                                  Triangle(s, o, {36, 56, 64, 58, 75, 45}),
                                  Triangle(s, o, {64, 58, 75, 45, 64, 24})})}),
        NoStrike(s, o), NoStrike(s, o), NoStrike(s, o)});

    // [knockback, [damage, sweetspot damage], stamina cost, poise damage,
    // special gain].
    frame.Line(1);
    // Here a plain hit does 50 and a sweetspot hit 80, for no stamina. Every attack needs a stats
    // array of its own, because the attack script recognises attacks by it. If a ground and an air
    // attack shared one, both kinds would match at once, and the attack would be cancelled on the
    // ground and in the air alike.
    V(self, iv::attack_ground_1_stats) = Array(s, o, {Array(s, o, {10, -5}), Array(s, o, {50, 80}), 0, 10, 2});
    frame.Line(1);
    V(self, iv::attack_ground_2_stats) = Array(s, o, {Array(s, o, {10, -10}), Array(s, o, {70, 100}), 0, 20, 3});
    frame.Line(1);
    V(self, iv::attack_air_1_stats) = Array(s, o, {Array(s, o, {5, 2}), Array(s, o, {30, 60}), 0, 15, 5});
    frame.Line(1);
    V(self, iv::attack_air_2_stats) = Array(s, o, {Array(s, o, {5, 5}), Array(s, o, {50, 70}), 0, 30, 7});

    // The player's own copies of the key map, taken now.
    frame.Line(1);
    // The global keys must be filled before a player is created. A key changed later does not
    // reach this player unless these fields are written as well.
    V(self, iv::key_right) = G(gv::key_right);
    V(self, iv::key_left) = G(gv::key_left);
    V(self, iv::key_up) = G(gv::key_up);
    V(self, iv::key_down) = G(gv::key_down);
    V(self, iv::key_jump) = G(gv::key_jump);
    V(self, iv::key_attack) = G(gv::key_attack);
    V(self, iv::key_dodge) = G(gv::key_dodge);
    V(self, iv::key_special) = G(gv::key_special);

    frame.Line(1);
    // Sets several things at once: the ground jump, both directions of the wall jump, and the
    // short hop limit of a third, about 4.17.
    V(self, iv::jump_speed_y) = 12.5;
    V(self, iv::max_velocity_x) = 8;
    V(self, iv::dodge_launch) = 20;
    V(self, iv::dodge_stamina_cost) = 0.0;
    V(self, iv::vitality_max) = 500;
    // The maximum is assigned first in each of these pairs, because the current value is copied
    // from it; swapping the lines would copy an older value.
    V(self, iv::vitality) = V(self, iv::vitality_max);
    V(self, iv::vitality_regen) = 0.05;
    V(self, iv::stamina_max) = 100;
    V(self, iv::stamina) = V(self, iv::stamina_max);
    // Also subtracted on the attack and dodge passes to hold stamina still, so a new rate here
    // carries over to them without further changes.
    V(self, iv::stamina_regen) = 0.5;
    V(self, iv::poise_max) = 40;
    V(self, iv::poise) = V(self, iv::poise_max);
    V(self, iv::poise_regen) = 0.08;
    V(self, iv::special_max) = 100;
    V(self, iv::special) = 0.0;
    V(self, iv::special_regen) = 0.0;

    frame.Line(1);
    // Stored as script numbers for the states; the queue script is not among them, as the Step
    // event calls it directly.
    V(self, iv::script_movement) = scr::player_step_movement;
    V(self, iv::script_attack) = scr::player_step_attack;
    V(self, iv::script_dodge) = scr::player_step_dodge;
    V(self, iv::script_pain) = scr::player_step_pain;
    V(self, iv::script_recover) = scr::player_step_recover;
    V(self, iv::script_special) = scr::player_step_special;
    V(self, iv::script_death) = scr::player_step_death;
}

// The parent's step comes first and the keys are read after it, so the parent works with the
// x_direction and current_state left by the previous step, and a key pressed now takes effect
// there one step later.
void zvl_Object_o_abstract_player_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_Step_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    Script(zvl_Script_player_step_queue, self, other);
}

void zvl_Object_o_abstract_player_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_player_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

// Raises the game-over flag on every step the player's vitality is gone.
void zvl_Object_o_player_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_player_Step_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    // Tested after the inherited step, so damage or regeneration applied there already counts. A
    // vitality of exactly 0 is enough. The flag is only ever raised here, so clearing it for a new
    // game has to happen elsewhere.
    if (zvl::LessEqualConst(R(V(self, iv::vitality)), 0)) G(gv::gameover) = 1;
}

void zvl_Object_o_player_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_player_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
