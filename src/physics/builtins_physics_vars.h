#pragma once
// Built-in variables of an instance's physics body (phy_...).
#include "code/builtin_variables.h"

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// The physics variables of the instance block (phy_...).
void InitPhysicsVariables();
