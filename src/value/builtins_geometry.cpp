// The geometry and vector built-ins, and their block of the math area's registration.
#include "value/builtins_math.h"

void InitGeometryFunctions()
{
}
