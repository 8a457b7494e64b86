#include "audio/sound_engine.h"

// No output device is opened yet: nothing to set up.
void INITIALIZE_Sound_DirectX() {}

// Nothing was set up, so nothing to free.
void FINALIZE_Sound() {}

// Nothing plays yet, so a frame has nothing to advance.
void Sound_Tick() {}

// The engine is never started yet, so there is nothing to stop.
void SND_End() {}

void Audio_Prepare() {}
