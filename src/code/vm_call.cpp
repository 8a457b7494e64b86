// Calls, returns and branches of the byte-code interpreter, and the entry
// points through which compiled game code calls built-ins, scripts and
// extension functions.
//
// A script called by byte code runs in the same frame: its arguments stay
// where the caller pushed them and a frame record goes below them
// (VMExec_CallScript). Built-ins and native function bodies read their
// arguments as an RValue array; values on the stack may lie at any 4-byte
// position, so a misaligned block is handed to them through an aligned copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "code/code.h"
#include "code/compiled_calls.h"
#include "code/error.h"
#include "code/extension.h"
#include "code/function_table.h"
#include "code/locals.h"
#include "code/script.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "diag/profiler.h"
#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "code/code_chunks.h"
#include "code/game_data.h"
#include "config/run_config.h"
#include "code/stack_trace.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/hash_map.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"

namespace {

constexpr int kValueBytes = static_cast<int>(sizeof(RValue));

// Code object flags (above the 13-bit argument count of the code entry).
constexpr int32_t kCodeFlagArguments = 1;    // a call through a function value makes an arguments object
constexpr int32_t kCodeFlagKeepLocals = 2;   // that call's locals outlive the return
constexpr int32_t kCodeFlagNoLocals = 4;     // the script has no locals object of its own

// The most arguments a function value's "length" may extend a call to: the
// argument count of an instruction is 16 bits wide, and the extension takes
// stack room for every value.
constexpr int kMaxExtendedArguments = 0xFFFF;

RValue NumberZero()
{
    RValue zero{};
    zero.kind = VALUE_REAL;
    return zero;
}

RValue Undefined()
{
    RValue value;
    SET_Undefined(&value);
    return value;
}

// Releases count 16-byte values from at (payload freed, slot undefined);
// a value that holds no reference, the common argument, is left as it is.
void ReleaseValues(uint8_t* at, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* const slot = at + static_cast<ptrdiff_t>(i) * kValueBytes;
        uint32_t kind;
        std::memcpy(&kind, slot + offsetof(RValue, kind), sizeof kind);
        if (((kind - 1) & MASK_KIND_RVALUE) < 4) VMReleaseSlot(eVMT_Variable, slot);
    }
}

// The end of the running activation's values: its frame record (values of
// the caller lie beyond it), or the block's end without one.
const uint8_t* ActivationEnd(const VMExec* frame)
{
    if (frame->m_pFrameRecord != nullptr) return frame->m_pFrameRecord;
    return frame->m_pStack + frame->m_stackSize;
}

// True when count 16-byte values from at lie inside the running activation;
// otherwise reports the call, which must then not touch them.
bool ArgumentsOnStack(VMExec* frame, const uint8_t* at, int count)
{
    const ptrdiff_t room = ActivationEnd(frame) - at;
    if (count >= 0 && room >= 0 && static_cast<int64_t>(count) * kValueBytes <= room) return true;
    VMError(frame, "DoCall :: %d arguments, but the stack holds %d", count,
            static_cast<int>(std::max<ptrdiff_t>(room, 0) / kValueBytes));
    return false;
}

// The arguments of a native call as an RValue array: the stack's own block
// when it is aligned, else an aligned copy that goes back to the stack
// afterwards (the callee may have changed a value).
class NativeArguments {
public:
    NativeArguments(uint8_t* at, int count) : m_at(at), m_count(count)
    {
        if (count <= 0 || reinterpret_cast<uintptr_t>(at) % alignof(RValue) == 0) return;
        // The few arguments of most calls are copied without an allocation.
        if (count <= kSmall) {
            m_pCopy = m_small;
        } else {
            m_large.resize(static_cast<size_t>(count));
            m_pCopy = m_large.data();
        }
        std::memcpy(static_cast<void*>(m_pCopy), at, static_cast<size_t>(count) * sizeof(RValue));
    }
    ~NativeArguments()
    {
        if (m_pCopy != nullptr)
            std::memcpy(m_at, static_cast<const void*>(m_pCopy), static_cast<size_t>(m_count) * sizeof(RValue));
    }
    NativeArguments(const NativeArguments&) = delete;
    NativeArguments& operator=(const NativeArguments&) = delete;

    RValue* Get()
    {
        if (m_count <= 0) return nullptr;
        return m_pCopy == nullptr ? reinterpret_cast<RValue*>(m_at) : m_pCopy;
    }

private:
    static constexpr int kSmall = 8;
    uint8_t* m_at;
    int m_count;
    RValue* m_pCopy = nullptr;
    RValue m_small[kSmall];
    std::vector<RValue> m_large;
};

