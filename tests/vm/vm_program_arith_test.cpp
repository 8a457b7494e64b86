// Operators, comparisons and conversions as short programs: each row is the
// program in the assembler's readable form ("/" between instructions) with
// the value it leaves, or the error report it makes. Variable operands are
// the run's arguments (push.v arg.0 is the left operand, arg.1 the right),
// so every kind of value a variable can hold is an operand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "operand_stack.h"
#include "vm_program.h"

namespace {

using vm_program::Arguments;
using vm_program::Lines;
using vm_program::Expect;
using vm_program::Outcome;

// An operand given as text: "real 7", "int32 7", "int64 7", "bool 1",
// "string ab", "undefined", "array", "ptr".
void AddOperand(Arguments& args, const std::string& spec)
{
    const size_t space = spec.find(' ');
    const std::string kind = spec.substr(0, space);
    const std::string text = space == std::string::npos ? "" : spec.substr(space + 1);
    if (kind == "real") {
        args.Real(std::strtod(text.c_str(), nullptr));
    } else if (kind == "int32") {
        args.Int32(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
    } else if (kind == "int64") {
        args.Int64(std::strtoll(text.c_str(), nullptr, 10));
    } else if (kind == "bool") {
        args.Bool(text == "1");
    } else if (kind == "string") {
        args.String(text.c_str());
    } else if (kind == "undefined") {
        args.Undefined();
    } else if (kind == "array") {
        args.Array();
    } else if (kind == "ptr") {
        static int target;
        args.Pointer(&target);
    } else {
        ADD_FAILURE() << "unknown operand " << spec;
    }
}

// Runs `left OP right` on two variables: push.v arg.0 / push.v arg.1 / op.
void ExpectBinary(const std::string& op, const std::string& left, const std::string& right,
                  const std::string& expected)
{
    Arguments args;
    AddOperand(args, left);
    AddOperand(args, right);
    const std::string program = "push.v arg.0 / push.v arg.1 / " + op;
    Expect(vm_program::Run(Lines(program), &args), expected, left + " " + op + " " + right);
}

// ---------------------------------------------------------------------------
// The numeric kinds: every operator over each pair of real, int32, int64 and
// bool variables (7 on the left, 2 on the right; a bool is true, 1). The
// result kind follows the pair: real when a real or bool takes part, int32
// for two int32s, int64 when an int64 meets an int32 or int64.

const char* const kNumericPairs[16][2] = {
    {"real 7", "real 2"},  {"real 7", "int32 2"},  {"real 7", "int64 2"},  {"real 7", "bool 1"},
    {"int32 7", "real 2"}, {"int32 7", "int32 2"}, {"int32 7", "int64 2"}, {"int32 7", "bool 1"},
    {"int64 7", "real 2"}, {"int64 7", "int32 2"}, {"int64 7", "int64 2"}, {"int64 7", "bool 1"},
    {"bool 1", "real 2"},  {"bool 1", "int32 2"},  {"bool 1", "int64 2"},  {"bool 1", "bool 1"},
};

struct NumericRow {
    const char* op;
    const char* results[16];  // in the order of kNumericPairs
};

TEST(VMProgramArith, OperatorsOverNumericVariableKinds)
{
    const NumericRow rows[] = {
        {"add.v.v",
         {"real 9", "real 9", "real 9", "real 8", "real 9", "int32 9", "int64 9", "real 8", "real 9", "int64 9",
          "int64 9", "real 8", "real 3", "real 3", "real 3", "real 2"}},
        {"sub.v.v",
         {"real 5", "real 5", "real 5", "real 6", "real 5", "int32 5", "int64 5", "real 6", "real 5", "int64 5",
          "int64 5", "real 6", "real -1", "real -1", "real -1", "real 0"}},
        {"mul.v.v",
         {"real 14", "real 14", "real 14", "real 7", "real 14", "int32 14", "int64 14", "real 7", "real 14",
          "int64 14", "int64 14", "real 7", "real 2", "real 2", "real 2", "real 1"}},
        {"div.v.v",
         {"real 3.5", "real 3.5", "real 3.5", "real 7", "real 3.5", "int32 3", "int64 3", "real 7", "real 3.5",
          "int64 3", "int64 3", "real 7", "real 0.5", "real 0.5", "real 0.5", "real 1"}},
        // Integer division: a real dividend over an int64 divisor gives an
        // int64; an int32 dividend over a real divisor a real.
        {"rem.v.v",
         {"real 3", "real 3", "int64 3", "real 7", "real 3", "int32 3", "int64 3", "real 7", "real 3", "int64 3",
          "int64 3", "real 7", "real 0", "real 0", "int64 0", "real 1"}},
        {"mod.v.v",
         {"real 1", "real 1", "real 1", "real 0", "real 1", "int32 1", "int64 1", "real 0", "real 1", "int64 1",
          "int64 1", "real 0", "real 1", "real 1", "real 1", "real 0"}},
        {"and.v.v",
         {"real 2", "real 2", "real 2", "real 1", "real 2", "int32 2", "int64 2", "real 1", "real 2", "int64 2",
          "int64 2", "real 1", "real 0", "real 0", "real 0", "real 1"}},
        {"or.v.v",
         {"real 7", "real 7", "real 7", "real 7", "real 7", "int32 7", "int64 7", "real 7", "real 7", "int64 7",
          "int64 7", "real 7", "real 3", "real 3", "real 3", "real 1"}},
        {"xor.v.v",
         {"real 5", "real 5", "real 5", "real 6", "real 5", "int32 5", "int64 5", "real 6", "real 5", "int64 5",
          "int64 5", "real 6", "real 3", "real 3", "real 3", "real 0"}},
        {"shl.v.v",
         {"real 28", "real 28", "real 28", "real 14", "real 28", "int32 28", "int64 28", "real 14", "real 28",
          "int64 28", "int64 28", "real 14", "real 4", "real 4", "real 4", "real 2"}},
        {"shr.v.v",
         {"real 1", "real 1", "real 1", "real 3", "real 1", "int32 1", "int64 1", "real 3", "real 1", "int64 1",
          "int64 1", "real 3", "real 0", "real 0", "real 0", "real 0"}},
        // The object runtime's rules: every operand is a number, and so is
        // the result (no integer division, no integer kinds).
        {"add.v.v mode 1",
         {"real 9", "real 9", "real 9", "real 8", "real 9", "real 9", "real 9", "real 8", "real 9", "real 9",
          "real 9", "real 8", "real 3", "real 3", "real 3", "real 2"}},
        {"add.v.v mode 2",
         {"real 9", "real 9", "real 9", "real 8", "real 9", "real 9", "real 9", "real 8", "real 9", "real 9",
          "real 9", "real 8", "real 3", "real 3", "real 3", "real 2"}},
        {"sub.v.v mode 1",
         {"real 5", "real 5", "real 5", "real 6", "real 5", "real 5", "real 5", "real 6", "real 5", "real 5",
          "real 5", "real 6", "real -1", "real -1", "real -1", "real 0"}},
        {"mul.v.v mode 1",
         {"real 14", "real 14", "real 14", "real 7", "real 14", "real 14", "real 14", "real 7", "real 14",
          "real 14", "real 14", "real 7", "real 2", "real 2", "real 2", "real 1"}},
        {"div.v.v mode 1",
         {"real 3.5", "real 3.5", "real 3.5", "real 7", "real 3.5", "real 3.5", "real 3.5", "real 7", "real 3.5",
          "real 3.5", "real 3.5", "real 7", "real 0.5", "real 0.5", "real 0.5", "real 1"}},
        {"mod.v.v mode 1",
         {"real 1", "real 1", "real 1", "real 0", "real 1", "real 1", "real 1", "real 0", "real 1", "real 1",
          "real 1", "real 0", "real 1", "real 1", "real 1", "real 0"}},
        {"and.v.v mode 1",
         {"real 2", "real 2", "real 2", "real 1", "real 2", "real 2", "real 2", "real 1", "real 2", "real 2",
          "real 2", "real 1", "real 0", "real 0", "real 0", "real 1"}},
        {"or.v.v mode 1",
         {"real 7", "real 7", "real 7", "real 7", "real 7", "real 7", "real 7", "real 7", "real 7", "real 7",
          "real 7", "real 7", "real 3", "real 3", "real 3", "real 1"}},
        {"xor.v.v mode 1",
         {"real 5", "real 5", "real 5", "real 6", "real 5", "real 5", "real 5", "real 6", "real 5", "real 5",
          "real 5", "real 6", "real 3", "real 3", "real 3", "real 0"}},
        {"shl.v.v mode 1",
         {"real 28", "real 28", "real 28", "real 14", "real 28", "real 28", "real 28", "real 14", "real 28",
          "real 28", "real 28", "real 14", "real 4", "real 4", "real 4", "real 2"}},
        {"shr.v.v mode 1",
         {"real 1", "real 1", "real 1", "real 3", "real 1", "real 1", "real 1", "real 3", "real 1", "real 1",
          "real 1", "real 3", "real 0", "real 0", "real 0", "real 0"}},
    };
    for (const NumericRow& row : rows) {
        for (int i = 0; i < 16; ++i) ExpectBinary(row.op, kNumericPairs[i][0], kNumericPairs[i][1], row.results[i]);
    }
}

// ---------------------------------------------------------------------------
// The other kinds: strings, undefined, arrays and pointers on either side of
// each operator, against a real. Each handler names the operand it rejects
// (:1: the right, :2: the left, :: the instruction) in its own way.

struct KindRow {
    const char* op;
    const char* right[4];  // real 7 OP string cd / undefined / array / ptr
    const char* left[4];   // string ab / undefined / array / ptr OP real 2
};

TEST(VMProgramArith, StringsUndefinedArraysAndPointersAsOperands)
{
    const KindRow rows[] = {
        {"add.v.v",
         {"!DoAdd :: Execution Error", "!DoAdd :1: undefined value", "!DoAdd :1: illegal array use",
          "!DoAdd :1: illegal pointer use"},
         {"!DoAdd :: Execution Error", "!DoAdd :2: undefined value", "!DoAdd :2: illegal array use",
          "!DoAdd :2: illegal pointer use"}},
        {"sub.v.v",
         {"!DoSub :: Execution Engine - Cannot operate on string type", "!DoSub :1: undefined value",
          "!DoSub :1: illegal array use", "!DoSub :1: illegal pointer use"},
         {"!DoSub :: Execution Engine - Cannot operate on string type", "!DoSub :2: undefined value",
          "!DoSub :2: illegal array use", "!DoSub :2: illegal pointer use"}},
        // A number times a string repeats the string; an array on the left
        // is reported as malformed.
        {"mul.v.v",
         {"string \"cdcdcdcdcdcdcd\"", "!DoMul :1: undefined value", "!DoMul :1: illegal array use",
          "!DoMul :1: illegal pointer use"},
         {"!DoMul :: Execution Error", "!DoMul :2: undefined value", "!DoMul :2: Variable is malformed",
          "!DoMul :2: illegal pointer use"}},
        {"div.v.v",
         {"!DoDiv :1: Execution Engine - Cannot operate on string type", "!DoDiv :1: undefined value",
          "!DoDiv :1: illegal array use", "!DoDiv :1: illegal pointer use"},
         {"!DoDiv :: Execution Engine - Cannot operate on string type", "!DoDiv :2: undefined value",
          "!DoDiv :2: illegal array use", "!DoDiv :2: illegal pointer use"}},
        {"rem.v.v",
         {"!DoRem :1: Execution Engine - Cannot operate on string type", "!DoRem :1: undefined value",
          "!DoRem :1: illegal array use", "!DoRem :1: illegal pointer use"},
         {"!DoRem :: Execution Engine - Cannot operate on string type", "!DoRem :2: undefined value",
          "!DoRem :2: illegal array use", "!DoRem :2: illegal pointer use"}},
        {"mod.v.v",
         {"!DoMod :1: Execution Engine - Cannot operate on string type", "!DoMod :1: undefined value",
          "!DoMod :1: illegal array use", "!DoMod :1: illegal pointer use"},
         {"!DoMod :: Execution Engine - Cannot operate on string type", "!DoMod :2: undefined value",
          "!DoMod :2: illegal array use", "!DoMod :2: illegal pointer use"}},
        {"and.v.v",
         {"!DoAnd :1: Execution Engine - Cannot operate on string type", "!DoAnd :1: undefined value",
          "!DoAnd :1: illegal array use", "!DoAnd :1: illegal pointer use"},
         {"!DoAnd :2: Execution Engine - Cannot operate on string type", "!DoAnd :2: undefined value",
          "!DoAnd :2: illegal array use", "!DoAnd :2: illegal pointer use"}},
        {"or.v.v",
         {"!DoOr :1: Execution Engine - Cannot operate on string type", "!DoOr :1: undefined value",
          "!DoOr :1: illegal array use", "!DoOr :1: illegal pointer use"},
         {"!DoOr :2: Execution Engine - Cannot operate on string type", "!DoOr :2: undefined value",
          "!DoOr :2: illegal array use", "!DoOr :2: illegal pointer use"}},
        {"xor.v.v",
         {"!DoXor :1: Execution Engine - Cannot operate on string type", "!DoXor :1: undefined value",
          "!DoXor :1: illegal array use", "!DoXor :1: illegal pointer use"},
         {"!DoXor :2: Execution Engine - Cannot operate on string type", "!DoXor :2: undefined value",
          "!DoXor :2: illegal array use", "!DoXor :2: illegal pointer use"}},
        // The left shift names every rejected count as the instruction's.
        {"shl.v.v",
         {"!DoShl :: Execution Engine - Cannot operate on string type", "!DoShl :: undefined value",
          "!DoShl :: illegal array use", "!DoShl :: illegal pointer use"},
         {"!DoShl :2: Execution Engine - Cannot operate on string type", "!DoShl :2: undefined value",
          "!DoShl :2: illegal array use", "!DoShl :2: illegal pointer use"}},
        {"shr.v.v",
         {"!DoShr :1: Execution Engine - Cannot operate on string type", "!DoShr :1: undefined value",
          "!DoShr :1: illegal array use", "!DoShr :1: illegal pointer use"},
         {"!DoShr :2: Execution Engine - Cannot operate on string type", "!DoShr :2: undefined value",
          "!DoShr :2: illegal array use", "!DoShr :2: illegal pointer use"}},
    };
    const char* const others[4] = {"undefined", "array", "ptr", ""};
    for (const KindRow& row : rows) {
        for (int i = 0; i < 4; ++i) {
            const std::string right = i == 0 ? "string cd" : others[i - 1];
            const std::string left = i == 0 ? "string ab" : others[i - 1];
            ExpectBinary(row.op, "real 7", right, row.right[i]);
            ExpectBinary(row.op, left, "real 2", row.left[i]);
        }
    }
}

// Strings through variables and the object runtime's conversions of mixed
// kinds: concatenation, repetition, numbers read from text.
TEST(VMProgramArith, StringOperandsAndObjectRuntimeConversions)
{
    const struct {
        const char* op;
        const char* left;
        const char* right;
        const char* expected;
    } rows[] = {
        {"add.v.v", "string ab", "string cd", "string \"abcd\""},
        {"mul.v.v", "real 3", "string ab", "string \"ababab\""},
        {"mul.v.v", "int32 3", "string ab", "string \"ababab\""},
        {"mul.v.v", "real 0", "string ab", "string \"\""},
        {"mul.v.v", "real -2", "string ab", "string \"\""},
        // A result longer than a string can hold is refused; an empty text
        // repeated any number of times is empty at once.
        {"mul.v.v", "real 2000000000", "string abcdefgh", "!DoMul :: Execution Error - string result too long"},
        {"mul.v.v", "int32 2000000000", "string ", "string \"\""},
        {"add.v.v mode 1", "real 7", "string cd", "string \"7cd\""},
        {"add.v.v mode 1", "string ab", "int32 2", "string \"ab2\""},
        {"add.v.v mode 1", "string ab", "string cd", "string \"abcd\""},
        {"add.v.v mode 1", "bool 1", "string cd", "string \"truecd\""},
        {"add.v.v mode 1", "bool 1", "real 2", "real 3"},
        {"add.v.v mode 2", "string 12", "string 3", "real 15"},
        {"sub.v.v mode 1", "string 12", "int64 3", "real 9"},
        {"mul.v.v mode 1", "string 1.5", "bool 1", "real 1.5"},
        {"div.v.v mode 1", "int32 1", "int32 4", "real 0.25"},
        {"mod.v.v mode 1", "real -7", "real 3", "real -1"},
        {"and.v.v mode 1", "string 12", "real 10", "real 8"},
        {"shl.v.v mode 1", "int32 1", "real 33", "real 2"},
        {"shr.v.v mode 1", "real -8", "int32 1", "real -4"},
    };
    for (const auto& row : rows) ExpectBinary(row.op, row.left, row.right, row.expected);
}

// Operators over raw stack slots of each type: the result slot has the type
// its operands decide (read back through a conversion to a variable), and
// integer results wrap.
TEST(VMProgramArith, OperatorsOverTypedSlots)
{
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        {"push.i 7 / push.i 2 / div.i.i / conv.i.v", "real 3"},
        {"push.d 7 / push.i 2 / div.i.d / conv.d.v", "real 3.5"},
        {"push.l 7 / push.i 2 / div.i.l / conv.l.v", "int64 3"},
        {"push.i 7 / push.d 2 / rem.d.i / conv.d.v", "real 3"},
        {"push.i -7 / push.i 2 / mod.i.i / conv.i.v", "real -1"},
        {"push.d 5 / push.d 0.5 / mod.d.d / conv.d.v", "real 0"},
        {"push.d 1 / push.d 0 / div.d.d / conv.d.v", "real inf"},
        {"push.i 2147483647 / push.i 1 / add.i.i / conv.i.v", "real -2147483648"},
        {"push.l 9223372036854775807 / push.l 1 / add.l.l / conv.l.v", "int64 -9223372036854775808"},
        {"push.i 65536 / push.i 65536 / mul.i.i / conv.i.v", "real 0"},
        {"push.i 1 / push.l 40 / shl.l.i / conv.l.v", "int64 1099511627776"},
        {"push.i -1 / push.l 40 / shl.l.i / conv.l.v", "int64 -1099511627776"},
        {"push.i 1 / push.i 33 / shl.i.i / conv.i.v", "real 2"},
        {"push.i -8 / push.i 1 / shr.i.i / conv.i.v", "real -4"},
        {"push.i -8 / push.i 1 / shr.i.i unsigned / conv.i.v", "real 2147483644"},
        {"push.l -8 / push.i 1 / shr.i.l unsigned / conv.l.v", "int64 9223372036854775804"},
        {"push.b true / push.b false / and.b.b / conv.b.v", "bool 0"},
        {"push.b true / push.b false / or.b.b / conv.b.v", "bool 1"},
        {"push.b true / push.b true / xor.b.b / conv.b.v", "bool 0"},
        {"push.d 6 / push.b true / and.b.d / conv.d.v", "real 0"},
        {"push.s \"a\" / push.s \"b\" / add.s.s / conv.s.v", "string \"ab\""},
        // Division and remainder of the smallest integer by -1 wrap, by 0
        // report; neither traps.
        {"push.i -2147483648 / push.i -1 / rem.i.i / conv.i.v", "real -2147483648"},
        {"push.i -2147483648 / push.i -1 / mod.i.i / conv.i.v", "real 0"},
        {"push.i -2147483648 / push.i -1 / div.i.i / conv.i.v", "real -2147483648"},
        {"push.l -9223372036854775808 / push.l -1 / rem.l.l / conv.l.v", "int64 -9223372036854775808"},
        {"push.l -9223372036854775808 / push.l -1 / mod.l.l / conv.l.v", "int64 0"},
        {"push.l -9223372036854775808 / push.i -1 / rem.i.l / conv.l.v", "int64 -9223372036854775808"},
        {"push.i 7 / push.i 0 / div.i.i", "!DoDiv :: Divide by zero"},
        {"push.l 7 / push.i 0 / div.i.l", "!DoDiv :: Divide by zero"},
        {"push.i 7 / push.i 0 / rem.i.i", "!DoRem :: Divide by zero"},
        {"push.i -2147483648 / push.l 0 / rem.l.i", "!DoRem :: Divide by zero"},
        {"push.i 7 / push.i 0 / mod.i.i", "!DoMod :: Divide by zero"},
        {"push.l 7 / push.l 0 / mod.l.l", "!DoMod :: Divide by zero"},
        {"push.d 7 / push.d 0.5 / rem.d.d", "!DoRem :: Divide by zero"},
        {"push.d 5 / push.d 1e-11 / mod.d.d", "!DoMod :: Divide by zero"},
        {"push.s \"a\" / push.i 1 / add.i.s", "!DoAdd :: Execution Error"},
        {"push.s \"a\" / push.d 1 / sub.d.s", "!DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.d 1 / push.s \"a\" / div.s.d", "!DoDiv :: Execution Engine - Cannot operate on string type"},
        {"push.d 1 / push.s \"a\" / xor.s.d", "!DoXor :1: Execution Engine - Cannot operate on string type"},
        // The object runtime's conversions box raw slots: a long is a number,
        // a bool converts to "true".
        {"push.l 7 / push.s \"x\" / add.s.l mode 1", "string \"7x\""},
        {"push.b true / push.s \"x\" / add.s.b mode 1", "string \"truex\""},
        {"push.l 5 / push.d 2 / sub.d.l mode 1", "real 3"},
        {"push.i 6 / push.i 3 / xor.i.i mode 1", "real 5"},
        {"push.i -8 / push.i 1 / shr.i.i mode 1 unsigned", "real 2147483644"},
    };
    for (const auto& row : rows) Expect(vm_program::Run(Lines(row.program)), row.expected, row.program);
}

// The one-operand operators, in place, over each kind of variable and over
// typed slots, in both modes.
TEST(VMProgramArith, NegateAndComplement)
{
    const struct {
        const char* op;
        const char* operand;
        const char* expected;
    } rows[] = {
        {"neg.v", "real 7", "real -7"},
        {"neg.v", "int32 7", "int32 -7"},
        {"neg.v", "int64 7", "int64 -7"},
        {"neg.v", "bool 1", "bool -1"},
        {"neg.v", "string ab", "!DoNeg :1: Execution Engine - Cannot operate on string type"},
        {"neg.v", "undefined", "!DoNeg :1: undefined value"},
        {"neg.v", "array", "!DoNeg :1: illegal array use"},
        {"neg.v", "ptr", "!DoNeg :1: illegal pointer use"},
        {"not.v", "real 7", "real -8"},
        {"not.v", "int32 7", "int32 -8"},
        {"not.v", "int64 7", "int64 -8"},
        {"not.v", "string ab", "!DoNot :: Execution Engine - Cannot operate on string type"},
        {"not.v", "array", "!DoNot :: illegal array use"},
        {"not.v", "undefined", "!DoNot :: Malformed variable"},
        {"not.v", "ptr", "!DoNot :: Malformed variable"},
        {"neg.v mode 1", "string 2.5", "real -2.5"},
        {"neg.v mode 1", "int32 7", "real -7"},
        {"neg.v mode 2", "string 2.5", "real 2.5"},
        {"not.v mode 2", "string 7", "real -8"},
        {"not.v mode 1 / conv.b.v", "real 7", "bool 0"},
        {"not.v mode 1 / conv.b.v", "string ", "bool 1"},
    };
    for (const auto& row : rows) {
        Arguments args;
        AddOperand(args, row.operand);
        const std::string program = std::string("push.v arg.0 / ") + row.op;
        Expect(vm_program::Run(Lines(program), &args), row.expected, std::string(row.op) + " " + row.operand);
    }

    const struct {
        const char* program;
        const char* expected;
    } typed[] = {
        {"push.d 7 / neg.d / conv.d.v", "real -7"},
        {"push.i 7 / neg.i / conv.i.v", "real -7"},
        {"push.i -2147483648 / neg.i / conv.i.v", "real -2147483648"},
        {"push.l 7 / neg.l / conv.l.v", "int64 -7"},
        {"push.f 2.5 / neg.f / conv.f.v", "real -2.5"},
        {"push.d 7.9 / not.d / conv.d.v", "real -8"},
        {"push.i 0 / not.i / conv.i.v", "real -1"},
        {"push.l 0 / not.l / conv.l.v", "int64 -1"},
        {"push.f 7.9 / not.f / conv.f.v", "real -8"},
        {"push.b true / not.b / conv.b.v", "bool 0"},
        {"push.b false / not.b / conv.b.v", "bool 1"},
    };
    for (const auto& row : typed) Expect(vm_program::Run(Lines(row.program)), row.expected, row.program);
}

// ---------------------------------------------------------------------------
// Comparisons: kinds 1-6 compare within the math epsilon, 7-15 by the object
// runtime's rules. Each row leaves the 4-byte bool, read as a variable.

TEST(VMProgramArith, ComparisonKinds)
{
    const struct {
        const char* left;
        const char* kind;
        const char* right;
        const char* expected;
    } rows[] = {
        {"real 1", "lt", "int32 2", "bool 1"},
        {"real 2", "lt", "int32 2", "bool 0"},
        {"real 2", "le", "int64 2", "bool 1"},
        {"real 2.00000000001", "eq", "real 2", "bool 1"},
        {"real 2.0001", "eq", "real 2", "bool 0"},
        {"real 2.0001", "ne", "real 2", "bool 1"},
        {"bool 1", "ge", "real 1", "bool 1"},
        {"int32 3", "gt", "real 2.5", "bool 1"},
        {"int32 3", "gt", "int64 4", "bool 0"},
        {"int64 -5", "lt", "int32 -4", "bool 1"},
        {"int64 4294967296", "gt", "int64 4294967295", "bool 1"},
        {"int32 1", "eq", "bool 1", "bool 1"},
        {"string ab", "lt", "string b", "bool 1"},
        {"string b", "gt", "string ab", "bool 1"},
        {"string ab", "eq", "string ab", "bool 1"},
        {"string ab", "ge", "string ac", "bool 0"},
        {"bool 1", "eq", "string x", "bool 0"},  // a bool variable compares as a number
        {"int32 1", "eq", "string 1", "bool 0"},
        {"int32 1", "ne", "string 1", "bool 1"},
        {"int32 1", "lt", "string 1", "bool 0"},
        {"undefined", "eq", "undefined", "bool 1"},
        {"undefined", "eq", "real 0", "bool 0"},
        {"undefined", "ne", "real 0", "bool 1"},
        {"array", "eq", "array", "bool 0"},  // two arrays
        {"real 1", "olt", "real 2", "bool 1"},
        {"string a", "olt", "string b", "bool 1"},
        {"int32 5", "ogt", "real 2", "bool 1"},
        {"real 2", "ole", "int64 2", "bool 1"},
        {"real 1", "oge", "real 2", "bool 0"},
        {"undefined", "olt", "real 1", "bool 0"},
        {"undefined", "oge", "real 1", "bool 0"},
        {"real 1", "oeq", "string 1", "bool 1"},
        {"real 1", "one", "string 1", "bool 0"},
        {"real 1", "seq", "string 1", "bool 0"},
        {"real 1", "sne", "string 1", "bool 1"},
        {"string ab", "seq", "string ab", "bool 1"},
        {"undefined", "oeq", "undefined", "bool 1"},
    };
    for (const auto& row : rows) ExpectBinary(std::string("cmp.v.v ") + row.kind + " / conv.b.v", row.left, row.right,
                                              row.expected);

    // One array against itself, and comparisons of typed slots.
    Arguments one;
    AddOperand(one, "array");
    Expect(vm_program::Run(Lines("push.v arg.0 / push.v arg.0 / cmp.v.v eq / conv.b.v"), &one), "bool 1",
           "an array against itself");
    const struct {
        const char* program;
        const char* expected;
    } typed[] = {
        {"push.d 0.1 / push.d 0.2 / add.d.d / push.d 0.3 / cmp.d.d eq / conv.b.v", "bool 1"},
        {"push.i 2 / push.l 3 / cmp.l.i lt / conv.b.v", "bool 1"},
        {"push.i -1 / push.i 0 / cmp.i.i 1 / conv.b.v", "bool 1"},
        {"push.s \"a\" / push.s \"b\" / cmp.s.s lt / conv.b.v", "bool 1"},
        {"push.s \"\" / push.s \"\" / cmp.s.s eq / conv.b.v", "bool 1"},
        {"push.b true / push.s \"x\" / cmp.s.b eq / conv.b.v", "bool 1"},
        {"push.i 1 / push.s \"1\" / cmp.s.i ne / conv.b.v", "bool 1"},
        {"push.i 3 / push.i 5 / cmp.i.i ogt / conv.b.v", "bool 0"},
        {"push.l 7 / push.d 7 / cmp.d.l 14 / conv.b.v", "bool 1"},
        {"push.s \"7\" / push.d 7 / cmp.d.s 15 / conv.b.v", "bool 1"},
    };
    for (const auto& row : typed) Expect(vm_program::Run(Lines(row.program)), row.expected, row.program);
}

// The object runtime's kinds over object values: membership by name, and
// equality by identity.
class VMProgramObjects : public vm_test::HandlerFixture {};

TEST_F(VMProgramObjects, MembershipAndIdentity)
{
    RValue& first = *BareObject();
    first.pObj->Add("x", 1.0, 0);
    RValue& second = *BareObject();
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        // arg.0 and arg.1 are two objects (the first has x), arg.2 "x", arg.3 "y".
        {"push.v arg.2 / push.v arg.0 / cmp.v.v in / conv.b.v", "bool 1"},
        {"push.v arg.3 / push.v arg.0 / cmp.v.v in / conv.b.v", "bool 0"},
        {"push.v arg.2 / push.v arg.1 / cmp.v.v in / conv.b.v", "bool 0"},
        {"push.v arg.0 / push.v arg.0 / cmp.v.v oeq / conv.b.v", "bool 1"},
        {"push.v arg.0 / push.v arg.1 / cmp.v.v seq / conv.b.v", "bool 0"},
        {"push.v arg.0 / push.v arg.1 / cmp.v.v sne / conv.b.v", "bool 1"},
        {"push.v arg.0 / push.v arg.0 / cmp.v.v eq / conv.b.v", "bool 1"},
        {"push.v arg.0 / push.v arg.1 / cmp.v.v ne / conv.b.v", "bool 1"},
    };
    for (const auto& row : rows) {
        Arguments args;
        args.Value(first).Value(second).String("x").String("y");
        Expect(vm_program::Run(Lines(row.program), &args), row.expected, row.program);
    }
}

