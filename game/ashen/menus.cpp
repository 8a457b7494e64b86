// Ashen Drift's menus: the easing and page utilities, the pause menu with
// its frozen frame and the game-over screen, and the title screen.
#include "ashen/api.h"

#include <algorithm>

#include "data/builtins_ds.h"
#include "draw/builtins_sprite.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/builtins_text.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "config/room_change.h"

using namespace ashen;

namespace {

// Colours keep red in the low byte, then green, then blue: 255 is 0x0000FF, pure red, and 65535 is
// 0x00FFFF, red plus green, which shows as yellow. An ordinary RGB hex code pasted here would come
// out with red and blue swapped.
constexpr int c_black = 0;
constexpr int c_red = 255;
constexpr int c_yellow = 65535;
constexpr int c_gray = 8421504;
constexpr uint32_t c_white = 16777215;

constexpr int kTitleRoom = 1;          // r_main_menu
constexpr int kMenuPageColumns = 5;

QXRValue Length(CInstance* self, CInstance* other, const QXRValue& array)
{
    return Call(self, other, fn::array_length_1d, {array});
}

// keySlot names the global variable that holds the key code, not the key itself. The answer stays
// a script value because DrawMenuList does arithmetic with it.
QXRValue Pressed(CInstance* self, CInstance* other, int keySlot)
{
    return Call(self, other, fn::keyboard_check_pressed, {G(keySlot)});
}

bool Released(CInstance* self, CInstance* other, int keySlot)
{
    return Truth(Call(self, other, fn::keyboard_check_released, {G(keySlot)}));
}

QXRValue SurfaceSize(CInstance* self, CInstance* other, const SLLVMFunc& query)
{
    return Call(self, other, query, {Get(self, bv::application_surface)});
}

// The pause photograph, once one has been taken (the variable is unset
// until then).
bool HasScreenshot(CInstance* self)
{
    return KIND_RValue(&V(self, iv::pause_screenshot)) == VALUE_REAL;
}

// The variable keeps the deleted sprite's index, so HasScreenshot still answers yes afterwards. A
// caller must store a new photograph at once, as FreezeFrame does, or be done with drawing, as at
// room end.
void FreeScreenshot(CInstance* self)
{
    if (HasScreenshot(self)) QXZVL_sprite_delete(I(V(self, iv::pause_screenshot)));
}

// Photographs the application surface into a new sprite and deactivates
// every other instance. The photograph it replaces is freed first: each
// one holds a window-sized texture.
void FreezeFrame(CInstance* self, CInstance* other)
{
    FreeScreenshot(self);
    // Copies the whole surface from its top left corner and puts the sprite's origin at 0, 0,
    // which is why DrawScreenshot can place it at 0, 0 unscaled.
    V(self, iv::pause_screenshot) =
        Call(self, other, fn::sprite_create_from_surface,
             {Get(self, bv::application_surface), 0, 0, SurfaceSize(self, other, fn::surface_get_width),
              SurfaceSize(self, other, fn::surface_get_height), 0, 1, 0, 0});
    // The 1 spares the calling instance. Without it the menu would be deactivated too and could
    // not wake the others again.
    Call(self, other, fn::instance_deactivate_all, {1});
}

void DrawScreenshot(CInstance* self)
{
    if (!HasScreenshot(self)) return;  // the first game-over frame may come before its photograph
    QXZVL_draw_sprite_ext(self, I(V(self, iv::pause_screenshot)), 0, 0, 0, 1, 1, 0, static_cast<int>(c_white), 1);
}

// Moves the highlight with the down and up keys within the menu, eases
// the scroll toward it and draws the options, the highlighted one yellow.
void DrawMenuList(CInstance* self, CInstance* other)
{
    QXRValue& anim = V(self, iv::anim);
    // A press counts as 1 and no press as 0, so both keys in the same frame cancel out.
    anim = anim + Pressed(self, other, gv::key_down) - Pressed(self, other, gv::key_up);
    // The ends do not wrap round: with two options the highlight stays within 0 and 1. Clamping
    // comes before the easing so the scroll never aims past the list.
    anim = Call(self, other, fn::clamp, {anim, 0, Length(self, other, V(self, iv::menu)) - 1});
    // anim is the chosen row and jumps in whole steps; anim_n trails it. With a tween_amount of 7,
    // a move from row 0 to row 1 gives about 0.143, then 0.265, and so on toward 1.
    V(self, iv::anim_n) =
        Script(zvl_Script_reach_tween, self, other, {V(self, iv::anim_n), anim, V(self, iv::tween_amount)});
}

void DrawOptions(CInstance* self, CInstance* other)
{
    QXRValue& menu = V(self, iv::menu);
    for (int i = 0; zvl::Less(QXRValue(i), Length(self, other, menu)); ++i) {
        QXZVL_draw_set_colour(zvl::Equal(QXRValue(i), V(self, iv::anim)) ? static_cast<uint32_t>(c_yellow) : c_white);
        // Rows are placed relative to the scroll, so the highlighted one settles at draw_y_start.
        // With a start of 300, spacing of 50 and anim_n at 1, row 0 is drawn at 250 and row 1 at
        // 300.
        const QXRValue y = V(self, iv::draw_y_start) + (QXRValue(i) - V(self, iv::anim_n)) * V(self, iv::spacing);
        Call(self, other, fn::draw_text, {V(self, iv::draw_x_start), y, Elem(menu, i)});
    }
    // Hands the highlighted row's index to the step events, which switch on it. The create events
    // put the first label's text here, and this line replaces it with a number.
    V(self, iv::current_option) = V(self, iv::anim);
}

void SetMenuLayout(CInstance* self)
{
    V(self, iv::anim) = 0.0;
    V(self, iv::anim_n) = 0.0;
    V(self, iv::tween_amount) = 7;
    V(self, iv::draw_x_start) = 100;
    V(self, iv::draw_y_start) = 300;
    V(self, iv::spacing) = 50;
}

}  // namespace

