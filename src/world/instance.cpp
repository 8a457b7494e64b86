/*
 * Holds an instance's state and keeps what is derived from it in step: speed components with
 * direction and speed, object defaults with the object index, and the bounding box with position,
 * sprite, mask, scale and angle. Setters store a value, recompute its counterpart and mark the box
 * dirty; Compute_BoundingBox later turns sprite and transform into i_bbox and can move the entry
 * in the collision tree. An object change comes in two parts: ChangeObjectIndex takes the new
 * object's properties and queues the instance, and RelinkObjectTypes later moves it between the
 * object lists. The change queues, object lists and collision lists hold plain pointers, so the
 * destructor withdraws the instance from them.
 */
#include "world/instance.h"

#include <cmath>

#include "code/events.h"
#include "code/js_engine_object.h"
#include "code/variable_table.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "diag/profiler.h"
#include "object/slot_table.h"
#include "room/room.h"
#include "value/degrees.h"
#include "world/collision_tree.h"
#include "code/game_data.h"
#include "world/instance_change.h"
#include "config/frame_clock.h"
#include "world/instance_physics_hooks.h"
#include "world/object.h"
#include "config/options.h"
#include "value/array_class.h"

// Keyed by i_id. The constructor does not insert the new instance; SetID moves an entry when asked
// to, and FINALIZE_Instance_Class empties the map at the end.
CInstanceIdMap CInstance::ms_ID2Instance;
// The constructor copies this into i_createcounter without advancing it, so instances built
// between two changes of the counter share one value.
int64_t CInstance::ms_CurrentCreateCounter = 0;
int32_t CInstance::ms_markedCount = 0;
InstancePhysicsHooks g_InstancePhysicsHooks;

namespace {

void LinkToSelf(CInstanceLink& link)
{
    // A link on no list is a ring of one without an owner, so its neighbours can be followed
    // without a null test.
    link.m_pNext = &link;
    link.m_pPrev = &link;
    link.m_pOwner = nullptr;
}

// A velocity or direction computed from the other form: within 0.0001 of
// an integer it becomes that integer, so that direction 90 gives an hspeed
// of exactly 0.
float Snap(float v)
{
    const double r = std::nearbyint(static_cast<double>(v));
    return std::fabs(static_cast<double>(v) - r) < 0.0001 ? static_cast<float>(r) : v;
}

// Box edges are kept well inside the int32 range so that the edge
// arithmetic below can never overflow, whatever the position or scale.
constexpr int64_t kEdgeLimit = int64_t{1} << 30;

int64_t QuantiseEdge(float v, bool truncate)
{
    // NaN has no integer value and would pass both clamps below, since its comparisons are false,
    // so it is answered first. The clamp works on the double because converting an out-of-range
    // value to an integer is undefined.
    if (std::isnan(v)) return 0;
    double d = truncate ? std::trunc(static_cast<double>(v)) : std::nearbyint(static_cast<double>(v));
    if (d < -static_cast<double>(kEdgeLimit)) d = -static_cast<double>(kEdgeLimit);
    if (d > static_cast<double>(kEdgeLimit)) d = static_cast<double>(kEdgeLimit);
    return static_cast<int64_t>(d);
}

// The point box of an instance without a sprite: the truncated position.
int32_t TruncatedCoordinate(float v) { return static_cast<int32_t>(QuantiseEdge(v, true)); }

// Appends an instance to one of the step's queues.
void QueueAppend(cARRAY_CLASS_NO_DELETE<CInstance*>& queue, CInstance* instance)
{
    const int32_t n = queue.Count();
    queue.setLength(n + 1);
    queue[n] = instance;
}

// Takes every entry of the instance out of one of the step's queues,
// keeping the order of the others.
void QueueDrop(cARRAY_CLASS_NO_DELETE<CInstance*>& queue, const CInstance* instance)
{
    // Compacts in place: kept is at most i, so no unread entry is overwritten. Dropping A from A,
    // B, A, C leaves B, C and a length of 2.
    const int32_t n = queue.Count();
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (queue[i] != instance) queue[kept++] = queue[i];
    }
    queue.setLength(kept);
}

}  // namespace

