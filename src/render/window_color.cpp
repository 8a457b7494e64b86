/*
 * Keeps a background colour: setting forces alpha to 255, reading strips it.
 */
#include "render/window_color.h"

uint32_t g_OutsideViewColour = 0;

void GR_Window_Set_Color(unsigned colour)
{
    g_OutsideViewColour = (colour & 0xFFFFFF) | 0xFF000000;
}

unsigned GR_Window_Get_Color()
{
    return g_OutsideViewColour & 0xFFFFFF;
}
