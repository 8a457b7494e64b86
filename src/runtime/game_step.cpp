#include "runtime/game_step.h"

// The stages of a step (input, events, motion, collisions) are not written
// yet, so a step does nothing.
void DoAStep() {}
