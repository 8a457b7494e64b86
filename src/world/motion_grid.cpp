#include "world/motion_grid.h"

// Grids are not written yet, so none exists to destroy.
void FINALIZE_Motion_Grid() {}
