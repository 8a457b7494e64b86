// The creation, copy, change and destruction built-ins: they read their
// arguments and hand off to the instance commands.
#include "world/builtins_instance_commands.h"

#include "code/builtin_accessor.h"
#include "code/events.h"
#include "room/room.h"
#include "world/instance_change.h"
#include "value/array_class.h"
#include "value/conversion.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

// The failure answer of layer creation and of copying; the other creation calls use -1.
constexpr int kNoone = -4;

// An instance answer: with the object collector on, a reference to the
// instance (null when there is none); otherwise its id, or failed.
void SetInstanceResult(RValue& result, CInstance* instance, int failed)
{
    if (g_fJSGarbageCollection) {
        if (instance == nullptr) {
            result.kind = VALUE_NULL;
            result.ptr = nullptr;
        } else {
            result.kind = VALUE_OBJECT;
            result.pObj = instance;
        }
        result.flags = 0;
        return;
    }
    // The failure value differs between callers, -1 or noone, and matters only here, since a
    // reference answer uses null instead.
    Builtin_SetReal(&result, instance != nullptr ? instance->i_id : failed);
}

// Compares pointers over the whole queue, so the cost grows with its length.
bool InQueue(const cARRAY_CLASS_NO_DELETE<CInstance*>& queue, const CInstance* instance)
{
    for (int i = 0; i < queue.Count(); ++i)
        if (queue[i] == instance) return true;
    return false;
}

}  // namespace

void F_InstanceCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Scripts pass x, y, object, while the command takes the object first.
    CInstance* instance = Command_Create(QXGetInt32(args, 2), QXGetFloat(args, 0), QXGetFloat(args, 1));
    SetInstanceResult(result, instance, -1);
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance =
        Command_Create_Depth(QXGetInt32(args, 3), QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2));
    SetInstanceResult(result, instance, -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    const float y = QXGetFloat(args, 1);
    const int object = QXGetInt32(args, 3);
    // The kind of the argument picks the overload, so the string "5" is looked up as a layer name
    // and the number 5 as a layer id.
    CInstance* instance = KIND_RValue(&args[2]) == VALUE_STRING
                              ? Command_Create_Layer(object, x, y, QXGetString(args, 2))
                              : Command_Create_Layer(object, x, y, QXGetInt32(args, 2));
    SetInstanceResult(result, instance, kNoone);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Stored first so that each early return below already answers noone.
    Builtin_SetReal(&result, kNoone);
    if (self == nullptr || Run_Room == nullptr) return;
    const bool performEvents = QXGetBool(args, 0);
    // The copy starts as a new instance of self's object at self's position, which gives it an id
    // of its own.
    CInstance* copy = Run_Room->AddInstance(self->i_x, self->i_y, self->i_objindex);
    if (copy == nullptr) return;
    // Everything but the id comes from self.
    const int id = copy->i_id;
    copy->Assign(self, true);
    // Assign takes over self's data, so the id saved above is put back; without this the copy
    // would not keep the id it was added with.
    copy->SetID(id, false);
    // The copy joins the depth queue at most once, as in the depth setter, so that the step can
    // sort it into place.
    if (!InQueue(g_InstanceChangeDepth, copy)) {
        const int n = g_InstanceChangeDepth.Count();
        g_InstanceChangeDepth.setLength(n + 1);
        g_InstanceChangeDepth[n] = copy;
    }
    if (performEvents) {
        // Pre-create runs before create, and i_created is set only after both. Without
        // performEvents neither event runs and the flag is not set here.
        Perform_Event(copy, copy, EVENT_PRE_CREATE, 0);
        Perform_Event(copy, copy, EVENT_CREATE, 0);
        copy->i_created = 1;
    }
    // Uses the saved id, so the answer does not depend on what the events did to the copy. It is a
    // number even with the object collector on.
    Builtin_SetReal(&result, id);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    QXZVL_instance_change(self, QXGetInt32(args, 0), QXGetBool(args, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // With no arguments the calling instance is destroyed, with its destroy event.
    const int target = argc > 0 ? QXGetInt32(args, 0) : -1;
    const bool performDestroyEvent = argc > 1 ? QXGetBool(args, 1) : true;
    DoInstanceDestroy(self, other, target, performDestroyEvent);
}

void F_InstanceSprite(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_SetSprite(self, QXGetInt32(args, 0));
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_DestroyAt(QXGetFloat(args, 0), QXGetFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_ChangeAt(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetInt32(args, 2), QXGetBool(args, 3));
}

void DoDestroy(CInstance* instance, bool performDestroyEvent)
{
    // This guard keeps an instance from being destroyed, and counted, a second time by a later
    // call.
    if (instance == nullptr || instance->i_marked || instance->i_deactivated) return;
    if (performDestroyEvent) {
        Command_Destroy(instance);
        return;
    }
    // The clean-up event runs before the mark is set, so its code still works on an unmarked
    // instance.
    Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    instance->i_marked = 1;
    // Kept in step with the mark set above: one more marked instance, one more in the count.
    CInstance::ms_markedCount += 1;
}

void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool performDestroyEvent)
{
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        CInstance* instance = *it;
        // Tested for each instance as it is reached, because events run for an earlier one may
        // have marked or deactivated it meanwhile.
        if (!instance->i_marked && !instance->i_deactivated) DoDestroy(instance, performDestroyEvent);
    }
}

int QXZVL_instance_create(float x, float y, int object)
{
    CInstance* instance = Command_Create(object, x, y);
    // Answers the plain id in either collector mode, unlike F_InstanceCreate.
    return instance != nullptr ? instance->i_id : -1;
}

void QXZVL_instance_change(CInstance* self, int object, bool performEvents)
{
    Command_Change(self, object, performEvents);
}

void QXZVL_instance_destroy(CInstance* self, CInstance* other, int argc, QXRValue** args)
{
    // A null argument pointer counts as absent, just like a short argc, and falls back to self;
    // the flag below falls back to true in the same way.
    const int target = argc > 0 && args[0] != nullptr ? INT32_RValue(args[0]) : -1;
    const bool performDestroyEvent = argc > 1 && args[1] != nullptr ? BOOL_RValue(args[1]) : true;
    DoInstanceDestroy(self, other, target, performDestroyEvent);
}
