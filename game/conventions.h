#pragma once
// The conventions every native function of the game is written in: the
// function forms the runner calls, the call-chain record each function
// keeps, slot access to variables, calls of built-ins and scripts, with-
// blocks, truth and comparisons on values, and the release of temporaries.
//
// A script looks like this:
//
//   void zvl_Script_sign_test(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
//   {
//       zvl::Frame frame("zvl_Script_sign_test");
//       zvl::BeginScript(result);
//       frame.Line(1);
//       QXRValue value = zvl::Arg(argc, args, 0);
//       ...
//   }
//
// Everything runs on the main thread inside the runner's event dispatch.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "code/script.h"
#include "code/game_data.h"
#include "code/llvm_handover.h"
#include "code/stack_trace.h"
#include "value/rvalue.h"
#include "value/value_ops.h"

class CInstance;
class QXObjectBase;

namespace zvl {

// ---------------------------------------------------------------------------
// Function forms

// An object event or room creation code: (self, other).
using EventFunction = PFUNC_ZVL;
// A script: (self, other, result, argument count, argument pointers); its
// value goes into *result. The runner's own script form, so the runner's
// call through the code table is a call of exactly this type.
using ScriptFunction = PFUNC_ZVL_SCRIPT;

// A script's code-table entry: the table keeps every function as an event
// pointer, and the runner casts a script's entry back to the script form.
ZVLFuncEntry ScriptEntry(const char* name, ScriptFunction function);

// ---------------------------------------------------------------------------
// The call-chain record

// Pushed on construction (line 0) on the head the runner took at the
// hand-over, and popped on destruction, also while an exception unwinds, so
// an error report names every compiled function that is running. Frames
// nest strictly: each restores the head to the record below it.
class Frame {
public:
    explicit Frame(const char* name);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The line of the statement about to run (this game numbers every
    // statement line 1).
    void Line(int line) { m_record.line = line; }
    const SQXStackTrace& Record() const { return m_record; }

private:
    SQXStackTrace m_record;
    SQXStackTrace** m_head;
};

// The head of the chain that frames push on: the runner's anchor once a
// compiled game is handed over, else a head of this module's own.
SQXStackTrace* CallChainTop();

// ---------------------------------------------------------------------------
// Scripts' prologue and arguments

// Releases the old payload of the result and makes it the number 0, the
// value of a script that returns nothing.
void BeginScript(RValue* result);
// A return statement: the value is copied into the result.
void Return(RValue* result, const QXRValue& value);

// Argument k of a script call. A caller may pass fewer arguments than the
// script reads: an argument past argc (or a null pointer in the array)
// reads as undefined, never past the caller's array.
const QXRValue& Arg(int argc, RValue** args, int k);

// ---------------------------------------------------------------------------
// Values as numbers and truth

// The value as a number: the double of a number, else the runner's
// conversion (undefined reads 0).
double Real(const QXRValue& value);
// The value as an integer (ids, indices, script numbers).
int32_t Int(const QXRValue& value);

// if (v), while (v) and the operand of !: true when, as a number, the value
// is greater than 0.5.
bool Truth(const QXRValue& value);
// !v: 1 when the value is not true, else 0.
double Not(const QXRValue& value);
// A toggle: 1 when the flag was 0.5 or less, else 0.
double Toggle(const QXRValue& value);

// Comparisons of two values within the current math epsilon (-1, 0, 1 from
// the runner's value comparison).
int Compare(const QXRValue& a, const QXRValue& b);
bool Less(const QXRValue& a, const QXRValue& b);
bool LessEqual(const QXRValue& a, const QXRValue& b);
bool Equal(const QXRValue& a, const QXRValue& b);
bool NotEqual(const QXRValue& a, const QXRValue& b);
bool GreaterEqual(const QXRValue& a, const QXRValue& b);
bool Greater(const QXRValue& a, const QXRValue& b);
// A number against a real constant, on doubles within the epsilon.
bool LessEqualConst(double a, double c);
bool GreaterEqualConst(double a, double c);

// ---------------------------------------------------------------------------
// Temporaries

// Each unit keeps one `static QXRValue` result temporary for the calls
// whose result is used only within the statement (undefined from its
// construction, released at process exit), and its constant arguments as
// static QXRValue constants. After each use the temporary is released
// here: its payload goes and it is left undefined for the next statement.
// Locals are QXRValue objects of the function, released when it returns.
void Release(RValue& temporary);

// ---------------------------------------------------------------------------
// Variables

// Slot s of an object: element s of its dense slot array when it has one
// (tested at every access), else the reference its virtual lookup gives.
// A null object or a slot that cannot be reached is reported through the
// runner's error and gives a scratch undefined value.
QXRValue& SlotOf(QXObjectBase* object, int slot);
// A global at fixed slot s, on the global object.
QXRValue& Global(int slot);

// A built-in variable of self through the id the runner bound into its
// record; arrayIndex kNoIndex for a plain variable.
constexpr int kNoIndex = static_cast<int>(0x80000000u);
QXRValue BuiltIn(CInstance* self, const SLLVMVar& variable, int arrayIndex = kNoIndex);
void SetBuiltIn(CInstance* self, const SLLVMVar& variable, const QXRValue& value, int arrayIndex = kNoIndex);

// a.b for another instance: target -3 the first active instance, an object
// number its first active instance, larger an instance id. A read that
// finds no instance gives undefined.
QXRValue OtherSlot(const QXRValue& target, int slot, int arrayIndex = kNoIndex);
void SetOtherSlot(const QXRValue& target, int slot, const QXRValue& value, int arrayIndex = kNoIndex);
// A built-in variable of another instance (such as its x).
QXRValue OtherBuiltIn(const QXRValue& target, const SLLVMVar& variable, int arrayIndex = kNoIndex);

// ---------------------------------------------------------------------------
// Calls

// A built-in through the function table, by the id the runner bound into
// its record at the hand-over. The built-in sees copies of the arguments;
// result is released and set undefined first, so a built-in that returns
// nothing leaves it undefined. A record the runner did not bind to a
// built-in is reported through the runner's error and leaves result
// undefined.
QXRValue& CallBuiltIn(CInstance* self, CInstance* other, QXRValue& result, const SLLVMFunc& function,
                      std::initializer_list<const RValue*> args = {});
QXRValue& CallBuiltIn(CInstance* self, CInstance* other, QXRValue& result, const SLLVMFunc& function,
                      std::span<const RValue* const> args);

// A script by name: its function, called directly with self and other.
QXRValue& CallScript(ScriptFunction script, CInstance* self, CInstance* other, QXRValue& result,
                     std::initializer_list<const RValue*> args = {});
QXRValue& CallScript(ScriptFunction script, CInstance* self, CInstance* other, QXRValue& result,
                     std::span<const RValue* const> args);

// A script by the number a value holds (truncated): result becomes the
// number 0, then the script's compiled function runs. A number that names
// no script, or a script without a compiled function, leaves the 0.
QXRValue& CallScriptNumber(CInstance* self, CInstance* other, QXRValue& result, const QXRValue& number,
                           std::initializer_list<const RValue*> args = {});
QXRValue& CallScriptNumber(CInstance* self, CInstance* other, QXRValue& result, const QXRValue& number,
                           std::span<const RValue* const> args);

// ---------------------------------------------------------------------------
// With-blocks

// with (target) { body } as
//
//   for (zvl::With with(target, self, other); with.Running(); with.Next()) { body }
//
// Targets: an instance id, an object number (every live instance of it and
// of its descendants, the last collected first), -1 self, -2 other (self
// and other change places), -3 every live instance of the room. While the
// body runs self is the visited instance and other the instance that ran
// the with-statement; when the block ends (also by break, return or an
// exception) both are restored. Instances are collected when the block
// starts; one destroyed or deactivated before its turn is skipped.
class With {
public:
    With(const QXRValue& target, CInstance*& self, CInstance*& other);
    With(int target, CInstance*& self, CInstance*& other);
    ~With();
    With(const With&) = delete;
    With& operator=(const With&) = delete;

    // The count the block started with: above 0 when the body runs.
    int Count() const { return m_count; }
    bool Running() const { return m_running; }
    void Next();

private:
    void Start(int target);
    bool Visit();

    CInstance*& m_self;
    CInstance*& m_other;
    CInstance* m_savedSelf;
    CInstance* m_savedOther;
    std::vector<CInstance*> m_pending;  // visited from the back
    int m_count = 0;
    bool m_single = false;  // -1 or -2: the pair itself, never skipped
    bool m_running = false;
};

}  // namespace zvl
