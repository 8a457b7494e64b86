/*
 * Gives state scripts emitter sound, an end-of-animation test and an entry reset.
 */
#include "ashen/fighter.h"

namespace ashen {

void PlayOnEmitter(CInstance* self, CInstance* other, const QXRValue& sound, double loop)
{
    Call(self, other, fn::audio_play_sound_on, {V(self, iv::s_emit), sound, loop, 1});
}

// Frames count from 0: with six frames, an index of 5 or more ends the animation.
bool AnimationEnded(CInstance* self)
{
    return zvl::GreaterEqual(Get(self, bv::image_index), Get(self, bv::image_number) - 1);
}

void RestartAndStop(CInstance* self, CInstance* other)
{
    if (!Truth(V(self, iv::starting))) return;
    Set(self, bv::image_index, 0.0);
    V(self, iv::velocity) = Array(self, other, {0.0, 0.0});
}

}  // namespace ashen
