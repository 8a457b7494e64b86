#pragma once
// The math area's registration: four consecutive blocks whose order fixes
// the built-ins' ids: type tests and arrays, random numbers and arithmetic,
// strings, geometry.

// Registers the math area, right after the game area.
void InitMathFunctions();

// The blocks, each in its own file beside its bodies.
void InitTypeArrayFunctions();       // builtins_type.cpp
void InitRandomMathFunctions();      // builtins_random_math.cpp
void InitStringFunctions();          // builtins_string.cpp
void InitGeometryFunctions();        // builtins_geometry.cpp
