#pragma once
// The miscellaneous area of the built-in table: the event built-ins and the
// game-speed built-ins. InitMiscFunctions registers them in the area's fixed
// order; the area's other groups take their places between them as their
// bodies arrive.

// Registers the miscellaneous built-ins; once per run, while the game
// data's header is read.
void InitMiscFunctions();
