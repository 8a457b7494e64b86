// The drag-and-drop action built-ins: motion and paths, instances, sprites,
// sounds, rooms, alarms and timelines, messages and game control, resource
// replacement, questions and scripts. Score, particles, drawing and
// settings are in builtins_action_draw.cpp.
#include "runtime/builtins_action.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "code/builtin_accessor.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code/script.h"
#include "data/ds_values.h"
#include "data/hash_newlines.h"
#include "data/load_save.h"
#include "data/timing.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "input/input.h"
#include "input/message_window.h"
#include "net/input_query.h"
#include "render/graphics.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "runtime/builtins_action_support.h"
#include "config/options.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "runtime/startup.h"
#include "value/conversion.h"
#include "value/random.h"
#include "value/value_ops.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace action_support {

// Gives the offset that a relative action adds to an x argument, so callers can add it without
// testing the flag themselves. With the instance at x 100, an argument of 32 becomes 132 when
// Argument_Relative is set and stays 32 otherwise. Without an instance the offset is 0.
float RelX(CInstance* self) { return Argument_Relative && self != nullptr ? self->i_x : 0.0f; }
float RelY(CInstance* self) { return Argument_Relative && self != nullptr ? self->i_y : 0.0f; }

void Condition(RValue& result, bool truth) { Builtin_SetBool(&result, truth); }

// Turns a value of whatever kind into text by letting STRING_RValue write into a buffer from the
// memory manager. With hashBreaks set, the finished text also goes through String_Replace_Hash,
// which works in place.
Text TextForm(const RValue* value, bool hashBreaks)
{
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = buffer;
    // The call gets the addresses of the cursor, the buffer and the capacity, so it can move the
    // text to a larger block when 256 bytes are too few. Read buffer again after it and never keep
    // a copy of the earlier pointer.
    STRING_RValue(&cursor, &buffer, &capacity, value);
    if (hashBreaks) String_Replace_Hash(buffer);
    return Text(buffer);
}

// Builds a plain real value. It holds nothing that needs releasing, so it can be dropped or passed
// on freely.
RValue Number(double d)
{
    RValue v{};
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

// Builds a string value, with null taken as the empty text. The value starts as a real 0 so that
// QXCreateString gets an initialised one. Whoever receives it must release it, and CallBuiltin
// does that for its arguments.
RValue String(const char* text)
{
    RValue v = Number(0);
    QXCreateString(&v, text != nullptr ? text : "");
    return v;
}

// Runs a built-in found by its name and returns its answer as a number. It walks the function
// table from the start and stops at the first match. The answer is 0 when no entry has the name or
// the entry has no routine. Arguments given in the list are handed over: the caller must not
// release them afterwards.
double CallBuiltin(const char* name, CInstance* self, CInstance* other, std::initializer_list<RValue> args)
{
    std::vector<RValue> values(args);
    double answer = 0;
    // Built-ins only: a game script of the same name must not stand in.
    for (int id = 0; id < the_numb; ++id) {
        // The match is exact, including case, so the name must be spelled as it was registered.
        if (std::strcmp(the_functions[id].name, name) != 0) continue;
        TRoutine routine = the_functions[id].routine;
        RValue result = Number(0);
        if (routine != nullptr) routine(result, self, other, static_cast<int>(values.size()), values.data());
        // A real is read directly and other kinds are converted. This has to come before the
        // release on the next line, because a converted string would be gone after it.
        answer = KIND_RValue(&result) == VALUE_REAL ? result.val : REAL_RValue_Ex(&result);
        FREE_RValue(&result);
        break;
    }
    // This stands outside the search loop so that the arguments are released even when the name
    // was not found.
    for (RValue& v : values) FREE_RValue(&v);
    return answer;
}

// Operation 1 is less, 2 is greater, and every other code means equal. The comparison is exact,
// without the tolerance that QXZVL_action_if_variable uses, and codes 3 and 4 have no meaning of
// their own here. For example, Compare(3, 5, 1) is true and Compare(3, 5, 4) is false.
bool Compare(double left, double right, int operation)
{
    if (operation == 1) return left < right;
    if (operation == 2) return left > right;
    return left == right;
}

}  // namespace action_support

using namespace action_support;

// --- Direct entries ---------------------------------------------------------

void QXZVL_action_set_relative(bool relative)
{
    // The flag is global and stays as set until the next call. The actions in this file read it
    // and do not reset it, so one setting affects all later actions that look at it.
    Argument_Relative = relative;
}

// Starts motion in one direction drawn at random from those marked with '1' in a string of nine
// characters. For example, "100000100" marks positions 0 and 6, so the instance heads for 225 or
// 135 degrees with equal chance.
void QXZVL_action_move(CInstance* self, const char* directions, float speed)
{
    // The exact length is what makes the nine-byte search and the indexing below stay inside the
    // string.
    if (directions == nullptr || std::strlen(directions) != 9) {
        Error_Show_Action("Wrong argument to action_move().", false);
        return;
    }
    // A string without any '1' must leave here, because the draw below repeats until it hits one
    // and would never end.
    if (std::memchr(directions, '1', 9) == nullptr || self == nullptr) return;
    if (Argument_Relative) speed += self->i_speed;
    self->SetSpeed(speed);
    int index = 0;
    // Unmarked positions are drawn again, which keeps the marked ones equally likely. The number
    // of random values used therefore varies from call to call.
    do index = QXRandom(9);
    while (directions[index] != '1');
    // The keys of a numeric keypad, bottom row first; the middle one stops.
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    // The stop position overrides the speed set above, including one that was added to the current
    // speed in relative mode.
    if (index == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kDirections[index]);
    }
}

