/*
 * Reads, writes, declares and saves game variables, addressed by an id and a target. An id from 0
 * up to kBuiltinVariableIdLimit goes to a registered getter or setter; one from kVariableIdBase up
 * becomes a slot, looked up in the object's dense block and then in its property map. Targets
 * become instances through walks over the room, an object's instance list and the pending arrays,
 * which the interpreter's and the compiled game's paths share. The declared flags are kept apart
 * from the values, and a saved game is read into a record before it is applied.
 */
#include "code/variable_access.h"

#include <cstdint>
#include <cstdio>

#include "code/builtin_variables.h"
#include "code/error.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "code/variable_runtime.h"
#include "data/buffer_record.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"
#include "value/array_class.h"
#include "value/hash_map.h"
#include "value/rvalue.h"
#include "value/make_value.h"

// Raised when a read by target meets no instance, which tells that case from a read that failed
// for another reason. Variable_GetValue lowers it on entry.
bool g_fInstanceNotFound = false;

// Null counts as holding nothing, so callers pass g_pGlobal or a scope without a test of their
// own.
bool Variable_HoldsSlots(const QXObjectBase* obj)
{
    return obj != nullptr && obj->m_slotCount != 0;
}

// Does not make a missing slot, unlike SlotForWrite. The pointer leads into the object's own
// storage, so writing through it changes the variable.
RValue* Variable_FindSlot(QXObjectBase* obj, int slot)
{
    if (obj == nullptr || slot < 0) return nullptr;
    // With a capacity of 8, slot 7 comes from the block and slot 8 is searched in the map.
    // Negative slots must be gone by now, since the cast would turn -1 into 4294967295.
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(slot) < obj->m_capacity)
        return &obj->m_denseValues[slot];
    if (obj->m_pPropertyMap == nullptr) return nullptr;
    RValue** found = obj->m_pPropertyMap->Find(slot);
    return found != nullptr ? *found : nullptr;
}

namespace {

// One flag per global slot: declared as a global by name.
cARRAY_STRUCTURE<bool> globdecl;

constexpr int kTargetAll = -3;
// Splits the targets: 99999 is still an object index, 100000 is the first instance id.
constexpr int kInstanceIdBase = 100000;
constexpr uint32_t kFlagsForNewSlot = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
const char* const kUnknownObject = "<unknown_object>";

// ---- ids -------------------------------------------------------------------

// The registered built-in of an id, or null.
const RVariableRoutine* BuiltinOf(int id)
{
    if (id < 0 || id >= kBuiltinVariableIdLimit || id >= builtin_numb) return nullptr;
    return &builtin_variables[id];
}

// Tests the range only, not whether a routine is registered. An id in the range without a routine
// therefore fails as a built-in and is not tried as a slot.
bool IsBuiltinId(int id)
{
    return id >= 0 && id < kBuiltinVariableIdLimit;
}

// The slot of a user-variable id, or -1.
int SlotOfId(int id)
{
    // kVariableIdBase + 5 is slot 5. The -1 for any lower id is what callers test to refuse it.
    return id >= kVariableIdBase ? id - kVariableIdBase : -1;
}


// The value of a slot for writing, made when missing; null for a negative
// slot (or when the value pool cannot grow).
RValue* SlotForWrite(QXObjectBase* obj, int slot)
{
    if (obj == nullptr || slot < 0) return nullptr;
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(slot) < obj->m_capacity)
        return &obj->m_denseValues[slot];
    // Only slots outside the dense block get here; this call is the one that makes a missing
    // value.
    return obj->InternalGetQXVar(slot);
}

// GET_RValue of a slot; a slot not held reads as unset.
bool ReadSlot(QXObjectBase* obj, int slot, int arrayIndex, RValue* result)
{
    RValue* src = Variable_FindSlot(obj, slot);
    if (src != nullptr) return GET_RValue(result, src, arrayIndex);
    // A local unset value goes through GET_RValue as well, so a slot never made and a slot holding
    // unset give the same result and the same answer.
    RValue unset = MakeUnsetValue();
    return GET_RValue(result, &unset, arrayIndex);
}

