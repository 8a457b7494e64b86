// The action built-ins for score, lives and health, the action particle
// system, the CD actions, cursor and web page, drawing and settings.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "code/builtin_accessor.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "draw/draw_color.h"
#include "draw/particles.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "draw/text_layout.h"
#include "runtime/main_loop.h"
#include "room/room.h"
#include "runtime/builtins_action.h"
#include "runtime/builtins_action_support.h"
#include "runtime/highscore.h"
#include "config/options.h"
#include "config/run_status.h"
#include "runtime/score.h"
#include "runtime/window_control.h"
#include "value/builtins_string.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "world/instance.h"
#include "world/instance_commands.h"

using namespace action_support;
using namespace Function_Action;

// Carries out the actions for score, lives, health, particles, cursor, drawing and settings, and
// enters them by name in the function table. A routine reads its arguments by position, applies
// the relative offset where the action has one, and passes the outcome to global state, the
// drawing code or the particle system. The particle actions share part_syst and two slot arrays in
// which -1 means empty. The system and particle types are made on demand, but an emitter needs its
// own create action before it can burst or stream. InitActionDrawFunctions must run before the
// names can be found.
void QXZVL_action_fullscreen(int kind)
{
    // Kind 2 selects fullscreen and 1 selects a window. Any other number flips the current state,
    // so repeating the action with 0 switches back and forth.
    wind_fullscreen = kind == 2 ? true : kind == 1 ? false : !wind_fullscreen;
    g_DoReset = 1;
}

namespace {

// --- Score, lives and health -------------------------------------------------

ACTION(F_ActionSetScore)
{
    UNUSED_ACTION_PARAMS();
    const int32_t value = QXGetInt32(args, 0);
    // The sum is done on unsigned values because signed overflow is undefined in C++. Adding 1 to
    // 2147483647 therefore wraps to -2147483648.
    Score = Argument_Relative ? static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(Score))
                              : value;
}

ACTION(F_ActionIfScore)
{
    UNUSED_ACTION_PARAMS();
    // The operand stays a real number, so a score of 10 tested as less than 10.5 holds.
    Condition(result, Compare(Score, QXGetReal(args, 0), QXGetInt32(args, 1)));
}

// Sets or adjusts the lives, and raises the event for running out only on the step from above zero
// to zero or below. Going from 1 to 0 raises it; going from 0 to -1 does not.
ACTION(F_ActionSetLife)
{
    UNUSED_ACTION_PARAMS();
    // The old count is needed twice: as the base of a relative change and to detect the crossing
    // below.
    const int32_t old = Lives;
    int32_t value = QXGetInt32(args, 0);
    if (Argument_Relative) value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(old));
    // The new count is stored before the event runs, so handlers see it, and a handler that grants
    // new lives is not overwritten afterwards.
    Lives = value;
    if (old > 0 && value <= 0) Perform_Event_All(EVENT_OTHER, 6);
}

ACTION(F_ActionIfLife)
{
    UNUSED_ACTION_PARAMS();
    // Unlike the score and health tests, the operand is converted to an integer first, so a
    // fraction in it plays no part in the comparison.
    Condition(result, Compare(Lives, QXGetInt32(args, 0), QXGetInt32(args, 1)));
}

// Works like F_ActionSetLife but on a real number and with its own event number. The value is not
// clamped: health 5 with a relative -10 is stored as -5 and raises the event once, as further
// losses start from a value that is no longer positive.
ACTION(F_ActionSetHealth)
{
    UNUSED_ACTION_PARAMS();
    const double old = Health;
    double value = QXGetReal(args, 0);
    if (Argument_Relative) value += old;
    Health = value;
    if (old > 0 && value <= 0) Perform_Event_All(EVENT_OTHER, 9);
}

ACTION(F_ActionIfHealth)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, Compare(Health, QXGetReal(args, 0), QXGetInt32(args, 1)));
}

