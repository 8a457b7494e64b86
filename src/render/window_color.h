#pragma once
// The colour the window shows outside the views.
#include <cstdint>

// 0xAABBGGRR, always opaque once set.
extern uint32_t g_OutsideViewColour;

// Sets the window's background colour: the low 24 bits of colour, opaque.
void GR_Window_Set_Color(unsigned colour);
// The window's background colour without its alpha byte.
unsigned GR_Window_Get_Color();