// Returns whole-number edges that both belong to the box. For columns 0 to 15 with xorigin 8, x
// 100 and sx 1, left is 92 and right is 92 + 16 - 1 = 107. The rotated branch is taken for every
// other angle, including 360.
CInstanceBox Instance_SpriteBox(const SpriteBoxShape& s, float x, float y, float sx, float sy, float angle,
                                bool truncate)
{
    auto q = [truncate](float v) { return QuantiseEdge(v, truncate); };
    int64_t left, top, right, bottom;
    if (angle == 0.0f || std::isnan(angle)) {
        left = q(static_cast<float>(s.left - s.xorigin) * sx + x);
        // The right edge is measured from the already rounded left edge, so the width does not
        // vary with the fraction of x.
        right = q(sx * static_cast<float>(s.right + 1 - s.left) + static_cast<float>(left));
        // A negative scale puts the far edge first. With xorigin 0, columns 0 to 15, x 100 and sx
        // -1 the edges are 100 and 84; they must be swapped before the 1 is taken off, which gives
        // 84 to 99.
        if (left > right) std::swap(left, right);
        right -= 1;
        top = q(static_cast<float>(s.top - s.yorigin) * sy + y);
        bottom = q(sy * static_cast<float>(s.bottom + 1 - s.top) + static_cast<float>(top));
        if (top > bottom) std::swap(top, bottom);
        bottom -= 1;
    } else {
        const int32_t minX = std::min(s.left, s.right), maxX = std::max(s.left, s.right);
        const int32_t minY = std::min(s.top, s.bottom), maxY = std::max(s.top, s.bottom);
        const float x0 = static_cast<float>(minX - s.xorigin) * sx;
        const float x1 = static_cast<float>(maxX - s.xorigin + 1) * sx;
        const float y0 = static_cast<float>(minY - s.yorigin) * sy;
        const float y1 = static_cast<float>(maxY - s.yorigin + 1) * sy;
        const float a = angle * kDegToRad;
        const float c = std::cos(a), sn = std::sin(a);
        // A corner (px, py) turns to x + c*px + sn*py and y + c*py - sn*px, with y growing
        // downwards. As px and py vary independently, the extreme of each sum is the sum of the
        // extremes, so four corners need not be built. A 32 by 16 sprite with its origin at the
        // top left, at (100, 100) and angle 90, covers x 100 to 115 and y 68 to 99.
        left = q(x + std::min(c * x0, c * x1) + std::min(sn * y0, sn * y1));
        right = q(x + std::max(c * x0, c * x1) + std::max(sn * y0, sn * y1)) - 1;
        top = q(y + std::min(c * y0, c * y1) - std::max(sn * x0, sn * x1));
        bottom = q(y + std::max(c * y0, c * y1) - std::min(sn * x0, sn * x1)) - 1;
    }
    return CInstanceBox{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
}

// The initialisers leave i_object and i_skeleton null because SetObjectIndex, called from the
// body, tests the first and may delete the second. The box is all zero and flagged dirty, so it
// means nothing until Compute_BoundingBox has run.
CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObject)
    : QXObjectBase(g_nInstanceVariables, static_cast<int>(VALUE_UNSET)),
      i_bboxdirty(1),
      i_visible(0),
      i_solid(0),
      i_persistent(0),
      i_marked(0),
      i_deactivated(0),
      i_destroyed(0),
      i_carriedover(0),
      i_created(0),
      i_createcounter(ms_CurrentCreateCounter),
      i_id(id),
      i_objindex(0),
      i_object(nullptr),
      i_physicsobject(nullptr),
      i_skeleton(nullptr),
      i_spriteindex(-1),
      i_imageindex(0.0f),
      i_imagespeed(1.0f),
      i_imagescalex(1.0f),
      i_imagescaley(1.0f),
      i_imageangle(0.0f),
      i_imagealpha(1.0f),
      i_imageblend(0xFFFFFF),
      i_maskindex(-1),
      i_precise(0),
      i_x(x),
      i_y(y),
      i_xstart(x),
      i_ystart(y),
      i_xprevious(x),
      i_yprevious(y),
      i_direction(0.0f),
      i_speed(0.0f),
      i_friction(0.0f),
      i_gravitydir(270.0f),
      i_gravity(0.0f),
      i_hspeed(0.0f),
      i_vspeed(0.0f),
      i_bbox{0, 0, 0, 0},
      i_pathindex(-1),
      i_pathposition(0.0f),
      i_pathpositionprevious(0.0f),
      i_pathspeed(0.0f),
      i_pathscale(1.0f),
      i_pathorientation(0.0f),
      i_pathend(0),
      i_pathxstart(0.0f),
      i_pathystart(0.0f),
      i_timelineindex(-1),
      i_timelineprevposition(0.0f),
      i_timelineposition(0.0f),
      i_timelinespeed(1.0f),
      i_timelinerunning(0),
      i_timelineloop(0),
      i_outsideroom(0),
      i_creationcode(nullptr),
      i_precreatecode(nullptr),
      i_oldobject(nullptr),
      i_mouseover(2),
      i_layer(-1),
      i_onlayer(0),
      i_next(nullptr),
      i_prev(nullptr),
      i_depth(0.0f),
      i_sortdepth(0.0f),
      i_collisionstamp(-1)
{
    // The links must be valid before SetObjectIndex, which marks the box dirty and so reaches the
    // collision lists.
    LinkToSelf(i_testlink);
    LinkToSelf(i_dirtylink);
    LinkToSelf(i_withlink);
    for (int32_t& alarm : i_timer) alarm = -1;
    SetObjectIndex(objectIndex, addToObject);
    // Instances are script-visible objects: the collector finds them by
    // their slot index like every other object.
    QXSlotTable_Enter(this);
    m_kind = OBJECT_KIND_INSTANCE;
    // With the object runtime on, game code reaches the instance's built-in
    // variables as accessor properties too.
    if (g_fJSGarbageCollection) JS_AddInstanceBuiltinProperties(this);
}

