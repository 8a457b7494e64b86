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

}  // namespace

void F_JSTryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    VMExec* frame = g_pCurrentExec;
    if (frame == nullptr || frame->m_pFrameRecord == nullptr) return;
    VMFrameRecord record = frame->Record();
    auto* handler = new VMTryRecord{record.m_pTryHandlers, OffsetArgument(argc, args, 0), OffsetArgument(argc, args, 1)};
    record.m_pTryHandlers = handler;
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
