#include "code/vm_exec.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "code/code.h"
#include "code/locals.h"
#include "code/vm_buffer.h"
#include "code/vm_exceptions.h"
#include "diag/profiler.h"
#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "value/rvalue.h"

VMExec* g_pCurrentExec = nullptr;

namespace {

constexpr int32_t kValueBytes = static_cast<int32_t>(sizeof(RValue));
constexpr int32_t kRecordBytes = static_cast<int32_t>(sizeof(VMFrameRecord));

// A locals object the frame made leaves the generations' root sets and is
// freed; with the collector on it is the collector's to free.
void FreeOwnLocals(QXObjectBase* locals)
{
    if (locals == nullptr || g_fJSGarbageCollection) return;
    const int oldest = std::clamp(locals->m_generation, 0, kGCGenerations - 1);
    for (int g = 0; g <= oldest; ++g) g_GCGens[g].RemoveRoot(locals);
    if (!QXKeepLocals(locals)) QXObjectBase::Free(locals);
}

// Stack blocks of the first size, kept when a run ends for the next runs:
// a game starts thousands of short runs a step, and each would otherwise
// take and zero a fresh block. A kept block is not zeroed again: the load
// check lets no instruction read a slot that was not pushed. Stack blocks
// live only while code runs and are no values' memory, so they come from
// the C heap, not from the memory manager's counted blocks.
constexpr int kKeptBlocks = 4;
uint8_t* s_keptBlocks[kKeptBlocks];
int s_keptCount = 0;

uint8_t* TakeBlock(int32_t size)
{
    if (size == kVMStackBlockSize && s_keptCount > 0) return s_keptBlocks[--s_keptCount];
    return static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
}

void GiveBackBlock(uint8_t* block, int32_t size)
{
    if (block == nullptr) return;
    if (size == kVMStackBlockSize && s_keptCount < kKeptBlocks) {
        s_keptBlocks[s_keptCount++] = block;
        return;
    }
    std::free(block);
}

// One field of a frame record in the block, read or written in place: a
// call and a return touch a few fields, and building the whole record in a
// local and copying it stalls on every call.
template <class T>
void SetField(uint8_t* record, size_t offset, const T& value)
{
    std::memcpy(record + offset, &value, sizeof value);
}
template <class T>
T Field(const uint8_t* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
#define VM_SET_FIELD(at, field, value) \
    SetField<decltype(VMFrameRecord::field)>(at, offsetof(VMFrameRecord, field), (value))
#define VM_FIELD(at, field) Field<decltype(VMFrameRecord::field)>(at, offsetof(VMFrameRecord, field))

bool InBlock(const VMExec* frame, const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    return frame->m_pStack != nullptr && p >= frame->m_pStack && p <= frame->m_pStack + frame->m_stackSize;
}

}  // namespace

void VMTryRecord_DeleteList(VMTryRecord* head)
{
    while (head != nullptr) {
        VMTryRecord* next = head->m_pNext;
        delete head;
        head = next;
    }
}

VMFrameRecord VMExec::Record() const
{
    VMFrameRecord record{};
    if (m_pFrameRecord != nullptr) std::memcpy(&record, m_pFrameRecord, sizeof record);
    return record;
}

void VMExec::SetRecord(const VMFrameRecord& record)
{
    if (m_pFrameRecord != nullptr) std::memcpy(m_pFrameRecord, &record, sizeof record);
}

int32_t VMExec::DistanceFromEnd(const uint8_t* at) const
{
    return static_cast<int32_t>((m_pStack + m_stackSize) - at);
}

uint8_t* VMExec::FromEnd(int32_t distance) const
{
    return distance < 0 ? nullptr : m_pStack + m_stackSize - distance;
}

int32_t VMExec::IndexAt(int32_t offset) const
{
    if (m_pIndexMap == nullptr || offset < 0 || offset / 4 >= m_codeLength / 4) return 0;
    return std::max(m_pIndexMap[offset / 4], 0);
}

bool VMExec::IsInstructionStart(int32_t offset) const
{
    if (m_pIndexMap == nullptr || offset < 0 || offset % 4 != 0 || offset / 4 >= m_codeLength / 4) return false;
    return m_pIndexMap[offset / 4] >= 0;
}

void VMExec::TakeBuffer(VMBuffer* buffer)
{
    // From locals, not read back from the frame: a call or a return takes a
    // buffer every time.
    int32_t* const map = buffer != nullptr ? buffer->m_pIndexMap : nullptr;
    const int32_t length = buffer != nullptr ? buffer->m_size : 0;
    const int32_t pc = m_pc;
    m_pBuffer = buffer;
    m_pCode = buffer != nullptr ? buffer->m_pCode : nullptr;
    m_codeLength = length;
    m_pHandlers = buffer != nullptr ? buffer->m_pHandlers : nullptr;
    m_pIndexMap = map;
    m_instructionIndex = map == nullptr || pc < 0 || pc / 4 >= length / 4 ? 0 : std::max(map[pc / 4], 0);
}

namespace {

// VMExec_Begin up to taking the code's buffer (inline: a series starts a
// run for every call).
[[gnu::always_inline]] inline void StartRun(VMExec* frame, const VMCodeRef& code, QXObjectBase* self,
                                            QXObjectBase* other, QXObjectBase* locals, bool localsBorrowed, int argc,
                                            const RValue* args)
{
    if (argc < 0 || args == nullptr) argc = 0;
    // The block holds the arguments, the first record and the reserve in
    // any case, however many arguments a run is given.
    const int32_t needed = kValueBytes + argc * kValueBytes + kRecordBytes + kVMStackReserve;
    frame->m_stackSize = std::max(kVMStackBlockSize, needed);
    frame->m_pStack = TakeBlock(frame->m_stackSize);

    uint8_t* arguments = frame->m_pStack + frame->m_stackSize - kValueBytes - argc * kValueBytes;
    if (argc > 0) std::memcpy(arguments, args, static_cast<size_t>(argc) * sizeof(RValue));
    frame->m_pArguments = arguments;
    frame->m_argumentCount = argc;
    frame->m_pSavedArgument = Argument;
    frame->m_savedArgumentCount = g_ArgumentCount;
    Argument = reinterpret_cast<RValue*>(arguments);
    g_ArgumentCount = argc;

    frame->m_pFrameRecord = arguments - kRecordBytes;
    // Copied from a constant: a record built and cleared here first is read
    // back from memory the clearing has not yet finished writing.
    static constexpr VMFrameRecord kFirst = [] {
        VMFrameRecord first{};
        first.m_callerRecordDistance = -1;
        first.m_callerArgumentDistance = -1;
        return first;
    }();
    frame->SetRecord(kFirst);

    frame->m_pc = code.m_startOffset;
    frame->m_callDepth = 0;
    frame->m_spare = 0;
    frame->m_pDebugInfo = code.m_pDebugInfo;
    frame->m_pScriptText = code.m_pScriptText;
    frame->m_pScriptName = code.m_pScriptName;
    frame->m_pSelf = self;
    frame->m_pOther = other;
    frame->m_pLocals = locals;
    frame->m_localsBorrowed = localsBorrowed ? 1 : 0;

    frame->m_pCallee = nullptr;
    frame->m_pCaller = g_pCurrentExec;
    if (g_pCurrentExec != nullptr) g_pCurrentExec->m_pCallee = frame;
    g_pCurrentExec = frame;
}

}  // namespace

uint8_t* VMExec_Begin(VMExec* frame, const VMCodeRef& code, QXObjectBase* self, QXObjectBase* other,
                      QXObjectBase* locals, bool localsBorrowed, int argc, const RValue* args)
{
    StartRun(frame, code, self, other, locals, localsBorrowed, argc, args);
    frame->TakeBuffer(code.m_pBuffer);
    return frame->m_pFrameRecord;
}

uint8_t* VMExec_BeginAgain(VMExec* frame, const VMCodeRef& code, int32_t* startIndex, QXObjectBase* self,
                           QXObjectBase* other, QXObjectBase* locals, bool localsBorrowed, int argc,
                           const RValue* args)
{
    StartRun(frame, code, self, other, locals, localsBorrowed, argc, args);
    // Only TakeBuffer sets the buffer's fields of a frame, so they are still
    // code's when the last run ended in its buffer.
    if (*startIndex >= 0 && frame->m_pBuffer == code.m_pBuffer) {
        frame->m_instructionIndex = *startIndex;
    } else {
        frame->TakeBuffer(code.m_pBuffer);
        *startIndex = frame->m_instructionIndex;
    }
    return frame->m_pFrameRecord;
}

void VMExec_End(VMExec* frame)
{
    // Try records of the outermost activation that a return inside a try
    // block left behind go with the run.
    // The one field is read and written in place: a run ends on every call
    // of a function object from native code.
    if (frame->m_pFrameRecord != nullptr) {
        uint8_t* const at = frame->m_pFrameRecord + offsetof(VMFrameRecord, m_pTryHandlers);
        VMTryRecord* tries = nullptr;
        std::memcpy(&tries, at, sizeof tries);
        if (tries != nullptr) {
            VMTryRecord_DeleteList(tries);
            tries = nullptr;
            std::memcpy(at, &tries, sizeof tries);
        }
    }

    if (frame->m_pCaller != nullptr) frame->m_pCaller->m_pCallee = nullptr;
    if (g_pCurrentExec == frame) g_pCurrentExec = frame->m_pCaller;
    Argument = frame->m_pSavedArgument;
    g_ArgumentCount = frame->m_savedArgumentCount;

    GiveBackBlock(frame->m_pStack, frame->m_stackSize);
    frame->m_pStack = nullptr;
    frame->m_pFrameRecord = nullptr;
    frame->m_pArguments = nullptr;
    if (!frame->m_localsBorrowed) FreeOwnLocals(frame->m_pLocals);
    frame->m_pLocals = nullptr;
}

uint8_t* VMExec_GrowStack(VMExec* frame, uint8_t* sp)
{
    if (sp - frame->m_pStack >= kVMStackReserve) return sp;
    const int32_t oldSize = frame->m_stackSize;
    const int32_t newSize = oldSize + kVMStackBlockSize;
    uint8_t* block = TakeBlock(newSize);
    std::memcpy(block + (newSize - oldSize), frame->m_pStack, static_cast<size_t>(oldSize));
    // Every position keeps its distance from the block's end.
    auto moved = [&](uint8_t* p) { return p == nullptr ? nullptr : block + newSize - (frame->m_pStack + oldSize - p); };
    if (InBlock(frame, Argument)) Argument = reinterpret_cast<RValue*>(moved(reinterpret_cast<uint8_t*>(Argument)));
    frame->m_pFrameRecord = moved(frame->m_pFrameRecord);
    frame->m_pArguments = moved(frame->m_pArguments);
    sp = moved(sp);
    GiveBackBlock(frame->m_pStack, oldSize);
    frame->m_pStack = block;
    frame->m_stackSize = newSize;
    return sp;
}

uint8_t* VMExec_CallScript(VMExec* frame, uint8_t* sp, int argc, const VMCodeRef& code, QXObjectBase* locals,
                           bool localsBorrowed)
{
    if (argc < 0) argc = 0;
    if (sp - frame->m_pStack < kVMStackReserve) sp = VMExec_GrowStack(frame, sp);
    // Values lie at 4-byte positions, but the callee reads its arguments in
    // place as RValues (Argument[i]): an argument block 4 bytes off an
    // 8-byte boundary moves down by 4, and the record keeps the gap so that
    // the return pops it with the arguments.
    int32_t gap = 0;
    if ((reinterpret_cast<uintptr_t>(sp) & 7u) != 0) {
        gap = 4;
        std::memmove(sp - gap, sp, static_cast<size_t>(argc) * sizeof(RValue));
        sp -= gap;
    }
    uint8_t* arguments = sp;

    uint8_t* const at = arguments - kRecordBytes;
    VM_SET_FIELD(at, m_callerPC, frame->m_pc);
    VM_SET_FIELD(at, m_callerSpare, frame->m_spare);
    VM_SET_FIELD(at, m_callerArgumentCount, g_ArgumentCount);
    VM_SET_FIELD(at, m_callerRecordDistance,
                 frame->m_pFrameRecord != nullptr ? frame->DistanceFromEnd(frame->m_pFrameRecord) : -1);
    VM_SET_FIELD(at, m_pCallerSelf, frame->m_pSelf);
    VM_SET_FIELD(at, m_pCallerOther, frame->m_pOther);
    VM_SET_FIELD(at, m_pCallerBuffer, frame->m_pBuffer);
    VM_SET_FIELD(at, m_pCallerDebugInfo, frame->m_pDebugInfo);
    VM_SET_FIELD(at, m_pCallerScriptText, frame->m_pScriptText);
    VM_SET_FIELD(at, m_pCallerScriptName, frame->m_pScriptName);
    VM_SET_FIELD(at, m_pTryHandlers, static_cast<VMTryRecord*>(nullptr));
    VM_SET_FIELD(at, m_callerLocalsBorrowed, frame->m_localsBorrowed);
    VM_SET_FIELD(at, m_pCallerLocals, frame->m_pLocals);
    VM_SET_FIELD(at, m_argumentGap, gap);
    VM_SET_FIELD(at, m_callerArgumentDistance,
                 InBlock(frame, Argument) ? frame->DistanceFromEnd(reinterpret_cast<uint8_t*>(Argument)) : -1);
    frame->m_pFrameRecord = at;
    Argument = reinterpret_cast<RValue*>(arguments);
    g_ArgumentCount = argc;

    frame->m_pc = code.m_startOffset;
    frame->m_pDebugInfo = code.m_pDebugInfo;
    frame->m_pScriptText = code.m_pScriptText;
    frame->m_pScriptName = code.m_pScriptName;
    frame->m_spare = 0;
    frame->TakeBuffer(code.m_pBuffer);
    frame->m_pLocals = locals;
    frame->m_localsBorrowed = localsBorrowed ? 1 : 0;
    ++frame->m_callDepth;
    return frame->m_pFrameRecord;
}

uint8_t* PerformReturn(uint8_t* sp, VMExec* frame)
{
    (void)sp;
    // The node DoCallScript entered for the activation.
    if (g_bProfile) g_Profiler.Pop();
    --frame->m_callDepth;
    uint8_t* recordAt = frame->m_pFrameRecord;
    VMBuffer* const callerBuffer = recordAt != nullptr ? VM_FIELD(recordAt, m_pCallerBuffer) : nullptr;
    if (callerBuffer == nullptr) return recordAt + kRecordBytes;

    frame->m_pSelf = VM_FIELD(recordAt, m_pCallerSelf);
    frame->m_pOther = VM_FIELD(recordAt, m_pCallerOther);
    frame->m_pc = VM_FIELD(recordAt, m_callerPC);
    frame->m_pDebugInfo = VM_FIELD(recordAt, m_pCallerDebugInfo);
    frame->m_pScriptText = VM_FIELD(recordAt, m_pCallerScriptText);
    frame->m_pScriptName = VM_FIELD(recordAt, m_pCallerScriptName);
    frame->m_spare = VM_FIELD(recordAt, m_callerSpare);
    frame->m_pFrameRecord = frame->FromEnd(VM_FIELD(recordAt, m_callerRecordDistance));

    if (!frame->m_localsBorrowed) FreeOwnLocals(frame->m_pLocals);
    frame->m_pLocals = VM_FIELD(recordAt, m_pCallerLocals);
    frame->m_localsBorrowed = VM_FIELD(recordAt, m_callerLocalsBorrowed);
    frame->TakeBuffer(callerBuffer);

    // Every try record of the ending activation goes, not only the newest:
    // a return from inside nested try blocks leaves more than one.
    if (VMTryRecord* tries = VM_FIELD(recordAt, m_pTryHandlers)) VMTryRecord_DeleteList(tries);

    // The callee's arguments are released where they lie.
    const int calleeCount = std::max(g_ArgumentCount, 0);
    auto* arguments = reinterpret_cast<uint8_t*>(Argument);
    for (int i = 0; i < calleeCount && arguments != nullptr; ++i) {
        RValue value;
        std::memcpy(&value, arguments + i * kValueBytes, sizeof value);
        FREE_RValue(&value);
        SET_Undefined(&value);
        std::memcpy(arguments + i * kValueBytes, &value, sizeof value);
    }
    Argument = reinterpret_cast<RValue*>(frame->FromEnd(VM_FIELD(recordAt, m_callerArgumentDistance)));
    g_ArgumentCount = VM_FIELD(recordAt, m_callerArgumentCount);

    return recordAt + kRecordBytes + calleeCount * kValueBytes + VM_FIELD(recordAt, m_argumentGap);
}

uint8_t* VMExec_TakeException(VMExec* frame)
{
    (void)frame;
    uint8_t* sp = g_pExceptionSP - kValueBytes;
    // The stack's copy holds its own references: the catch block may store
    // or drop it while g_exceptionVar still holds the value.
    RValue copy;
    COPY_RValue(&copy, &g_exceptionVar);
    std::memcpy(sp, &copy, sizeof copy);
    g_fDoExceptionUnwind = false;
    return sp;
}

uint8_t* VMExec_EndAll(VMExec* frame)
{
    while (frame->m_callDepth > 0) PerformReturn(nullptr, frame);
    frame->m_callDepth = 0;
    frame->m_pc = frame->m_codeLength;
    return frame->m_pFrameRecord;
}