// Writes the fields directly, and in relative mode adds to both of them. The direction is not
// brought back into 0 to 360: 300 plus 90 is stored as 390.
void QXZVL_action_set_gravity(CInstance* self, float direction, float amount)
{
    if (self == nullptr) return;
    if (Argument_Relative) {
        direction += self->i_gravitydir;
        amount += self->i_gravity;
    }
    self->i_gravitydir = direction;
    self->i_gravity = amount;
}

// Relative mode shifts the target point by the instance's position. The speed is used as given.
void QXZVL_action_move_point(CInstance* self, float x, float y, float speed)
{
    if (self == nullptr) return;
    Command_MoveTowards(self, x + RelX(self), y + RelY(self), speed);
}

void QXZVL_action_reverse_xdir(CInstance* self)
{
    if (self != nullptr) self->SetHspeed(-self->i_hspeed);
}

void QXZVL_action_reverse_ydir(CInstance* self)
{
    if (self != nullptr) self->SetVspeed(-self->i_vspeed);
}

// Paths and the motion planners are reached through their own built-ins,
// so the actions follow whatever those do.
void QXZVL_action_path(CInstance* self, int path, float speed, int endAction, bool absolute)
{
    // Whether the path is absolute comes from the argument and not from Argument_Relative. The
    // instance stands in as both self and other.
    CallBuiltin("path_start", self, self, {Number(path), Number(speed), Number(endAction), Number(absolute ? 1 : 0)});
}

void QXZVL_action_linear_step(CInstance* self, float x, float y, float speed, bool all)
{
    // The target is made absolute here, since the built-in receives plain room coordinates and no
    // relative flag from this call.
    CallBuiltin("mp_linear_step", self, self,
                {Number(x + RelX(self)), Number(y + RelY(self)), Number(speed), Number(all ? 1 : 0)});
}

namespace {

// The creation sequence with an optional motion set before the events.
void CreateObject(CInstance* self, int object, float x, float y, bool report, const float* motion)
{
    // A missing object creates nothing. The message is optional because the random variant has
    // already checked its choice.
    if (!Object_Exists(object)) {
        if (report) {
            char message[256];
            std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
            Error_Show_Action(message, false);
        }
        return;
    }
    if (Run_Room == nullptr) return;
    // In relative mode the position counts from the creating instance. Without a creator the
    // coordinates are used as they are.
    CInstance* made = Run_Room->AddInstance(x + RelX(self), y + RelY(self), object);
    if (made == nullptr) return;
    // Motion is given as speed, then direction. It is set ahead of the events so that the create
    // event can read it and can also replace it.
    if (motion != nullptr) {
        made->SetSpeed(motion[0]);
        made->SetDirection(motion[1]);
    }
    // The pre-create event has to run before the create event. The new instance is both self and
    // other in them, so the creator is not reachable as other.
    Perform_Event(made, made, EVENT_PRE_CREATE, 0);
    Perform_Event(made, made, EVENT_CREATE, 0);
    // The mark is set last, so code running in the two events still sees the instance without it.
    made->i_created = 1;
}

}  // namespace

void QXZVL_action_create_object(CInstance* self, int object, float x, float y)
{
    CreateObject(self, object, x, y, true, nullptr);
}

void QXZVL_action_create_object_motion(CInstance* self, int object, float x, float y, float speed, float direction)
{
    // The order must match what CreateObject reads: element 0 is the speed and element 1 the
    // direction.
    const float motion[2] = {speed, direction};
    CreateObject(self, object, x, y, true, motion);
}

void QXZVL_action_change_object(CInstance* self, int object, bool perform)
{
    if (self != nullptr) Command_Change(self, object, perform);
}

void QXZVL_action_kill_object(CInstance* self)
{
    Command_Destroy(self);
}

// The legacy sound layer is reached through its built-ins.
void QXZVL_action_sound(int sound, bool loop)
{
    // g_UseNewAudio decides between the two sound layers, and the stop and is-playing actions test
    // the same flag, so a sound is stopped and queried in the layer that started it.
    if (g_UseNewAudio)
        Audio_PlaySound(sound, 1, loop ? 1 : 0);
    else
        CallBuiltin(loop ? "sound_loop" : "sound_play", nullptr, nullptr, {Number(sound)});
}

void QXZVL_action_end_sound(int sound)
{
    if (g_UseNewAudio)
        Audio_StopSound(sound);
    else
        CallBuiltin("sound_stop", nullptr, nullptr, {Number(sound)});
}

void QXZVL_action_next_room()
{
    Command_NextRoom(0);
}

// Sets one alarm of the instance. Numbers outside 0 to kAlarmCount - 1 are ignored without a
// message.
void QXZVL_action_set_alarm(CInstance* self, int steps, int alarm)
{
    if (self == nullptr || alarm < 0 || alarm >= CInstance::kAlarmCount) return;
    if (Argument_Relative) {
        const int current = self->GetTimer(alarm);
        // A negative timer is not counted in. With 30 steps, a timer at 10 becomes 40, while one
        // at -1 becomes 30 and not 29.
        if (current >= 0) steps += current;
    }
    self->SetTimer(alarm, steps);
}

