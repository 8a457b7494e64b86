#pragma once
// Operators of the compiled game logic on QXRValue: compound assignment
// (members, declared in rvalue.h), the two-operand operators built on them,
// comparison with an integer within the math epsilon, and the report of
// operands that cannot be combined.
//
// Integer arithmetic wraps (32-bit, or 64-bit once an int64 takes part);
// double arithmetic follows IEEE without reports. An integer quotient by 0
// has no result: it is reported ("integer division by zero ...") and the
// left operand is left as it was. The one quotient that overflows, the
// smallest integer divided by -1, wraps to itself.
#include "value/rvalue.h"

// Tolerance of numeric equality and ordering; 1e-10 at start.
extern double g_ZVLMathEpsilon;

// Reports "invalid type for <op> lhs=<text> (type=<kind>), rhs=..." through
// Value_Error, with the text and kind (low 24 bits) of each operand.
void QXOpError(const char* op, const QXRValue* left, const QXRValue* right);

// Each makes a new value and leaves its operands unchanged.
QXRValue operator+(const QXRValue& l, const QXRValue& r);
QXRValue operator-(const QXRValue& l, const QXRValue& r);
QXRValue operator*(const QXRValue& l, const QXRValue& r);
QXRValue operator/(const QXRValue& l, const QXRValue& r);
QXRValue operator+(const QXRValue& l, double x);
QXRValue operator+(const QXRValue& l, int a);
QXRValue operator-(const QXRValue& l, int a);
QXRValue operator*(const QXRValue& l, int a);
QXRValue operator/(const QXRValue& l, double x);
QXRValue operator*(int a, const QXRValue& r);
QXRValue operator/(double x, const QXRValue& r);

// False unless v's whole kind word is number, int32, int64 or bool; then
// whether v lies within g_ZVLMathEpsilon of a.
bool operator==(const QXRValue& v, int a);
// v < a - epsilon, and a < v - epsilon; any kind, read as a double.
bool operator<(const QXRValue& v, int a);
bool operator<(int a, const QXRValue& v);

// Where only an int form exists, a double argument would be truncated to an
// int without a word (v - 0.5 computing v - 0); these make it a compile
// error instead.
QXRValue operator-(const QXRValue& l, double x) = delete;
QXRValue operator*(const QXRValue& l, double x) = delete;
QXRValue operator*(double x, const QXRValue& r) = delete;
bool operator==(const QXRValue& v, double x) = delete;
bool operator<(const QXRValue& v, double x) = delete;
bool operator<(double x, const QXRValue& v) = delete;
