/*
 * Does arithmetic, indexing and integer comparison on values that carry their kind. The compound
 * members work in place and switch on the kind of the left operand, which also decides how the
 * right one is converted; a left kind they do not handle keeps its value. The two-operand
 * operators copy the left side, apply the compound member to the copy and return it, so wrapping,
 * reports and result kinds are settled in the members. Reports may return, so each path after one
 * still has to leave a usable value.
 */
#include "value/value_ops.h"

#include <cmath>
#include <cstdlib>

#include "value/array.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "value/value_error.h"

// Read at every comparison below, so a change takes effect at once. With 1e-10, a value 1e-11
// above 2 equals 2 and is not greater.
double g_ZVLMathEpsilon = 1e-10;

namespace {

// Wrapping integer arithmetic: computed on unsigned integers and converted
// back, which C++20 defines as modulo 2^N.
int32_t Add32(int32_t a, int32_t b)
{
    // Signed overflow would be undefined; this way 2147483647 + 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int64_t Add64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Truncated quotients for a divisor that is not 0. The smallest integer
// divided by -1 overflows (the processor traps on it); it wraps to itself,
// as the negation does in two's complement.
int32_t Div32(int32_t a, int32_t b)
{
    return b == -1 ? Sub32(0, a) : a / b;
}
int64_t Div64(int64_t a, int64_t b)
{
    return b == -1 ? Sub64(0, a) : a / b;
}

// The double of a value: a number's own, else the liberal conversion (which
// parses strings, reads element [0][0] of arrays and reports other kinds).
double RealOf(const QXRValue& v)
{
    return KIND_RValue(&v) == VALUE_REAL ? v.val : REAL_RValue_Ex(&v);
}

// The text of a value for a report, kept by the builder.
const char* TextOf(QXStrBuilder& builder, const QXRValue* v)
{
    // The pointer returned below belongs to the builder and lasts no longer than it does, which is
    // why the callers keep a separate builder for each operand.
    builder << *v;
    return builder.m_pText != nullptr ? builder.m_pText : "";
}

// An integer quotient by 0 has no result: reported like an invalid operand,
// and the left operand stays as it was.
void DivisionByZeroError(const QXRValue* left, const QXRValue* right)
{
    QXStrBuilder leftText;
    QXStrBuilder rightText;
    const char* l = TextOf(leftText, left);
    const char* r = TextOf(rightText, right);
    Value_Error("integer division by zero for %s lhs=%s (type=%d), rhs=%s (type=%d)", "/=", l,
            static_cast<int>(KIND_RValue(left)), r, static_cast<int>(KIND_RValue(right)));
}

// The text of a string value, a missing record or text counting as empty.
const char* StringTextOrEmpty(const QXRValue& v)
{
    const char* text = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
    return text != nullptr ? text : "";
}

// What a read of a missing element gets when its report returns (errors
// suppressed): an undefined value rather than no address, since callers
// read through the result. Reset on every use in case a caller stored
// something into it.
QXRValue* NoElement()
{
    // One slot serves every miss, so a pointer from an earlier miss shows the reset value after
    // the next one, and anything stored through it is gone.
    static QXRValue none;
    FREE_RValue(&none);
    SET_Undefined(&none);
    return &none;
}

}  // namespace

void QXOpError(const char* op, const QXRValue* left, const QXRValue* right)
{
    QXStrBuilder leftText;
    QXStrBuilder rightText;
    const char* l = TextOf(leftText, left);
    const char* r = TextOf(rightText, right);
    // Value_Error cuts the message at 1023 characters, so a long left text can push the right
    // operand out of the report.
    Value_Error("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, l, static_cast<int>(KIND_RValue(left)),
            r, static_cast<int>(KIND_RValue(right)));
}

QXRValue& QXRValue::operator+=(const QXRValue& r)
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // The kind is not touched: a bool holding 1 plus a real 1.5 stays a bool, with 2.5 in
            // val.
            val += RealOf(r);
            break;
        case VALUE_INT32:
            // The sum stays 32-bit whatever the right kind is; even an int64 operand is brought to
            // 32 bits first. Multiplication and division widen instead.
            v32 = Add32(v32, INT32_RValue(&r));
            break;
        case VALUE_INT64:
            v64 = Add64(v64, INT64_RValue(&r));
            break;
        case VALUE_STRING: {
            // Numbers are not turned into text: "a" += 1 is reported and "a" stays.
            if (KIND_RValue(&r) != VALUE_STRING) {
                QXOpError("+=", this, &r);
                break;
            }
            // Joined before this value lets go of its record: r may be this.
            char* joined = QXZVL_AddString(StringTextOrEmpty(*this), StringTextOrEmpty(r));
            QXCreateString(this, joined);
            QXStrFree(joined);
            break;
        }
        default:
            QXOpError("+=", this, &r);
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator-=(const QXRValue& r)
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val -= RealOf(r);
            break;
        case VALUE_INT32:
            v32 = Sub32(v32, INT32_RValue(&r));
            break;
        case VALUE_INT64:
            v64 = Sub64(v64, INT64_RValue(&r));
            break;
        // Strings end up here too, as only += has a case for them.
        default:
            QXOpError("-=", this, &r);
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator*=(const QXRValue& r)
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val *= RealOf(r);
            break;
        // The right kind picks the result kind. 100000 * 100000 wraps to 1410065408 when both are
        // int32, but gives 10000000000 as an int64 when the right one is int64.
        case VALUE_INT32: {
            int32_t a = v32;
            uint32_t rightKind = KIND_RValue(&r);
            if (rightKind == VALUE_INT32) {
                v32 = Mul32(a, r.v32);
            } else if (rightKind == VALUE_INT64) {
                v64 = Mul64(a, r.v64);
                // Replaces the whole kind word, so any top bits are cleared, while the int32 case
                // above leaves them in place.
                kind = VALUE_INT64;
            } else {
                // Any other right kind makes the result a real: 3 * 0.5 becomes 1.5.
                val = static_cast<double>(a) * RealOf(r);
                kind = VALUE_REAL;
            }
            break;
        }
        case VALUE_INT64: {
            int64_t a = v64;
            uint32_t rightKind = KIND_RValue(&r);
            if (rightKind == VALUE_INT32) {
                v64 = Mul64(a, r.v32);
            } else if (rightKind == VALUE_INT64) {
                v64 = Mul64(a, r.v64);
            } else {
                // A double holds every integer only up to 2^53, so a larger a may be rounded here.
                val = static_cast<double>(a) * RealOf(r);
                kind = VALUE_REAL;
            }
            break;
        }
        default:
            QXOpError("*=", this, &r);
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator/=(const QXRValue& r)
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val /= RealOf(r);  // IEEE: a zero divisor gives an infinity or NaN
            break;
        // Two integers give a truncated quotient, 7 / 2 = 3 and -7 / 2 = -3, while a real 2 on the
        // right gives 3.5.
        case VALUE_INT32: {
            int32_t a = v32;
            uint32_t rightKind = KIND_RValue(&r);
            if (rightKind == VALUE_INT32) {
                if (r.v32 == 0)
                    DivisionByZeroError(this, &r);
                else
                    v32 = Div32(a, r.v32);
            } else if (rightKind == VALUE_INT64) {
                if (r.v64 == 0) {
                    DivisionByZeroError(this, &r);
                } else {
                    // Computed in 64 bits, so the smallest int32 divided by an int64 -1 gives
                    // 2147483648 and does not wrap.
                    v64 = Div64(a, r.v64);
                    kind = VALUE_INT64;
                }
            } else {
                // Only integer zeros are reported: 5 divided by a real 0 gives infinity in
                // silence.
                val = static_cast<double>(a) / RealOf(r);
                kind = VALUE_REAL;
            }
            break;
        }
        case VALUE_INT64: {
            int64_t a = v64;
            uint32_t rightKind = KIND_RValue(&r);
            if (rightKind == VALUE_INT32 || rightKind == VALUE_INT64) {
                int64_t d = rightKind == VALUE_INT32 ? r.v32 : r.v64;
                if (d == 0)
                    DivisionByZeroError(this, &r);
                else
                    v64 = Div64(a, d);
            } else {
                val = static_cast<double>(a) / RealOf(r);
                kind = VALUE_REAL;
            }
            break;
        }
        default:
            QXOpError("/=", this, &r);
            break;
    }
    return *this;
}

