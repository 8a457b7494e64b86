#pragma once
// Registration of every built-in function, area by area. The order of the
// areas fixes the built-in function ids, which byte code and the compiled
// game refer to, so it never changes.

// Registers every built-in function, writing each area's name on init_csol
// before its group ("HighScore..", "Game..", ... and "Fini\n" at the end).
// The header pre-scan calls it, so every built-in exists before any chunk
// of the game data is loaded.
void InitZVLFunctions();
