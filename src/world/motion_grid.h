#pragma once
// The motion-planning grids.

// Destroys every grid at shutdown.
void FINALIZE_Motion_Grid();
