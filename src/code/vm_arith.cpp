// The operator instructions: the two-operand arithmetic and logic
// instructions, negation and complement, in their standard mode (the
// operand types decide the arithmetic) and in the object-runtime modes
// chosen by bits 8-11 of the word.
//
// The top value is the right operand (first type), the value beneath it the
// left one (second type). Both are popped and the result takes their place.
// Integer arithmetic is done in unsigned form so that it wraps, integer
// divisions test their divisor (and the one quotient that overflows) before
// dividing, doubles become integers through the defined truncation of the
// value core (NaN and out-of-range values give the smallest integer), and
// shift counts are masked to the operand's width.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "code/error.h"
#include "code/vm_handlers.h"
#include "object/exceptions.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/ref_string_build.h"

namespace {

enum class Op { Mul, Div, Rem, Mod, Add, Sub, And, Or, Xor, Shl, Shr };

// The texts of one operator's reports. A null string marker means strings
// are accepted by the operator (they are then judged by the combination).
struct OpTexts {
    const char* name;
    const char* stringRightVar;
    const char* stringRightRaw;
    const char* stringLeftVar;
    const char* stringLeftRaw;
    const char* kindRight;
    const char* kindLeft;
    const char* combination;
    const char* zeroDivisor;
};

const OpTexts& TextsOf(Op op)
{
    static const OpTexts kTexts[] = {
        {"DoMul", nullptr, nullptr, nullptr, nullptr, ":1:", ":2:", "DoMul :: Execution Error", nullptr},
        {"DoDiv", ":1:", "::", "::", "::", ":1:", ":2:", "DoDiv :: Execution Error", "DoDiv :: Divide by zero"},
        {"DoRem", ":1:", "::", "::", "::", ":1:", ":2:", "DoRem :: Execution Error", "DoRem :: Divide by zero"},
        {"DoMod", ":1:", "::", "::", "::", ":1:", ":2:", "DoMod :: Execution Error", "DoMod :: Divide by zero"},
        {"DoAdd", nullptr, nullptr, nullptr, nullptr, ":1:", ":2:", "DoAdd :: Execution Error", nullptr},
        {"DoSub", "::", "::", "::", "::", ":1:", ":2:", "DoSub:: Execution Error", nullptr},
        {"DoAnd", ":1:", "::", ":2:", "::", ":1:", ":2:", "DoAnd :: Execution Error", nullptr},
        {"DoOr", ":1:", "::", ":2:", ":2:", ":1:", ":2:", "DoOr :: Execution Error", nullptr},
        {"DoXor", ":1:", ":1:", ":2:", ":2:", ":1:", ":2:", "DoXor :: Execution Error", nullptr},
        {"DoShl", "::", "::", ":2:", ":2:", "::", ":2:", "DoShl :: Execution Error", nullptr},
        {"DoShr", ":1:", ":1:", ":2:", ":2:", ":1:", ":2:", "DoShr :: Execution Error", nullptr},
    };
    return kTexts[static_cast<int>(op)];
}

constexpr const char* kStringReason = "Execution Engine - Cannot operate on string type";

void Report(VMExec* frame, const char* name, const char* marker, const char* reason)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %s %s", name, marker, reason);
    VMError(frame, "%s", text);
}

// The reason for a variable kind the operators reject.
const char* KindReason(int effective)
{
    switch (effective) {
        case eVME_IllegalArray:
            return "illegal array use";
        case eVME_IllegalPointer:
            return "illegal pointer use";
        case eVME_UndefinedValue:
            return "undefined value";
        default:
            return "Malformed variable";
    }
}

// Multiplication words its kind reports differently; on the left an array
// counts as malformed.
const char* MulKindReason(int effective, bool right)
{
    switch (effective) {
        case eVME_IllegalArray:
            return right ? "illegal array use" : "Variable is malformed";
        case eVME_IllegalPointer:
            return "illegal pointer use";
        case eVME_UndefinedValue:
            return "undefined value";
        default:
            return "Variable is malformed";
    }
}

// One operand as the standard mode sees it: its effective type and value
// (doubles in d; int, long and bool in n; strings in s).
struct Operand {
    int type;
    int eff;
    double d;
    int64_t n;
    RefString* s;
};

