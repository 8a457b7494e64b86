/*
 * Turns raw touch positions into tap, double-tap, drag and flick events, each queued with a ds map
 * of positions. A finger that is down and unclaimed starts as a CGestureUnknown, which becomes a
 * drag when held or moved quickly and a tap when released; a tap may in turn lead to a double tap
 * or a drag. A gesture passes its touch on by appending another to g_Gestures, and sets m_state to
 * -1 when it is finished.
 */
#include "input/gesture.h"

#include <cmath>

#include "code/events.h"
#include "data/ds_services.h"
#include "input/gesture_events.h"
#include "input/input.h"
#include "input/touch.h"
#include "room/view_convert.h"
#include "value/memory_manager.h"

// Times are in microseconds, so this is 0.16 s; a hold of exactly 160000 is not yet a drag.
int64_t g_GestureDragTriggerTime = 160000;
float g_GestureDragTriggerDistance = 0.1f;
float g_GestureFlickTriggerSpeed = 2.0f;
int64_t g_GestureDoubleTapTriggerTime = 100000;
float g_GestureDoubleTapTriggerDistance = 0.1f;
float g_GesturePinchTriggerDistance = 0.1f;
float g_GesturePinchPointAngleTowardsThreshold = 45.0f;
float g_GesturePinchPointAngleAwayThreshold = 45.0f;
float g_GesturePinchVelAngleAwayThreshold = 45.0f;
int64_t g_GestureRotateTriggerTime = 160000;
float g_GestureRotateTriggerAngle = 5.0f;
bool g_GestureUseTapCount = true;

SLinkedList<CGesture> g_Gestures;
// Rises by one per gesture built, so a touch changes id as it is passed on: unknown 0, tap 1,
// double tap 2.
int32_t g_GestureID = 0;

// Repeats the initial values above, so a new default has to be entered in both places. Gestures
// under way read these globals at each update and follow the reset.
void Gesture_ResetTunables()
{
    g_GestureDragTriggerTime = 160000;
    g_GestureDragTriggerDistance = 0.1f;
    g_GestureFlickTriggerSpeed = 2.0f;
    g_GestureDoubleTapTriggerTime = 100000;
    g_GestureDoubleTapTriggerDistance = 0.1f;
    g_GesturePinchTriggerDistance = 0.1f;
    g_GesturePinchPointAngleTowardsThreshold = 45.0f;
    g_GesturePinchPointAngleAwayThreshold = 45.0f;
    g_GesturePinchVelAngleAwayThreshold = 45.0f;
    g_GestureRotateTriggerTime = 160000;
    g_GestureRotateTriggerAngle = 5.0f;
    g_GestureUseTapCount = true;
}

// ---------------------------------------------------------------------------
// The base.

CGesture::CGesture() : m_id(g_GestureID++) {}

CGesture::~CGesture()
{
    MemoryManager::Free(m_instances);
}

void CGesture::HitTest(int32_t kind, float x, float y, bool append)
{
    GetInstanceListWithEventType(EVENT_GESTURE, kind, x, y, m_instances, m_instanceCount, append);
}

void CGesture::Queue(int32_t kind, int32_t map)
{
    QueueGestureEvent(kind, map, m_instances, m_instanceCount);
}

// ---------------------------------------------------------------------------
// Single-finger gestures.

CSingleFingerGesture::CSingleFingerGesture(int32_t kind, int64_t time, int32_t touch, int32_t x, int32_t y,
                                           int32_t startX, int32_t startY)
    : m_touch(touch), m_x(x), m_y(y), m_startX(startX), m_startY(startY)
{
    m_kind = kind;
    m_state = 0;
    m_startTime = time;
    m_lastUpdate = time;
}

bool CSingleFingerGesture::Down() const { return IO_Button_Down(1, m_touch); }

float CSingleFingerGesture::LastMoveInches() const { return CalcDistInches(m_dx, m_dy); }

// While the finger is up nothing here changes, so after release the positions and deltas still
// describe the last step it was down. m_lastUpdate is read but left alone, because the drag's
// release code needs the same interval afterwards.
void CSingleFingerGesture::CommonUpdate(int64_t time)
{
    if (!Down()) return;
    m_prevX = m_x;
    m_prevY = m_y;
    m_x = GetRawMouseX(m_touch);
    m_y = GetRawMouseY(m_touch);
    m_dx = m_x - m_prevX;
    m_dy = m_y - m_prevY;
    if (time - m_lastUpdate >= 1) {
        const float seconds = static_cast<float>(time - m_lastUpdate) * 1e-6f;
        m_speed = CalcDistInches(m_dx, m_dy) / seconds;
    }
    // The view is kept once found; a finger that crosses into another view is still measured in
    // the first.
    if (m_view == -1) m_view = GR_Window_Views_Get_ID(m_x, m_y);
}

