// The enemies: their input queue and state scripts, their AI, and the
// objects that put them together.
#include "ashen/api.h"
#include "ashen/fighter.h"

#include "value/builtins_random_math.h"
#include "world/builtins_instance.h"
#include "world/builtins_instance_commands.h"

using namespace ashen;

namespace {

// A hit triangle: its three vertices for a fighter facing right.
QXRValue Triangle(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double x3,
                  double y3)
{
    return Array(self, other, {x1, y1, x2, y2, x3, y3});
}

}  // namespace

// Takes one request per call, with -1 for none, and feeds the state machine. A request is queued
// first and may then be started in the same call if the fighter is free, that is in state 0.
// Calling it with -1 still matters, since that keeps the alarm running and starts requests already
// waiting.
void zvl_Script_NPC_step_queue(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_queue");
    zvl::BeginScript(result);
    frame.Line(1);
    QXRValue request = zvl::Arg(argc, args, 0);
    // A request made while two are pending is dropped.
    frame.Line(1);
    if (Call(self, other, fn::ds_queue_size, {V(self, iv::input_queue)}) < 2 && !(request == -1)) {
        frame.Line(1);
        Call(self, other, fn::ds_queue_enqueue, {V(self, iv::input_queue), request});
    }
    frame.Line(1);
    // Rearmed just when it has run out, so a call in each step does not keep pushing it back. Half
    // of room_speed is half a second: 30 steps at 60.
    if (Get(self, bv::alarm, 11) == -1) {
        frame.Line(1);
        Set(self, bv::alarm, Get(self, bv::room_speed) / 2.0, 11);
    }
    frame.Line(1);
    if (V(self, iv::current_state) == 0 && !Truth(Call(self, other, fn::ds_queue_empty, {V(self, iv::input_queue)}))) {
        frame.Line(1);
        // Looks at the head without removing it. A value other than 1 or 2 would stay there and
        // hold up those behind it, so callers should queue no other numbers.
        switch (I(Call(self, other, fn::ds_queue_head, {V(self, iv::input_queue)}))) {
            case 1:
            case 2:
                frame.Line(1);
                // The request number is used directly as the state number, so the two numberings
                // must stay the same.
                V(self, iv::current_state) = Call(self, other, fn::ds_queue_dequeue, {V(self, iv::input_queue)});
                frame.Line(1);
                // Tells the state script that this is its first run, when it checks and pays
                // stamina, rewinds the animation and plays its sound.
                V(self, iv::starting) = 1;
                break;
            default:
                break;
        }
    }
}

// Turns the wishes left by zvl_Script_AI_follow_player, namely move, x_direction and key_jump,
// into velocity and a sprite. It does not move the instance itself. Element 0 of velocity is
// horizontal and element 1 vertical, with negative values going up.
void zvl_Script_NPC_step_movement(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_movement");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // move is 0 or 1 from the AI and x_direction -1 or 1, so their product gives the sign, or no
    // push at all. With move at 0 the speed is merely left alone; this script does no braking.
    QXRValue acceleration = V(self, iv::move) * V(self, iv::x_direction) * V(self, iv::horizontal_acceleration);
    frame.Line(1);
    // Limits the speed equally both ways. With a maximum of 9, a speed of 8.5 pushed by 1 becomes
    // 9, and -8.5 pushed by -1 becomes -9.
    ElemRef(V(self, iv::velocity), 0) =
        Call(self, other, fn::clamp,
             {Elem(V(self, iv::velocity), 0) + acceleration, -R(V(self, iv::max_velocity_x)), V(self, iv::max_velocity_x)});
    frame.Line(1);
    if (Truth(V(self, iv::on_ground))) {
        frame.Line(1);
        if (I(V(self, iv::move)) > 0 && !Truth(V(self, iv::on_wall))) {
            frame.Line(1);
            Set(self, bv::sprite_index, V(self, iv::sprite_run));
            frame.Line(1);
            // sound_step holds the playing sound from the last footstep, while sound_run is the
            // sound to play. Waiting for the former to finish keeps footsteps from piling up, as
            // this runs step after step.
            if (Truth(V(self, iv::play_sound_footstep)) &&
                !Truth(Call(self, other, fn::audio_is_playing, {V(self, iv::sound_step)}))) {
                frame.Line(1);
                V(self, iv::sound_step) =
                    Call(self, other, fn::audio_play_sound_on, {V(self, iv::s_emit), V(self, iv::sound_run), 0, 1});
            }
        } else {
            frame.Line(1);
            Set(self, bv::sprite_index, V(self, iv::sprite_rest));
        }
        // The jump follows the AI's held flag, not a press: it repeats on
        // every landing while the flag stays up.
        frame.Line(1);
        if (I(V(self, iv::key_jump)) > 0 && zvl::GreaterEqual(V(self, iv::stamina), V(self, iv::jump_stamina_cost))) {
            frame.Line(1);
            // Assigned rather than added, so a jump has the same strength whatever the vertical
            // speed was on the ground.
            ElemRef(V(self, iv::velocity), 1) = -R(V(self, iv::jump_speed_y));
            frame.Line(1);
            V(self, iv::stamina) -= V(self, iv::jump_stamina_cost);
            frame.Line(1);
            PlayOnEmitter(self, other, V(self, iv::sound_jump));
        }
    } else {
        frame.Line(1);
        Set(self, bv::sprite_index, V(self, iv::sprite_air));
        // Letting go of the jump while rising fast cuts the rise.
        frame.Line(1);
        // True when the upward speed is at least a third of the jump speed. With a jump speed of
        // 14 the limit is about -4.67: a rise at -10 is cut to -4.67, while one at -3 or a fall
        // goes on untouched.
        if (!Truth(V(self, iv::key_jump)) &&
            zvl::LessEqualConst(R(Elem(V(self, iv::velocity), 1)) + R(V(self, iv::jump_speed_y)) / 3, 0)) {
            frame.Line(1);
            ElemRef(V(self, iv::velocity), 1) = -(R(V(self, iv::jump_speed_y)) / 3);
        }
    }
}

