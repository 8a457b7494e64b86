// The comparison instruction, called directly on a small stack: the
// engine's comparisons (numbers within the math epsilon, strings, bools,
// undefined, references) and the object runtime's relational, membership
// and equality kinds with their thrown errors.
#include "operand_stack.h"
#include "value/value_ops.h"

namespace {

using namespace vm_test;

// Each check pushes two operands, runs one DoSet word and reads back the 32-bit answer left in
// their place. Compare does this for a single kind, and EngineKinds joins kinds 1 to 6 into a
// string, so one table row pins down all six answers for a pair. Errors are kept apart from the
// answer: Reports gives the engine's and Thrown the object runtime's. Where an error is expected
// it is read straight after its comparison, so that it can't be taken for the next one's.
class VMCompare : public HandlerFixture {
protected:
    // The six engine kinds (less, less-or-equal, equal, not-equal,
    // greater-or-equal, greater) as a string of 0s and 1s.
    std::string EngineKinds(const Operand& left, const Operand& right)
    {
        std::string out;
        // Position i answers kind i + 1, so "011010" for an equal pair means that less-or-equal,
        // equal and greater-or-equal hold.
        for (int kind = 1; kind <= 6; ++kind) out += Compare(kind, left, right);
        return out;
    }

    char Compare(int kind, const Operand& left, const Operand& right)
    {
        OperandStack stack;
        uint8_t* base = stack.Top();
        stack.Push(left);
        stack.Push(right);
        // The right operand was pushed last and lies on top, so its type goes first in the word
        // and the left one's second. With the types swapped, a 16-byte variable could be read as a
        // 4-byte int. The kind starts at bit 8 of the low part.
        const uint8_t* sp = stack.Run(DoSet, Word(eVMI_SET, right.type, left.type, static_cast<uint32_t>(kind) << 8));
        // Whatever the operand sizes, both slots must be gone and one 4-byte answer left, even
        // when the comparison reports or throws.
        EXPECT_EQ(base - sp, 4);
        const int32_t value = VMRead<int32_t>(sp);
        // Any value but 0 or 1 becomes '?', which no single-kind check expects, so a 2 fails
        // instead of passing as true.
        return value == 1 ? '1' : (value == 0 ? '0' : '?');
    }
};

TEST_F(VMCompare, EngineKindsOneToSix)
{
    RValue array = MakeUnsetValue();
    CreateArray(&array, 1, 1.0);
    RValue other = MakeUnsetValue();
    CreateArray(&other, 1, 1.0);
    // Rows can't be turned around freely: a true bool on the left equals a long 1 on the right,
    // but a long 1 on the left is unequal to a bool on the right. As doubles, INT64_MAX and
    // INT64_MAX - 1 would both round to 2^63 and look equal.
    const struct {
        Operand left;
        Operand right;
        const char* kinds;  // <, <=, ==, !=, >=, > (? not fixed)
    } cases[] = {
        {D(0.1 + 0.2), D(0.3), "011010"},  // within the epsilon
        {D(1), D(1 + 1e-9), "110100"},
        {D(2), I(1), "000111"},
        {VBool(true), L(1), "011010"},
        {B(true), D(1), "011010"},
        {I(-1), I(1), "110100"},
        {B(true), I(1), "011010"},
        {I(2), L(3), "110100"},
        {L(INT64_MAX), L(INT64_MAX - 1), "000111"},  // exact, not through doubles
        {VInt(5), VLong(5), "011010"},
        {S("abc"), S("abd"), "110100"},
        {VStr("b"), S("a"), "000111"},
        {S(nullptr), S(""), "011010"},  // a missing text equals an empty one
        {S(nullptr), S("a"), "000111"},  // and is the greater against any other
        {S("a"), S(nullptr), "000111"},
        {B(true), S("x"), "011010"},
        {S(nullptr), B(false), "011010"},
        {VUndef(), VUndef(), "011010"},
        {U(), VUndef(), "011010"},
        {I(1), S("1"), "000100"},  // unequal pairs: only not-equal holds
        {L(1), B(true), "000100"},
        {VUndef(), I(0), "000100"},
        {VShared(&array), VShared(&array), "011010"},  // arrays by reference
        {VShared(&array), VShared(&other), "??01??"},  // ordered by address
    };
    int row = 0;
    for (const auto& c : cases) {
        std::string got = EngineKinds(c.left, c.right);
        // Which of two distinct arrays has the lower address can differ between runs, so the
        // ordering answers are masked out. Equal and not-equal are still checked.
        for (size_t i = 0; i < got.size(); ++i)
            if (c.kinds[i] == '?') got[i] = '?';  // not fixed by the case
        EXPECT_EQ(got, c.kinds) << row;
        ++row;
    }
    EXPECT_EQ(Reports(), "");
    FREE_RValue(&array);
    FREE_RValue(&other);
}

TEST_F(VMCompare, EpsilonIsTheValueCores)
{
    const double saved = g_ZVLMathEpsilon;
    // The operands differ by 0.4, which is inside an epsilon of 0.5. The epsilon is a global, so
    // it must be put back or later tests would compare with 0.5 too.
    g_ZVLMathEpsilon = 0.5;
    EXPECT_EQ(EngineKinds(D(1), D(1.4)), "011010");
    g_ZVLMathEpsilon = saved;
    EXPECT_EQ(EngineKinds(D(1), D(1.4)), "110100");
}

TEST_F(VMCompare, MalformedVariablesReport)
{
    // The number in the report counts from the top of the stack: 1 is the right operand, 2 the
    // left. A malformed operand makes even not-equal (kind 4) answer 0.
    EXPECT_EQ(Compare(3, I(1), VNull()), '0');
    EXPECT_EQ(Reports(), "DoSet :1: Malformed variable");
    EXPECT_EQ(Compare(4, VUnset(), I(1)), '0');
    EXPECT_EQ(Reports(), "DoSet :2: Malformed variable");
}

TEST_F(VMCompare, ObjectRuntimeKinds)
{
    RValue& holder = *BareObject();
    holder.pObj->Add("x", 1.0, 0);
    RValue& otherHolder = *BareObject();
    // Kinds 7 to 10 are relational, 11 is membership, 12 and 13 are loose equality and its
    // negation, and 14 and 15 the strict pair. A thrown error leaves 0 for the negated kind 15 as
    // well.
    const struct {
        int kind;
        Operand left;
        Operand right;
        char result;
        const char* thrown;
    } cases[] = {
        {7, I(1), S("2"), '1', ""},
        {7, S("b"), S("a"), '0', ""},
        {8, I(3), D(2), '1', ""},
        {9, I(2), I(2), '1', ""},
        {10, I(1), I(2), '0', ""},
        {7, VUndef(), I(1), '0', ""},  // an undefined answer is false
        {9, VUndef(), I(1), '0', ""},
        {10, D(std::nan("")), I(1), '0', ""},
        {7, VUnset(), I(1), '0', "ReferenceError: could not find variable before comparison"},
        {10, I(1), VUnset(), '0', "ReferenceError: could not find variable after comparison"},
        {11, S("x"), VShared(&holder), '1', ""},
        {11, S("y"), VShared(&holder), '0', ""},
        {11, S("x"), I(1), '0', "TypeError: right-hand side of in operator must be an object"},
        {11, VUnset(), VShared(&holder), '0', "ReferenceError: could not find variable before 'in'"},
        {11, S("x"), VUnset(), '0', "ReferenceError: could not find variable after 'in'"},
        {12, I(1), S("1"), '1', ""},
        {12, VUndef(), VNull(), '1', ""},
        {13, I(1), S("1"), '0', ""},
        {12, VShared(&holder), VShared(&holder), '1', ""},
        {12, VShared(&holder), VShared(&otherHolder), '0', ""},
        {12, VUnset(), I(1), '0', "ReferenceError: could not find variable before comparison"},
        {14, I(1), S("1"), '0', ""},
        {14, I(1), D(1), '1', ""},
        {15, I(1), S("1"), '1', ""},
        {14, I(1), VUnset(), '0', "ReferenceError: could not find variable after '==='"},
        {15, VUnset(), I(1), '0', "ReferenceError: could not find variable before '!=='"},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Compare(c.kind, c.left, c.right), c.result) << row;
        // Reading the error in every row keeps a throwing row from spilling into the next, which
        // may expect an empty text.
        EXPECT_EQ(Thrown(), c.thrown) << row;
        ++row;
    }
    EXPECT_EQ(Reports(), "");
}

}  // namespace
