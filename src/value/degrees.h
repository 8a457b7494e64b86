#pragma once
// Degrees and radians. The game gives angles in degrees; the engine turns
// them into radians and back in single precision with these factors (the
// float nearest pi / 180, and the float just below 180 / pi), so every
// subsystem rounds the same.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// The double-precision factors of the maths built-ins: pi rounded to single
// precision, divided by 180 and dividing 180.
constexpr double kDegToRadDouble = 0.017453293005625408;
constexpr double kRadToDegDouble = 57.29577791868205;
