/*
 * Shows the numbers that float up from a hit, and a separate debug block of text lines. A pop-up's
 * Create event sets defaults and arms its fade alarm; its first Step turns the damage into a
 * target size, so damage and headshot have to be filled in between the two. Later steps ease
 * position and size, fade and destroy, while one alarm toggles the flash and the other starts the
 * fade. Drawing is a script that runs over the instances of the object it is given and also moves
 * them, so y changes both in Step and in drawing.
 */
#include "ashen/api.h"

#include "code/builtins_misc.h"
#include "draw/builtins_text.h"
#include "draw/draw_color.h"
#include "value/builtins_random_math.h"
#include "world/builtins_instance_commands.h"

using namespace ashen;

namespace {

constexpr int kTextFont = 1;       // HUD and damage numbers
constexpr int kDebugFont = 0;      // debug text
constexpr int kOutlineShader = 0;  // sh_outline
constexpr int kHeadshotSound = 18;
// Colours keep red in the low byte, then green, then blue, so 255 is pure red and kOrange is red
// 255, green 160, blue 64.
constexpr double kRed = 255;
constexpr double kWhite = 16777215;
constexpr double kYellow = 65535;
constexpr double kOrange = 4235519;

// instance_destroy() on self, with its destroy event.
void DestroySelf(CInstance* self, CInstance* other)
{
    QXZVL_instance_destroy(self, other, 0, nullptr);
}

}  // namespace

void zvl_Script_controller_popup_draw(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_controller_popup_draw");
    zvl::BeginScript(result);
    frame.Line(1);
    const int object = I(zvl::Arg(argc, args, 0));
    frame.Line(1);
    for (zvl::With with(object, self, other); with.Running(); with.Next()) {
        // self: the pop-up; other: the pop-up controller.
        frame.Line(1);
        const QXRValue pixelH = Call(self, other, fn::shader_get_uniform, {kOutlineShader, Text("pixelH")});
        const QXRValue pixelW = Call(self, other, fn::shader_get_uniform, {kOutlineShader, Text("pixelW")});
        // The outline is one texel of the font's page wide.
        const QXRValue texelW =
            2 * Call(self, other, fn::texture_get_texel_width, {Call(self, other, fn::font_get_texture, {kTextFont})});
        const QXRValue texelH =
            2 * Call(self, other, fn::texture_get_texel_height, {Call(self, other, fn::font_get_texture, {kTextFont})});
        frame.Line(1);
        // A failed compile leaves this pop-up undrawn, with its y and flash_color as they were,
        // and goes on with the next instance.
        if (!Truth(Call(self, other, fn::shader_is_compiled, {kOutlineShader}))) {
            QXZVL_show_debug_message(Text("sh_outline failed"));
            continue;
        }
        Call(self, other, fn::shader_set, {kOutlineShader});
        // The uniforms go to the shader in use, so both are set after shader_set.
        Call(self, other, fn::shader_set_uniform_f, {pixelW, texelW});
        Call(self, other, fn::shader_set_uniform_f, {pixelH, texelH});
        frame.Line(1);
        QXZVL_draw_set_font(kTextFont);
        frame.Line(1);
        // A large hit blinks white; everything else is red.
        if (zvl::Less(V(self, iv::damage), V(self, iv::damage_size_max)))
            V(self, iv::flash_color) = kRed;
        else
            V(self, iv::flash_color) = Truth(V(self, iv::flash)) ? kWhite : kRed;
        frame.Line(1);
        // Drawn one pixel higher every frame it is drawn.
        const QXRValue y = Get(self, bv::y) - 1;
        const QXRValue number = Call(self, other, fn::string, {V(self, iv::damage)});
        // A damage of 25 is shown as "-25".
        const QXRValue text = KIND_RValue(&number) == VALUE_STRING ? Text("-") + number : Text("-");
        // Taken by reference after flash_color is chosen above, so the text gets this frame's
        // colour, the same at its four corners.
        const QXRValue& colour = V(self, iv::flash_color);
        const QXRValue& size = V(self, iv::size);
        Call(self, other, fn::draw_text_transformed_color,
             {Get(self, bv::x), y, text, size, size, V(self, iv::rotation), colour, colour, colour, colour,
              V(self, iv::alpha)});
        Set(self, bv::y, y);
        frame.Line(1);
        // Reset for each pop-up, or whatever is drawn next would get the outline too.
        Call(self, other, fn::shader_reset);
    }
}

