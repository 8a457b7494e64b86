#pragma once
// The game area's registration: movement and placement, motion and
// planning, collision and instance queries, creation and destruction,
// activation, room changes, game control and the containment tests, in
// that order (the order fixes the built-ins' ids).

void InitGameFunctions();