// Undoes each registration while the instance's fields are still intact. This body does not touch
// ms_ID2Instance or the room's active list, so code that deletes an instance has to deal with
// those itself.
CInstance::~CInstance()
{
    QXSlotTable_Clear(m_slotIndex);
    m_slotIndex = -1;
    if (i_physicsobject != nullptr) g_InstancePhysicsHooks.endBody(i_physicsobject);
    i_physicsobject = nullptr;
    // The step applies its queues later; an instance destroyed outside a
    // stage (room start and end, a room deleted, a stand-in self) would
    // otherwise be read there after it is gone.
    QueueDrop(g_InstanceChangeDepth, this);
    QueueDrop(g_InstanceChangeArray, this);
    QueueDrop(g_InstanceActivateDeactive, this);
    CollisionRemove(this);
    if (i_object != nullptr) i_object->RemoveInstance(this);
    // An object change not yet applied leaves the instance in its old
    // object's lists.
    if (i_oldobject != nullptr && i_oldobject != i_object) i_oldobject->RemoveInstance(this);
    i_object = nullptr;
    i_oldobject = nullptr;
    delete i_skeleton;
    i_skeleton = nullptr;
}

// Changes the object at once, list membership included, and takes over its defaults. If the index
// names no object, i_object ends up null and mask, depth, flags and sprite keep their earlier
// values. An index of -1 is stored as 0, while the lookup still uses the value passed in.
void CInstance::SetObjectIndex(int objectIndex, bool addToObject)
{
    i_objindex = objectIndex == -1 ? 0 : objectIndex;
    if (i_object != nullptr) i_object->RemoveInstance(this);
    i_object = Object_Data(objectIndex);
    if (i_object == nullptr) return;
    if (addToObject) i_object->AddInstance(this);
    i_maskindex = i_object->m_maskIndex;
    i_depth = static_cast<float>(i_object->m_depth);
    i_solid = (i_object->m_flags & kObjectSolid) != 0;
    i_visible = (i_object->m_flags & kObjectVisible) != 0;
    i_persistent = (i_object->m_flags & kObjectPersistent) != 0;
    SetSpriteIndex(i_object->m_spriteIndex);
    MarkBoxDirty();
}

