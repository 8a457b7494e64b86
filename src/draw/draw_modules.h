#pragma once
// Start-up and shutdown of the drawing modules (drawing state, particles,
// sprites, backgrounds, fonts, text), called at their fixed places when the
// runner starts and ends.

void INITIALIZE_Graphics_Draw();
void INITIALIZE_Particle_Main();
// Makes the fourteen particle shape textures from the built-in files.
void Part_CreateTextures();

void FINALIZE_Particle_Main();
void FINALIZE_Sprite_Class();
void FINALIZE_Sprite_Main();
void FINALIZE_Background();
void FINALIZE_Font_Main();
void FINALIZE_Graphics_Text();
