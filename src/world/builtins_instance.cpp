/*
 * Answers script queries about instances (what lies at a point or in a shape, how many there are,
 * how far away they are) and switches instances off and on. The built-ins read their arguments
 * through the QXGet accessors, hand them to a Command_ function or walk a WithObjIterator, and
 * write an id, number or truth value into result. A switch sets the instance's flag and appends
 * the instance to g_InstanceActivateDeactive; the room lists themselves are not touched here. The
 * region built-ins must call SetRegion first, because the per-instance helpers test against the
 * shared g_instanceRegion.
 */
#include "world/builtins_instance.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "code/builtin_accessor.h"
#include "draw/sprite.h"
#include "room/builtins_room_vars.h"
#include "room/room.h"
#include "value/array.h"
#include "value/array_class.h"
#include "value/conversion.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/instance_collision.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

constexpr int kNoone = -4;
constexpr int kAll = -3;
constexpr int kOther = -2;
constexpr int kSelf = -1;
// Object indexes end at kMaxObjectIndex, so a target from here up is an instance id and a lower
// non-negative one an object index.
constexpr int kFirstInstanceId = kMaxObjectIndex + 1;
// Stands for "no distance" and is also the largest value distance_to_object can answer.
constexpr double kFarAway = 1000000.0;

// Null counts as not live, so self, other and iterator results can be passed unchecked.
bool Live(const CInstance* instance)
{
    return instance != nullptr && !instance->i_marked && !instance->i_deactivated;
}

// The instance's object is the object or descends from it.
bool OfObject(const CInstance* instance, int object)
{
    // The direct comparison comes first and also works for an instance whose i_object is null.
    if (instance->i_objindex == object) return true;
    return instance->i_object != nullptr && instance->i_object->IsDecendentOf(object);
}

// The box is recomputed only when its dirty flag is set. The reference points into the instance,
// so a later recomputation shows through it.
const CInstanceBox& Box(CInstance* instance)
{
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    return instance->i_bbox;
}

// Tells RegionActivate whether the instance has a box worth testing or only a position.
bool HasSpriteOrMask(const CInstance* instance)
{
    return Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex);
}

// An instance answer: the id, or noone.
void SetInstance(RValue& result, const CInstance* instance)
{
    Builtin_SetReal(&result, instance != nullptr ? instance->i_id : kNoone);
}

// The same, as an object reference (null when none) when the game runs
// the object collector.
void SetInstanceOrReference(RValue& result, CInstance* instance)
{
    if (!g_fJSGarbageCollection) {
        SetInstance(result, instance);
        return;
    }
    // What result held is released before its fields are overwritten by hand.
    FREE_RValue(&result);
    result.v64 = 0;
    result.flags = 0;
    if (instance == nullptr) {
        result.kind = VALUE_NULL;
        return;
    }
    result.kind = VALUE_OBJECT;
    result.pObj = instance;
}

// ---------------------------------------------------------------------------
// Activation

// The region of the region built-ins; touching counts as inside.
struct Region {
    bool inside = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    // Strict comparisons on all four sides: with a right edge of 100, a box starting at 100 is not
    // outside but one starting at 101 is. A partial overlap is therefore not outside either.
    bool Outside(const CInstanceBox& b) const
    {
        return static_cast<float>(b.bottom) < top || static_cast<float>(b.top) > bottom ||
               static_cast<float>(b.right) < left || static_cast<float>(b.left) > right;
    }
    // The rule of both region built-ins: outside when inside is false, not
    // outside when inside is true.
    bool Selects(const CInstanceBox& b) const { return Outside(b) != inside; }
};

// Shared by the region built-ins and overwritten whole by each SetRegion, so it holds the region
// of the latest call only.
Region g_instanceRegion;

// Reads five arguments from index first on: left, top, width, height and the inside flag.
void SetRegion(RValue* args, int first)
{
    g_instanceRegion.left = QXGetFloat(args, first);
    g_instanceRegion.top = QXGetFloat(args, first + 1);
    // Sizes become edges here: left 10 with width 20 gives right 30. It relies on left having been
    // stored already.
    g_instanceRegion.right = g_instanceRegion.left + QXGetFloat(args, first + 2);
    g_instanceRegion.bottom = g_instanceRegion.top + QXGetFloat(args, first + 3);
    g_instanceRegion.inside = QXGetBool(args, first + 4);
}

