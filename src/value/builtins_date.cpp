// The date and time built-ins and their registration group.
#include "value/builtins_date.h"

void InitDateFunctions()
{
}