// The caption's text with '#' breaks, followed by the number.
void DrawCaptioned(CInstance* self, RValue* args, int number)
{
    // The Text owner frees the converted caption when the function returns, so the string built
    // from it has to be a separate copy.
    Text caption = TextForm(&args[2], true);
    // A std::string can't be built from a null pointer, so a missing caption becomes empty text
    // and the number is still drawn.
    std::string text = caption.get() != nullptr ? caption.get() : "";
    text += std::to_string(number);
    // Arguments 0 and 1 are the position and 2 is the caption. The caption "Lives: " with a count
    // of 3 is drawn as "Lives: 3"; no separator is added.
    GR_Text_Draw(QXGetFloat(args, 0) + RelX(self), QXGetFloat(args, 1) + RelY(self), text.c_str(), -1, -1);
}

ACTION(F_ActionDrawScore)
{
    UNUSED_ACTION_PARAMS();
    DrawCaptioned(self, args, Score);
}

ACTION(F_ActionDrawLife)
{
    UNUSED_ACTION_PARAMS();
    DrawCaptioned(self, args, Lives);
}

// Draws one copy of the sprite per life in a row to the right, spaced by the sprite's width. With
// x 10, width 16 and three lives, the copies stand at 10, 26 and 42.
ACTION(F_ActionDrawLifeImages)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 2);
    // A missing sprite ends the action silently, unlike F_ActionDrawSprite, which reports an
    // error. The check must come before Sprite_Data is used.
    if (!Sprite_Exists(id) || Lives <= 0) return;
    CSprite* sprite = Sprite_Data(id);
    const float x = QXGetFloat(args, 0) + RelX(self);
    const float y = QXGetFloat(args, 1) + RelY(self);
    for (int i = 0; i < Lives; ++i)
        sprite->Draw(0, x + static_cast<float>(i) * static_cast<float>(sprite->m_width), y, 1, 1, 0, 0xFFFFFF, 1);
}

