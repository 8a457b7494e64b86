#pragma once
// Type conversions of the object runtime, after ECMAScript 5.1 section 9.
// Each returns a status: 0 done, 1 failed (the caller throws its TypeError),
// 2 a script exception is unwinding (the caller stops and returns 2 too).
// Hints are value kinds: 1 asks for a string; 0, 7 and 10 for a number;
// anything else for none.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;

// A method that a conversion calls from native code (toString or valueOf
// for [[DefaultValue]], an Array element's toLocaleString, the toString of
// Object.prototype.toLocaleString and of an object's text in the game
// language) may convert further objects while it runs, as an Array's join
// converts its elements. Such calls nest at most as deep as JSON encoding
// goes; one deeper throws a RangeError instead of running off the C stack.
// Entered() is false after that throw, and the caller then gives up (status
// 2 where it returns one).
class ConversionLevel {
public:
    ConversionLevel();
    ~ConversionLevel();
    ConversionLevel(const ConversionLevel&) = delete;
    ConversionLevel& operator=(const ConversionLevel&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

int F_JS_ToPrimitive(RValue& out, RValue& in, int hint);
int F_JS_Object_DefaultValue(QXObjectBase* obj, RValue& out, int hint);
bool JS_ToBoolean(RValue& in);
// out becomes a number (its old payload released; out may be in): NaN when
// an object gives no primitive. Kinds that are neither primitive nor object
// leave out as it is.
int F_JS_ToNumber(RValue& out, RValue& in);
// out becomes a string; it is unset first, so it stays unset on failure.
int F_JS_ToString(RValue& out, RValue* in);
// out becomes an object value (a wrapper for a primitive); 1 for undefined
// and null.
int F_JS_ToObject(RValue& out, RValue* in);
double F_JS_ToInteger(RValue& in);
int F_JS_ToInt32(RValue& out, RValue& in);
int F_JS_ToUint32(RValue& out, RValue& in);
// The kind is number, string, undefined, int32, int64, null or bool.
bool F_JS_IsPrimitive(RValue& value);
// The payload's exponent bits are all ones (an infinity or a NaN).
bool qxisinf(RValue& value);
// The digits of radixes 2 to 36, in lower and in upper case.
extern const char radixChars[37];
extern const char upperRadixChars[37];
// The value of c as a digit of radix (2 to 36), or -1.
int getRadixChar(char c, int radix);
bool isValidRadixChar(char c, int radix);

// Built-ins: ToObject of args[0] (Object called as a function), the Boolean,
// Number and String wrappers' constructors, and @@typeof@@.
void F_JSToObject(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSBooleanConstruct(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Constructor(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTypeof(RValue& out, CInstance* self, CInstance* other, int argc, RValue* args);