// A built-in's record on the compiled game's call chain for the length of
// the call (no chain exists for a byte-code game).
class StackTraceEntry {
public:
    explicit StackTraceEntry(const char* name) : m_record{nullptr, name, -1}
    {
        if (g_ppQXStackTrace == nullptr) return;
        m_record.pNext = *g_ppQXStackTrace;
        *g_ppQXStackTrace = &m_record;
        m_pushed = true;
    }
    ~StackTraceEntry() { Pop(); }
    StackTraceEntry(const StackTraceEntry&) = delete;
    StackTraceEntry& operator=(const StackTraceEntry&) = delete;

    void Pop()
    {
        if (m_pushed && g_ppQXStackTrace != nullptr) *g_ppQXStackTrace = m_record.pNext;
        m_pushed = false;
    }

private:
    SQXStackTrace m_record;
    bool m_pushed = false;
};

// Pushes a 16-byte value.
uint8_t* PushValue(uint8_t* sp, const RValue& value)
{
    return VMPush(sp, value);
}

// Releases and pops count arguments at sp and pushes result in their
// place (the result takes the last argument's slot).
uint8_t* ReplaceArguments(uint8_t* sp, int count, const RValue& result)
{
    ReleaseValues(sp, count);
    return PushValue(sp + static_cast<ptrdiff_t>(count) * kValueBytes, result);
}

}  // namespace

uint8_t* VMCallBuiltin(int id, int argc, uint8_t* sp, VMExec* frame, bool withContext)
{
    RFunction* record = &the_functions[id];
    RValue result{};
    result.kind = VALUE_REAL;
    if (g_bProfile) g_Profiler.Push(CProfiler::KIND_BUILTIN, id);
    RFunction* const savedFunction = g_pFunction;
    g_pFunction = record;
    StackTraceEntry trace(record->name);
    if (withContext && g_fJSGarbageCollection) PushContextStack(nullptr);
    {
        NativeArguments args(sp, argc);
        if (record->routine != nullptr)
            record->routine(result, reinterpret_cast<CInstance*>(frame->m_pSelf),
                            reinterpret_cast<CInstance*>(frame->m_pOther), argc, args.Get());
    }
    if (withContext && g_fJSGarbageCollection) PopContextStack();
    g_pFunction = savedFunction;
    g_pCurrentExec = frame;
    if (g_bProfile) g_Profiler.Pop();
    // The arguments stay for the unwinding to discard.
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        return sp;
    }
    return ReplaceArguments(sp, argc, result);
}

namespace {

uint8_t* CallBuiltin(int id, int argc, uint8_t* sp, VMExec* frame, bool withContext)
{
    return VMCallBuiltin(id, argc, sp, frame, withContext);
}

// A built-in id outside the function table: the load check refuses such
// streams, so this guards only against a table that changed since.
bool BuiltinIdValid(VMExec* frame, int id)
{
    if (id >= 0 && id < the_numb && the_functions != nullptr) return true;
    VMError(frame, "DoCall :: built-in function %d is not in the function table", id);
    return false;
}

uint8_t* CallExtension(int id, int argc, uint8_t* sp, VMExec* frame)
{
    RValue result = NumberZero();
    {
        NativeArguments args(sp, argc);
        Extension_Call_DLL_Function(id - FUNCTION_ID_EXTENSION_BASE, argc, args.Get(), &result);
    }
    g_pCurrentExec = frame;
    return ReplaceArguments(sp, argc, result);
}

// script_execute as byte code calls it: the first argument is the script's
// index; the others are the script's arguments.
uint8_t* CallScriptExecute(int argc, uint8_t* sp, VMExec* frame)
{
    int index = -1;
    if (argc > 0) {
        const RValue first = VMRead<RValue>(sp);
        index = QXGetInt32(&first, 0);
        VMReleaseSlot(eVMT_Variable, sp);
        sp += kValueBytes;
        --argc;
    }
    return DoCallScript(Script_Data(index), argc, sp, frame, nullptr, nullptr);
}

// The call by function id (DoCall with an int operand and its specialised
// forms).
uint8_t* CallById(int id, int argc, uint8_t* sp, VMExec* frame, bool withContext)
{
    if (!ArgumentsOnStack(frame, sp, argc)) return sp;
    if (id >= FUNCTION_ID_EXTENSION_BASE) return CallExtension(id, argc, sp, frame);
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) return CallScriptExecute(argc, sp, frame);
    if (id >= FUNCTION_ID_SCRIPT_BASE) return DoCallScript(Script_Data(id - FUNCTION_ID_SCRIPT_BASE), argc, sp, frame, nullptr, nullptr);
    if (!BuiltinIdValid(frame, id)) return sp;
    return CallBuiltin(id, argc, sp, frame, withContext);
}

