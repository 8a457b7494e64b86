#pragma once
// CInstance: one live instance of an object in a room. It is a
// script-visible object (its variables are the base object's slots), and it
// carries the state the event dispatch and the rooms read: id, object,
// flags, the room-list links, the with-list link and the alarms.
#include <cstdint>

#include "object/object_base.h"
#include "value/hash_table.h"

class CObjectZV;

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

class CInstance : public QXObjectBase {
public:
    static constexpr int kAlarmCount = 12;

    // Builds the instance with the instance-variable count as its slots,
    // bound to the object objectIndex (added to that object's instance
    // lists when addToObject is set). With 0, 0, 0, 0, false it is the
    // free-standing instance that stands for self and other where no room
    // instance runs code.
    CInstance(float x, float y, int id, int objectIndex, bool addToObject);
    // Leaves the object's instance lists. The id map and the room lists are
    // their owners' business: they remove the instance before deleting it.
    ~CInstance() override;

    // Binds the instance to an object (no object when the index names
    // none); -1 is kept as 0 in i_objindex.
    void SetObjectIndex(int objectIndex, bool addToObject);

    // Alarm n for 0 <= n <= 11, else -1.
    int GetTimer(int n) const;
    // Sets alarm n for 0 <= n <= 11; other numbers do nothing.
    void SetTimer(int n, int value);

    bool i_persistent;
    bool i_marked;       // destroyed, waiting to leave the room: skipped by every pass
    bool i_deactivated;  // kept out of the active list and every pass
    int32_t i_id;
    int32_t i_objindex;
    CObjectZV* i_object;  // the object of i_objindex, or null
    float i_x;
    float i_y;
    int32_t i_timer[kAlarmCount];  // -1 is off
    CInstance* i_next;             // the room's active or deactivated list
    CInstance* i_prev;
    CInstanceLink i_withlink;      // the with-blocks' handled-instance list

    static CInstanceIdMap ms_ID2Instance;
};

// At shutdown: deletes every instance still in the id map (rooms take their
// own instances out before they delete them) and empties the map.
void FINALIZE_Instance_Class();
