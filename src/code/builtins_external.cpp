/*
 * Lets game code define functions of native libraries, call them by index and close the libraries.
 * The define built-ins turn script arguments into type flags for DLL_Define and return its index;
 * the call built-ins pass that index and the values to DLL_Call. The general forms check their own
 * argument count, while the numbered forms fix it as a template parameter. A function must be
 * defined before it is called, since the index comes from the definition.
 */
#include "code/builtins_external.h"

#include <cstdint>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/native_call.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

constexpr int kStringType = 1;
constexpr int kCConvention = 0;

// The result of a definition, with the game told when it failed.
void DefineResult(RValue& result, int index)
{
    // The index is stored even when it is -1, so the game gets both the error report and a result
    // it can test.
    Builtin_SetReal(&result, index);
    if (index == -1) Error_Show_Action("Error defining an external function.", false);
}

// external_define0 .. external_define4: the argument types follow the
// symbol, the result type comes last.
template <int N>
void DefineMixed(RValue& result, RValue* args)
{
    // Entries from N on stay 0. For external_define2 the types are args[2] and args[3] and the
    // result type is args[4], five arguments in all.
    int flags[kNativeMaxArgs] = {};
    for (int i = 0; i < N; ++i) flags[i] = QXGetInt32(args, 2 + i) == kStringType ? 1 : 0;
    const int resultFlag = QXGetInt32(args, 2 + N) == kStringType ? 1 : 0;
    DefineResult(result, DLL_Define(QXGetString(args, 0), QXGetString(args, 1), kCConvention, N, flags, resultFlag));
}

// external_define5 .. external_define8: all reals, only the result type.
template <int N>
void DefineReals(RValue& result, RValue* args)
{
    // With no argument types given, every flag stays 0 and the result type moves up to args[2],
    // whatever N is.
    const int flags[kNativeMaxArgs] = {};
    const int resultFlag = QXGetInt32(args, 2) == kStringType ? 1 : 0;
    DefineResult(result, DLL_Define(QXGetString(args, 0), QXGetString(args, 1), kCConvention, N, flags, resultFlag));
}

// Reads N + 1 values, the index and then the arguments, so external_call3 must be registered with
// 4. DLL_Call receives the script's own values here, where external_call passes copies.
template <int N>
void CallFixed(RValue& result, RValue* args)
{
    DLL_Call(QXGetInt32(args, 0), N, args + 1, &result);
}

}  // namespace

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Set first so that each early return below reports failure as -1.
    Builtin_SetReal(&result, -1);
    // Read as 64 bits so that a huge count cannot wrap around the sum.
    if (argc < 5 || argc != static_cast<int64_t>(QXGetInt32(args, 4)) + 5) {
        Error_Show_Action("Wrong number of arguments to external_define()", false);
        return;
    }
    // Cannot be negative after the check above: seven arguments pass only when args[4] is 2,
    // giving n = 2.
    const int n = argc - 5;
    // Must come before the loop, which would otherwise write past the end of flags.
    if (n > kNativeMaxArgs) {
        Error_Show_Action("DLL functions can have at most 16 arguments", false);
        return;
    }
    int flags[kNativeMaxArgs] = {};
    bool anyString = false;
    for (int i = 0; i < n; ++i) {
        const int type = QXGetInt32(args, 5 + i);
        if (type != 0) anyString = true;
        flags[i] = type == kStringType ? 1 : 0;
    }
    // Any type other than 0 counts as non-real here: five arguments of type 0 pass, but five with
    // a single 1 are refused.
    if (n > kNativeMaxMixedArgs && anyString) {
        Error_Show_Action("DLL functions with more than 4 arguments cannot have string arguments", false);
        return;
    }
    // The result type sits before the count, at args[3], and the convention at args[2] is chosen
    // by the game, unlike in the numbered forms.
    const int resultFlag = QXGetInt32(args, 3) == kStringType ? 1 : 0;
    DefineResult(result, DLL_Define(QXGetString(args, 0), QXGetString(args, 1), QXGetInt32(args, 2), n, flags,
                                    resultFlag));
}

void F_ExternalCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Without even an index nothing can be called.
    if (argc < 1) {
        Builtin_SetReal(&result, 0);
        return;
    }
    const int index = QXGetInt32(args, 0);
    // A failed definition returns -1, so calling with that index ends here and gives -1 again.
    if (index < 0) {
        Builtin_SetReal(&result, -1);
        return;
    }
    const int n = argc - 1;
    if (n > kNativeMaxArgs) {
        Builtin_SetReal(&result, 0);
        return;
    }
    // Only the first n cells are filled, so only those are freed at the end; the bound on n above
    // keeps the copy inside the array.
    RValue cells[kNativeMaxArgs];
    for (int i = 0; i < n; ++i) COPY_RValue(&cells[i], &args[1 + i]);
    // Starts as real 0, which is what the game receives if the call stores nothing.
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_REAL;
    DLL_Call(index, n, cells, &value);
    ASSIGN_RValue(&result, &value);
    // The local value is released only after the result has been assigned from it.
    FREE_RValue(&value);
    for (int i = 0; i < n; ++i) FREE_RValue(&cells[i]);
}

// Takes the library's name, not a function index, and leaves the result as the caller set it.
void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DLL_Free(QXGetString(args, 0));
}

// These wrappers give each template instance the signature the function table expects. They ignore
// argc, so the registered counts must match what the templates read: N + 3 up to external_define4.
void F_ExternalDefine0(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineMixed<0>(r, a); }
void F_ExternalDefine1(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineMixed<1>(r, a); }
void F_ExternalDefine2(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineMixed<2>(r, a); }
void F_ExternalDefine3(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineMixed<3>(r, a); }
void F_ExternalDefine4(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineMixed<4>(r, a); }
// From here on N reaches DLL_Define only through the template parameter, as the three script
// arguments do not carry it.
void F_ExternalDefine5(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineReals<5>(r, a); }
void F_ExternalDefine6(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineReals<6>(r, a); }
void F_ExternalDefine7(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineReals<7>(r, a); }
void F_ExternalDefine8(RValue& r, CInstance*, CInstance*, int, RValue* a) { DefineReals<8>(r, a); }

void F_ExternalCall0(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<0>(r, a); }
void F_ExternalCall1(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<1>(r, a); }
void F_ExternalCall2(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<2>(r, a); }
void F_ExternalCall3(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<3>(r, a); }
void F_ExternalCall4(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<4>(r, a); }
void F_ExternalCall5(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<5>(r, a); }
void F_ExternalCall6(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<6>(r, a); }
void F_ExternalCall7(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<7>(r, a); }
void F_ExternalCall8(RValue& r, CInstance*, CInstance*, int, RValue* a) { CallFixed<8>(r, a); }
