#include "render/graphics.h"

// No device exists yet: a frame has nothing to begin, draw or present.
void GR_D3D_Start_Frame() {}

void GR_D3D_Finish_Frame(bool /*present*/) {}

// Without a device there is nothing to reset or close.
void GR_D3D_Reset() {}

void GR_D3D_PartialReset() {}

void GR_D3D_End() {}

// The vertex-buffer built-ins are not written yet: nothing to register.
void Setup_VertexBufferFunctions(bool /*debug*/) {}

// The window's graphics state has nothing to set up yet.
void INITIALIZE_Graphics_Window() {}

// No vertex format is made yet: nothing to free.
void FINALIZE_VertexFormats() {}

// No display state is kept yet: nothing to free.
void FINALIZE_Graphics_Display() {}
