// The movement, placement and motion built-ins: they read their arguments
// and hand off to the instance commands and the motion setters.
#include "world/builtins_motion.h"

#include <cmath>

#include "code/builtin_accessor.h"
#include "draw/sprite.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/random.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/instance_commands.h"

namespace {

// F_PlaceMeeting compares its translated target with this value and answers false on a match,
// without running a collision test.
constexpr int kNoone = -4;

// -1 and -2 name the calling and the other instance when they exist.
int TranslateSelfOther(int target, CInstance* self, CInstance* other)
{
    // With no instance to translate to, the number goes on unchanged, so -1 without a caller still
    // reaches the collision test as -1.
    if (target == -1 && self != nullptr) return self->i_id;
    if (target == -2 && other != nullptr) return other->i_id;
    return target;
}

// A value rounded to the nearest whole number, kept in int range for the
// random draw.
int RoundedInt(float v)
{
    // The comparisons are written negated so that NaN, which fails every ordered comparison, is
    // caught here and becomes -2000000000 instead of reaching the cast. Both limits lie inside the
    // 32-bit int range, because casting an out-of-range float to int is undefined.
    if (!(v > -2.0e9f)) return -2000000000;
    if (!(v < 2.0e9f)) return 2000000000;
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// Draws up to 100 random positions and takes the first that Command_IsFree accepts. If none is
// accepted the instance stays where it was, and the script gets no sign of it.
void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self == nullptr || Run_Room == nullptr) return;
    const int hsnap = QXGetInt32(args, 0);
    const int vsnap = QXGetInt32(args, 1);
    int xmin = 0, ymin = 0;
    int xmax = Run_Room->m_Width, ymax = Run_Room->m_Height;
    // Without a sprite or a mask there is no box to measure, so the origin may be drawn from the
    // full room size set above.
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // The whole box stays inside the room.
        if (self->i_bboxdirty) self->Compute_BoundingBox(true);
        const CInstanceBox& box = self->i_bbox;
        // The limits are for the origin, not for the box edges. With x 100, a box from 92 to 108
        // and a room 640 wide, xmin is 100 - 92 = 8 and xmax is 640 + 100 - 108 = 632. The box
        // must be up to date first, since a stale one would give wrong offsets.
        xmin = RoundedInt(self->i_x - static_cast<float>(box.left));
        xmax = RoundedInt(static_cast<float>(Run_Room->m_Width) + self->i_x - static_cast<float>(box.right));
        ymin = RoundedInt(self->i_y - static_cast<float>(box.top));
        ymax = RoundedInt(static_cast<float>(Run_Room->m_Height) + self->i_y - static_cast<float>(box.bottom));
    }
    for (int tries = 0; tries < 100; ++tries) {
        float x = static_cast<float>(xmin + QXRandom(xmax - xmin));
        float y = static_cast<float>(ymin + QXRandom(ymax - ymin));
        // Snapping goes down to the grid line at or below the draw: 100 with a snap of 32 gives
        // floor(3.125) = 3, so 96. A snap of zero or less leaves the coordinate as drawn and
        // avoids a division by zero.
        if (hsnap > 0) x = static_cast<float>(hsnap) * std::trunc(std::floor(x / static_cast<float>(hsnap)));
        if (vsnap > 0) y = static_cast<float>(vsnap) * std::trunc(std::floor(y / static_cast<float>(vsnap)));
        // The test comes after snapping, so the position checked is exactly the one that is set.
        if (Command_IsFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, QXZVL_place_free(self, QXGetFloat(args, 0), QXGetFloat(args, 1)));
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Command_IsEmpty(self, QXGetFloat(args, 0), QXGetFloat(args, 1)));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    const float y = QXGetFloat(args, 1);
    // The translation has to come before the comparison with kNoone and the collision test, which
    // both work on the final target.
    const int target = TranslateSelfOther(QXGetInt32(args, 2), self, other);
    Builtin_SetBool(&result, target != kNoone && Command_IsMeeting(self, target, x, y));
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const double hsnap = QXGetReal(args, 0);
    const double vsnap = QXGetReal(args, 1);
    bool snapped = self != nullptr;
    // Compares x with its nearest multiple of the snap, within 0.001 to absorb float error. With a
    // snap of 16, x 48.0005 is 0.0005 away from 48 and counts as snapped, while x 40 is 8 away
    // from 32 and does not. A snap of zero or less leaves this axis unchecked.
    if (snapped && hsnap > 0.0 && std::fabs(self->i_x - std::nearbyint(self->i_x / hsnap) * hsnap) >= 0.001)
        snapped = false;
    if (snapped && vsnap > 0.0 && std::fabs(self->i_y - std::nearbyint(self->i_y / vsnap) * vsnap) >= 0.001)
        snapped = false;
    Builtin_SetBool(&result, snapped);
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    QXZVL_move_snap(self, QXGetFloat(args, 0), QXGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_MoveTowards(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2));
}

