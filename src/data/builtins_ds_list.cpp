// The stack, queue and list built-ins.
#include <memory>

#include "data/builtins_ds.h"
#include "data/builtins_ds_support.h"
#include "data/ds_list.h"

// ---------------------------------------------------------------------------
// Stack

int QXZVL_ds_stack_create()
{
    // The table takes ownership through the unique_ptr, and scripts hold only the number that Add
    // returns.
    return DsStacks().Add(std::make_unique<CDS_Stack>());
}

void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, QXZVL_ds_stack_create());
}

void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinDestroy(DsStacks(), args, false);
}

void F_DsStackClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinClear(DsStacks(), args);
}

void F_DsStackCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinCopy(DsStacks(), args);
}

void F_DsStackSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinSize(result, DsStacks(), args);
}

void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinEmpty(result, DsStacks(), args);
}

void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // With fewer than two arguments there is nothing to push, so the call ends in the same report
    // as an unknown id. The test on argc also keeps args[0] from being read when there are no
    // arguments.
    CDS_Stack* stack = argc >= 2 ? DsStacks().Get(QXGetInt32(args, 0)) : nullptr;
    if (stack == nullptr) {
        DsReportNoStructure();
        return;
    }
    // Values go on from left to right, so the last one ends on top: for the arguments (id, 1, 2,
    // 3) the loop runs i from 1 to 3, and the next pop gives 3.
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}

// The same steps as F_DsStackPush for callers that hold an array of pointers: args[0] is still the
// id and the values start at args[1].
void QXZVL_ds_stack_push(int argc, QXRValue** args)
{
    CDS_Stack* stack = argc >= 2 ? DsStacks().Get(INT32_RValue(args[0])) : nullptr;
    if (stack == nullptr) {
        DsReportNoStructure();
        return;
    }
    for (int i = 1; i < argc; ++i) stack->Push(args[i]);
}

// Hands back the pointer from Pop as it is, where F_DsStackPop copies the value into a result.
// Null is also the answer for an id without a stack, so the caller has to test for it.
RValue* QXZVL_ds_stack_pop(int id)
{
    CDS_Stack* stack = DsFind(DsStacks(), id);
    return stack != nullptr ? stack->Pop() : nullptr;
}

void F_DsStackPop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // When the lookup finds no stack, the result stays as the caller set it. The same holds for
    // the other one-line readers here that test the pointer first.
    if (CDS_Stack* stack = DsArg(DsStacks(), args, 0)) DsCopyOut(result, stack->Pop());
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* stack = DsArg(DsStacks(), args, 0)) DsCopyOut(result, stack->Top());
}

void F_DsStackWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinWrite(result, DsStacks(), args);
}

void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DsBuiltinRead(DsStacks(), args, DsLegacyFlag(argc, args));
}

// ---------------------------------------------------------------------------
// Queue

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, DsQueues().Add(std::make_unique<CDS_Queue>()));
}

void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinDestroy(DsQueues(), args, false);
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinClear(DsQueues(), args);
}

void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinCopy(DsQueues(), args);
}

void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinSize(result, DsQueues(), args);
}

void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinEmpty(result, DsQueues(), args);
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Only a call without any arguments is turned away here, before args[0] is read. A call with
    // the id alone is accepted and adds nothing, while F_DsStackPush reports in that case.
    if (argc < 1) {
        DsReportNoStructure();
        return;
    }
    CDS_Queue* queue = DsArg(DsQueues(), args, 0);
    if (queue == nullptr) return;
    // Values join in argument order, so for (id, 1, 2) the 1 is dequeued before the 2.
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg(DsQueues(), args, 0)) DsCopyOut(result, queue->Dequeue());
}

void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg(DsQueues(), args, 0)) DsCopyOut(result, queue->Head());
}

void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* queue = DsArg(DsQueues(), args, 0)) DsCopyOut(result, queue->Tail());
}

void F_DsQueueWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinWrite(result, DsQueues(), args);
}

void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DsBuiltinRead(DsQueues(), args, DsLegacyFlag(argc, args));
}

