// The motion-planning built-ins: they read their arguments and hand off to
// the steppers (motion_step) and the planning grids (motion_grid), acting
// on the calling instance.
#include "world/builtins_motion_plan.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/motion_step.h"
#include "world/object.h"
#include "world/path.h"

namespace {

// Passed as the target by the variants that take no object argument. Those read the flag after it
// from the script, while the object variants pass the script's own target and fix that flag to
// true.
constexpr int kAll = -3;

// The path a route is written into; a missing one is reported and null.
CPath* RoutePath(const RValue* args, int i)
{
    // The index is checked before Path_Data is asked for the path. Callers must test for null and
    // return, in which case they leave the result as it was handed to them.
    const int index = QXGetInt32(args, i);
    if (!Path_Exists(index)) {
        Error_Show_Action("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Data(index);
}

// F_MpGridAddInstances uses this to pass over instances that are marked or deactivated. The
// pointer is dereferenced at once, so it must not be null.
bool Live(const CInstance* instance) { return !instance->i_marked && !instance->i_deactivated; }

}  // namespace

// --- Linear and potential-field steps and routes ----------------------------

void F_MpLinearStep(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The first three arguments go on as floats; the fourth is the flag that decides how the kAll
    // target is treated by the stepper.
    Builtin_SetBool(&result, Motion_Linear_Step(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                kAll, QXGetBool(args, 3)));
}

void F_MpLinearStepObject(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Here the fourth argument is the target itself, so no flag is left for the script to give and
    // true is passed.
    Builtin_SetBool(&result, Motion_Linear_Step(self, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                QXGetInt32(args, 3), true));
}

void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The path is resolved before anything else, so a bad index ends the call before the planner
    // runs or the other arguments are converted.
    CPath* path = RoutePath(args, 0);
    if (path == nullptr) return;
    Builtin_SetBool(&result, Motion_Linear_Path(self, path, QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                QXGetFloat(args, 3), kAll, QXGetBool(args, 4)));
}

void F_MpLinearPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The route variants put the path in front, which moves every other argument up one place from
    // the step variants: the target is number 3 in F_MpLinearStepObject and number 4 here.
    CPath* path = RoutePath(args, 0);
    if (path == nullptr) return;
    Builtin_SetBool(&result, Motion_Linear_Path(self, path, QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                QXGetFloat(args, 3), QXGetInt32(args, 4), true));
}

void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // No instance is handed on, so these settings are not tied to the caller, and nothing is
    // written to the result.
    Motion_Potential_Settings(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetBool(args, 3));
}

void F_MpPotentialStep(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Motion_Potential_Step(self, QXGetFloat(args, 0), QXGetFloat(args, 1),
                                                   QXGetFloat(args, 2), kAll, QXGetBool(args, 3)));
}

void F_MpPotentialStepObject(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Motion_Potential_Step(self, QXGetFloat(args, 0), QXGetFloat(args, 1),
                                                   QXGetFloat(args, 2), QXGetInt32(args, 3), true));
}

void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Potential routes take one number more than linear ones, at index 4, which pushes the flag to
    // index 5.
    CPath* path = RoutePath(args, 0);
    if (path == nullptr) return;
    Builtin_SetBool(&result, Motion_Potential_Path(self, path, QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                   QXGetFloat(args, 3), QXGetFloat(args, 4), kAll,
                                                   QXGetBool(args, 5)));
}

void F_MpPotentialPathObject(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // As in F_MpPotentialPath, index 4 holds the extra number; index 5 is the target here instead
    // of the flag.
    CPath* path = RoutePath(args, 0);
    if (path == nullptr) return;
    Builtin_SetBool(&result, Motion_Potential_Path(self, path, QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                   QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetInt32(args, 5),
                                                   true));
}

// --- Planning grids -----------------------------------------------------------

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The number returned is what scripts pass back as the first argument of the other grid
    // functions. The six arguments are converted to whole numbers, so no fractional cell size or
    // origin reaches the grid.
    Builtin_SetReal(&result, Motion_Grid_Create(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2),
                                                QXGetInt32(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5)));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { Motion_Grid_Destroy(QXGetInt32(args, 0)); }

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Motion_Grid_ClearAll(QXGetInt32(args, 0));
}

void F_MpGridClearCell(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Motion_Grid_ClearCell(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2));
}

void F_MpGridClearRectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The grid comes first and the four rectangle numbers follow in the script's order; nothing
    // here sorts or clips them.
    Motion_Grid_ClearRectangle(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                               QXGetInt32(args, 4));
}

void F_MpGridAddCell(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Motion_Grid_AddCell(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2));
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The cell's value is returned as a number, not as a bool, so scripts can tell apart whatever
    // values the grid reports.
    Builtin_SetReal(&result, Motion_Grid_GetCell(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_MpGridAddRectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Motion_Grid_AddRectangle(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2), QXGetInt32(args, 3),
                             QXGetInt32(args, 4));
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    // The arguments are converted once, before the loop, and stay the same for every instance
    // added.
    const int grid = QXGetInt32(args, 0);
    const int target = QXGetInt32(args, 1);
    const bool precise = QXGetBool(args, 2);
    // The iterator gets both self and other along with the target, and a null entry ends the walk.
    // A target that matches no instance therefore leaves the grid unchanged. The Live test is made
    // per instance, just before it is added.
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next())
        if (Live(*it)) Motion_Grid_AddInstance(grid, *it, precise);
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The path is the second argument here because the grid takes the first. Only the path is
    // checked at this point; the grid index goes to Motion_Grid_Path as given.
    CPath* path = RoutePath(args, 1);
    if (path == nullptr) return;
    Builtin_SetBool(&result, Motion_Grid_Path(QXGetInt32(args, 0), path, QXGetInt32(args, 2), QXGetInt32(args, 3),
                                              QXGetInt32(args, 4), QXGetInt32(args, 5), QXGetBool(args, 6)));
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) { Motion_Grid_Draw(QXGetInt32(args, 0)); }

void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The planning grid is the first index and the ds_grid that receives its cells is the second.
    Motion_Grid_to_dsGrid(QXGetInt32(args, 0), QXGetInt32(args, 1));
}