bool QXZVL_action_if_number(int object, double number, int operation)
{
    // The instance count goes through Compare, so operations other than 1 and 2 test for equality.
    return Compare(Command_InstanceNumber(object), number, operation);
}

// Compares two values of whatever kind through QXCompareVal with the shared math tolerance.
// Operations 1 to 4 are less, greater, less or equal, and greater or equal; every other code means
// equal.
bool QXZVL_action_if_variable(const RValue& a, const RValue& b, int operation)
{
    const int c = QXCompareVal(a, b, g_ZVLMathEpsilon);
    switch (operation) {
        case 1: return c < 0;
        case 2: return c > 0;
        case 3: return c <= 0;
        case 4: return c >= 0;
        default: return c == 0;
    }
}

void QXZVL_action_end_game()
{
    Command_EndGame();
}

void QXZVL_action_restart_game()
{
    Command_RestartGame();
}

namespace {

// Does nothing and leaves the result as it came in. The table at the end binds it to several names
// so that calls to them still resolve.
ACTION(F_ActionUnknown)
{
    UNUSED_ACTION_PARAMS();
}

ACTION(F_ActionSetRelative)
{
    UNUSED_ACTION_PARAMS();
    Argument_Relative = QXGetBool(args, 0);
}

// --- Motion ----------------------------------------------------------------

ACTION(F_ActionMove)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_move(self, QXGetString(args, 0), QXGetFloat(args, 1));
}

ACTION(F_ActionSetMotion)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    const float direction = QXGetFloat(args, 0);
    const float speed = QXGetFloat(args, 1);
    // In relative mode the given motion is combined with the current one through AddTo_Speed.
    // Otherwise it replaces direction and speed.
    if (Argument_Relative) {
        self->AddTo_Speed(direction, speed);
    } else {
        self->SetDirection(direction);
        self->SetSpeed(speed);
    }
}

ACTION(F_ActionSetHspeed)
{
    UNUSED_ACTION_PARAMS();
    // With a horizontal speed of 4 and an argument of -1, relative mode gives 3 and absolute mode
    // gives -1.
    if (self != nullptr) self->SetHspeed(QXGetFloat(args, 0) + (Argument_Relative ? self->i_hspeed : 0.0f));
}

ACTION(F_ActionSetVspeed)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) self->SetVspeed(QXGetFloat(args, 0) + (Argument_Relative ? self->i_vspeed : 0.0f));
}

ACTION(F_ActionSetGravity)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_set_gravity(self, QXGetFloat(args, 0), QXGetFloat(args, 1));
}

ACTION(F_ActionSetFriction)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) self->i_friction = QXGetFloat(args, 0) + (Argument_Relative ? self->i_friction : 0.0f);
}

ACTION(F_ActionMovePoint)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_move_point(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
}

ACTION(F_ActionMoveTo)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) self->SetPosition(QXGetFloat(args, 0) + RelX(self), QXGetFloat(args, 1) + RelY(self));
}

ACTION(F_ActionMoveStart)
{
    UNUSED_ACTION_PARAMS();
    // The start position is absolute, so the relative flag plays no part here.
    if (self != nullptr) self->SetPosition(self->i_xstart, self->i_ystart);
}

// Jumps to a random free place in the room. Up to 99 places are tried, and when none of them is
// free the instance stays where it is.
ACTION(F_ActionMoveRandom)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr || Run_Room == nullptr) return;
    const int hsnap = QXGetInt32(args, 0);
    const int vsnap = QXGetInt32(args, 1);
    // The sizes are widened to 64 bits so that the sums and differences below cannot overflow an
    // int.
    const int64_t w = Run_Room->m_Width;
    const int64_t h = Run_Room->m_Height;
    int64_t xmin = 0, xmax = w, ymin = 0, ymax = h;
    // With a sprite or mask, the range is narrowed so that the bounding box stays inside the room.
    // In a room 640 wide, an instance at x 100 whose box runs from 84 to 116 gets 16 to 624.
    // Without either, the range is the whole room.
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // The limits come from the stored box, which has to be brought up to date first or they
        // would belong to an earlier position or shape.
        if (self->i_bboxdirty) self->Compute_BoundingBox(true);
        const double x = self->i_x, y = self->i_y;
        xmin = Builtin_RoundDouble(x - self->i_bbox.left);
        xmax = Builtin_RoundDouble(static_cast<double>(w) + x - self->i_bbox.right);
        ymin = Builtin_RoundDouble(y - self->i_bbox.top);
        ymax = Builtin_RoundDouble(static_cast<double>(h) + y - self->i_bbox.bottom);
    }
    // The draw takes an int range; a span beyond it is cut rather than
    // wrapped.
    const auto span = [](int64_t lo, int64_t hi) {
        // The difference is negative when the box is larger than the room. The lower limit is
        // -INT32_MAX because that value, unlike INT32_MIN, can be negated within an int.
        return static_cast<int>(std::clamp<int64_t>(hi - lo, -INT32_MAX, INT32_MAX));
    };
    for (int attempt = 0; attempt < 99; ++attempt) {
        float x = static_cast<float>(xmin + QXRandom(span(xmin, xmax)));
        float y = static_cast<float>(ymin + QXRandom(span(ymin, ymax)));
        // Snapping goes down to a multiple of the step: with a step of 32, x 77 becomes 64. A step
        // of 0 or less leaves the axis unsnapped.
        if (hsnap > 0) x = static_cast<float>(hsnap) * std::floor(x / static_cast<float>(hsnap));
        if (vsnap > 0) y = static_cast<float>(vsnap) * std::floor(y / static_cast<float>(vsnap));
        // The test follows the snapping because the snapped position is the one the instance will
        // take.
        if (Command_IsFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

ACTION(F_ActionSnap)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) Command_Snap(self, QXGetFloat(args, 0), QXGetFloat(args, 1));
}