// Gives the instance the new object's properties now but leaves the object lists alone until
// RelinkObjectTypes runs.
void CInstance::ChangeObjectIndex(int objectIndex)
{
    QueueAppend(g_InstanceChangeArray, this);
    i_objindex = objectIndex;
    // Only the first change records the old object. After A to B to C before a relink, i_oldobject
    // is still A, the object whose lists hold the instance.
    if (i_oldobject == nullptr) i_oldobject = i_object;
    i_object = Object_Data(objectIndex);
    if (i_object == nullptr) return;
    i_maskindex = i_object->m_maskIndex;
    if (!g_isOrvex) i_depth = static_cast<float>(i_object->m_depth);
    i_solid = (i_object->m_flags & kObjectSolid) != 0;
    i_visible = (i_object->m_flags & kObjectVisible) != 0;
    i_persistent = (i_object->m_flags & kObjectPersistent) != 0;
    SetSpriteIndex(i_object->m_spriteIndex);
    if (!g_isOrvex) {
        bool queued = false;
        // The depth queue takes an instance once, however often its object changes before the
        // queue is applied.
        for (int32_t i = 0; i < g_InstanceChangeDepth.Count() && !queued; ++i)
            queued = g_InstanceChangeDepth[i] == this;
        if (!queued) QueueAppend(g_InstanceChangeDepth, this);
    }
    // The body is made afresh from the new object's physics properties.
    RebuildPhysicsBody(Run_Room);
    MarkBoxDirty();
}

// The second half of ChangeObjectIndex: leaves the old object's lists, enters the new one's, then
// finds its place again in the room's active list. A deactivated instance, or one without a
// running room, stops after the object lists.
void CInstance::RelinkObjectTypes()
{
    if (i_oldobject != nullptr) {
        i_oldobject->RemoveInstance(this);
        i_oldobject = nullptr;
    }
    if (i_object != nullptr) i_object->AddInstance(this);
    if (i_deactivated || Run_Room == nullptr) return;

    // Re-sort into the active list by depth (after every instance of lower
    // or equal sort depth). An instance that is not in the list (one being
    // built or carried between rooms) is only inserted.
    CInstanceList& list = Run_Room->m_Active;
    // Membership is found by walking the list, because Remove may be called only for an instance
    // that is in it.
    bool inList = false;
    for (CInstance* p = list.m_pFirst; p != nullptr && !inList; p = p->i_next) inList = p == this;
    if (inList) list.Remove(this);
    Run_Room->InsertInstance(this);
}

void CInstance::SetDeactivated(bool deactivated)
{
    // The flag is written first: the layer call is not passed the new state, so it has to be in
    // the instance by then.
    i_deactivated = deactivated;
    // Its layer element moves to the back (deactivated) or the front.
    CLayerManager::UpdateInstanceActivation(Run_Room, this);
}

void CInstance::SetID(int id, bool rekey)
{
    if (rekey) {
        // The old key must go before i_id is overwritten, or it could no longer be found. The
        // instance lives on under its new id, hence eDelete_Leave. Without rekey the map is
        // untouched and the caller answers for it.
        ms_ID2Instance.Delete(static_cast<uint32_t>(i_id), eDelete_Leave);
        i_id = id;
        ms_ID2Instance.Insert(static_cast<uint32_t>(i_id), this);
    } else {
        i_id = id;
    }
}

