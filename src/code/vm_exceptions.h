#pragma once
// Try records of the interpreter's frames and the hooks of try, catch and
// finally blocks; finding the handler of a thrown value among the frames.
#include <cstdint>

#include "value/function_record.h"

struct RValue;
class VMExec;

// The value-stack position at which the catching activation resumes, and
// the frame that holds the handler; valid while an exception is unwinding.
extern uint8_t* g_pExceptionSP;
extern VMExec* g_caughtExec;

void F_JSTryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTryUnHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSFinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSFinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Searches the running frame and then each caller frame for the handler of
// g_exceptionVar: within a frame, activations without try records are ended
// until one has a record or the run's first is reached. The first frame
// whose newest record has a catch (else a finally) offset resumes there;
// with none anywhere the error "Unable to find a handler for exception %s"
// is reported with the thrown value's text.
void UnwindExceptionStack();
