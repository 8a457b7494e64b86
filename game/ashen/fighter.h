#pragma once
// Small steps the player's and the enemies' state scripts share.
#include "ashen/api.h"

namespace ashen {

// Plays a sound on the fighter's own emitter at priority 1 (looping when
// loop is 1).
void PlayOnEmitter(CInstance* self, CInstance* other, const QXRValue& sound, double loop = 0);

// The state's animation has reached its last frame.
bool AnimationEnded(CInstance* self);

// On the first step of a state: the animation restarts and the fighter
// stops.
void RestartAndStop(CInstance* self, CInstance* other);

// The player's run: velocity[0] += x_direction * horizontal_acceleration,
// held within +-max_velocity_x.
void DriveHorizontally(CInstance* self, CInstance* other);

}  // namespace ashen
