// The miscellaneous area: the event built-ins, thin over event dispatch; the
// debug-output, alarm and variable-by-name built-ins; and the area's
// registration, which keeps the order of its groups in one place.
#include "code/builtins_misc.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "code/builtin_accessor.h"
#include "code/builtin_variables.h"
#include "code/builtins_external.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/vm_handlers.h"
#include "diag/graphics_perf.h"
#include "net/debug_output.h"
#include "object/object_base.h"
#include "config/builtins_game_speed.h"
#include "world/instance.h"
#include "world/object.h"
#include "config/game_header.h"
#include "config/main_window.h"
#include "config/run_config.h"
#include "code/stack_trace.h"
#include "value/array.h"
#include "value/builtins_date.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/make_value.h"
#include "value/game_format.h"

void F_EventInherited(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* /*args*/)
{
    CObjectZV* object = Object_Data(Current_Object);
    if (object == nullptr || !Object_Exists(object->m_parentIndex)) return;
    Perform_Event_Object(self, other, object->m_parentIndex, Current_Event_Type, Current_Event_Number);
}

void F_EventPerform(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    Perform_Event(self, other, QXGetInt32(args, 0), QXGetInt32(args, 1));
}

void F_EventUser(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    // Wraps like the game's 32-bit arithmetic instead of overflowing.
    int number = static_cast<int>(static_cast<uint32_t>(QXGetInt32(args, 0)) + EVENT_OTHER_USER0);
    Perform_Event(self, other, EVENT_OTHER, number);
}

void F_EventPerformObject(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    Perform_Event_Object(self, other, QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2));
}

namespace {

// Layer-based games that are not debug builds show debug texts on the
// debugger's timeline as well.
bool TagsDebugTexts()
{
    return g_isOrvex && g_DebugBuild == 0;
}

}  // namespace

// The value's text (a string unchanged) as one line on the release console.
void QXZVL_show_debug_message(const RValue& value)
{
    if (KIND_RValue(&value) == VALUE_STRING) {
        const char* text = value.pRefString != nullptr ? value.pRefString->get() : nullptr;
        rel_csol->Output("%s\n", text != nullptr ? text : "");
        if (TagsDebugTexts()) Debug_AddTag(eTagName_Debug, "%s", text != nullptr ? text : "");
        return;
    }
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &value);
    rel_csol->Output("%s\n", buffer);
    if (TagsDebugTexts()) Debug_AddTag(eTagName_Debug, "%s", buffer);
    MemoryManager::Free(buffer);
}

// Logs the text as a memory-log event, runs the action its first matching
// prefix names, and tags it for the debugger's timeline.
void QXZVL_debug_event(const char* text)
{
    if (text == nullptr) text = "";
    memLogEvent("%s", text);
    auto starts = [text](const char* prefix, size_t n) { return std::strncmp(text, prefix, n) == 0; };
    if (starts("DumpMemory", 6))
        MemoryManager::DumpMemory(stdout);
    else if (starts("VMTraceOn", 9))
        g_fVMDebug = true;
    else if (starts("VMTraceOff", 10))
        g_fVMDebug = false;
    else if (starts("VMBadRefsIgnore", 15))
        g_fJSIgnoreBadRefs = true;
    else if (starts("VMBadRefsCrash", 14))
        g_fJSIgnoreBadRefs = false;
    if (TagsDebugTexts()) Debug_AddTag(eTagName_Debug, "%s", text);
}

namespace {

// ---------------------------------------------------------------------------
// Window, program and clipboard. The window and its OpenGL context are
// pointer values holding the shell's opaque handles (null without a window
// or a context): game code can only compare them or hand them on, never
// reach through them. The program priority, the application title and the
// clipboard are not served on this platform, and those built-ins leave
// their result as the caller set it.

void SetPointer(RValue& result, void* pointer)
{
    FREE_RValue(&result);
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetPointer(result, g_pMainWindow);
}

void F_WindowDevice(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetPointer(result, MainWindowContext());
}

void F_NotServed(RValue&, CInstance*, CInstance*, int, RValue*) {}

// ---------------------------------------------------------------------------
// Debug output

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_show_debug_message(args[0]);
}

// Bit 1 of the overlay switches: the frame bars and the frame-rate line.
void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (QXGetBool(args, 0))
        GraphicsPerf::ms_DisplayFlags |= 2;
    else
        GraphicsPerf::ms_DisplayFlags &= ~2;
}

void F_DebugEvent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_debug_event(QXGetString(args, 0));
}

void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    const SQXStackTrace* record = g_ppQXStackTrace != nullptr ? *g_ppQXStackTrace : nullptr;
    for (int index = 0; record != nullptr; record = record->pNext, ++index) {
        std::string text = record->pName != nullptr ? record->pName : "";
        if (record->line >= 0) {
            text += ':';
            text += std::to_string(static_cast<int64_t>(record->line) + 1);
        }
        RValue cell{};
        QXCreateString(&cell, text.c_str());
        SET_RValue_Array(&result, &cell, index);
        FREE_RValue(&cell);
    }
}

