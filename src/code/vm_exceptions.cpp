#include "code/vm_exceptions.h"

#include "code/code.h"
#include "code/error.h"
#include "code/vm_exec.h"
#include "object/exceptions.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/rvalue.h"

uint8_t* g_pExceptionSP = nullptr;
VMExec* g_caughtExec = nullptr;

namespace {

// The object runtime's throws find their handlers here as soon as this
// module is part of the program.
struct UnwindInstaller {
    UnwindInstaller() { g_pfnUnwindExceptionStack = UnwindExceptionStack; }
} s_unwindInstaller;

int32_t OffsetArgument(int argc, RValue* args, int i)
{
    return i < argc ? QXGetInt32(args, i) : -1;
}

// A handler offset comes from the byte code's own stack, which the load
// check cannot follow: it must start an instruction of the running code
// after the hook's own, or a throw would run an operand word as an
// instruction, leave the code, or run the hook again without end. A refused
// offset is reported and counts as none.
int32_t CheckedOffset(VMExec* frame, int32_t offset, const char* what)
{
    if (offset == -1) return offset;
    if (frame->IsInstructionStart(offset) && offset > frame->m_currentInstruction) return offset;
    VMError(frame, "Try :: the %s offset %d is not an instruction after the try at byte %d", what,
            static_cast<int>(offset), static_cast<int>(frame->m_currentInstruction));
    return -1;
}

// No frame has a handler: the thrown value's text goes into the report.
void ReportUnhandled()
{
    RValue text;
    text.v64 = 0;
    text.flags = 0;
    text.kind = VALUE_UNSET;
    const int status = F_JS_ToString(text, &g_exceptionVar);
    if (status == 0 && KIND_RValue(&text) == VALUE_STRING) {
        const char* chars = text.pRefString != nullptr ? text.pRefString->get() : nullptr;
        QXError("Unable to find a handler for exception %s", chars != nullptr ? chars : "");
    } else {
        // A value without a text form is named by its kind.
        QXError("Unable to find a handler for exception %s", KindName(&g_exceptionVar));
    }
    FREE_RValue(&text);
}

// The handler runs with self and other as they were at its hook, also when
// the throw came from inside a with-block, and on its activation's emptied
// stack (what the load check expects where a caught throw resumes): with-
// records and values the try block left, in this activation or in a
// caller's part of it, go with the stack.
void ResumeAsHooked(VMExec* frame, const VMTryRecord& handler)
{
    frame->m_pSelf = handler.m_pSelf;
    frame->m_pOther = handler.m_pOther;
    g_pExceptionSP = frame->m_pFrameRecord;
}

}  // namespace

void F_JSTryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    VMExec* frame = g_pCurrentExec;
    if (frame == nullptr || frame->m_pFrameRecord == nullptr) return;
    const int32_t catchOffset = CheckedOffset(frame, OffsetArgument(argc, args, 0), "catch");
    const int32_t finallyOffset = CheckedOffset(frame, OffsetArgument(argc, args, 1), "finally");
    // Made even so, for the unhook to take: a report that ended the run
    // leaves it to the run's first activation, which deletes it at the end.
    VMFrameRecord record = frame->Record();
    record.m_pTryHandlers =
        new VMTryRecord{record.m_pTryHandlers, catchOffset, finallyOffset, frame->m_pSelf, frame->m_pOther};
    frame->SetRecord(record);
}

void F_JSTryUnHook(RValue&, CInstance*, CInstance*, int, RValue*)
{
    VMExec* frame = g_pCurrentExec;
    if (frame == nullptr || frame->m_pFrameRecord == nullptr) return;
    VMFrameRecord record = frame->Record();
    VMTryRecord* head = record.m_pTryHandlers;
    if (head == nullptr) return;
    record.m_pTryHandlers = head->m_pNext;
    frame->SetRecord(record);
    delete head;
}

void F_JSFinishCatch(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_fThrownExceptionUnwinding = false;
    g_caughtExec = nullptr;
}

void F_JSFinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!g_fThrownExceptionUnwinding) return;
    UnwindExceptionStack();
    RValue copy;
    COPY_RValue(&copy, &g_exceptionVar);
    FREE_RValue(&result);
    MOVE_RValue(&result, &copy);
}

void UnwindExceptionStack()
{
    // The script arguments (Argument, g_ArgumentCount) are process-wide and
    // belong to the activation that runs in the newest frame. An older
    // frame's activation had its own, which the newer run keeps to restore
    // when it ends. Ending an older frame's activations must release and
    // restore that frame's arguments, and the newer run must afterwards
    // restore what is left of them; the newest frame goes on running with
    // its own.
    RValue* newestArgument = Argument;
    int newestArgumentCount = g_ArgumentCount;
    VMExec* newer = nullptr;
    VMExec* caught = nullptr;
    for (VMExec* frame = g_pCurrentExec; frame != nullptr && caught == nullptr; frame = frame->m_pCaller) {
        if (newer != nullptr) {
            Argument = newer->m_pSavedArgument;
            g_ArgumentCount = newer->m_savedArgumentCount;
        }
        if (frame->m_pFrameRecord != nullptr) {
            uint8_t* sp = frame->m_pFrameRecord;
            VMFrameRecord record = frame->Record();
            while (frame->m_callDepth > 0 && record.m_pTryHandlers == nullptr) {
                sp = PerformReturn(sp, frame);
                record = frame->Record();
            }
            g_fDoExceptionUnwind = true;
            g_pExceptionSP = sp;
            if (const VMTryRecord* handler = record.m_pTryHandlers) {
                const int32_t target =
                    handler->m_catchOffset != -1 ? handler->m_catchOffset : handler->m_finallyOffset;
                if (target != -1) {
                    frame->m_pc = target;
                    frame->m_instructionIndex = frame->IndexAt(target);
                    ResumeAsHooked(frame, *handler);
                    caught = frame;
                }
            }
        }
        if (newer != nullptr) {
            newer->m_pSavedArgument = Argument;
            newer->m_savedArgumentCount = g_ArgumentCount;
        } else {
            newestArgument = Argument;
            newestArgumentCount = g_ArgumentCount;
        }
        newer = frame;
    }
    Argument = newestArgument;
    g_ArgumentCount = newestArgumentCount;
    if (caught != nullptr) {
        g_caughtExec = caught;
        return;
    }
    g_fDoExceptionUnwind = false;
    ReportUnhandled();
}