void zvl_Object_o_damage_popup_debug_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Create_0");
    frame.Line(1);
    V(self, iv::origin) = -4;
    V(self, iv::vitality_damage_number) = 0.0;
    V(self, iv::poise_damage_number) = 0.0;
    V(self, iv::sweetspot) = 0.0;
    V(self, iv::headshot) = 0.0;
    frame.Line(1);
    V(self, iv::range) = 20;
    V(self, iv::alpha) = 1;
    frame.Line(1);
    // x and y each move by up to this much: an x of 100 ends between 80 and 120.
    const double range = R(V(self, iv::range));
    Set(self, bv::x, Get(self, bv::x) + QXZVL_random_range(-range, range));
    frame.Line(1);
    Set(self, bv::y, Get(self, bv::y) + QXZVL_random_range(-range, range));
    frame.Line(1);
    // Elements 0 and 1 are number places that the draw event colours red and orange; the two texts
    // after them come out yellow.
    V(self, iv::draw_array) = Array(self, other, {0, 0, Text("no sweetspot!"), Text("no headshot!")});
}

void zvl_Object_o_damage_popup_debug_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Step_0");
    frame.Line(1);
    V(self, iv::alpha) = V(self, iv::alpha) - QXRValue(0.01);
    frame.Line(1);
    // From 1 in steps of 0.01 the alpha is about zero after 100 steps, and the next step ends the
    // pop-up.
    if (R(V(self, iv::alpha)) < -g_ZVLMathEpsilon) DestroySelf(self, other);
}

void zvl_Object_o_damage_popup_debug_Draw_73(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_Draw_73");
    frame.Line(1);
    QXZVL_draw_set_alpha(static_cast<float>(R(V(self, iv::alpha))));
    QXZVL_draw_set_font(kDebugFont);
    frame.Line(1);
    // The lines 15 pixels apart, from 100 pixels above and left of the block.
    QXRValue i = 0;
    while (zvl::Less(i, Call(self, other, fn::array_length_1d, {V(self, iv::draw_array)}))) {
        frame.Line(1);
        double colour = kYellow;
        if (i == 0) colour = kRed;
        if (i == 1) colour = kOrange;
        QXZVL_draw_set_colour(static_cast<uint32_t>(colour));
        frame.Line(1);
        const QXRValue line = Call(self, other, fn::string, {Elem(V(self, iv::draw_array), I(i))});
        // With the instance at (300, 300) the four lines start at x 200 and y 200, 215, 230 and
        // 245.
        Call(self, other, fn::draw_text,
             {Get(self, bv::x) - 100, Get(self, bv::y) - 100 + i * QXRValue(15), line});
        frame.Line(1);
        i = i + 1;
    }
    frame.Line(1);
    // Colour and alpha are shared drawing state, so both go back to white and opaque for whatever
    // draws next.
    QXZVL_draw_set_colour(static_cast<uint32_t>(kWhite));
    QXZVL_draw_set_alpha(1);
}