bool WriteSlot(QXObjectBase* obj, int slot, int arrayIndex, RValue* value)
{
    RValue* dst = SlotForWrite(obj, slot);
    if (dst == nullptr) return false;
    SET_RValue(dst, value, arrayIndex);
    return true;
}

// Writes with obj as the container the write barrier sees; a slot that was
// unset gets the flags 7, any other keeps the flags it had.
void WriteSlotKeepingFlags(QXObjectBase* obj, RValue* dst, int arrayIndex, RValue* value)
{
    PushContextStack(obj);
    // Flags and kind are both taken before the write, because SET_RValue may change the first and
    // does change the second.
    const uint32_t flags = dst->flags;
    const bool wasUnset = dst->kind == VALUE_UNSET;
    SET_RValue(dst, value, arrayIndex);
    dst->flags = wasUnset ? kFlagsForNewSlot : flags;
    PopContextStack();
}

bool IsAccessor(const RValue* v)
{
    return KIND_RValue(v) == VALUE_OBJECT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}

// An accessor object keeps its getter in slot 0 and its setter in slot 1.
void ScopeAccessorGet(QXObjectBase* self, RValue* result, RValue* accessor)
{
    JS_AccessorHalves(accessor->pObj);
    RValue* getter = Variable_FindSlot(accessor->pObj, 0);
    // Without a callable getter result is left as it was; Variable_Scope_GetVar relies on this by
    // setting it to unset beforehand.
    if (getter != nullptr && JS_IsCallable(*getter)) Call_RValue(self, result, getter, 0, nullptr);
}

void ScopeAccessorSet(QXObjectBase* self, RValue* value, RValue* accessor)
{
    JS_AccessorHalves(accessor->pObj);
    RValue* setter = Variable_FindSlot(accessor->pObj, 1);
    // An accessor without a callable setter drops the assignment without a report. The setter's
    // own result is not wanted, hence the null.
    if (setter != nullptr && JS_IsCallable(*setter)) Call_RValue(self, nullptr, setter, 1, value);
}

// The function step of the global and scope reads: when the variable's name
// is a function's, result becomes a new function object for it (a built-in
// gets its body as the native entry).
bool FunctionForName(const char* name, RValue* result)
{
    int function = -1;
    // A failed lookup leaves result untouched, so the caller can still return what it read before.
    if (name == nullptr || !Code_Function_Find(name, &function)) return false;
    FREE_RValue(result);
    result->flags = 0;
    auto* ref = static_cast<CScriptRef*>(QXSetScriptRef(result));
    // Starts as null, so a function for which no routine is reported leaves the native entry null.
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(function, nullptr, &routine, nullptr, nullptr);
    ref->m_callCppBuiltin = routine;
    return true;
}

// ---- instances -------------------------------------------------------------

bool IsLiveInstance(const CInstance* inst)
{
    return inst != nullptr && inst->m_kind == OBJECT_KIND_INSTANCE;
}

bool IsEligible(const CInstance* inst)
{
    return IsLiveInstance(inst) && !inst->i_marked && !inst->i_deactivated;
}

// The instance with that id when it exists and is not marked.
CInstance* InstanceById(int id)
{
    // Also keeps a negative id from being cast to a large unsigned key.
    if (id < kInstanceIdBase) return nullptr;
    CInstance* inst = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    // Deactivation is not tested here: a deactivated instance still answers to its own id, while
    // the walks that use IsEligible pass it over.
    return IsLiveInstance(inst) && !inst->i_marked ? inst : nullptr;
}

