#include "draw/background.h"

// Backgrounds are not loaded from the game data yet, so there is no table to
// empty.
void Background_Init() {}
