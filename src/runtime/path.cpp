#include "runtime/path.h"

// Paths are not loaded from the game data yet, so there is no table to empty.
void Path_Init() {}

void Path_Quit() {}
