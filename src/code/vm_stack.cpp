// The stack and variable instructions: pushes of constants, strings and
// variables of every scope, pops into variables (and the delete forms),
// discarding, duplicating and reordering stack values.
//
// Stack values lie at any 4-byte position, so a 16-byte variable slot is
// always copied into a local RValue before it is used and copied back
// whole. A value pushed from a variable holds its own references (strings
// and arrays one each, objects passed the write barrier); the slot never
// becomes an array's owner, because its address is not an RValue anyone
// writes through.
//
// Operands come from the game data: slot ids are read through the objects'
// slot accessors (dense block or property map), argument reads check the
// argument count, and the reordering and duplicating forms check that every
// byte they move lies inside the running activation's part of the stack.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code/builtin_variables.h"
#include "code/code.h"
#include "code/error.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "data/chunk_reader.h"
#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "config/game_header.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

bool g_fJSIgnoreBadRefs = false;

namespace {

constexpr int kValueBytes = static_cast<int>(sizeof(RValue));
constexpr int kStringBytes = static_cast<int>(sizeof(RefString*));

// Variable reference operand bits.
constexpr uint32_t kRefIdMask = 0x0FFFFFFFu;
constexpr uint32_t kRefNotConfigurable = 1u << 28;
constexpr uint32_t kRefInstanceInWord = 1u << 29;
constexpr uint32_t kRefAddInstanceBase = 1u << 30;
constexpr uint32_t kRefNoIndex = 1u << 31;
constexpr int kInstanceBase = 100000;

// Instance codes of a variable reference.
enum : int {
    kSelf = -1,
    kOther = -2,
    kAll = -3,
    kNoone = -4,
    kGlobal = -5,
    kBuiltinOrSelf = -6,
    kLocal = -7,
    kLocalOrSelf = -8,
    kProperty = -9,
    kElement = -10,
    kScope = -11,
    kScopeChain = -12,
    kArgument = -13,
    kUnsetValue = -14,
};

const char* const kUnknownVariable = "<unknown variable>";

// A decoded variable reference.
struct VarRef {
    int id;
    int instance;
    int index;  // ARRAY_INDEX_NO_INDEX when none
    uint32_t bits;
};

// The 32-bit operand of a word; an instruction without one reads as 0, so
// a word that lacks its operand never reads past the stream.
inline uint32_t Operand32(uint32_t word, const uint8_t* operand)
{
    return (word & kVMOperandFlag) != 0 ? VMRead<uint32_t>(operand) : 0u;
}

// Pops the reference's array index (on top) and instance (beneath it) as
// the operand asks; the instance may come from the word instead.
uint8_t* DecodeRef(uint32_t word, uint32_t operand, uint8_t* sp, VarRef& ref)
{
    ref.bits = operand;
    ref.id = static_cast<int>(operand & kRefIdMask);
    ref.index = ARRAY_INDEX_NO_INDEX;
    if ((operand & kRefNoIndex) == 0) {
        ref.index = VMRead<int32_t>(sp);
        sp += 4;
    }
    const bool fromStack = (operand & kRefInstanceInWord) == 0;
    if (!fromStack) {
        ref.instance = static_cast<int16_t>(word & 0xFFFFu);
    } else {
        ref.instance = VMRead<int32_t>(sp);
        sp += 4;
    }
    if ((operand & kRefAddInstanceBase) != 0) ref.instance += kInstanceBase;
    // The object forms take values from the stack; the load check follows
    // them only when the word names them. An instance the code computed
    // never selects them: it names no instance.
    if (fromStack && (ref.instance == kProperty || ref.instance == kElement)) ref.instance = kNoone;
    return sp;
}

inline bool IsUnset(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_UNSET;
}

inline bool IsObjectValue(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_OBJECT && v.pObj != nullptr;
}

inline RValue BoolValue(bool b)
{
    RValue v;
    v.val = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

// The slot array of a stack value: an array value read into a local never
// keeps the local as its owner (the local goes away).
inline void DropLocalOwner(RValue& v)
{
    if (KIND_RValue(&v) == VALUE_ARRAY && v.pRefArray != nullptr) v.pRefArray->ClearOwnerIfMe(&v);
}

// Writes v (whose references pass to the slot) as a 16-byte stack value.
inline void PlaceValue(uint8_t* at, RValue& v)
{
    std::memcpy(at, &v, sizeof v);
    DropLocalOwner(v);
}

// Takes the 16-byte stack value at `at` into a local: its references pass
// to the local, which the caller releases.
inline RValue TakeValue(const uint8_t* at)
{
    RValue v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// ---- slots -----------------------------------------------------------------

bool SlotIsSet(QXObjectBase* obj, int slot)
{
    const RValue* v = Variable_FindSlot(obj, slot);
    return v != nullptr && !IsUnset(*v);
}

// GET_RValue of a slot; a slot not held reads as unset.
bool ReadSlot(QXObjectBase* obj, int slot, int index, RValue* out)
{
    if (RValue* src = Variable_FindSlot(obj, slot)) return GET_RValue(out, src, index);
    RValue unset = MakeUnsetValue();
    return GET_RValue(out, &unset, index);
}

// SET_RValue into a slot (made when missing), with obj as the container
// the write barrier sees.
bool WriteSlot(QXObjectBase* obj, int slot, int index, RValue* value)
{
    RValue* dst = JS_SlotValue(obj, slot);
    if (dst == nullptr) return false;
    PushContextStack(obj);
    SET_RValue(dst, value, index);
    PopContextStack();
    return true;
}

inline int SlotOf(int id)
{
    return id - kVariableIdBase;
}

// The first object along the locals object's scope chain whose slot is set.
QXObjectBase* ChainHolder(VMExec* frame, int slot)
{
    for (QXObjectBase* obj = frame->m_pLocals; obj != nullptr; obj = obj->m_pScopeLink)
        if (SlotIsSet(obj, slot)) return obj;
    return nullptr;
}

// ---- arguments -------------------------------------------------------------

// Where argument (variable & 0xFF) of the call depth (bits 8-15) steps out
// lies: on the stack for depth 0 (only below the argument count), else in
// the element store of the arguments object of the scope reached.
struct ArgumentPlace {
    uint8_t* stack = nullptr;       // depth 0
    QXObjectBase* store = nullptr;  // an enclosing call's
    int slot = 0;
    bool found = false;
};

ArgumentPlace FindArgument(VMExec* frame, int id)
{
    ArgumentPlace place;
    place.slot = id & 0xFF;
    const int depth = (id >> 8) & 0xFF;
    if (depth == 0) {
        if (Argument != nullptr && place.slot < g_ArgumentCount) {
            place.stack = reinterpret_cast<uint8_t*>(Argument) + place.slot * kValueBytes;
            place.found = true;
        }
        return place;
    }
    QXObjectBase* scope = frame->m_pLocals;
    for (int d = 0; d < depth && scope != nullptr; ++d) scope = scope->m_pScopeLink;
    const RValue* arguments = Variable_FindSlot(scope, 0);
    if (arguments == nullptr || !IsObjectValue(*arguments)) return place;
    const RValue* store = Variable_FindSlot(arguments->pObj, 1);
    if (store == nullptr || !IsObjectValue(*store)) return place;
    place.store = store->pObj;
    place.found = true;
    return place;
}

// Reads a 16-byte stack value (or one element of it) without taking it.
bool ReadStackValue(const uint8_t* at, int index, RValue* out)
{
    RValue cell = TakeValue(at);
    const bool ok = GET_RValue(out, &cell, index);
    DropLocalOwner(cell);
    return ok;
}

void WriteStackValue(uint8_t* at, int index, RValue* value)
{
    RValue cell = TakeValue(at);
    SET_RValue(&cell, value, index);
    PlaceValue(at, cell);
}

// ---- names for messages ----------------------------------------------------

int SelfObjectIndex(const VMExec* frame)
{
    const QXObjectBase* self = frame != nullptr ? frame->m_pSelf : nullptr;
    if (self == nullptr || self->m_kind != OBJECT_KIND_INSTANCE) return -1;
    return static_cast<const CInstance*>(self)->i_objindex;
}

// The object name of a reference's instance (self's object for -1).
const char* ObjectNameOf(const VMExec* frame, int instance)
{
    if (instance == kSelf) return Object_Name(SelfObjectIndex(frame));
    const bool notFound = g_fInstanceNotFound;
    const char* name = Variable_GetObjectName(instance, 0);
    g_fInstanceNotFound = notFound;
    return name != nullptr ? name : "";
}

const char* VariableName(const VMExec* frame, int instance, int id)
{
    int scope = VARIABLE_SCOPE_INSTANCE;
    const bool globalOrSelf = instance == kBuiltinOrSelf || instance == kLocalOrSelf;
    if (instance == kGlobal || (globalOrSelf && Variable_Global_Declared(id)))
        scope = VARIABLE_SCOPE_GLOBAL;
    else if (instance == kLocal || instance == kScopeChain)
        scope = VARIABLE_SCOPE_LOCAL;
    const char* name = Code_Variable_Find_Name(frame != nullptr ? frame->m_pScriptName : nullptr, scope, id);
    return name != nullptr ? name : kUnknownVariable;
}

// The property name of a variable id, or null when the id names none.
const char* PropertyName(int id)
{
    const char* name = Code_Variable_Find_Name(nullptr, kProperty, id);
    return name != nullptr && std::strcmp(name, kUnknownVariable) != 0 ? name : nullptr;
}

// The text of a key value for messages and property names: out holds the
// string form (released by the caller); false when there is none.
bool KeyText(RValue* key, RValue* out)
{
    *out = MakeUnsetValue();
    return F_JS_ToString(*out, key) == 0 && KIND_RValue(out) == VALUE_STRING;
}

void ThrowResolveError(bool reference, const char* format, const char* objectName, const char* name, int id,
                       int index)
{
    char message[1024];
    std::snprintf(message, sizeof message, format, objectName, name, id, index);
    if (reference)
        JSThrowReferenceError(message);
    else
        JSThrowTypeError(message);
}

// ---- reads -----------------------------------------------------------------

// Instance -9: the property (slot id - 100000, then up the prototype chain)
// of an object value, an accessor calling its getter.
void ReadProperty(VMExec* frame, const VarRef& ref, RValue& object, RValue* out)
{
    RValue wrapper = MakeUnsetValue();
    RValue* target = &object;
    const uint32_t kind = KIND_RValue(&object);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        if (!g_fJSIgnoreBadRefs)
            ThrowResolveError(kind == VALUE_UNSET, "Variable %s.%s(%d, %d) cannot be resolved.",
                              ObjectNameOf(frame, ref.instance), VariableName(frame, ref.instance, ref.id), ref.id,
                              ref.index);
        SET_Undefined(out);
        return;
    }
    if (!IsObjectValue(object)) {
        if (F_JS_ToObject(wrapper, &object) != 0 || !IsObjectValue(wrapper)) {
            JSThrowTypeError("unable to convert to object");
            SET_Undefined(out);
            return;
        }
        target = &wrapper;
    }
    QXObjectBase* obj = target->pObj;
    const int slot = SlotOf(ref.id);
    SET_Undefined(out);
    for (QXObjectBase* at = obj; at != nullptr; at = at->m_pPrototype) {
        RValue* v = Variable_FindSlot(at, slot);
        if (v == nullptr || IsUnset(*v)) continue;
        if (IsObjectValue(*v) && v->pObj->m_kind == OBJECT_KIND_ACCESSOR) {
            RValue accessor = *v;  // an object value: nothing to count
            Call_Accessor_Get(obj, out, &accessor);
        } else {
            COPY_RValue(out, v);
        }
        break;
    }
    FREE_RValue(&wrapper);
}

// Instance -10: an element or property of an object value by a key value.
void ReadElement(VMExec* frame, const VarRef& ref, RValue& object, RValue& key, RValue* out)
{
    const uint32_t kind = KIND_RValue(&object);
    if (kind == VALUE_ARRAY) {
        int index = QXGetInt32(&key, 0);
        if (index == ARRAY_INDEX_NO_INDEX) index = -1;  // never the whole array
        *out = MakeUnsetValue();
        GET_RValue(out, &object, index);
        return;
    }
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        ThrowResolveError(kind == VALUE_UNSET, "Variable %s.%s(%d, %d) cannot be resolved.",
                          ObjectNameOf(frame, ref.instance), VariableName(frame, ref.instance, ref.id), ref.id,
                          ref.index);
        SET_Undefined(out);
        return;
    }
    RValue wrapper = MakeUnsetValue();
    RValue* target = &object;
    if (!IsObjectValue(object)) {
        if (F_JS_ToObject(wrapper, &object) != 0 || !IsObjectValue(wrapper)) {
            JSThrowTypeError("unable to convert to object");
            SET_Undefined(out);
            return;
        }
        target = &wrapper;
    }
    QXObjectBase* obj = target->pObj;
    *out = MakeUnsetValue();
    if (obj->m_className != nullptr && std::strcmp(obj->m_className, "Array") == 0) {
        if (JSArrayGet(target, &key, out) == 0) SET_Undefined(out);
    } else {
        RValue name;
        if (KeyText(&key, &name))
            F_JS_Object_Get(obj, out, StringTextOrEmpty(name));
        else
            SET_Undefined(out);
        FREE_RValue(&name);
    }
    FREE_RValue(&wrapper);
}

// The reads of the other instance codes. Answers whether the read
// succeeded; viaServices tells whether the target's services look
// instances up (and report a missing one).
bool ReadVariable(VMExec* frame, const VarRef& ref, RValue* out, bool& viaServices)
{
    viaServices = false;
    QXObjectBase* locals = frame->m_pLocals;
    const int slot = SlotOf(ref.id);
    switch (ref.instance) {
        case kSelf:
            return Variable_GetValue_Direct(frame->m_pSelf, ref.id, ref.index, out);
        case kOther:
            return Variable_GetValue_Direct(frame->m_pOther, ref.id, ref.index, out);
        case kNoone:
            g_fInstanceNotFound = true;
            return false;
        case kGlobal:
            return Variable_Global_GetVar(ref.id, ref.index, out);
        case kBuiltinOrSelf:
            if (Variable_Global_Declared(ref.id)) return Variable_Global_GetVar(ref.id, ref.index, out);
            return Variable_GetValue_Direct(frame->m_pSelf, ref.id, ref.index, out);
        case kLocal:
            if (!Variable_HoldsSlots(locals) || slot < 0) return true;
            return ReadSlot(locals, slot, ref.index, out);
        case kLocalOrSelf:
            if (ref.id >= kVariableIdBase && Variable_HoldsSlots(locals) && SlotIsSet(locals, slot))
                return ReadSlot(locals, slot, ref.index, out);
            return Variable_GetValue_Direct(frame->m_pSelf, ref.id, ref.index, out);
        case kScope:
            return Variable_Scope_GetVar(ref.id, ref.index, out);
        case kScopeChain: {
            QXObjectBase* holder = slot >= 0 ? ChainHolder(frame, slot) : nullptr;
            if (holder == nullptr) return true;
            return ReadSlot(holder, slot, ref.index, out);
        }
        case kArgument: {
            const ArgumentPlace place = FindArgument(frame, ref.id);
            if (place.stack != nullptr) return ReadStackValue(place.stack, ref.index, out);
            if (place.store != nullptr) return ReadSlot(place.store, place.slot, ref.index, out);
            // An argument beyond the running call's count reads as undefined;
            // a missing enclosing call fails.
            if ((ref.id & 0xFF00) == 0) {
                SET_Undefined(out);
                return true;
            }
            return false;
        }
        case kUnsetValue:
            return true;
        default:
            viaServices = true;
            return Variable_GetValue(ref.instance, ref.id, ref.index, out);
    }
}

// ---- writes ----------------------------------------------------------------

void ReportSetFailed(VMExec* frame, const VarRef& ref)
{
    if (g_fIndexOutOfRange) {
        VMError(frame, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                g_nIndexOutOfRange1, g_nIndexOutOfRange2, g_nMaxIndexRange1, g_nMaxIndexRange2, ref.instance,
                VariableName(frame, ref.instance, ref.id), ref.id, ref.index);
    } else {
        VMError(frame, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                VariableName(frame, ref.instance, ref.id));
    }
}

void ReportInvalidObject(VMExec* frame, const VarRef& ref)
{
    VMError(frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.instance,
            VariableName(frame, ref.instance, ref.id));
}

// Instance -9: stores value into the property named by the variable.
void StoreProperty(VMExec* frame, const VarRef& ref, RValue& object, RValue* value)
{
    if (!IsObjectValue(object)) {
        if (!g_fJSIgnoreBadRefs)
            ThrowResolveError(false, "Variable %s.%s(%d, %d) cannot be resolved.", ObjectNameOf(frame, ref.instance),
                              VariableName(frame, ref.instance, ref.id), ref.id, ref.index);
        return;
    }
    const char* name = PropertyName(ref.id);
    if (name == nullptr) {
        // A slot without a name cannot be put by name: stored in the slot,
        // with the flags of a new property when it was not there.
        RValue* dst = JS_SlotValue(object.pObj, SlotOf(ref.id));
        if (dst == nullptr) {
            ReportSetFailed(frame, ref);
            return;
        }
        const bool wasUnset = IsUnset(*dst);
        PushContextStack(object.pObj);
        SET_RValue(dst, value, ARRAY_INDEX_NO_INDEX);
        PopContextStack();
        if (wasUnset) dst->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        return;
    }
    // The put rules call a setter, give a new property the flags 7 and
    // leave a refused store without effect.
    PushContextStack(object.pObj);
    JS_Object_Put(object.pObj, value, name, false);
    PopContextStack();
}

// Instance -10: stores value into an element or a property.
void StoreElement(VMExec* frame, const VarRef& ref, RValue& object, RValue& key, RValue* value)
{
    if (IsObjectValue(object)) {
        RValue name;
        if (!KeyText(&key, &name)) {
            FREE_RValue(&name);
            JSThrowTypeError("could not convert array-style access key to a string");
            return;
        }
        PushContextStack(object.pObj);
        JS_Object_Put(object.pObj, value, StringTextOrEmpty(name), false);
        PopContextStack();
        FREE_RValue(&name);
        return;
    }
    if (KIND_RValue(&object) == VALUE_ARRAY) {
        int index = QXGetInt32(&key, 0);
        if (index == ARRAY_INDEX_NO_INDEX) index = -1;  // never the whole array
        SET_RValue(&object, value, index);
        return;
    }
    if (g_fJSIgnoreBadRefs) return;
    RValue text;
    const bool named = KIND_RValue(&key) != VALUE_OBJECT && KeyText(&key, &text);
    char message[1024];
    std::snprintf(message, sizeof message, "Variable %s[%s](%d, %d) cannot be resolved.",
                  ObjectNameOf(frame, ref.instance), named ? StringTextOrEmpty(text) : KindName(&key), ref.id,
                  ref.index);
    if (named) FREE_RValue(&text);
    JSThrowTypeError(message);
}

// Stores value by the instance code; reports what the store failed.
void StoreVariable(VMExec* frame, const VarRef& ref, RValue* value)
{
    QXObjectBase* locals = frame->m_pLocals;
    const int slot = SlotOf(ref.id);
    g_fIndexOutOfRange = false;
    bool ok = true;
    switch (ref.instance) {
        case kSelf:
            ok = Variable_SetValue_Direct(frame->m_pSelf, ref.id, ref.index, value);
            break;
        case kOther:
            ok = Variable_SetValue_Direct(frame->m_pOther, ref.id, ref.index, value);
            break;
        case kGlobal:
            Variable_Global_SetVar(ref.id, ref.index, value);
            break;
        case kBuiltinOrSelf:
        case kLocalOrSelf:
            if (Variable_Global_Declared(ref.id))
                Variable_Global_SetVar(ref.id, ref.index, value);
            else
                ok = Variable_SetValue_Direct(frame->m_pSelf, ref.id, ref.index, value);
            break;
        case kLocal:
            if (Variable_HoldsSlots(locals) && slot >= 0) WriteSlot(locals, slot, ref.index, value);
            break;
        case kScope:
            Variable_Scope_SetVar(ref.id, ref.index, value);
            break;
        case kScopeChain: {
            QXObjectBase* holder = slot >= 0 ? ChainHolder(frame, slot) : nullptr;
            ok = holder != nullptr && WriteSlot(holder, slot, ref.index, value);
            break;
        }
        case kArgument: {
            const ArgumentPlace place = FindArgument(frame, ref.id);
            if (place.stack != nullptr) {
                WriteStackValue(place.stack, ref.index, value);
            } else if (place.store != nullptr) {
                WriteSlot(place.store, place.slot, ref.index, value);
            } else {
                VMError(frame, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF,
                        (ref.id >> 8) & 0xFF);
            }
            return;
        }
        default:
            if (ref.instance < 0) {
                ReportInvalidObject(frame, ref);
                return;
            }
            ok = Variable_SetValue(ref.instance, ref.id, ref.index, value);
            break;
    }
    // A store the services answered true for may still have stored nothing
    // for an index out of range.
    if (!ok || g_fIndexOutOfRange) ReportSetFailed(frame, ref);
}

// ---- the delete form -------------------------------------------------------

RValue DeleteByName(QXObjectBase* obj, const char* name)
{
    RValue result = BoolValue(false);
    DeletePropertyFunc remove = obj->m_deleteProperty != nullptr ? obj->m_deleteProperty : JS_DeleteProperty;
    remove(obj, &result, name, false);
    return result;
}

// The 16-byte result of deleting the reference's target; object and key
// are the values popped for -9 and -10.
RValue DeleteVariable(VMExec* frame, const VarRef& ref, RValue* object, RValue* key)
{
    const int slot = SlotOf(ref.id);
    switch (ref.instance) {
        case kLocal: {
            const RValue* v = Variable_FindSlot(frame->m_pLocals, slot);
            return BoolValue(v != nullptr && KIND_RValue(v) == VALUE_UNDEFINED);
        }
        case kProperty:
        case kElement: {
            if (IsUnset(*object)) {
                JSThrowReferenceError("Cannot find variable to delete");
                return MakeUnsetValue();
            }
            if (!IsObjectValue(*object)) return MakeRealValue(0);
            if (ref.instance == kProperty) {
                // An id without a name names no property: nothing to delete.
                const char* name = PropertyName(ref.id);
                return name != nullptr ? DeleteByName(object->pObj, name) : BoolValue(true);
            }
            RValue name;
            if (!KeyText(key, &name)) {
                FREE_RValue(&name);
                return BoolValue(false);
            }
            RValue result = DeleteByName(object->pObj, StringTextOrEmpty(name));
            FREE_RValue(&name);
            return result;
        }
        case kScope:
            return BoolValue(Variable_Scope_DeleteVar(ref.id, ref.index));
        case kScopeChain: {
            QXObjectBase* holder = slot >= 0 ? ChainHolder(frame, slot) : nullptr;
            if (holder == nullptr) return BoolValue(true);
            RValue* v = Variable_FindSlot(holder, slot);
            const bool configurable = (v->flags & RVALUE_FLAG_CONFIGURABLE) != 0;
            FREE_RValue(v);
            SET_Undefined(v);
            return BoolValue(configurable);
        }
        default:
            return BoolValue(false);
    }
}

// ---- bounds ----------------------------------------------------------------

// The bytes [from, to) lie inside the running activation's part of the
// stack: above the block's start and below its frame record.
bool InActivation(const VMExec* frame, const uint8_t* from, const uint8_t* to)
{
    const uint8_t* low = frame->m_pStack;
    const uint8_t* high =
        frame->m_pFrameRecord != nullptr ? frame->m_pFrameRecord : frame->m_pStack + frame->m_stackSize;
    return low != nullptr && from >= low && to <= high && from <= to;
}

}  // namespace