// ---------------------------------------------------------------------------
// Alarms of self

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    const int value = QXGetInt32(args, 1);
    if (self != nullptr) self->SetTimer(index, value);
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const int index = QXGetInt32(args, 0);
    Builtin_SetReal(&result, self != nullptr ? self->GetTimer(index) : -1);
}

// ---------------------------------------------------------------------------
// Variables by name

constexpr int kUserVariableBase = 100000;

void SetTruth(RValue& result, bool value)
{
    FREE_RValue(&result);
    result.val = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The name argument; a kind the getter refuses counts as the empty name.
const char* NameArg(RValue* args, int i)
{
    const char* name = QXGetString(args, i);
    return name != nullptr ? name : "";
}

bool IsGlobalBuiltin(int builtin) { return builtin >= g_nStartGlobalVariables; }

// Reads a variable of obj by id and answers whether it is set.
bool IsSet(QXObjectBase* obj, int id)
{
    RValue value = MakeUnsetValue();
    Variable_GetValue_Direct(obj, id, ARRAY_INDEX_NO_INDEX, &value);
    const bool set = KIND_RValue(&value) != VALUE_UNSET;
    FREE_RValue(&value);
    return set;
}

// Moves a value read into the result; an unset value becomes undefined.
void DeliverRead(RValue& result, RValue* read)
{
    FREE_RValue(&result);
    result = *read;
    if (KIND_RValue(&result) == VALUE_UNSET) {
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
    }
}

// The instance with that id, when the id is one and the instance exists.
CInstance* InstanceById(int id)
{
    return id >= 0 ? CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id)) : nullptr;
}

// The variable id of a name on an instance: the built-in's index, else the
// instance slot; -1 when the name has neither (and alloc is false).
int InstanceVariableId(CInstance* instance, const char* name, bool alloc)
{
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int slot = alloc ? Code_Variable_FindAlloc_Slot_From_Name(instance, name)
                           : Code_Variable_Find_Slot_From_Name(instance, name);
    return slot >= 0 ? kUserVariableBase + slot : -1;
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = NameArg(args, 0);
    bool exists = false;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        exists = !IsGlobalBuiltin(builtin) || (g_pGlobal != nullptr && IsSet(g_pGlobal, builtin));
    } else if (g_pGlobal != nullptr) {
        const int slot = Code_Variable_Find_Slot_From_Name(g_pGlobal, name);
        exists = slot >= 0 && IsSet(g_pGlobal, kUserVariableBase + slot);
    }
    SetTruth(result, exists);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = NameArg(args, 0);
    RValue read = MakeUnsetValue();
    const int builtin = Variable_BuiltIn_Find(name);
    if (g_pGlobal != nullptr) {
        if (builtin < 0) {
            const int slot = Code_Variable_Find_Slot_From_Name(g_pGlobal, name);
            if (slot >= 0) Variable_Global_GetVar(kUserVariableBase + slot, ARRAY_INDEX_NO_INDEX, &read);
        } else if (IsGlobalBuiltin(builtin)) {
            Variable_GetValue_Direct(g_pGlobal, builtin, ARRAY_INDEX_NO_INDEX, &read);
        }
    }
    DeliverRead(result, &read);
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = NameArg(args, 0);
    if (g_pGlobal == nullptr) return;
    const int builtin = Variable_BuiltIn_Find(name);
    if (builtin < 0) {
        const int slot = Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, name);
        if (slot >= 0) Variable_Global_SetVar(kUserVariableBase + slot, ARRAY_INDEX_NO_INDEX, &args[1]);
    } else if (IsGlobalBuiltin(builtin)) {
        Variable_SetValue_Direct(g_pGlobal, builtin, ARRAY_INDEX_NO_INDEX, &args[1]);
    }
}

void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int target = QXGetInt32(args, 0);
    const char* name = NameArg(args, 1);
    bool exists = false;
    for (WithObjIterator it(target, self, other, false); !exists && *it != nullptr; it.Next()) {
        CInstance* instance = *it;
        if (instance->i_marked || instance->i_deactivated) continue;
        const int id = InstanceVariableId(instance, name, false);
        exists = id >= 0 && IsSet(instance, id);
    }
    SetTruth(result, exists);
}

void F_VariableInstanceGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance = InstanceById(QXGetInt32(args, 0));
    const char* name = NameArg(args, 1);
    RValue read = MakeUnsetValue();
    if (instance != nullptr) {
        const int id = InstanceVariableId(instance, name, false);
        if (id >= 0) Variable_GetValue_Direct(instance, id, ARRAY_INDEX_NO_INDEX, &read);
    }
    DeliverRead(result, &read);
}