ACTION(F_ActionWrap)
{
    UNUSED_ACTION_PARAMS();
    const int kind = QXGetInt32(args, 0);
    // Kind 0 sets the first wrap flag, 1 the second and 2 both. Other values set neither.
    if (self != nullptr) Command_Wrap(self, kind == 0 || kind == 2, kind == 1 || kind == 2);
}

ACTION(F_ActionReverseXdir)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_reverse_xdir(self);
}

ACTION(F_ActionReverseYdir)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_reverse_ydir(self);
}

ACTION(F_ActionMoveContact)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) Command_MoveContact(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetBool(args, 2));
}

ACTION(F_ActionBounce)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) Command_Bounce(self, QXGetBool(args, 0), QXGetBool(args, 1));
}

ACTION(F_ActionPath)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_path(self, QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2), QXGetBool(args, 3));
}

ACTION(F_ActionPathEnd)
{
    UNUSED_ACTION_PARAMS();
    CallBuiltin("path_end", self, other, {});
}

ACTION(F_ActionPathPosition)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    float position = QXGetFloat(args, 0) + (Argument_Relative ? self->i_pathposition : 0.0f);
    // The sum is cut to the range 0 to 1 and does not wrap round: 0.8 plus a relative 0.5 gives 1,
    // not 0.3.
    position = std::clamp(position, 0.0f, 1.0f);
    self->SetPathPosition(position);
}

ACTION(F_ActionPathSpeed)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) self->SetPathSpeed(QXGetFloat(args, 0) + (Argument_Relative ? self->i_pathspeed : 0.0f));
}

ACTION(F_ActionLinearStep)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_linear_step(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetBool(args, 3));
}

ACTION(F_ActionPotentialStep)
{
    UNUSED_ACTION_PARAMS();
    // The target is offset as in the linear step, but the last argument is read as an integer and
    // counts as true only above 0, so -1 is false.
    CallBuiltin("mp_potential_step", self, self,
                {Number(QXGetFloat(args, 0) + RelX(self)), Number(QXGetFloat(args, 1) + RelY(self)),
                 Number(QXGetFloat(args, 2)), Number(QXGetInt32(args, 3) > 0 ? 1 : 0)});
}

ACTION(F_ActionSetSprite)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    Command_SetSprite(self, QXGetInt32(args, 0));
    const float scale = QXGetFloat(args, 1);
    // One scale serves both axes. Zero or a negative value leaves the scales alone, so this action
    // cannot mirror the sprite.
    if (scale > 0) {
        self->SetImageScaleX(scale);
        self->SetImageScaleY(scale);
    }
}

// --- Instances ---------------------------------------------------------------

ACTION(F_ActionCreateObject)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_create_object(self, QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
}

ACTION(F_ActionCreateObjectMotion)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_create_object_motion(self, QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                      QXGetFloat(args, 3), QXGetFloat(args, 4));
}

// Creates one of up to four objects. Ids that do not exist are skipped, and an id given twice is
// twice as likely: with 5, 5, 7 and a missing one, object 5 comes up two times in three.
ACTION(F_ActionCreateObjectRandom)
{
    UNUSED_ACTION_PARAMS();
    int objects[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        objects[i] = QXGetInt32(args, i);
        any = any || Object_Exists(objects[i]);
    }
    // At least one id must exist, or the redraw loop below would never end.
    if (!any) return;
    int pick = 0;
    do pick = QXRandom(4);
    while (!Object_Exists(objects[pick]));
    CreateObject(self, objects[pick], QXGetFloat(args, 4), QXGetFloat(args, 5), false, nullptr);
}

ACTION(F_ActionChangeObject)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_change_object(self, QXGetInt32(args, 0), QXGetBool(args, 1));
}

ACTION(F_ActionKillObject)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_kill_object(self);
}

ACTION(F_ActionKillPosition)
{
    UNUSED_ACTION_PARAMS();
    // Works without an instance too, since RelX and RelY then add 0.
    Command_DestroyAt(QXGetFloat(args, 0) + RelX(self), QXGetFloat(args, 1) + RelY(self));
}

// --- Sprites -----------------------------------------------------------------

ACTION(F_ActionSpriteSet)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    Command_SetSprite(self, QXGetInt32(args, 0));
    const float subimage = QXGetFloat(args, 1);
    // This comes after the sprite change so that the given subimage has the last word. A negative
    // one keeps the image index as Command_SetSprite left it.
    if (subimage >= 0) self->i_imageindex = subimage;
    self->i_imagespeed = QXGetFloat(args, 2);
}

// Sets scale, angle and mirroring. Mirror 1 flips x, 2 flips y, 3 flips both, and other values
// flip neither.
ACTION(F_ActionSpriteTransform)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    const float xscale = QXGetFloat(args, 0);
    const float yscale = QXGetFloat(args, 1);
    const int mirror = QXGetInt32(args, 3);
    self->SetImageScaleX(xscale);
    self->SetImageScaleY(yscale);
    self->SetImageAngle(QXGetFloat(args, 2));
    // The sign is taken from the argument and not from the current scale, so running the action
    // again does not flip the image back. A scale of 2 with mirror 1 gives -2 each time.
    if (mirror == 1 || mirror == 3) self->SetImageScaleX(-xscale);
    if (mirror == 2 || mirror == 3) self->SetImageScaleY(-yscale);
}

