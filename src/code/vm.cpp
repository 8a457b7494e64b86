/*
 * Decodes a code buffer once into one handler per instruction, then runs it in a frame for a
 * caller's self, other and arguments. A run goes through RunCode, which begins the frame, fills
 * the arguments slot, executes and ends the frame. The release loop tries the translated form
 * first and lets the stored form finish what that hands back. The stack grows downwards from
 * m_pFrameRecord, so pushing lowers sp. A frame keeps a byte offset and an instruction index into
 * the same code, and the two must move together.
 */
#include "code/vm.h"

#include <algorithm>
#include <cstring>

#include "code/code.h"
#include "code/error.h"
#include "code/locals.h"
#include "code/vm_buffer.h"
#include "code/vm_exceptions.h"
#include "code/vm_exec.h"
#include "code/function_table.h"
#include "code/vm_handlers.h"
#include "code/vm_translate.h"
#include "net/debugger_link.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "code/code_chunks.h"
#include "config/run_config.h"
#include "value/console_output.h"
#include "value/memory_manager.h"
#include "value/object_hooks.h"

// Differs from ParamSizeOnStack for types 5 and 6: 4 here, but 16 and 8 there, so neither can
// stand in for the other.
const int g_paramSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

// Bytes a value of this type takes on the run's stack, 0 for a type outside 0 to 6. Types 5 and 2
// as a pair of operands take 16 + 4 = 20 bytes.
int ParamSizeOnStack(int type)
{
    static constexpr int kSizes[7] = {8, 4, 4, 8, 4, 16, 8};
    return type >= 0 && type < 7 ? kSizes[type] : 0;
}

// Indexed by opcode without a range test, so the order of the entries is part of the byte-code
// format.
const VMHandler g_instructions[32] = {
    DoPush,      DoPushLocal,  DoPushGlobal,  DoPushBuiltin, DoPushImmediate, DoPop,     DoDup,    DoConv,
    DoMul,       DoDiv,        DoRem,         DoMod,         DoAdd,           DoSub,     DoAnd,    DoOr,
    DoXor,       DoNeg,        DoNot,         DoShl,         DoShr,           DoSet,     DoBranch, DoBranchTrue,
    DoBranchFalse, DoCall,     DoPushEnv,     DoPopEnv,      DoRet,           DoExit,    DoPopNull, DoPopNull,
};

namespace {


// The handler decoding chooses for one instruction.
VMHandler ChooseHandler(uint32_t word, const uint8_t* operand, const uint8_t* end)
{
    const int opcode = VMOpcode(word);
    // All 24 low bits must match; a pop differing in one of them keeps the table's handler.
    if (opcode == eVMI_POP && (word & 0x00FFFFFFu) == 0x0055FFF9u && (word & kVMOperandFlag) != 0)
        return DoPopLocalVariable;
    // The bound on operand keeps a call word at the very end of the buffer from reading an id past
    // it.
    if (opcode == eVMI_CALL && VMFirstType(word) == eVMT_Int && (word & kVMOperandFlag) != 0 && operand + 4 <= end) {
        const int32_t id = VMRead<int32_t>(operand);
        if (id != FUNCTION_ID_SCRIPT_EXECUTE && id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE) return DoCallVAZ;
        if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return DoCallLibrary;
        // Negative ids and ids from FUNCTION_ID_EXTENSION_BASE up end here and are left to the
        // general call.
        return DoCall;
    }
    if (opcode == eVMI_CONV && VMModeBits(word) == 0 && VMFirstType(word) == eVMT_Int &&
        VMSecondType(word) == eVMT_Variable)
        return DoConvIntToVariable;
    return g_instructions[opcode];
}

}  // namespace

// Two passes with the same steps: the first counts instructions to size the arrays, the second
// fills them. For 12 bytes holding an 8-byte and a 4-byte instruction, the count is 2 and the
// index map becomes 0, -1, 1, 2. Later calls return at once because m_pHandlers is set.
void VMBuffer::convertBuffer()
{
    if (m_pHandlers != nullptr) return;
    const int32_t length = m_size > 0 ? m_size : 0;
    int count = 0;
    for (int32_t at = 0; at + 4 <= length; at += VMStepSize(VMRead<uint32_t>(m_pCode + at))) ++count;

    auto* handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * static_cast<size_t>(count + 1), __FILE__, __LINE__, true));
    m_pIndexMap = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(length / 4 + 1), __FILE__, __LINE__, true));
    // Operand words start no instruction: -1 tells them apart.
    std::fill(m_pIndexMap, m_pIndexMap + length / 4 + 1, -1);
    int index = 0;
    for (int32_t at = 0; at + 4 <= length; ++index) {
        const uint32_t word = VMRead<uint32_t>(m_pCode + at);
        m_pIndexMap[at / 4] = index;
        handlers[index] = ChooseHandler(word, m_pCode + at + 4, m_pCode + length);
        at += VMStepSize(word);
    }
    // The end of the code gets an index too, that of the null handler, so a jump to the end still
    // maps.
    m_pIndexMap[length / 4] = index;
    handlers[index] = nullptr;
    m_pHandlers = handlers;
    m_pTranslated = VMTranslate(*this, count);
    m_translatedCount = count;
}