void F_VariableInstanceSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance = InstanceById(QXGetInt32(args, 0));
    const char* name = NameArg(args, 1);
    if (instance == nullptr) return;
    const int id = InstanceVariableId(instance, name, true);
    if (id >= 0) Variable_SetValue_Direct(instance, id, ARRAY_INDEX_NO_INDEX, &args[2]);
}

// The names of the instance's own variables that hold a value, in the order
// of its property map; built-in variables are never listed.
void F_VariableInstanceGetNames(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance = InstanceById(QXGetInt32(args, 0));
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    if (instance == nullptr || instance->m_denseValues != nullptr || instance->m_pPropertyMap == nullptr) return;
    int index = 0;
    for (auto& entry : *instance->m_pPropertyMap) {
        const RValue* value = entry.m_value;
        if (value == nullptr || KIND_RValue(value) == VALUE_UNSET) continue;
        const char* name = Code_Variable_Find_Name(nullptr, -1, kUserVariableBase + entry.m_key);
        if (name == nullptr) continue;
        RValue cell{};
        QXCreateString(&cell, name);
        SET_RValue_Array(&result, &cell, index++);
        FREE_RValue(&cell);
    }
}

}  // namespace

void InitMiscFunctions()
{
    Function_Add("event_inherited", F_EventInherited, 0, false);
    Function_Add("event_perform", F_EventPerform, 2, false);
    Function_Add("event_user", F_EventUser, 1, false);
    Function_Add("event_perform_object", F_EventPerformObject, 3, false);
    // Calls into native libraries are left out of games that may use
    // workshop items.
    if (!g_SteamWorkshop) {
        Function_Add("external_define", F_ExternalDefine, -1, true);
        Function_Add("external_call", F_ExternalCall, -1, true);
        Function_Add("external_free", F_ExternalFree, 1, true);
        Function_Add("external_define0", F_ExternalDefine0, 3, true);
        Function_Add("external_call0", F_ExternalCall0, 1, true);
        Function_Add("external_define1", F_ExternalDefine1, 4, true);
        Function_Add("external_call1", F_ExternalCall1, 2, true);
        Function_Add("external_define2", F_ExternalDefine2, 5, true);
        Function_Add("external_call2", F_ExternalCall2, 3, true);
        Function_Add("external_define3", F_ExternalDefine3, 6, true);
        Function_Add("external_call3", F_ExternalCall3, 4, true);
        Function_Add("external_define4", F_ExternalDefine4, 7, true);
        Function_Add("external_call4", F_ExternalCall4, 5, true);
        // The defines of five to eight arguments take 3, as the byte code
        // that calls them expects.
        Function_Add("external_define5", F_ExternalDefine5, 3, true);
        Function_Add("external_call5", F_ExternalCall5, 6, true);
        Function_Add("external_define6", F_ExternalDefine6, 3, true);
        Function_Add("external_call6", F_ExternalCall6, 7, true);
        Function_Add("external_define7", F_ExternalDefine7, 3, true);
        Function_Add("external_call7", F_ExternalCall7, 8, true);
        Function_Add("external_define8", F_ExternalDefine8, 3, true);
        Function_Add("external_call8", F_ExternalCall8, 9, true);
    }
    Function_Add("window_handle", F_WindowHandle, 0, false);
    Function_Add("window_device", F_WindowDevice, 0, false);
    Function_Add("show_debug_message", F_ShowDebugMessage, 1, false);
    Function_Add("show_debug_overlay", F_ShowDebugOverlay, 1, false);
    Function_Add("debug_event", F_DebugEvent, 1, false);
    Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, false);
    Function_Add("set_program_priority", F_NotServed, 1, false);
    Function_Add("set_application_title", F_NotServed, 1, false);
    Function_Add("alarm_set", F_AlarmSet, 2, false);
    Function_Add("alarm_get", F_AlarmGet, 1, false);
    Function_Add("variable_global_exists", F_VariableGlobalExists, 1, false);
    Function_Add("variable_global_get", F_VariableGlobalGet, 1, false);
    Function_Add("variable_global_set", F_VariableGlobalSet, 2, false);
    Function_Add("variable_instance_exists", F_VariableInstanceExists, 2, false);
    Function_Add("variable_instance_get", F_VariableInstanceGet, 2, false);
    Function_Add("variable_instance_set", F_VariableInstanceSet, 3, false);
    Function_Add("variable_instance_get_names", F_VariableInstanceGetNames, 1, false);
    Function_Add("clipboard_has_text", F_NotServed, 0, false);
    Function_Add("clipboard_set_text", F_NotServed, 1, false);
    Function_Add("clipboard_get_text", F_NotServed, 0, false);
    InitDateFunctions();
    InitGameSpeedFunctions();
}
