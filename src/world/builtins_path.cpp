#include "world/builtins_path.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/path.h"

namespace {

CPath* PathArg(RValue* args)
{
    return Path_Data(QXGetInt32(args, 0));
}

// A query of the path named by the first argument; `missing` when there is
// no such path.
template <typename Get>
void Answer(RValue& result, RValue* args, double missing, Get&& get)
{
    CPath* path = PathArg(args);
    Builtin_SetReal(&result, path != nullptr ? static_cast<double>(get(*path)) : missing);
}

// An edit of the path named by the first argument; nothing for a missing
// path.
template <typename Edit>
void Change(RValue* args, Edit&& edit)
{
    if (CPath* path = PathArg(args)) edit(*path);
}

}  // namespace

void F_PathName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, Path_Name(QXGetInt32(args, 0)));
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Path_Exists(QXGetInt32(args, 0)));
}

void F_PathGetLength(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](CPath& p) { return p.GetPathLength(); });
}

void F_PathGetTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float factor = QXGetFloat(args, 1);
    Answer(result, args, -1, [factor](CPath& p) { return factor * p.GetPathTime(); });
}

void F_PathGetKind(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](CPath& p) { return p.GetKind(); });
}

void F_PathGetClosed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, 0, [](CPath& p) { return p.GetClosed() ? 1 : 0; });
}

void F_PathGetPrecision(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](CPath& p) { return p.GetPrecision(); });
}

void F_PathGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Answer(result, args, -1, [](CPath& p) { return p.GetCount(); });
}

// A missing point reads as the way point (0, 0, speed 1).
void F_PathGetPointX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int n = QXGetInt32(args, 1);
    Answer(result, args, -1, [n](CPath& p) { return p.GetPoint(n)->x; });
}

void F_PathGetPointY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int n = QXGetInt32(args, 1);
    Answer(result, args, -1, [n](CPath& p) { return p.GetPoint(n)->y; });
}

void F_PathGetPointSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int n = QXGetInt32(args, 1);
    Answer(result, args, -1, [n](CPath& p) { return p.GetPoint(n)->speed; });
}

void F_PathGetX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float t = QXGetFloat(args, 1);
    Answer(result, args, -1, [t](CPath& p) { return p.XPosition(t); });
}

void F_PathGetY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float t = QXGetFloat(args, 1);
    Answer(result, args, -1, [t](CPath& p) { return p.YPosition(t); });
}

void F_PathGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float t = QXGetFloat(args, 1);
    Answer(result, args, -1, [t](CPath& p) { return p.Speed(t); });
}

void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.SetKind(QXGetInt32(args, 1)); });
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.SetClosed(QXGetBool(args, 1)); });
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.SetPrecision(QXGetInt32(args, 1)); });
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Path_Add());
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_Show_Action("Trying to duplicate non-existing path.", false);
        Builtin_SetReal(&result, 0);
        return;
    }
    Builtin_SetReal(&result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!Path_Assign(QXGetInt32(args, 0), QXGetInt32(args, 1))) Error_Show_Action("Error assigning a path.", false);
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CPath* target = Path_Data(QXGetInt32(args, 0));
    if (target == nullptr) {
        Error_Show_Action("Appending to non-existing path.", false);
        return;
    }
    const CPath* source = Path_Data(QXGetInt32(args, 1));
    if (source == nullptr) {
        Error_Show_Action("Appending a non-existing path.", false);
        return;
    }
    target->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!Path_Delete(QXGetInt32(args, 0))) {
        Error_Show_Action("Trying to delete non-existing path.", false);
        Builtin_SetReal(&result, 0);
        return;
    }
    Builtin_SetReal(&result, 1);
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.AddPoint(QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3)); });
}

void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) {
        p.InsertPoint(QXGetInt32(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4));
    });
}

void F_PathChangePoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) {
        p.ChangePoint(QXGetInt32(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4));
    });
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.DeletePoint(QXGetInt32(args, 1)); });
}

void F_PathClearPoints(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [](CPath& p) { p.Clear(); });
}

void F_PathReverse(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [](CPath& p) { p.Reverse(); });
}

void F_PathMirror(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [](CPath& p) { p.Mirror(); });
}

void F_PathFlip(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [](CPath& p) { p.Flip(); });
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.Rotate(QXGetFloat(args, 1)); });
}

void F_PathRescale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.Scale(QXGetFloat(args, 1), QXGetFloat(args, 2)); });
}

void F_PathShift(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Change(args, [args](CPath& p) { p.Shift(QXGetFloat(args, 1), QXGetFloat(args, 2)); });
}

// path_start(path, speed, end action, absolute): scale 1, orientation 0.
void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self == nullptr) return;
    self->Assign_Path(QXGetInt32(args, 0), QXGetFloat(args, 1), 1.0f, 0.0f, !QXGetBool(args, 3), QXGetInt32(args, 2));
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    if (self == nullptr) return;
    self->Assign_Path(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// draw_path(path, x, y, absolute): where the path lies, or with its start
// at (x, y).
void F_DrawPath(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_Show_Action("Trying to drawn non-existing path.", false);
        return;
    }
    const CPath* path = Path_Data(index);
    if (QXGetBool(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(QXGetFloat(args, 1), QXGetFloat(args, 2), false);
}