ACTION(F_ActionSpriteColor)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_imageblend = static_cast<uint32_t>(QXGetInt32(args, 0));
    self->i_imagealpha = QXGetFloat(args, 1);
}

// --- Sounds ------------------------------------------------------------------

ACTION(F_ActionSound)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_sound(QXGetInt32(args, 0), QXGetBool(args, 1));
}

ACTION(F_ActionEndSound)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_end_sound(QXGetInt32(args, 0));
}

ACTION(F_ActionIfSound)
{
    UNUSED_ACTION_PARAMS();
    const int sound = QXGetInt32(args, 0);
    if (g_UseNewAudio)
        Condition(result, Audio_SoundIsPlaying(sound));
    else
        Condition(result, CallBuiltin("sound_isplaying", nullptr, nullptr, {Number(sound)}) > 0.5);
}

// --- Rooms -------------------------------------------------------------------

ACTION(F_ActionAnotherRoom)
{
    UNUSED_ACTION_PARAMS();
    Command_GotoRoom(QXGetInt32(args, 0), 0);
}

ACTION(F_ActionCurrentRoom)
{
    UNUSED_ACTION_PARAMS();
    Command_CurrentRoom(0);
}

ACTION(F_ActionPreviousRoom)
{
    UNUSED_ACTION_PARAMS();
    Command_PreviousRoom(0);
}

ACTION(F_ActionNextRoom)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_next_room();
}

ACTION(F_ActionIfPreviousRoom)
{
    UNUSED_ACTION_PARAMS();
    // The test is against the first room in the room order, so it is false there and true in every
    // other room.
    Condition(result, Current_Room != Room_First());
}

ACTION(F_ActionIfNextRoom)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, Current_Room != Room_Last());
}

// --- Alarms, sleep and timelines ---------------------------------------------

ACTION(F_ActionSetAlarm)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_set_alarm(self, QXGetInt32(args, 0), QXGetInt32(args, 1));
}

// Pauses the game for a time given in milliseconds: 250 becomes 250000 microseconds. The wait
// blocks, so nothing else in this action's thread runs until it ends.
ACTION(F_ActionSleep)
{
    UNUSED_ACTION_PARAMS();
    const double microseconds = std::nearbyint(QXGetReal(args, 0) * 1000.0);
    // The optional redraw finishes a frame before the wait, so the screen shows the present state
    // during it. A new frame is started at once because later drawing expects one to be open.
    if (QXGetBool(args, 1)) {
        Draw_Room();
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    // No wait for a negative or unreadable time; an enormous one is cut to
    // what the clock can count.
    if (microseconds > 0) Timing_Sleep(static_cast<int64_t>(std::min(microseconds, 9.0e18)));
}

// Sets timeline and position and starts it running. Its speed and loop settings keep their values,
// and the relative flag is not used.
ACTION(F_ActionSetTimeline)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_timelineindex = QXGetInt32(args, 0);
    self->i_timelineposition = QXGetFloat(args, 1);
    self->i_timelinerunning = 1;
}

ACTION(F_ActionSetTimelinePosition)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_timelineposition = QXGetFloat(args, 0) + (Argument_Relative ? self->i_timelineposition : 0.0f);
}

ACTION(F_ActionSetTimelineSpeed)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_timelinespeed = QXGetFloat(args, 0) + (Argument_Relative ? self->i_timelinespeed : 0.0f);
}

ACTION(F_ActionTimelineSet)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_timelineindex = QXGetInt32(args, 0);
    self->i_timelineposition = QXGetFloat(args, 1);
    // The two options are read in opposite senses: 0 in the third argument means running, while 1
    // in the fourth means looping. Arguments 0 and 1 therefore give a running, looping timeline.
    self->i_timelinerunning = QXGetInt32(args, 2) == 0;
    self->i_timelineloop = QXGetInt32(args, 3) == 1;
}

ACTION(F_ActionTimelineStart)
{
    UNUSED_ACTION_PARAMS();
    // The position is not touched, so a paused timeline goes on from where it was and a stopped
    // one begins at 0.
    if (self != nullptr) self->i_timelinerunning = 1;
}

ACTION(F_ActionTimelinePause)
{
    UNUSED_ACTION_PARAMS();
    if (self != nullptr) self->i_timelinerunning = 0;
}

// Unlike the pause action, this also sets the position back to 0.
ACTION(F_ActionTimelineStop)
{
    UNUSED_ACTION_PARAMS();
    if (self == nullptr) return;
    self->i_timelineposition = 0;
    self->i_timelinerunning = 0;
}

// --- Messages and game control -----------------------------------------------

// The message is shown in the runner's own message window with one "OK".
ACTION(F_ActionMessage)
{
    UNUSED_ACTION_PARAMS();
    // The raw argument is converted here and not fetched as a string, so numbers can be shown as
    // well.
    Text text = TextForm(&args[0], true);
    Message_ShowMessage(text.get(), "", "OK", "");
    // Input is cleared after the window has closed, so that the press that closed it does not
    // carry over into the game.
    IO_Clear();
}

