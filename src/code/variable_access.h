#pragma once
// Reading and writing variables by id: the global variables, the variables
// of the running code's scope chain, and the variables of one object or of
// the instances a target names.
//
// Variable ids: 0 to 9999 a built-in variable (its index in
// builtin_variables); 100000 + n slot n of a script-visible object. Ids
// that are negative, between 10000 and 99999, or name no registered
// built-in are refused: reads give false, writes store nothing.
//
// Targets: -3 every instance of the current room, 0 to 99999 an object
// index (the object and its descendants), 100000 and above an instance id;
// every other negative target matches nothing. An instance is eligible
// when it is neither marked for removal nor deactivated.
//
// Two flavours: the interpreter's (Variable_GetValue/SetValue), which call
// built-in getters and setters and report missing instances; and the
// compiled game's (QXZVL_*), which take a slot number, never call getters
// or setters and never report.
//
// Main thread only.
#include <vector>

#include "value/rvalue.h"

class IBuffer;
class QXObjectBase;
struct RValue;

// Set by the interpreter's reads when no instance matched the target.
extern bool g_fInstanceNotFound;

// ---------------------------------------------------------------------------
// Globals: slots 0 to g_nGlobalVariables - 1 of g_pGlobal.

// Marks a global slot as declared by name. Ids below 100000 are ignored;
// the table grows by 1000 flags at a time to cover the slot. A slot beyond
// kMaxDeclaredGlobalSlot is refused.
void Variable_Global_Declare(int id);
bool Variable_Global_Declared(int id);
// Assigns the global slot (an element with an array index). A slot that was
// unset gets the property flags 7; any other keeps its flags.
void Variable_Global_SetVar(int id, int arrayIndex, RValue* value);
// Reads the global slot. An unset variable whose name is a function's gives
// a new function object for it and true.
bool Variable_Global_GetVar(int id, int arrayIndex, RValue* result);

constexpr int kMaxDeclaredGlobalSlot = 1 << 20;

// The value of slot `slot` of obj for reading or writing: the dense element
// when the block covers it, else the property-map value (made unset when
// missing). Null for a null object or a negative slot.
RValue* Variable_SlotValue(QXObjectBase* obj, int slot);

// The global-variable record of saved games: the slot count, each slot's
// value in its saved form, then the declared flags.
void Variable_Global_Serialise(IBuffer* buffer);
// A global-variable record read but not yet applied. Reading refuses a
// record cut short, damaged, or made with another number of globals (a save
// of another game or version: "Save game format has changed" on stderr),
// and changes nothing; applying replaces every global and the declared
// flags.
struct GlobalVariableRecord {
    std::vector<RValue> values;
    std::vector<bool> declared;
    GlobalVariableRecord() = default;
    GlobalVariableRecord(const GlobalVariableRecord&) = delete;
    GlobalVariableRecord& operator=(const GlobalVariableRecord&) = delete;
    ~GlobalVariableRecord();
};
bool Variable_Global_ReadRecord(IBuffer* buffer, GlobalVariableRecord* record);
void Variable_Global_ApplyRecord(GlobalVariableRecord* record);

// ---------------------------------------------------------------------------
// Scopes: from g_pScopeHead outward along the scope links, skipping scope
// objects that hold no slots.

// The innermost set value (an accessor's getter is called); else a function
// of that name as a new function object; else the result stays unset.
bool Variable_Scope_GetVar(int id, int arrayIndex, RValue* result);
// Writes the innermost scope that holds the variable, else the head scope
// (an accessor's setter is called).
void Variable_Scope_SetVar(int id, int arrayIndex, RValue* value);
// Unsets the innermost held variable when it is configurable (true), false
// when it is not; true when no scope holds it.
bool Variable_Scope_DeleteVar(int id, int arrayIndex);

// ---------------------------------------------------------------------------
// One object

// Whether an object holds variable slots at all, and the value of one of
// its slots for reading: the dense element when the block covers it, else
// the property-map entry; null when the object does not hold it. Reads never
// add map entries, so an odd slot number from byte code costs no memory.
bool Variable_HoldsSlots(const QXObjectBase* obj);
RValue* Variable_FindSlot(QXObjectBase* obj, int slot);

// A built-in through its getter (obj is passed as the instance only when it
// is one), else slot id - 100000 of obj. False when obj holds no slots.
bool Variable_GetValue_Direct(QXObjectBase* obj, int id, int arrayIndex, RValue* result);
// A built-in through its setter when settable (else false), else the slot;
// true without writing when obj holds no slots.
bool Variable_SetValue_Direct(QXObjectBase* obj, int id, int arrayIndex, RValue* value);

// ---------------------------------------------------------------------------
// By target: the interpreter's paths

// Reads the variable of the target's first eligible instance (an instance
// named by id may be deactivated, but not marked). Clears and sets
// g_fInstanceNotFound; clears g_fIndexOutOfRange before the read.
bool Variable_GetValue(int target, int id, int arrayIndex, RValue* result);
// The first eligible instance of the object's instances (itself and its
// descendants), else of the pending object changes, else of the pending
// activation changes, matched on the object or any of its ancestors.
bool Variable_GetValue_OBJTYPE(int object, int id, int arrayIndex, RValue* result);
// Writes into every instance the target names (the outcome of the last
// write); no instance is reported through QXError.
bool Variable_SetValue(int target, int id, int arrayIndex, RValue* value);
// The object name of a target for messages; "<unknown_object>" when none.
const char* Variable_GetObjectName(int target, int unused);

// ---------------------------------------------------------------------------
// By target: the compiled game's paths (slot numbers, no reports)

bool QXZVL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* result);
bool QXZVL_Variable_GetValue_OBJTYPE(int object, int slot, int arrayIndex, RValue* result);
bool QXZVL_Variable_SetValue(int target, int slot, int arrayIndex, RValue* value);

// Frees the declared table.
void FINALIZE_Variable_Access();