// ---------------------------------------------------------------------------
// Calls of function values

// Makes room for bytes more below sp: the block grows (keeping every
// distance from its end) until the reserve is left below them. Returns sp
// in the block now used.
uint8_t* MakeRoomBelow(VMExec* frame, uint8_t* sp, int64_t bytes)
{
    const int32_t distance = frame->DistanceFromEnd(sp);
    for (;;) {
        const int64_t below = static_cast<int64_t>(frame->m_stackSize - distance) - bytes;
        if (below >= kVMStackReserve) break;
        VMExec_GrowStack(frame, frame->m_pStack + std::max<int64_t>(below, 0));
    }
    return frame->FromEnd(distance);
}

// The value of an own slot of obj by name; never makes an entry.
RValue* OwnValue(QXObjectBase* obj, const char* name)
{
    if (obj == nullptr) return nullptr;
    const int slot = g_pfnPropertySlot(nullptr, name, false);
    if (slot < 0) return nullptr;
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(slot) < obj->m_capacity) return &obj->m_denseValues[slot];
    if (obj->m_pPropertyMap == nullptr) return nullptr;
    RValue** found = obj->m_pPropertyMap->Find(slot);
    return found != nullptr ? *found : nullptr;
}

// A number value's count, clamped to 0 .. kMaxExtendedArguments; 0 for any
// other value.
int DeclaredCount(const RValue* value)
{
    if (value == nullptr) return 0;
    double d = 0;
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_BOOL: d = value->val; break;
        case VALUE_INT32: d = value->v32; break;
        case VALUE_INT64: d = static_cast<double>(value->v64); break;
        default: return 0;
    }
    if (!(d > 0)) return 0;
    return d >= kMaxExtendedArguments ? kMaxExtendedArguments : static_cast<int>(d);
}

// The bound arguments of a function object: the element store of the array
// its "[[BoundArgs]]" holds, or null.
QXObjectBase* BoundArguments(QXObjectBase* fn)
{
    RValue* held = OwnValue(fn, "[[BoundArgs]]");
    if (held == nullptr || KIND_RValue(held) != VALUE_OBJECT || held->pObj == nullptr) return nullptr;
    return JS_ElementStore(held->pObj);
}

// The call block of a function value: the values from start to end, the
// first argument at start. It ends where the arguments the instruction
// found ended, and grows toward the stack top.
struct CallBlock {
    uint8_t* start;
    uint8_t* end;
    int count() const { return static_cast<int>((end - start) / kValueBytes); }
};

// Places the bound arguments of store in front of the block's arguments.
void PlaceBoundArguments(VMExec* frame, CallBlock& block, QXObjectBase* store)
{
    const int bound = store != nullptr ? static_cast<int>(std::min<uint32_t>(store->m_slotCount, store->m_capacity)) : 0;
    if (bound <= 0 || store->m_denseValues == nullptr) return;
    const int32_t endDistance = frame->DistanceFromEnd(block.end);
    block.start = MakeRoomBelow(frame, block.start, static_cast<int64_t>(bound) * kValueBytes);
    block.end = frame->FromEnd(endDistance);
    block.start -= static_cast<ptrdiff_t>(bound) * kValueBytes;
    for (int i = 0; i < bound; ++i) {
        RValue copy;
        COPY_RValue(&copy, &store->m_denseValues[i]);
        VMWrite(block.start + static_cast<ptrdiff_t>(i) * kValueBytes, copy);
    }
}

// Extends the block to length values: the arguments move toward the stack
// top and the slots after the last one become undefined.
void ExtendToLength(VMExec* frame, CallBlock& block, int length)
{
    const int count = block.count();
    if (count >= length) return;
    const int missing = length - count;
    const int32_t endDistance = frame->DistanceFromEnd(block.end);
    block.start = MakeRoomBelow(frame, block.start, static_cast<int64_t>(missing) * kValueBytes);
    block.end = frame->FromEnd(endDistance);
    uint8_t* const start = block.start - static_cast<ptrdiff_t>(missing) * kValueBytes;
    std::memmove(start, block.start, static_cast<size_t>(count) * kValueBytes);
    block.start = start;
    const RValue undefined = Undefined();
    for (int i = count; i < length; ++i) VMWrite(block.start + static_cast<ptrdiff_t>(i) * kValueBytes, undefined);
}