// Runs again on each step of an attack. It picks the attack's tables, does the once-only work
// while starting is set, tests the listed enemies for hits, and at the end of the animation
// returns to state 0. The combo flag left behind decides which ground attack the next run picks.
void zvl_Script_NPC_step_attack(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_attack");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    QXRValue lunge = Get(self, bv::image_xscale) * 32 - 1;
    // In the air nothing is selected and sprite 0 shows: the game data
    // keeps sprite 0 at one frame, so such an attack ends on its run.
    frame.Line(1);
    QXRValue sprite = 0.0;
    frame.Line(1);
    if (Truth(V(self, iv::on_ground))) {
        frame.Line(1);
        // combo is set by the end of ground attack 1 and turns the next attack into the second
        // one.
        if (Truth(V(self, iv::combo))) {
            frame.Line(1);
            // Point array, stats, sound and sprite belong together and are swapped as a set: the
            // hit triangles are laid out for the frames of that one sprite.
            V(self, iv::current_point_array) = V(self, iv::attack_ground_2_point_array);
            frame.Line(1);
            V(self, iv::current_attack_stats) = V(self, iv::attack_ground_2_stats);
            frame.Line(1);
            V(self, iv::current_attack_sound) = V(self, iv::sound_attack_ground_2);
            frame.Line(1);
            sprite = V(self, iv::sprite_attack_ground_2);
        } else {
            frame.Line(1);
            V(self, iv::current_point_array) = V(self, iv::attack_ground_1_point_array);
            frame.Line(1);
            V(self, iv::current_attack_stats) = V(self, iv::attack_ground_1_stats);
            frame.Line(1);
            V(self, iv::current_attack_sound) = V(self, iv::sound_attack_ground_1);
            frame.Line(1);
            sprite = V(self, iv::sprite_attack_ground_1);
        }
    }
    frame.Line(1);
    // Element 2 of the stats is the stamina cost. It is tested on the first run alone because
    // paying it can leave less than the cost: with 30 stamina and a cost of 20, the 10 left would
    // cancel the attack on its second step.
    if (zvl::Less(V(self, iv::stamina), Elem(V(self, iv::current_attack_stats), 2)) && I(V(self, iv::starting)) > 0) {
        frame.Line(1);
        // A refused attack also ends the combo, so the next one begins with ground attack 1 again.
        // The request has already left the queue and is not retried.
        V(self, iv::combo) = 0.0;
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
        frame.Line(1);
        Set(self, bv::sprite_index, V(self, iv::sprite_rest));
        return;
    }
    frame.Line(1);
    Set(self, bv::sprite_index, sprite);
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        frame.Line(1);
        V(self, iv::stamina) -= Elem(V(self, iv::current_attack_stats), 2);
        frame.Line(1);
        if (Truth(V(self, iv::on_ground))) {
            frame.Line(1);
            // Replaces the running speed instead of adding to it, so the lunge does not depend on
            // how fast the fighter came in. An attack in the air keeps its speed.
            ElemRef(V(self, iv::velocity), 0) = lunge;
        }
        frame.Line(1);
        // Changing the sprite does not rewind the animation. Without this the attack could begin
        // partway through and miss its striking frames.
        Set(self, bv::image_index, 0);
        frame.Line(1);
        PlayOnEmitter(self, other, V(self, iv::current_attack_sound));
    }
    frame.Line(1);
    for (QXRValue i = 0.0; zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::nearest_enemy)})); i += 1) {
        frame.Line(1);
        QXRValue target = Call(self, other, fn::array_get, {V(self, iv::nearest_enemy), i});
        frame.Line(1);
        // The answer is an array. One element, or a first element not above 0, counts as a miss;
        // on a hit, elements 1 and 2 are passed on to the damage script.
        QXRValue hit = Script(zvl_Script_check_attack_collision, self, other, {target});
        frame.Line(1);
        if (zvl::Greater(Call(self, other, fn::array_length_1d, {hit}), 1)) {
            frame.Line(1);
            // A hit starts the target's invincibility, so while that lasts the following frames of
            // the same swing do not hurt it again.
            if (I(Elem(hit, 0)) > 0 && !Truth(OtherGet(target, iv::invincible))) {
                frame.Line(1);
                Script(zvl_Script_apply_damage_other, self, other,
                       {V(self, iv::current_attack_stats), target, Elem(hit, 1), Elem(hit, 2)});
            }
        }
    }
    frame.Line(1);
    // Taken off on each run of the state, which cancels an equal amount of regeneration added
    // elsewhere in the step.
    V(self, iv::stamina) -= V(self, iv::stamina_regen);
    frame.Line(1);
    if (AnimationEnded(self)) {
        // A second attack request waiting at the head chains ground
        // attack 2, but only after ground attack 1.
        frame.Line(1);
        // The waiting request is just looked at. NPC_step_queue takes it out once the state is 0,
        // and the attack it starts then finds combo set. After ground attack 2 the stats no longer
        // match, so the chain stops at two.
        if (Call(self, other, fn::ds_queue_head, {V(self, iv::input_queue)}) == 1 &&
            zvl::Equal(V(self, iv::current_attack_stats), V(self, iv::attack_ground_1_stats))) {
            frame.Line(1);
            V(self, iv::combo) = 1;
        } else {
            frame.Line(1);
            V(self, iv::combo) = 0.0;
        }
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
    }
}

