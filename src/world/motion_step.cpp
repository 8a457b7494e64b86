/*
 * Moves an instance toward a goal step by step, asking TestFree about a landing spot before taking
 * it. The step functions change the instance itself and return true once the goal is reached or
 * lies within one step, even if it is blocked. The path functions call those same steps in a loop
 * on the real instance, record the positions and then put position and direction back. The
 * potential-field steps read the shared Pot_ settings on each call, so a change affects the next
 * step.
 */
#include "world/motion_step.h"

#include <cmath>

#include "value/degrees.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/path.h"

namespace Motion_Potential {
// Serves twice: TryDir refuses a larger turn, and a step that finds no free direction turns the
// instance by exactly this much.
float Pot_Maxrot = 30.0f;
// Must stay above zero, because it advances the direction loop in Motion_Potential_Step.
float Pot_Step = 10.0f;
float Pot_Ahead = 3.0f;
bool Pot_OnSpot = true;
}  // namespace Motion_Potential

using namespace Motion_Potential;

namespace {

constexpr int kAll = -3;
constexpr float kRouteSpeed = 100.0f;

float Distance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// A route ahead is only planned for numbers that can end it: a goal, step,
// start or length limit that is not finite would step on without end.
bool Plannable(const CInstance* instance, float xg, float yg, float step)
{
    return std::isfinite(xg) && std::isfinite(yg) && std::isfinite(step) && std::isfinite(instance->i_x) &&
           std::isfinite(instance->i_y);
}

// Clears the path for a route and makes it straight and open; it starts at
// the instance.
void StartRoute(CPath* path, const CInstance* instance)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(instance->i_x, instance->i_y, kRouteSpeed);
}

// Brings a direction into 0 .. 360 by whole turns: the remainder first, so
// that huge values need no long loops, then the two wraps.
float Wrapped(float a, bool zeroIsFull)
{
    if (!std::isfinite(a)) return a;
    a = std::fmod(a, 360.0f);
    if (zeroIsFull) {
        while (a <= 0.0f) a += 360.0f;
    } else {
        while (a < 0.0f) a += 360.0f;
    }
    while (a >= 360.0f) a -= 360.0f;
    return a;
}

}  // namespace

bool TestFree(CInstance* instance, float x, float y, int object, bool all)
{
    if (object == kAll) return all ? Command_IsEmpty(instance, x, y) : Command_IsFree(instance, x, y);
    // The all flag has no effect here; it only matters when object is -3.
    return !Command_IsMeeting(instance, object, x, y);
}

float ComputeDir(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    // Screen y grows downward, so atan2 gives positive angles below the horizontal and the sign is
    // flipped: dx 1, dy 1 gives 45 and returns 315, while dx 1, dy -1 gives -45 and returns 45.
    const float a = std::atan2(dy, dx) * kRadToDeg;
    return a > 0.0f ? 360.0f - a : -a;
}

float DiffDir(float a, float b)
{
    a = Wrapped(a, true);
    b = Wrapped(b, false);
    const float d = std::fabs(b - a);
    // Takes the shorter way round: 350 and 10 differ by 340, which becomes 20.
    return d > 180.0f ? 360.0f - d : d;
}

bool Motion_Linear_Step(CInstance* instance, float xg, float yg, float step, int object, bool all)
{
    if (instance == nullptr) return false;
    const float x = instance->i_x, y = instance->i_y;
    if (x == xg && y == yg) return true;
    const float d = Distance(x, y, xg, yg);
    const bool arrives = d <= step;
    // Landing exactly on the goal avoids overshooting it. Otherwise the offset is scaled to the
    // step: from (0, 0) to (30, 40) with step 10, d is 50 and the instance lands on (6, 8).
    const float nx = arrives ? xg : x + (xg - x) * step / d;
    const float ny = arrives ? yg : y + (yg - y) * step / d;
    // A blocked goal within reach still counts as reached.
    if (!TestFree(instance, nx, ny, object, all)) return arrives;
    instance->SetDirection(ComputeDir(x, y, nx, ny));
    instance->SetPosition(nx, ny);
    return arrives;
}

bool TryDir(float dir, CInstance* instance, float step, int object, bool all)
{
    if (instance == nullptr) return false;
    if (DiffDir(dir, instance->i_direction) > Pot_Maxrot) return false;
    const float c = std::cos(dir * kDegToRad), n = std::sin(dir * kDegToRad);
    const float x = instance->i_x, y = instance->i_y;
    // Only two spots are tested, the far one first and nothing between them. With direction 90,
    // step 4 and Pot_Ahead 3 these are y - 12 and then y - 4.
    if (!TestFree(instance, x + Pot_Ahead * step * c, y - Pot_Ahead * step * n, object, all)) return false;
    const float sx = x + step * c, sy = y - step * n;
    if (!TestFree(instance, sx, sy, object, all)) return false;
    instance->SetDirection(dir);
    instance->SetPosition(sx, sy);
    return true;
}