// Colours 0xBBGGRR of the health bar's back, by index.
const uint32_t kBackColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                   0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                   0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// One colour for the whole bar, by index 2 to 17.
const uint32_t kBarColours[18] = {0,        0,        0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                  0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                  0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// Draws the health bar from a back index (argument 4) and a bar index (argument 5). The two
// indexes are offset by one: white is 4 for the back but 5 for the bar, because the bar uses 0 and
// 1 for its blends.
ACTION(F_ActionDrawHealth)
{
    UNUSED_ACTION_PARAMS();
    const float dx = RelX(self), dy = RelY(self);
    const int back = QXGetInt32(args, 4);
    const int bar = QXGetInt32(args, 5);
    // The range check keeps the index inside the 17 entries; other numbers fall back to black.
    const uint32_t backColour = back >= 0 && back <= 16 ? kBackColours[back] : 0;
    // These three zeros are also the result for a bar index outside 0 to 17, which gives a black
    // bar.
    uint32_t low = 0, mid = 0, high = 0;
    if (bar == 0) {
        // In 0xBBGGRR order this runs from red through yellow to green as health rises.
        low = 0x0000FF, mid = 0x00FFFF, high = 0x00FF00;
    } else if (bar == 1) {
        // The second blend runs from black through grey to white.
        low = 0x000000, mid = 0x808080, high = 0xFFFFFF;
    } else if (bar >= 2 && bar <= 17) {
        // Equal colours at all three points leave nothing to blend, so the bar keeps one colour at
        // any health.
        low = mid = high = kBarColours[bar];
    }
    // Both corners get the same offset, so a relative bar moves without changing size. Back
    // indexes 0 and 1 are both black and differ only in the back != 0 flag passed here.
    GR_Draw_Healthbar(QXGetFloat(args, 0) + dx, QXGetFloat(args, 1) + dy, QXGetFloat(args, 2) + dx,
                      QXGetFloat(args, 3) + dy, static_cast<float>(Health), backColour, low, mid, high, 0, back != 0,
                      true);
}

// Replaces the string held in a caption slot. The slot owns one reference, which is given up
// before the new string takes its place; without that, each caption change would leak the old one.
void KeepCaption(RefString*& slot, const char* text)
{
    if (slot != nullptr) slot->dec();
    // Null text is stored as an empty string.
    slot = RefString::assign(text != nullptr ? text : "");
}

// The arguments come in pairs of show flag and text, in the order score, lives, health. All three
// pairs are replaced on each call, so a caption can't be left unchanged by omitting it.
ACTION(F_ActionSetCaption)
{
    UNUSED_ACTION_PARAMS();
    Score_ShowCaptionSet = true;
    Score_ShowCaption = QXGetBool(args, 0);
    KeepCaption(Score_Caption, QXGetString(args, 1));
    Lives_ShowCaption = QXGetBool(args, 2);
    KeepCaption(Lives_Caption, QXGetString(args, 3));
    Health_ShowCaption = QXGetBool(args, 4);
    KeepCaption(Health_Caption, QXGetString(args, 5));
}

// Shows the table in a 200 by 200 box centred on the room. A 640 by 480 room gives the corners
// 220, 140 and 420, 340.
ACTION(F_ActionHighscoreShow)
{
    UNUSED_ACTION_PARAMS();
    // Without a current room the centre falls back to 0, so the box runs from -100 to 100 on that
    // axis.
    const int halfW = Run_Room != nullptr ? Run_Room->m_Width / 2 : 0;
    const int halfH = Run_Room != nullptr ? Run_Room->m_Height / 2 : 0;
    // The call goes by name through the function table, and CallBuiltin releases the numbers made
    // here.
    CallBuiltin("draw_highscore", self, other,
                {Number(halfW - 100), Number(halfH - 100), Number(halfW + 100), Number(halfH + 100)});
}

ACTION(F_ActionHighscoreClear)
{
    UNUSED_ACTION_PARAMS();
    HighScore_Clear();
}

// --- Particles ----------------------------------------------------------------

void EnsureSystem()
{
    // Making the system on first use lets the type and emitter actions work without an earlier
    // create action. Later calls find a non-negative id and do nothing.
    if (part_syst < 0) part_syst = ParticleSystem_Create(-1, true);
}

// Guards the indexing of both slot arrays. Slot numbers come from game arguments, and only 0 to 15
// are accepted.
bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }

// The particle type of a slot, made when the slot holds none; -1 for a
// number that names no slot.
int TypeOf(int slot)
{
    // This comes before the slot check, so even a number that names no slot leaves a system in
    // place.
    EnsureSystem();
    if (!IsSlot(slot)) return -1;
    // The id is kept in the slot, so later actions naming the same slot change the same type
    // instead of making another.
    if (part_type[slot] < 0) part_type[slot] = ParticleType_Create();
    return part_type[slot];
}

// Looks up a slot without filling it, in contrast to TypeOf. An empty slot and a number outside
// the range both give -1, so callers need only one test.
int SlotValue(const int* slots, int slot) { return IsSlot(slot) ? slots[slot] : -1; }

// Starts the particle setup afresh, reusing an existing system rather than making a second one.
// Argument 0 is the depth.
ACTION(F_ActionPartsystCreate)
{
    UNUSED_ACTION_PARAMS();
    EnsureSystem();
    ParticleSystem_Clear(part_syst);
    ParticleSystem_Depth(part_syst, QXGetFloat(args, 0));
    // Emptying the slots makes the next type and emitter actions create new ones instead of
    // picking up ids from the earlier setup.
    std::fill(std::begin(part_type), std::end(part_type), -1);
    std::fill(std::begin(part_emit), std::end(part_emit), -1);
}

ACTION(F_ActionPartsystDestroy)
{
    UNUSED_ACTION_PARAMS();
    if (part_syst >= 0) ParticleSystem_Destroy(part_syst);
    // Back at -1, a second destroy does nothing and the next EnsureSystem call makes a new system.
    part_syst = -1;
}