// ---------------------------------------------------------------------------
// Strings of the game data

namespace {

// The records pushes of the game data's strings handed out, by index modulo
// the cache's size: a loop that pushes the same text makes its record once.
// One is handed out again only while it still reads as the data's text at
// its index (the tables change from game to game, and tests swap them).
struct CachedString {
    uint32_t index;
    RefString* record;  // one reference, the cache's
};
constexpr uint32_t kCachedStrings = 1024;
CachedString s_cachedStrings[kCachedStrings];

}  // namespace

const char* VMGameText(uint32_t index)
{
    if (g_ppQXString == nullptr || g_pWADBaseAddress == nullptr || g_QXStringCount <= 0 ||
        index >= static_cast<uint32_t>(g_QXStringCount))
        return nullptr;
    uint32_t offset = 0;
    std::memcpy(&offset, g_ppQXString + index, sizeof offset);
    // The load checked every entry; a table changed since is still not
    // followed outside the data.
    if (g_WADLength != 0 && (static_cast<uint64_t>(offset) + 4 >= g_WADLength)) return nullptr;
    return reinterpret_cast<const char*>(g_pWADBaseAddress + offset + 4);
}

RefString* VMGameString(uint32_t index)
{
    const char* text = VMGameText(index);
    if (text == nullptr) return nullptr;
    CachedString& cached = s_cachedStrings[index % kCachedStrings];
    // strncmp stops at the data's zero: a shorter text is never read past.
    if (cached.record != nullptr && cached.index == index &&
        std::strncmp(cached.record->get(), text, static_cast<size_t>(cached.record->size()) + 1) == 0) {
        cached.record->inc();
        return cached.record;
    }
    RefString* record = RefString::assign(text);
    if (cached.record != nullptr) cached.record->dec();
    record->inc();
    cached = {index, record};
    return record;
}