// Appends without looking for an earlier entry, so an instance switched off and on again is queued
// twice. The entry is just the pointer; the direction of the switch can be read only from the
// instance's flag.
void QueueActivation(CInstance* instance)
{
    const int32_t n = g_InstanceActivateDeactive.Count();
    g_InstanceActivateDeactive.setLength(n + 1);
    g_InstanceActivateDeactive[n] = instance;
}

// The instances of the current room that are neither marked nor
// deactivated (active) or that are deactivated and not marked; the
// room's active list first, then its deactivated list. The list is taken
// whole before the caller changes any flag.
std::vector<CInstance*> RoomInstances(bool deactivated)
{
    std::vector<CInstance*> list;
    if (Run_Room == nullptr) return list;
    // Both lists are walked because the flag changes at once while the instance stays on its old
    // list: one just deactivated can still be on the active list.
    for (const CInstanceList* l : {&Run_Room->m_Active, &Run_Room->m_Deactive}) {
        for (CInstance* instance = l->m_pFirst; instance != nullptr; instance = instance->i_next)
            if (!instance->i_marked && (instance->i_deactivated != 0) == deactivated) list.push_back(instance);
    }
    return list;
}

// The numbers of an array's first row; anything but an array is empty.
// Nothing runs game code while a set is in use, so a copy of the numbers
// answers exactly as the array would.
class CObjectSet {
public:
    explicit CObjectSet(const RValue& value)
    {
        // Each early return leaves the set empty, and an empty set matches no instance.
        if (KIND_RValue(&value) != VALUE_ARRAY || value.pRefArray == nullptr) return;
        const RefDynamicArrayOfRValue* array = value.pRefArray;
        if (array->rowCount < 1 || array->rows == nullptr) return;
        const ArrayRow& row = array->rows[0];
        for (int32_t i = 0; i < row.length && row.cells != nullptr; ++i)
            m_members.push_back(Builtin_Number(&row.cells[i]));
    }

    // A member may be an object index, an instance id or the index of an ancestor object; one hit
    // is enough.
    bool Matches(const CInstance* instance) const
    {
        for (double member : m_members) {
            if (member == instance->i_objindex || member == instance->i_id) return true;
            // The equality tests above use the number as given, the ancestor test its truncated
            // form: 5.5 equals no index or id but can still match through ancestor object 5.
            const int object = TruncToInt32(member);
            if (instance->i_object != nullptr && Object_Exists(object) && instance->i_object->IsDecendentOf(object))
                return true;
        }
        return false;
    }

private:
    std::vector<double> m_members;
};

// The flags are tested before the box, so no box is recomputed for an instance that cannot change.
void RegionDeactivate(CInstance* instance)
{
    if (instance->i_marked || instance->i_deactivated) return;
    if (g_instanceRegion.Selects(Box(instance))) Instance_Deactivate(instance);
}

void RegionActivate(CInstance* instance)
{
    CInstanceBox box;
    if (HasSpriteOrMask(instance)) {
        box = Box(instance);
    } else {
        // Without a sprite or mask the instance is tested as a single point at its truncated
        // position: (12.9, 7.2) becomes the box 12, 7, 12, 7.
        const int32_t x = TruncToInt32(instance->i_x), y = TruncToInt32(instance->i_y);
        box = CInstanceBox{x, y, x, y};
    }
    if (g_instanceRegion.Selects(box) && !instance->i_marked && instance->i_deactivated) Instance_Activate(instance);
}

// notme: the calling instance never stays deactivated by its own call.
void KeepSelf(CInstance* self, bool notme)
{
    // Acts only when self really is deactivated, so a self the region left alone gets no extra
    // queue entry.
    if (self != nullptr && notme && !self->i_marked && self->i_deactivated) Instance_Activate(self);
}

// ---------------------------------------------------------------------------
// Distances

