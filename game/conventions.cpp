#include "conventions.h"

#include <cstring>

#include "code/error.h"
#include "code/function_table.h"
#include "code/handled_list.h"
#include "code/script.h"
#include "code/variable_access.h"
#include "data/ds_values.h"
#include "object/object_base.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/function_record.h"
#include "world/instance.h"
#include "world/object.h"

namespace zvl {

namespace {

// The head frames use when no compiled game has handed over its anchor.
SQXStackTrace* s_ownHead = nullptr;

SQXStackTrace** Head()
{
    return g_ppQXStackTrace != nullptr ? g_ppQXStackTrace : &s_ownHead;
}

// Instances with ids from here on; below are object numbers.
constexpr int kFirstInstanceId = 100000;

bool Live(const CInstance* instance)
{
    return instance != nullptr && !instance->i_marked && !instance->i_deactivated;
}

// Bitwise copies of the arguments, so the callee cannot change the
// caller's values through them.
std::vector<RValue> Copies(std::span<const RValue* const> args)
{
    std::vector<RValue> copies;
    copies.reserve(args.size());
    for (const RValue* arg : args) {
        RValue cell;
        if (arg != nullptr) {
            std::memcpy(&cell, arg, sizeof cell);
        } else {
            SET_Undefined(&cell);
        }
        copies.push_back(cell);
    }
    return copies;
}

// Pointers to the arguments as a script reads them; a missing one points at
// an undefined value.
std::vector<RValue*> Pointers(std::span<const RValue* const> args)
{
    static QXRValue undefined;
    std::vector<RValue*> pointers;
    pointers.reserve(args.size());
    for (const RValue* arg : args) pointers.push_back(const_cast<RValue*>(arg != nullptr ? arg : &undefined));
    return pointers;
}

// Makes the called built-in the current function for its error messages,
// and restores the previous one on every way out.
class CurrentFunction {
public:
    explicit CurrentFunction(RFunction* function) : m_saved(g_pFunction) { g_pFunction = function; }
    ~CurrentFunction() { g_pFunction = m_saved; }
    CurrentFunction(const CurrentFunction&) = delete;
    CurrentFunction& operator=(const CurrentFunction&) = delete;

private:
    RFunction* m_saved;
};

QXRValue& AsQX(RValue& value)
{
    return static_cast<QXRValue&>(value);
}

}  // namespace

ZVLFuncEntry ScriptEntry(const char* name, ScriptFunction function)
{
    // void (*)() is the sanctioned in-between type of function casts.
    return {name, reinterpret_cast<PFUNC_ZVL>(reinterpret_cast<void (*)()>(function))};
}

// ---------------------------------------------------------------------------

Frame::Frame(const char* name) : m_head(Head())
{
    m_record.pNext = *m_head;
    m_record.pName = name;
    m_record.line = 0;
    *m_head = &m_record;
}

Frame::~Frame()
{
    *m_head = m_record.pNext;
}

SQXStackTrace* CallChainTop()
{
    return *Head();
}

// ---------------------------------------------------------------------------

void BeginScript(RValue* result)
{
    if (result == nullptr) return;
    FREE_RValue(result);
    result->kind = VALUE_REAL;
    result->flags = 0;
    result->val = 0.0;
}

void Return(RValue* result, const QXRValue& value)
{
    if (result != nullptr) AsQX(*result) = value;
}

const QXRValue& Arg(int argc, RValue** args, int k)
{
    static const QXRValue undefined;
    if (args == nullptr || k < 0 || k >= argc || args[k] == nullptr) return undefined;
    return AsQX(*args[k]);
}

// ---------------------------------------------------------------------------

double Real(const QXRValue& value)
{
    return KIND_RValue(&value) == VALUE_REAL ? value.val : REAL_RValue_Ex(&value);
}

int32_t Int(const QXRValue& value)
{
    return INT32_RValue(&value);
}

bool Truth(const QXRValue& value)
{
    return Real(value) > 0.5;
}

double Not(const QXRValue& value)
{
    return Truth(value) ? 0.0 : 1.0;
}

double Toggle(const QXRValue& value)
{
    return Real(value) <= 0.5 ? 1.0 : 0.0;
}

int Compare(const QXRValue& a, const QXRValue& b)
{
    return QXCompareVal(a, b, g_ZVLMathEpsilon);
}

bool Less(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) == -1;
}
bool LessEqual(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) < 1;
}
bool Equal(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) == 0;
}
bool NotEqual(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) != 0;
}
bool GreaterEqual(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) > -1;
}
bool Greater(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b) == 1;
}