// ---------------------------------------------------------------------------
// Pushes

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const bool hasOperand = (word & kVMOperandFlag) != 0;
    switch (VMFirstType(word)) {
        case eVMT_Double:
        case eVMT_Long:
            return VMPush(sp, hasOperand ? VMRead<uint64_t>(operand) : uint64_t{0});
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool:
            return VMPush(sp, Operand32(word, operand));
        case eVMT_Short:
            return VMPush(sp, static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFFu)));
        case eVMT_String: {
            const uint32_t index = Operand32(word, operand);
            RefString* text = VMGameString(index);
            if (text == nullptr)
                VMError(frame, "Push :: Execution Error - String Index %u out of range %d", index, g_QXStringCount);
            return VMPush(sp, text);
        }
        case eVMT_DebugString:
            // The debugger's patch strings: none while its link is idle.
            return VMPush(sp, static_cast<RefString*>(nullptr));
        case eVMT_Variable:
            break;
        default:
            return sp;
    }

    // A variable read.
    PushContextStack(nullptr);
    VarRef ref;
    sp = DecodeRef(word, Operand32(word, operand), sp, ref);

    if (ref.instance == kElement || ref.instance == kProperty) {
        RValue object = TakeValue(sp);
        RValue key = MakeUnsetValue();
        if (ref.instance == kElement) key = TakeValue(sp + kValueBytes);
        RValue result = MakeUnsetValue();
        if (ref.instance == kElement)
            ReadElement(frame, ref, object, key, &result);
        else
            ReadProperty(frame, ref, object, &result);
        FREE_RValue(&object);
        FREE_RValue(&key);
        if (ref.instance == kElement) sp += kValueBytes;
        PlaceValue(sp, result);
        PopContextStack();
        return sp;
    }

    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    RValue result = MakeUnsetValue();
    bool viaServices = false;
    const bool ok = ReadVariable(frame, ref, &result, viaServices);
    const bool outOfRange = g_fIndexOutOfRange;
    const bool notFound = g_fInstanceNotFound;
    const int oor1 = g_nIndexOutOfRange1, oor2 = g_nIndexOutOfRange2;
    const int max1 = g_nMaxIndexRange1, max2 = g_nMaxIndexRange2;
    const int shownInstance = ref.instance == kSelf ? SelfObjectIndex(frame) : ref.instance;

    if (viaServices && !ok && !outOfRange && notFound)
        VMError(frame, "Unable to find any instance for object index '%d' name '%s'", ref.instance,
                Object_Name(ref.instance));
    if (IsUnset(result) && !g_fJSGarbageCollection)
        VMError(frame, "Variable %s.%s(%d, %d) not set before reading it.", ObjectNameOf(frame, ref.instance),
                VariableName(frame, ref.instance, ref.id), ref.id, ref.index);
    if (!ok) {
        if (outOfRange)
            VMError(frame, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", oor1,
                    oor2, max1, max2, ref.instance, VariableName(frame, ref.instance, ref.id), ref.id, ref.index);
        else if (notFound)
            VMError(frame, "Unable to find any instance for object index '%d' name '%s'", ref.instance,
                    Object_Name(ref.instance));
        else
            VMError(frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shownInstance,
                    VariableName(frame, ref.instance, ref.id), ref.id, ref.index);
    }
    sp -= kValueBytes;
    PlaceValue(sp, result);
    PopContextStack();
    return sp;
}