ACTION(F_ActionPartsystClear)
{
    UNUSED_ACTION_PARAMS();
    // Clears without creating: with no system there is nothing to do. The type and emitter slots
    // keep their ids, so the setup can go on being used.
    if (part_syst >= 0) ParticleSystem_Particles_Clear(part_syst);
}

ACTION(F_ActionParttypeCreateOld)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type < 0) return;
    ParticleType_Shape(type, QXGetInt32(args, 1));
    // Passes 0 in the place where F_ActionParttypeCreate passes its argument 5.
    ParticleType_Size(type, QXGetFloat(args, 2), QXGetFloat(args, 3), 0, 0);
    ParticleType_Color2(type, static_cast<uint32_t>(QXGetInt32(args, 4)), static_cast<uint32_t>(QXGetInt32(args, 5)));
}

ACTION(F_ActionParttypeCreate)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type < 0) return;
    ParticleType_Shape(type, QXGetInt32(args, 1));
    ParticleType_Sprite(type, QXGetInt32(args, 2), true, false, false);
    ParticleType_Size(type, QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5), 0);
}

ACTION(F_ActionParttypeColor)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type < 0) return;
    const uint32_t c1 = static_cast<uint32_t>(QXGetInt32(args, 2));
    const uint32_t c2 = static_cast<uint32_t>(QXGetInt32(args, 3));
    // Argument 1 picks how the two colours are combined: zero asks for a mix, any other number for
    // the two-colour form.
    if (QXGetInt32(args, 1) != 0)
        ParticleType_Color2(type, c1, c2);
    else
        ParticleType_Color_Mix(type, c1, c2);
    ParticleType_Alpha2(type, QXGetFloat(args, 4), QXGetFloat(args, 5));
}

ACTION(F_ActionParttypeLife)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type >= 0) ParticleType_Life(type, QXGetInt32(args, 1), QXGetInt32(args, 2));
}

ACTION(F_ActionParttypeSpeed)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type < 0) return;
    // Argument 5 is passed with its sign turned round, so 0.5 arrives as -0.5. It belongs to the
    // speed although it comes after the direction range in the argument list.
    ParticleType_Speed(type, QXGetFloat(args, 1), QXGetFloat(args, 2), -QXGetFloat(args, 5), 0);
    ParticleType_Direction(type, QXGetFloat(args, 3), QXGetFloat(args, 4), 0, 0);
}

ACTION(F_ActionParttypeGravity)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type >= 0) ParticleType_Gravity(type, QXGetFloat(args, 1), QXGetFloat(args, 2));
}

ACTION(F_ActionParttypeSecondary)
{
    UNUSED_ACTION_PARAMS();
    const int type = TypeOf(QXGetInt32(args, 0));
    if (type < 0) return;
    // The secondary types are read with SlotValue and not created, so their slots must be set up
    // first; an empty one passes -1. The action lists type before number, while the call takes the
    // number first.
    ParticleType_Step(type, QXGetInt32(args, 2), SlotValue(part_type, QXGetInt32(args, 1)));
    ParticleType_Death(type, QXGetInt32(args, 4), SlotValue(part_type, QXGetInt32(args, 3)));
}

// Creates the slot's emitter if needed and sets its region. Running it again for the same slot
// keeps the emitter and only moves or reshapes the region.
ACTION(F_ActionPartemitCreate)
{
    UNUSED_ACTION_PARAMS();
    EnsureSystem();
    const int slot = QXGetInt32(args, 0);
    if (!IsSlot(slot)) return;
    if (part_emit[slot] < 0) part_emit[slot] = ParticleSystem_Emitter_Create(part_syst);
    // Argument 1 follows the four region bounds in the call, though it precedes them in the
    // action.
    ParticleSystem_Emitter_Region(part_syst, part_emit[slot], QXGetFloat(args, 2), QXGetFloat(args, 3),
                                  QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetInt32(args, 1), 0);
}

ACTION(F_ActionPartemitDestroy)
{
    UNUSED_ACTION_PARAMS();
    EnsureSystem();
    const int emitter = SlotValue(part_emit, QXGetInt32(args, 0));
    if (emitter >= 0) ParticleSystem_Emitter_Destroy(part_syst, emitter);
}