// The gap between two instances' boxes; far away for no instance, the
// same instance, or one that takes part in nothing.
double FindDist(CInstance* a, CInstance* b)
{
    // Only a may be null; b is used unchecked, and F_DistanceToObject passes its tested self
    // there.
    if (a == nullptr || a == b || !Live(a)) return kFarAway;
    const CInstanceBox& ba = Box(a);
    const CInstanceBox& bb = Box(b);
    // Integer boxes: the gaps are whole numbers. 64-bit so that far-apart
    // edges cannot overflow.
    int64_t dx = 0, dy = 0;
    // Overlapping or touching spans leave the gap at 0. With a's right edge at 10 and b's left
    // edge at 15, dx is -5; the sign vanishes when it is squared.
    if (static_cast<int64_t>(ba.right) - bb.left < 0)
        dx = static_cast<int64_t>(ba.right) - bb.left;
    else if (static_cast<int64_t>(ba.left) - bb.right > 0)
        dx = static_cast<int64_t>(ba.left) - bb.right;
    if (static_cast<int64_t>(ba.bottom) - bb.top < 0)
        dy = static_cast<int64_t>(ba.bottom) - bb.top;
    else if (static_cast<int64_t>(ba.top) - bb.bottom > 0)
        dy = static_cast<int64_t>(ba.top) - bb.bottom;
    // From here the sum is float32: gaps of -30 and 40 give the square root of 2500, which is 50.
    const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    return std::sqrt(fx * fx + fy * fy);
}

// -1 and -2 stand for the calling and the other instance, when they
// exist; every other target passes unchanged.
int OwnTarget(int target, const CInstance* self, const CInstance* other)
{
    // The id replaces the special value so that later code sees an ordinary instance target. With
    // a null self, -1 is passed on as it is.
    if (target == kSelf && self != nullptr) return self->i_id;
    if (target == kOther && other != nullptr) return other->i_id;
    return target;
}

// The fast point search of position_meeting: whole pixels, the tree.
struct PointSearch {
    int target;
    int x;
    int y;
    bool found;
};

// Answers true for each candidate that does not count, so the search goes on, and false at the
// first hit, as one is enough.
bool PointVisitor(CInstance* instance, void* context)
{
    auto* search = static_cast<PointSearch*>(context);
    if (!Live(instance)) return true;
    // An id must match exactly, kAll accepts every object, and other targets match by object or
    // ancestor. These cheap filters run before the shape test.
    if (search->target >= kFirstInstanceId) {
        if (instance->i_id != search->target) return true;
    } else if (search->target != kAll && !OfObject(instance, search->target)) {
        return true;
    }
    if (!Collision_Point(instance, static_cast<float>(search->x), static_cast<float>(search->y), true)) return true;
    search->found = true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------

void Instance_Deactivate(CInstance* instance)
{
    // No check is made here for marked or already deactivated instances; callers filter them, and
    // a repeated call would queue the instance again.
    QueueActivation(instance);
    instance->SetDeactivated(true);
}

void Instance_Activate(CInstance* instance)
{
    // An instance that is already active is queued as well, which makes
    // QXZVL_instance_waiting_for_activation count it.
    QueueActivation(instance);
    instance->SetDeactivated(false);
}

bool QXZVL_instance_exists(CInstance* self, CInstance* other, int target)
{
    // The iterator's results are filtered, since marked or deactivated instances must not count as
    // existing.
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next())
        if (Live(*it)) return true;
    return false;
}

int QXZVL_instance_number(CInstance* self, CInstance* other, int target)
{
    // Self and other are answered from the instance at hand, giving 1 or 0; a null one gives 0.
    if (target == kSelf) return Live(self) ? 1 : 0;
    if (target == kOther) return Live(other) ? 1 : 0;
    return Command_InstanceNumber(target);
}

bool QXZVL_instance_waiting_for_activation(int object)
{
    for (int32_t i = 0; i < g_InstanceActivateDeactive.Count(); ++i) {
        const CInstance* instance = g_InstanceActivateDeactive[i];
        // The queue holds deactivated instances too, so the flag is what tells an activation from
        // a deactivation.
        if (instance != nullptr && !instance->i_marked && !instance->i_deactivated && OfObject(instance, object))
            return true;
    }
    return false;
}