// Holds the pain sprite until invincibility is over. This script never clears that flag itself; it
// waits for it to be cleared elsewhere, so a hit that led here without setting it would end the
// pain on the first run.
void zvl_Script_NPC_step_pain(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_pain");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    Set(self, bv::sprite_index, V(self, iv::sprite_pain));
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        frame.Line(1);
        Set(self, bv::image_index, 0);
        frame.Line(1);
        PlayOnEmitter(self, other, V(self, iv::sound_poise_break));
    }
    // Pain lasts as long as the invincibility the hit started.
    frame.Line(1);
    if (!Truth(V(self, iv::invincible))) {
        frame.Line(1);
        // Poise is refilled on the way out. Left empty, the fighter would come back to state 0
        // with no resistance to the next blow.
        V(self, iv::poise) = V(self, iv::poise_max);
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
    }
}

// A dodge is a burst of speed with invincibility for the length of its animation. Stamina is
// checked and paid on the first run, as in the attack script.
void zvl_Script_NPC_step_dodge(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_dodge");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    if (zvl::Less(V(self, iv::stamina), V(self, iv::dodge_stamina_cost)) && I(V(self, iv::starting)) > 0) {
        frame.Line(1);
        // The fighter can be refused a dodge in the air as well, so the sprite has to match where
        // it is.
        Set(self, bv::sprite_index, Truth(V(self, iv::on_ground)) ? V(self, iv::sprite_rest) : V(self, iv::sprite_air));
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
        frame.Line(1);
        V(self, iv::invincible) = 0.0;
        return;
    }
    frame.Line(1);
    // Set again on each run, so something that clears the flag during the dodge has no effect past
    // the next run.
    V(self, iv::invincible) = 1;
    frame.Line(1);
    Set(self, bv::sprite_index, V(self, iv::sprite_dodge));
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        frame.Line(1);
        Set(self, bv::image_index, 0);
        frame.Line(1);
        // The sign of image_xscale is the facing: a launch of 12 gives 12 to the right at scale 1
        // and -12 to the left at scale -1.
        ElemRef(V(self, iv::velocity), 0) = V(self, iv::dodge_launch) * Get(self, bv::image_xscale);
        frame.Line(1);
        V(self, iv::stamina) -= V(self, iv::dodge_stamina_cost);
        frame.Line(1);
        PlayOnEmitter(self, other, V(self, iv::sound_dodge));
    }
    frame.Line(1);
    V(self, iv::stamina) -= V(self, iv::stamina_regen);
    frame.Line(1);
    if (AnimationEnded(self)) {
        frame.Line(1);
        // Cleared together with the state. If just the state changed, the fighter would stay
        // invincible after the dodge.
        V(self, iv::invincible) = 0.0;
        frame.Line(1);
        V(self, iv::current_state) = 0.0;
    }
}

