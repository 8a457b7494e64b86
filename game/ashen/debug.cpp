// The debug side of Ashen Drift: the debug controller's keys and GUI text,
// the per-fighter debug drawing (boxes, attack triangles, stat texts, sight
// circles, the stat bar) and the fighter readout object that draws every
// fighter through the outline shader.
#include "ashen/api.h"

#include "code/builtins_misc.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/builtins_text.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "value/builtins_random_math.h"

using namespace ashen;

namespace {

// Colours are packed as blue * 65536 + green * 256 + red, so red sits in the lowest byte. For
// example, c_orange is 4235519 = 64 * 65536 + 160 * 256 + 255, which is red 255, green 160, blue
// 64.
constexpr uint32_t c_black = 0;
constexpr uint32_t c_red = 255;
constexpr uint32_t c_lime = 65280;
constexpr uint32_t c_yellow = 65535;
constexpr uint32_t c_orange = 4235519;
constexpr uint32_t c_blue = 16711680;
constexpr uint32_t c_aqua = 16776960;
constexpr uint32_t c_white = 16777215;

// The count comes back as a runtime value rather than an int, so the loops below compare it
// through zvl::Less and zvl::Greater.
QXRValue Length(CInstance* self, CInstance* other, const QXRValue& array)
{
    return Call(self, other, fn::array_length_1d, {array});
}

QXRValue String(CInstance* self, CInstance* other, const QXRValue& value)
{
    return Call(self, other, fn::string, {value});
}

// "ACTIVE" while godmode, truncated toward zero, is above 0.
QXRValue GodmodeText()
{
    // Because of the truncation, a godmode of 0.9 still reads INACTIVE and 1 reads ACTIVE.
    return Text(I(G(gv::godmode)) > 0 ? "ACTIVE" : "INACTIVE");
}

// One camera readout: the label and the camera's coordinate less the game
// size. Without a camera the coordinate reads "undefined" rather than
// ending the run on the subtraction.
QXRValue CameraLine(CInstance* self, CInstance* other, const char* label, const SLLVMVar& coordinate, int sizeSlot)
{
    // The value is tested for undefined before any arithmetic touches it. With a coordinate of 500
    // and a game size of 320 the line ends in 180.
    const QXRValue value = OtherGetBuiltIn(QXRValue(obj::o_camera), coordinate);
    if (KIND_RValue(&value) == VALUE_UNDEFINED) return Text(label) + String(self, other, value);
    return Text(label) + String(self, other, value - G(sizeSlot));
}

// A filled triangle of six room-relative numbers, mirrored by the facing s.
void DrawTriangle(CInstance* self, CInstance* other, QXRValue& t, const QXRValue& s)
{
    const QXRValue x = Get(self, bv::x);
    const QXRValue y = Get(self, bv::y);
    // Only the x offsets are multiplied by s: with s = -1 an offset of 12 lands 12 pixels left of
    // the origin, while the y offsets stay as they are. A facing scale other than 1 or -1 also
    // stretches the triangle sideways. The array must hold all six numbers.
    Call(self, other, fn::draw_triangle,
         {x + s * Elem(t, 0), y + Elem(t, 1), x + s * Elem(t, 2), y + Elem(t, 3), x + s * Elem(t, 4),
          y + Elem(t, 5), 0});
}

}  // namespace