// Visits the running room's active instances in list order, without the marked and deactivated
// ones. fn answers true to go on and false to stop; without a room nothing is visited.
template <typename Fn>
void ForEachActive(Fn&& fn)
{
    if (Run_Room == nullptr) return;
    for (CInstance* inst = Run_Room->m_Active.m_pFirst; inst != nullptr;) {
        // Taken before fn runs, so the walk can go on even if the call unlinks this instance.
        CInstance* next = inst->i_next;
        if (IsEligible(inst) && !fn(inst)) return;
        inst = next;
    }
}

CInstance* FirstActive()
{
    CInstance* found = nullptr;
    ForEachActive([&found](CInstance* inst) {
        found = inst;
        return false;
    });
    return found;
}

// True when the instance's object, or an ancestor of it, has the index. The
// walk is bounded by the number of objects, so a parent cycle in bad game
// data cannot hang it.
bool ObjectOrAncestorIs(const CInstance* inst, int object)
{
    int index = inst->i_objindex;
    // A chain without a cycle holds at most g_ObjectNumber objects, so the bound cannot cut one
    // short: with 3 objects up to 4 indices are tested. A negative parent index ends the walk
    // normally.
    for (int steps = 0; index >= 0 && steps <= g_ObjectNumber; ++steps) {
        if (index == object) return true;
        const CObjectZV* obj = Object_Data(index);
        if (obj == nullptr) return false;
        index = obj->m_parentIndex;
    }
    return false;
}

// Calls fn for each eligible instance of the object's instance list (itself
// and its descendants); stops early when fn answers false. Answers whether
// the walk ran to its end.
template <typename Fn>
bool ForEachOfObject(int object, Fn&& fn)
{
    CObjectZV* obj = Object_Data(object);
    // A missing object counts as a finished walk, so callers go on to the pending arrays.
    if (obj == nullptr) return true;
    for (auto* node = obj->m_instancesRecursive.m_pFirst; node != nullptr && node->m_pObj != nullptr;) {
        auto* next = node->m_pNext;
        if (IsEligible(node->m_pObj) && !fn(node->m_pObj)) return false;
        node = next;
    }
    return true;
}

// The same over a pending-change array; `match` decides which instances of
// it belong to the object.
template <typename Match, typename Fn>
bool ForEachPending(cARRAY_CLASS_NO_DELETE<CInstance*>& pending, Match&& match, Fn&& fn)
{
    // The length is read again on each pass, so entries that fn appends are visited too.
    // IsEligible also takes care of null entries.
    for (int32_t i = 0; i < pending.GetLength(); ++i) {
        CInstance* inst = pending.Get(i);
        if (IsEligible(inst) && match(inst) && !fn(inst)) return false;
    }
    return true;
}

// ---- reads and writes of one instance -------------------------------------

bool ReadInstance(CInstance* inst, int id, int arrayIndex, RValue* result)
{
    if (IsBuiltinId(id)) {
        const RVariableRoutine* builtin = BuiltinOf(id);
        if (builtin == nullptr || builtin->f_getroutine == nullptr) return false;
        return builtin->f_getroutine(inst, arrayIndex, result);
    }
    const int slot = SlotOfId(id);
    // An instance without slots fails the read, unlike a missing slot in one that has some, which
    // reads as unset.
    if (slot < 0 || !Variable_HoldsSlots(inst)) return false;
    return ReadSlot(inst, slot, arrayIndex, result);
}

bool WriteInstance(CInstance* inst, int id, int arrayIndex, RValue* value)
{
    if (IsBuiltinId(id)) {
        const RVariableRoutine* builtin = BuiltinOf(id);
        if (builtin == nullptr || !builtin->f_canset || builtin->f_setroutine == nullptr) return false;
        return builtin->f_setroutine(inst, arrayIndex, value);
    }
    const int slot = SlotOfId(id);
    if (slot < 0) return false;
    // An instance without slots stores nothing, yet the write is answered with true; on this path
    // only a bad id gives false.
    if (Variable_HoldsSlots(inst)) WriteSlot(inst, slot, arrayIndex, value);
    return true;
}

