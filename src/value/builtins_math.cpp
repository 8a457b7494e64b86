/*
 * Runs the four math registration blocks in turn.
 */
#include "value/builtins_math.h"

void InitMathFunctions()
{
    // Adding a built-in here shifts the later blocks' ids.
    InitTypeArrayFunctions();
    InitRandomMathFunctions();
    InitStringFunctions();
    InitGeometryFunctions();
}