// Shared body of the burst and stream actions, which differ only in the function passed as emit.
// Arguments are emitter slot, type slot and number.
void EmitterAction(RValue* args, void (*emit)(int, int, int, int))
{
    EnsureSystem();
    const int emitter = SlotValue(part_emit, QXGetInt32(args, 0));
    // An emitter is not made on demand because it would have no region yet. A slot number outside
    // the range ends up here too and gets the same message.
    if (emitter < 0) {
        Error_Show_Action("The particle emitter must first be created.", false);
        return;
    }
    // The type slot is only read, so one of the particle type actions has to fill it beforehand.
    emit(part_syst, emitter, SlotValue(part_type, QXGetInt32(args, 1)), QXGetInt32(args, 2));
}

ACTION(F_ActionPartemitBurst)
{
    UNUSED_ACTION_PARAMS();
    EmitterAction(args, ParticleSystem_Emitter_Burst);
}

ACTION(F_ActionPartemitStream)
{
    UNUSED_ACTION_PARAMS();
    EmitterAction(args, ParticleSystem_Emitter_Stream);
}

// --- CD, cursor and web page ---------------------------------------------------

// There is no CD player on this platform: it is always present and never
// playing.
ACTION(F_ActionCdNothing)
{
    // One routine serves play, stop, pause and resume, and leaves the result untouched.
    UNUSED_ACTION_PARAMS();
}

ACTION(F_ActionCdPresent)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, true);
}

ACTION(F_ActionCdPlaying)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, false);
}

ACTION(F_ActionSetCursor)
{
    UNUSED_ACTION_PARAMS();
    Cursor_Sprite = QXGetInt32(args, 0);
    // Only a positive argument shows the system cursor; zero and negative numbers hide it.
    const bool show = QXGetInt32(args, 1) > 0;
    // The option, the window's cursor value and the actual cursor are changed together so that
    // they agree on whether it is visible.
    option_showcursor = show;
    gMainWindowCursor = show ? 0 : -1;
    if (show)
        ShowMouseCursor();
    else
        HideMouseCursor();
}

// The platform shell opens no web pages for the game, so this always says
// so.
ACTION(F_ActionWebpage)
{
    UNUSED_ACTION_PARAMS();
    Error_Show_Action("Failed to open the webpage.", false);
}

// --- Drawing ---------------------------------------------------------------------

ACTION(F_ActionDrawSprite)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 0);
    if (!Sprite_Exists(id)) {
        Error_Show_Action("Trying to draw a non-existing sprite.", false);
        return;
    }
    int subimage = QXGetInt32(args, 3);
    // A negative subimage means the instance's current one, with the fraction cut off: an image
    // index of 2.7 draws subimage 2. Without an instance it is 0.
    if (subimage < 0) subimage = self != nullptr ? static_cast<int>(self->i_imageindex) : 0;
    Sprite_Data(id)->Draw(subimage, QXGetFloat(args, 1) + RelX(self), QXGetFloat(args, 2) + RelY(self), 1, 1, 0,
                          0xFFFFFF, 1);
}

ACTION(F_ActionDrawBackground)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 0);
    if (!Background_Exists(id)) {
        Error_Show_Action("Trying to draw a non-existing background.", false);
        return;
    }
    // The single tiling argument is used for both directions, so a background tiles both ways or
    // not at all.
    const bool tiled = QXGetInt32(args, 3) > 0;
    // The room's size is passed as the area to draw in; with no current room it is 0 by 0.
    const float w = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 0.0f;
    const float h = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 0.0f;
    Background_Data(id)->DrawTiled(QXGetFloat(args, 1) + RelX(self), QXGetFloat(args, 2) + RelY(self), 1, 1, tiled,
                                   tiled, 0, 0, w, h, 0xFFFFFF, 1);
}