// These two test the whole kind word: a kind word with any of its top bits
// set takes no branch.
QXRValue& QXRValue::operator+=(double x)
{
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += x;
            break;
        case VALUE_INT32:
            // x is made an integer before the addition, so its fraction never reaches the sum and
            // the kind stays int32.
            v32 = Add32(v32, TruncToInt32(x));
            break;
        case VALUE_INT64:
            v64 = Add64(v64, TruncToInt64(x));
            break;
        case VALUE_STRING:
            Value_Error("%s", "unable to add a number to string");
            break;
        // Other kinds are passed over without a report, unlike in the form that takes a QXRValue.
        default:
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator+=(int a)
{
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += a;
            break;
        case VALUE_INT32:
            v32 = Add32(v32, a);
            break;
        case VALUE_INT64:
            v64 = Add64(v64, a);
            break;
        case VALUE_STRING:
            Value_Error("%s", "unable to add a number to string");
            break;
        default:
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator++()
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val += 1.0;
            break;
        case VALUE_INT32:
            v32 = Add32(v32, 1);
            break;
        case VALUE_INT64:
            v64 = Add64(v64, 1);
            break;
        default:
            // The report needs two operands, so the value is shown on both sides.
            QXOpError("++", this, this);
            break;
    }
    return *this;
}