void zvl_Object_o_damage_popup_debug_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_debug_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_damage_popup_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Create_0");
    (void)other;
    frame.Line(1);
    V(self, iv::starting) = 1;
    V(self, iv::flash) = 0.0;
    V(self, iv::fade) = 0.0;
    V(self, iv::damage) = 0.0;
    V(self, iv::sweetspot) = 0.0;
    V(self, iv::headshot) = 0.0;
    frame.Line(1);
    V(self, iv::size_base) = 0.2;
    V(self, iv::size) = V(self, iv::size_base);
    frame.Line(1);
    // Only a starting value: the first step replaces it with one worked out from the damage.
    V(self, iv::size_target) = 0.6;
    V(self, iv::alpha) = 1;
    V(self, iv::placement_range) = 5;
    frame.Line(1);
    V(self, iv::rotation) = QXZVL_random_range(-5, 5);
    frame.Line(1);
    V(self, iv::size_cap) = 2;
    // Also the limit for blinking in the draw script: 199 stays red, 200 blinks.
    V(self, iv::damage_size_max) = 200;
    frame.Line(1);
    // Blinks every 2 steps at 60 steps a second.
    V(self, iv::flash_time) = Get(self, bv::room_speed) / 30.0;
    frame.Line(1);
    V(self, iv::flash_color) = kWhite;
    frame.Line(1);
    const double range = R(V(self, iv::placement_range));
    Set(self, bv::x, Get(self, bv::x) + QXZVL_random_range(-range, range));
    frame.Line(1);
    V(self, iv::y_goal) = Get(self, bv::y) - 20;
    frame.Line(1);
    // The fade starts a second after creation.
    Set(self, bv::alarm, Get(self, bv::room_speed), 1);
}

void zvl_Object_o_damage_popup_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Alarm_0");
    (void)other;
    frame.Line(1);
    V(self, iv::flash) = zvl::Toggle(V(self, iv::flash));
}

void zvl_Object_o_damage_popup_Alarm_1(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Alarm_1");
    (void)other;
    frame.Line(1);
    V(self, iv::fade) = 1;
}

void zvl_Object_o_damage_popup_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_Step_0");
    frame.Line(1);
    if (Truth(V(self, iv::starting))) {
        // The size grows with the damage, from size_base up to size_cap
        // at damage_size_max.
        frame.Line(1);
        // Damage 100 gives 100 / 200 * 2 = 1; damage 10 gives 0.1, raised to 0.2; damage 500 gives
        // 5, cut to 2.
        V(self, iv::size_target) = V(self, iv::damage) / V(self, iv::damage_size_max) * V(self, iv::size_cap);
        frame.Line(1);
        if (zvl::Less(V(self, iv::size_target), V(self, iv::size_base))) V(self, iv::size_target) = V(self, iv::size_base);
        frame.Line(1);
        if (zvl::Greater(V(self, iv::size_target), V(self, iv::size_cap))) V(self, iv::size_target) = V(self, iv::size_cap);
        frame.Line(1);
        // Inside the starting block, so the sound is played once per pop-up and not on every step.
        if (Truth(V(self, iv::headshot))) Call(self, other, fn::audio_play_sound, {kHeadshotSound, 1, 0});
        frame.Line(1);
        V(self, iv::starting) = 0.0;
    }
    frame.Line(1);
    // Twenty steps bring the alpha from 1 to about zero, and the one after destroys the pop-up.
    if (Truth(V(self, iv::fade))) V(self, iv::alpha) = V(self, iv::alpha) - QXRValue(0.05);
    frame.Line(1);
    // Gone once the alpha is below zero by more than rounding; the rest of
    // the step still runs.
    if (R(V(self, iv::alpha)) < -g_ZVLMathEpsilon) DestroySelf(self, other);
    frame.Line(1);
    // Covers a tenth of the way left: 2 pixels of the first 20, then less. Drawing takes off one
    // more pixel a frame, so with one draw a step y drifts past y_goal and settles about 10 pixels
    // above it.
    Set(self, bv::y, Call(self, other, fn::lerp, {Get(self, bv::y), V(self, iv::y_goal), 0.1}));
    frame.Line(1);
    // Closes a fifth of the gap each step: from 0.2 toward 1 it goes to 0.36, then 0.488.
    V(self, iv::size) = Call(self, other, fn::lerp, {V(self, iv::size), V(self, iv::size_target), 0.2});
    frame.Line(1);
    // The blink alarm, armed again in the step after it fires.
    if (R(Get(self, bv::alarm, 0)) < -g_ZVLMathEpsilon) Set(self, bv::alarm, V(self, iv::flash_time), 0);
}

void zvl_Object_o_damage_popup_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_damage_popup_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
