#pragma once
// The performance overlay's input half: the panel's buttons and unlock
// sequences read from the step's mouse (GraphicsPerf::HandleInput, declared
// with the overlay in diag/graphics_perf.h). It stands above the drawing
// half (draw/graphics_perf_draw.h), which reaches it through
// GraphicsPerf::ms_pfnHandleInput.

// Installs the input half: the overlay's end of frame reads the panel's
// clicks before it draws. Called by the graphics start-up.
void GraphicsPerf_InstallInput();
