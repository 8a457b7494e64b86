#include "draw/font.h"

// Fonts are not loaded from the game data yet, so there is no table to empty.
void Font_Init() {}
