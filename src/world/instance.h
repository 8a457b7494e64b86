#pragma once
// CInstance: one live instance of an object in a room. It is a
// script-visible object (its variables are the base object's slots), and it
// carries everything the event stages, the motion, the collisions, the
// drawing and the rooms read: id, object, position and motion, sprite and
// image state, bounding box, alarms, path and timeline state, flags, the
// room-list links and the list links of the collision and with-iteration.
#include <cstdint>

#include "object/object_base.h"
#include "value/hash_table.h"
#include "world/instance_box.h"

class CCode;
class IBuffer;
class CObjectZV;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;

// A link of a circular list whose nodes live inside the instances. An
// instance outside the list has its link pointing to itself and no owner;
// inside it, the owner is the list's head.
struct CInstanceLink {
    CInstanceLink* m_pNext;
    CInstanceLink* m_pPrev;
    const void* m_pOwner;
};

// The map from instance id to instance. It never owns the instances: the
// rooms create and delete them, and remove them from the map first.
class CInstanceIdMap : public Hash<CInstance> {
public:
    CInstanceIdMap() : Hash<CInstance>(512) {}
    ~CInstanceIdMap() { Clear(eDelete_Leave); }
};


// What the box computation needs of a sprite: its origin and its collision
// box in frame pixels (inclusive).
struct SpriteBoxShape {
    int32_t xorigin;
    int32_t yorigin;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The room box of a sprite drawn at (x, y) with the scales and the angle
// (degrees, counter-clockwise on screen). Edges are rounded to the nearest
// integer (ties to even), or truncated toward zero when truncate is set.
// A NaN angle counts as 0; NaN or huge coordinates give clamped edges
// rather than undefined conversions.
CInstanceBox Instance_SpriteBox(const SpriteBoxShape& shape, float x, float y, float xscale, float yscale,
                                float angle, bool truncate);

class CInstance : public QXObjectBase {
public:
    static constexpr int kAlarmCount = 12;

    // Builds the instance with the instance-variable count as its slots,
    // bound to the object objectIndex (added to that object's instance
    // lists when addToObject is set), with the object's sprite, mask,
    // depth and flags and every other field at its default. With
    // 0, 0, 0, 0, false it is the free-standing instance that stands for
    // self and other where no room instance runs code.
    CInstance(float x, float y, int id, int objectIndex, bool addToObject);
    // Leaves the object's instance lists and the step's pending change
    // queues, and gives back the collector slot. The id map and the room
    // lists are their owners' business: they remove the instance before
    // deleting it.
    ~CInstance() override;

    // Binds the instance to an object (no object when the index names
    // none; -1 is kept as 0 in i_objindex) and takes the object's defaults.
    void SetObjectIndex(int objectIndex, bool addToObject);
    // The object change of a running instance: the new object's defaults
    // take effect now, while the move between the objects' instance lists
    // (and the depth re-sort) wait in the step's queues until the step
    // applies them with RelinkObjectTypes.
    void ChangeObjectIndex(int objectIndex);
    // Moves the instance from its old object's lists to its new object's
    // lists and, unless deactivated, re-sorts it into the current room's
    // active list by depth.
    void RelinkObjectTypes();

    void SetDeactivated(bool deactivated);
    // Sets the id; with rekey the id map entry moves from the old id to the
    // new one.
    void SetID(int id, bool rekey);

    // Copies another instance's state into this one (instance copies,
    // persistent instances carried between rooms). The collector slot, the
    // room and collision links, the creation stamp and the dense variable
    // slots stay this instance's own.
    void Assign(CInstance* other, bool addToObject);

    // Recomputes i_bbox and i_precise from the collision sprite and clears
    // i_bboxdirty.
    void Compute_BoundingBox(bool updateTree);
    // Saved games: the instance record (its fields, then its variable
    // slots). DeSerialise reads into an instance made with all-zero
    // arguments: it takes the object's defaults (joining the object's
    // instance list only when it is active and inCurrentRoom), then the
    // fields read; false when the record is cut short or damaged. It enters
    // nothing else (id map, layers, collision tree): the room does that.
    void Serialise(IBuffer* buffer);
    bool DeSerialise(IBuffer* buffer, bool inCurrentRoom);

    // Setters that keep the bounding box up to date.
    void SetSpriteIndex(int sprite);
    void Set_MaskIndex(int mask);
    void SetImageScaleX(float scale);
    void SetImageScaleY(float scale);
    void SetImageAngle(float angle);
    // Frames of the instance's sprite; 0 without a sprite.
    int GetImageNumber() const;

    // Alarm n for 0 <= n <= 11, else -1.
    int GetTimer(int n) const;
    // Sets alarm n for 0 <= n <= 11; other numbers do nothing.
    void SetTimer(int n, int value);