// The first eligible instance of an object's three sources, matched by
// `pendingMatch` in the pending arrays.
template <typename Match>
CInstance* FirstOfObject(int object, Match&& pendingMatch, bool searchActivation)
{
    CInstance* found = nullptr;
    auto take = [&found](CInstance* inst) {
        found = inst;
        return false;
    };
    // False means that take stopped the walk, so found is set. True means this source had no
    // instance and the next is tried; the order decides which instance a read by object index
    // sees.
    if (!ForEachOfObject(object, take)) return found;
    if (!ForEachPending(g_InstanceChangeArray, pendingMatch, take)) return found;
    if (searchActivation) ForEachPending(g_InstanceActivateDeactive, pendingMatch, take);
    return found;
}

// Pending instances match through their ancestors, as in the recursive instance list: if object 2
// descends from object 1, a pending instance of 2 answers for target 1.
CInstance* FirstOfObjectOrAncestor(int object)
{
    return FirstOfObject(object, [object](CInstance* inst) { return ObjectOrAncestorIs(inst, object); }, true);
}

bool IsObjectIndex(int target)
{
    return target >= 0 && target < kInstanceIdBase;
}

}  // namespace

// ---------------------------------------------------------------------------
// Globals

void Variable_Global_Init()
{
    // Passing through length 0 gives up the entries of an earlier table instead of carrying them
    // over.
    globdecl.setLength(0);
    globdecl.setLength(10000);
}

void Variable_Global_Declare(int id)
{
    const int slot = SlotOfId(id);
    // The upper limit keeps a single large id from growing the table without bound.
    if (slot < 0 || slot > kMaxDeclaredGlobalSlot) return;
    // Grows in steps of 1000 until the slot fits: slot 10000 in a table of 10000 entries makes it
    // 11000. A slot that fits already leaves the length alone.
    int32_t length = globdecl.GetLength();
    while (slot >= length) length += 1000;
    globdecl.setLength(length);
    globdecl[slot] = true;
}

bool Variable_Global_Declared(int id)
{
    const int slot = SlotOfId(id);
    // A slot past the end of the table counts as undeclared; asking does not grow it.
    return slot >= 0 && slot < globdecl.GetLength() && globdecl[slot];
}

void Variable_Global_SetVar(int id, int arrayIndex, RValue* value)
{
    const int slot = SlotOfId(id);
    if (slot < 0 || value == nullptr || !Variable_HoldsSlots(g_pGlobal)) return;
    RValue* dst = SlotForWrite(g_pGlobal, slot);
    if (dst != nullptr) WriteSlotKeepingFlags(g_pGlobal, dst, arrayIndex, value);
}

bool Variable_Global_GetVar(int id, int arrayIndex, RValue* result)
{
    const int slot = SlotOfId(id);
    if (slot < 0 || result == nullptr || !Variable_HoldsSlots(g_pGlobal)) return false;
    const bool read = ReadSlot(g_pGlobal, slot, arrayIndex, result);
    // A stored value wins over a function of the same name; only an unset result leads to the name
    // lookup. If that finds nothing, the answer of the slot read stands.
    if (result->kind == VALUE_UNSET &&
        FunctionForName(Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_GLOBAL, id), result))
        return true;
    return read;
}

// ---------------------------------------------------------------------------
// Scopes

