#pragma once
// The gamepad area: the gamepad built-ins and the hardware-mapping
// built-ins; registering them also fills the mapping database and opens
// the system's gamepads.
void InitGamepadFunctions();