    // Motion: the polar (speed, direction) and Cartesian (hspeed, vspeed)
    // forms of the velocity kept in step.
    void Compute_Speed1();  // speed and direction from hspeed and vspeed
    void Compute_Speed2();  // hspeed and vspeed from speed and direction
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHspeed(float hspeed);
    void SetVspeed(float vspeed);
    void AddTo_Speed(float direction, float amount);
    // Friction, then gravity, once per step.
    void Adapt_Speed();
    void SetPosition(float x, float y);
    // Path progress setters: positions clamp to 0 .. 1.
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    void SetPathSpeed(float speed);
    // Starts following a path (a negative index, a missing or empty path or
    // a negative scale ends following instead). Relative: the path's start
    // is anchored where the instance stands; absolute: the instance moves to
    // the path's own start (its end for a negative speed).
    void Assign_Path(int path, float speed, float scale, float orientation, bool relative, int endAction);
    // One step along the path, with the end action where an end is passed.
    // True when an end was passed this step with a non-zero path speed.
    bool Adapt_Path();
    // The instance's physics body from its object's physics properties, in
    // the room's world (nothing without a world or physics); the rebuild
    // destroys an existing body first.
    void CreatePhysicsBody(CRoom* room);
    void RebuildPhysicsBody(CRoom* room);

    // Marks the box for recomputation; the collision tree renews the
    // instance's entry before it is next read.
    void MarkBoxDirty();

    uint8_t i_bboxdirty;
    uint8_t i_visible;
    uint8_t i_solid;
    uint8_t i_persistent;
    uint8_t i_marked;       // destroyed, waiting to leave the room: skipped by every pass
    uint8_t i_deactivated;  // kept out of the active list and every pass
    uint8_t i_destroyed;    // the destroy command has run (guards a second one)
    uint8_t i_carriedover;  // carried into a new room: its creation events do not run again
    uint8_t i_created;      // its creation events and creation code have run
    int64_t i_createcounter;  // the creation counter when it was made
    int32_t i_id;
    int32_t i_objindex;
    CObjectZV* i_object;  // the object of i_objindex, or null
    CPhysicsObject* i_physicsobject;  // the physics body (owned), null without one
    CSkeletonInstance* i_skeleton;    // nothing makes skeleton state yet: stays null
    int32_t i_spriteindex;
    float i_imageindex;
    float i_imagespeed;
    float i_imagescalex;
    float i_imagescaley;
    float i_imageangle;
    float i_imagealpha;
    uint32_t i_imageblend;
    int32_t i_maskindex;  // below 0: the sprite is the mask
    uint8_t i_precise;
    float i_x;
    float i_y;
    float i_xstart;
    float i_ystart;
    float i_xprevious;
    float i_yprevious;
    float i_direction;
    float i_speed;
    float i_friction;
    float i_gravitydir;
    float i_gravity;
    float i_hspeed;
    float i_vspeed;
    CInstanceBox i_bbox;  // valid while i_bboxdirty is 0
    int32_t i_timer[kAlarmCount];  // -1 is off
    int32_t i_pathindex;
    float i_pathposition;
    float i_pathpositionprevious;
    float i_pathspeed;
    float i_pathscale;
    float i_pathorientation;
    int32_t i_pathend;
    float i_pathxstart;
    float i_pathystart;
    int32_t i_timelineindex;
    float i_timelineprevposition;
    float i_timelineposition;
    float i_timelinespeed;
    uint8_t i_timelinerunning;
    uint8_t i_timelineloop;
    uint8_t i_outsideroom;
    CCode* i_creationcode;   // not owned: the room's
    CCode* i_precreatecode;  // not owned: the room's
    CObjectZV* i_oldobject;  // whose lists hold the instance until a pending object change is applied
    int32_t i_mouseover;
    int32_t i_layer;
    uint8_t i_onlayer;
    CInstance* i_next;  // the room's active or deactivated list
    CInstance* i_prev;
    float i_depth;
    float i_sortdepth;  // the depth it was last sorted into the room list with
    int32_t i_collisionstamp;
    CInstanceLink i_testlink;   // the collision test list
    CInstanceLink i_dirtylink;  // the collision dirty list
    // The box the instance's collision tree entry was entered with: the
    // entry is found by it even after the box was recomputed without
    // moving the entry (placement probes).
    CInstanceBox i_treebox{0, 0, 0, 0};
    // The tree the entry was entered into (each new tree takes the next
    // number; 0: not in any), so a stale entry of a deleted tree is never
    // taken for a live one.
    uint32_t i_treegeneration = 0;
    // The tree leaf holding that entry (kept by the tree), so the entry is
    // removed without searching for it.
    void* i_treeleaf = nullptr;
    CInstanceLink i_withlink;   // the with-blocks' handled-instance list

    static CInstanceIdMap ms_ID2Instance;
    // Every event pass takes the counter's value and adds 1; instances
    // stamped with a later value were made during the pass and skip it.
    static int64_t ms_CurrentCreateCounter;
    // Instances marked for removal since the room last removed them.
    static int32_t ms_markedCount;
};

// One step of the instance's image animation: image_index advances by
// image_speed (scaled by the sprite's playback speed in newer-format games)
// and wraps at either end of the sprite's frames, raising the
// animation-end event when it does.
void Instance_Animate(CInstance* instance);

// The movement stage of the game step: every instance of the current room
// takes one step of its motion (friction and gravity, then its velocity).
// anyPath tells whether an instance had a path when the step began. True
// when the room's physics world stepped instead (the step then skips its
// collision stage).
bool HandleInstanceMovement(bool anyPath);

// At shutdown: deletes every instance still in the id map (rooms take their
// own instances out before they delete them) and empties the map.
void FINALIZE_Instance_Class();