// Makes this instance a copy of the other, id included, without touching ms_ID2Instance. The
// physics body, list links, i_onlayer and i_sortdepth stay its own; a shared body would be ended
// by both destructors. A null source or the instance itself changes nothing.
void CInstance::Assign(CInstance* other, bool addToObject)
{
    if (other == nullptr || other == this) return;
    // The old object's lists are left while i_object still names that object; the copy below
    // overwrites the pointer.
    if (i_object != nullptr) {
        i_object->RemoveInstance(this);
        i_object = nullptr;
    }
    i_carriedover = 0;

    i_id = other->i_id;
    i_spriteindex = other->i_spriteindex;
    i_imageindex = other->i_imageindex;
    i_imagespeed = other->i_imagespeed;
    i_imagescalex = other->i_imagescalex;
    i_imagescaley = other->i_imagescaley;
    i_imageangle = other->i_imageangle;
    i_imagealpha = other->i_imagealpha;
    i_imageblend = other->i_imageblend;
    i_maskindex = other->i_maskindex;
    i_depth = other->i_depth;
    i_precise = other->i_precise;
    i_x = other->i_x;
    i_y = other->i_y;
    i_xstart = other->i_xstart;
    i_ystart = other->i_ystart;
    i_xprevious = other->i_xprevious;
    i_yprevious = other->i_yprevious;
    i_direction = other->i_direction;
    i_speed = other->i_speed;
    i_friction = other->i_friction;
    i_gravitydir = other->i_gravitydir;
    i_gravity = other->i_gravity;
    i_hspeed = other->i_hspeed;
    i_vspeed = other->i_vspeed;

    i_bboxdirty = other->i_bboxdirty;
    // A copied dirty flag needs its place on the dirty list as well, the same pairing MarkBoxDirty
    // keeps.
    if (i_bboxdirty) CollisionMarkDirty(this);
    i_bbox = other->i_bbox;
    i_visible = other->i_visible;
    i_solid = other->i_solid;
    i_persistent = other->i_persistent;
    i_objindex = other->i_objindex;
    i_object = other->i_object;
    if (addToObject && i_object != nullptr) i_object->AddInstance(this);
    for (int n = 0; n < kAlarmCount; ++n) i_timer[n] = other->i_timer[n];

    // Variables: strings and arrays share their payload with the source.
    AssignVars(other);

    i_marked = other->i_marked;
    i_deactivated = other->i_deactivated;
    i_pathindex = other->i_pathindex;
    i_pathposition = other->i_pathposition;
    i_pathpositionprevious = other->i_pathpositionprevious;
    i_pathspeed = other->i_pathspeed;
    i_pathscale = other->i_pathscale;
    i_pathorientation = other->i_pathorientation;
    i_pathend = other->i_pathend;
    i_pathxstart = other->i_pathxstart;
    i_pathystart = other->i_pathystart;
    i_timelineindex = other->i_timelineindex;
    i_timelineprevposition = other->i_timelineprevposition;
    i_timelineposition = other->i_timelineposition;
    i_timelinespeed = other->i_timelinespeed;
    i_timelinerunning = other->i_timelinerunning;
    i_timelineloop = other->i_timelineloop;
    i_creationcode = other->i_creationcode;
    i_precreatecode = other->i_precreatecode;
    i_outsideroom = other->i_outsideroom;
    i_layer = other->i_layer;
    if (other->i_skeleton != nullptr) {
        delete i_skeleton;
        // The destructor deletes i_skeleton, so the copy needs a state of its own and cannot share
        // the source's pointer.
        i_skeleton = new CSkeletonInstance(other->i_skeleton);
    }
}

