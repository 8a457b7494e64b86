#include "ashen/api.h"

#include "code/builtins_misc.h"
#include "draw/builtins_text.h"
#include "draw/draw_color.h"
#include "world/builtins_instance.h"

using namespace ashen;

namespace {

constexpr int kPlayerObject = 6;  // o_player
constexpr int kNoOne = -4;
constexpr int kHudFont = 1;
constexpr int kOutlineShader = 0;  // sh_outline
constexpr double kWhite = 16777215;
// The fastest pulse: a full swing of the alpha in one step.
constexpr double kFastestPulse = 1;

bool PlayerExists(CInstance* self, CInstance* other)
{
    const QXRValue& player = V(self, iv::player);
    return !zvl::Equal(player, kNoOne) && QXZVL_instance_exists(self, other, I(player));
}

}  // namespace

void zvl_Object_o_gui_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Create_0");
    frame.Line(1);
    V(self, iv::player) = QXZVL_instance_exists(self, other, kPlayerObject) ? kPlayerObject : kNoOne;
    frame.Line(1);
    V(self, iv::flash) = 0.0;
    V(self, iv::flash_time) = Get(self, bv::room_speed);
    V(self, iv::flash_stats) = 0.0;
    V(self, iv::alpha) = 1;
    V(self, iv::alpha_default) = 1;
    V(self, iv::flash_max) = 0.005;
}

void zvl_Object_o_gui_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Step_0");
    frame.Line(1);
    // The alpha falls to 0, then rises to 1, and again.
    if (zvl::LessEqualConst(R(V(self, iv::alpha)), 0))
        V(self, iv::flash) = 0.0;
    else if (zvl::GreaterEqualConst(R(V(self, iv::alpha)), 1))
        V(self, iv::flash) = 1;
    frame.Line(1);
    // Without a player there is no vitality to pulse by: look for one
    // again and keep the last rate until there is.
    if (!PlayerExists(self, other))
        V(self, iv::player) = QXZVL_instance_exists(self, other, kPlayerObject) ? kPlayerObject : kNoOne;
    const bool havePlayer = PlayerExists(self, other);
    if (havePlayer) {
        // The lower the vitality, the faster the pulse. At or below 0 the
        // rate would be infinite (the alpha infinite, then not a number):
        // it is held at the fastest pulse that means anything.
        const QXRValue player = V(self, iv::player);
        const QXRValue share = OtherGet(player, iv::vitality) / OtherGet(player, iv::vitality_max);
        const QXRValue rate = V(self, iv::flash_max) * (1.0 / share);
        const double r = R(rate);
        V(self, iv::flash_time) = R(share) > 0 && r <= kFastestPulse ? rate : QXRValue(kFastestPulse);
    }
    frame.Line(1);
    if (Truth(V(self, iv::flash)))
        V(self, iv::alpha) -= V(self, iv::flash_time);
    else
        V(self, iv::alpha) += V(self, iv::flash_time);
    frame.Line(1);
    if (havePlayer) {
        const QXRValue player = V(self, iv::player);
        const QXRValue half = OtherGet(player, iv::vitality_max) / 2.0;
        V(self, iv::flash_health) = zvl::LessEqual(OtherGet(player, iv::vitality), half) ? 1 : 0;
    }
}

void zvl_Object_o_gui_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Draw_64");
    frame.Line(1);
    // Pulsing at low vitality; otherwise the draw alpha eases back to 1.
    // It is left set for what draws after.
    if (Truth(V(self, iv::flash_health))) {
        QXZVL_draw_set_alpha(static_cast<float>(R(V(self, iv::alpha))));
    } else {
        const QXRValue eased =
            Call(self, other, fn::lerp, {Call(self, other, fn::draw_get_alpha), 1, V(self, iv::flash_time)});
        QXZVL_draw_set_alpha(static_cast<float>(R(eased)));
    }
    frame.Line(1);
    // One bar per stat, 17 pixels apart from the top-left corner: as long
    // as the stat's maximum, filled to its share, in the stat's colour.
    const double barHeight = 15;
    const double gap = 2;
    const double firstTop = 10;
    const double left = 100;
    const double background = 4210752;  // dark grey
    QXRValue i = 0;
    while (zvl::Less(i, Call(self, other, fn::array_length_1d, {OtherGet(V(self, iv::player), iv::stat_array)}))) {
        frame.Line(1);
        QXRValue stats = OtherGet(V(self, iv::player), iv::stat_array);
        QXRValue stat = Elem(stats, I(i));
        const QXRValue top = firstTop + (gap + barHeight) * R(i);
        const QXRValue bottom = top + barHeight;
        const QXRValue right = QXRValue(left) + Elem(stat, 3);
        const QXRValue amount = Elem(stat, 2) / Elem(stat, 3) * QXRValue(100);
        const QXRValue colour = Elem(stat, 1);
        Call(self, other, fn::draw_healthbar, {left, top, right, bottom, amount, background, colour, colour, 0, 1, 0});
        frame.Line(1);
        i = i + 1;
    }
    frame.Line(1);
    // The score in white with a black outline one texel of the font's page wide.
    const QXRValue pixelH = Call(self, other, fn::shader_get_uniform, {kOutlineShader, Text("pixelH")});
    const QXRValue pixelW = Call(self, other, fn::shader_get_uniform, {kOutlineShader, Text("pixelW")});
    const QXRValue texelW =
        2 * Call(self, other, fn::texture_get_texel_width, {Call(self, other, fn::font_get_texture, {kHudFont})});
    const QXRValue texelH =
        2 * Call(self, other, fn::texture_get_texel_height, {Call(self, other, fn::font_get_texture, {kHudFont})});
    frame.Line(1);
    if (Truth(Call(self, other, fn::shader_is_compiled, {kOutlineShader}))) {
        Call(self, other, fn::shader_set, {kOutlineShader});
        Call(self, other, fn::shader_set_uniform_f, {pixelW, texelW});
        Call(self, other, fn::shader_set_uniform_f, {pixelH, texelH});
        QXZVL_draw_set_font(kHudFont);
        Call(self, other, fn::draw_text_color,
             {10, 10, Get(self, bv::score), kWhite, kWhite, kWhite, kWhite, 1});
        Call(self, other, fn::shader_reset);
    } else {
        QXZVL_show_debug_message(Text("sh_outline failed"));
    }
}

void zvl_Object_o_gui_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