bool QXZVL_position_meeting(CInstance* self, CInstance* other, float x, float y, int target)
{
    // Must come before the choice of search: PointVisitor has no case for -1 or -2 and would treat
    // them as object indexes.
    target = OwnTarget(target, self, other);
    CObjectZV* object = nullptr;
    switch (ShouldUseFastCollision(target, &object)) {
        // This path keeps the fractional coordinates, unlike the tree search below.
        case 2: return Command_ObjectAt(x, y, target);
        case 1: {
            // The tree is brought up to date first, so that the search does not work from stale
            // boxes.
            UpdateTree();
            // The point is cut to whole pixels: (10.7, 20.2) is searched as (10, 20), in a
            // rectangle whose corners coincide.
            PointSearch search{target, TruncToInt32(x), TruncToInt32(y), false};
            Collision_SearchRect(search.x, search.y, search.x, search.y, PointVisitor, &search);
            return search.found;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Built-ins

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The collision queries answer with an id, or noone, in either collector mode; F_InstanceFind
    // differs in that.
    SetInstance(result, Command_CollisionPoint(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2),
                                               QXGetBool(args, 3), QXGetBool(args, 4)));
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_CollisionRectangle(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                   QXGetFloat(args, 3), QXGetInt32(args, 4), QXGetBool(args, 5),
                                                   QXGetBool(args, 6)));
}

// The ellipse of the circle's bounding square, in float32.
void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Centre (100, 50) with radius 10 gives the square from (90, 40) to (110, 60).
    const float x = QXGetFloat(args, 0), y = QXGetFloat(args, 1), r = QXGetFloat(args, 2);
    SetInstance(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, QXGetInt32(args, 3),
                                                 QXGetBool(args, 4), QXGetBool(args, 5)));
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_CollisionEllipse(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                 QXGetFloat(args, 3), QXGetInt32(args, 4), QXGetBool(args, 5),
                                                 QXGetBool(args, 6)));
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_CollisionLine(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                              QXGetFloat(args, 3), QXGetInt32(args, 4), QXGetBool(args, 5),
                                              QXGetBool(args, 6)));
}

void F_InstancePosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_InstancePosition(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2)));
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_InstancePlace(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2)));
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The target is kAll, so an instance of whatever object makes the position count as occupied.
    Builtin_SetBool(&result, !Command_ObjectAt(QXGetFloat(args, 0), QXGetFloat(args, 1), kAll));
}