// Draws the collision box in red, the body hitbox in yellow, the head hitbox in blue and a small
// lime centre mark. During an attack the triangles of the current animation frame follow. The
// early returns skip just the triangles, so the boxes are drawn in every state.
void zvl_Script_debug_draw_hitboxes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_hitboxes");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // This alpha is still set on return. The sight circles that Draw_73 draws next set no alpha of
    // their own and so come out half transparent too, until a later script sets it back to 1.
    QXZVL_draw_set_alpha(0.5f);
    QXZVL_draw_set_colour(c_red);
    const double left = R(Get(self, bv::bbox_left));
    const double top = R(Get(self, bv::bbox_top));
    const double right = R(Get(self, bv::bbox_right));
    const double bottom = R(Get(self, bv::bbox_bottom));
    QXZVL_draw_rectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                         static_cast<float>(bottom), false);
    QXZVL_draw_set_colour(c_yellow);
    QXZVL_draw_rectangle(static_cast<float>(R(V(self, iv::hitbox_left))), static_cast<float>(R(V(self, iv::hitbox_top))),
                         static_cast<float>(R(V(self, iv::hitbox_right))),
                         static_cast<float>(R(V(self, iv::hitbox_bottom))), false);
    QXZVL_draw_set_colour(c_blue);
    QXZVL_draw_rectangle(static_cast<float>(R(V(self, iv::hitbox_head_left))),
                         static_cast<float>(R(V(self, iv::hitbox_head_top))),
                         static_cast<float>(R(V(self, iv::hitbox_head_right))),
                         static_cast<float>(R(V(self, iv::hitbox_head_bottom))), false);
    QXZVL_draw_set_colour(c_lime);
    // Centre of the collision box: left 100 and right 140 give 100 + 40 * 0.5 = 120. The mark then
    // reaches one pixel to each side, from 119 to 121.
    const double cx = left + QXZVL_abs(left - right) * 0.5;
    const double cy = top + QXZVL_abs(top - bottom) * 0.5;
    QXZVL_draw_rectangle(static_cast<float>(cx - 1), static_cast<float>(cy - 1), static_cast<float>(cx + 1),
                         static_cast<float>(cy + 1), false);

    // State 1 is "attack" in the name table of the stats object's Step event; the other states
    // have no triangles to show.
    if (!(V(self, iv::current_state) == 1)) return;
    // image_index advances in fractions, so it is floored to get an array index: 2.7 picks entry
    // 2.
    const int frameIndex = I(Call(self, other, fn::floor, {Get(self, bv::image_index)}));
    QXRValue entry = Elem(V(self, iv::current_point_array), frameIndex);
    // An empty entry marks a frame without an attack area. A non-empty one must have two elements:
    // the main triangle, then a list of further triangles, which may itself be empty.
    if (!zvl::Greater(Length(self, other, entry), 0)) return;
    QXRValue triangle = Elem(entry, 0);
    QXRValue further = Elem(entry, 1);
    QXZVL_draw_set_colour(c_blue);
    const QXRValue s = Get(self, bv::image_xscale);
    DrawTriangle(self, other, triangle, s);
    if (!zvl::Greater(Length(self, other, further), 0)) return;
    QXZVL_draw_set_colour(c_aqua);
    // Each element here is a whole six-number triangle, drawn in aqua to tell it from the main one
    // in blue.
    for (int j = 0; zvl::Less(QXRValue(j), Length(self, other, further)); ++j) {
        QXRValue t = Elem(further, j);
        DrawTriangle(self, other, t, s);
    }
}

// Writes two text columns: the stats, stacked above the collision box, and the draw_variables
// pairs, running down its right side. A stat is an array of name, colour, current value and
// maximum, in that order; draw_stat_bars relies on the same layout.
void zvl_Script_debug_draw_stats(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_stats");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // Needed because debug_draw_hitboxes may have run just before and left the alpha at 0.5.
    QXZVL_draw_set_alpha(1.0f);
    QXRValue& stats = V(self, iv::stat_array);
    for (int i = 0; zvl::Less(QXRValue(i), Length(self, other, stats)); ++i) {
        QXRValue stat = Elem(stats, i);
        QXZVL_draw_set_colour(static_cast<uint32_t>(I(Elem(stat, 1))));
        // The name contributes its characters only when it is a text.
        QXRValue name = Elem(stat, 0);
        QXRValue line = KIND_RValue(&name) == VALUE_STRING ? name : Text("");
        line = line + Text(": ") + String(self, other, Call(self, other, fn::floor, {Elem(stat, 2)})) + Text(" / ") +
               String(self, other, Call(self, other, fn::floor, {Elem(stat, 3)}));
        // The column grows upward with the number of stats, so its last line stays 35 pixels above
        // the box. With the box top at 200 and three stats, the lines land at 135, 150 and 165.
        const QXRValue y = Get(self, bv::bbox_top) - Length(self, other, stats) * 15 - 20 + QXRValue(15 * i);
        Call(self, other, fn::draw_text, {Get(self, bv::bbox_left), y, line});
    }
    // Without this the second column would take the colour of the last stat drawn.
    QXZVL_draw_set_colour(c_white);
    QXRValue& lines = V(self, iv::draw_variables);
    for (int i = 0; zvl::Less(QXRValue(i), Length(self, other, lines)); ++i) {
        // Each entry is a label and a value. The label is joined as it is, so it has to be text;
        // the value is converted first.
        QXRValue line = Elem(lines, i);
        Call(self, other, fn::draw_text,
             {Get(self, bv::bbox_right) + 15, Get(self, bv::bbox_top) + QXRValue(15 * i),
              Elem(line, 0) + String(self, other, Elem(line, 1))});
    }
}

