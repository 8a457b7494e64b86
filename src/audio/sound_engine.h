#pragma once
// The sound engine as start-up, the frame loop and shutdown see it.

// Start-up and shutdown of the sound modules.
void INITIALIZE_Sound_DirectX();
void FINALIZE_Sound();
// Once per frame, before the game step.
void Sound_Tick();
// At the end of a run: stops the engine.
void SND_End();

// Prepares the sound engine's audio groups and assets after the sounds.
void Audio_Prepare();
