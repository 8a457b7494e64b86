#pragma once
// The graphics device as the frame loop and start-up see it: the frame's
// begin and end, device resets and shutdown, and the modules' start-up and
// shutdown routines. No device is opened yet (the runner runs headless), so
// a frame is begun and ended without drawing anything.

// Begins a render frame.
void GR_D3D_Start_Frame();
// Ends the render frame; presents it when `present` is set (with the swap
// interval of the frame loop) once a window exists.
void GR_D3D_Finish_Frame(bool present);
// A full and a partial reset of the device.
void GR_D3D_Reset();
void GR_D3D_PartialReset();
// Closes the device.
void GR_D3D_End();

// Registers the vertex-buffer built-ins in their checked (debug) or
// unchecked form.
void Setup_VertexBufferFunctions(bool debug);

// Start-up of the window's graphics state, and the finalisers of the vertex
// formats and of the display.
void INITIALIZE_Graphics_Window();
void FINALIZE_VertexFormats();
void FINALIZE_Graphics_Display();
