#pragma once
// Gesture events: what the recognisers find, delivered to the game as
// events of type 13. An event goes in its local form (number = kind) to
// the instances under the gesture that have it, and in its global form
// (kind + 64) to every instance whose object has that. While it runs,
// event_data names a ds_map with the gesture's positions and measures;
// the map lives until the next gesture stage. Main thread only.
#include <cstdint>

#include "value/linked_list.h"

class CDS_Map;

constexpr int kGestureGlobalOffset = 64;

class CGestureEvent {
public:
    // Takes its own copy of the instance ids.
    CGestureEvent(int32_t kind, int32_t map, const int32_t* instances, int32_t count);
    // Destroys the map, unless game code has destroyed it already (and the
    // id now names another map).
    ~CGestureEvent();
    CGestureEvent(const CGestureEvent&) = delete;
    CGestureEvent& operator=(const CGestureEvent&) = delete;

    int32_t m_kind;
    int32_t m_map;
    int32_t* m_instances = nullptr;
    int32_t m_instanceCount = 0;

private:
    const CDS_Map* m_mapObject;  // the map made for this event
    double m_gesture;            // its "gesture" value
};

// The events queued in the current step, in queue order; owned.
extern SLinkedList<CGestureEvent> g_Gesture_Events;

// The event number of a kind 0..12: the kind, or kind + 64 for the global
// form; -1 for any other kind.
int32_t ConvertGestureEventToZVEvent(int32_t kind, bool global);
// Appends an event to the queue.
void QueueGestureEvent(int32_t kind, int32_t map, const int32_t* instances, int32_t count);
// Dispatches every queued event, local form then global form.
void ProcessGestureEvents();
// The hit test: the ids of the instances under window point (x, y) (by the
// precise test) whose objects have event (type, number). Replaces the
// array, or with append adds the ids not already among the first `count`.
void GetInstanceListWithEventType(int32_t type, int32_t number, float x, float y, int32_t*& ids, int32_t& count,
                                  bool append);

// The gesture stage of the step at step time `time` (microseconds):
// deletes last step's events, updates the touch actions and every gesture,
// dispatches the events, deletes finished gestures and starts new ones.
// Nothing in games of the older format.
void ProcessGestures(int64_t time);
// The stage at the microsecond clock's time; the mouse stage runs it.
void HandleGestures();
// Deletes every gesture and queued event; touch actions stay.
void CleanGestures();