void zvl_Script_debug_draw_sights(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_debug_draw_sights");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    // The final 1 asks for an outline, so the circles do not cover the fighter. Centre and edge
    // colours are equal, which gives one flat colour: red for sight_range, blue for enemy_range.
    Call(self, other, fn::draw_circle_color,
         {Get(self, bv::x), Get(self, bv::y), V(self, iv::sight_range), static_cast<int>(c_red), static_cast<int>(c_red), 1});
    Call(self, other, fn::draw_circle_color,
         {Get(self, bv::x), Get(self, bv::y), V(self, iv::enemy_range), static_cast<int>(c_blue),
          static_cast<int>(c_blue), 1});
}

void zvl_Script_draw_stat_bars(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_draw_stat_bars");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    const int width = 100;
    const int spacing = 5;
    const int thickness = 1;
    QXZVL_draw_set_alpha(1.0f);
    QXRValue& stats = V(self, iv::stat_array);
    // The bound is the number 1, not the stat count: one bar, the first stat's.
    for (int i = 0; i < 1; ++i) {
        // The array must hold at least one stat, since the loop does not check its length.
        QXRValue stat = Elem(stats, i);
        const QXRValue x1 = Get(self, bv::x) - width / 2;
        // The height allows 5 pixels for every stat in the array, even though one bar is drawn:
        // with the head top at 100 and four stats the bar starts at 80.
        const QXRValue y1 = V(self, iv::hitbox_head_top) - Length(self, other, stats) * spacing + QXRValue(spacing * i);
        const QXRValue x2 = Get(self, bv::x) + width / 2;
        const QXRValue y2 = y1 + thickness;
        // draw_healthbar takes a percentage: a current value of 30 out of 120 gives 25. The
        // maximum is the divisor, so it must not be zero.
        const QXRValue amount = Elem(stat, 2) / Elem(stat, 3) * 100;
        const QXRValue colour = Elem(stat, 1);
        // Passing the stat's colour for both the low and the high end keeps the bar from changing
        // hue as it drains. The last three arguments anchor it at the left, show the black
        // background and leave out the border.
        Call(self, other, fn::draw_healthbar,
             {x1, y1, x2, y2, amount, static_cast<int>(c_black), colour, colour, 0, 1, 0});
    }
}

void zvl_Script_sign_test(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_sign_test");
    zvl::BeginScript(result);
    (void)self, (void)other;
    frame.Line(1);
    QXRValue x0 = zvl::Arg(argc, args, 0);
    QXRValue y0 = zvl::Arg(argc, args, 1);
    QXRValue x1 = zvl::Arg(argc, args, 2);
    QXRValue y1 = zvl::Arg(argc, args, 3);
    QXRValue x2 = zvl::Arg(argc, args, 4);
    QXRValue y2 = zvl::Arg(argc, args, 5);
    zvl::Return(result, (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0));
}

void zvl_Object_o_abstract_gui_stats_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Create_0");
    frame.Line(1);
    Inherited(self, other);
    // Starting with an empty array lets debug_draw_stats loop zero times if it draws before the
    // first Step has filled the list.
    V(self, iv::draw_variables) = Array(self, other);
    V(self, iv::draw_my_healthbars) = 1;
}