// The this of a function value's call: the bound this, else the this value
// on the stack (an object or function as it is, else converted).
QXObjectBase* CallThis(VMExec* frame, CScriptRef* fn, const RValue& thisValue)
{
    if (KIND_RValue(&fn->m_boundThis) == VALUE_OBJECT && fn->m_boundThis.pObj != nullptr) return fn->m_boundThis.pObj;
    if (KIND_RValue(&thisValue) == VALUE_OBJECT) return thisValue.pObj;
    RValue in = thisValue;
    RValue object;
    SET_Undefined(&object);
    if (F_JS_ToObject(object, &in) == 0 && KIND_RValue(&object) == VALUE_OBJECT) return object.pObj;
    FREE_RValue(&object);
    VMError(frame, "could not convert rvalue of kind=%d to object", static_cast<int>(KIND_RValue(&thisValue)));
    // The report returned: the call runs with the running self.
    return frame->m_pSelf;
}

uint8_t* CallFunctionValue(uint32_t word, uint8_t* sp, VMExec* frame)
{
    const int argc = static_cast<int>(word & 0xFFFFu);
    if (!ArgumentsOnStack(frame, sp, argc + 2)) return sp;
    const RValue function = VMRead<RValue>(sp);
    if (KIND_RValue(&function) == VALUE_UNSET) {
        JSThrowReferenceError("Invalid callv target");
        return sp;
    }
    if (KIND_RValue(&function) != VALUE_OBJECT || function.pObj == nullptr ||
        function.pObj->m_kind != OBJECT_KIND_FUNCTION) {
        if (g_fJSIgnoreBadRefs) {
            VMReleaseSlot(eVMT_Variable, sp);
            return sp + kValueBytes;
        }
        JSThrowTypeError("Invalid callv target #2");
        return sp;
    }
    auto* fn = static_cast<CScriptRef*>(function.pObj);
    if (fn->m_pScript == nullptr && fn->m_callCppBuiltin == nullptr) {
        JSThrowTypeError("Invalid callv target #1");
        return sp;
    }

    // The function and this slots become free stack: their values are taken
    // now and released.
    const RValue thisValue = VMRead<RValue>(sp + kValueBytes);
    QXObjectBase* self = CallThis(frame, fn, thisValue);
    VMReleaseSlot(eVMT_Variable, sp);
    VMReleaseSlot(eVMT_Variable, sp + kValueBytes);

    CallBlock block{sp + 2 * kValueBytes, sp + 2 * kValueBytes + static_cast<ptrdiff_t>(argc) * kValueBytes};
    if (KIND_RValue(&fn->m_boundThis) == VALUE_OBJECT && fn->m_boundThis.pObj != nullptr)
        PlaceBoundArguments(frame, block, BoundArguments(fn));

    if (fn->m_pScript != nullptr) {
        CScript* script = fn->m_pScript;
        CCode* code = fn->m_pCode != nullptr ? fn->m_pCode : script->GetCode();
        const int32_t flags = code != nullptr ? code->m_flags : 0;
        QXObjectBase* locals = nullptr;
        if ((flags & kCodeFlagNoLocals) == 0) {
            locals = QXAllocLocalStackNew(g_nLocalVariables);
            if (KIND_RValue(&fn->m_scope) == VALUE_OBJECT) locals->m_pScopeLink = fn->m_scope.pObj;
        }
        ExtendToLength(frame, block, DeclaredCount(OwnValue(fn, "length")));
        QXObjectBase* argumentsObject = nullptr;
        if ((flags & kCodeFlagArguments) != 0) {
            RValue arguments;
            SET_Undefined(&arguments);
            NativeArguments args(block.start, block.count());
            CreateArgumentsObject(arguments, fn, block.count(), args.Get(), false);
            if (KIND_RValue(&arguments) == VALUE_OBJECT) argumentsObject = arguments.pObj;
        }
        const int depth = frame->m_callDepth;
        uint8_t* next = DoCallScript(script, block.count(), block.start, frame, locals, argumentsObject);
        if (frame->m_callDepth > depth) {
            // The locals made here go at the return unless the code keeps them.
            if (locals != nullptr && (flags & kCodeFlagKeepLocals) == 0) frame->m_localsBorrowed = 0;
            frame->m_pSelf = self;
        } else if (locals != nullptr && !g_fJSGarbageCollection) {
            QXObjectBase::Free(locals);
        }
        return next;
    }

    RValue result{};
    result.kind = VALUE_REAL;
    if (g_fJSGarbageCollection) PushContextStack(nullptr);
    {
        NativeArguments args(block.start, block.count());
        fn->m_callCppBuiltin(result, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(frame->m_pOther),
                             block.count(), args.Get());
    }
    if (g_fJSGarbageCollection) PopContextStack();
    g_pCurrentExec = frame;
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        return block.start;
    }
    return ReplaceArguments(block.start, block.count(), result);
}