// Each argument is one menu entry, itself an array. Entry i becomes row i of a new grid and its
// values fill the columns from the left, so two entries of three values give a 5 by 2 grid with
// columns 3 and 4 left as created. The caller receives the grid's index and has to destroy the
// grid when finished with it.
void zvl_Script_create_menu_page(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_create_menu_page");
    zvl::BeginScript(result);
    (void)self, (void)other;
    frame.Line(1);
    QXRValue entries;
    for (int i = 0; i < argc; ++i) ElemRef(entries, i) = zvl::Arg(argc, args, i);
    const int grid = QXZVL_ds_grid_create(kMenuPageColumns, argc);
    for (int i = 0; i < argc; ++i) {
        QXRValue row = Elem(entries, i);
        const int n = I(Length(self, other, row));
        // An entry has at most as many values as the page has columns;
        // values past them are left out rather than written off the grid.
        for (int j = 0; j < std::min(n, kMenuPageColumns); ++j) QXZVL_ds_grid_set(grid, j, i, Elem(row, j));
    }
    zvl::Return(result, QXRValue(grid));
}

// Moves from the first argument toward the second by one part in the third: 1 arrives at once,
// larger numbers go slower. The step shrinks with the distance left, and the third argument must
// not be 0.
void zvl_Script_reach_tween(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("zvl_Script_reach_tween");
    zvl::BeginScript(result);
    frame.Line(1);
    QXRValue from = zvl::Arg(argc, args, 0);
    QXRValue to = zvl::Arg(argc, args, 1);
    zvl::Return(result, Call(self, other, fn::lerp, {from, to, 1.0 / zvl::Arg(argc, args, 2)}));
}

void zvl_Object_o_pause_menu_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Create_0");
    (void)other;
    frame.Line(1);
    G(gv::pause) = 0.0;
    // Counted in steps: room_speed times 5 is five seconds, or 300 steps at a room speed of 60.
    V(self, iv::gameover_display_time) = Get(self, bv::room_speed) * 5;
    // The position of a label is its meaning: the switch in the step event takes 0 as Resume and 1
    // as Quit, so reordering these needs the same change there.
    ElemRef(V(self, iv::menu), 0) = Text("Resume");
    ElemRef(V(self, iv::menu), 1) = Text("Quit");
    V(self, iv::current_option) = Elem(V(self, iv::menu), 0);
    SetMenuLayout(self);
}

// Ends the game-over screen when the countdown begun in the step event runs out. The score is
// cleared here, not earlier, because the screen shows it until then.
void zvl_Object_o_pause_menu_Alarm_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Alarm_0");
    frame.Line(1);
    Set(self, bv::score, 0);
    Call(self, other, fn::room_goto, {kTitleRoom});
}

// Game over comes first and returns, so the pause keys do nothing while it is showing. Otherwise
// Enter confirms the highlighted option during a pause, and the back key toggles the pause itself.
void zvl_Object_o_pause_menu_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Step_0");
    frame.Line(1);
    if (Truth(G(gv::gameover))) {
        Call(self, other, fn::audio_stop_all);
        // An alarm that is not running reads -1. Testing for it starts the countdown and takes the
        // photograph together, and keeps later steps of the countdown from restarting either.
        if (Get(self, bv::alarm, 0) == -1) {
            Set(self, bv::alarm, V(self, iv::gameover_display_time), 0);
            FreezeFrame(self, other);
        }
        return;
    }
    if (I(G(gv::pause)) > 0 && Released(self, other, gv::key_enter)) {
        switch (I(V(self, iv::current_option))) {
            case 0:  // Resume
                G(gv::pause) = 0.0;
                Call(self, other, fn::instance_activate_all);
                break;
            case 1:  // Quit
                Call(self, other, fn::audio_stop_all);
                Call(self, other, fn::room_goto, {kTitleRoom});
                break;
            default:
                break;
        }
    }
    if (Truth(Pressed(self, other, gv::key_back))) {
        G(gv::pause) = Not(G(gv::pause));
        // The photograph is taken in the step event, before this frame is drawn, so it shows the
        // last finished frame of play without the menu over it.
        if (Truth(G(gv::pause))) FreezeFrame(self, other);
        if (!Truth(G(gv::pause))) Call(self, other, fn::instance_activate_all);
    }
}