ACTION(F_ActionDrawText)
{
    UNUSED_ACTION_PARAMS();
    // The owner must outlive the draw call, since get() only lends the pointer.
    Text text = TextForm(&args[0], true);
    GR_Text_Draw(QXGetFloat(args, 1) + RelX(self), QXGetFloat(args, 2) + RelY(self), text.get(), -1, -1);
}

ACTION(F_ActionDrawTextTransformed)
{
    UNUSED_ACTION_PARAMS();
    Text text = TextForm(&args[0], true);
    GR_Text_Draw_Transformed(QXGetFloat(args, 1) + RelX(self), QXGetFloat(args, 2) + RelY(self), text.get(), -1, -1,
                             QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5));
}

ACTION(F_ActionDrawVariable)
{
    UNUSED_ACTION_PARAMS();
    // The value's string goes straight into the owner, which frees it on return. It skips
    // TextForm, so this action doesn't ask for '#' line breaks.
    Text text(QXZVL_string(args[0]));
    GR_Text_Draw(QXGetFloat(args, 1) + RelX(self), QXGetFloat(args, 2) + RelY(self), text.get(), -1, -1);
}

// The four corners of a drawing action, moved by the relative flag.
struct Corners {
    // Already include the relative offset, so the drawing actions must not add it again.
    float x1, y1, x2, y2;
};
Corners CornersOf(CInstance* self, RValue* args)
{
    // One offset serves both corners, so the shape keeps its size. For an instance at 100, 50, the
    // corners 0, 0 and 32, 32 become 100, 50 and 132, 82.
    const float dx = RelX(self), dy = RelY(self);
    return {QXGetFloat(args, 0) + dx, QXGetFloat(args, 1) + dy, QXGetFloat(args, 2) + dx, QXGetFloat(args, 3) + dy};
}

uint32_t ColourArg(RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }

ACTION(F_ActionDrawRectangle)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    QXZVL_draw_rectangle(c.x1, c.y1, c.x2, c.y2, QXGetInt32(args, 4) > 0);
}

ACTION(F_ActionDrawGradientHor)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    const uint32_t c1 = ColourArg(args, 4), c2 = ColourArg(args, 5);
    // The colours go round the corners clockwise from the top left, so the left edge gets c1 and
    // the right edge c2.
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, c1, c2, c2, c1, false);
}

ACTION(F_ActionDrawGradientVert)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    const uint32_t c1 = ColourArg(args, 4), c2 = ColourArg(args, 5);
    // With the same corner order, c1 now fills the two top corners and c2 the two bottom ones.
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, c1, c1, c2, c2, false);
}

ACTION(F_ActionDrawEllipse)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, QXGetBool(args, 4));
}

ACTION(F_ActionDrawEllipseGradient)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    GR_Draw_Ellipse_Ext(c.x1, c.y1, c.x2, c.y2, ColourArg(args, 4), ColourArg(args, 5), false);
}

ACTION(F_ActionDrawLine)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

ACTION(F_ActionDrawArrow)
{
    UNUSED_ACTION_PARAMS();
    const Corners c = CornersOf(self, args);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, QXGetFloat(args, 4));
}

// --- Settings ----------------------------------------------------------------------

ACTION(F_ActionColor)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_draw_set_colour(ColourArg(args, 0));
}

ACTION(F_ActionFont)
{
    UNUSED_ACTION_PARAMS();
    GR_Text_Set_Font(QXGetInt32(args, 0));
    GR_Text_Set_HAlign(QXGetInt32(args, 1));
}

ACTION(F_ActionFullscreen)
{
    UNUSED_ACTION_PARAMS();
    // Uses the same entry that compiled code calls, so both routes treat the kind alike.
    QXZVL_action_fullscreen(QXGetInt32(args, 0));
}

ACTION(F_ActionSnapshot)
{
    UNUSED_ACTION_PARAMS();
    Command_ScreenShot(QXGetString(args, 0));
}