ACTION(F_ActionShowInfo)
{
    UNUSED_ACTION_PARAMS();
    IO_Clear();
}

// Plays a movie and reports an error when that fails. The second argument is not read. Input is
// cleared in both cases.
ACTION(F_ActionShowVideo)
{
    UNUSED_ACTION_PARAMS();
    if (!Splash_Show_Movie(QXGetString(args, 0), QXGetBool(args, 2)))
        Error_Show_Action("Video file not found (or name too long).", false);
    IO_Clear();
}

ACTION(F_ActionEndGame)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_end_game();
}

ACTION(F_ActionRestartGame)
{
    UNUSED_ACTION_PARAMS();
    QXZVL_action_restart_game();
}

ACTION(F_ActionSaveGame)
{
    UNUSED_ACTION_PARAMS();
    // The name is wrapped in a new string value that CallBuiltin releases. The numeric answer of
    // the built-in is dropped.
    CallBuiltin("game_save", self, other, {String(QXGetString(args, 0))});
}

ACTION(F_ActionLoadGame)
{
    UNUSED_ACTION_PARAMS();
    CallBuiltin("game_load", self, other, {String(QXGetString(args, 0))});
}

// --- Resource replacement ----------------------------------------------------

constexpr const char* kNoResource = "Trying to replace non-existing resource.";
constexpr const char* kNoFile = "File does not exist.";

// Loads a new image from a file into an existing sprite. The resource is checked before the file,
// so when both are missing the message is about the resource.
ACTION(F_ActionReplaceSprite)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 0);
    const char* file = QXGetString(args, 1);
    // The null result covers both an id that does not exist and one without data, so a single test
    // below handles them.
    CSprite* sprite = Sprite_Exists(id) ? Sprite_Data(id) : nullptr;
    if (sprite == nullptr) {
        Error_Show_Action(kNoResource, false);
        return;
    }
    if (file == nullptr || !FileExists(file)) {
        Error_Show_Action(kNoFile, false);
        return;
    }
    // All settings other than the file and the third argument come from the old sprite, so the
    // origin, precision, transparency, smoothing and preload choices survive the replacement.
    Sprite_Replace(id, file, QXGetInt32(args, 2), sprite->m_precise, sprite->m_transparent, sprite->m_smooth,
                   sprite->m_preload, sprite->m_xorigin, sprite->m_yorigin);
}

// The sound table keeps its kind and preload flag behind sound_replace.
ACTION(F_ActionReplaceSound)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 0);
    const char* file = QXGetString(args, 1);
    // The id is checked here for the new audio engine only. For the old layer it is passed on to
    // sound_replace unchecked.
    if (g_UseNewAudio && !Audio_Exists(id)) {
        Error_Show_Action(kNoResource, false);
        return;
    }
    if (file == nullptr || !FileExists(file)) {
        Error_Show_Action(kNoFile, false);
        return;
    }
    CallBuiltin("sound_replace", nullptr, nullptr, {Number(id), String(file), Number(0), Number(1)});
}

ACTION(F_ActionReplaceBackground)
{
    UNUSED_ACTION_PARAMS();
    const int id = QXGetInt32(args, 0);
    const char* file = QXGetString(args, 1);
    CBackground* background = Background_Exists(id) ? Background_Data(id) : nullptr;
    if (background == nullptr) {
        Error_Show_Action(kNoResource, false);
        return;
    }
    if (file == nullptr || !FileExists(file)) {
        Error_Show_Action(kNoFile, false);
        return;
    }
    // As with sprites, the transparency, smoothing and preload settings are carried over from the
    // background being replaced.
    Background_Replace(id, file, background->GetTransparent(), background->Smooth(), background->GetPreload());
}

// --- Questions ----------------------------------------------------------------

bool PlaceTest(CInstance* self, RValue* args)
{
    // False without an instance. Callers that negate the answer must therefore test self first.
    if (self == nullptr) return false;
    const float x = QXGetFloat(args, 0) + RelX(self);
    const float y = QXGetFloat(args, 1) + RelY(self);
    // The third argument chooses the test: nonzero asks whether the place is empty, 0 whether it
    // is free.
    return QXGetInt32(args, 2) != 0 ? Command_IsEmpty(self, x, y) : Command_IsFree(self, x, y);
}

ACTION(F_ActionIfEmpty)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, PlaceTest(self, args));
}

ACTION(F_ActionIfCollision)
{
    UNUSED_ACTION_PARAMS();
    // The null test is needed because PlaceTest answers false without an instance, and its
    // negation would report a collision.
    Condition(result, self != nullptr && !PlaceTest(self, args));
}

// Hands the argument back as it is, without turning it into a boolean. The old result is released
// first so that a string or array held there does not leak.
ACTION(F_ActionIf)
{
    UNUSED_ACTION_PARAMS();
    FREE_RValue(&result);
    COPY_RValue(&result, &args[0]);
}

ACTION(F_ActionIfNumber)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, QXZVL_action_if_number(QXGetInt32(args, 0), QXGetReal(args, 1), QXGetInt32(args, 2)));
}

ACTION(F_ActionIfObject)
{
    UNUSED_ACTION_PARAMS();
    Condition(result, self != nullptr && Command_IsMeeting(self, QXGetInt32(args, 0), QXGetFloat(args, 1) + RelX(self),
                                                             QXGetFloat(args, 2) + RelY(self)));
}