// The one yes/no answer of the family delivered with the bool kind.
void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Worked out before result is released, so the arguments are read while everything is still
    // intact.
    const bool meeting =
        QXZVL_position_meeting(self, other, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2));
    FREE_RValue(&result);
    result.v64 = 0;
    result.val = meeting ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int target = QXGetInt32(args, 0);
    int n = QXGetInt32(args, 1);
    CInstance* found = nullptr;
    // A negative index answers none without walking the iteration.
    if (n >= 0) {
        for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
            if (!Live(*it)) continue;
            // Only live instances use up the count. With n = 1 and the order live A, deactivated
            // B, live C, A lowers n to 0, B is skipped and C is found. An index past the last live
            // instance leaves found null.
            if (n-- == 0) {
                found = *it;
                break;
            }
        }
    }
    SetInstanceOrReference(result, found);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    Builtin_SetBool(&result, QXZVL_instance_exists(self, other, QXGetInt32(args, 0)));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    Builtin_SetReal(&result, QXZVL_instance_number(self, other, QXGetInt32(args, 0)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_InstanceNearest(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetInstance(result, Command_InstanceFurthest(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2)));
}

void F_InstanceIdGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GV_InstanceId(self, QXGetInt32(args, 0), &result);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const double x = QXGetReal(args, 0), y = QXGetReal(args, 1);
    // Without a calling instance result is left as the caller set it.
    if (self == nullptr) return;
    const CInstanceBox& b = Box(self);
    // Each axis measures to the nearest edge and is 0 between the edges: for a box from 10 to 20,
    // x = 25 gives 5, x = 7 gives -3 and x = 15 gives 0. A NaN coordinate fails both comparisons
    // and also counts as 0.
    const double dx = x < b.left ? x - b.left : (x > b.right ? x - b.right : 0.0);
    const double dy = y < b.top ? y - b.top : (y > b.bottom ? y - b.bottom : 0.0);
    Builtin_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int target = QXGetInt32(args, 0);
    // The search starts at the far value, so with no self or no live target the answer is 1000000,
    // and a larger gap is never reported.
    double best = kFarAway;
    if (self != nullptr) {
        for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
            if (!Live(*it)) continue;
            // When the iteration yields self, FindDist answers far away, so an instance does not
            // find itself at distance 0.
            const double d = FindDist(*it, self);
            if (!(d > best)) best = d;
        }
    }
    Builtin_SetReal(&result, best);
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const bool notme = QXGetBool(args, 0);
    for (CInstance* instance : RoomInstances(false))
        if (Live(instance)) Instance_Deactivate(instance);
    // Self was switched off with the rest and is switched on again here, which leaves it in the
    // queue twice. Its deactivated flag is not tested, so a self that was already off before the
    // call is turned on too.
    if (self != nullptr && notme && !self->i_marked) Instance_Activate(self);
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    // Every flag is set while iterating, then the instances are queued in
    // iteration order; the iteration itself walks the queue as it stood.
    std::vector<CInstance*> changed;
    for (WithObjIterator it(QXGetInt32(args, 0), self, other, false); *it != nullptr; it.Next()) {
        // The flag set below also guards against repeats: an instance the iteration yields twice
        // is no longer live the second time and is queued once.
        if (!Live(*it)) continue;
        (*it)->SetDeactivated(true);
        changed.push_back(*it);
    }
    for (CInstance* instance : changed) QueueActivation(instance);
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    SetRegion(args, 0);
    // Arguments 0 to 4 belong to the region, so notme is the sixth.
    const bool notme = QXGetBool(args, 5);
    for (CInstance* instance : RoomInstances(false)) RegionDeactivate(instance);
    // Runs after the loop, because only then is it known whether the region caught self.
    KeepSelf(self, notme);
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Marked instances stay off: they are on their way out and must not come back.
    for (CInstance* instance : RoomInstances(true))
        if (instance->i_deactivated && !instance->i_marked) Instance_Activate(instance);
}

void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const int target = QXGetInt32(args, 0);
    if (target == kAll) {
        F_InstanceActivateAll(result, self, other, argc, args);
    } else if (target == kSelf || target == kOther) {
        CInstance* instance = target == kSelf ? self : other;
        // Unlike the other branches this one does not ask whether the instance is deactivated, so
        // an active self or other is queued as well.
        if (instance != nullptr && !instance->i_marked) Instance_Activate(instance);
    } else if (target >= kFirstInstanceId) {
        // A direct lookup by id replaces the walk over the room lists; an unknown id changes
        // nothing.
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(target));
        if (instance != nullptr && !instance->i_marked && instance->i_deactivated) Instance_Activate(instance);
    } else {
        // An object target also wakes instances of its descendants, through OfObject.
        for (CInstance* instance : RoomInstances(true))
            if (instance->i_deactivated && !instance->i_marked && OfObject(instance, target))
                Instance_Activate(instance);
    }
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Takes the same five region arguments as the deactivating call but no notme.
    SetRegion(args, 0);
    for (CInstance* instance : RoomInstances(true)) RegionActivate(instance);
}

void F_InstanceDeactivateRegionSpecial(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    SetRegion(args, 0);
    const bool notme = QXGetBool(args, 5);
    // A list that is missing or not an array is an empty list.
    const CObjectSet activate(argc > 6 ? args[6] : RValue{});
    // Both sets are built before an instance is touched, and argc is checked so that absent
    // arguments are not read.
    const CObjectSet deactivate(argc > 7 ? args[7] : RValue{});
    // The deactivate list wins over the activate list, and the activate list
    // keeps its instances active whatever the region says.
    for (CInstance* instance : RoomInstances(false)) {
        if (!Live(instance)) continue;
        // A listed instance is switched off wherever it stands; the region decides only for
        // instances on neither list.
        if (deactivate.Matches(instance))
            Instance_Deactivate(instance);
        else if (!activate.Matches(instance))
            RegionDeactivate(instance);
    }
    // Comes last, so notme protects self even from the deactivate list.
    KeepSelf(self, notme);
}