QXRValue& QXRValue::operator--()
{
    switch (KIND_RValue(this)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            val -= 1.0;
            break;
        case VALUE_INT32:
            v32 = Sub32(v32, 1);
            break;
        case VALUE_INT64:
            v64 = Sub64(v64, 1);
            break;
        default:
            QXOpError("--", this, this);
            break;
    }
    return *this;
}

QXRValue QXRValue::operator++(int)
{
    // Copied before the change. If the kind cannot be counted up, the report is made and both
    // values stay equal.
    QXRValue before(*this);
    ++*this;
    return before;
}

QXRValue QXRValue::operator--(int)
{
    QXRValue before(*this);
    --*this;
    return before;
}

QXRValue* QXRValue::operator[](int index)
{
    if (KIND_RValue(this) != VALUE_ARRAY || pRefArray == nullptr) {
        Value_Error("%s", "trying to index variable that is not an array");
        // The value itself stands in for the element once the report returns, so a number reads as
        // its own element.
        return this;
    }
    // One int packs both indices: 2 * ARRAY_ROW_STRIDE + 5 is row 2, column 5, and an index below
    // the stride lies in row 0. The division truncates toward zero, so -1 becomes row 0, column -1
    // and is caught by the column check.
    std::ldiv_t split = std::ldiv(index, ARRAY_ROW_STRIDE);
    int row = static_cast<int>(split.quot);
    int column = static_cast<int>(split.rem);
    RefDynamicArrayOfRValue* array = pRefArray;
    array->SetOwnerIfNone(this);
    if (row < 0 || row >= array->rowCount) {
        Value_Error("first index out of bounds request %d maximum size is %d", row, array->rowCount);
        return NoElement();
    }
    const ArrayRow& cells = array->rows[row];
    // Rows have their own lengths, so the column is checked against this row and only after the
    // row is known to exist.
    if (column < 0 || column >= cells.length) {
        Value_Error("second index out of bounds request %d,%d maximum size is %d", row, column, cells.length);
        return NoElement();
    }
    // Only read through, so no copy on write is made.
    return static_cast<QXRValue*>(&cells.cells[column]);
}

QXRValue operator+(const QXRValue& l, const QXRValue& r)
{
    QXRValue result(l);
    // When += rejects the operands, result is still the copy of l, so "a" + 1 yields "a" after the
    // report.
    result += r;
    return result;
}

QXRValue operator-(const QXRValue& l, const QXRValue& r)
{
    QXRValue result(l);
    result -= r;
    return result;
}

QXRValue operator*(const QXRValue& l, const QXRValue& r)
{
    QXRValue result(l);
    result *= r;
    return result;
}

QXRValue operator/(const QXRValue& l, const QXRValue& r)
{
    QXRValue result(l);
    result /= r;
    return result;
}

QXRValue operator+(const QXRValue& l, double x)
{
    QXRValue result(l);
    result += x;
    return result;
}

QXRValue operator+(const QXRValue& l, int a)
{
    QXRValue result(l);
    result += a;
    return result;
}

QXRValue operator-(const QXRValue& l, int a)
{
    QXRValue result(l);
    result -= QXRValue(static_cast<double>(a));
    return result;
}

QXRValue operator*(const QXRValue& l, int a)
{
    QXRValue result(l);
    // The int goes in as a real, so an int32 3 times 2 comes out as a real 6, not an int32.
    result *= QXRValue(static_cast<double>(a));
    return result;
}

QXRValue operator/(const QXRValue& l, double x)
{
    QXRValue result(l);
    // With a real divisor an integer l gives a real quotient, and an x of 0 gives an infinity or
    // NaN without a report.
    result /= QXRValue(x);
    return result;
}

QXRValue operator*(int a, const QXRValue& r)
{
    QXRValue result(static_cast<double>(a));
    QXRValue right(r);
    result *= right;
    return result;
}

QXRValue operator/(double x, const QXRValue& r)
{
    // The left side is a real, so an int32 zero in r is divided as a double and misses the integer
    // zero report.
    QXRValue result(x);
    QXRValue right(r);
    result /= right;
    return result;
}

bool operator==(const QXRValue& v, int a)
{
    switch (v.kind) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            // The bound itself counts as equal; a NaN fails the test and equals nothing.
            return std::fabs(RealOf(v) - a) <= g_ZVLMathEpsilon;
        default:
            return false;
    }
}

bool operator<(const QXRValue& v, int a)
{
    // The strict test leaves out the band that == accepts, so for a plain number v exactly one of
    // v < a, v == a and a < v holds, and none for a NaN. Unlike ==, strings are converted here.
    return RealOf(v) - a < -g_ZVLMathEpsilon;
}

bool operator<(int a, const QXRValue& v)
{
    return a - RealOf(v) < -g_ZVLMathEpsilon;
}
