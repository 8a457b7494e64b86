#pragma once
// The sound area's registration: the legacy sound and CD names, then the
// audio engine's built-ins, in the order that fixes their ids.
void InitSoundFunctions();
// The direct entry points of compiled game code: what "sound_play" and
// "sound_stop" do, for a legacy sound index.
void QXZVL_sound_play(int index);
void QXZVL_sound_stop(int index);
