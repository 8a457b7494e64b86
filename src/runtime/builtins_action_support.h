#pragma once
// Helpers shared by the two files of the action built-ins.
#include <initializer_list>
#include <memory>
#include <vector>

#include "value/memory_manager.h"
#include "value/rvalue.h"

class CInstance;

// An action built-in's definition; most actions use only some of the
// parameters, so the body starts with UNUSED_ACTION_PARAMS().
#define ACTION(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
#define UNUSED_ACTION_PARAMS() \
    (void)result;              \
    (void)self;                \
    (void)other;               \
    (void)argc;                \
    (void)args

namespace action_support {

// What the relative flag adds to a position: self's x or y, else 0.
float RelX(CInstance* self);
float RelY(CInstance* self);
// A condition's result: the number 1 or 0.
void Condition(RValue& result, bool truth);

struct TextFree {
    void operator()(char* text) const { MemoryManager::Free(text); }
};
using Text = std::unique_ptr<char, TextFree>;
// A value's text form, with '#' line breaks when asked.
Text TextForm(const RValue* value, bool hashBreaks);

RValue Number(double d);
RValue String(const char* text);
// Runs the built-in of that name (never a script) with the arguments,
// which it releases; its result as a number, 0 when it has none.
double CallBuiltin(const char* name, CInstance* self, CInstance* other, std::initializer_list<RValue> args);
// Operation 1: less, 2: greater, any other: equal.
bool Compare(double left, double right, int operation);

}  // namespace action_support

// Registers the score, particle, drawing and settings actions
// (builtins_action_draw.cpp), in their place after the others.
void InitActionDrawFunctions();