Operand ReadOperand(int type, const uint8_t* at)
{
    Operand o{type, VMEffectiveType(type, at, VMEffectiveUse::Arithmetic), 0.0, 0, nullptr};
    if (type == eVMT_Variable) {
        const RValue v = VMRead<RValue>(at);
        switch (o.eff) {
            case eVME_Double:
                o.d = v.val;
                break;
            case eVME_Int:
                o.n = v.v32;
                break;
            case eVME_Long:
                o.n = v.v64;
                break;
            case eVME_String:
                o.s = v.pRefString;
                break;
            default:
                break;
        }
        return o;
    }
    switch (type) {
        case eVMT_Double:
            o.d = VMRead<double>(at);
            break;
        case eVMT_Float:
            o.d = VMRead<float>(at);
            break;
        case eVMT_Int:
        case eVMT_Bool:
            o.n = VMRead<int32_t>(at);
            break;
        case eVMT_Long:
            o.n = VMRead<int64_t>(at);
            break;
        case eVMT_String:
            o.s = VMRead<RefString*>(at);
            break;
        default:
            break;
    }
    return o;
}

bool IsNumber(int eff) { return eff == eVME_Double || eff == eVME_Int || eff == eVME_Long; }

double AsDouble(const Operand& o) { return o.eff == eVME_Double ? o.d : static_cast<double>(o.n); }
int64_t AsLong(const Operand& o) { return o.eff == eVME_Double ? TruncToInt64(o.d) : o.n; }

const char* TextOf(const RefString* s)
{
    const char* text = s != nullptr ? s->get() : nullptr;
    return text != nullptr ? text : "";
}

// The result of an operator: its type (double, int, long, bool, string).
struct Result {
    int type = eVMT_Double;
    double d = 0.0;
    int64_t n = 0;
    RefString* s = nullptr;
    bool tookOperands = false;  // the operands' references went into s
};

Result DoubleResult(double d)
{
    Result r;
    r.d = d;
    return r;
}
Result IntegerResult(int type, int64_t n)
{
    Result r;
    r.type = type;
    r.n = n;
    return r;
}

// Wrapping integer arithmetic.
int32_t Wrap32(uint64_t bits) { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }

// Size of the result slot, decided by the instruction's own types: a
// variable on either side gives a whole value; two ints (or two bools) a
// 4-byte slot; every other pair 8 bytes. A string result from two raw
// operands (concatenation, and repetition of a raw string by a raw number)
// therefore gets an 8-byte string slot, which is what a string reference
// takes on this stack.
int ResultSlotSize(int right, int left)
{
    if (right == eVMT_Variable || left == eVMT_Variable) return 16;
    if ((right == eVMT_Int && left == eVMT_Int) || (right == eVMT_Bool && left == eVMT_Bool)) return 4;
    return 8;
}

void WriteResult(uint8_t* at, int size, const Result& r)
{
    if (size == 16) {
        RValue v;
        v.flags = 0;
        v.v64 = 0;
        switch (r.type) {
            case eVMT_Int:
                v.v32 = static_cast<int32_t>(r.n);
                v.kind = VALUE_INT32;
                break;
            case eVMT_Long:
                v.v64 = r.n;
                v.kind = VALUE_INT64;
                break;
            case eVMT_Bool:
                v.val = r.n != 0 ? 1.0 : 0.0;
                v.kind = VALUE_BOOL;
                break;
            case eVMT_String:
                v.pRefString = r.s;
                v.kind = VALUE_STRING;
                break;
            default:
                v.val = r.d;
                v.kind = VALUE_REAL;
                break;
        }
        VMWrite(at, v);
    } else if (size == 8) {
        if (r.type == eVMT_String)
            VMWrite(at, r.s);
        else if (r.type == eVMT_Double)
            VMWrite(at, r.d);
        else
            VMWrite(at, r.n);
    } else {
        VMWrite(at, r.type == eVMT_Double ? TruncToInt32(r.d) : static_cast<int32_t>(r.n));
    }
}

// The result slot of a failed operator keeps its bytes; a whole-value slot
// is marked a number so that nothing it held is released again.
void MarkFailedResult(uint8_t* at, int size)
{
    if (size != 16) return;
    RValue v = VMRead<RValue>(at);
    v.flags = 0;
    v.kind = VALUE_REAL;
    VMWrite(at, v);
}

// The rejections of one operand: a variable kind without an effective type
// and, for the operators that take no strings, a string.
bool Accepted(Op op, const Operand& o, bool right, VMExec* frame)
{
    const OpTexts& t = TextsOf(op);
    if (o.eff < 0) {
        const char* reason = op == Op::Mul ? MulKindReason(o.eff, right) : KindReason(o.eff);
        Report(frame, t.name, right ? t.kindRight : t.kindLeft, reason);
        return false;
    }
    if (o.eff == eVME_String && t.stringRightVar != nullptr) {
        const bool var = o.type == eVMT_Variable;
        const char* marker = right ? (var ? t.stringRightVar : t.stringRightRaw) : (var ? t.stringLeftVar : t.stringLeftRaw);
        Report(frame, t.name, marker, kStringReason);
        return false;
    }
    return true;
}