// ---------------------------------------------------------------------------
// List

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, DsLists().Add(std::make_unique<CDS_List>()));
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Lists and maps pass true as the last argument, stacks and queues pass false; a change to one
    // call should keep that split.
    DsBuiltinDestroy(DsLists(), args, true);
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinClear(DsLists(), args);
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinCopy(DsLists(), args);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinSize(result, DsLists(), args);
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinEmpty(result, DsLists(), args);
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The id alone is not enough: without a value the call reports a missing structure even if the
    // list exists.
    CDS_List* list = argc >= 2 ? DsLists().Get(QXGetInt32(args, 0)) : nullptr;
    if (list == nullptr) {
        DsReportNoStructure();
        return;
    }
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The position is converted to an integer, while the value is passed by address with its kind
    // untouched.
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Insert(QXGetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Replace(QXGetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Delete(QXGetInt32(args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The index is written only when the list exists, so a missing list can be told apart from
    // whatever number Find gives.
    if (CDS_List* list = DsArg(DsLists(), args, 0)) Builtin_SetReal(&result, list->Find(&args[1]));
}

void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsArg(DsLists(), args, 0)) DsCopyOut(result, list->GetValue(QXGetInt32(args, 1)));
}

namespace {

// Marks the entry at the position as owning the map (list) its number
// names, unless that structure holds this list already: the nesting would
// then make a loop, and clearing either would reach the other forever.
void MarkEntry(RValue& result, RValue* args, uint32_t mark)
{
    // The number is kept beside the pointer because the loop check below names both structures by
    // id.
    const int id = QXGetInt32(args, 0);
    CDS_List* list = DsFind(DsLists(), id);
    if (list == nullptr) return;
    // This points at the entry inside the list, not at a copy, so writing its kind further down
    // changes the list itself.
    RValue* cell = list->GetValue(QXGetInt32(args, 1));
    if (cell == nullptr) {
        DsCopyOut(result, nullptr);
        return;
    }
    // The entry means only the mark asked for.
    const uint32_t kind = (cell->kind & ~kDsMarkBits) | mark;
    // The loop check runs only if the entry's own kind together with the mark counts as nested;
    // other entries go straight to the assignment. As an example, marking an entry of list 3 that
    // holds 5 as a map asks whether map 5 already leads back to list 3.
    if (DsIsNestedMark(kind)) {
        const DsKind nested = mark == kDsMarkMap ? DsKind::Map : DsKind::List;
        if (DsNestingWouldLoop(nested, TruncToInt32(cell->val), DsKind::List, id)) {
            Error_Show_Action(kDsNestingLoop, false);
            DsCopyOut(result, nullptr);
            return;
        }
    }
    // The kind is stored only after the checks, so a refused mark leaves the entry exactly as it
    // was.
    cell->kind = kind;
    DsCopyOut(result, cell);
}

}  // namespace

void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MarkEntry(result, args, kDsMarkList);
}

void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    MarkEntry(result, args, kDsMarkMap);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Sort(QXGetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Shuffle();
}

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DsBuiltinWrite(result, DsLists(), args);
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DsBuiltinRead(DsLists(), args, DsLegacyFlag(argc, args));
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The null last argument says that the old value is not wanted; F_DsListSetPost passes its
    // result there instead.
    if (CDS_List* list = DsArg(DsLists(), args, 0)) list->Set(QXGetInt32(args, 1), &args[2], nullptr);
}

// Answers with the value the entry had before the store, as x++ does in C, while F_DsListSetPre
// answers with the new one, as ++x does. Both store args[2] at position args[1].
void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DsArg(DsLists(), args, 0);
    if (list == nullptr) return;
    // The old value (marks and all) reaches the result without its marks.
    if (list->Set(QXGetInt32(args, 1), &args[2], &result) != nullptr) result.kind &= MASK_KIND_RVALUE;
}

void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DsArg(DsLists(), args, 0);
    if (list == nullptr) return;
    // What Set returns is not looked at, so the answer below is args[2] whatever became of the
    // store.
    list->Set(QXGetInt32(args, 1), &args[2], nullptr);
    // The answer is taken from the argument rather than read back from the list, which saves a
    // second lookup of the position.
    DsCopyOut(result, &args[2]);
}