bool Motion_Potential_Step(CInstance* instance, float xg, float yg, float step, int object, bool all)
{
    if (instance == nullptr) return false;
    const float x = instance->i_x, y = instance->i_y;
    if (x == xg && y == yg) return true;
    // The final move onto the goal ignores Pot_Maxrot and the look-ahead.
    if (Distance(x, y, xg, yg) <= step) {
        if (TestFree(instance, xg, yg, object, all)) {
            instance->SetDirection(ComputeDir(x, y, xg, yg));
            instance->SetPosition(xg, yg);
        }
        return true;
    }
    const float g = ComputeDir(x, y, xg, yg);
    // Offset 0 names the straight direction once; after it each offset is
    // tried to the right (clockwise) first, then to the left.
    for (float o = 0.0f; o < 180.0f; o += Pot_Step) {
        // False here means the instance moved but has not arrived. With Pot_Step 10 the offsets
        // run from 0 to 170, so at most 35 directions are tried.
        if (TryDir(g - o, instance, step, object, all)) return false;
        if (o > 0.0f && TryDir(g + o, instance, step, object, all)) return false;
    }
    // The position stays the same, but the new facing brings other directions within Pot_Maxrot on
    // the next call.
    if (Pot_OnSpot) instance->SetDirection(instance->i_direction + Pot_Maxrot);
    return false;
}

void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot)
{
    Pot_Maxrot = maxrot < 1.0f ? 1.0f : maxrot;
    // The floor of 1 keeps the offset loop in Motion_Potential_Step advancing; with 0 it would
    // never end.
    Pot_Step = rotstep < 1.0f ? 1.0f : rotstep;
    Pot_Ahead = ahead < 1.0f ? 1.0f : ahead;
    Pot_OnSpot = onspot;
}

bool Motion_Linear_Path(CInstance* instance, CPath* path, float xg, float yg, float step, int object, bool all)
{
    // Written as !(step > 0) so that NaN is refused too. A refused call leaves the path untouched.
    if (instance == nullptr || path == nullptr || !(step > 0.0f) || !Plannable(instance, xg, yg, step)) return false;
    const float x0 = instance->i_x, y0 = instance->i_y, dir0 = instance->i_direction;
    StartRoute(path, instance);
    bool arrived = false;
    for (;;) {
        const float px = instance->i_x, py = instance->i_y;
        if (Motion_Linear_Step(instance, xg, yg, step, object, all)) {
            path->AddPoint(xg, yg, kRouteSpeed);
            arrived = true;
            break;
        }
        // A blocked linear step changes nothing, so the next would fail the same way. The points
        // gathered so far stay in the path.
        if (instance->i_x == px && instance->i_y == py) break;
        path->AddPoint(instance->i_x, instance->i_y, kRouteSpeed);
    }
    instance->SetPosition(x0, y0);
    instance->SetDirection(dir0);
    return arrived;
}

bool Motion_Potential_Path(CInstance* instance, CPath* path, float xg, float yg, float step, float factor,
                           int object, bool all)
{
    if (instance == nullptr || path == nullptr || !(step > 0.0f) || !(factor >= 1.0f)) return false;
    // Detours may use up to factor times the straight distance: 100 away with factor 4 allows a
    // length of 400.
    const float limit = factor * Distance(instance->i_x, instance->i_y, xg, yg);
    if (!Plannable(instance, xg, yg, step) || !std::isfinite(limit)) return false;
    const float x0 = instance->i_x, y0 = instance->i_y, dir0 = instance->i_direction;
    StartRoute(path, instance);
    bool arrived = Motion_Potential_Step(instance, xg, yg, step, object, all);
    int stalled = 0;
    float previous = 0.0f;
    while (!arrived) {
        path->AddPoint(instance->i_x, instance->i_y, kRouteSpeed);
        const float length = path->GetPathLength();
        // Checked after the point is added, so a route that is given up can end slightly beyond
        // the limit.
        if (length > limit) break;
        if (length == previous) {
            // The instance turned on the spot; give up after 101 such rounds.
            if (stalled > 99) break;
            ++stalled;
        } else {
            stalled = 0;
        }
        previous = length;
        arrived = Motion_Potential_Step(instance, xg, yg, step, object, all);
    }
    if (arrived) path->AddPoint(xg, yg, kRouteSpeed);
    // Every way out of the loop leads here, so the instance gets its start position and direction
    // back whether or not the goal was reached.
    instance->SetPosition(x0, y0);
    instance->SetDirection(dir0);
    return arrived;
}