void zvl_Object_o_abstract_gui_stats_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Step_0");
    frame.Line(1);
    Inherited(self, other);
    // The position in this table is the state number, so the order matters. A new state needs both
    // a name here and a higher upper bound in the test below; a number outside 0 to 5 shows as an
    // empty name.
    static const char* const kStateNames[] = {"idle", "attack", "dodge", "pain", "recover", "special"};
    const int state = I(V(self, iv::current_state));
    const QXRValue name = Text(state >= 0 && state <= 5 ? kStateNames[state] : "");
    const QXRValue x = Get(self, bv::x);
    const QXRValue y = Get(self, bv::y);
    // The list is rebuilt every step, after the inherited step has run, so it shows the values
    // that step left behind.
    V(self, iv::draw_variables) = Array(
        self, other,
        {Array(self, other, {Text("x: "), x}), Array(self, other, {Text("y: "), y}),
         Array(self, other, {Text("state: "), name}),
         Array(self, other, {Text("on ground: "), Text(I(V(self, iv::on_ground)) > 0 ? "true" : "false")}),
         Array(self, other, {Text("on wall: "), Text(I(V(self, iv::on_wall)) > 0 ? "true" : "false")}),
         Array(self, other, {Text("nearest enemies: "), V(self, iv::nearest_enemy)})});
}

// The Draw End event, which runs after the normal Draw event, so the overlays land on top of the
// outlined sprites. Hitboxes come before the stat texts because the latter restore full alpha.
void zvl_Object_o_abstract_gui_stats_Draw_73(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Draw_73");
    frame.Line(1);
    QXZVL_draw_set_font(0);
    if (Truth(G(gv::hitboxes))) {
        Script(zvl_Script_debug_draw_hitboxes, self, other);
        Script(zvl_Script_debug_draw_sights, self, other);
    }
    if (Truth(G(gv::text))) Script(zvl_Script_debug_draw_stats, self, other);
    // This depends on the instance's own flag and not on the global toggles, so the bar can show
    // with both hitboxes and text switched off.
    if (Truth(V(self, iv::draw_my_healthbars))) Script(zvl_Script_draw_stat_bars, self, other);
}

void zvl_Object_o_abstract_gui_stats_Draw_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_Draw_0");
    frame.Line(1);
    const QXRValue uniformH = Call(self, other, fn::shader_get_uniform, {0, Text("pixelH")});
    const QXRValue uniformW = Call(self, other, fn::shader_get_uniform, {0, Text("pixelW")});
    // The size of one texel in texture coordinates, for example 1/1024 on a texture 1024 wide. It
    // is read from the current sprite frame on every draw, because frames can lie on textures of
    // different sizes.
    const QXRValue texelW =
        1 * Call(self, other, fn::texture_get_texel_width,
                 {Call(self, other, fn::sprite_get_texture, {Get(self, bv::sprite_index), Get(self, bv::image_index)})});
    const QXRValue texelH =
        1 * Call(self, other, fn::texture_get_texel_height,
                 {Call(self, other, fn::sprite_get_texture, {Get(self, bv::sprite_index), Get(self, bv::image_index)})});
    if (Truth(Call(self, other, fn::shader_is_compiled, {0}))) {
        // Uniform values go to the shader that is currently set, so this has to come before the
        // two uniform calls. The reset after the draw keeps the outline off whatever is drawn
        // next.
        Call(self, other, fn::shader_set, {0});
        Call(self, other, fn::shader_set_uniform_f, {uniformW, texelW});
        Call(self, other, fn::shader_set_uniform_f, {uniformH, texelH});
        QXZVL_draw_self(self);
        Call(self, other, fn::shader_reset);
    } else {
        // In this branch the message is the sole output; draw_self is not called.
        QXZVL_show_debug_message(Text("sh_outline failed"));
    }
}