void F_MoveContact(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self == nullptr) return;
    const float direction = QXGetFloat(args, 0);
    // The current position picks the action: a free instance travels along the direction until
    // contact, one already overlapping is moved out along it. The -1.0f stands where the other
    // variants pass the script's distance, and false is what the solid variants pass.
    if (Command_IsFree(self, self->i_x, self->i_y))
        Command_MoveContact(self, direction, -1.0f, false);
    else
        Command_MoveOutside(self, direction, -1.0f, false);
}

void F_MoveContactSolid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_MoveContact(self, QXGetFloat(args, 0), QXGetFloat(args, 1), false);
}

void F_MoveContactAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_MoveContact(self, QXGetFloat(args, 0), QXGetFloat(args, 1), true);
}

void F_MoveOutsideSolid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_MoveOutside(self, QXGetFloat(args, 0), QXGetFloat(args, 1), false);
}

void F_MoveOutsideAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_MoveOutside(self, QXGetFloat(args, 0), QXGetFloat(args, 1), true);
}

void F_MoveBounceSolid(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_Bounce(self, QXGetBool(args, 0), false);
}

void F_MoveBounceAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_Bounce(self, QXGetBool(args, 0), true);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self == nullptr || Run_Room == nullptr) return;
    const bool horizontal = QXGetBool(args, 0);
    const bool vertical = QXGetBool(args, 1);
    const float margin = QXGetFloat(args, 2);
    const float width = static_cast<float>(Run_Room->m_Width);
    const float height = static_cast<float>(Run_Room->m_Height);
    // Unlike the wrap action, the direction of motion plays no part here.
    if (horizontal) {
        // One wrap shifts by the width plus both margins. In a room 640 wide with margin 16, x -20
        // becomes -20 + 32 + 640 = 652, still below 656, so the next test does not send it back.
        if (self->i_x < -margin) self->SetPosition(self->i_x + 2.0f * margin + width, self->i_y);
        if (self->i_x > width + margin) self->SetPosition(self->i_x - 2.0f * margin - width, self->i_y);
    }
    if (vertical) {
        // The vertical part reads i_x again, so an instance leaving through a corner keeps the
        // horizontal shift made just above.
        if (self->i_y < -margin) self->SetPosition(self->i_x, self->i_y + 2.0f * margin + height);
        if (self->i_y > height + margin) self->SetPosition(self->i_x, self->i_y - 2.0f * margin - height);
    }
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    QXZVL_motion_set(self, QXGetFloat(args, 0), QXGetFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self == nullptr) return;
    self->AddTo_Speed(QXGetFloat(args, 0), QXGetFloat(args, 1));
}

bool QXZVL_place_free(CInstance* self, float x, float y) { return Command_IsFree(self, x, y); }

void QXZVL_move_snap(CInstance* self, float hsnap, float vsnap) { Command_Snap(self, hsnap, vsnap); }

void QXZVL_motion_set(CInstance* self, float direction, float speed)
{
    // The null check sits here rather than in F_MotionSet, so script calls and direct calls from
    // compiled game code are both covered by it.
    if (self == nullptr) return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}
