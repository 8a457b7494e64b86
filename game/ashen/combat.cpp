#include "ashen/api.h"

using namespace ashen;

// Applies one strike of the calling fighter to a target:
// apply_damage_other(stats, target, sweetspot, headshot). The stats are
// [knockback [kx, ky], vitality damage [plain, sweetspot], stamina cost,
// poise damage, special gain].
void zvl_Script_apply_damage_other(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_apply_damage_other");
    zvl::BeginScript(result);
    frame.Line(1);
    QXRValue stats = zvl::Arg(argc, args, 0);
    QXRValue target = zvl::Arg(argc, args, 1);
    QXRValue sweetspot = zvl::Arg(argc, args, 2);
    QXRValue headshot = zvl::Arg(argc, args, 3);

    // An invincible or dead target takes nothing, nor does the player's
    // object nearest to the attacker while godmode is on.
    frame.Line(1);
    if (Truth(OtherGet(target, iv::invincible))) return;
    frame.Line(1);
    if (Truth(OtherGet(target, iv::dead))) return;
    frame.Line(1);
    QXRValue nearest = Call(self, other, fn::instance_nearest, {Get(self, bv::x), Get(self, bv::y), obj::o_player});
    frame.Line(1);
    if (zvl::Equal(target, nearest) && I(G(gv::godmode)) > 0) return;

    frame.Line(1);
    QXRValue knock = Elem(stats, 0);
    frame.Line(1);
    QXRValue dmg = Elem(stats, 1);
    QXRValue vitalityDamage = 0.0;
    QXRValue poiseDamage = 0.0;
    QXRValue specialGain = 0.0;
    frame.Line(1);
    if (Truth(sweetspot)) {
        vitalityDamage = Elem(dmg, 1);
        poiseDamage = Elem(stats, 3) * 2;
        specialGain = Elem(stats, 4) * 2;
    } else {
        vitalityDamage = Elem(dmg, 0);
        poiseDamage = Elem(stats, 3);
        specialGain = Elem(stats, 4);
    }
    frame.Line(1);
    if (Truth(headshot)) {
        vitalityDamage = vitalityDamage * 2;
        poiseDamage = poiseDamage * 2;
        specialGain = specialGain * 2;
    }

    // No bounds here: the stat step floors and regenerates.
    frame.Line(1);
    OtherSet(target, iv::vitality, OtherGet(target, iv::vitality) - vitalityDamage);
    frame.Line(1);
    OtherSet(target, iv::poise, OtherGet(target, iv::poise) - poiseDamage);
    frame.Line(1);
    V(self, iv::special) = V(self, iv::special) + specialGain;
    frame.Line(1);
    OtherSet(target, iv::just_hit, 1.0);

    // A broken poise or a headshot knocks the target into pain; any other
    // strike only pushes it away in the attacker's facing.
    frame.Line(1);
    if (zvl::LessEqualConst(R(OtherGet(target, iv::poise)), 0.0) || I(headshot) > 0) {
        OtherSet(target, iv::velocity,
                 Array(self, other, {Get(self, bv::image_xscale) * Elem(knock, 0), Elem(knock, 1)}));
        OtherSet(target, iv::current_state, 3.0);
        OtherSet(target, iv::starting, 1.0);
    } else {
        OtherSet(target, iv::velocity, Array(self, other, {Get(self, bv::image_xscale) * 32, 0.0}));
    }

    // The player's strikes score; a headshot's doubled damage counts double.
    frame.Line(1);
    if (!Truth(V(self, iv::NPC))) {
        const int factor = I(headshot) > 0 ? 2 : 1;
        Set(self, bv::score, Get(self, bv::score) + vitalityDamage * factor);
    }

    frame.Line(1);
    QXRValue layer = Call(self, other, fn::layer_get_id, {Text("layer_instance_popups")});
    frame.Line(1);
    QXRValue popup = Call(self, other, fn::instance_create_layer,
                          {OtherGetBuiltIn(target, bv::x), OtherGet(target, iv::hitbox_head_top), layer,
                           obj::o_damage_popup});
    frame.Line(1);
    OtherSet(popup, iv::damage, vitalityDamage);
    frame.Line(1);
    OtherSet(popup, iv::headshot, headshot);
    frame.Line(1);
    OtherSet(popup, iv::sweetspot, sweetspot);
}

