#pragma once
// The demo room's drawing logic: the panel object's draw event, which draws
// the room's primitives through the built-ins, and the records of the
// built-ins it calls (bound to their function ids when the game loads).
#include "code/llvm_handover.h"

class CInstance;

// The draw event of the panel object.
void demo_panel_draw(CInstance* self, CInstance* other);

// The built-ins the game calls, as records the runner binds by name.
extern SLLVMFunc g_FuncDrawSetColour;
extern SLLVMFunc g_FuncDrawRectangle;
extern SLLVMFunc g_FuncDrawCircle;
extern SLLVMFunc g_FuncDrawHealthbar;