// The value DoRet returns: its bytes by the word's type byte (the first and
// second type together).
int ReturnSize(uint32_t word)
{
    switch ((word >> 16) & 0xFFu) {
        case eVMT_Double:
        case eVMT_Long:
        case eVMT_String: return 8;
        case eVMT_Variable: return 16;
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool: return 4;
        default: return 0;
    }
}

// The end of the run: the program counter passes the code.
void EndRun(VMExec* frame)
{
    frame->m_pc = frame->m_codeLength;
    frame->m_instructionIndex =
        frame->m_pIndexMap != nullptr && frame->m_codeLength >= 0 ? frame->m_pIndexMap[frame->m_codeLength / 4] : 0;
}

}  // namespace

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    switch (VMFirstType(word)) {
        case eVMT_Int:
            return CallById(VMRead<int32_t>(operand), static_cast<int>(word & 0xFFFFu), sp, frame, false);
        case eVMT_Variable:
            return CallFunctionValue(word, sp, frame);
        default:
            VMError(frame, "%s", "DoCall :: Execution Engine type error");
            return sp;
    }
}

uint8_t* DoCallLibrary(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    return CallById(VMRead<int32_t>(operand), static_cast<int>(word & 0xFFFFu), sp, frame, true);
}

uint8_t* DoCallVAZ(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    return CallById(VMRead<int32_t>(operand), static_cast<int>(word & 0xFFFFu), sp, frame, false);
}

uint8_t* DoCallScript(CScript* script, int argc, uint8_t* args, VMExec* frame, QXObjectBase* locals,
                      QXObjectBase* argumentsObject)
{
    if (argc < 0) argc = 0;
    if (script == nullptr) {
        VMError(frame, "%s", "call to non-existent script\n");
        // The report returned: the call's arguments go and the number 0
        // takes their place, so the stack stays balanced.
        return ReplaceArguments(args, argc, NumberZero());
    }
    CCode* code = script->GetCode();
    if (code == nullptr || code->m_pVM == nullptr || code->m_pVM->m_size <= 0)
        return ReplaceArguments(args, argc, NumberZero());
    if (g_fVMTrace) dbg_csol->Output("script call = %s\n", script->m_pName != nullptr ? script->m_pName : "");

    const bool noLocals = (code->m_flags & kCodeFlagNoLocals) != 0;
    bool borrowed = true;
    // Code without local variables gets no locals object while the collector
    // is off: one of no slots holds nothing a read, a write, a scope walk or
    // the debugger could find (the collector keeps the arguments object in
    // slot 0, so with it on every call has one).
    const bool inert = code->m_localsCount <= 0 && !g_fJSGarbageCollection;
    if (!noLocals && locals == nullptr && !inert) {
        locals = QXAllocLocalStackNew(code->m_localsCount);
        borrowed = false;
    } else if (locals != nullptr) {
        VMSetArgumentsSlot(locals, argumentsObject);
    }

    code->m_pVM->convertBuffer();
    VMCodeRef ref;
    ref.m_pBuffer = code->m_pVM;
    ref.m_startOffset = code->m_subFunctionOffset;
    ref.m_pDebugInfo = code->m_pVMDebugInfo;
    ref.m_pScriptText = code->GetText();
    ref.m_pScriptName = code->m_pName != nullptr ? code->m_pName : script->m_pName;
    uint8_t* next = VMExec_CallScript(frame, args, argc, ref, locals, borrowed);
    if (g_bProfile) g_Profiler.Push(CProfiler::KIND_CODE, code->m_index);
    return next;
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    if (frame->m_callDepth <= 0) {
        // The run's result is read as a whole value from the stack top: a
        // typed value (ret.i, ret.d ...) is boxed first, so that the result
        // never takes an int and 12 bytes beneath it for a value.
        const int type = VMFirstType(word);
        if (type != eVMT_Variable) {
            RValue value = Undefined();
            if (type != eVMT_Short && ParamSizeOnStack(type) > 0) sp = boxType(value, static_cast<eVM_Type>(type), sp);
            sp = PushValue(sp, value);
        }
        EndRun(frame);
        return sp;
    }
    int size = ReturnSize(word);
    if (((word >> 16) & 0xFFu) == eVMT_Short) {
        sp = PushValue(sp, Undefined());
        size = kValueBytes;
    }
    uint8_t value[16] = {};
    std::memcpy(value, sp, static_cast<size_t>(size));
    uint8_t* caller = PerformReturn(sp, frame);
    caller -= kValueBytes;
    std::memset(caller, 0, kValueBytes);
    std::memcpy(caller, value, static_cast<size_t>(size));
    return caller;
}

uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame)
{
    if (frame->m_callDepth > 0) return PushValue(PerformReturn(sp, frame), NumberZero());
    // The word's type is what the assembler writes (exit.i), not the type
    // of the value on the stack. A whole variable on top is the run's result
    // as it stands (the load check lets an exit leave nothing else of that
    // size on top); a smaller value is boxed as the word's type says; an
    // empty stack leaves the result alone.
    const ptrdiff_t held = ActivationEnd(frame) - sp;
    if (held > 0 && held < kValueBytes) return DoRet(word, sp, operand, frame);
    EndRun(frame);
    return sp;
}

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    VMJumpTo(frame, frame->m_currentInstruction + 4 * VMBranchOffset(word));
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int32_t condition = VMRead<int32_t>(sp);
    if (condition != 0) VMJumpTo(frame, frame->m_currentInstruction + 4 * VMBranchOffset(word));
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int32_t condition = VMRead<int32_t>(sp);
    if (condition == 0) VMJumpTo(frame, frame->m_currentInstruction + 4 * VMBranchOffset(word));
    return sp + 4;
}

// ---------------------------------------------------------------------------
// Compiled game code

QXRValue& QXZVL_CallLegacyFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args)
{
    FREE_RValue(&result);
    SET_Undefined(&result);
    if (index < 0 || index >= the_numb || the_functions == nullptr || the_functions[index].routine == nullptr)
        return result;
    if (argc < 0 || args == nullptr) argc = 0;
    std::vector<RValue> copies(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) copies[static_cast<size_t>(i)] = *args[i];
    RFunction* const saved = g_pFunction;
    g_pFunction = &the_functions[index];
    the_functions[index].routine(result, self, other, argc, copies.empty() ? nullptr : copies.data());
    g_pFunction = saved;
    return result;
}

QXRValue& QXZVL_CallScriptFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args)
{
    FREE_RValue(&result);
    static_cast<RValue&>(result) = NumberZero();
    CScript* script = Script_Data(index);
    if (script == nullptr || script->m_codeIndex < 0 || script->m_compiled == nullptr ||
        script->m_compiled->pFunc == nullptr)
        return result;
    if (argc < 0 || args == nullptr) argc = 0;
    // A compiled script may read kScriptMaxArguments argument pointers
    // whatever the count: the ones past the count name undefined cells.
    RValue missing[kScriptMaxArguments];
    std::vector<RValue*> pointers(static_cast<size_t>(std::max(argc, kScriptMaxArguments)));
    for (int i = 0; i < static_cast<int>(pointers.size()); ++i) {
        if (i < argc) {
            pointers[static_cast<size_t>(i)] = args[i];
        } else {
            SET_Undefined(&missing[i]);
            pointers[static_cast<size_t>(i)] = &missing[i];
        }
    }
    auto function = reinterpret_cast<PFUNC_ZVL_SCRIPT>(reinterpret_cast<void (*)()>(script->m_compiled->pFunc));
    function(self, other, &result, argc, pointers.data());
    for (int i = argc; i < kScriptMaxArguments; ++i) FREE_RValue(&missing[i]);
    return result;
}

QXRValue& QXZVL_CallExtensionFunction(CInstance*, CInstance*, QXRValue& result, int argc, int id, QXRValue** args)
{
    if (argc < 0 || args == nullptr) argc = 0;
    std::vector<RValue> copies(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) COPY_RValue(&copies[static_cast<size_t>(i)], args[i]);
    Extension_Call_DLL_Function(id - FUNCTION_ID_EXTENSION_BASE, argc, copies.empty() ? nullptr : copies.data(), &result);
    for (RValue& copy : copies) FREE_RValue(&copy);
    return result;
}