// Sets both cursors: RunStored reads the word at m_pc but takes the handler from
// m_instructionIndex, and would pair the wrong two if only one moved.
void VMJumpTo(VMExec* frame, int32_t offset)
{
    frame->m_pc = offset;
    frame->m_instructionIndex = frame->IndexAt(offset);
}

namespace {

// The stored form's loop over the running code, from the frame's program
// counter: the reference the translated form is checked against.
uint8_t* RunStored(VMExec& frame, uint8_t* sp)
{
    while (frame.m_pc < frame.m_codeLength) {
        const int32_t pc = frame.m_pc;
        const uint8_t* at = frame.m_pCode + pc;
        const uint32_t word = VMRead<uint32_t>(at);
        const VMHandler handler = static_cast<VMHandler*>(frame.m_pHandlers)[frame.m_instructionIndex++];
        frame.m_currentInstruction = pc;
        // Both cursors already point past this instruction when the handler runs, so a handler
        // that jumps simply overwrites them; m_currentInstruction keeps where this one began.
        frame.m_pc = pc + VMStepSize(word);
        sp = handler(word, sp, at + 4, &frame);
        if (!VMAfterInstruction(frame, sp)) break;
    }
    return sp;
}

}  // namespace

// Each round runs until the current code ends. With m_callDepth above 0 that code was a called
// script, so its return is made here and the loop carries on in the caller.
void VM::ExecRelease(VMExec& frame, RValue* result)
{
    g_pCurrentExec = &frame;
    const int savedCount = g_ArgumentCount;
    uint8_t* sp = frame.m_pFrameRecord;
    // The start left the instruction index at the program counter's.
    for (;;) {
        // Starts true so that with g_VMReferenceLoop set the stored form runs everything.
        bool handedBack = true;
        if (!g_VMReferenceLoop) sp = VMRunTranslated(frame, sp, handedBack);
        // A state the translated form does not hold goes on in the stored
        // form until the running code ends.
        if (handedBack && !g_fDoExceptionUnwind) sp = RunStored(frame, sp);
        if (frame.m_callDepth <= 0 || g_fDoExceptionUnwind) break;
        sp = VMFallOffReturn(&frame, sp);
    }
    g_ArgumentCount = savedCount;
    VMTakeResult(frame, sp, result);
}

// The return comes first, so that the zero is pushed on the stack the caller goes on with.
uint8_t* VMFallOffReturn(VMExec* frame, uint8_t* sp)
{
    // Falling off the end of a called script returns the number 0.
    sp = PerformReturn(sp, frame);
    RValue zero{};
    zero.kind = VALUE_REAL;
    return VMPush(sp, zero);
}

void VMTakeResult(VMExec& frame, uint8_t* sp, RValue* result)
{
    // A run that a suppressed error ended left its stack as the failing
    // instruction had it: nothing there is the run's value.
    const bool endedByError = g_fSuppressErrors && Code_Error_Occured;
    // Needs a whole value below the frame record: with sp equal to m_pFrameRecord the stack is
    // empty and result keeps what it held.
    if (result != nullptr && !endedByError && sp != nullptr && frame.m_pFrameRecord != nullptr &&
        frame.m_pFrameRecord - sp >= static_cast<ptrdiff_t>(sizeof(RValue))) {
        // The old value is released before its bytes are overwritten. The copy adds no reference
        // of its own.
        FREE_RValue(result);
        std::memcpy(result, sp, sizeof(RValue));
    }
}

// Chooses between ending the run and growing the stack. Underflow is tested first, since more room
// cannot cure it; growth may reach kVMStackLimit exactly but not pass it.
uint8_t* VMStackFault(VMExec& frame, uint8_t* sp)
{
    if (sp > frame.m_pFrameRecord) {
        VMError(&frame, "%s", "Stack underflow: the code took more values from the stack than it pushed");
        return VMExec_EndAll(&frame);
    }
    if (frame.m_stackSize + kVMStackBlockSize > kVMStackLimit) {
        VMError(&frame, "Stack overflow: the code needs more than %d bytes of stack", kVMStackLimit);
        return VMExec_EndAll(&frame);
    }
    return VMExec_GrowStack(&frame, sp);
}

