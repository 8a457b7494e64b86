// The random-number and arithmetic built-ins, and their block of the math area's registration.
#include "value/builtins_math.h"

void InitRandomMathFunctions()
{
}