bool LessEqualConst(double a, double c)
{
    return a - c <= g_ZVLMathEpsilon;
}

bool GreaterEqualConst(double a, double c)
{
    return a - c >= -g_ZVLMathEpsilon;
}

// ---------------------------------------------------------------------------

void Release(RValue& temporary)
{
    FREE_RValue(&temporary);
    SET_Undefined(&temporary);
}

// ---------------------------------------------------------------------------

QXRValue& SlotOf(QXObjectBase* object, int slot)
{
    RValue* value = nullptr;
    if (object != nullptr && slot >= 0) {
        if (object->m_denseValues != nullptr && static_cast<uint32_t>(slot) < object->m_capacity)
            value = &object->m_denseValues[slot];
        else
            value = object->InternalGetQXVarRef(slot);
    }
    if (value != nullptr) return AsQX(*value);
    QXError("Variable slot %d cannot be reached: %s\n", slot, object == nullptr ? "no object" : "no storage");
    static QXRValue scratch;
    Release(scratch);
    return scratch;
}

QXRValue& Global(int slot)
{
    return SlotOf(g_pGlobal, slot);
}

QXRValue BuiltIn(CInstance* self, const SLLVMVar& variable, int arrayIndex)
{
    QXRValue out;
    Variable_GetValue_Direct(self, variable.val, arrayIndex, &out);
    return out;
}

void SetBuiltIn(CInstance* self, const SLLVMVar& variable, const QXRValue& value, int arrayIndex)
{
    // The runner's writers take a non-const value; they copy what they
    // store, and the copy made here keeps the caller's value out of reach.
    QXRValue copy = value;
    Variable_SetValue_Direct(self, variable.val, arrayIndex, &copy);
}

QXRValue OtherSlot(const QXRValue& target, int slot, int arrayIndex)
{
    QXRValue out;
    QXZVL_Variable_GetValue(Int(target), slot, arrayIndex, &out);
    return out;
}

void SetOtherSlot(const QXRValue& target, int slot, const QXRValue& value, int arrayIndex)
{
    QXRValue copy = value;
    QXZVL_Variable_SetValue(Int(target), slot, arrayIndex, &copy);
}

QXRValue OtherBuiltIn(const QXRValue& target, const SLLVMVar& variable, int arrayIndex)
{
    QXRValue out;
    Variable_GetValue(Int(target), variable.val, arrayIndex, &out);
    return out;
}

// ---------------------------------------------------------------------------

QXRValue& CallBuiltIn(CInstance* self, CInstance* other, QXRValue& result, const SLLVMFunc& function,
                      std::initializer_list<const RValue*> args)
{
    return CallBuiltIn(self, other, result, function, std::span<const RValue* const>(args.begin(), args.size()));
}

QXRValue& CallBuiltIn(CInstance* self, CInstance* other, QXRValue& result, const SLLVMFunc& function,
                      std::span<const RValue* const> args)
{
    Release(result);
    TRoutine routine = nullptr;
    const int id = function.val;
    if (id >= 0 && id < the_numb) Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    if (routine == nullptr) {
        QXError("Built-in %s is not bound to a function of the runner\n",
                function.pName != nullptr ? function.pName : "(no name)");
        return result;
    }
    std::vector<RValue> copies = Copies(args);
    CurrentFunction current(&the_functions[id]);
    routine(result, self, other, static_cast<int>(copies.size()), copies.empty() ? nullptr : copies.data());
    return result;
}

QXRValue& CallScript(ScriptFunction script, CInstance* self, CInstance* other, QXRValue& result,
                     std::initializer_list<const RValue*> args)
{
    return CallScript(script, self, other, result, std::span<const RValue* const>(args.begin(), args.size()));
}

