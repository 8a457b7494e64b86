/*
 * Turns what the recognisers find into game events, once per step. ProcessGestures drops the
 * previous step's events together with their maps, refreshes the touch actions, lets the live
 * gestures queue new events, dispatches those, and after that deletes finished gestures and looks
 * for new ones. A queued event holds copies of instance ids, not pointers, so it depends neither
 * on the gesture that made it nor on the instances still existing. The hit test fills a caller's
 * id array, and dispatch later resolves those ids again.
 */
#include "input/gesture_events.h"

#include <cmath>

#include "code/events.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "data/ds_values.h"
#include "input/event_receivers.h"
#include "input/gesture.h"
#include "world/builtins_instance_vars.h"
#include "input/touch.h"
#include "platform/clock.h"
#include "room/view_convert.h"
#include "runtime/game_step.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/object.h"

SLinkedList<CGestureEvent> g_Gesture_Events;

namespace {

// The "gesture" value of a map, NaN when it has none: with the map's
// address it tells the map an event made from a later one at the same id.
double GestureOf(const CDS_Map* map)
{
    // NaN is unequal even to itself, so an event whose map had no readable gesture value fails the
    // comparison in the destructor and leaves the map alone.
    if (map == nullptr) return std::nan("");
    const QXRValue key("gesture");
    const MapStore* e = map->Find(&key);
    return e != nullptr && e->value.kind == VALUE_REAL ? e->value.val : std::nan("");
}

int32_t* CopyIds(const int32_t* ids, int32_t count)
{
    if (ids == nullptr || count <= 0) return nullptr;
    auto* copy = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(count), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < count; ++i) copy[i] = ids[i];
    return copy;
}

}  // namespace

// m_instances is declared before m_instanceCount and so is initialised first; the count reads it,
// and a null copy forces the count to 0. Swapping the two members would break this.
CGestureEvent::CGestureEvent(int32_t kind, int32_t map, const int32_t* instances, int32_t count)
    : m_kind(kind), m_map(map), m_instances(CopyIds(instances, count)), m_instanceCount(m_instances ? count : 0)
{
    DS_AutoMutex lock;
    m_mapObject = map >= 0 ? DsMaps().Get(map) : nullptr;
    m_gesture = GestureOf(m_mapObject);
}

CGestureEvent::~CGestureEvent()
{
    if (m_map != -1) {
        DS_AutoMutex lock;
        // Game code may have destroyed the map and a new one taken its id:
        // only the map made for this event is destroyed, and only when it
        // still holds this event's gesture id, so a new map that reuses the
        // freed block is told apart too.
        const CDS_Map* now = DsMaps().Get(m_map);
        if (now != nullptr && now == m_mapObject && GestureOf(now) == m_gesture) DsMaps().Destroy(m_map);
    }
    MemoryManager::Free(m_instances);
}

int32_t ConvertGestureEventToZVEvent(int32_t kind, bool global)
{
    // Flick, kind 5, becomes 5 locally and 69 globally.
    if (kind < kGestureTap || kind > kGestureRotateEnd) return -1;
    return global ? kind + kGestureGlobalOffset : kind;
}

void QueueGestureEvent(int32_t kind, int32_t map, const int32_t* instances, int32_t count)
{
    g_Gesture_Events.Add(new CGestureEvent(kind, map, instances, count));
}

void ProcessGestureEvents()
{
    for (auto* n = g_Gesture_Events.First(); n != nullptr; n = n->m_pNext) {
        const CGestureEvent* event = n->m_pObj;
        const int64_t stamp = GameStep_BeginPass();
        g_Generic_EventData = event->m_map;
        const int local = ConvertGestureEventToZVEvent(event->m_kind, false);
        for (int32_t i = 0; i < event->m_instanceCount; ++i) {
            const int32_t id = event->m_instances[i];
            if (id < 0) continue;
            CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
            if (instance == nullptr || !InputEvent_TakesPart(instance, stamp) || instance->i_object == nullptr) continue;
            // The id list can be the union of hit tests for several kinds, as a pinch's is, so an
            // instance in it need not have this particular event.
            if (instance->i_object->HasEventRecursive(EVENT_GESTURE, local))
                Perform_Event(instance, instance, EVENT_GESTURE, local);
        }
        const int global = ConvertGestureEventToZVEvent(event->m_kind, true);
        InputEvent_ForReceivers(EVENT_GESTURE, global, stamp,
                                [&](CInstance* instance) { Perform_Event(instance, instance, EVENT_GESTURE, global); });
        g_Generic_EventData = -1;
    }
}

void GetInstanceListWithEventType(int32_t type, int32_t number, float x, float y, int32_t*& ids, int32_t& count,
                                  bool append)
{
    if (!append) {
        MemoryManager::Free(ids);
        ids = nullptr;
        count = 0;
    }
    // Only ids present before this call are compared. With 3 earlier ids and 2 finds, both finds
    // are checked against the first 3, not against each other.
    const int32_t earlier = count;
    int rx = 0, ry = 0;
    GR_Window_Views_Convert(static_cast<int>(x), static_cast<int>(y), &rx, &ry);
    const int64_t stamp = GameStep_BeginPass();
    InputEvent_ForReceivers(type, number, stamp, [&](CInstance* instance) {
        if (!Collision_Point(instance, static_cast<float>(rx), static_cast<float>(ry), true)) return;
        const int32_t id = instance->i_id;
        if (append)
            for (int32_t i = 0; i < earlier; ++i)
                if (ids[i] == id) return;
        ids = static_cast<int32_t*>(
            MemoryManager::ReAlloc(ids, sizeof(int32_t) * static_cast<size_t>(count + 1), __FILE__, __LINE__, false));
        ids[count++] = id;
    });
}

void ProcessGestures(int64_t time)
{
    if (!g_isOrvex) return;
    // Has to come before the updates, which queue this step's events into the same list.
    g_Gesture_Events.DeleteAll();
    UpdateTouchActions(time);
    // Gestures appended during the walk are reached by it in this step.
    for (auto* n = g_Gestures.First(); n != nullptr; n = n->m_pNext) {
        CGesture* g = n->m_pObj;
        g->Update(time);
        g->m_lastUpdate = time;
    }
    ProcessGestureEvents();
    g_Gestures.ForEach([](CGesture* g) {
        if (g->m_state != -1) return;
        g_Gestures.Remove(g);
        delete g;
    });
    // Finished gestures are gone by now; one left in the list would still make its pair count as
    // taken. A gesture made here gets its first Update in the next step.
    AddSingleFingerGestures(time);
    AddMultiFingerGestures(time);
}

void HandleGestures()
{
    if (!g_isOrvex) return;
    ProcessGestures(Timing_Time());
}

void CleanGestures()
{
    g_Gestures.DeleteAll();
    g_Gesture_Events.DeleteAll();
}
