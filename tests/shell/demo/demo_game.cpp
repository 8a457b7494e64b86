#include "demo_game.h"

#include <initializer_list>

#include "code/function_table.h"
#include "value/rvalue.h"

SLLVMFunc g_FuncDrawSetColour = {"draw_set_colour", 0};
SLLVMFunc g_FuncDrawRectangle = {"draw_rectangle", 0};
SLLVMFunc g_FuncDrawCircle = {"draw_circle", 0};
SLLVMFunc g_FuncDrawHealthbar = {"draw_healthbar", 0};

namespace {

// Calls a built-in by the id the runner bound to its record, with numbers
// for arguments; its result is not used.
void Call(const SLLVMFunc& function, CInstance* self, CInstance* other, std::initializer_list<double> numbers)
{
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(function.val, nullptr, &routine, nullptr, nullptr);
    if (routine == nullptr) return;
    RValue args[16];
    int count = 0;
    for (double n : numbers) {
        if (count == 16) break;
        args[count++] = RValue{{n}, 0, VALUE_REAL};
    }
    RValue result{{0.0}, 0, VALUE_REAL};
    routine(result, self, other, count, args);
}

}  // namespace

void demo_panel_draw(CInstance* self, CInstance* other)
{
    // A teal title plate, a health bar three quarters full, and a pink moon.
    Call(g_FuncDrawSetColour, self, other, {0x808000});
    Call(g_FuncDrawRectangle, self, other, {16, 16, 175, 39, 0});
    Call(g_FuncDrawHealthbar, self, other, {16, 48, 175, 59, 75, 0x202020, 0x50C828, 0x50C828, 0, 1, 1});
    Call(g_FuncDrawSetColour, self, other, {0xC080FF});
    Call(g_FuncDrawCircle, self, other, {640, 120, 30, 0});
}
