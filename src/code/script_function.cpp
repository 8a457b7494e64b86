#include "code/script_function.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/locals.h"
#include "code/script.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "diag/profiler.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "code/code_chunks.h"
#include "code/game_data.h"
#include "value/conversion.h"
#include "value/make_value.h"

namespace {

constexpr int kScriptIdBase = 100000;
// Bit 0 of a code object's flags: the code reads its arguments object.
constexpr int32_t kCodeFlagArguments = 1;
// Bit 1: the code's locals outlive its return.
constexpr int32_t kCodeFlagKeepLocals = 2;

// Loans of a frame's locals object to a function object made while it runs
// (its scope), counted over the whole game: a series keeps no locals object
// that one of its calls lent out.
uint64_t s_localsLoans = 0;

// g_pfnBorrowFrameLocals of the interpreter: the running frame counts the
// loan, so it keeps its locals object when it ends.
QXObjectBase* BorrowRunningFrameLocals()
{
    VMExec* frame = g_pCurrentExec;
    if (frame == nullptr) return nullptr;
    ++frame->m_localsBorrowed;
    ++s_localsLoans;
    return frame->m_pLocals;
}

// Releases a cell and leaves it undefined.
void Consume(RValue& cell)
{
    FREE_RValue(&cell);
    SET_Undefined(&cell);
}

// Calls a script of the compiled game with argc arguments, as a script call
// does: Argument and g_ArgumentCount name them meanwhile, and the pointer
// array always has kScriptMaxArguments entries (those past the count point
// at undefined cells of this call). The arguments stay the caller's.
void RunCompiled(PFUNC_ZVL_SCRIPT function, QXObjectBase* self, RValue* result, int argc, RValue* args)
{
    RValue* const savedArgument = Argument;
    const int savedCount = g_ArgumentCount;
    Argument = args;
    g_ArgumentCount = argc;

    RValue missing[kScriptMaxArguments];
    std::vector<RValue*> pointers(static_cast<size_t>(argc > kScriptMaxArguments ? argc : kScriptMaxArguments));
    for (int i = 0; i < static_cast<int>(pointers.size()); ++i) {
        if (i < argc) {
            pointers[static_cast<size_t>(i)] = &args[i];
        } else {
            SET_Undefined(&missing[i]);
            pointers[static_cast<size_t>(i)] = &missing[i];
        }
    }
    auto* instance = reinterpret_cast<CInstance*>(self);
    function(instance, instance, result, argc, pointers.data());
    // The script may have stored something in a cell it did not get.
    for (int i = argc; i < kScriptMaxArguments; ++i) Consume(missing[i]);

    Argument = savedArgument;
    g_ArgumentCount = savedCount;
}

// Frames for the runs of function objects, one per level of such runs inside
// each other: a run sets every field of its frame afresh, and keeping the
// frames spares clearing a new one for every call (a sort's comparator runs
// hundreds of thousands of times). Deeper levels use a frame of their own.
constexpr int kKeptFrames = 8;
VMExec s_frames[kKeptFrames];
int s_frameLevel = 0;

void RunInFrame(CCode* code, QXObjectBase* self, RValue* result, QXObjectBase* locals, int argc, RValue* args,
                QXObjectBase* argumentsObject)
{
    if (s_frameLevel >= kKeptFrames) {
        VM::Exec(code, self, self, result, locals, argc, args, 0, argumentsObject);
        return;
    }
    VMExec& frame = s_frames[s_frameLevel++];
    VM::ExecInFrame(frame, code, self, self, result, locals, argc, args, argumentsObject);
    --s_frameLevel;
}

}  // namespace

// See function_call.h. The frame is the series' own: a call of the series
// made while another is running (running set) uses the frames of RunInFrame.
struct CallSeries {
    QXObjectBase* spare = nullptr;  // the emptied locals object, or null
    VMExec frame;
    VMCodeRef ref;                  // of the code, once made
    int32_t startIndex = -1;        // see VMExec_BeginAgain
    bool haveRef = false;
    bool running = false;
};

