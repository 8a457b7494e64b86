#pragma once
// The sound area's registration: the legacy sound and CD names, then the
// audio engine's built-ins, in the order that fixes their ids.
void InitSoundFunctions();