void zvl_Script_NPC_step_recover(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_recover");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
}

void zvl_Script_NPC_step_special(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_special");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
}

void zvl_Script_NPC_step_death(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_NPC_step_death");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    RestartAndStop(self, other);
    frame.Line(1);
    Set(self, bv::sprite_index, V(self, iv::sprite_death));
    // The destroy event leaves the corpse and plays the death sound.
    frame.Line(1);
    if (AnimationEnded(self)) {
        frame.Line(1);
        // With no arguments this destroys the calling instance itself, once the death animation
        // has played out.
        QXZVL_instance_destroy(self, other, 0, nullptr);
    }
}

// Writes the three values NPC_step_movement reads: move, x_direction and key_jump. When the NPC is
// busy in another state, or no target is in sight, nothing is written and the last values stay in
// force.
void zvl_Script_AI_follow_player(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_AI_follow_player");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    if (!(V(self, iv::current_state) == 0)) return;
    // Every instance of every listed object; a later one overwrites what
    // an earlier one wrote.
    frame.Line(1);
    for (QXRValue i = 0.0; zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::enemy_list)})); i += 1) {
        frame.Line(1);
        QXRValue object = Elem(V(self, iv::enemy_list), I(i));
        frame.Line(1);
        if (!QXZVL_instance_exists(self, other, I(object))) continue;
        frame.Line(1);
        for (QXRValue j = 0.0; zvl::Less(j, QXZVL_instance_number(self, other, I(object))); j += 1) {
            frame.Line(1);
            QXRValue target = Call(self, other, fn::instance_find, {object, j});
            frame.Line(1);
            // The distance runs between the edges of the two bounding boxes, not their centres,
            // and a target at exactly sight_range is not seen.
            if (!zvl::Less(Call(self, other, fn::distance_to_object, {target}), V(self, iv::sight_range))) continue;
            // Turning waits while a combo runs; a target level with the
            // NPC leaves the facing as it was.
            frame.Line(1);
            if (!Truth(V(self, iv::combo))) {
                frame.Line(1);
                if (zvl::Less(OtherGetBuiltIn(target, bv::x), Get(self, bv::x))) {
                    frame.Line(1);
                    V(self, iv::x_direction) = -1;
                } else if (zvl::Greater(OtherGetBuiltIn(target, bv::x), Get(self, bv::x))) {
                    frame.Line(1);
                    V(self, iv::x_direction) = 1;
                }
            }
            frame.Line(1);
            // Walks while the gap is larger than enemy_range and stops once it is equal or
            // smaller. With a range of 20 and sight of 200, the NPC walks for gaps above 20 and
            // below 200.
            if (zvl::Greater(Call(self, other, fn::distance_to_object, {target}), V(self, iv::enemy_range))) {
                frame.Line(1);
                V(self, iv::move) = 1;
                frame.Line(1);
                // y grows downward, so a smaller y is higher up. With an enemy_range of 20 the NPC
                // wants to jump when the target is more than 10 pixels above it.
                if (zvl::Less(OtherGetBuiltIn(target, bv::y) + V(self, iv::enemy_range) / 2.0, Get(self, bv::y))) {
                    frame.Line(1);
                    V(self, iv::key_jump) = 1;
                }
                frame.Line(1);
                // Letting go in the air makes NPC_step_movement cut the rise short. With a range
                // of 20 the target must be more than 20 pixels below; between the two limits
                // key_jump keeps its earlier value.
                if (!Truth(V(self, iv::on_ground)) &&
                    zvl::Greater(OtherGetBuiltIn(target, bv::y) - V(self, iv::enemy_range), Get(self, bv::y))) {
                    frame.Line(1);
                    V(self, iv::key_jump) = 0.0;
                }
                // Something beside the feet: jump over it, whatever the
                // height tests said.
                frame.Line(1);
                // Tested last on purpose, so that it overrules a release made just above.
                if (I(V(self, iv::on_wall_bottom_left)) > 0 || I(V(self, iv::on_wall_bottom_right)) > 0) {
                    frame.Line(1);
                    V(self, iv::key_jump) = 1;
                }
            } else {
                frame.Line(1);
                V(self, iv::move) = 0.0;
            }
        }
    }
}

