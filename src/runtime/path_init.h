#pragma once
// Start-up of the path module.

// Makes the empty path state at program start.
void INITIALIZE_Path();