// Room end. Quitting from the pause and the game-over alarm both leave while the other instances
// are deactivated, so they are woken here.
void zvl_Object_o_pause_menu_Other_5(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Other_5");
    frame.Line(1);
    Call(self, other, fn::instance_activate_all);
    // The menu does not outlive its room, so neither does its photograph.
    FreeScreenshot(self);
}

void zvl_Object_o_pause_menu_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_Draw_64");
    frame.Line(1);
    if (Truth(G(gv::gameover))) {
        DrawScreenshot(self);
        QXZVL_draw_set_alpha(0.75f);
        Call(self, other, fn::draw_rectangle_color,
             {0, 0, SurfaceSize(self, other, fn::surface_get_width), SurfaceSize(self, other, fn::surface_get_height),
              c_black, c_black, c_red, c_red, 0});
        // Alpha is drawing state that outlasts the call, so it goes back to 1 before the text,
        // which would otherwise be see-through as well.
        QXZVL_draw_set_alpha(1.0f);
        QXZVL_draw_set_font(2);
        QXZVL_draw_set_colour(c_white);
        Call(self, other, fn::draw_text, {300, 300, Text("GAME OVER")});
        QXZVL_draw_set_font(1);
        Call(self, other, fn::draw_text,
             {400, 500, Text("Score: ") + Call(self, other, fn::string, {Get(self, bv::score)})});
    } else if (Truth(G(gv::pause))) {
        // The deactivated instances no longer draw themselves, so their picture stands in for them
        // beneath the dimming layer.
        DrawScreenshot(self);
        QXZVL_draw_set_colour(c_black);
        QXZVL_draw_set_alpha(0.5f);
        QXZVL_draw_rectangle(0, 0, static_cast<float>(R(SurfaceSize(self, other, fn::surface_get_width))),
                             static_cast<float>(R(SurfaceSize(self, other, fn::surface_get_height))), false);
        // Selection input is read while drawing, and just in this branch, so the arrow keys cannot
        // move the highlight during play.
        DrawMenuList(self, other);
        QXZVL_draw_set_colour(c_white);
        QXZVL_draw_set_font(1);
        QXZVL_draw_set_alpha(1.0f);
        DrawOptions(self, other);
    }
}

void zvl_Object_o_pause_menu_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_pause_menu_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_menu_complicated_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_Create_0");
    (void)other;
    frame.Line(1);
    V(self, iv::menu_option) = 0.0;
}

void zvl_Object_o_menu_complicated_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_menu_complicated_CleanUp_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_CleanUp_0");
    (void)self, (void)other;
}

void zvl_Object_o_menu_complicated_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_menu_complicated_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}

void zvl_Object_o_main_menu_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Create_0");
    (void)other;
    frame.Line(1);
    // Both flags are globals that survive a room change. Quitting from the pause leaves pause set
    // and a lost game leaves gameover set, so the title clears them before a new start.
    G(gv::gameover) = 0.0;
    G(gv::pause) = 0.0;
    V(self, iv::title) = Text("Ashen Drift");
    V(self, iv::subtitle) = Text("pre-alpha 1.1");
    V(self, iv::start_room) = 4;  // r_demo_test, the first playing room
    QXRValue& menu = V(self, iv::menu);
    // The step event acts on positions 0 and 3, so an entry inserted before Quit shifts the number
    // it must test.
    ElemRef(menu, 0) = Text("Start");
    ElemRef(menu, 1) = Text("Load");
    ElemRef(menu, 2) = Text("Settings");
    ElemRef(menu, 3) = Text("Quit");
    V(self, iv::current_option) = Elem(menu, 0);
    SetMenuLayout(self);
}

void zvl_Object_o_main_menu_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Step_0");
    frame.Line(1);
    // The attack key is asked only when Enter was not released.
    if (!Released(self, other, gv::key_enter) && !Released(self, other, gv::key_attack)) return;
    switch (I(V(self, iv::current_option))) {
        case 0:  // Start
            Call(self, other, fn::room_goto, {V(self, iv::start_room)});
            break;
        case 3:  // Quit
            QXZVL_game_end();
            break;
        default:  // Load and Settings do nothing
            break;
    }
}

void zvl_Object_o_main_menu_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_Draw_64");
    frame.Line(1);
    // The highlight and scroll are updated before DrawOptions, so a key press shows in the same
    // frame. The title follows in font 2 and the subtitle in font 1, placed from the title at 310,
    // 110.
    DrawMenuList(self, other);
    QXZVL_draw_set_colour(c_white);
    QXZVL_draw_set_font(1);
    DrawOptions(self, other);
    QXZVL_draw_set_colour(c_white);
    QXZVL_draw_set_font(2);
    const int tx = 300;
    const int ty = 10;
    Call(self, other, fn::draw_text, {tx, ty, V(self, iv::title)});
    QXZVL_draw_set_font(1);
    Call(self, other, fn::draw_text_color,
         {tx + ty, ty + 100, V(self, iv::subtitle), c_gray, c_gray, c_gray, c_gray, 1});
}

void zvl_Object_o_main_menu_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_main_menu_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