bool Variable_Scope_GetVar(int id, int arrayIndex, RValue* result)
{
    if (result == nullptr) return false;
    // Result is cleared before the id is checked, so a refused id also leaves unset there and not
    // an old value.
    FREE_RValue(result);
    *result = MakeUnsetValue();
    const int slot = SlotOfId(id);
    if (slot < 0) return false;
    bool read = false;
    // Goes from the innermost scope outwards, and the first scope with a set value hides the ones
    // behind it. A scope holding the slot as unset hides nothing.
    for (QXObjectBase* scope = g_pScopeHead; scope != nullptr; scope = scope->m_pScopeLink) {
        if (!Variable_HoldsSlots(scope)) continue;
        read = ReadSlot(scope, slot, arrayIndex, result);
        if (result->kind == VALUE_UNSET) continue;
        if (!IsAccessor(result)) return read;
        // The accessor is copied out because result is about to receive the getter's value.
        RValue accessor = *result;  // an object value: nothing to release
        *result = MakeUnsetValue();
        ScopeAccessorGet(scope, result, &accessor);
        if (result->kind != VALUE_UNSET) return true;
        // A getter that yields unset ends the search: outer scopes are not asked, and only the
        // function lookup remains.
        break;
    }
    if (FunctionForName(Code_Variable_Find_Name(nullptr, -11, id), result)) return true;
    return read;
}

void Variable_Scope_SetVar(int id, int arrayIndex, RValue* value)
{
    const int slot = SlotOfId(id);
    if (slot < 0 || value == nullptr) return;
    QXObjectBase* target = nullptr;
    for (QXObjectBase* scope = g_pScopeHead; scope != nullptr; scope = scope->m_pScopeLink) {
        if (!Variable_HoldsSlots(scope)) continue;
        const RValue* v = Variable_FindSlot(scope, slot);
        // The nearest scope with a value is written. If the head has the slot unset and the next
        // scope holds 5, the 5 is replaced and the head stays as it is.
        if (v != nullptr && KIND_RValue(v) != VALUE_UNSET) {
            target = scope;
            break;
        }
    }
    // No scope has the variable, so it is made in the innermost one. If that holds no slots, the
    // write is dropped.
    if (target == nullptr) {
        if (!Variable_HoldsSlots(g_pScopeHead)) return;
        target = g_pScopeHead;
    }
    RValue* dst = SlotForWrite(target, slot);
    if (dst == nullptr) return;
    // The setter takes the assignment, so the accessor itself stays in the slot. The array index
    // is not handed on.
    if (IsAccessor(dst)) {
        RValue accessor = *dst;
        ScopeAccessorSet(target, value, &accessor);
        return;
    }
    WriteSlotKeepingFlags(target, dst, arrayIndex, value);
}

