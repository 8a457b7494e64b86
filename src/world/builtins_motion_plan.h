/*
 * Declares the script-facing entry points for motion planning, which share one signature so that a
 * single macro can declare them all. Results come back through the first parameter, and arguments
 * arrive as an array with its count.
 */
#pragma once
// The motion-planning built-ins of the game area: the linear and
// potential-field steppers and routes, and the planning grids.

class CInstance;
struct RValue;

// The semicolon is part of the macro, so the uses below go without one. A definition must match
// this parameter list exactly, or it becomes a separate overload and the declared one fails to
// link.
#define MOTION_PLAN_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
MOTION_PLAN_BUILTIN(F_MpLinearStep)
MOTION_PLAN_BUILTIN(F_MpLinearPath)
MOTION_PLAN_BUILTIN(F_MpLinearStepObject)
MOTION_PLAN_BUILTIN(F_MpLinearPathObject)
MOTION_PLAN_BUILTIN(F_MpPotentialSettings)
MOTION_PLAN_BUILTIN(F_MpPotentialStep)
MOTION_PLAN_BUILTIN(F_MpPotentialPath)
MOTION_PLAN_BUILTIN(F_MpPotentialStepObject)
MOTION_PLAN_BUILTIN(F_MpPotentialPathObject)
MOTION_PLAN_BUILTIN(F_MpGridCreate)
MOTION_PLAN_BUILTIN(F_MpGridDestroy)
MOTION_PLAN_BUILTIN(F_MpGridClearAll)
MOTION_PLAN_BUILTIN(F_MpGridClearCell)
MOTION_PLAN_BUILTIN(F_MpGridClearRectangle)
MOTION_PLAN_BUILTIN(F_MpGridAddCell)
MOTION_PLAN_BUILTIN(F_MpGridGetCell)
MOTION_PLAN_BUILTIN(F_MpGridAddRectangle)
MOTION_PLAN_BUILTIN(F_MpGridAddInstances)
MOTION_PLAN_BUILTIN(F_MpGridPath)
MOTION_PLAN_BUILTIN(F_MpGridDraw)
MOTION_PLAN_BUILTIN(F_MpGridToDsGrid)
#undef MOTION_PLAN_BUILTIN