// Rolls dice for one step and returns 1 for an attack, 2 as an answer to a target that is in state
// 1, or -1 for nothing. It changes no state; its caller passes the result to NPC_step_queue. With
// several targets in reach, the last successful roll wins.
void zvl_Script_AI_enemy_choose_input(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_AI_enemy_choose_input");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    QXRValue request = -1;
    frame.Line(1);
    QXRValue chance = 0.01;
    frame.Line(1);
    for (QXRValue i = 0.0; zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::enemy_list)})); i += 1) {
        frame.Line(1);
        QXRValue object = Elem(V(self, iv::enemy_list), I(i));
        frame.Line(1);
        if (!QXZVL_instance_exists(self, other, I(object))) continue;
        frame.Line(1);
        for (QXRValue j = 0.0; zvl::Less(j, QXZVL_instance_number(self, other, I(object))); j += 1) {
            frame.Line(1);
            QXRValue target = Call(self, other, fn::instance_find, {object, j});
            // Close: within reach, and level within 50 pixels of the box.
            frame.Line(1);
            // The second distance is measured to a point at the NPC's own x and the target's y, so
            // the sideways gap drops out and just the difference in height counts.
            if (!(zvl::Less(Call(self, other, fn::distance_to_object, {target}), V(self, iv::enemy_range)) &&
                  Call(self, other, fn::distance_to_point, {Get(self, bv::x), OtherGetBuiltIn(target, bv::y)}) < 50))
                continue;
            frame.Line(1);
            // irandom includes its upper bound, so at a room speed of 60 it gives 0 to 60. The
            // limit is 60 * 0.01 = 0.6, which 0 alone is below: a chance of 1 in 61 per step, or
            // about once a second.
            if (zvl::Less(QXZVL_irandom(I(Get(self, bv::room_speed))), Get(self, bv::room_speed) * chance)) {
                frame.Line(1);
                request = 1;
            } else if (OtherGet(target, iv::current_state) == 1 && QXZVL_irandom(I(Get(self, bv::room_speed))) <= 4) {
                frame.Line(1);
                request = 2;
            }
        }
    }
    frame.Line(1);
    zvl::Return(result, request);
}

void zvl_Object_o_abstract_NPC_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_NPC_Create_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    // Both AI scripts loop over this list, so an object added here is both followed and fought. It
    // is set after the inherited event so that this value stands.
    V(self, iv::enemy_list) = Array(self, other, {obj::o_player});
}

void zvl_Object_o_abstract_NPC_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_NPC_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_abstract_interactable_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_interactable_Create_0");
    (void)other;
    frame.Line(1);
    V(self, iv::interacting) = 0.0;
}

