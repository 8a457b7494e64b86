// The gesture_* built-ins: setters store a tunable of the recognisers (times
// given in seconds, kept in microseconds), getters read it back.
#include "input/builtins_gesture.h"

#include <algorithm>
#include <cmath>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "input/gesture.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// Seconds to whole microseconds, truncated. Kept within ±2^62 so that the
// conversion is defined and the recognisers' time differences cannot
// overflow; not a number counts as 0.
int64_t Microseconds(const RValue* args)
{
    constexpr double kLimit = 0x1p62;
    const double us = QXGetReal(args, 0) * 1000000.0;
    if (std::isnan(us)) return 0;
    return static_cast<int64_t>(std::clamp(us, -kLimit, kLimit));
}
double Seconds(int64_t microseconds) { return static_cast<double>(microseconds) * 1e-6; }

void F_GestureDragTime(RValue&, CInstance*, CInstance*, int, RValue* args) { g_GestureDragTriggerTime = Microseconds(args); }
void F_GestureDragDistance(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GestureDragTriggerDistance = QXGetFloat(args, 0);
}
void F_GestureFlickSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) { g_GestureFlickTriggerSpeed = QXGetFloat(args, 0); }
void F_GestureDoubleTapTime(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GestureDoubleTapTriggerTime = Microseconds(args);
}
void F_GestureDoubleTapDistance(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GestureDoubleTapTriggerDistance = QXGetFloat(args, 0);
}
void F_GesturePinchDistance(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GesturePinchTriggerDistance = QXGetFloat(args, 0);
}
void F_GesturePinchAngleTowards(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GesturePinchPointAngleTowardsThreshold = QXGetFloat(args, 0);
}
void F_GesturePinchAngleAway(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GesturePinchPointAngleAwayThreshold = QXGetFloat(args, 0);
}
void F_GestureRotateTime(RValue&, CInstance*, CInstance*, int, RValue* args) { g_GestureRotateTriggerTime = Microseconds(args); }
void F_GestureRotateAngle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_GestureRotateTriggerAngle = QXGetFloat(args, 0);
}
void F_GestureTapCount(RValue&, CInstance*, CInstance*, int, RValue* args) { g_GestureUseTapCount = QXGetBool(args, 0); }

void F_GestureGetDragTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Seconds(g_GestureDragTriggerTime));
}
void F_GestureGetDragDistance(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GestureDragTriggerDistance);
}
void F_GestureGetFlickSpeed(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GestureFlickTriggerSpeed);
}
void F_GestureGetDoubleTapTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Seconds(g_GestureDoubleTapTriggerTime));
}
void F_GestureGetDoubleTapDistance(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GestureDoubleTapTriggerDistance);
}
void F_GestureGetPinchDistance(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GesturePinchTriggerDistance);
}
void F_GestureGetPinchAngleTowards(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GesturePinchPointAngleTowardsThreshold);
}
void F_GestureGetPinchAngleAway(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GesturePinchPointAngleAwayThreshold);
}
void F_GestureGetRotateTime(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Seconds(g_GestureRotateTriggerTime));
}
void F_GestureGetRotateAngle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GestureRotateTriggerAngle);
}
void F_GestureGetTapCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_GestureUseTapCount ? 1.0 : 0.0);
}

}  // namespace

void AddGestureFunctions()
{
    Function_Add("gesture_drag_time", F_GestureDragTime, 1, false);
    Function_Add("gesture_drag_distance", F_GestureDragDistance, 1, false);
    Function_Add("gesture_flick_speed", F_GestureFlickSpeed, 1, false);
    Function_Add("gesture_double_tap_time", F_GestureDoubleTapTime, 1, false);
    Function_Add("gesture_double_tap_distance", F_GestureDoubleTapDistance, 1, false);
    Function_Add("gesture_pinch_distance", F_GesturePinchDistance, 1, false);
    Function_Add("gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1, false);
    Function_Add("gesture_pinch_angle_away", F_GesturePinchAngleAway, 1, false);
    Function_Add("gesture_rotate_time", F_GestureRotateTime, 1, false);
    Function_Add("gesture_rotate_angle", F_GestureRotateAngle, 1, false);
    Function_Add("gesture_tap_count", F_GestureTapCount, 1, false);
    Function_Add("gesture_get_drag_time", F_GestureGetDragTime, 0, false);
    Function_Add("gesture_get_drag_distance", F_GestureGetDragDistance, 0, false);
    Function_Add("gesture_get_flick_speed", F_GestureGetFlickSpeed, 0, false);
    Function_Add("gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0, false);
    Function_Add("gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0, false);
    Function_Add("gesture_get_pinch_distance", F_GestureGetPinchDistance, 0, false);
    Function_Add("gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0, false);
    Function_Add("gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0, false);
    Function_Add("gesture_get_rotate_time", F_GestureGetRotateTime, 0, false);
    Function_Add("gesture_get_rotate_angle", F_GestureGetRotateAngle, 0, false);
    Function_Add("gesture_get_tap_count", F_GestureGetTapCount, 0, false);
}