namespace {

// The call of a script function object with its locals object (whose scope
// link is the function's scope): the arguments object when the code reads
// it, then the code with self on the context stack. A script of the
// compiled game runs natively; byte code runs in the interpreter with those
// locals, the arguments and the arguments object, in the series' frame
// when series is given and free. Inline: a series calls it for every call.
[[gnu::always_inline]] inline void RunScriptFunction(CScriptRef* fn, QXObjectBase* self, RValue* result, int argc,
                                                     RValue* args, QXObjectBase* locals,
                                                     CallSeries* series = nullptr)
{
    CScript* script = fn->m_pScript;
    CCode* code = fn->m_pCode;
    RValue arguments = MakeUnsetValue();
    if (code != nullptr && (code->m_flags & kCodeFlagArguments) != 0)
        CreateArgumentsObject(arguments, fn, argc, args, false);

    const bool profiled = g_bProfile;
    if (profiled) g_Profiler.Push(CProfiler::KIND_CODE, code != nullptr ? code->m_index : script->m_codeIndex);
    PushContextStack(self);
    if (code != nullptr && code->m_pVM != nullptr && code->m_pVM->m_size > 0) {
        // The locals stay the call's (borrowed by the run); the arguments
        // are copied onto the run's stack.
        QXObjectBase* argumentsObject = KIND_RValue(&arguments) == VALUE_OBJECT ? arguments.pObj : nullptr;
        if (series != nullptr && !series->running) {
            if (!series->haveRef) {
                series->ref = VM::CodeRef(code);
                series->haveRef = true;
            }
            series->running = true;
            VM::ExecInFrameAgain(series->frame, series->ref, &series->startIndex, self, self, result, locals, argc,
                                 args, argumentsObject);
            series->running = false;
        } else {
            RunInFrame(code, self, result, locals, argc, args, argumentsObject);
        }
    } else if (code == nullptr && script->m_compiled != nullptr && script->m_compiled->pFunc != nullptr) {
        // The table stores every function as PFUNC_ZVL; a script's entry is
        // in the script form (void (*)() is the sanctioned in-between type).
        auto function = reinterpret_cast<PFUNC_ZVL_SCRIPT>(reinterpret_cast<void (*)()>(script->m_compiled->pFunc));
        RunCompiled(function, self, result, argc, args);
    }
    PopContextStack();
    if (profiled) g_Profiler.Pop();
}

// A fresh locals object for a call of fn, with a dense block of count slots.
QXObjectBase* NewLocals(CScriptRef* fn, int count = g_nLocalVariables)
{
    QXObjectBase* locals = QXAllocLocalStackNew(count);
    if (KIND_RValue(&fn->m_scope) == VALUE_OBJECT && fn->m_scope.pObj != nullptr)
        locals->m_pScopeLink = fn->m_scope.pObj;
    return locals;
}

void ExecScriptFunction(CScriptRef* fn, QXObjectBase* self, RValue* result, int argc, RValue* args)
{
    RunScriptFunction(fn, self, result, argc, args, NewLocals(fn));
}

// A call of a series (g_pfnExecScriptFunctionReusing): the series' kept
// locals object when it has one, emptied after the call and kept again
// unless the code keeps its locals past the return or the call lent a
// frame's locals to a function object it made. Taken from the series
// for the call, so a call of the same series inside this one gets its own.
void ExecScriptFunctionReusing(CScriptRef* fn, QXObjectBase* self, RValue* result, int argc, RValue* args,
                               CallSeries** series)
{
    if (*series == nullptr) *series = new CallSeries;
    CallSeries* kept = *series;
    const CCode* code = fn->m_pCode;
    const bool keepable = code == nullptr || (code->m_flags & kCodeFlagKeepLocals) == 0;
    // The kept object is emptied after every call: its dense block covers
    // the slots the code itself uses (the arguments slot at least) rather
    // than the game's count of local names, so the emptying walks only
    // those. Any other slot lives in its property map, as it would past a
    // block of any size.
    QXObjectBase* locals = kept->spare != nullptr
                               ? kept->spare
                               : NewLocals(fn, code != nullptr ? std::max(code->m_localsCount, 1) : g_nLocalVariables);
    kept->spare = nullptr;
    const uint64_t loans = s_localsLoans;
    RunScriptFunction(fn, self, result, argc, args, locals, kept);
    if (keepable && kept->spare == nullptr && s_localsLoans == loans) {
        QXEmptyLocals(locals);
        kept->spare = locals;
    }
}

// A kept locals object holds nothing; the collector frees it.
void EndCallSeries(CallSeries* series)
{
    delete series;
}

// Every function object's call reaches the code layer through the hook as
// soon as this module is part of the program.
struct ScriptFunctionExec {
    ScriptFunctionExec()
    {
        g_pfnExecScriptFunction = ExecScriptFunction;
        g_pfnExecScriptFunctionReusing = ExecScriptFunctionReusing;
        g_pfnEndCallSeries = EndCallSeries;
    }
} s_scriptFunctionExec;

}  // namespace

QXObjectBase* (*g_pfnBorrowFrameLocals)() = BorrowRunningFrameLocals;

void F_JSScriptRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    CScript* script = Script_Data(QXGetInt32(args, 0) - kScriptIdBase);
    if (script == nullptr) return;
    CCode* code = script->GetCode();

    RValue holder = MakeUnsetValue();
    auto* fn = static_cast<CScriptRef*>(QXSetScriptRef(&holder));
    PushContextStack(fn);
    fn->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    DeterminePotentialRoot(fn, fn->m_pPrototype);
    fn->m_className = "Function";
    fn->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    fn->m_getOwnProperty = JS_DefaultGetOwnProperty;
    fn->m_deleteProperty = JS_DeleteProperty;
    fn->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    fn->m_pScript = script;
    fn->m_pCode = code;
    fn->m_hasInstance = HasInstance;
    fn->m_construct = F_JSObjectConstructor;
    // The scope is an object value even when no frame runs (a null object).
    QXObjectBase* scope = g_pfnBorrowFrameLocals();
    fn->m_scope.pObj = scope;
    fn->m_scope.flags = 0;
    fn->m_scope.kind = VALUE_OBJECT;
    DeterminePotentialRoot(fn, scope);
    fn->Add("length", code != nullptr ? code->m_argumentCount : 0, 0);

    // The prototype `new` gives to the objects it makes, in slot 0.
    RValue prototypeHolder = MakeUnsetValue();
    QXObjectBase* prototype = QXSetInstance(&prototypeHolder);
    prototype->m_className = "FunctionPrototype";
    prototype->m_pPrototype = g_QXJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(prototype, prototype->m_pPrototype);
    prototype->Add("constructor", fn, 6);
    if (RValue* slot0 = fn->InternalGetQXVar(0)) {
        FREE_RValue(slot0);
        slot0->pObj = prototype;
        slot0->flags = 6;
        slot0->kind = VALUE_OBJECT;
        DeterminePotentialRoot(fn, prototype);
    }
    PopContextStack();

    FREE_RValue(&result);
    result = holder;
}