ACTION(F_ActionEffect)
{
    UNUSED_ACTION_PARAMS();
    // The flag in argument 5 moves to the front of the call. Only the position in arguments 1 and
    // 2 takes the relative offset.
    Effect_Create(QXGetBool(args, 5), QXGetInt32(args, 0), QXGetFloat(args, 1) + RelX(self),
                  QXGetFloat(args, 2) + RelY(self), QXGetInt32(args, 3), ColourArg(args, 4));
}

}  // namespace

void InitActionDrawFunctions()
{
    struct Entry {
        const char* name;
        TRoutine routine;
        // Must cover the highest argument index the routine reads, as the routines here index args
        // without looking at argc. F_ActionEffect reads up to args[5], so it is entered with 6.
        int argCount;
    };
    // Spelling variants such as color and colour are separate entries with the same routine, and a
    // new action needs an entry here to be callable by name.
    const Entry kActions[] = {
            {"action_draw_variable", F_ActionDrawVariable, 3},
            {"action_set_score", F_ActionSetScore, 1},
            {"action_if_score", F_ActionIfScore, 2},
            {"action_draw_score", F_ActionDrawScore, 3},
            {"action_highscore_show", F_ActionHighscoreShow, 11},
            {"action_highscore_clear", F_ActionHighscoreClear, 0},
            {"action_set_life", F_ActionSetLife, 1},
            {"action_if_life", F_ActionIfLife, 2},
            {"action_draw_life", F_ActionDrawLife, 3},
            {"action_draw_life_images", F_ActionDrawLifeImages, 3},
            {"action_set_health", F_ActionSetHealth, 1},
            {"action_if_health", F_ActionIfHealth, 2},
            {"action_draw_health", F_ActionDrawHealth, 6},
            {"action_set_caption", F_ActionSetCaption, 6},
            {"action_partsyst_create", F_ActionPartsystCreate, 1},
            {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
            {"action_partsyst_clear", F_ActionPartsystClear, 0},
            {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
            {"action_parttype_create", F_ActionParttypeCreate, 6},
            {"action_parttype_color", F_ActionParttypeColor, 6},
            {"action_parttype_colour", F_ActionParttypeColor, 6},
            {"action_parttype_life", F_ActionParttypeLife, 3},
            {"action_parttype_speed", F_ActionParttypeSpeed, 6},
            {"action_parttype_gravity", F_ActionParttypeGravity, 3},
            {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
            {"action_partemit_create", F_ActionPartemitCreate, 6},
            {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
            {"action_partemit_burst", F_ActionPartemitBurst, 3},
            {"action_partemit_stream", F_ActionPartemitStream, 3},
            {"action_cd_play", F_ActionCdNothing, 2},
            {"action_cd_stop", F_ActionCdNothing, 0},
            {"action_cd_pause", F_ActionCdNothing, 0},
            {"action_cd_resume", F_ActionCdNothing, 0},
            {"action_cd_present", F_ActionCdPresent, 0},
            {"action_cd_playing", F_ActionCdPlaying, 0},
            {"action_set_cursor", F_ActionSetCursor, 2},
            {"action_webpage", F_ActionWebpage, 1},
            {"action_draw_sprite", F_ActionDrawSprite, 4},
            {"action_draw_background", F_ActionDrawBackground, 4},
            {"action_draw_text", F_ActionDrawText, 3},
            {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
            {"action_draw_rectangle", F_ActionDrawRectangle, 5},
            {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
            {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
            {"action_draw_ellipse", F_ActionDrawEllipse, 5},
            {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
            {"action_draw_line", F_ActionDrawLine, 4},
            {"action_draw_arrow", F_ActionDrawArrow, 5},
            {"action_color", F_ActionColor, 1},
            {"action_colour", F_ActionColor, 1},
            {"action_font", F_ActionFont, 2},
            {"action_fullscreen", F_ActionFullscreen, 1},
            {"action_snapshot", F_ActionSnapshot, 1},
            {"action_effect", F_ActionEffect, 6},
    };
    // Entries are added in table order, so reordering the table changes the order of registration.
    for (const Entry& e : kActions) Function_Add(e.name, e.routine, e.argCount, false);
}
