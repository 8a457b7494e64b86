#pragma once
// The variable tables as their users see them: the name tables and the
// instance-variable count live in variable_names.h.
#include "code/variable_names.h"
