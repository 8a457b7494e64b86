#include "draw/draw_modules.h"

// Particle systems are not written yet: nothing to set up.
void INITIALIZE_Particle_Main() {}

// No graphics device yet, so there are no textures to make.
void Part_CreateTextures() {}

// Particle systems are not written yet: nothing to free.
void FINALIZE_Particle_Main() {}

// The sprite record keeps no class-wide state to free; the sprite table is
// freed by FINALIZE_Sprite_Main (sprite.cpp).
void FINALIZE_Sprite_Class() {}

// FINALIZE_Background is the background table's (background.cpp).

// Fonts are not loaded yet: nothing to free.
void FINALIZE_Font_Main() {}

// Text drawing keeps no state yet: nothing to free.
void FINALIZE_Graphics_Text() {}