QXRValue& CallScript(ScriptFunction script, CInstance* self, CInstance* other, QXRValue& result,
                     std::span<const RValue* const> args)
{
    std::vector<RValue*> pointers = Pointers(args);
    script(self, other, &result, static_cast<int>(pointers.size()), pointers.empty() ? nullptr : pointers.data());
    return result;
}

QXRValue& CallScriptNumber(CInstance* self, CInstance* other, QXRValue& result, const QXRValue& number,
                           std::initializer_list<const RValue*> args)
{
    return CallScriptNumber(self, other, result, number, std::span<const RValue* const>(args.begin(), args.size()));
}

QXRValue& CallScriptNumber(CInstance* self, CInstance* other, QXRValue& result, const QXRValue& number,
                           std::span<const RValue* const> args)
{
    // The caller passes a released temporary: its payload is not freed.
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.val = 0.0;
    const CScript* script = Script_Data(static_cast<int>(Real(number)));
    if (script == nullptr || !LLVM_CodeIndexValid(script->m_codeIndex)) return result;
    const PFUNC_ZVL entry = g_pZVLFuncs[script->m_codeIndex].pFunc;
    if (entry == nullptr) return result;
    return CallScript(reinterpret_cast<ScriptFunction>(reinterpret_cast<void (*)()>(entry)), self, other, result,
                      args);
}

// ---------------------------------------------------------------------------

With::With(const QXRValue& target, CInstance*& self, CInstance*& other)
    : m_self(self), m_other(other), m_savedSelf(self), m_savedOther(other)
{
    Start(static_cast<int>(Real(target)));
}

With::With(int target, CInstance*& self, CInstance*& other)
    : m_self(self), m_other(other), m_savedSelf(self), m_savedOther(other)
{
    Start(target);
}

With::~With()
{
    m_self = m_savedSelf;
    m_other = m_savedOther;
}

void With::Start(int target)
{
    if (target >= kFirstInstanceId) {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(target));
        if (Live(instance)) m_pending.push_back(instance);
    } else if (target >= 0) {
        // The object's instances and those of its descendants, then those
        // being changed into it or (de)activated, each once, in the order
        // the handled list keeps.
        CObjectZV* object = Object_Data(target);
        if (object != nullptr) {
            ClearHandledContainer();
            AddActiveInstances(object);
            AddChangingInstances(object);
            AddDeactivatingInstances(object);
            // The list empties into {null, first .. second-to-last} and the
            // last one; kept here in list order.
            std::vector<QXObjectBase*> array(static_cast<std::size_t>(CountInstances()) + 1, nullptr);
            QXObjectBase* last = nullptr;
            QXObjectBase** end = IterateInstances(array.data(), &last);
            ClearHandledContainer();
            for (QXObjectBase** entry = array.data() + 1; entry < end; ++entry)
                m_pending.push_back(static_cast<CInstance*>(*entry));
            if (last != nullptr) m_pending.push_back(static_cast<CInstance*>(last));
        }
    } else if (target == -1 || target == -6) {
        m_single = true;
        if (m_savedSelf != nullptr) m_pending.push_back(m_savedSelf);
    } else if (target == -2) {
        m_single = true;
        if (m_savedOther != nullptr) m_pending.push_back(m_savedOther);
    } else if (target == -3) {
        if (Run_Room != nullptr)
            for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next)
                if (Live(i)) m_pending.push_back(i);
    } else if (target == -4 || target == -5 || target == -7) {
        m_count = -1;
        return;
    }
    m_count = static_cast<int>(m_pending.size());
    m_running = Visit();
}

bool With::Visit()
{
    // The last collected runs first; an instance destroyed or deactivated
    // by an earlier visit is passed over (self and other always run).
    while (!m_pending.empty()) {
        CInstance* next = m_pending.back();
        m_pending.pop_back();
        if (!m_single && !Live(next)) continue;
        m_self = next;
        m_other = m_savedSelf;
        return true;
    }
    return false;
}

void With::Next()
{
    m_running = m_running && Visit();
}

}  // namespace zvl