// The numeric class of a pair: double when either is a double, else long
// when either is a long, else int; -1 when either is not a number.
int NumberClass(const Operand& l, const Operand& r)
{
    if (!IsNumber(l.eff) || !IsNumber(r.eff)) return -1;
    if (l.eff == eVME_Double || r.eff == eVME_Double) return eVMT_Double;
    if (l.eff == eVME_Long || r.eff == eVME_Long) return eVMT_Long;
    return eVMT_Int;
}

enum class Outcome { Done, Combination, ZeroDivisor, TooLong };

// A string record holds a 32-bit length: no string result may be longer.
constexpr uint64_t kMaxTextBytes = INT32_MAX;

// Sizes only: reading a pending join's text would make it whole.
uint64_t TextBytes(const RefString* s)
{
    return s != nullptr ? static_cast<uint64_t>(s->size()) : 0;
}

// Null when the text would be longer than a string can hold, or when the
// memory for it cannot be had.
RefString* Concatenate(const RefString* left, const RefString* right)
{
    if (TextBytes(left) + TextBytes(right) > kMaxTextBytes) return nullptr;
    // The operands stay as they read; a join only adds references to them.
    return RefString_Concat(const_cast<RefString*>(left), const_cast<RefString*>(right));
}

// The same, for a text repeated times times; an empty text or a count
// below 1 gives the empty string at once.
RefString* Repeat(const RefString* s, int32_t times)
{
    const std::string_view piece = TextOf(s);
    if (piece.empty() || times <= 0) return RefString::assign("");
    if (piece.size() * static_cast<uint64_t>(times) > kMaxTextBytes) return nullptr;
    try {
        // Doubling: a long result takes a few copies, not one per count.
        const size_t total = piece.size() * static_cast<size_t>(times);
        std::string text;
        text.reserve(total);
        text.append(piece);
        while (text.size() * 2 <= total) text.append(text);
        text.append(text, 0, total - text.size());
        return RefString::assign(text.c_str());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Outcome AddSubMul(Op op, const Operand& l, const Operand& r, Result& out)
{
    if (op == Op::Add && l.eff == eVME_String && r.eff == eVME_String) {
        out.type = eVMT_String;
        if (TextBytes(l.s) + TextBytes(r.s) > kMaxTextBytes) return Outcome::TooLong;
        // Each operand's stack slot holds one reference, dropped right
        // after: the result takes them over instead.
        out.s = RefString_ConcatTaking(l.s, r.s);
        out.tookOperands = true;
        return Outcome::Done;
    }
    if (op == Op::Mul && r.eff == eVME_String && (l.eff == eVME_Double || l.eff == eVME_Int)) {
        const int32_t times = l.eff == eVME_Double ? TruncToInt32(l.d) : static_cast<int32_t>(l.n);
        out.type = eVMT_String;
        out.s = Repeat(r.s, times);
        return out.s != nullptr ? Outcome::Done : Outcome::TooLong;
    }
    const int cls = NumberClass(l, r);
    if (cls < 0) return Outcome::Combination;
    if (cls == eVMT_Double) {
        const double a = AsDouble(l);
        const double b = AsDouble(r);
        out = DoubleResult(op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b);
        return Outcome::Done;
    }
    const uint64_t a = static_cast<uint64_t>(l.n);
    const uint64_t b = static_cast<uint64_t>(r.n);
    const uint64_t bits = op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b;
    out = IntegerResult(cls, cls == eVMT_Int ? Wrap32(bits) : static_cast<int64_t>(bits));
    return Outcome::Done;
}

// Truncated integer quotient and remainder that never trap: the divisor is
// known not to be 0, and the smallest integer divided by -1 wraps to itself
// with remainder 0.
int32_t Quotient32(int32_t a, int32_t b) { return (a == INT32_MIN && b == -1) ? INT32_MIN : a / b; }
int64_t Quotient64(int64_t a, int64_t b) { return (a == INT64_MIN && b == -1) ? INT64_MIN : a / b; }
int32_t Remainder32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int64_t Remainder64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

Outcome Divide(const Operand& l, const Operand& r, Result& out)
{
    const int cls = NumberClass(l, r);
    if (cls < 0) return Outcome::Combination;
    if (cls == eVMT_Double) {
        out = DoubleResult(AsDouble(l) / AsDouble(r));
        return Outcome::Done;
    }
    if (r.n == 0) return Outcome::ZeroDivisor;
    if (cls == eVMT_Int)
        out = IntegerResult(eVMT_Int, Quotient32(static_cast<int32_t>(l.n), static_cast<int32_t>(r.n)));
    else
        out = IntegerResult(eVMT_Long, Quotient64(l.n, r.n));
    return Outcome::Done;
}

// Integer division (the truncated quotient).
Outcome IntegerDivide(const Operand& l, const Operand& r, Result& out)
{
    const int cls = NumberClass(l, r);
    if (cls < 0) return Outcome::Combination;
    if (l.eff == eVME_Int && r.eff == eVME_Double) {
        // An int by a double divides as 32-bit integers, giving a double.
        const int32_t divisor = TruncToInt32(r.d);
        if (divisor == 0) return Outcome::ZeroDivisor;
        out = DoubleResult(Quotient32(static_cast<int32_t>(l.n), divisor));
        return Outcome::Done;
    }
    const int64_t divisor = AsLong(r);
    if (divisor == 0) return Outcome::ZeroDivisor;
    if (cls == eVMT_Int) {
        out = IntegerResult(eVMT_Int, Quotient32(static_cast<int32_t>(l.n), static_cast<int32_t>(divisor)));
        return Outcome::Done;
    }
    const int64_t q = Quotient64(AsLong(l), divisor);
    // A double by a long gives a long; every other pair with a double a double.
    if (cls == eVMT_Double && !(l.eff == eVME_Double && r.eff == eVME_Long))
        out = DoubleResult(static_cast<double>(q));
    else
        out = IntegerResult(eVMT_Long, q);
    return Outcome::Done;
}

// The remainder.
Outcome Remainder(const Operand& l, const Operand& r, Result& out)
{
    const int cls = NumberClass(l, r);
    if (cls < 0) return Outcome::Combination;
    if (cls == eVMT_Double) {
        if (r.eff == eVME_Double ? std::fabs(r.d) < 1e-10 : r.n == 0) return Outcome::ZeroDivisor;
        out = DoubleResult(std::fmod(AsDouble(l), AsDouble(r)));
        return Outcome::Done;
    }
    if (r.n == 0) return Outcome::ZeroDivisor;
    if (cls == eVMT_Int)
        out = IntegerResult(eVMT_Int, Remainder32(static_cast<int32_t>(l.n), static_cast<int32_t>(r.n)));
    else
        out = IntegerResult(eVMT_Long, Remainder64(l.n, r.n));
    return Outcome::Done;
}

int64_t Bitwise(Op op, int64_t a, int64_t b)
{
    const uint64_t x = static_cast<uint64_t>(a);
    const uint64_t y = static_cast<uint64_t>(b);
    return static_cast<int64_t>(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
}

Outcome Logic(Op op, const Operand& l, const Operand& r, Result& out)
{
    const bool leftBool = l.eff == eVME_Bool;
    const bool rightBool = r.eff == eVME_Bool;
    if (leftBool && rightBool) {
        const bool a = l.n != 0;
        const bool b = r.n != 0;
        out = IntegerResult(eVMT_Bool, op == Op::And ? (a && b) : op == Op::Or ? (a || b) : (a != b));
        return Outcome::Done;
    }
    // And and or also take a raw bool beside a double, as the integer 0 or 1.
    if (op != Op::Xor && ((leftBool && r.eff == eVME_Double) || (rightBool && l.eff == eVME_Double))) {
        const int64_t a = leftBool ? (l.n != 0 ? 1 : 0) : AsLong(l);
        const int64_t b = rightBool ? (r.n != 0 ? 1 : 0) : AsLong(r);
        out = DoubleResult(static_cast<double>(Bitwise(op, a, b)));
        return Outcome::Done;
    }
    const int cls = NumberClass(l, r);
    if (cls < 0) return Outcome::Combination;
    const int64_t bits = Bitwise(op, AsLong(l), AsLong(r));
    if (cls == eVMT_Double)
        out = DoubleResult(static_cast<double>(bits));
    else
        out = IntegerResult(cls, cls == eVMT_Int ? static_cast<int32_t>(bits) : bits);
    return Outcome::Done;
}

int64_t Shift64(int64_t value, int64_t count, bool left, bool clearTop)
{
    const unsigned c = static_cast<unsigned>(count & 63);
    uint64_t bits = left ? static_cast<uint64_t>(value) << c : static_cast<uint64_t>(value >> c);
    if (clearTop) bits &= ~(uint64_t{1} << 63);
    return static_cast<int64_t>(bits);
}

int32_t Shift32(int32_t value, int64_t count, bool left, bool clearTop)
{
    const unsigned c = static_cast<unsigned>(count & 31);
    uint32_t bits = left ? static_cast<uint32_t>(value) << c : static_cast<uint32_t>(value >> c);
    if (clearTop) bits &= ~(uint32_t{1} << 31);
    return static_cast<int32_t>(bits);
}

// Shifts: the left value by the right count. A double count is truncated,
// an integer count gives its low byte; the count is then masked to the
// width of the shift. Bit 15 of a right shift's word clears the result's
// top bit afterwards.
Outcome Shift(Op op, uint32_t word, const Operand& l, const Operand& r, Result& out)
{
    if (!IsNumber(l.eff) || !IsNumber(r.eff)) return Outcome::Combination;
    const bool left = op == Op::Shl;
    const bool clearTop = !left && (word & 0x8000u) != 0;
    const int64_t count = r.eff == eVME_Double ? TruncToInt64(r.d) : (r.n & 0xFF);
    switch (l.eff) {
        case eVME_Double:
            out = DoubleResult(static_cast<double>(Shift64(TruncToInt64(l.d), count, left, clearTop)));
            break;
        case eVME_Int:
            if (r.eff == eVME_Long)
                out = IntegerResult(eVMT_Long, Shift64(l.n, count, left, clearTop));
            else if (r.eff == eVME_Double)
                out = DoubleResult(Shift32(static_cast<int32_t>(l.n), count, left, clearTop));
            else
                out = IntegerResult(eVMT_Int, Shift32(static_cast<int32_t>(l.n), count, left, clearTop));
            break;
        default: {
            const int64_t bits = Shift64(l.n, count, left, clearTop);
            if (r.eff == eVME_Double)
                out = DoubleResult(static_cast<double>(bits));
            else
                out = IntegerResult(eVMT_Long, bits);
            break;
        }
    }
    return Outcome::Done;
}

Outcome Compute(Op op, uint32_t word, const Operand& l, const Operand& r, Result& out)
{
    switch (op) {
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
            return AddSubMul(op, l, r, out);
        case Op::Div:
            return Divide(l, r, out);
        case Op::Rem:
            return IntegerDivide(l, r, out);
        case Op::Mod:
            return Remainder(l, r, out);
        case Op::And:
        case Op::Or:
        case Op::Xor:
            return Logic(op, l, r, out);
        default:
            return Shift(op, word, l, r, out);
    }
}

uint8_t* StandardBinary(Op op, uint32_t word, uint8_t* sp, VMExec* frame)
{
    const int rightType = VMFirstType(word);
    const int leftType = VMSecondType(word);
    const int rightSize = ParamSizeOnStack(rightType);
    const int leftSize = ParamSizeOnStack(leftType);
    const Operand right = ReadOperand(rightType, sp);
    const Operand left = ReadOperand(leftType, sp + rightSize);
    const int resultSize = ResultSlotSize(rightType, leftType);

    Result result;
    bool done = false;
    if (Accepted(op, right, true, frame) && Accepted(op, left, false, frame)) {
        const Outcome outcome = Compute(op, word, left, right, result);
        const OpTexts& t = TextsOf(op);
        if (outcome == Outcome::Combination)
            VMError(frame, "%s", t.combination);
        else if (outcome == Outcome::ZeroDivisor)
            VMError(frame, "%s", t.zeroDivisor);
        else if (outcome == Outcome::TooLong)
            VMError(frame, "%s :: Execution Error - string result too long", t.name);
        done = outcome == Outcome::Done;
    }
    // The operands' references go before the result is written: its slot
    // overlaps theirs.
    if (!result.tookOperands) {
        VMReleaseSlot(rightType, sp);
        VMReleaseSlot(leftType, sp + rightSize);
    }
    uint8_t* resultAt = sp + rightSize + leftSize - resultSize;
    if (done)
        WriteResult(resultAt, resultSize, result);
    else
        MarkFailedResult(resultAt, resultSize);
    return resultAt;
}

// ---------------------------------------------------------------------------
// Object-runtime modes.

// The texts of an operator's object-runtime mode.
struct ObjectTexts {
    const char* notFoundLeft;
    const char* notFoundRight;
    const char* convertLeft;
    const char* convertRight;
};

bool IsUnset(const RValue& v) { return KIND_RValue(&v) == VALUE_UNSET; }

// ToNumber; false when an exception is on its way (thrown here when the
// conversion failed).
bool ToNumberOrThrow(RValue& in, double& out, const char* failure)
{
    RValue number = MakeUnsetValue();
    int status = F_JS_ToNumber(number, in);
    if (status == 0 && KIND_RValue(&number) != VALUE_REAL) status = 1;
    out = number.val;
    FREE_RValue(&number);
    if (status == 1) JSThrowTypeError(failure);
    return status == 0;
}

// ToInt32 (or ToUint32) as its 32 bits.
bool ToInt32OrThrow(RValue& in, uint32_t& out, bool asUnsigned, const char* failure)
{
    RValue number = MakeUnsetValue();
    int status = asUnsigned ? F_JS_ToUint32(number, in) : F_JS_ToInt32(number, in);
    if (status == 0 && KIND_RValue(&number) != VALUE_REAL) status = 1;
    if (status == 0)
        out = asUnsigned ? static_cast<uint32_t>(number.val)
                         : static_cast<uint32_t>(static_cast<int32_t>(number.val));
    FREE_RValue(&number);
    if (status == 1) JSThrowTypeError(failure);
    return status == 0;
}

bool ToPrimitiveOrThrow(RValue& in, RValue& out, const char* failure)
{
    constexpr int kNoHint = -1;
    // Kinds that are neither primitive nor object (arrays, pointers) have
    // no primitive: the conversion fails.
    const int status =
        F_JS_IsPrimitive(in) || KIND_RValue(&in) == VALUE_OBJECT ? F_JS_ToPrimitive(out, in, kNoHint) : 1;
    if (status == 1) JSThrowTypeError(failure);
    return status == 0;
}

RValue NumberValue(double d)
{
    return MakeRealValue(d);
}

// The object-runtime form of the two-operand operators: both operands as
// values, a whole value as the result (undefined when an exception leaves
// the operator).
uint8_t* ObjectBinary(Op op, int mode, uint32_t word, uint8_t* sp)
{
    const int rightType = VMFirstType(word);
    const int leftType = VMSecondType(word);
    const int rightSize = ParamSizeOnStack(rightType);
    const int leftSize = ParamSizeOnStack(leftType);
    RValue right = MakeUnsetValue();
    RValue left = MakeUnsetValue();
    boxType(right, static_cast<eVM_Type>(rightType), sp);
    boxType(left, static_cast<eVM_Type>(leftType), sp + rightSize);

    ObjectTexts t{};
    switch (op) {
        case Op::Add:
            t = mode == 2 ? ObjectTexts{"could not find variable before '+'", "could not find variable after '+'",
                                        "Could not convert left-hand-side of add operator to a number # 2",
                                        "Could not convert right-hand-side of add operator to a number # 2"}
                          : ObjectTexts{"could not find variable before '+' operator",
                                        "could not find variable after '+' operator",
                                        "Could not convert left-hand-side of add operator to a number",
                                        "Could not convert right-hand-side of add operator to a number"};
            break;
        case Op::Sub:
            t = {"could not find variable before '-'", "could not find variable after '-'",
                 "Could not convert left-hand-side of subtraction operator to a number",
                 "Could not convert right-hand-side of subtraction operator to a number"};
            break;
        case Op::Mul:
            t = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                 "Could not convert left-hand-side of '*' operator to a number",
                 "Could not convert right-hand-side of '*' operator to a number"};
            break;
        case Op::Div:
            t = {"could not find lhs variable on div", "could not find lhs variable on div",
                 "Could not convert left-hand-side of '*' operator to a number",
                 "Could not convert right-hand-side of '*' operator to a number"};
            break;
        case Op::Mod:
            t = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                 "Could not convert left-hand-side of '%' operator to a number",
                 "Could not convert right-hand-side of '%' operator to a number"};
            break;
        case Op::And:
            t = {"could not find variable before '&'", "could not find variable after '&'",
                 "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
            break;
        case Op::Or:
            t = {"could not find variable before '|'", "could not find variable after '|'",
                 "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
            break;
        case Op::Xor:
            t = {"could not find variable before '^'", "could not find variable after '^'",
                 "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
            break;
        case Op::Shl:
            t = {"could not find variable before '<<'", "could not find variable after '<<'",
                 "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
            break;
        default:
            t = (word & 0x8000u) != 0
                    ? ObjectTexts{"could not find variable before '>>'", "could not find variable after '>>'",
                                  "DoOr - could not convert lhs expr to a number #1",
                                  "DoOr - could not convert rhs expr to a number #1"}
                    : ObjectTexts{"could not find variable before '>>'", "could not find variable after '>>'",
                                  "DoOr - could not convert lhs expr to a number #2",
                                  "DoOr - could not convert rhs expr to a number #2"};
            break;
    }

    RValue result;
    SET_Undefined(&result);
    if (IsUnset(left)) {
        JSThrowReferenceError(t.notFoundLeft);
    } else if (IsUnset(right)) {
        JSThrowReferenceError(t.notFoundRight);
    } else if (op == Op::Add && mode == 1) {
        RValue pl = MakeUnsetValue();
        RValue pr = MakeUnsetValue();
        if (ToPrimitiveOrThrow(left, pl, "Could not convert left-hand-side of add operator to a primitive") &&
            ToPrimitiveOrThrow(right, pr, "Could not convert right-hand-side of add operator to a primitive")) {
            if (KIND_RValue(&pl) == VALUE_STRING || KIND_RValue(&pr) == VALUE_STRING) {
                RValue sl = MakeUnsetValue();
                RValue sr = MakeUnsetValue();
                if (F_JS_ToString(sl, &pl) == 0 && F_JS_ToString(sr, &pr) == 0 && KIND_RValue(&sl) == VALUE_STRING &&
                    KIND_RValue(&sr) == VALUE_STRING) {
                    result.pRefString = Concatenate(sl.pRefString, sr.pRefString);
                    result.kind = VALUE_STRING;
                }
                FREE_RValue(&sl);
                FREE_RValue(&sr);
            } else {
                double a = 0.0;
                double b = 0.0;
                if (ToNumberOrThrow(pl, a, t.convertLeft) && ToNumberOrThrow(pr, b, t.convertRight))
                    result = NumberValue(a + b);
            }
        }
        FREE_RValue(&pl);
        FREE_RValue(&pr);
    } else if (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div || op == Op::Mod) {
        double a = 0.0;
        double b = 0.0;
        if (ToNumberOrThrow(left, a, t.convertLeft) && ToNumberOrThrow(right, b, t.convertRight)) {
            switch (op) {
                case Op::Add:
                    result = NumberValue(a + b);
                    break;
                case Op::Sub:
                    result = NumberValue(a - b);
                    break;
                case Op::Mul:
                    result = NumberValue(a * b);
                    break;
                case Op::Div:
                    result = NumberValue(a / b);
                    break;
                default:
                    result = NumberValue(std::fmod(a, b));
                    break;
            }
        }
    } else {
        const bool shift = op == Op::Shl || op == Op::Shr;
        const bool unsignedLeft = op == Op::Shr && (word & 0x8000u) != 0;
        uint32_t a = 0;
        uint32_t b = 0;
        if (ToInt32OrThrow(left, a, unsignedLeft, t.convertLeft) && ToInt32OrThrow(right, b, shift, t.convertRight)) {
            double value = 0.0;
            switch (op) {
                case Op::And:
                    value = static_cast<int32_t>(a & b);
                    break;
                case Op::Or:
                    value = static_cast<int32_t>(a | b);
                    break;
                case Op::Xor:
                    value = static_cast<int32_t>(a ^ b);
                    break;
                case Op::Shl:
                    value = static_cast<int32_t>(a << (b & 31));
                    break;
                default:
                    value = unsignedLeft ? static_cast<double>(a >> (b & 31))
                                         : static_cast<double>(static_cast<int32_t>(a) >> (b & 31));
                    break;
            }
            result = NumberValue(value);
        }
    }
    FREE_RValue(&left);
    FREE_RValue(&right);
    uint8_t* resultAt = sp + rightSize + leftSize - 16;
    VMWrite(resultAt, result);
    return resultAt;
}

uint8_t* Binary(Op op, uint32_t word, uint8_t* sp, VMExec* frame)
{
    const int mode = VMModeBits(word);
    bool objectMode = false;
    switch (op) {
        case Op::Add:
            objectMode = mode == 1 || mode == 2;
            break;
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
            objectMode = mode == 1;
            break;
        case Op::Rem:
            break;
        default:
            objectMode = mode != 0;
            break;
    }
    return objectMode ? ObjectBinary(op, mode, word, sp) : StandardBinary(op, word, sp, frame);
}

// The object-runtime form of negation and complement: the top value is
// replaced by a whole value (a 4-byte bool for the logical not).
uint8_t* ObjectUnary(bool negate, int mode, uint32_t word, uint8_t* sp)
{
    const int type = VMFirstType(word);
    const int size = ParamSizeOnStack(type);
    RValue value = MakeUnsetValue();
    boxType(value, static_cast<eVM_Type>(type), sp);
    RValue result;
    SET_Undefined(&result);
    bool logicalNot = false;
    bool truth = false;
    if (negate) {
        if (IsUnset(value)) {
            JSThrowReferenceError(mode == 1 ? "could not find lhs variable in unary-"
                                            : "could not find lhs variable in unary - #2");
        } else {
            double d = 0.0;
            if (ToNumberOrThrow(value, d, "Unary - could not convert expr to a number")) {
                if (mode == 1) {
                    d = -d;
                    // A NaN becomes the one NaN with every bit but the sign set.
                    if (std::isnan(d)) {
                        const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
                        std::memcpy(&d, &bits, sizeof d);
                    }
                }
                result = NumberValue(d);
            }
        }
    } else if (mode == 1) {
        logicalNot = true;
        if (IsUnset(value))
            JSThrowReferenceError("could not find lhs variable in logical not");
        else
            truth = !JS_ToBoolean(value);
    } else {
        uint32_t bits = 0;
        if (IsUnset(value))
            JSThrowReferenceError("could not find lhs variable in binary not");
        else if (ToInt32OrThrow(value, bits, false, "Unary ~ could not convert expr to a number"))
            result = NumberValue(static_cast<int32_t>(~bits));
    }
    FREE_RValue(&value);
    if (logicalNot) {
        uint8_t* at = sp + size - 4;
        VMWrite<int32_t>(at, truth ? 1 : 0);
        return at;
    }
    uint8_t* at = sp + size - 16;
    VMWrite(at, result);
    return at;
}

}  // namespace

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Mul, word, sp, frame); }
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Div, word, sp, frame); }
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Rem, word, sp, frame); }
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Mod, word, sp, frame); }
uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Add, word, sp, frame); }
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Sub, word, sp, frame); }
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::And, word, sp, frame); }
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Or, word, sp, frame); }
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Xor, word, sp, frame); }
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Shl, word, sp, frame); }
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame) { return Binary(Op::Shr, word, sp, frame); }