// The question goes through the same modal yes/no dialog as show_question.
ACTION(F_ActionIfQuestion)
{
    UNUSED_ACTION_PARAMS();
    Text text = TextForm(&args[0], true);
    Condition(result, InputQuery_Question("", text.get()) != 0);
    IO_Clear();
}

ACTION(F_ActionIfDice)
{
    UNUSED_ACTION_PARAMS();
    const double sides = QXGetReal(args, 0);
    // Written as a negation so that a value that is not a number also lands here. One side or
    // fewer makes the answer true without using up a random value.
    if (!(sides > 1)) {
        Condition(result, true);
        return;
    }
    // The draw takes an int: a larger range is cut to the largest.
    const double range = std::min(std::nearbyint(sides * 1000.0), static_cast<double>(INT32_MAX));
    // The range is the number of sides in thousandths, so fractional sides work. Six sides give
    // 6000, and a draw below 1001 comes up about one time in six; 2.5 sides give 2500, or about
    // two times in five.
    Condition(result, QXRandom(static_cast<int>(range)) < 1001);
}

ACTION(F_ActionIfMouse)
{
    UNUSED_ACTION_PARAMS();
    const int button = QXGetInt32(args, 0);
    // Buttons 1 to 3 count as pressed while held and also in the moment of release. Every other
    // number asks whether no button is current.
    if (button >= 1 && button <= 3)
        Condition(result, IO_Button_Down(button, 0) || IO_Button_Released(button, 0));
    else
        Condition(result, IO_Button_Current_Get(0) == 0);
}

// True when v lies within 0.001 of the nearest multiple of snap. With a snap of 32, 64.0004 is
// aligned and 70 is not, being 6 away from 64. A snap of 0 or less, or one that is not a number,
// counts as aligned.
bool Aligned(double v, double snap)
{
    return !(snap > 0) || std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001;
}

ACTION(F_ActionIfAligned)
{
    UNUSED_ACTION_PARAMS();
    // Without an instance the answer is set to false explicitly, so that the result does not keep
    // an earlier value.
    if (self == nullptr) return Condition(result, false);
    Condition(result, Aligned(self->i_x, QXGetReal(args, 0)) && Aligned(self->i_y, QXGetReal(args, 1)));
}

ACTION(F_ActionIfVariable)
{
    UNUSED_ACTION_PARAMS();
    // The first two arguments are passed on raw so that strings can be compared as well as
    // numbers.
    Condition(result, QXZVL_action_if_variable(args[0], args[1], QXGetInt32(args, 2)));
}

// --- Scripts -----------------------------------------------------------------

ACTION(F_ActionExecuteScript)
{
    UNUSED_ACTION_PARAMS();
    constexpr int kCount = 5;
    RValue local[kCount];
    // Arguments 1 to 5 follow the script id in argument 0, which is why the table registers six.
    // The script works on these copies, and they are released at the end.
    for (int i = 0; i < kCount; ++i) COPY_RValue(&local[i], &args[i + 1]);
    RValue scratch = Number(0);
    // The return value starts as undefined, which is what the caller gets when the script sets
    // nothing.
    SET_Undefined(&scratch);
    // The count is global and belongs to the code that called this action, so it must be put back
    // after the script has run.
    const int savedCount = g_ArgumentCount;
    g_ArgumentCount = kCount;
    // Cleared beforehand so that an error left over from earlier code is not reported as this
    // script's.
    Code_Error_Occured = false;
    // The array refers to the local copies, so they must not be released until the script has
    // returned.
    DynamicArrayOfRValue passed{kCount, local};
    Script_Perform(QXGetInt32(args, 0), self, other, kCount, &scratch, &passed);
    g_ArgumentCount = savedCount;
    if (Code_Error_Occured && Code_Error_String != nullptr && Code_Error_String->get() != nullptr)
        Error_Show_Action(Code_Error_String->get(), false);
    // The order matters: the old result is released, the script's value is copied over, and only
    // then is the scratch value let go.
    FREE_RValue(&result);
    COPY_RValue(&result, &scratch);
    FREE_RValue(&scratch);
    for (RValue& v : local) FREE_RValue(&v);
}

// Runs the parent object's version of the current event for the same self and other.
ACTION(F_ActionInherited)
{
    UNUSED_ACTION_PARAMS();
    if (!Object_Exists(Current_Object)) return;
    // The parent is that of Current_Object and not of the instance's own object. Those can differ
    // when the running event code was itself inherited, and using the instance's object could then
    // call the same event again.
    const int parent = Object_Data(Current_Object)->m_parentIndex;
    if (Object_Exists(parent)) Perform_Event_Object(self, other, parent, Current_Event_Type, Current_Event_Number);
}

// One row of the registration table. The routines do not check how many arguments they were given,
// so argCount must cover the highest index the routine reads.
struct ActionEntry {
    const char* name;
    TRoutine routine;
    int argCount;
};

}  // namespace

namespace Function_Action {
// State for the particle actions. The code here only gives it its starting values: -1 for the
// system and 0 for each type and emitter slot.
int part_syst = -1;
int part_type[kSlots] = {};
int part_emit[kSlots] = {};
}  // namespace Function_Action