// Recomputes i_bbox from the mask sprite or, when the mask index is negative, from the drawn
// sprite. With neither present the box is the single point at the truncated position. Pass
// updateTree as false to leave the tree entry where it is.
void CInstance::Compute_BoundingBox(bool updateTree)
{
    if (g_bProfile) g_Profiler.Push(6, 2);
    // Kept before i_bbox is overwritten, because CollisionUpdate needs the box the tree entry was
    // stored under.
    const CInstanceBox oldBox = i_bbox;
    const CSprite* sprite = Sprite_Data(i_maskindex >= 0 ? i_maskindex : i_spriteindex);
    if (sprite == nullptr) {
        const int32_t x = TruncatedCoordinate(i_x), y = TruncatedCoordinate(i_y);
        i_bbox = CInstanceBox{x, y, x, y};
        i_precise = 0;
    } else {
        const SpriteBoxShape shape{sprite->m_xorigin,  sprite->m_yorigin,  sprite->m_bboxLeft,
                                   sprite->m_bboxTop,  sprite->m_bboxRight, sprite->m_bboxBottom};
        // Fast mode without compatibility cuts fractions off and the other modes round: an
        // unscaled left edge at 10.7 becomes 10 or 11.
        const bool truncate = option_use_fast_collision && !option_fast_collision_compatibility;
        i_bbox = Instance_SpriteBox(shape, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle, truncate);
        i_precise = sprite->m_precise;
    }
    i_bboxdirty = 0;
    if (updateTree) CollisionUpdate(this, oldBox);
    if (g_bProfile) g_Profiler.Pop();
}

// The flag says i_bbox is out of date and the dirty list gets the tree box renewed; a change that
// set only one of them would leave the two out of step.
void CInstance::MarkBoxDirty()
{
    i_bboxdirty = 1;
    CollisionMarkDirty(this);
}

// An index that names no sprite is still stored, but it leaves the skeleton state in place and
// resets the image index unless that is -1 or lower.
void CInstance::SetSpriteIndex(int sprite)
{
    i_spriteindex = sprite;
    // An existing sprite replaces any skeleton state: a skeleton sprite
    // brings its own.
    CSprite* data = Sprite_Data(sprite);
    if (data != nullptr) {
        delete i_skeleton;
        i_skeleton = nullptr;
        if (data->m_kind == kSpriteSkeleton && data->m_skeleton)
            i_skeleton = new CSkeletonInstance(data->m_skeleton.get());
    }
    const int frames = data != nullptr ? data->m_numb : 0;
    // The negated test also catches NaN. With 4 frames an index of 3.9 stays and 4.0 goes back to
    // 0; negative values pass and are left for Instance_Animate to wrap.
    if (!(std::trunc(i_imageindex) < static_cast<float>(frames))) i_imageindex = 0.0f;
    MarkBoxDirty();
}

void CInstance::Set_MaskIndex(int mask)
{
    // A negative mask index means the drawn sprite supplies the box, as Compute_BoundingBox reads
    // it.
    if (mask == i_maskindex) return;
    i_maskindex = mask;
    MarkBoxDirty();
}

// A NaN never differs: writing NaN over any value changes nothing.
void CInstance::SetImageScaleX(float scale)
{
    if (!(scale != i_imagescalex) || std::isnan(scale)) return;
    i_imagescalex = scale;
    MarkBoxDirty();
}

void CInstance::SetImageScaleY(float scale)
{
    if (!(scale != i_imagescaley) || std::isnan(scale)) return;
    i_imagescaley = scale;
    MarkBoxDirty();
}

void CInstance::SetImageAngle(float angle)
{
    if (!(angle != i_imageangle) || std::isnan(angle)) return;
    // The angle is stored as given, without taking off whole turns.
    i_imageangle = angle;
    MarkBoxDirty();
}

// Answers 0 without a sprite, which Instance_Animate relies on to stop early. It is not const
// because SkeletonAnimation may create the skeleton state.
int CInstance::GetImageNumber()
{
    const CSprite* data = Sprite_Data(i_spriteindex);
    if (data == nullptr) return 0;
    if (CSkeletonInstance* skeleton = SkeletonAnimation()) return skeleton->FrameCount(0);
    return data->m_numb;
}

// Creates the state on first use when the sprite index was set without it, as Assign does when its
// source has none yet. Answers null for an ordinary sprite; the instance owns the result.
CSkeletonInstance* CInstance::SkeletonAnimation()
{
    if (i_skeleton == nullptr) {
        const CSprite* data = Sprite_Data(i_spriteindex);
        if (data != nullptr && data->m_kind == kSpriteSkeleton && data->m_skeleton)
            i_skeleton = new CSkeletonInstance(data->m_skeleton.get());
    }
    return i_skeleton;
}

