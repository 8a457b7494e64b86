// The timeline built-ins: thin bodies over the timeline table. Built-ins
// given an index without a timeline do nothing; only timeline_delete says
// so.
#include "code/builtin_accessor.h"
#include "code/builtins_script.h"
#include "code/error.h"
#include "code/timeline.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

// Turns game code's timeline calls into calls on the timeline table. Existence, name, addition and
// deletion go to the table directly; the functions that edit or measure one timeline first fetch
// it with TimeLine_Data and use the pointer only within that call. The editing functions never
// write result, while the measuring ones give -1 when there is no timeline.
void F_TimelineExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, TimeLine_Exists(QXGetInt32(args, 0)));
}

void F_TimelineName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, TimeLine_Name(QXGetInt32(args, 0)));
}

void F_TimelineAdd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, TimeLine_Add());
}

void F_TimelineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The table reports failure by returning false, so a failed delete gives both an error message
    // and the result 0, and game code can test for it.
    if (!TimeLine_Delete(QXGetInt32(args, 0))) {
        Error_Show_Action("Trying to delete non-existing timeline.", false);
        Builtin_SetReal(&result, 0);
        return;
    }
    Builtin_SetReal(&result, 1);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CTimeLine* timeline = TimeLine_Data(QXGetInt32(args, 0))) timeline->DeleteMoment(QXGetInt32(args, 1));
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CTimeLine* timeline = TimeLine_Data(QXGetInt32(args, 0))) timeline->Clear();
}

void F_TimelineMomentAdd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Neither the arguments nor the timeline table is touched, so a call has no effect beyond this
    // console line.
    dbg_csol->Output("%s", "timeline_moment_add :: deprecated function\n");
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CTimeLine* timeline = TimeLine_Data(QXGetInt32(args, 0));
    if (timeline == nullptr) return;
    const int step = QXGetInt32(args, 1);
    const int script = QXGetInt32(args, 2);
    // Find gives -1 when no moment has this step, and only then is one added. Otherwise the
    // existing moment is changed, so setting step 30 twice does not add a second moment for it.
    if (timeline->Find(step) == -1) {
        timeline->AddMomentScript(step, script);
    } else {
        timeline->MakeMomentScript(step, script);
    }
}

void F_TimelineSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CTimeLine* timeline = TimeLine_Data(QXGetInt32(args, 0));
    // An existing timeline without moments gives its count of 0, which keeps it distinct from the
    // -1 of a missing one.
    Builtin_SetReal(&result, timeline != nullptr ? timeline->GetCount() : -1);
}

void F_TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CTimeLine* timeline = TimeLine_Data(QXGetInt32(args, 0));
    // Reads the step at the last position instead of searching for the largest, so the answer
    // relies on moments being held in ascending step order. With 3 moments it asks for position 2.
    Builtin_SetReal(&result, timeline != nullptr ? timeline->GetStep(timeline->GetCount() - 1) : -1);
}