// Registers the actions as built-in functions, then has the drawing actions register theirs. The
// routines above call other built-ins by name when they run, so those need not be registered
// before this.
void InitActionFunctions()
{
    // Repeats the initial values so that a second call does not keep particle ids from before.
    Function_Action::part_syst = -1;
    std::fill(std::begin(Function_Action::part_type), std::end(Function_Action::part_type), 0);
    std::fill(std::begin(Function_Action::part_emit), std::end(Function_Action::part_emit), 0);

    const ActionEntry kActions[] = {
            {"action_path_old", F_ActionUnknown, 3},
            {"action_set_sprite", F_ActionSetSprite, 2},
            {"action_draw_font", F_ActionUnknown, 1},
            {"action_draw_font_old", F_ActionUnknown, 6},
            {"action_fill_color", F_ActionUnknown, 1},
            {"action_fill_colour", F_ActionUnknown, 1},
            {"action_line_color", F_ActionUnknown, 1},
            {"action_line_colour", F_ActionUnknown, 1},
            {"action_highscore", F_ActionUnknown, 0},
            {"action_set_relative", F_ActionSetRelative, 1},
            {"action_move", F_ActionMove, 2},
            {"action_set_motion", F_ActionSetMotion, 2},
            {"action_set_hspeed", F_ActionSetHspeed, 1},
            {"action_set_vspeed", F_ActionSetVspeed, 1},
            {"action_set_gravity", F_ActionSetGravity, 2},
            {"action_set_friction", F_ActionSetFriction, 1},
            {"action_move_point", F_ActionMovePoint, 3},
            {"action_move_to", F_ActionMoveTo, 2},
            {"action_move_start", F_ActionMoveStart, 0},
            {"action_move_random", F_ActionMoveRandom, 2},
            {"action_snap", F_ActionSnap, 2},
            {"action_wrap", F_ActionWrap, 1},
            {"action_reverse_xdir", F_ActionReverseXdir, 0},
            {"action_reverse_ydir", F_ActionReverseYdir, 0},
            {"action_move_contact", F_ActionMoveContact, 3},
            {"action_bounce", F_ActionBounce, 2},
            {"action_path", F_ActionPath, 4},
            {"action_path_end", F_ActionPathEnd, 0},
            {"action_path_position", F_ActionPathPosition, 1},
            {"action_path_speed", F_ActionPathSpeed, 1},
            {"action_linear_step", F_ActionLinearStep, 4},
            {"action_potential_step", F_ActionPotentialStep, 4},
            {"action_kill_object", F_ActionKillObject, 0},
            {"action_create_object", F_ActionCreateObject, 3},
            {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
            {"action_create_object_random", F_ActionCreateObjectRandom, 6},
            {"action_change_object", F_ActionChangeObject, 2},
            {"action_kill_position", F_ActionKillPosition, 2},
            {"action_sprite_set", F_ActionSpriteSet, 3},
            {"action_sprite_transform", F_ActionSpriteTransform, 4},
            {"action_sprite_color", F_ActionSpriteColor, 2},
            {"action_sprite_colour", F_ActionSpriteColor, 2},
            {"action_sound", F_ActionSound, 2},
            {"action_end_sound", F_ActionEndSound, 1},
            {"action_if_sound", F_ActionIfSound, 1},
            {"action_another_room", F_ActionAnotherRoom, 1},
            {"action_current_room", F_ActionCurrentRoom, 0},
            {"action_previous_room", F_ActionPreviousRoom, 0},
            {"action_next_room", F_ActionNextRoom, 0},
            {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
            {"action_if_next_room", F_ActionIfNextRoom, 0},
            {"action_set_alarm", F_ActionSetAlarm, 2},
            {"action_sleep", F_ActionSleep, 2},
            {"action_set_timeline", F_ActionSetTimeline, 2},
            {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
            {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
            {"action_timeline_set", F_ActionTimelineSet, 4},
            {"action_timeline_start", F_ActionTimelineStart, 0},
            {"action_timeline_pause", F_ActionTimelinePause, 0},
            {"action_timeline_stop", F_ActionTimelineStop, 0},
            {"action_message", F_ActionMessage, 1},
            {"action_show_info", F_ActionShowInfo, 0},
            {"action_show_video", F_ActionShowVideo, 3},
            {"action_end_game", F_ActionEndGame, 0},
            {"action_restart_game", F_ActionRestartGame, 0},
            {"action_save_game", F_ActionSaveGame, 1},
            {"action_load_game", F_ActionLoadGame, 1},
            {"action_replace_sprite", F_ActionReplaceSprite, 3},
            {"action_replace_sound", F_ActionReplaceSound, 2},
            {"action_replace_background", F_ActionReplaceBackground, 2},
            {"action_if_empty", F_ActionIfEmpty, 3},
            {"action_if_collision", F_ActionIfCollision, 3},
            {"action_if", F_ActionIf, 1},
            {"action_if_number", F_ActionIfNumber, 3},
            {"action_if_object", F_ActionIfObject, 3},
            {"action_if_question", F_ActionIfQuestion, 1},
            {"action_if_dice", F_ActionIfDice, 1},
            {"action_if_mouse", F_ActionIfMouse, 1},
            {"action_if_aligned", F_ActionIfAligned, 2},
            {"action_execute_script", F_ActionExecuteScript, 6},
            {"action_inherited", F_ActionInherited, 0},
            {"action_if_variable", F_ActionIfVariable, 3},
    };
    // The table is local and disappears on return, but the names are string literals and stay
    // valid. The color and colour spellings are separate rows that share one routine.
    for (const ActionEntry& e : kActions) Function_Add(e.name, e.routine, e.argCount, false);
    InitActionDrawFunctions();
}