// Locals and globals: a copy of the slot, read through the slot map when
// the object keeps no dense block.
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const int id = static_cast<int>(Operand32(word, operand) & kRefIdMask);
    RValue result = MakeUnsetValue();
    if (const RValue* v = Variable_FindSlot(frame->m_pLocals, SlotOf(id))) COPY_RValue(&result, v);
    if (IsUnset(result))
        VMError(frame, "local variable %s(%d, %d) not set before reading it.", VariableName(frame, kLocal, id), id,
                ARRAY_INDEX_NO_INDEX);
    sp -= kValueBytes;
    PlaceValue(sp, result);
    return sp;
}

uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const int id = static_cast<int>(Operand32(word, operand) & kRefIdMask);
    RValue result = MakeUnsetValue();
    if (const RValue* v = Variable_FindSlot(g_pGlobal, SlotOf(id))) COPY_RValue(&result, v);
    if (IsUnset(result))
        VMError(frame, "global variable name '%s' index (%d) not set before reading it.",
                VariableName(frame, kGlobal, id), id);
    sp -= kValueBytes;
    PlaceValue(sp, result);
    return sp;
}

uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const int index = static_cast<int>(Operand32(word, operand) & kRefIdMask);
    RValue result{};  // zeroed: the number 0
    if (index < builtin_numb) {
        if (PFUNC_BUILTIN_VAR getter = builtin_variables[index].f_getroutine)
            getter(nullptr, ARRAY_INDEX_NO_INDEX, &result);
    } else {
        VMError(frame, "DoPushBuiltin :: variable index is out of range %d max is %d", index, builtin_numb);
    }
    sp -= kValueBytes;
    PlaceValue(sp, result);
    return sp;
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*)
{
    return VMPush(sp, static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFFu)));
}