// Negation in place. Variables keep their kind (a bool stays a bool);
// types above string are left alone.
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int mode = VMModeBits(word);
    if (mode == 1 || mode == 2) return ObjectUnary(true, mode, word, sp);
    const int type = VMFirstType(word);
    switch (type) {
        case eVMT_Double:
            VMWrite(sp, -VMRead<double>(sp));
            break;
        case eVMT_Float: {
            uint32_t bits = VMRead<uint32_t>(sp);
            VMWrite(sp, bits ^ 0x80000000u);
            break;
        }
        case eVMT_Int:
        case eVMT_Bool:
            VMWrite(sp, static_cast<int32_t>(0u - VMRead<uint32_t>(sp)));
            break;
        case eVMT_Long:
            VMWrite(sp, static_cast<int64_t>(0u - VMRead<uint64_t>(sp)));
            break;
        case eVMT_String:
            Report(frame, "DoNeg", "::", kStringReason);
            break;
        case eVMT_Variable: {
            RValue v = VMRead<RValue>(sp);
            const int eff = VMEffectiveType(type, sp, VMEffectiveUse::Arithmetic);
            if (eff == eVME_Double)
                v.val = -v.val;
            else if (eff == eVME_Int)
                v.v32 = static_cast<int32_t>(0u - static_cast<uint32_t>(v.v32));
            else if (eff == eVME_Long)
                v.v64 = static_cast<int64_t>(0u - static_cast<uint64_t>(v.v64));
            else if (eff == eVME_String)
                Report(frame, "DoNeg", ":1:", kStringReason);
            else
                Report(frame, "DoNeg", ":1:", KindReason(eff));
            VMWrite(sp, v);
            break;
        }
        default:
            break;
    }
    return sp;
}