int CInstance::GetTimer(int n) const
{
    // An alarm number out of range reads as -1, the value the constructor gives every alarm, and
    // SetTimer ignores such a number.
    return n >= 0 && n < kAlarmCount ? i_timer[n] : -1;
}

void CInstance::SetTimer(int n, int value)
{
    if (n >= 0 && n < kAlarmCount) i_timer[n] = value;
}

// ---------------------------------------------------------------------------
// Motion

void CInstance::Compute_Speed1()
{
    // Derives direction and speed from the components. Angles run anticlockwise while y grows
    // downwards, so the atan2 result is negated: hspeed 3 and vspeed 4 give 53.13, hence direction
    // 306.87 and speed 5.
    float direction;
    if (i_hspeed != 0.0f && !std::isnan(i_hspeed)) {
        const float d = std::atan2(i_vspeed, i_hspeed) * kRadToDeg;
        direction = d > 0.0f ? 360.0f - d : 0.0f - d;  // 0 - d: no negative zero
    } else {
        // Vertical motion gets exactly 270 or 90, and no motion gives 0. A NaN hspeed also comes
        // here, so vspeed alone decides the direction.
        direction = i_vspeed > 0.0f ? 270.0f : (i_vspeed < 0.0f ? 90.0f : 0.0f);
    }
    // Snapping comes before fmod so that 359.99995 becomes 360 and then 0, keeping the direction
    // below 360.
    i_direction = std::fmod(Snap(direction), 360.0f);
    i_speed = Snap(std::sqrt(i_hspeed * i_hspeed + i_vspeed * i_vspeed));
    // Speed does not alter the box, but the mark also makes the next collision stage search this
    // instance.
    MarkBoxDirty();
}

void CInstance::Compute_Speed2()
{
    // The reverse of Compute_Speed1, leaving i_direction and i_speed as set, so a negative speed
    // survives here. Speed -4 at direction 0 gives hspeed -4; a later Compute_Speed1 would turn
    // that into speed 4 at direction 180.
    const float a = i_direction * kDegToRad;
    i_hspeed = Snap(std::cos(a) * i_speed);
    i_vspeed = Snap(-(i_speed * std::sin(a)));
    MarkBoxDirty();
}

void CInstance::SetDirection(float direction)
{
    // Whole turns are taken off first; the loops are bounded for huge or
    // infinite values, which fmod then handles (NaN stays NaN).
    if (std::isfinite(direction) && std::fabs(direction) < 1.0e6f) {
        while (direction < 0.0f) direction += 360.0f;
        while (direction > 360.0f) direction -= 360.0f;
    } else if (std::isfinite(direction)) {
        direction = std::fmod(direction, 360.0f);
        // fmod keeps the sign of its first operand, so a negative remainder needs one more turn.
        if (direction < 0.0f) direction += 360.0f;
    }
    // The loops let exactly 360 through, and this turns it into 0. For example, -450 becomes -90,
    // then 270, and stays so.
    i_direction = std::fmod(direction, 360.0f);
    Compute_Speed2();
}

void CInstance::SetSpeed(float speed)
{
    if (!(speed != i_speed) || std::isnan(speed)) return;
    i_speed = speed;
    Compute_Speed2();
}

void CInstance::SetHspeed(float hspeed)
{
    // NaN compares as different from everything, so unlike in SetSpeed it is stored here.
    if (!(hspeed != i_hspeed)) return;
    i_hspeed = hspeed;
    Compute_Speed1();
}

void CInstance::SetVspeed(float vspeed)
{
    if (!(vspeed != i_vspeed)) return;
    i_vspeed = vspeed;
    Compute_Speed1();
}

void CInstance::AddTo_Speed(float direction, float amount)
{
    // Adds a vector to the motion; vspeed is reduced because direction 90 points up. Adding 4 at
    // direction 90 to hspeed 3 gives vspeed -4, speed 5 and direction 53.13.
    const float a = direction * kDegToRad;
    i_hspeed += std::cos(a) * amount;
    i_vspeed -= amount * std::sin(a);
    Compute_Speed1();
}