// Converts the current, previous and start points through the same view and stores them in raw,
// view and GUI coordinates; the diff keys are current minus previous. Returns the map's id, so
// callers can add their own keys before queueing.
int32_t CSingleFingerGesture::GenerateMap(int32_t x, int32_t y, int32_t prevX, int32_t prevY, int64_t)
{
    float rx, ry, gx, gy, prx, pry, pgx, pgy, srx, sry, sgx, sgy;
    ConvertRawPos(static_cast<float>(x), static_cast<float>(y), m_view, &rx, &ry, &gx, &gy);
    ConvertRawPos(static_cast<float>(prevX), static_cast<float>(prevY), m_view, &prx, &pry, &pgx, &pgy);
    ConvertRawPos(static_cast<float>(m_startX), static_cast<float>(m_startY), m_view, &srx, &sry, &sgx, &sgy);
    const int map = dsMapCreate();
    dsMapAddDouble(map, "gesture", m_id);
    dsMapAddDouble(map, "touch", m_touch);
    dsMapAddDouble(map, "posX", rx);
    dsMapAddDouble(map, "posY", ry);
    dsMapAddDouble(map, "rawposX", x);
    dsMapAddDouble(map, "rawposY", y);
    dsMapAddDouble(map, "guiposX", gx);
    dsMapAddDouble(map, "guiposY", gy);
    dsMapAddDouble(map, "diffX", rx - prx);
    dsMapAddDouble(map, "diffY", ry - pry);
    dsMapAddDouble(map, "rawdiffX", x - prevX);
    dsMapAddDouble(map, "rawdiffY", y - prevY);
    dsMapAddDouble(map, "guidiffX", gx - pgx);
    dsMapAddDouble(map, "guidiffY", gy - pgy);
    dsMapAddDouble(map, "rawstartposX", m_startX);
    dsMapAddDouble(map, "rawstartposY", m_startY);
    dsMapAddDouble(map, "guistartposX", sgx);
    dsMapAddDouble(map, "guistartposY", sgy);
    dsMapAddDouble(map, "viewstartposX", srx);
    dsMapAddDouble(map, "viewstartposY", sry);
    return map;
}

void CSingleFingerGesture::QueueTap(int32_t x, int32_t y, int32_t prevX, int32_t prevY, int32_t count)
{
    const int map = GenerateMap(x, y, prevX, prevY, 0);
    dsMapAddDouble(map, "tapcount", count);
    HitTest(kGestureTap, static_cast<float>(x), static_cast<float>(y), false);
    Queue(kGestureTap, map);
}

namespace {

// Gestures made during an update join the end of the list, so the walk of
// the gesture stage reaches them in the same step.
void Append(CGesture* gesture) { g_Gestures.Add(gesture); }

// Either test is enough. moveInches is the last step's movement, not the distance from the start,
// so by default a slow slide of 0.05 inches a step becomes a drag only through the time limit.
bool DragRule(int64_t time, int64_t since, float moveInches)
{
    return time - since > g_GestureDragTriggerTime || moveInches > g_GestureDragTriggerDistance;
}

}  // namespace

void CGestureUnknown::Update(int64_t time)
{
    CommonUpdate(time);
    if (Down()) {
        if (DragRule(time, m_startTime, LastMoveInches())) {
            Append(new CGestureDrag(time, m_touch, m_startX, m_startY));
            m_state = -1;
        }
        return;
    }
    Append(new CGestureTap(time, m_touch, m_x, m_y, m_startX, m_startY));
    m_state = -1;
}

void CGestureTap::Update(int64_t time)
{
    CommonUpdate(time);
    const bool down = Down();
    const float fromStart = CalcDistInches(m_x - m_startX, m_y - m_startY);
    // Without counting, the tap is held back: it is queued once the wait runs out or a new press
    // lands too far away, while a near press makes a double tap instead.
    if (!g_GestureUseTapCount) {
        if (time - m_startTime > g_GestureDoubleTapTriggerTime) {
            QueueTap(m_x, m_y, m_prevX, m_prevY, 1);
            m_state = -1;
        } else if (down) {
            if (fromStart >= g_GestureDoubleTapTriggerDistance)
                QueueTap(m_x, m_y, m_prevX, m_prevY, 1);
            else
                Append(new CGestureDoubleTap(time, m_touch, m_x, m_y));
            m_state = -1;
        }
        return;
    }
    // State 0 reports the first tap, 1 waits for another press and 2 for its release. Three quick
    // taps queue tapcount 1, 2 and 3; m_startTime restarts at each change, so every wait has its
    // own limit.
    switch (m_state) {
        case 0:
            m_tapCount = 1;
            QueueTap(m_x, m_y, m_prevX, m_prevY, m_tapCount);
            m_startTime = time;
            m_state = 1;
            break;
        case 1:
            if (time - m_startTime > g_GestureDoubleTapTriggerTime) {
                m_state = -1;
            } else if (down) {
                if (fromStart >= g_GestureDoubleTapTriggerDistance) {
                    m_state = -1;
                } else {
                    m_startTime = time;
                    m_state = 2;
                    // Only the second press makes a double tap; at the third, m_tapCount is
                    // already 2.
                    if (m_tapCount == 1) Append(new CGestureDoubleTap(time, m_touch, m_x, m_y));
                }
            }
            break;
        case 2:
            if (down) {
                if (DragRule(time, m_startTime, LastMoveInches())) {
                    Append(new CGestureDrag(time, m_touch, m_startX, m_startY));
                    m_state = -1;
                }
            } else {
                ++m_tapCount;
                QueueTap(m_x, m_y, m_prevX, m_prevY, m_tapCount);
                m_startTime = time;
                m_state = 1;
            }
            break;
        default: break;
    }
}

