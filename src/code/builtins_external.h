#pragma once
// The external-library built-ins: game code defines functions of native
// libraries shipped beside the game and calls them (code/native_call.h).
// Registered with the miscellaneous area (InitMiscFunctions). Errors are
// reported to the game without ending it.
class CInstance;
struct RValue;

// external_define(library, symbol, convention, result type, n, n argument
// types): the function's index, or -1.
void F_ExternalDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// external_call(index, arguments...): the function's value.
void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// external_free(library): closes the library; no result.
void F_ExternalFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// external_defineN(library, symbol, [N argument types,] result type): the C
// convention with N arguments; from 5 on all real, and no types are given.
void F_ExternalDefine0(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine1(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine5(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine6(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine7(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// external_callN(index, N arguments): the function's value.
void F_ExternalCall0(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall1(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall5(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall6(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall7(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