bool Variable_Scope_DeleteVar(int id, int arrayIndex)
{
    const int slot = SlotOfId(id);
    // Having nothing to delete counts as success, both for an id that is no slot and for a
    // variable found in no scope.
    if (slot < 0) return true;
    for (QXObjectBase* scope = g_pScopeHead; scope != nullptr; scope = scope->m_pScopeLink) {
        if (!Variable_HoldsSlots(scope)) continue;
        RValue* v = Variable_FindSlot(scope, slot);
        if (v == nullptr || KIND_RValue(v) == VALUE_UNSET) continue;
        // A variable that may not be deleted ends the search, so one of the same name further out
        // is not deleted in its place.
        if ((v->flags & RVALUE_FLAG_CONFIGURABLE) == 0) return false;
        RValue unset = MakeUnsetValue();
        // The scope is pushed as the container for the write barrier, as in WriteSlotKeepingFlags.
        PushContextStack(scope);
        // Deleting stores unset and keeps the slot; the scope reads and writes above pass over an
        // unset value.
        SET_RValue(v, &unset, arrayIndex);
        PopContextStack();
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// One object

bool Variable_GetValue_Direct(QXObjectBase* obj, int id, int arrayIndex, RValue* result)
{
    // Works on the object as given: no target is resolved and g_fInstanceNotFound stays untouched.
    if (result == nullptr) return false;
    if (IsBuiltinId(id)) {
        const RVariableRoutine* builtin = BuiltinOf(id);
        if (builtin == nullptr || builtin->f_getroutine == nullptr) return false;
        // A built-in reads instance fields: only an instance is passed as one.
        CInstance* self = obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(obj) : nullptr;
        return builtin->f_getroutine(self, arrayIndex, result);
    }
    const int slot = SlotOfId(id);
    if (slot < 0 || !Variable_HoldsSlots(obj)) return false;
    return ReadSlot(obj, slot, arrayIndex, result);
}

bool Variable_SetValue_Direct(QXObjectBase* obj, int id, int arrayIndex, RValue* value)
{
    if (value == nullptr) return false;
    if (IsBuiltinId(id)) {
        const RVariableRoutine* builtin = BuiltinOf(id);
        if (builtin == nullptr || !builtin->f_canset || builtin->f_setroutine == nullptr) return false;
        // A setter gets a null instance when obj is some other kind of object, just as the getter
        // does above.
        CInstance* self = obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(obj) : nullptr;
        return builtin->f_setroutine(self, arrayIndex, value);
    }
    const int slot = SlotOfId(id);
    if (slot < 0) return false;
    if (Variable_HoldsSlots(obj)) WriteSlot(obj, slot, arrayIndex, value);
    return true;
}

// ---------------------------------------------------------------------------
// By target: the interpreter's paths

bool Variable_GetValue_OBJTYPE(int object, int id, int arrayIndex, RValue* result)
{
    CInstance* inst = FirstOfObjectOrAncestor(object);
    if (inst == nullptr) {
        g_fInstanceNotFound = true;
        return false;
    }
    return ReadInstance(inst, id, arrayIndex, result);
}

bool Variable_GetValue(int target, int id, int arrayIndex, RValue* result)
{
    // Both flags are lowered before anything can return, so what they say afterwards belongs to
    // this read.
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    if (result == nullptr) return false;
    // Targets 0 to 99999 are object indices, 100000 and up instance ids, and -3 means the first
    // active instance. Other negative targets leave inst null and end as not found.
    if (IsObjectIndex(target)) return Variable_GetValue_OBJTYPE(target, id, arrayIndex, result);
    CInstance* inst = nullptr;
    if (target == kTargetAll)
        inst = FirstActive();
    else if (target >= kInstanceIdBase)
        inst = InstanceById(target);
    if (inst == nullptr) {
        g_fInstanceNotFound = true;
        return false;
    }
    return ReadInstance(inst, id, arrayIndex, result);
}

bool Variable_SetValue(int target, int id, int arrayIndex, RValue* value)
{
    g_fIndexOutOfRange = false;
    if (value == nullptr) return false;
    bool outcome = false;
    bool any = false;
    // Answers true so that the walks reach each instance. Outcome is that of the last one written:
    // if the first refuses and the second accepts, the whole write answers true.
    auto write = [&](CInstance* inst) {
        any = true;
        outcome = WriteInstance(inst, id, arrayIndex, value);
        return true;
    };
    if (target == kTargetAll) {
        ForEachActive(write);
        // A write without an instance is reported as an error here, whereas a read only raises
        // g_fInstanceNotFound.
        if (!any) QXError("Unable to find any instance for object index '%d'", kTargetAll);
        return any && outcome;
    }
    if (target < 0) return false;
    if (IsObjectIndex(target)) {
        // Uses the same three sources as FirstOfObject, but walks each to its end.
        ForEachOfObject(target, write);
        auto match = [target](CInstance* inst) { return ObjectOrAncestorIs(inst, target); };
        ForEachPending(g_InstanceChangeArray, match, write);
        ForEachPending(g_InstanceActivateDeactive, match, write);
        if (!any) {
            const char* name = Object_Data(target) != nullptr ? Object_Name(target) : "(null)";
            QXError("Unable to find any instance for object index '%d' name '%s'", target, name);
        }
        return any && outcome;
    }
    CInstance* inst = InstanceById(target);
    if (inst == nullptr) {
        QXError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    return WriteInstance(inst, id, arrayIndex, value);
}

const char* Variable_GetObjectName(int target, int /*unused*/)
{
    // Must come before the test for negative targets, since kTargetAll is itself negative.
    if (target == kTargetAll) {
        CInstance* inst = FirstActive();
        if (inst == nullptr) {
            g_fInstanceNotFound = true;
            return kUnknownObject;
        }
        return Object_Name(inst->i_objindex);
    }
    if (target < 0) return kUnknownObject;
    if (IsObjectIndex(target)) return Object_Name(target);
    CInstance* inst = InstanceById(target);
    return inst != nullptr ? Object_Name(inst->i_objindex) : kUnknownObject;
}

// ---------------------------------------------------------------------------
// By target: the compiled game's paths

namespace {

// Takes a slot number, not an id, so built-ins are not reached this way. True means that an
// instance was found and the slot is not negative; the answer of ReadSlot is not passed on, and a
// missing slot reads as unset with true.
bool ZvlRead(CInstance* inst, int slot, int arrayIndex, RValue* result)
{
    if (inst == nullptr || slot < 0) return false;
    ReadSlot(inst, slot, arrayIndex, result);
    return true;
}

}  // namespace

bool QXZVL_Variable_GetValue_OBJTYPE(int object, int slot, int arrayIndex, RValue* result)
{
    if (result == nullptr) return false;
    // In the pending arrays only the exact object index matches, not a descendant as in
    // Variable_GetValue_OBJTYPE.
    CInstance* inst =
        FirstOfObject(object, [object](CInstance* i) { return i->i_objindex == object; }, true);
    return ZvlRead(inst, slot, arrayIndex, result);
}

bool QXZVL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* result)
{
    if (result == nullptr) return false;
    if (IsObjectIndex(target)) return QXZVL_Variable_GetValue_OBJTYPE(target, slot, arrayIndex, result);
    if (target == kTargetAll) return ZvlRead(FirstActive(), slot, arrayIndex, result);
    if (target >= kInstanceIdBase) return ZvlRead(InstanceById(target), slot, arrayIndex, result);
    return false;
}

bool QXZVL_Variable_SetValue(int target, int slot, int arrayIndex, RValue* value)
{
    if (value == nullptr || slot < 0) return false;
    auto write = [slot, arrayIndex, value](CInstance* inst) {
        WriteSlot(inst, slot, arrayIndex, value);
        return true;
    };
    if (target == kTargetAll) {
        ForEachActive(write);
        // Answers true even if no instance was written; the compiled game's writes raise no error
        // for a missing instance.
        return true;
    }
    if (target < 0) return false;
    if (IsObjectIndex(target)) {
        ForEachOfObject(target, write);
        // Of the pending arrays only this one is written, again by exact object index.
        ForEachPending(g_InstanceChangeArray, [target](CInstance* i) { return i->i_objindex == target; }, write);
        return true;
    }
    if (CInstance* inst = InstanceById(target)) write(inst);
    return true;
}

void FINALIZE_Variable_Access()
{
    // With an empty table each id reads as undeclared until the table is filled again.
    globdecl.setLength(0);
}

// ---- saved games -------------------------------------------------------------

RValue* Variable_SlotValue(QXObjectBase* obj, int slot)
{
    return SlotForWrite(obj, slot);
}

void Variable_Global_Serialise(IBuffer* buffer)
{
    // Writes the value count, the values, the flag count and the flags, in the order in which
    // Variable_Global_ReadRecord takes them back.
    const int count = g_nGlobalVariables;
    Record_WriteS32(buffer, count);
    for (int i = 0; i < count; ++i) {
        // A slot that does not exist yet is made here, so saving can add unset slots to the global
        // object.
        RValue* slot = Variable_HoldsSlots(g_pGlobal) ? SlotForWrite(g_pGlobal, i) : nullptr;
        // Stands in for a slot that cannot be had, so the number of values written still equals
        // the count before them.
        RValue unset = MakeUnsetValue();
        (slot != nullptr ? slot : &unset)->Serialise(buffer);
    }
    const int declared = globdecl.GetLength();
    Record_WriteS32(buffer, declared);
    for (int i = 0; i < declared; ++i) Record_WriteFlag(buffer, globdecl[i]);
}

GlobalVariableRecord::~GlobalVariableRecord()
{
    // Frees what was read but never applied. Values that were applied have been set to unset in
    // the record, so the game's copies are not freed here.
    for (RValue& value : values) FREE_RValue(&value);
}

// Fills only the record and leaves the game's globals alone, so a save that turns out damaged
// halfway changes nothing.
bool Variable_Global_ReadRecord(IBuffer* buffer, GlobalVariableRecord* record)
{
    // The smallest saved value is its kind word; a declared flag is 4 bytes.
    constexpr int kMinBytes = 4;
    int32_t count = 0;
    if (!Record_ReadCount(buffer, &count, kMinBytes)) {
        std::fprintf(stderr, "Saved game: the global variables are cut short or damaged.\n");
        return false;
    }
    // Values are matched to slots by position alone, so the counts must be equal.
    if (count != g_nGlobalVariables) {
        std::fprintf(stderr, "Save game format has changed (%d global variables saved, the game has %d).\n", count,
                     g_nGlobalVariables);
        return false;
    }
    // Each entry is unset before reading begins, so the destructor can free the whole list even if
    // reading stops in the middle.
    record->values.assign(static_cast<size_t>(count), MakeUnsetValue());
    for (RValue& value : record->values) {
        if (!value.DeSerialise(buffer)) {
            std::fprintf(stderr, "Saved game: a global variable is damaged.\n");
            return false;
        }
    }
    int32_t declared = 0;
    // The table grows by 1000s and so ends at most 1000 past the slot it was grown for, hence the
    // margin above the limit.
    if (!Record_ReadCount(buffer, &declared, kMinBytes) || declared > kMaxDeclaredGlobalSlot + 1000) {
        std::fprintf(stderr, "Saved game: the declared globals are cut short or damaged.\n");
        return false;
    }
    record->declared.assign(static_cast<size_t>(declared), false);
    for (int32_t i = 0; i < declared; ++i) {
        bool flag = false;
        if (!Record_ReadFlag(buffer, &flag)) return false;
        record->declared[static_cast<size_t>(i)] = flag;
    }
    return true;
}

// Empties the record's values as it goes, so it is meant to be applied once: a second run would
// write unset over the loaded globals.
void Variable_Global_ApplyRecord(GlobalVariableRecord* record)
{
    const int count = static_cast<int>(record->values.size());
    for (int i = 0; i < count; ++i) {
        RValue* slot = Variable_HoldsSlots(g_pGlobal) ? SlotForWrite(g_pGlobal, i) : nullptr;
        // A value without a slot stays in the record, and its destructor frees it.
        if (slot == nullptr) continue;
        // The value moves into the slot; the record keeps nothing to free.
        const uint32_t flags = slot->kind == VALUE_UNSET ? kFlagsForNewSlot : slot->flags;
        // The old value is released before the plain copy replaces it. That copy takes no new
        // reference, so the record's entry must be set to unset afterwards, or the destructor
        // would free a value still in use.
        FREE_RValue(slot);
        *slot = record->values[static_cast<size_t>(i)];
        // The slot keeps its own flags, or gets those of a new slot, in place of the flags that
        // came with the saved value.
        slot->flags = flags;
        record->values[static_cast<size_t>(i)] = MakeUnsetValue();
    }
    const int declared = static_cast<int>(record->declared.size());
    // The table takes the saved length, even if that is shorter than the present one.
    globdecl.setLength(declared);
    for (int i = 0; i < declared; ++i) globdecl[i] = record->declared[static_cast<size_t>(i)];
}