void CGestureDoubleTap::Update(int64_t time)
{
    CommonUpdate(time);
    if (Down()) {
        if (!DragRule(time, m_startTime, LastMoveInches())) return;
        // With counting on, CGestureTap makes the drag from its state 2 and has already queued the
        // tap, so this gesture just ends. With it off, the tap was held back and is queued here.
        if (!g_GestureUseTapCount) {
            Append(new CGestureDrag(time, m_touch, m_startX, m_startY));
            QueueTap(m_startX, m_startY, m_prevX, m_prevY, 1);
        }
        m_state = -1;
        return;
    }
    const int map = GenerateMap(m_x, m_y, m_prevX, m_prevY, time);
    HitTest(kGestureDoubleTap, static_cast<float>(m_x), static_cast<float>(m_y), false);
    Queue(kGestureDoubleTap, map);
    m_state = -1;
}

void CGestureDrag::Update(int64_t time)
{
    CommonUpdate(time);
    const float sx = static_cast<float>(m_startX);
    const float sy = static_cast<float>(m_startY);
    // The start is reported even if the finger is already up; release waits for the next update.
    // The four hit tests gather one list that later events reuse, so an instance keeps its drag
    // after the finger leaves it.
    if (m_state == 0) {
        const int map = GenerateMap(m_startX, m_startY, m_startX, m_startY, time);
        HitTest(kGestureDragStart, sx, sy, false);
        HitTest(kGestureDragging, sx, sy, true);
        HitTest(kGestureDragEnd, sx, sy, true);
        HitTest(kGestureFlick, sx, sy, true);
        Queue(kGestureDragStart, map);
        m_state = 1;
        return;
    }
    if (m_state != 1) return;
    if (Down()) {
        if (m_x != m_prevX || m_y != m_prevY) Queue(kGestureDragging, GenerateMap(m_x, m_y, m_prevX, m_prevY, time));
        return;
    }
    const int map = GenerateMap(m_x, m_y, m_prevX, m_prevY, time);
    // Pixels per second over the last step, whole pixels, then inches.
    const float dt = static_cast<float>(time - m_lastUpdate) * 1e-6f;
    int32_t vx = 0, vy = 0;
    // Moving 20 pixels in 16000 microseconds gives about 1250 pixels a second; a zero interval
    // leaves the speed at 0.
    if (dt != 0.0f) {
        vx = static_cast<int32_t>(static_cast<float>(m_x - m_prevX) / dt);
        vy = static_cast<int32_t>(static_cast<float>(m_y - m_prevY) / dt);
    }
    const bool flick = CalcDistInches(vx, vy) > g_GestureFlickTriggerSpeed;
    dsMapAddDouble(map, "isflick", flick ? 1.0 : 0.0);
    Queue(kGestureDragEnd, map);
    if (flick) {
        const int flickMap = GenerateMap(m_x, m_y, m_prevX, m_prevY, time);
        // Adds instances under the release point to those found at the start.
        HitTest(kGestureFlick, static_cast<float>(m_x), static_cast<float>(m_y), true);
        Queue(kGestureFlick, flickMap);
    }
    m_state = -1;
}

// Skips touches that a listed gesture claims; otherwise a held finger would gain another
// CGestureUnknown at each call.
void AddSingleFingerGestures(int64_t time)
{
    for (int i = 0; i < kTouchDevices; ++i) {
        if (!IO_Button_Down(1, i)) continue;
        bool used = false;
        for (auto* n = g_Gestures.First(); n != nullptr && !used; n = n->m_pNext) used = n->m_pObj->IsUsingTouch(i);
        if (!used) Append(new CGestureUnknown(time, i, GetRawMouseX(i), GetRawMouseY(i)));
    }
}