// triangle_in_rectangle(x1, y1, x2, y2, x3, y3, left, top, right, bottom):
// 1 when a vertex lies in the box or a corner of the box in the triangle.
void zvl_Script_triangle_in_rectangle(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_triangle_in_rectangle");
    zvl::BeginScript(result);
    auto a = [&](int k) -> const QXRValue& { return zvl::Arg(argc, args, k); };
    frame.Line(1);
    if (Truth(Call(self, other, fn::point_in_rectangle, {a(0), a(1), a(6), a(7), a(8), a(9)})) ||
        Truth(Call(self, other, fn::point_in_rectangle, {a(2), a(3), a(6), a(7), a(8), a(9)})) ||
        Truth(Call(self, other, fn::point_in_rectangle, {a(4), a(5), a(6), a(7), a(8), a(9)})) ||
        Truth(Call(self, other, fn::rectangle_in_triangle,
                   {a(6), a(7), a(8), a(9), a(0), a(1), a(2), a(3), a(4), a(5)}))) {
        zvl::Return(result, 1.0);
        return;
    }
    zvl::Return(result, 0.0);
}

namespace {

// A triangle [x1, y1, ..., y3] of the attacker placed in the room: x offsets
// mirrored by its facing, x and y read afresh for each vertex.
QXRValue TriangleStrikes(CInstance* self, CInstance* other, QXRValue& triangle, const QXRValue& xs,
                         const QXRValue& target, int left, int top, int right, int bottom)
{
    return Script(zvl_Script_triangle_in_rectangle, self, other,
                  {Get(self, bv::x) + xs * Elem(triangle, 0), Get(self, bv::y) + Elem(triangle, 1),
                   Get(self, bv::x) + xs * Elem(triangle, 2), Get(self, bv::y) + Elem(triangle, 3),
                   Get(self, bv::x) + xs * Elem(triangle, 4), Get(self, bv::y) + Elem(triangle, 5),
                   OtherGet(target, left), OtherGet(target, top), OtherGet(target, right), OtherGet(target, bottom)});
}

}  // namespace

// check_attack_collision(target): the hit array [hit, sweetspot, headshot]
// of the attacker's current frame against the target's body, then head box;
// the real 0 when no test is made.
void zvl_Script_check_attack_collision(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_check_attack_collision");
    zvl::BeginScript(result);
    frame.Line(1);
    QXRValue target = zvl::Arg(argc, args, 0);
    frame.Line(1);
    if (zvl::Equal(target, -4) || zvl::Equal(target, Get(self, bv::undefined)) ||
        zvl::Equal(target, Get(self, bv::pointer_null))) {
        return;
    }
    double hit = 0, sweetspot = 0, headshot = 0;

    frame.Line(1);
    if (zvl::Less(Call(self, other, fn::array_length_1d, {V(self, iv::current_point_array)}), 1)) return;
    frame.Line(1);
    QXRValue pointArrays =
        Elem(V(self, iv::current_point_array), I(Call(self, other, fn::floor, {Get(self, bv::image_index)})));
    frame.Line(1);
    if (zvl::Less(Call(self, other, fn::array_length_1d, {pointArrays}), 1)) return;
    frame.Line(1);
    QXRValue basic = Elem(pointArrays, 0);
    QXRValue sweet = Elem(pointArrays, 1);
    QXRValue xs = Get(self, bv::image_xscale);

    // One box: the main triangle first, the sweetspot triangles only when it
    // misses (the whole list; later strikes set the same values).
    auto testBox = [&](int left, int top, int right, int bottom, double isHead) {
        frame.Line(1);
        if (R(TriangleStrikes(self, other, basic, xs, target, left, top, right, bottom)) > 0.5) {
            hit = 1, sweetspot = 0, headshot = isHead;
            return;
        }
        frame.Line(1);
        if (!zvl::Greater(Call(self, other, fn::array_length_1d, {sweet}), g_ZVLMathEpsilon)) return;
        for (int i = 0; zvl::Less(i, Call(self, other, fn::array_length_1d, {sweet})); ++i) {
            frame.Line(1);
            QXRValue triangle = Elem(sweet, i);
            if (R(TriangleStrikes(self, other, triangle, xs, target, left, top, right, bottom)) > 0.5) {
                hit = 1, sweetspot = 1, headshot = isHead;
            }
        }
    };
    testBox(iv::hitbox_left, iv::hitbox_top, iv::hitbox_right, iv::hitbox_bottom, 0);
    if (hit <= 0.5) {
        testBox(iv::hitbox_head_left, iv::hitbox_head_top, iv::hitbox_head_right, iv::hitbox_head_bottom, 1);
    }

    frame.Line(1);
    zvl::Return(result, Array(self, other, {hit, sweetspot, headshot}));
}