void zvl_Object_o_abstract_interactable_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_interactable_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_reptilian_large_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_reptilian_large_Create_0");
    frame.Line(1);
    // Comes first, so that the values below replace the inherited ones. enemy_range and
    // sight_range are not set in this event, unlike in the mushroom's.
    Inherited(self, other);
    // Hit boxes: body box 33, head box 34 raised 40.
    frame.Line(1);
    V(self, iv::sprite_hitbox) = 33;
    frame.Line(1);
    V(self, iv::sprite_hitbox_head) = 34;
    frame.Line(1);
    V(self, iv::head_hitbox_offset) = 40;
    // Sprites: rest 23, run 24, air 25, pain 27, dodge 26, the ash heap 22
    // for special, air attack and death, ground attacks 29 and 30, corpse 28.
    frame.Line(1);
    V(self, iv::sprite_rest) = 23;
    frame.Line(1);
    V(self, iv::sprite_run) = 24;
    frame.Line(1);
    V(self, iv::sprite_air) = 25;
    frame.Line(1);
    V(self, iv::sprite_pain) = 27;
    frame.Line(1);
    V(self, iv::sprite_dodge) = 26;
    frame.Line(1);
    V(self, iv::sprite_special) = 22;
    frame.Line(1);
    V(self, iv::sprite_attack_ground_1) = 29;
    frame.Line(1);
    V(self, iv::sprite_attack_ground_2) = 30;
    frame.Line(1);
    V(self, iv::sprite_attack_air_1) = 22;
    frame.Line(1);
    V(self, iv::sprite_death) = 22;
    frame.Line(1);
    V(self, iv::sprite_corpse) = 28;
    // Sounds: 0 silent, 10 footstep, 8 jump, 9 land.
    frame.Line(1);
    V(self, iv::sound_idle) = 0.0;
    frame.Line(1);
    V(self, iv::sound_run) = 10;
    frame.Line(1);
    V(self, iv::sound_jump) = 8;
    frame.Line(1);
    V(self, iv::sound_land) = 9;
    frame.Line(1);
    // A third of a second, counted in steps: 20 at a room speed of 60.
    V(self, iv::footstep_time) = Get(self, bv::room_speed) / 3.0;
    // 17 hurt, 11 poise break, 1 dodge, 12 death, 13 and 14 the attacks.
    frame.Line(1);
    V(self, iv::sound_take_damage) = 17;
    frame.Line(1);
    V(self, iv::sound_poise_break) = 11;
    frame.Line(1);
    V(self, iv::sound_recovery) = 0.0;
    frame.Line(1);
    V(self, iv::sound_dodge) = 1;
    frame.Line(1);
    V(self, iv::sound_death) = 12;
    frame.Line(1);
    V(self, iv::sound_attack_ground_1) = 13;
    frame.Line(1);
    V(self, iv::sound_attack_charge_ground_1) = 0.0;
    frame.Line(1);
    V(self, iv::sound_attack_ground_2) = 14;
    frame.Line(1);
    V(self, iv::sound_attack_charge_ground_2) = 0.0;
    frame.Line(1);
    V(self, iv::sound_attack_air_1) = 14;
    frame.Line(1);
    V(self, iv::sound_attack_charge_air_1) = 0.0;
    // Ground attack 1 strikes on frames 5 and 6 of its ten, ground attack
    // 2 on frames 2 and 3 of its seven: [basic, [sweet ...]] per frame.
    frame.Line(1);
    // The outer index is the animation frame, counted from 0, and an empty array means no strike
    // there. It needs one entry for each frame of sprite 29, so a change to that sprite has to be
    // made here too. The basic part is a single triangle, the sweet part a list of them.
    V(self, iv::attack_ground_1_point_array) = Array(
        self, other,
        {Array(self, other), Array(self, other), Array(self, other), Array(self, other), Array(self, other),
         Array(self, other,
               {Triangle(self, other, -16, 0, 40, 28, 96, -20),
                Array(self, other,
                      {Triangle(self, other, -8, 40, 48, 42, 96, 16), Triangle(self, other, 48, 42, 96, 16, 112, -24),
                       Triangle(self, other, 96, 16, 112, -24, 96, -24)})}),
         Array(self, other,
               {Triangle(self, other, 32, 8, 102, -20, 72, -50),
                Array(self, other,
                      {Triangle(self, other, 112, 0, 112, -32, 80, -64),
                       Triangle(self, other, 112, -32, 80, -64, 72, -50)})}),
         Array(self, other), Array(self, other), Array(self, other)});
    frame.Line(1);
    // Same layout, with seven entries for the seven frames of sprite 30. The sweet strips again
    // share two corners from triangle to triangle, so moving a point means changing it in each
    // triangle that uses it.
    V(self, iv::attack_ground_2_point_array) = Array(
        self, other,
        {Array(self, other), Array(self, other),
         Array(self, other,
               {Triangle(self, other, 20, -8, 44, -32, 80, -8),
                Array(self, other,
                      {Triangle(self, other, 20, -8, 77, 6, 94, -4), Triangle(self, other, 77, 6, 94, -4, 92, -20),
                       Triangle(self, other, 94, -4, 92, -20, 44, -32)})}),
         Array(self, other,
               {Triangle(self, other, 44, 6, 44, -24, 88, -6),
                Array(self, other,
                      {Triangle(self, other, 44, 6, 92, 6, 98, -4), Triangle(self, other, 92, 6, 98, -4, 90, -16),
                       Triangle(self, other, 98, -4, 90, -16, 44, -24)})}),
         Array(self, other), Array(self, other), Array(self, other)});
    frame.Line(1);
    // Also sets the jump cut in NPC_step_movement, which works with a third of this value, about
    // 4.67.
    V(self, iv::jump_speed_y) = 14;
    frame.Line(1);
    V(self, iv::max_velocity_x) = 9;
    frame.Line(1);
    V(self, iv::dodge_launch) = 12;
    // [knock-back [x, y], damage [plain, sweetspot], stamina cost, poise
    // damage, special gained].
    frame.Line(1);
    // A plain hit does 70 and a sweetspot hit 100. The stamina cost of 0 means the check in
    // NPC_step_attack refuses this attack just when stamina has fallen below zero.
    V(self, iv::attack_ground_1_stats) =
        Array(self, other, {Array(self, other, {10, -5}), Array(self, other, {70, 100}), 0, 20, 2});
    frame.Line(1);
    // Stronger than the first, at 100 and 120, with twice the sideways knock-back. It is reached
    // in NPC_step_attack through the combo flag.
    V(self, iv::attack_ground_2_stats) =
        Array(self, other, {Array(self, other, {20, -3}), Array(self, other, {100, 120}), 0, 20, 3});
    frame.Line(1);
    V(self, iv::attack_air_1_stats) =
        Array(self, other, {Array(self, other, {10, -10}), Array(self, other, {30, 60}), 0, 15, 5});
    frame.Line(1);
    V(self, iv::draw_my_healthbars) = 1;
    frame.Line(1);
    // Jumping is free for this enemy, so it can hop again on landing for as long as the AI holds
    // key_jump up.
    V(self, iv::jump_stamina_cost) = 0.0;
    frame.Line(1);
    // The maximum is set before the current value, which is copied from it. Stamina and poise
    // follow the same order, while special starts empty and has to be earned.
    V(self, iv::vitality_max) = 2000;
    frame.Line(1);
    V(self, iv::vitality) = V(self, iv::vitality_max);
    frame.Line(1);
    V(self, iv::vitality_regen) = 0.1;
    frame.Line(1);
    V(self, iv::stamina_max) = 250;
    frame.Line(1);
    V(self, iv::stamina) = V(self, iv::stamina_max);
    frame.Line(1);
    // NPC_step_attack and NPC_step_dodge also subtract this amount on each run, so raising it
    // changes the bookkeeping of those states as well.
    V(self, iv::stamina_regen) = 0.6;
    frame.Line(1);
    V(self, iv::poise_max) = 45;
    frame.Line(1);
    V(self, iv::poise) = V(self, iv::poise_max);
    frame.Line(1);
    V(self, iv::poise_regen) = 0.08;
    frame.Line(1);
    V(self, iv::special_max) = 300;
    frame.Line(1);
    V(self, iv::special) = 0.0;
    frame.Line(1);
    V(self, iv::special_regen) = 0.1;
}

