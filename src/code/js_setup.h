#pragma once
// The standard objects of the prototype-based runtime: the prototypes,
// constructors and function objects that game code reaches through the
// global object (Function, Object, Array, String, Math, Boolean, the error
// types, Number, Date, RegExp, JSON), the global values and functions
// (undefined, NaN, Infinity, isNaN, isFinite, parseInt, parseFloat), and
// the engine object. Built while the game data's header loads when the
// object collector is on. Main thread only.
#include "value/function_record.h"

// Builds every standard object and hangs it on the global object (which must
// exist), calling the set-up routines below in this order.
void INITIALIZE_JavaScript();

void JS_FunctionSetup();
void JS_GlobalObjectSetup();
void JS_ObjectSetup();
void JS_ArrayObjectSetup();
void JS_StringSetup();
void JS_MathObjectSetup();
void JS_BooleanObjectSetup();
void JS_ErrorObjectSetup();
void JS_NumberObjectSetup();
void JS_DateObjectSetup();
void JS_RegExpObjectSetup();
void JS_JSONObjectSetup();

// The global functions. isNaN and isFinite give a bool; parseInt and
// parseFloat a number (NaN when nothing could be read).
void F_JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Global_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Global_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The body of the standard methods this runtime does not provide (URI
// coding, regular expressions, most of Date): throws the ReferenceError
// "unimplemented function".
void JS_Global_unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
