#pragma once
// The gesture recognisers. A single-finger gesture follows one pointer
// device from its press: undecided, then a tap (perhaps followed by a
// double tap) or a drag (ending, when the finger leaves fast, in a flick).
// A two-finger gesture follows a pair of touch actions: a pinch when the
// fingers move towards or away from each other, a rotate when the line
// between them turns. Every live gesture is in g_Gestures; the gesture
// stage (gesture_events.h) updates each once per step, deletes the
// finished ones and then asks the creators for new ones.
//
// Thresholds are physical: inches and inches per second through the
// screen's resolution, times in microseconds of the step clock. Main
// thread only.
#include <cstdint>

#include "value/linked_list.h"

// What the gestures report (also the local event numbers).
enum GestureKind : int32_t {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};

// Tunables; the gesture_* built-ins read and write them.
extern int64_t g_GestureDragTriggerTime;       // microseconds
extern float g_GestureDragTriggerDistance;     // inches
extern float g_GestureFlickTriggerSpeed;       // inches per second
extern int64_t g_GestureDoubleTapTriggerTime;  // microseconds
extern float g_GestureDoubleTapTriggerDistance;
extern float g_GesturePinchTriggerDistance;
extern float g_GesturePinchPointAngleTowardsThreshold;  // degrees
extern float g_GesturePinchPointAngleAwayThreshold;
extern float g_GesturePinchVelAngleAwayThreshold;
extern int64_t g_GestureRotateTriggerTime;
extern float g_GestureRotateTriggerAngle;  // degrees
extern bool g_GestureUseTapCount;
// Puts every tunable back to its default.
void Gesture_ResetTunables();

class CGesture {
public:
    CGesture();
    virtual ~CGesture();
    CGesture(const CGesture&) = delete;
    CGesture& operator=(const CGesture&) = delete;

    virtual void Update(int64_t time) = 0;
    virtual bool IsUsingTouch(int32_t touch) = 0;
    virtual bool IsUsingTouchUID(int32_t uid) = 0;
    virtual int32_t NumUsedTouches() = 0;

    // Replaces m_instances with the instances under window point (x, y)
    // that have gesture event `kind`; the append form adds those not yet
    // there.
    void HitTest(int32_t kind, float x, float y, bool append);
    // Queues event `kind` with the map and a copy of m_instances.
    void Queue(int32_t kind, int32_t map);

    int32_t m_id;
    int32_t m_kind = -1;  // 0 undecided, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    int32_t* m_instances = nullptr;  // memory manager, owned
    int32_t m_instanceCount = 0;
    int32_t m_state = -2;  // -1: finished
    int64_t m_startTime = -1;
    int64_t m_lastUpdate = 0;
};

class CSingleFingerGesture : public CGesture {
public:
    // A made gesture: next id, state 0, start time and last update `time`,
    // on device `touch` at current position (x, y) and start position
    // (startX, startY), previous position (0, 0), no movement.
    CSingleFingerGesture(int32_t kind, int64_t time, int32_t touch, int32_t x, int32_t y, int32_t startX,
                         int32_t startY);
    bool IsUsingTouch(int32_t touch) override { return touch == m_touch; }
    bool IsUsingTouchUID(int32_t) override { return false; }
    int32_t NumUsedTouches() override { return 1; }
    virtual void CommonUpdate(int64_t time);
    // The single-finger event map of position (x, y) and previous position
    // (prevX, prevY); its ds_map id.
    virtual int32_t GenerateMap(int32_t x, int32_t y, int32_t prevX, int32_t prevY, int64_t time);

protected:
    bool Down() const;
    float LastMoveInches() const;
    // Queues a tap event with "tapcount" at (x, y) (instances by hit test).
    void QueueTap(int32_t x, int32_t y, int32_t prevX, int32_t prevY, int32_t count);

public:
    int32_t m_touch;
    int32_t m_view = -1;
    int32_t m_x, m_y;
    int32_t m_prevX = 0, m_prevY = 0;
    int32_t m_startX, m_startY;
    int32_t m_dx = 0, m_dy = 0;
    float m_speed = 0.0f;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int64_t time, int32_t touch, int32_t x, int32_t y)
        : CSingleFingerGesture(0, time, touch, x, y, x, y) {}
    void Update(int64_t time) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int64_t time, int32_t touch, int32_t x, int32_t y, int32_t startX, int32_t startY)
        : CSingleFingerGesture(1, time, touch, x, y, startX, startY) {}
    void Update(int64_t time) override;
    int32_t m_tapCount = 0;
};

class CGestureDoubleTap : public CSingleFingerGesture {
public:
    CGestureDoubleTap(int64_t time, int32_t touch, int32_t x, int32_t y)
        : CSingleFingerGesture(2, time, touch, x, y, x, y) {}
    void Update(int64_t time) override;
    int32_t m_tapCount = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag(int64_t time, int32_t touch, int32_t x, int32_t y)
        : CSingleFingerGesture(3, time, touch, x, y, x, y) {}
    void Update(int64_t time) override;
};

class CTouchAction;

// The base of the pinch and the rotate: a pair of touch actions by uid.
class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int32_t kind, int64_t time, int32_t uid1, int32_t uid2);
    bool IsUsingTouch(int32_t touch) override;
    bool IsUsingTouchUID(int32_t uid) override { return uid == m_uid1 || uid == m_uid2; }
    int32_t NumUsedTouches() override { return 2; }

protected:
    // A finger's last record as seen by the update: device -1 at (0, 0)
    // when its touch action is gone.
    struct Finger {
        CTouchAction* action;
        int32_t touch;
        int32_t x, y;
        float xInches, yInches;
        bool moved;  // the record before the last is missing or elsewhere
    };
    Finger Look(int32_t uid) const;
    // The two-finger map; `centre` names the midpoint or pivot keys and
    // `measure` the two closing keys.
    int32_t GenerateMap(const Finger& a, const Finger& b, float cx, float cy, const char* const centre[6],
                        const char* relativeKey, float relative, const char* absoluteKey, float absolute) const;

public:
    int32_t m_uid1;
    int32_t m_uid2;
    int32_t m_view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch(int64_t time, int32_t uid1, int32_t uid2) : CTwoFingerGesture(4, time, uid1, uid2) {}
    void Update(int64_t time) override;
    float m_midX = 0.0f, m_midY = 0.0f;
    float m_startDistance = 0.0f;
    float m_lastDistance = 0.0f;

private:
    void QueueScale(int32_t kind, const Finger& a, const Finger& b, float relative, float absolute);
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate(int64_t time, int32_t uid1, int32_t uid2) : CTwoFingerGesture(5, time, uid1, uid2) {}
    void Update(int64_t time) override;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    float m_startAngle = 0.0f;
    float m_lastAngle = 0.0f;
    float m_totalAngle = 0.0f;

private:
    void QueueAngle(int32_t kind, const Finger& a, const Finger& b, float relative, float absolute);
};

// The live gestures in the order they were made; the list owns them.
extern SLinkedList<CGesture> g_Gestures;
extern int32_t g_GestureID;

// An undecided gesture for each newly pressed finger.
void AddSingleFingerGestures(int64_t time);
// Pinches and rotates for qualifying pairs of live touch actions.
void TestForNewPinches(int64_t time);
void TestForNewRotates(int64_t time);
void AddMultiFingerGestures(int64_t time);

// The angle of the line from (ax, ay) to (bx, by), in [0, 2pi), growing
// anticlockwise on the screen; the positions must differ.
float GesturePairAngle(float ax, float ay, float bx, float by);
// b - a brought into -pi..pi.
float GestureAngleChange(float a, float b);