// ---------------------------------------------------------------------------
// Conversions between every pair of slot types, from variables of each
// kind, and in the object runtime's modes.

TEST(VMProgramArith, Conversions)
{
    const struct {
        const char* program;
        const char* expected;
    } typed[] = {
        {"push.i 7 / conv.i.v", "real 7"},
        {"push.l 7 / conv.l.v", "int64 7"},
        {"push.b true / conv.b.v", "bool 1"},
        {"push.f 2.5 / conv.f.v", "real 2.5"},
        {"push.d 2.5 / conv.d.v", "real 2.5"},
        {"push.s \"ab\" / conv.s.v", "string \"ab\""},
        {"push.f 2.5 / conv.f.d / conv.d.v", "real 2"},
        {"push.b true / conv.b.d / conv.d.v", "real 1"},
        {"push.s \"12.5xyz\" / conv.s.d / conv.d.v", "real 12.5"},
        {"push.d 2.5 / conv.d.f / conv.f.v", "real 2.5"},
        {"push.s \"0.5\" / conv.s.f / conv.f.v", "real 0.5"},
        {"push.d 7.9 / conv.d.i / conv.i.v", "real 7"},
        {"push.d -7.9 / conv.d.i / conv.i.v", "real -7"},
        {"push.l 0x100000005 / conv.l.i / conv.i.v", "real 5"},
        {"push.s \"42abc\" / conv.s.i / conv.i.v", "real 42"},
        {"push.d -7.9 / conv.d.l / conv.l.v", "int64 -7"},
        {"push.i -1 / conv.i.l / conv.l.v", "int64 -1"},
        {"push.b true / conv.b.l / conv.l.v", "int64 1"},
        {"push.s \"-5\" / conv.s.l / conv.l.v", "int64 -5"},
        {"push.d 2.5 / conv.d.b / conv.b.v", "bool 1"},
        {"push.d 0.5 / conv.d.b / conv.b.v", "bool 0"},
        {"push.i 1 / conv.i.b / conv.b.v", "bool 1"},
        {"push.l -1 / conv.l.b / conv.b.v", "bool 0"},
        {"push.s \"true\" / conv.s.b / conv.b.v", "bool 1"},
        {"push.s \"TRUE\" / conv.s.b / conv.b.v", "bool 0"},
        {"push.d 2.5 / conv.d.s / conv.s.v", "string \"2.5\""},
        {"push.f 0.25 / conv.f.s / conv.s.v", "string \"0.25\""},
        {"push.i -7 / conv.i.s / conv.s.v", "string \"-7\""},
        {"push.l 0x100000000 / conv.l.s / conv.s.v", "string \"4294967296\""},
        {"push.b true / conv.b.s / conv.s.v", "string \"true\""},
        {"push.b false / conv.b.s / conv.s.v", "string \"false\""},
        {"push.i 1 / conv.i.e", "!DoConv :: Execution Error"},
    };
    for (const auto& row : typed) Expect(vm_program::Run(Lines(row.program)), row.expected, row.program);

    const struct {
        const char* operand;
        const char* program;  // after push.v arg.0
        const char* expected;
    } rows[] = {
        {"real 3.7", "conv.v.i / conv.i.v", "real 3"},
        {"int32 -3", "conv.v.d / conv.d.v", "real -3"},
        {"bool 1", "conv.v.l / conv.l.v", "int64 1"},
        {"string true", "conv.v.b / conv.b.v", "bool 1"},
        {"string yes", "conv.v.b / conv.b.v", "bool 0"},
        {"real 0.75", "conv.v.b / conv.b.v", "bool 1"},
        {"string ab", "conv.v.s / conv.s.v", "string \"ab\""},
        {"int64 -12", "conv.v.s / conv.s.v", "string \"-12\""},
        {"undefined", "conv.v.s / conv.s.v", "string \"false\""},
        {"undefined", "conv.v.d / conv.d.v", "real 0"},
        {"array", "conv.v.d", "!DoConv :1: illegal array use"},
        {"ptr", "conv.v.i", "!DoConv :1: illegal pointer use"},
        // The object runtime's modes: truth (bit 8) as a bool slot, a number
        // (bit 9) as a variable.
        {"string ", "conv.v.b mode 1 / conv.b.v", "bool 0"},
        {"string ab", "conv.v.b mode 1 / conv.b.v", "bool 1"},
        {"undefined", "conv.v.b mode 1 / conv.b.v", "bool 0"},
        {"string 12", "conv.v.d mode 2", "real 12"},
        {"bool 1", "conv.v.d mode 2", "real 1"},
        {"int64 5", "conv.v.d mode 2", "real 5"},
    };
    for (const auto& row : rows) {
        Arguments args;
        AddOperand(args, row.operand);
        const std::string program = std::string("push.v arg.0 / ") + row.program;
        Expect(vm_program::Run(Lines(program), &args), row.expected, std::string(row.operand) + ": " + row.program);
    }
}

}  // namespace
