// The two-finger gestures: pinch and rotate, over pairs of touch actions.
#include <algorithm>
#include <cmath>

#include "data/ds_services.h"
#include "input/gesture.h"
#include "input/touch.h"
#include "room/view_convert.h"
#include "value/degrees.h"

namespace {

constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;
// A finger that moved less than this since it went down counts as still.
constexpr float kMovedInches = 0.001f;

// The order is fixed by GenerateMap, which fills the slots by index: converted x and y, raw x and
// y, then GUI x and y.
const char* const kMidpointKeys[6] = {"midpointX", "midpointY", "rawmidpointX",
                                      "rawmidpointY", "guimidpointX", "guimidpointY"};
const char* const kPivotKeys[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// A pinch (or rotate, by `kind`) already runs on this pair, or some
// two-finger gesture holds exactly one of the two fingers.
bool PairTaken(int32_t kind, int32_t uidA, int32_t uidB)
{
    for (auto* n = g_Gestures.First(); n != nullptr; n = n->m_pNext) {
        CGesture* g = n->m_pObj;
        const bool a = g->IsUsingTouchUID(uidA);
        const bool b = g->IsUsingTouchUID(uidB);
        // A pinch on fingers 1 and 2 bars a two-finger gesture on 2 and 3, but a rotate on 1 and 2
        // may run beside it, since the kinds differ and both fingers match. Single-finger gestures
        // answer false for every uid and so never bar a pair.
        if (g->m_kind == kind && a && b) return true;
        if (g->NumUsedTouches() >= 2 && a != b) return true;
    }
    return false;
}

// Calls test(A, B) for every pair of live touch actions, A before B.
template <typename Fn>
void ForPairs(Fn&& test)
{
    for (auto* na = g_TouchActions.First(); na != nullptr; na = na->m_pNext) {
        if (na->m_pObj->m_released) continue;
        for (auto* nb = na->m_pNext; nb != nullptr; nb = nb->m_pNext) {
            if (nb->m_pObj->m_released) continue;
            test(*na->m_pObj, *nb->m_pObj);
        }
    }
}

// Movement of a finger since it went down, in inches.
void Travel(const CTouchAction& t, float* dx, float* dy)
{
    const TouchRecord* last = t.Last();
    *dx = last != nullptr ? last->xInches - t.m_start.xInches : 0.0f;
    *dy = last != nullptr ? last->yInches - t.m_start.yInches : 0.0f;
}

bool PinchQualifies(const CTouchAction& a, const CTouchAction& b)
{
    // The angle limits become cosines so that they can be compared with dot products of unit
    // vectors; a smaller angle means a larger cosine.
    const float cosT = std::cos(g_GesturePinchPointAngleTowardsThreshold * kDegToRad);
    const float cosA = std::cos(g_GesturePinchPointAngleAwayThreshold * kDegToRad);
    const float cosV = std::cos(g_GesturePinchVelAngleAwayThreshold * kDegToRad);
    float dax, day, dbx, dby;
    Travel(a, &dax, &day);
    Travel(b, &dbx, &dby);
    const float la = Length(dax, day);
    const float lb = Length(dbx, dby);
    if (!(la > g_GesturePinchTriggerDistance || lb > g_GesturePinchTriggerDistance)) return false;

    float ux = 0.0f, uy = 0.0f;
    const TouchRecord* ra = a.Last();
    const TouchRecord* rb = b.Last();
    if (ra != nullptr && rb != nullptr) {
        ux = rb->xInches - ra->xInches;
        uy = rb->yInches - ra->yInches;
        const float lu = Length(ux, uy);
        // Fingers at the same spot have no line between them; the zero vector makes tA and tB 0,
        // which passes neither test while the limits are under 90 degrees.
        if (lu > 0.0f) {
            ux /= lu;
            uy /= lu;
        } else {
            ux = uy = 0.0f;
        }
    }
    const float nax = la > 0.0f ? dax / la : 0.0f, nay = la > 0.0f ? day / la : 0.0f;
    const float nbx = lb > 0.0f ? dbx / lb : 0.0f, nby = lb > 0.0f ? dby / lb : 0.0f;
    // Both values are 1 for travel straight at the other finger and -1 for travel straight away;
    // tB is negated because (ux, uy) points from A to B. With A at (1, 0) moving right and B at
    // (3, 0) moving left, tA is 1 and tB is -(1 * -1) = 1.
    const float tA = ux * nax + uy * nay;
    const float tB = -(ux * nbx + uy * nby);
    const bool movedA = la >= kMovedInches;
    const bool movedB = lb >= kMovedInches;
    auto towardsOrAway = [&](float t) { return t > cosT || t < -cosA; };
    if (movedA && movedB) {
        // Two moving fingers must travel in nearly opposite directions. With a limit under 90
        // degrees, fingers sliding side by side, whose product is near 1, are refused.
        if (!(nax * nbx + nay * nby < -cosV)) return false;
        return towardsOrAway(tA) || towardsOrAway(tB);
    }
    if (movedB) return towardsOrAway(tB);
    return towardsOrAway(tA);
}

bool RotateQualifies(const CTouchAction& A, const CTouchAction& B, int64_t time)
{
    // Walks both histories back from the newest records, adding up how the line between the
    // fingers turned. The pair qualifies when that turn reaches back to the cutoff or beyond and
    // its sum exceeds the trigger angle, so a fast twist has to wait. Going back in time flips the
    // sign of the sum, but just its size is tested.
    const int64_t cutoff = time - g_GestureRotateTriggerTime;
    const float trigger = g_GestureRotateTriggerAngle * kDegToRad;
    const TouchRecord* a = A.Last();
    const TouchRecord* b = B.Last();
    int64_t earliest = time;
    float total = 0.0f;
    if (a != nullptr && b != nullptr) {
        bool known = false;
        float last = 0.0f;
        for (;;) {
            if (a->time < cutoff && b->time < cutoff) {
                earliest = std::min(a->time, b->time);
                break;
            }
            if (a->xInches != b->xInches || a->yInches != b->yInches) {
                const float angle = GesturePairAngle(a->xInches, a->yInches, b->xInches, b->yInches);
                if (!known) {
                    known = true;
                } else {
                    const float newTotal = total + GestureAngleChange(last, angle);
                    // The sign test is on the running sum, not on the single change: after 0.20, a
                    // change of -0.05 leaves 0.15 and the walk goes on, while -0.25 would take it
                    // to -0.05 and stop it with total still 0.20.
                    if (newTotal * total < 0.0f) {
                        // The line turned back: the steady turn ends here.
                        earliest = std::min(a->time, b->time);
                        break;
                    }
                    total = newTotal;
                }
                last = angle;
            }
            // Steps back whichever record is newer, or both on equal times, so the two positions
            // stay close in time. With a at 100 and b at 80, only a moves. At least one of the
            // tests holds, so each round makes progress.
            const bool moveA = a->time >= b->time;
            const bool moveB = b->time >= a->time;
            const TouchRecord* pa = moveA ? A.Before(a) : a;
            const TouchRecord* pb = moveB ? B.Before(b) : b;
            // A history that ends early limits the turn's age. With a cutoff of 900000 and both
            // oldest records at 950000, earliest is 950000 and the pair is refused.
            if (pa == nullptr || pb == nullptr) {
                earliest = std::min(a->time, b->time);
                break;
            }
            a = pa;
            b = pb;
        }
    }
    return earliest <= cutoff && std::fabs(total) > trigger;
}

}  // namespace

float GesturePairAngle(float ax, float ay, float bx, float by)
{
    const float vx = bx - ax;
    const float vy = by - ay;
    // Rounding can put the cosine a hair outside -1..1.
    const float c = std::acos(std::clamp(vy / Length(vx, vy), -1.0f, 1.0f));
    // acos covers half a turn and the sign of vx picks the half. With y growing downwards, B
    // straight below A gives 0, to its right pi/2, above it pi and to its left 3pi/2. Coinciding
    // points would divide 0 by 0, so callers compare the positions first.
    return vx >= 0.0f ? c : kTwoPi - c;
}

float GestureAngleChange(float a, float b)
{
    // Both angles lie within one turn, so one correction is enough: from 6.2 to 0.1 the difference
    // is -6.1, which becomes about 0.18, the short way round.
    float d = b - a;
    if (d > kPi)
        d -= kTwoPi;
    else if (d < -kPi)
        d += kTwoPi;
    return d;
}

void TestForNewPinches(int64_t time)
{
    ForPairs([&](CTouchAction& a, CTouchAction& b) {
        if (PairTaken(4, a.m_uid, b.m_uid) || !PinchQualifies(a, b)) return;
        // The gesture joins the list at once, so later pairs in this same pass see it: with
        // fingers 1, 2 and 3, a pinch on 1 and 2 rules out 1 and 3.
        g_Gestures.Add(new CGesturePinch(time, a.m_uid, b.m_uid));
    });
}

void TestForNewRotates(int64_t time)
{
    ForPairs([&](CTouchAction& a, CTouchAction& b) {
        if (PairTaken(5, a.m_uid, b.m_uid) || !RotateQualifies(a, b, time)) return;
        g_Gestures.Add(new CGestureRotate(time, a.m_uid, b.m_uid));
    });
}

void AddMultiFingerGestures(int64_t time)
{
    TestForNewPinches(time);
    TestForNewRotates(time);
}

// ---------------------------------------------------------------------------
// The shared part of the pinch and the rotate.

CTwoFingerGesture::CTwoFingerGesture(int32_t kind, int64_t time, int32_t uid1, int32_t uid2)
    : m_uid1(uid1), m_uid2(uid2)
{
    m_kind = kind;
    m_state = 0;
    m_startTime = time;
    m_lastUpdate = time;
}

bool CTwoFingerGesture::IsUsingTouch(int32_t touch)
{
    for (int32_t uid : {m_uid1, m_uid2}) {
        const CTouchAction* t = GetTouchActionFromUID(uid);
        if (t != nullptr && t->m_touch == touch) return true;
    }
    return false;
}

CTwoFingerGesture::Finger CTwoFingerGesture::Look(int32_t uid) const
{
    Finger f{GetTouchActionFromUID(uid), -1, 0, 0, 0.0f, 0.0f, false};
    if (f.action == nullptr) return f;
    f.touch = f.action->m_touch;
    if (const TouchRecord* last = f.action->Last()) {
        f.x = last->x;
        f.y = last->y;
        f.xInches = last->xInches;
        f.yInches = last->yInches;
        const TouchRecord* before = f.action->Before(last);
        // A finger with just one record counts as not moved.
        f.moved = before != nullptr && (before->x != last->x || before->y != last->y);
    }
    return f;
}

int32_t CTwoFingerGesture::GenerateMap(const Finger& a, const Finger& b, float cx, float cy,
                                       const char* const centre[6], const char* relativeKey, float relative,
                                       const char* absoluteKey, float absolute) const
{
    float r1x, r1y, g1x, g1y, r2x, r2y, g2x, g2y, rcx, rcy, gcx, gcy;
    ConvertRawPos(static_cast<float>(a.x), static_cast<float>(a.y), m_view, &r1x, &r1y, &g1x, &g1y);
    ConvertRawPos(static_cast<float>(b.x), static_cast<float>(b.y), m_view, &r2x, &r2y, &g2x, &g2y);
    ConvertRawPos(cx, cy, m_view, &rcx, &rcy, &gcx, &gcy);
    const int map = dsMapCreate();
    // CGestureEvent reads this key back to recognise its own map before destroying it.
    dsMapAddDouble(map, "gesture", m_id);
    dsMapAddDouble(map, "touch1", a.touch);
    dsMapAddDouble(map, "touch2", b.touch);
    dsMapAddDouble(map, "posX1", r1x);
    dsMapAddDouble(map, "posY1", r1y);
    dsMapAddDouble(map, "rawposX1", a.x);
    dsMapAddDouble(map, "rawposY1", a.y);
    dsMapAddDouble(map, "guiposX1", g1x);
    dsMapAddDouble(map, "guiposY1", g1y);
    dsMapAddDouble(map, "posX2", r2x);
    dsMapAddDouble(map, "posY2", r2y);
    dsMapAddDouble(map, "rawposX2", b.x);
    dsMapAddDouble(map, "rawposY2", b.y);
    dsMapAddDouble(map, "guiposX2", g2x);
    dsMapAddDouble(map, "guiposY2", g2y);
    dsMapAddDouble(map, centre[0], rcx);
    dsMapAddDouble(map, centre[1], rcy);
    dsMapAddDouble(map, centre[2], cx);
    dsMapAddDouble(map, centre[3], cy);
    dsMapAddDouble(map, centre[4], gcx);
    dsMapAddDouble(map, centre[5], gcy);
    dsMapAddDouble(map, relativeKey, relative);
    dsMapAddDouble(map, absoluteKey, absolute);
    return map;
}

namespace {

bool Ended(const CTouchAction* a, const CTouchAction* b)
{
    return a == nullptr || b == nullptr || a->m_released || b->m_released;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pinch.

void CGesturePinch::QueueScale(int32_t kind, const Finger& a, const Finger& b, float relative, float absolute)
{
    Queue(kind, GenerateMap(a, b, m_midX, m_midY, kMidpointKeys, "relativescale", relative, "absolutescale", absolute));
}

void CGesturePinch::Update(int64_t)
{
    const Finger a = Look(m_uid1);
    const Finger b = Look(m_uid2);
    const float distance = Length(a.xInches - b.xInches, a.yInches - b.yInches);
    if (m_state == 0) {
        // The first update fixes the midpoint and the instances under it, so the same instances
        // get the later events even when the fingers leave them.
        m_midX = static_cast<float>(a.x + b.x) * 0.5f;
        m_midY = static_cast<float>(a.y + b.y) * 0.5f;
        // The first test replaces the list and the rest append, so it ends as the union over the
        // four kinds.
        HitTest(kGesturePinchIn, m_midX, m_midY, false);
        HitTest(kGesturePinchOut, m_midX, m_midY, true);
        HitTest(kGesturePinchStart, m_midX, m_midY, true);
        HitTest(kGesturePinchEnd, m_midX, m_midY, true);
        m_startDistance = distance;
        m_lastDistance = distance;
        // GenerateMap converts with m_view, so it has to be set before the start event is queued.
        m_view = GR_Window_Views_Get_ID(static_cast<int>(m_midX), static_cast<int>(m_midY));
        QueueScale(kGesturePinchStart, a, b, 1.0f, 1.0f);
        m_state = 1;
        return;
    }
    if (m_state != 1) return;
    if (Ended(a.action, b.action)) {
        QueueScale(kGesturePinchEnd, a, b, 1.0f, 1.0f);
        m_state = -1;
        return;
    }
    if (!a.moved && !b.moved) return;
    const float absolute = m_startDistance > 0.0f ? distance / m_startDistance : 1.0f;
    if (m_lastDistance <= 0.0f) return;
    // Relative compares with the last change, absolute with the start: from 2 inches at the start,
    // 2.5 last and 3 now, relative is 1.2 and absolute 1.5, a pinch out. An unchanged distance
    // queues nothing.
    const float relative = distance / m_lastDistance;
    m_lastDistance = distance;
    if (relative > 1.0f)
        QueueScale(kGesturePinchOut, a, b, relative, absolute);
    else if (relative < 1.0f)
        QueueScale(kGesturePinchIn, a, b, relative, absolute);
}

// ---------------------------------------------------------------------------
// Rotate.

void CGestureRotate::QueueAngle(int32_t kind, const Finger& a, const Finger& b, float relative, float absolute)
{
    Queue(kind, GenerateMap(a, b, m_pivotX, m_pivotY, kPivotKeys, "relativeangle", relative, "absoluteangle", absolute));
}

void CGestureRotate::Update(int64_t)
{
    const Finger a = Look(m_uid1);
    const Finger b = Look(m_uid2);
    const bool apart = a.xInches != b.xInches || a.yInches != b.yInches;
    if (m_state == 0) {
        m_pivotX = static_cast<float>(a.x + b.x) * 0.5f;
        m_pivotY = static_cast<float>(a.y + b.y) * 0.5f;
        HitTest(kGestureRotating, m_pivotX, m_pivotY, false);
        HitTest(kGestureRotateStart, m_pivotX, m_pivotY, true);
        HitTest(kGestureRotateEnd, m_pivotX, m_pivotY, true);
        if (apart) m_startAngle = m_lastAngle = GesturePairAngle(a.xInches, a.yInches, b.xInches, b.yInches);
        m_view = GR_Window_Views_Get_ID(static_cast<int>(m_pivotX), static_cast<int>(m_pivotY));
        QueueAngle(kGestureRotateStart, a, b, 0.0f, 0.0f);
        m_state = 1;
        return;
    }
    if (m_state != 1) return;
    if (Ended(a.action, b.action)) {
        QueueAngle(kGestureRotateEnd, a, b, 0.0f, m_totalAngle * kRadToDeg);
        m_state = -1;
        return;
    }
    if (!apart) return;
    const float angle = GesturePairAngle(a.xInches, a.yInches, b.xInches, b.yInches);
    if (angle == m_lastAngle) return;
    const float change = GestureAngleChange(m_lastAngle, angle);
    // Summing the changes instead of subtracting the start angle lets the total pass a full turn:
    // two turns anticlockwise report 720 degrees, though the angle itself is back where it began.
    m_totalAngle += change;
    m_lastAngle = angle;
    QueueAngle(kGestureRotating, a, b, change * kRadToDeg, m_totalAngle * kRadToDeg);
}