// ---------------------------------------------------------------------------
// Pops

namespace {

// The value of a store as an RValue, from the stack value of type `type`;
// int64 values become numbers unless keepInt64. False for a type that
// carries no storable value.
bool TakeStoreValue(int type, const uint8_t* at, bool keepInt64, RValue& value)
{
    value = MakeUnsetValue();
    switch (type) {
        case eVMT_Double:
            value = MakeRealValue(VMRead<double>(at));
            return true;
        case eVMT_Int:
            value = MakeRealValue(VMRead<int32_t>(at));
            return true;
        case eVMT_Long: {
            const int64_t n = VMRead<int64_t>(at);
            if (keepInt64) {
                value.v64 = n;
                value.flags = 0;
                value.kind = VALUE_INT64;
            } else {
                value = MakeRealValue(static_cast<double>(n));
            }
            return true;
        }
        case eVMT_Bool:
            value = BoolValue(VMRead<int32_t>(at) != 0);
            return true;
        case eVMT_Variable:
            value = TakeValue(at);
            return true;
        case eVMT_String:
            value.pRefString = VMRead<RefString*>(at);
            value.flags = 0;
            value.kind = VALUE_STRING;
            return true;
        default:
            return false;
    }
}

// The reordering form: the top n bytes and the 4k bytes beneath them change
// places, then the stack pointer moves by 4m bytes.
uint8_t* Reorder(uint32_t word, uint8_t* sp, VMExec* frame)
{
    const int n = ParamSizeOnStack(VMSecondType(word));
    const int k4 = 4 * static_cast<int8_t>(word & 0xFFu);
    const int m4 = 4 * static_cast<int8_t>((word >> 8) & 0xFFu);
    // Every byte touched: the saved top, the moved block and its new place,
    // and the stack pointer afterwards.
    const uint8_t* low = sp + (k4 - n < 0 ? k4 - n : 0);
    const uint8_t* high = sp + std::max({n, 2 * k4, k4 + n});
    if (k4 < 0 || !InActivation(frame, low, high) || !InActivation(frame, sp + m4, sp + m4)) {
        VMError(frame, "%s", "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    uint8_t saved[16];
    std::memcpy(saved, sp, static_cast<size_t>(n));
    std::memmove(sp + k4 - n, sp + k4, static_cast<size_t>(k4));
    std::memcpy(sp + k4, saved, static_cast<size_t>(n));
    return sp + m4;
}

}  // namespace

uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const int first = VMFirstType(word);
    const int second = VMSecondType(word);
    if (first == eVMT_Short) return Reorder(word, sp, frame);
    if (first != eVMT_Int && first != eVMT_Variable) {
        VMError(frame, "%s", "Pop :: Execution Error - Instruction malformed");
        return sp;
    }

    // Layouts, from the top: first type 5 has the reference's parts, the
    // object value and key of -9 and -10, then the value; first type 2 has
    // the value, then the reference's parts, then the object value and key.
    const uint32_t bits = Operand32(word, operand);
    VarRef ref;
    RValue value = MakeUnsetValue();
    RValue object = MakeUnsetValue();
    RValue key = MakeUnsetValue();
    auto takeObjectAndKey = [&] {
        if (ref.instance != kProperty && ref.instance != kElement) return;
        object = TakeValue(sp);
        sp += kValueBytes;
        if (ref.instance == kElement) {
            key = TakeValue(sp);
            sp += kValueBytes;
        }
    };
    bool storable = true;
    if (first == eVMT_Variable) {
        sp = DecodeRef(word, bits, sp, ref);
        takeObjectAndKey();
        if (second == 8) {
            // The delete form: nothing stored, the answer pushed.
            RValue result = DeleteVariable(frame, ref, &object, &key);
            FREE_RValue(&object);
            FREE_RValue(&key);
            sp -= kValueBytes;
            PlaceValue(sp, result);
            return sp;
        }
        if (second == eVMT_Undefined) {
            if (ref.instance == kScopeChain) {
                FREE_RValue(&object);
                FREE_RValue(&key);
                // The locals object's own slot (slot 0, the arguments, excepted).
                const int slot = SlotOf(ref.id);
                if (slot > 0) {
                    if (RValue* v = Variable_FindSlot(frame->m_pLocals, slot)) {
                        FREE_RValue(v);
                        SET_Undefined(v);
                    }
                }
                return sp;
            }
        } else {
            storable = TakeStoreValue(second, sp, true, value);
            sp += ParamSizeOnStack(second);
        }
    } else {
        storable = TakeStoreValue(second, sp, false, value);
        sp += ParamSizeOnStack(second);
        sp = DecodeRef(word, bits, sp, ref);
        takeObjectAndKey();
        if ((bits & kRefNotConfigurable) != 0 && second == eVMT_Variable) value.flags &= ~RVALUE_FLAG_CONFIGURABLE;
    }

    if (!storable) {
        VMError(frame, "%s", "Pop :: Execution Engine");
    } else if (g_fJSGarbageCollection && IsUnset(value)) {
        char message[1024];
        std::snprintf(message, sizeof message, "Attempting to set variable %s to an invalid value",
                      VariableName(frame, ref.instance, ref.id));
        JSThrowReferenceError(message);
    } else if (ref.instance == kProperty) {
        g_fIndexOutOfRange = false;
        StoreProperty(frame, ref, object, &value);
    } else if (ref.instance == kElement) {
        g_fIndexOutOfRange = false;
        StoreElement(frame, ref, object, key, &value);
    } else {
        StoreVariable(frame, ref, &value);
    }
    FREE_RValue(&object);
    FREE_RValue(&key);
    FREE_RValue(&value);
    return sp;
}

uint8_t* DoPopLocalVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    const uint32_t bits = Operand32(word, operand);
    int index = ARRAY_INDEX_NO_INDEX;
    if ((bits & kRefNoIndex) == 0) {
        index = VMRead<int32_t>(sp);
        sp += 4;
    }
    if ((bits & kRefInstanceInWord) == 0) sp += 4;
    RValue value = TakeValue(sp);
    QXObjectBase* locals = frame->m_pLocals;
    const int slot = SlotOf(static_cast<int>(bits & kRefIdMask));
    if (Variable_HoldsSlots(locals) && slot >= 0) {
        if (index == ARRAY_INDEX_NO_INDEX && KIND_RValue(&value) == VALUE_STRING) {
            // A text moves into the local with the stack's reference (the
            // end state of release, then copy).
            if (RValue* dst = JS_SlotValue(locals, slot)) {
                FREE_RValue(dst);
                *dst = value;
                return sp + kValueBytes;
            }
        } else {
            WriteSlot(locals, slot, index, &value);
        }
    }
    FREE_RValue(&value);
    return sp + kValueBytes;
}

uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    if ((word >> 24) == 0xFFu) return DoBreak(word, sp, operand, frame);
    switch (VMFirstType(word)) {
        case eVMT_Double:
        case eVMT_Long:
            return sp + 8;
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool:
            return sp + 4;
        case eVMT_Variable: {
            if (IsUnset(TakeValue(sp))) JSThrowReferenceError("DoPopNull : Could not find variable");
            VMReleaseSlot(eVMT_Variable, sp);
            return sp + kValueBytes;
        }
        case eVMT_String:
            VMReleaseSlot(eVMT_String, sp);
            return sp + kStringBytes;
        default:
            return sp;
    }
}

// ---------------------------------------------------------------------------
// Duplicates and swaps

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int type = static_cast<int>((word >> 16) & 0xFFu);
    const bool single = (word & 0x8000u) != 0;
    // Bit 15 asks for one copy at an offset; other bits of the kind byte
    // select the swap.
    if (!single && (word & kVMKindMask) != 0) {
        // Swap: the top group of 16-byte values goes beneath the next group.
        if (type < eVMT_Variable || type == eVMT_String) {
            QXError("Argument type %d currently unhandled by DoDup swap mode", type);
            return sp;
        }
        if (type != eVMT_Variable) return sp;
        const int top = static_cast<int>((word >> 4) & 15u) * kValueBytes;
        const int next = static_cast<int>(word & 15u) * kValueBytes;
        if (!InActivation(frame, sp, sp + top + next)) {
            VMError(frame, "%s", "Pop :: Execution Error - Instruction malformed");
            return sp;
        }
        uint8_t saved[15 * sizeof(RValue)];
        std::memcpy(saved, sp, static_cast<size_t>(top));
        std::memmove(sp, sp + top, static_cast<size_t>(next));
        std::memcpy(sp + next, saved, static_cast<size_t>(top));
        return sp;
    }

    if (type > eVMT_String) return sp;
    const int size = ParamSizeOnStack(type);
    const int count = single ? 1 : static_cast<int>(word & 0x7FFFu) + 1;
    const int offset = single ? static_cast<int>(word & 0x7FFFu) : 0;
    const int bytes = count * size;
    const uint8_t* from = sp + offset * size;
    uint8_t* to = sp - bytes;
    if (!InActivation(frame, from, from + bytes) || !InActivation(frame, to, sp)) {
        VMError(frame, "%s", "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* src = from + i * size;
        uint8_t* dst = to + i * size;
        if (type == eVMT_Variable) {
            RValue held = TakeValue(src);
            RValue copy;
            COPY_RValue(&copy, &held);
            DropLocalOwner(held);
            PlaceValue(dst, copy);
        } else if (type == eVMT_String) {
            RefString* text = VMRead<RefString*>(src);
            if (text != nullptr) text->inc();
            VMWrite(dst, text);
        } else {
            std::memmove(dst, src, static_cast<size_t>(size));
        }
    }
    return to;
}
