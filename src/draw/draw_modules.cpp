#include "draw/draw_modules.h"

// INITIALIZE_Particle_Main, FINALIZE_Particle_Main and Part_CreateTextures
// are the particle module's (particle_systems.cpp, particle_types.cpp).

// The sprite record keeps no class-wide state to free; the sprite table is
// freed by FINALIZE_Sprite_Main (sprite.cpp).
void FINALIZE_Sprite_Class() {}

// FINALIZE_Background is the background table's (background.cpp).

// FINALIZE_Font_Main is the font table's (font.cpp), FINALIZE_Graphics_Text
// the text module's (text_layout.cpp).