void zvl_Object_o_abstract_gui_stats_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_abstract_gui_stats_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_debug_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Create_0");
    frame.Line(1);
    V(self, iv::key_debug) = 112;        // F1
    V(self, iv::key_room_restart) = 113; // F2
    V(self, iv::key_godmode) = 114;      // F3
    V(self, iv::key_hitbox) = 72;        // H
    V(self, iv::key_text) = 84;          // T
    // Jump is the up arrow (the player's key map), so the help line says so.
    V(self, iv::helper_text) =
        Array(self, other,
              {Text("F1 - Toggle Debug Info"), Text("F2 - Restart Gameroom"), Text("F3 - Godmode Toggle"), Text(""),
               Text("H - toggle hitboxes"), Text("T - toggle text"), Text(""), Text("Movement: ARROW KEYS"),
               Text("Jump: UP ARROW"), Text("Attack: F"), Text("Dodge: D"), Text("Special: S")});
    // Two lines for the time before the first Step, which replaces them with four.
    V(self, iv::debug_message) =
        Array(self, other,
              {Text("FPS: ") + String(self, other, Get(self, bv::fps)), Text("GODMODE: ") + GodmodeText()});
}

void zvl_Object_o_debug_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Step_0");
    frame.Line(1);
    // True just in the step in which the key goes down, so holding a key flips its toggle once
    // rather than every step.
    auto pressed = [&](int slot) {
        return Truth(Call(self, other, fn::keyboard_check_pressed, {V(self, slot)}));
    };
    if (pressed(iv::key_debug)) G(gv::debug) = zvl::Toggle(G(gv::debug));
    // Sounds would play on across a room restart, so they are stopped by hand. The debug, godmode,
    // hitboxes and text switches are globals and this branch leaves them alone.
    if (pressed(iv::key_room_restart)) {
        Set(self, bv::score, 0);
        Call(self, other, fn::audio_stop_all);
        Call(self, other, fn::room_restart);
    }
    if (pressed(iv::key_godmode)) G(gv::godmode) = zvl::Toggle(G(gv::godmode));
    if (pressed(iv::key_hitbox)) G(gv::hitboxes) = zvl::Toggle(G(gv::hitboxes));
    if (pressed(iv::key_text)) G(gv::text) = zvl::Toggle(G(gv::text));
    // Set from the global on every step, not just on the key press, so the overlay also follows a
    // change made elsewhere.
    Call(self, other, fn::show_debug_overlay, {Truth(G(gv::debug)) ? 1 : 0});

    // The lines are built after the key handling, so a godmode toggle shows up in the same step.
    const QXRValue fpsLine = Text("FPS: ") + String(self, other, Get(self, bv::fps));
    const QXRValue godmodeLine = Text("GODMODE: ") + GodmodeText();
    const QXRValue cameraY = CameraLine(self, other, "Camera view y: ", bv::y, gv::game_height);
    const QXRValue cameraX = CameraLine(self, other, "Camera view x: ", bv::x, gv::game_width);
    V(self, iv::debug_message) = Array(self, other, {fpsLine, godmodeLine, cameraY, cameraX});
}

void zvl_Object_o_debug_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_Draw_64");
    frame.Line(1);
    const int lineHeight = 10;
    if (Truth(G(gv::debug))) {
        QXZVL_draw_set_font(0);
        QXZVL_draw_set_colour(c_orange);
        QXRValue& help = V(self, iv::helper_text);
        for (int i = 0; zvl::Less(QXRValue(i), Length(self, other, help)); ++i) {
            // Lines stack upward from the bottom edge, so the first entry is the lowest. With a
            // game height of 270 the twelve help lines run from y 260 up to 150.
            Call(self, other, fn::draw_text,
                 {10, G(gv::game_height) - QXRValue(lineHeight * i) - lineHeight, Elem(help, i)});
        }
        QXZVL_draw_set_colour(c_yellow);
        QXRValue& messages = V(self, iv::debug_message);
        for (int i = 0; zvl::Less(QXRValue(i), Length(self, other, messages)); ++i) {
            // Continues above the help text with one line left blank. At height 270 with twelve
            // help lines, the first message is at 270 - 120 - 20 = 130 and the next at 120, which
            // puts camera x above camera y.
            const QXRValue y =
                G(gv::game_height) - Length(self, other, help) * lineHeight - QXRValue(lineHeight * (i + 2));
            Call(self, other, fn::draw_text, {10, y, Elem(messages, i)});
        }
    }
    // Runs with debug off as well, so later drawing starts from white either way.
    QXZVL_draw_set_colour(c_white);
}

void zvl_Object_o_debug_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_debug_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