// Applies friction, then gravity, so friction does not reduce the gravity added in the same call.
void CInstance::Adapt_Speed()
{
    if (i_friction != 0.0f) {
        const float n = i_speed > 0.0f ? i_speed - i_friction : i_speed + i_friction;
        // Friction may not carry the speed past zero. With speed 1 and friction 0.4 it goes 0.6,
        // 0.2, and then -0.2 would change sign, so motion stops. The direction is kept because
        // Compute_Speed1 is not called. A speed of 0 matches neither branch, so friction cannot
        // start motion.
        if ((i_speed > 0.0f && n < 0.0f) || (i_speed < 0.0f && n > 0.0f)) {
            i_speed = 0.0f;
            i_hspeed = 0.0f;
            i_vspeed = 0.0f;
            MarkBoxDirty();
        } else if (i_speed != 0.0f && n != i_speed) {
            i_speed = n;
            Compute_Speed2();
        }
    }
    if (i_gravity != 0.0f) {
        const float a = i_gravitydir * kDegToRad;
        i_hspeed += std::cos(a) * i_gravity;
        i_vspeed -= i_gravity * std::sin(a);
        Compute_Speed1();
    }
}

void CInstance::SetPosition(float x, float y)
{
    // Returns when neither coordinate differs; a NaN counts as a difference and is stored.
    // i_xprevious and i_yprevious are not touched.
    if (!(x != i_x) && !(y != i_y)) return;
    i_x = x;
    i_y = y;
    MarkBoxDirty();
}

void CInstance::SetPathPosition(float position)
{
    // Clamped to 0 through 1, so 1.2 becomes 1. NaN fails both comparisons and passes through.
    i_pathposition = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::SetPathPositionPrevious(float position)
{
    i_pathpositionprevious = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
}

void CInstance::SetPathSpeed(float speed) { i_pathspeed = speed; }

// ---------------------------------------------------------------------------

void Instance_Animate(CInstance* instance)
{
    // Advances the image index by one step, then wraps it by at most one full cycle and raises at
    // most one event per call.
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    if (!g_isOrvex || sprite == nullptr) {
        instance->i_imageindex += instance->i_imagespeed;
    } else if (sprite->m_playbackSpeedType == 1) {
        instance->i_imageindex += sprite->m_playbackSpeed * instance->i_imagespeed;
    } else {
        // Here the sprite's speed is in frames per second: 15 at 60 steps per second advances 0.25
        // frames at image speed 1. With a rate of 0 the index stands still instead of dividing by
        // zero.
        const double fps = g_GameTimer.GetFPS();
        if (fps != 0.0)
            instance->i_imageindex += static_cast<float>(sprite->m_playbackSpeed / fps) * instance->i_imagespeed;
    }
    // Without frames there is no animation to end: an instance without a
    // sprite would otherwise raise the animation-end event every step.
    const int frames = instance->GetImageNumber();
    if (frames <= 0) return;
    const float n = static_cast<float>(frames);
    if (std::trunc(instance->i_imageindex) >= n) {
        // The index is wrapped before the event, so its code sees the new frame. With 4 frames,
        // 4.25 becomes 0.25, and in the branch below -0.25 becomes 3.75.
        instance->i_imageindex -= n;
        Perform_Event(instance, instance, EVENT_OTHER, 7);
    } else if (instance->i_imageindex < 0.0f) {
        instance->i_imageindex += n;
        Perform_Event(instance, instance, EVENT_OTHER, 7);
    }
}

void FINALIZE_Instance_Class()
{
    // The instances go first: their destructors still call CollisionRemove, so the collision tree
    // and lists are reset after them.
    CInstance::ms_ID2Instance.Clear(eDelete_Delete);
    CInstance::ms_CurrentCreateCounter = 0;
    CInstance::ms_markedCount = 0;
    Collision_Reset();
}
