// The comparison instruction: compares the two top values and replaces them
// with a 4-byte bool. Kinds 1 to 6 are the engine's own comparisons
// (numbers within the math epsilon); kinds 7 to 15 are the object runtime's
// relational, membership, equality and strict-equality comparisons.
#include <cmath>
#include <cstring>

#include "code/error.h"
#include "code/vm_handlers.h"
#include "object/comparison.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/value_ops.h"

namespace {

// The numeric order matters: DoSet sends kRelLess and above to ObjectCompare and the lower kinds
// to EngineCompare, so a new kind has to sit on the side whose operand handling it needs. A kind
// outside 1 to 15 matches no case and yields false.
enum : int {
    kLess = 1,
    kLessEqual = 2,
    kEqual = 3,
    kNotEqual = 4,
    kGreaterEqual = 5,
    kGreater = 6,
    kRelLess = 7,
    kRelGreater = 8,
    kRelLessEqual = 9,
    kRelGreaterEqual = 10,
    kIn = 11,
    kAbstractEqual = 12,
    kAbstractNotEqual = 13,
    kStrictEqual = 14,
    kStrictNotEqual = 15,
};

// One operand by its effective type: doubles in d; ints, longs, bools and
// references (arrays, pointers, objects) in n; strings in s.
struct Operand {
    // Tells which of the other fields holds the value; those not chosen stay zero or null. A
    // negative eff marks a malformed variable, which DoSet reports instead of comparing.
    int eff;
    double d;
    int64_t n;
    // Borrowed from the string in the stack slot, not copied, so it may be used only until DoSet
    // releases that slot.
    const char* s;
};

// Frees nothing; the slot still has to be released by the caller. A variable is read according to
// its run-time effective type, any other operand according to its static type.
Operand ReadOperand(int type, const uint8_t* at)
{
    Operand o{VMEffectiveType(type, at, VMEffectiveUse::Compare), 0.0, 0, nullptr};
    if (type == eVMT_Variable) {
        const RValue v = VMRead<RValue>(at);
        switch (o.eff) {
            case eVME_Double:
                o.d = v.val;
                break;
            case eVME_Int:
                // An int32, or an array, pointer or object by its address.
                o.n = KIND_RValue(&v) == VALUE_INT32 ? v.v32 : v.v64;
                break;
            case eVME_Long:
                o.n = v.v64;
                break;
            case eVME_String:
                // Null is kept distinct from empty text because EngineCompare treats them
                // differently against a bool: null counts as 0, an empty string as 1.
                o.s = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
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
        case eVMT_Int:
        case eVMT_Bool:
            o.n = VMRead<int32_t>(at);
            break;
        case eVMT_Long:
            o.n = VMRead<int64_t>(at);
            break;
        case eVMT_String: {
            const RefString* s = VMRead<RefString*>(at);
            o.s = s != nullptr ? s->get() : nullptr;
            break;
        }
        default:
            break;
    }
    return o;
}

// Longs are left out on purpose of the test, so a bool against a long is not ordered as integers
// and is simply unequal.
bool IntOrBool(int eff) { return eff == eVME_Int || eff == eVME_Bool; }

// The ordering of two exactly compared values as -1, 0 or 1.
template <class T>
int Order(T a, T b)
{
    // Comparing instead of subtracting keeps extreme 64-bit values from overflowing.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Turns an order into the answer for one kind: order -1 satisfies kLess, kLessEqual and kNotEqual,
// and order 0 satisfies kLessEqual, kEqual and kGreaterEqual.
bool ByOrder(int kind, int order)
{
    switch (kind) {
        case kLess:
            return order < 0;
        case kLessEqual:
            return order <= 0;
        case kEqual:
            return order == 0;
        case kNotEqual:
            return order != 0;
        case kGreaterEqual:
            return order >= 0;
        case kGreater:
            return order > 0;
        default:
            return false;
    }
}

// Texts: a null text equals a null or empty one; against a non-empty text
// the pair orders as if the left were the greater, whichever side is null.
int TextOrder(const char* left, const char* right)
{
    // Has to come before strcmp, which must not be given null. Null against "a" and "a" against
    // null both give 1, so swapping the operands does not flip the sign here.
    if (left == nullptr || right == nullptr) {
        const char* other = left == nullptr ? right : left;
        return other == nullptr || *other == '\0' ? 0 : 1;
    }
    // Only the sign of strcmp's result is defined, so it is reduced to -1, 0 or 1. The comparison
    // is by byte and case-sensitive.
    const int c = std::strcmp(left, right);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The first matching pair of effective types decides. DoSet calls this only after ruling out
// negative types.
bool EngineCompare(int kind, const Operand& l, const Operand& r)
{
    const bool lNum = l.eff == eVME_Double || l.eff == eVME_Int || l.eff == eVME_Long || l.eff == eVME_Bool;
    const bool rNum = r.eff == eVME_Double || r.eff == eVME_Int || r.eff == eVME_Long || r.eff == eVME_Bool;
    // One double is enough to bring any numeric pair here, bools included, so true equals 1.0. A
    // long beyond 2^53 may be rounded when converted.
    if ((l.eff == eVME_Double && rNum) || (r.eff == eVME_Double && lNum)) {
        const double a = l.eff == eVME_Double ? l.d : static_cast<double>(l.n);
        const double b = r.eff == eVME_Double ? r.d : static_cast<double>(r.n);
        const double d = a - b;
        const double e = g_ZVLMathEpsilon;
        // With an epsilon of 0.001, a difference of 0.0005 counts as equal: kEqual, kLessEqual and
        // kGreaterEqual hold, while kLess, kGreater and kNotEqual do not.
        switch (kind) {
            case kLess:
                return d < -e;
            case kLessEqual:
                return d <= e;
            case kEqual:
                return std::fabs(d) <= e;
            case kNotEqual:
                return std::fabs(d) > e;
            case kGreaterEqual:
                return d >= -e;
            case kGreater:
                return d > e;
            default:
                return false;
        }
    }
    if (IntOrBool(l.eff) && IntOrBool(r.eff)) return ByOrder(kind, Order(l.n, r.n));
    // Stays in 64-bit integers without the epsilon, so large longs that differ by one remain
    // distinct.
    if ((l.eff == eVME_Long && (r.eff == eVME_Int || r.eff == eVME_Long)) || (l.eff == eVME_Int && r.eff == eVME_Long))
        return ByOrder(kind, Order(l.n, r.n));
    if (l.eff == eVME_String && r.eff == eVME_String) return ByOrder(kind, TextOrder(l.s, r.s));
    // The text itself is not read; any non-null string counts as 1. So true equals "abc", and
    // false is less than it.
    if (l.eff == eVME_Bool && r.eff == eVME_String) return ByOrder(kind, Order<int64_t>(l.n, r.s != nullptr ? 1 : 0));
    if (l.eff == eVME_String && r.eff == eVME_Bool) return ByOrder(kind, Order<int64_t>(l.s != nullptr ? 1 : 0, r.n));
    if (l.eff == eVME_Undefined && r.eff == eVME_Undefined) return ByOrder(kind, 0);
    // The number 5 against the string "5" ends here: kNotEqual is true and the other five kinds
    // are false.
    return kind == kNotEqual;  // every other pair is unequal
}

// The object runtime's comparisons; false when an exception leaves it.
bool ObjectCompare(int kind, RValue& l, RValue& r)
{
    const char* before = "could not find variable before comparison";
    const char* after = "could not find variable after comparison";
    if (kind == kIn) {
        before = "could not find variable before 'in'";
        after = "could not find variable after 'in'";
    } else if (kind == kStrictEqual) {
        before = "could not find variable before '==='";
        after = "could not find variable after '==='";
    } else if (kind == kStrictNotEqual) {
        before = "could not find variable before '!=='";
        after = "could not find variable after '!=='";
    }
    // Both checks run before any conversion, and the left one comes first, so two unset operands
    // raise the error for the left.
    if (KIND_RValue(&l) == VALUE_UNSET) {
        JSThrowReferenceError(before);
        return false;
    }
    if (KIND_RValue(&r) == VALUE_UNSET) {
        JSThrowReferenceError(after);
        return false;
    }

    switch (kind) {
        case kRelLess:
        case kRelGreater:
        case kRelLessEqual:
        case kRelGreaterEqual: {
            // Less and greater-or-equal ask left < right, the other two
            // right < left; the "or equal" forms negate the answer.
            const bool leftFirst = kind == kRelLess || kind == kRelGreaterEqual;
            RValue answer = MakeUnsetValue();
            // The flag is true when the operands are passed in written order and false when
            // swapped, like LeftFirst in ECMAScript, which keeps the left operand's conversion
            // first either way.
            const int status = leftFirst ? JS_Global_abstractRelationalComparison(answer, l, r, true)
                                         : JS_Global_abstractRelationalComparison(answer, r, l, false);
            bool result = false;
            // For 3 <= 5 the question is 5 < 3; the answer is false, and negating it gives true.
            // An answer that is not a real means no ordering, and must not be negated, or the "or
            // equal" forms would come out true.
            if (status == 0 && KIND_RValue(&answer) == VALUE_REAL) {
                const bool less = answer.val != 0.0;
                result = (kind == kRelLess || kind == kRelGreater) ? less : !less;
            }
            FREE_RValue(&answer);
            return result;
        }
        case kIn: {
            // Tested before the left side is converted, so a bad right operand raises its error
            // without running that conversion.
            if (KIND_RValue(&r) != VALUE_OBJECT || r.pObj == nullptr) {
                JSThrowTypeError("right-hand side of in operator must be an object");
                return false;
            }
            RValue name = MakeUnsetValue();
            const int status = F_JS_ToString(name, &l);
            bool result = false;
            // Status 1, or success without a string, raises the TypeError here; any other nonzero
            // status just yields false.
            if (status == 1 || (status == 0 && KIND_RValue(&name) != VALUE_STRING))
                JSThrowTypeError("could not convert left-hand side of in operator to a string");
            else if (status == 0)
                result = JS_HasProperty(r.pObj, StringTextOrEmpty(name));
            FREE_RValue(&name);
            return result;
        }
        case kAbstractEqual:
        case kAbstractNotEqual: {
            RValue answer = MakeRealValue(0.0);
            const int status = JS_Global_abstractEqualityComparison(answer, l, r);
            // Returns before the negation, so a failed comparison is false for kAbstractNotEqual
            // too.
            if (status != 0) return false;
            const bool equal = answer.val != 0.0;
            return kind == kAbstractEqual ? equal : !equal;
        }
        case kStrictEqual:
            return JS_Global_abstractStrictEqualityComparison(l, r);
        case kStrictNotEqual:
            return !JS_Global_abstractStrictEqualityComparison(l, r);
        default:
            return false;
    }
}

}  // namespace

// The right operand lies at sp and the left one just above it, at sp plus the right's size. The
// returned pointer is the new stack top.
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int kind = VMModeBits(word);
    const int rightType = VMFirstType(word);
    const int leftType = VMSecondType(word);
    const int rightSize = ParamSizeOnStack(rightType);
    const int leftSize = ParamSizeOnStack(leftType);
    bool result = false;
    // Each path gives the operands back in its own way: this one frees the boxed values, the other
    // calls VMReleaseSlot on the slots.
    if (kind >= kRelLess) {
        RValue right = MakeUnsetValue();
        RValue left = MakeUnsetValue();
        boxType(right, static_cast<eVM_Type>(rightType), sp);
        boxType(left, static_cast<eVM_Type>(leftType), sp + rightSize);
        result = ObjectCompare(kind, left, right);
        FREE_RValue(&left);
        FREE_RValue(&right);
    } else {
        const Operand right = ReadOperand(rightType, sp);
        const Operand left = ReadOperand(leftType, sp + rightSize);
        // The right operand is checked first, and only one error is raised even if both are
        // malformed; result stays false.
        if (right.eff < 0)
            VMError(frame, "%s", "DoSet :1: Malformed variable");
        else if (left.eff < 0)
            VMError(frame, "%s", "DoSet :2: Malformed variable");
        else
            result = EngineCompare(kind, left, right);
        // Runs after the comparison, which may still read text held by the slots, and before the
        // result is written over part of the left slot.
        VMReleaseSlot(rightType, sp);
        VMReleaseSlot(leftType, sp + rightSize);
    }
    // The result takes the last four bytes of the space both operands used. With a right size of 8
    // and a left size of 4 it lands at sp + 8, so 12 bytes are popped and 4 pushed.
    uint8_t* at = sp + rightSize + leftSize - 4;
    VMWrite<int32_t>(at, result ? 1 : 0);
    return at;
}