void VMSetArgumentsSlot(QXObjectBase* locals, QXObjectBase* argumentsObject)
{
    if (!g_fJSGarbageCollection || locals == nullptr) return;
    // A locals object used again (a series of calls) may hold the same "no
    // arguments object" there already.
    if (argumentsObject == nullptr && locals->m_denseValues != nullptr && locals->m_capacity > 0) {
        const RValue& held = locals->m_denseValues[0];
        // Tests the same three fields that are written below, so a change to one place must be
        // made in both.
        if (KIND_RValue(&held) == VALUE_OBJECT && held.pObj == nullptr && held.flags == 5) return;
    }
    PushContextStack(locals);
    if (RValue* slot = JS_SlotValue(locals, 0)) {
        FREE_RValue(slot);
        slot->pObj = argumentsObject;
        slot->flags = 5;
        slot->kind = VALUE_OBJECT;
        if (argumentsObject != nullptr) WriteBarrierOnCopy(argumentsObject);
    }
    PopContextStack();
}

// Runs in a frame that lives for this call alone. Without byte code it returns early and leaves
// result untouched.
void VM::Exec(CCode* code, QXObjectBase* self, QXObjectBase* other, RValue* result, QXObjectBase* locals, int argc,
              RValue* args, int /*pass*/, QXObjectBase* argumentsObject)
{
    if (code == nullptr || code->m_pVM == nullptr) return;
    VMExec frame;
    ExecInFrame(frame, code, self, other, result, locals, argc, args, argumentsObject);
}

// Converts the buffer as well, which the run relies on. The caller must have checked code and
// m_pVM, as both are dereferenced here.
VMCodeRef VM::CodeRef(CCode* code)
{
    VMCodeRef ref;
    ref.m_pBuffer = code->m_pVM;
    ref.m_startOffset = code->m_subFunctionOffset;
    ref.m_pDebugInfo = code->m_pVMDebugInfo;
    ref.m_pScriptText = code->GetText();
    ref.m_pScriptName = code->m_pName;
    code->m_pVM->convertBuffer();
    return ref;
}

namespace {

// ExecInFrame's run once the code's reference is known; startIndex is the
// series' (VMExec_BeginAgain), or null for a run that takes its buffer.
// Inline: a series runs its code for every call.
[[gnu::always_inline]] inline void RunCode(VMExec& frame, const VMCodeRef& ref, int32_t* startIndex,
                                           QXObjectBase* self, QXObjectBase* other, RValue* result,
                                           QXObjectBase* locals, int argc, RValue* args,
                                           QXObjectBase* argumentsObject)
{
    if (g_fVMTrace) dbg_csol->Output("script = %s\n", ref.m_pScriptName != nullptr ? ref.m_pScriptName : "");
    // Must be taken before locals is replaced below, or the run's own locals would count as the
    // caller's.
    const bool borrowed = locals != nullptr;
    if (locals == nullptr) locals = QXAllocLocalStackNew(g_nLocalVariables);

    frame.m_currentInstruction = 0;  // the one field the start leaves
    if (startIndex != nullptr)
        VMExec_BeginAgain(&frame, ref, startIndex, self, other, locals, borrowed, argc, args);
    else
        VMExec_Begin(&frame, ref, self, other, locals, borrowed, argc, args);

    VMSetArgumentsSlot(locals, argumentsObject);

    // Chosen once per run: a debugger that connects midway does not move this run to the debug
    // loop.
    if (DebuggerIsConnected())
        VM::ExecDebug(frame, result, false);
    else
        VM::ExecRelease(frame, result);
    VMExec_End(&frame);
}

}  // namespace

void VM::ExecInFrame(VMExec& frame, CCode* code, QXObjectBase* self, QXObjectBase* other, RValue* result,
                     QXObjectBase* locals, int argc, RValue* args, QXObjectBase* argumentsObject)
{
    if (code == nullptr || code->m_pVM == nullptr) return;
    RunCode(frame, CodeRef(code), nullptr, self, other, result, locals, argc, args, argumentsObject);
}

// Skips the null checks and CodeRef of ExecInFrame, so ref must come from an earlier CodeRef call.
void VM::ExecInFrameAgain(VMExec& frame, const VMCodeRef& ref, int32_t* startIndex, QXObjectBase* self,
                          QXObjectBase* other, RValue* result, QXObjectBase* locals, int argc, RValue* args,
                          QXObjectBase* argumentsObject)
{
    RunCode(frame, ref, startIndex, self, other, result, locals, argc, args, argumentsObject);
}

// Drops the reference a stack slot holds and leaves null or undefined behind, so releasing the
// slot again drops nothing twice. Slots of other types are left as they are.
void VMReleaseSlot(int type, uint8_t* at)
{
    if (type == eVMT_String) {
        if (auto* s = VMRead<RefString*>(at)) s->dec();
        VMWrite<RefString*>(at, nullptr);
    } else if (type == eVMT_Variable) {
        RValue value = VMRead<RValue>(at);
        FREE_RValue(&value);
        SET_Undefined(&value);
        VMWrite(at, value);
    }
}
