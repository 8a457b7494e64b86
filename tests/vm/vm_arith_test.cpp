// The operator instructions, called directly on a small stack: standard
// mode by operand types (raw and variables), the reports of rejected
// operands, integer wrap and the divisions that must not trap, shifts with
// any count, and the object-runtime modes with their thrown errors.
#include <climits>
#include <cmath>

#include "operand_stack.h"

namespace {

using namespace vm_test;

// An operand with no integer value of its own. The tables expect the operators that work on whole
// numbers to truncate it to the smallest int64, just as they do with 1e300.
const double kNaN = std::nan("");

// One row for RunBinary. The operands stand in push order, so the right one ends on top of the
// stack. Opcode, operand types and low bits together make the instruction word; the tag and the
// two texts say what must come back.
struct BinaryCase {
    int opcode;
    // Zero picks the standard mode. With 0x8000 a right shift fills with zeros, so an int -8
    // shifted by 1 gives 2147483644 instead of -4. Bits 0x100 and 0x200 pick object-runtime modes,
    // except for eVMI_REM, whose row with 0x100 expects the standard result.
    uint32_t low;  // mode bits, bit 15
    Operand left;
    Operand right;
    // Take() reads the slot by this tag, so it has to agree with the type the handler leaves: 'i'
    // for the sum of two ints, 'd' or 'l' for an int with a double or a long, 'v' once either side
    // is a variable.
    char tag;            // the result slot's type
    const char* result;  // checked when nothing is reported
    // Must not be null, because RunBinary looks at its first character to decide whether the
    // result text is compared.
    const char* report;  // "" when none
};

// Goes through the instruction table instead of naming the function, so a handler stored under the
// wrong opcode fails the rows too. The opcode is used as an index without a range check.
VMHandler HandlerOf(int opcode) { return g_instructions[opcode]; }

// Shared by the tests below. Each row builds its own OperandStack, so rows do not see each other's
// operands; only the collected reports and thrown errors reach beyond a row, and these are read
// after every call that may produce them.
class VMArith : public HandlerFixture {
protected:
    // Pushes both operands, runs the handler and then compares the slot and the reports. For a
    // rejected row the result text is ignored, and only a 'v' slot is still looked at, for its
    // kind.
    void RunBinary(const BinaryCase& c, int row)
    {
        OperandStack stack;
        stack.Push(c.left);
        stack.Push(c.right);
        // The type of the top operand comes first, so right precedes left. Swapping them would
        // describe another instruction: an int times a string repeats the string, while a string
        // times an int is reported as an execution error.
        stack.Run(HandlerOf(c.opcode), Word(c.opcode, c.right.type, c.left.type, c.low));
        // Taken for rejected rows as well, since the handler leaves a slot of the tagged type
        // after a report too.
        const std::string got = stack.Take(c.tag);
        // Kept in a local and read once per row. The comparison is for equality, so a text left
        // over from an earlier row would fail this one.
        const std::string reported = Reports();
        EXPECT_EQ(reported, c.report) << "row " << row;
        // An empty report means the operation must have succeeded, and only then does the row's
        // result text mean anything.
        if (*c.report == '\0')
            EXPECT_EQ(got, c.result) << "row " << row;
        else if (c.tag == 'v')
            EXPECT_EQ(got.substr(0, 6), "v real") << "row " << row;  // a failed whole-value slot is a number
    }
};

// Covers how the result type follows from the operands. Raw int with long gives a long, and a
// double makes the sum a double. Among variables, int32 plus a raw int stays int32 and int64 plus
// an int stays int64, but a real or a bool on one side gives a real. Strings join under add;
// multiply repeats the right string by the left number, so 0 gives an empty string.
TEST_F(VMArith, StandardResultsByOperandTypes)
{
    // Worked values: 65536 * 65536 is 2^32, whose low 32 bits are 0. Integer division truncates
    // both sides first, so 7 by 2.9 is 7 / 2 = 3. An int shift count is masked with 31: 33 becomes
    // 1, -1 becomes 31 and 65 becomes 1. The mask follows the left operand, so an int shifted by
    // the double 33 still gives 2, while a double or long pair can shift by 40. For NaN << 1e300
    // both truncate to the smallest int64, whose low six bits make the count 0.
    const BinaryCase cases[] = {
        // add, with wrap and concatenation
        {eVMI_ADD, 0, I(3), I(4), 'i', "i 7", ""},
        {eVMI_ADD, 0, I(INT32_MAX), I(1), 'i', "i -2147483648", ""},
        {eVMI_ADD, 0, D(1.5), I(2), 'd', "d 3.5", ""},
        {eVMI_ADD, 0, I(2), L(5), 'l', "l 7", ""},
        {eVMI_ADD, 0, L(INT64_MAX), L(1), 'l', "l -9223372036854775808", ""},
        {eVMI_ADD, 0, S("a"), S("b"), 's', "s ab", ""},
        {eVMI_ADD, 0, VStr("a"), S(nullptr), 'v', "v string a", ""},
        {eVMI_ADD, 0, VReal(1), VInt(2), 'v', "v real 3", ""},
        {eVMI_ADD, 0, VInt(2), I(3), 'v', "v int32 5", ""},
        {eVMI_ADD, 0, VBool(true), VLong(4), 'v', "v real 5", ""},
        {eVMI_ADD, 0, VLong(4), I(1), 'v', "v int64 5", ""},
        // subtract and multiply
        {eVMI_SUB, 0, I(INT32_MIN), I(1), 'i', "i 2147483647", ""},
        {eVMI_SUB, 0, D(0.5), L(2), 'd', "d -1.5", ""},
        {eVMI_MUL, 0, I(65536), I(65536), 'i', "i 0", ""},
        {eVMI_MUL, 0, D(2.5), L(2), 'd', "d 5", ""},
        {eVMI_MUL, 0, VInt(3), VStr("ab"), 'v', "v string ababab", ""},
        {eVMI_MUL, 0, VReal(0), VStr("ab"), 'v', "v string ", ""},
        {eVMI_MUL, 0, I(3), S("ab"), 's', "s ababab", ""},  // raw operands: a string slot
        // divide: 7/2, doubles unchecked, the quotient that would trap
        {eVMI_DIV, 0, I(7), I(2), 'i', "i 3", ""},
        {eVMI_DIV, 0, D(7), I(2), 'd', "d 3.5", ""},
        {eVMI_DIV, 0, D(1), D(0), 'd', "d inf", ""},
        {eVMI_DIV, 0, I(INT32_MIN), I(-1), 'i', "i -2147483648", ""},
        {eVMI_DIV, 0, L(INT64_MIN), I(-1), 'l', "l -9223372036854775808", ""},
        // integer division
        {eVMI_REM, 0, I(7), I(2), 'i', "i 3", ""},
        {eVMI_REM, 0, D(-7.5), D(2), 'd', "d -3", ""},
        {eVMI_REM, 0, I(7), D(2.9), 'd', "d 3", ""},
        {eVMI_REM, 0, D(7), L(2), 'l', "l 3", ""},
        {eVMI_REM, 0, L(7), I(2), 'l', "l 3", ""},
        {eVMI_REM, 0, I(INT32_MIN), I(-1), 'i', "i -2147483648", ""},
        {eVMI_REM, 0, L(INT64_MIN), L(-1), 'l', "l -9223372036854775808", ""},
        {eVMI_REM, 0, D(1e300), D(-1), 'd', "d -9.22337203685478e+18", ""},  // truncation is defined
        {eVMI_REM, 0, D(kNaN), D(-1), 'd', "d -9.22337203685478e+18", ""},
        {eVMI_REM, 0x100, I(7), I(2), 'i', "i 3", ""},  // no object-runtime mode
        // remainder
        {eVMI_MOD, 0, I(-7), I(3), 'i', "i -1", ""},
        {eVMI_MOD, 0, D(5), D(0.5), 'd', "d 0", ""},
        {eVMI_MOD, 0, D(5.5), I(2), 'd', "d 1.5", ""},
        {eVMI_MOD, 0, L(7), I(4), 'l', "l 3", ""},
        {eVMI_MOD, 0, I(INT32_MIN), I(-1), 'i', "i 0", ""},
        {eVMI_MOD, 0, L(INT64_MIN), L(-1), 'l', "l 0", ""},
        // and, or, xor
        {eVMI_AND, 0, I(12), I(10), 'i', "i 8", ""},
        {eVMI_OR, 0, L(12), I(3), 'l', "l 15", ""},
        {eVMI_XOR, 0, I(12), I(10), 'i', "i 6", ""},
        {eVMI_AND, 0, D(12.7), D(10.2), 'd', "d 8", ""},
        {eVMI_AND, 0, D(1e300), D(-1), 'd', "d -9.22337203685478e+18", ""},
        {eVMI_AND, 0, B(true), B(false), 'b', "b 0", ""},
        {eVMI_OR, 0, B(true), B(false), 'b', "b 1", ""},
        {eVMI_XOR, 0, B(true), B(true), 'b', "b 0", ""},
        {eVMI_AND, 0, B(true), D(3), 'd', "d 1", ""},
        {eVMI_OR, 0, VBool(true), I(2), 'v', "v real 3", ""},
        // shifts: counts masked to the width, left shifts of negatives
        {eVMI_SHL, 0, I(1), I(3), 'i', "i 8", ""},
        {eVMI_SHL, 0, I(1), I(33), 'i', "i 2", ""},
        {eVMI_SHL, 0, I(-1), I(31), 'i', "i -2147483648", ""},
        {eVMI_SHL, 0, I(1), I(-1), 'i', "i -2147483648", ""},
        {eVMI_SHL, 0, D(1), D(40), 'd', "d 1099511627776", ""},
        {eVMI_SHL, 0, I(1), D(33), 'd', "d 2", ""},
        {eVMI_SHL, 0, I(1), L(40), 'l', "l 1099511627776", ""},
        {eVMI_SHL, 0, L(-1), I(63), 'l', "l -9223372036854775808", ""},
        {eVMI_SHL, 0, L(1), D(2), 'd', "d 4", ""},
        {eVMI_SHL, 0, D(kNaN), D(1e300), 'd', "d -9.22337203685478e+18", ""},
        {eVMI_SHR, 0, I(-8), I(1), 'i', "i -4", ""},
        {eVMI_SHR, 0x8000, I(-8), I(1), 'i', "i 2147483644", ""},
        {eVMI_SHR, 0x8000, L(-8), I(1), 'l', "l 9223372036854775804", ""},
        {eVMI_SHR, 0, D(-8), D(1), 'd', "d -4", ""},
        {eVMI_SHR, 0x8000, D(-8), D(1), 'd', "d 9.22337203685478e+18", ""},
        {eVMI_SHR, 0, I(-8), I(65), 'i', "i -4", ""},
    };
    // Counts rows from 0 over the whole table, whatever the group: "row 5" in a failure is the one
    // joining "a" and "b".
    int row = 0;
    for (const BinaryCase& c : cases) RunBinary(c, row++);
}

// Compares each report in full, so the side markers and even the spacing before the colons belong
// to the expected text. A change to any message in the handlers has to be repeated here.
TEST_F(VMArith, StandardReportsWordForWord)
{
    const char* kStr = "Execution Engine - Cannot operate on string type";
    // These strings are named locals because the rows keep only their c_str() pointers; they have
    // to outlive the table and the loop below it.
    const std::string subStr = std::string("DoSub :: ") + kStr;
    // The markers cannot be shared between operators. A string on the right of a divide is ":1:"
    // as a variable but "::" as a raw operand, and a raw string on the left is "::" for and but
    // ":2:" for or.
    const std::string divRight = std::string("DoDiv :1: ") + kStr;
    const std::string divRaw = std::string("DoDiv :: ") + kStr;
    const std::string andRight = std::string("DoAnd :1: ") + kStr;
    const std::string andLeftRaw = std::string("DoAnd :: ") + kStr;
    const std::string orLeftRaw = std::string("DoOr :2: ") + kStr;
    const std::string xorRightRaw = std::string("DoXor :1: ") + kStr;
    const std::string shlRight = std::string("DoShl :: ") + kStr;
    const std::string shrLeft = std::string("DoShr :2: ") + kStr;
    // What counts as zero depends on the operator. Integer division looks at the truncated
    // divisor, so 0.5 and -0.9 are both zero. The double remainder rejects 1e-11 but accepts 0.5,
    // so it tests against a small tolerance. Divide reports an int zero, while two raw doubles
    // give infinity in the table above. The result texts are empty because RunBinary does not
    // compare them here.
    const BinaryCase cases[] = {
        // rejected variable kinds: right :1:, left :2:
        {eVMI_ADD, 0, VArray(), I(1), 'v', "", "DoAdd :2: illegal array use"},
        {eVMI_ADD, 0, I(1), VPtr(), 'v', "", "DoAdd :1: illegal pointer use"},
        {eVMI_SUB, 0, VUndef(), I(1), 'v', "", "DoSub :2: undefined value"},
        {eVMI_SUB, 0, I(1), VNull(), 'v', "", "DoSub :1: Malformed variable"},
        {eVMI_SUB, 0, I(1), VArray(), 'v', "", "DoSub :1: illegal array use"},
        {eVMI_MOD, 0, VUnset(), D(1), 'v', "", "DoMod :2: Malformed variable"},
        {eVMI_MUL, 0, I(1), VArray(), 'v', "", "DoMul :1: illegal array use"},
        {eVMI_MUL, 0, VArray(), I(1), 'v', "", "DoMul :2: Variable is malformed"},
        {eVMI_MUL, 0, I(1), VNull(), 'v', "", "DoMul :1: Variable is malformed"},
        {eVMI_MUL, 0, VPtr(), I(1), 'v', "", "DoMul :2: illegal pointer use"},
        {eVMI_SHL, 0, I(1), VArray(), 'v', "", "DoShl :: illegal array use"},
        {eVMI_SHL, 0, VArray(), I(1), 'v', "", "DoShl :2: illegal array use"},
        // rejected strings, markers per operator and side
        {eVMI_SUB, 0, S("a"), S("b"), 's', "", subStr.c_str()},
        {eVMI_SUB, 0, VStr("a"), I(1), 'v', "", subStr.c_str()},
        {eVMI_DIV, 0, I(1), VStr("a"), 'v', "", divRight.c_str()},
        {eVMI_DIV, 0, I(1), S("a"), 'd', "", divRaw.c_str()},
        {eVMI_DIV, 0, VStr("a"), I(1), 'v', "", divRaw.c_str()},
        {eVMI_AND, 0, I(1), VStr("a"), 'v', "", andRight.c_str()},
        {eVMI_AND, 0, S("a"), I(1), 'd', "", andLeftRaw.c_str()},
        {eVMI_OR, 0, S("a"), I(1), 'd', "", orLeftRaw.c_str()},
        {eVMI_XOR, 0, I(1), S("a"), 'd', "", xorRightRaw.c_str()},
        {eVMI_SHL, 0, I(1), S("a"), 'd', "", shlRight.c_str()},
        {eVMI_SHR, 0, VStr("a"), I(1), 'v', "", shrLeft.c_str()},
        // combinations without a rule
        {eVMI_ADD, 0, S("a"), D(1), 'd', "", "DoAdd :: Execution Error"},
        {eVMI_ADD, 0, B(true), B(true), 'b', "", "DoAdd :: Execution Error"},
        {eVMI_ADD, 0, F(1), D(1), 'd', "", "DoAdd :: Execution Error"},
        {eVMI_ADD, 0, VStr("a"), VReal(1), 'v', "", "DoAdd :: Execution Error"},
        {eVMI_SUB, 0, B(true), I(1), 'd', "", "DoSub:: Execution Error"},
        {eVMI_MUL, 0, S("ab"), I(3), 'd', "", "DoMul :: Execution Error"},
        {eVMI_XOR, 0, B(true), D(3), 'd', "", "DoXor :: Execution Error"},
        {eVMI_SHR, 0, B(true), I(1), 'd', "", "DoShr :: Execution Error"},
        // zero divisors: reported, never divided
        {eVMI_DIV, 0, I(1), I(0), 'i', "", "DoDiv :: Divide by zero"},
        {eVMI_DIV, 0, L(1), VInt(0), 'v', "", "DoDiv :: Divide by zero"},
        {eVMI_REM, 0, I(7), D(0.5), 'd', "", "DoRem :: Divide by zero"},
        {eVMI_REM, 0, D(7), D(-0.9), 'd', "", "DoRem :: Divide by zero"},
        {eVMI_REM, 0, I(5), I(0), 'i', "", "DoRem :: Divide by zero"},
        {eVMI_REM, 0, L(5), L(0), 'l', "", "DoRem :: Divide by zero"},
        {eVMI_MOD, 0, D(5), D(1e-11), 'd', "", "DoMod :: Divide by zero"},
        {eVMI_MOD, 0, D(5), I(0), 'd', "", "DoMod :: Divide by zero"},
        {eVMI_MOD, 0, I(5), I(0), 'i', "", "DoMod :: Divide by zero"},
        {eVMI_MOD, 0, L(5), I(0), 'l', "", "DoMod :: Divide by zero"},
    };
    // Starts again at 0, so a failing row number has to be read together with the test's name.
    int row = 0;
    for (const BinaryCase& c : cases) RunBinary(c, row++);
}

// Like BinaryCase with a single operand, but here the result is compared for rejected rows too,
// which is how the loop proves that a rejected operand was left alone.
struct UnaryCase {
    int opcode;
    uint32_t low;
    Operand value;
    // In the standard mode this is the operand's own type, since negate and complement write back
    // into the slot they read.
    char tag;
    const char* result;
    const char* report;
};

// Both operators keep the kind of their operand: a true bool negates to -1 and is still a bool.
// Complement works on the truncated integer, so 2.5f becomes ~2 = -3, and NaN, truncated to the
// smallest int64, becomes the largest. A bool is inverted logically instead, from 1 to 0.
TEST_F(VMArith, NegateAndComplementInPlace)
{
    const char* kStr = "Execution Engine - Cannot operate on string type";
    // Negate marks a variable operand with ":1:" and a raw one with "::", while complement uses
    // "::" for both, so one string serves its two rows.
    const std::string negRaw = std::string("DoNeg :: ") + kStr;
    const std::string negVar = std::string("DoNeg :1: ") + kStr;
    const std::string notStr = std::string("DoNot :: ") + kStr;
    const UnaryCase cases[] = {
        {eVMI_NEG, 0, D(2.5), 'd', "d -2.5", ""},
        {eVMI_NEG, 0, F(1.5f), 'f', "f -1.5", ""},
        {eVMI_NEG, 0, I(INT32_MIN), 'i', "i -2147483648", ""},
        {eVMI_NEG, 0, L(5), 'l', "l -5", ""},
        {eVMI_NEG, 0, B(true), 'b', "b -1", ""},
        {eVMI_NEG, 0, VReal(2), 'v', "v real -2", ""},
        {eVMI_NEG, 0, VBool(true), 'v', "v bool -1", ""},
        {eVMI_NEG, 0, VInt(3), 'v', "v int32 -3", ""},
        {eVMI_NEG, 0, VLong(INT64_MIN), 'v', "v int64 -9223372036854775808", ""},
        {eVMI_NEG, 0, S("a"), 's', "s a", negRaw.c_str()},
        {eVMI_NEG, 0, VStr("a"), 'v', "v string a", negVar.c_str()},
        {eVMI_NEG, 0, VArray(), 'v', "v array", "DoNeg :1: illegal array use"},
        {eVMI_NEG, 0, VUndef(), 'v', "v undefined", "DoNeg :1: undefined value"},
        {eVMI_NOT, 0, D(5), 'd', "d -6", ""},
        {eVMI_NOT, 0, D(kNaN), 'd', "d 9.22337203685478e+18", ""},
        {eVMI_NOT, 0, F(2.5f), 'f', "f -3", ""},
        {eVMI_NOT, 0, I(0), 'i', "i -1", ""},
        {eVMI_NOT, 0, L(0), 'l', "l -1", ""},
        {eVMI_NOT, 0, B(true), 'b', "b 0", ""},
        {eVMI_NOT, 0, VReal(5), 'v', "v real -6", ""},
        {eVMI_NOT, 0, VInt(5), 'v', "v int32 -6", ""},
        {eVMI_NOT, 0, S("a"), 's', "s a", notStr.c_str()},
        {eVMI_NOT, 0, VStr("a"), 'v', "v string a", notStr.c_str()},
        {eVMI_NOT, 0, VArray(), 'v', "v array", "DoNot :: illegal array use"},
        {eVMI_NOT, 0, VPtr(), 'v', "v kind 3", "DoNot :: Malformed variable"},
        {eVMI_NOT, 0, VUndef(), 'v', "v undefined", "DoNot :: Malformed variable"},
    };
    int row = 0;
    for (const UnaryCase& c : cases) {
        OperandStack stack;
        stack.Push(c.value);
        // Noted after the push. The handler must return this same pointer, because it neither pops
        // nor pushes.
        uint8_t* before = stack.Top();
        // There is only one operand, so the second type stays 0.
        EXPECT_EQ(stack.Run(HandlerOf(c.opcode), Word(c.opcode, c.value.type, 0, c.low)), before) << row;
        EXPECT_EQ(stack.Take(c.tag), c.result) << row;  // a rejected value stays as it was
        EXPECT_EQ(Reports(), c.report) << row;
        ++row;
    }
}

// Object-runtime modes: a whole value replaces the operands; failures are
// thrown as script errors.
TEST_F(VMArith, ObjectRuntimeModes)
{
    // Used by several rows of both tables, as the operand that cannot be turned into a number. An
    // array will not do for the bit operators, since it converts to 0 there without an error.
    const Operand bare = VShared(BareObject());
    // Needs no tag, because in these modes every binary operator leaves a whole value, even for
    // two raw ints.
    struct Case {
        int opcode;
        // For add the two bits differ: 0x200 converts both sides to numbers, so "2" + 3 is 5,
        // while 0x100 joins when a string is present, so "a" + 1 is "a1".
        uint32_t low;
        Operand left;
        Operand right;
        const char* result;
        // The class and message of the expected error, or "" for none. A row that throws expects
        // "v undefined" in the slot, so the stack stays balanced even then.
        const char* thrown;
    } const cases[] = {
        {eVMI_ADD, 0x200, VStr("2"), I(3), "v real 5", ""},
        {eVMI_ADD, 0x200, I(1), VUnset(), "v undefined", "ReferenceError: could not find variable after '+'"},
        {eVMI_ADD, 0x200, I(1), VArray(), "v undefined",
         "TypeError: Could not convert right-hand-side of add operator to a number # 2"},
        {eVMI_ADD, 0x100, VStr("a"), I(1), "v string a1", ""},
        {eVMI_ADD, 0x100, D(1), B(true), "v real 2", ""},
        {eVMI_ADD, 0x100, VUnset(), I(1), "v undefined", "ReferenceError: could not find variable before '+' operator"},
        {eVMI_ADD, 0x100, VArray(), I(1), "v undefined",
         "TypeError: Could not convert left-hand-side of add operator to a primitive"},
        {eVMI_SUB, 0x100, S("10"), I(4), "v real 6", ""},
        {eVMI_SUB, 0x100, VUndef(), I(1), "v real nan:7fffffffffffffff", ""},
        {eVMI_SUB, 0x100, I(1), VPtr(), "v undefined",
         "TypeError: Could not convert right-hand-side of subtraction operator to a number"},
        {eVMI_SUB, 0x100, VUnset(), I(1), "v undefined", "ReferenceError: could not find variable before '-'"},
        {eVMI_MUL, 0x100, VStr("3"), D(2), "v real 6", ""},
        {eVMI_MUL, 0x100, VUnset(), D(2), "v undefined", "ReferenceError: could not find lhs variable on multiply"},
        {eVMI_DIV, 0x100, I(7), I(2), "v real 3.5", ""},
        {eVMI_DIV, 0x100, I(1), I(0), "v real inf", ""},
        {eVMI_DIV, 0x100, I(1), VArray(), "v undefined",
         "TypeError: Could not convert right-hand-side of '*' operator to a number"},
        {eVMI_MOD, 0x100, D(5.5), I(2), "v real 1.5", ""},
        {eVMI_MOD, 0x100, VArray(), I(2), "v undefined",
         "TypeError: Could not convert left-hand-side of '%' operator to a number"},
        {eVMI_AND, 0x300, D(12.9), S("10"), "v real 8", ""},
        {eVMI_AND, 0x100, bare, I(1), "v undefined", "TypeError: DoAdd - could not convert lhs expr to a number"},
        {eVMI_AND, 0x100, VArray(), I(1), "v real 0", ""},  // the runtime's ToInt32 reads an array as 0
        {eVMI_OR, 0x100, I(-1), I(0), "v real -1", ""},
        {eVMI_OR, 0x100, I(1), VUnset(), "v undefined", "ReferenceError: could not find variable after '|'"},
        {eVMI_XOR, 0x100, D(4294967295.0), I(0), "v real -1", ""},
        {eVMI_XOR, 0x100, I(0), bare, "v undefined", "TypeError: DoXor - could not convert rhs expr to a number"},
        {eVMI_SHL, 0x100, I(1), I(33), "v real 2", ""},
        {eVMI_SHL, 0x100, I(1), I(31), "v real -2147483648", ""},
        {eVMI_SHL, 0x100, I(1), bare, "v undefined", "TypeError: DoOr - could not convert rhs expr to a number"},
        {eVMI_SHR, 0x100, I(-8), I(1), "v real -4", ""},
        {eVMI_SHR, 0x8100, I(-8), I(1), "v real 2147483644", ""},
        {eVMI_SHR, 0x8100, bare, I(1), "v undefined", "TypeError: DoOr - could not convert lhs expr to a number #1"},
        {eVMI_SHR, 0x100, bare, I(1), "v undefined", "TypeError: DoOr - could not convert lhs expr to a number #2"},
        {eVMI_SHR, 0x100, VUnset(), I(1), "v undefined", "ReferenceError: could not find variable before '>>'"},
    };
    int row = 0;
    // Results that are numbers come back as reals, even from ints. The bit operators first reduce
    // to 32 bits: 12.9 with "10" is 12 & 10 = 8, and 4294967295 becomes -1. Division by zero gives
    // infinity here and no report, which is why Reports() has to be empty for every row.
    for (const Case& c : cases) {
        OperandStack stack;
        stack.Push(c.left);
        stack.Push(c.right);
        stack.Run(HandlerOf(c.opcode), Word(c.opcode, c.right.type, c.left.type, c.low));
        EXPECT_EQ(stack.Take('v'), c.result) << row;
        EXPECT_EQ(Thrown(), c.thrown) << row;
        EXPECT_EQ(Reports(), "") << row;
        ++row;
    }

    // The tag returns in this table because logical not (0x100) leaves a raw bool, while the other
    // modes leave a whole value. For eVMI_NEG, 0x100 negates and 0x200 only converts to a number,
    // so "3" gives -3 and 3.
    const struct {
        int opcode;
        uint32_t low;
        Operand value;
        char tag;
        const char* result;
        const char* thrown;
    } unary[] = {
        {eVMI_NEG, 0x100, VStr("3"), 'v', "v real -3", ""},
        {eVMI_NEG, 0x200, VStr("3"), 'v', "v real 3", ""},
        {eVMI_NEG, 0x100, D(std::nan("")), 'v', "v real nan:7fffffffffffffff", ""},
        {eVMI_NEG, 0x100, VUnset(), 'v', "v undefined", "ReferenceError: could not find lhs variable in unary-"},
        {eVMI_NEG, 0x200, VUnset(), 'v', "v undefined", "ReferenceError: could not find lhs variable in unary - #2"},
        {eVMI_NEG, 0x100, VArray(), 'v', "v undefined", "TypeError: Unary - could not convert expr to a number"},
        {eVMI_NOT, 0x100, D(0), 'b', "b 1", ""},
        {eVMI_NOT, 0x100, VStr("x"), 'b', "b 0", ""},
        {eVMI_NOT, 0x100, VUnset(), 'b', "b 0", "ReferenceError: could not find lhs variable in logical not"},
        {eVMI_NOT, 0x200, I(5), 'v', "v real -6", ""},
        {eVMI_NOT, 0x200, VUnset(), 'v', "v undefined", "ReferenceError: could not find lhs variable in binary not"},
        {eVMI_NOT, 0x200, bare, 'v', "v undefined", "TypeError: Unary ~ could not convert expr to a number"},
    };
    // Reused from the binary table and set back, so the numbers in failures match positions in the
    // unary table.
    row = 0;
    for (const auto& c : unary) {
        OperandStack stack;
        stack.Push(c.value);
        stack.Run(HandlerOf(c.opcode), Word(c.opcode, c.value.type, 0, c.low));
        EXPECT_EQ(stack.Take(c.tag), c.result) << row;
        EXPECT_EQ(Thrown(), c.thrown) << row;
        ++row;
    }
}

// The result slot's size follows the instruction's own types, so the stack
// pointer lands where the next instruction expects its operand.
TEST_F(VMArith, ResultSlotSizes)
{
    const struct {
        Operand left;
        Operand right;
        // Bytes the result may occupy: 4 for two ints, 8 for a raw long, double or string, 16 for
        // a variable.
        int size;
    } cases[] = {
        {I(1), I(2), 4}, {I(1), D(2), 8}, {L(1), I(2), 8}, {D(1), D(2), 8}, {S("a"), S("b"), 8},
        {VInt(1), I(2), 16}, {I(1), VReal(2), 16}, {VStr("a"), VStr("b"), 16},
    };
    for (const auto& c : cases) {
        OperandStack stack;
        // Read while the stack is empty. The stack grows downwards, so base minus the returned
        // pointer is what remains in use. An int and a variable take 4 + 16 = 20 bytes, of which
        // 16 must be left after the add.
        uint8_t* base = stack.Top();
        stack.Push(c.left);
        stack.Push(c.right);
        const uint8_t* sp = stack.Run(DoAdd, Word(eVMI_ADD, c.right.type, c.left.type));
        EXPECT_EQ(base - sp, c.size);
        stack.Take(c.size == 16 ? 'v' : (c.left.type == eVMT_String ? 's' : 'd'));
    }
}

}  // namespace