// Bitwise complement in place (logical not for a raw bool).
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int mode = VMModeBits(word);
    if (mode == 1 || mode == 2) return ObjectUnary(false, mode, word, sp);
    const int type = VMFirstType(word);
    switch (type) {
        case eVMT_Double:
            VMWrite(sp, static_cast<double>(~TruncToInt64(VMRead<double>(sp))));
            break;
        case eVMT_Float:
            VMWrite(sp, static_cast<float>(~TruncToInt32(VMRead<float>(sp))));
            break;
        case eVMT_Int:
            VMWrite(sp, ~VMRead<int32_t>(sp));
            break;
        case eVMT_Long:
            VMWrite(sp, ~VMRead<int64_t>(sp));
            break;
        case eVMT_Bool:
            VMWrite<int32_t>(sp, VMRead<int32_t>(sp) == 0 ? 1 : 0);
            break;
        case eVMT_String:
            VMError(frame, "%s", "DoNot :: Execution Engine - Cannot operate on string type");
            break;
        case eVMT_Variable: {
            RValue v = VMRead<RValue>(sp);
            const int eff = VMEffectiveType(type, sp, VMEffectiveUse::Arithmetic);
            if (eff == eVME_Double)
                v.val = static_cast<double>(~TruncToInt64(v.val));
            else if (eff == eVME_Int)
                v.v32 = ~v.v32;
            else if (eff == eVME_Long)
                v.v64 = ~v.v64;
            else if (eff == eVME_String)
                VMError(frame, "%s", "DoNot :: Execution Engine - Cannot operate on string type");
            else if (eff == eVME_IllegalArray)
                VMError(frame, "%s", "DoNot :: illegal array use");
            else
                VMError(frame, "%s", "DoNot :: Malformed variable");
            VMWrite(sp, v);
            break;
        }
        default:
            break;
    }
    return sp;
}