// The order matters. Following works in state 0 alone, and the queue may leave state 0 at the end
// of this event, so the NPC has already turned to its target when an attack starts. One request is
// chosen and handed on per step.
void zvl_Object_o_reptilian_large_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_reptilian_large_Step_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    Script(zvl_Script_AI_follow_player, self, other);
    frame.Line(1);
    QXRValue request = Script(zvl_Script_AI_enemy_choose_input, self, other);
    frame.Line(1);
    // Passed on even when it is -1, because the queue script also starts waiting requests and
    // rearms its alarm.
    Script(zvl_Script_NPC_step_queue, self, other, {request});
}

void zvl_Object_o_reptilian_large_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_reptilian_large_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_mushroom_parent_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_mushroom_parent_Create_0");
    frame.Line(1);
    // The inherited event has already filled in the defaults, the list of enemies among them; the
    // lines below replace what differs for the mushroom.
    Inherited(self, other);
    // Hit boxes: body box 16, head box 34 raised 40.
    frame.Line(1);
    V(self, iv::sprite_hitbox) = 16;
    frame.Line(1);
    V(self, iv::sprite_hitbox_head) = 34;
    frame.Line(1);
    V(self, iv::head_hitbox_offset) = 40;
    // Sprites: the mushroom idle 37 for everything but its run, 38.
    frame.Line(1);
    // With one sprite for rest, air, pain and dodge, those states look the same on screen. Code
    // that waits for the end of an animation takes its length from sprite 37.
    V(self, iv::sprite_rest) = 37;
    frame.Line(1);
    V(self, iv::sprite_run) = 38;
    frame.Line(1);
    V(self, iv::sprite_air) = 37;
    frame.Line(1);
    V(self, iv::sprite_pain) = 37;
    frame.Line(1);
    V(self, iv::sprite_dodge) = 37;
    frame.Line(1);
    V(self, iv::sprite_special) = 37;
    frame.Line(1);
    V(self, iv::sprite_attack_ground_1) = 37;
    frame.Line(1);
    V(self, iv::sprite_attack_ground_2) = 37;
    frame.Line(1);
    V(self, iv::sprite_attack_air_1) = 37;
    frame.Line(1);
    V(self, iv::sprite_death) = 37;
    // Sounds: 10, the mushroom's only sound, or 0 silent.
    frame.Line(1);
    V(self, iv::sound_idle) = 0.0;
    frame.Line(1);
    V(self, iv::sound_run) = 10;
    frame.Line(1);
    V(self, iv::sound_jump) = 10;
    frame.Line(1);
    V(self, iv::sound_land) = 10;
    frame.Line(1);
    // A quarter of a second in steps, 15 at a room speed of 60.
    V(self, iv::footstep_time) = Get(self, bv::room_speed) / 4.0;
    frame.Line(1);
    V(self, iv::sound_take_damage) = 10;
    frame.Line(1);
    V(self, iv::sound_poise_break) = 10;
    frame.Line(1);
    V(self, iv::sound_recovery) = 0.0;
    frame.Line(1);
    V(self, iv::sound_dodge) = 0.0;
    frame.Line(1);
    V(self, iv::sound_death) = 0.0;
    frame.Line(1);
    V(self, iv::sound_attack_ground_1) = 10;
    frame.Line(1);
    V(self, iv::sound_attack_charge_ground_1) = 0.0;
    frame.Line(1);
    V(self, iv::sound_attack_ground_2) = 10;
    frame.Line(1);
    V(self, iv::sound_attack_charge_ground_2) = 0.0;
    frame.Line(1);
    V(self, iv::sound_attack_air_1) = 10;
    frame.Line(1);
    V(self, iv::sound_attack_charge_air_1) = 0.0;
    frame.Line(1);
    // The matching limit for the jump cut is 7 / 3, so a rise faster than about 2.33 is slowed to
    // that when key_jump drops.
    V(self, iv::jump_speed_y) = 7;
    frame.Line(1);
    V(self, iv::max_velocity_x) = 5;
    frame.Line(1);
    // Used for more than stopping: following jumps at a target more than half this, 10 pixels,
    // above and lets go of the jump for one more than 20 below.
    V(self, iv::enemy_range) = 20;
    frame.Line(1);
    // Must stay larger than enemy_range, or following would never find a target that is in sight
    // yet far enough away to walk to.
    V(self, iv::sight_range) = 200;
    frame.Line(1);
    // Out of a full 50 this pays for ten jumps if nothing is regained in between; with less than 5
    // left the mushroom stays on the ground.
    V(self, iv::jump_stamina_cost) = 5;
    frame.Line(1);
    V(self, iv::vitality_max) = 300;
    frame.Line(1);
    V(self, iv::vitality) = V(self, iv::vitality_max);
    frame.Line(1);
    V(self, iv::vitality_regen) = 0.1;
    frame.Line(1);
    V(self, iv::stamina_max) = 50;
    frame.Line(1);
    V(self, iv::stamina) = V(self, iv::stamina_max);
    frame.Line(1);
    V(self, iv::stamina_regen) = 0.6;
    frame.Line(1);
    V(self, iv::poise_max) = 10;
    frame.Line(1);
    V(self, iv::poise) = V(self, iv::poise_max);
    frame.Line(1);
    V(self, iv::poise_regen) = 0.08;
    frame.Line(1);
    V(self, iv::special_max) = 10;
    frame.Line(1);
    V(self, iv::special) = 0.0;
    frame.Line(1);
    V(self, iv::special_regen) = 0.1;
}

// Follows the player but neither chooses input nor steps the request queue, so this event asks for
// no attack or other queued action.
void zvl_Object_o_mushroom_parent_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_mushroom_parent_Step_0");
    frame.Line(1);
    Inherited(self, other);
    frame.Line(1);
    // Goes before the state script so that the script acts on the direction, movement and jump
    // wishes of this same step.
    Script(zvl_Script_AI_follow_player, self, other);
    // The mushroom runs its state script here as well as in its end step.
    frame.Line(1);
    Script(zvl_Script_FSM_switch, self, other);
}

void zvl_Object_o_mushroom_parent_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_mushroom_parent_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
