#pragma once
// The collision stage of the game step: finds the pairs of overlapping
// instances whose objects have a collision event for each other, moves
// solid instances back out of each other and raises the collision event
// on both instances of each pair. Fast mode searches the instances on the
// collision test list against the collision tree; slow mode walks the
// object collision pairs prepared at load time.
#include <cstdint>

class CInstance;

void HandleCollision();

// The number of fast collision passes run so far.
int32_t Collision_TestNumber();
