// The conversion instructions, boxing and effective types, called directly
// on a small stack: every source type to every destination, the variable
// kinds, the reports, and the object runtime's two modes.
#include <climits>
#include <cmath>

#include "operand_stack.h"

namespace {

using namespace vm_test;

// Values of known types are pushed on a small stack and converted, boxed or classified, and the
// outcome is compared as text made of a type letter or kind name and the value. Convert drives
// DoConv for the table tests and also checks how much stack the result takes. The later tests call
// DoConvIntToVariable, boxType and VMEffectiveType directly; the effective type explains several
// conversion results, such as undefined converting as a bool. Slots that a call leaves on the
// stack must be released or taken over by the test.
class VMConv : public HandlerFixture {
protected:
    // Converts value to the destination type; the result as "<tag> <value>".
    std::string Convert(const Operand& value, int dest, uint32_t low = 0)
    {
        OperandStack stack;
        uint8_t* base = stack.Top();
        stack.Push(value);
        const uint8_t* sp = stack.Run(DoConv, Word(eVMI_CONV, value.type, dest, low));
        static const char kTags[] = "dfilbvs";
        // The two mode bits override the destination type: 0x100 leaves a 4-byte bool and 0x200 a
        // 16-byte variable, even though the word names a variable as destination both times.
        // Without them the destination's own slot size applies.
        const int size = (low & 0x100) != 0 ? 4 : (low & 0x200) != 0 ? 16 : ParamSizeOnStack(dest);
        EXPECT_EQ(base - sp, size);
        // A destination without a slot has nothing to take off the stack, and leaving here also
        // keeps its type from being used as an index into kTags.
        if (size == 0) return "";
        // kTags is indexed by the type number, so its letters must stay in the order double,
        // float, int, long, bool, variable, string.
        const char tag = (low & 0x100) != 0 ? 'b' : (low & 0x200) != 0 ? 'v' : kTags[dest];
        return stack.Take(tag);
    }
};

TEST_F(VMConv, StandardConversions)
{
    // Narrowing keeps the low 32 bits: the text "99999999999" is 23 * 2^32 + 1215752191, which
    // leaves 1215752191, and "4294967297" is 2^32 + 1, which leaves 1 even for a long. For bools,
    // 0.5 is still false while 0.7 is true, and a negative number is false. An int becomes a real
    // variable but a long stays int64, and a float keeps its fraction on the way to a variable
    // though not to a double.
    const struct {
        Operand value;
        int dest;
        const char* result;
    } cases[] = {
        // to double
        {F(2.5f), eVMT_Double, "d 2"},  // a float goes through an int
        {I(-3), eVMT_Double, "d -3"},
        {L(1LL << 40), eVMT_Double, "d 1099511627776"},
        {B(true), eVMT_Double, "d 1"},
        {S("2.5e1x"), eVMT_Double, "d 25"},
        {VUndef(), eVMT_Double, "d 0"},
        {VStr("7"), eVMT_Double, "d 7"},
        {VInt(4), eVMT_Double, "d 4"},
        // to float
        {D(1.5), eVMT_Float, "f 1.5"},
        {L(3), eVMT_Float, "f 3"},
        {B(false), eVMT_Float, "f 0"},
        {S("0.25"), eVMT_Float, "f 0.25"},
        // to int
        {D(-2.7), eVMT_Int, "i -2"},
        {D(1e300), eVMT_Int, "i -2147483648"},  // defined for any double
        {L(0x100000005LL), eVMT_Int, "i 5"},    // the low 32 bits
        {S("12ab"), eVMT_Int, "i 12"},
        {S("99999999999"), eVMT_Int, "i 1215752191"},
        {S(nullptr), eVMT_Int, "i 0"},
        {VLong(-1), eVMT_Int, "i -1"},
        {VNull(), eVMT_Int, "i 0"},
        // to long
        {D(-1e10), eVMT_Long, "l -10000000000"},
        {D(std::nan("")), eVMT_Long, "l -9223372036854775808"},
        {I(-5), eVMT_Long, "l -5"},
        {B(true), eVMT_Long, "l 1"},
        {S("4294967297"), eVMT_Long, "l 1"},  // through a 32-bit text conversion
        // to bool
        {D(2.5), eVMT_Bool, "b 1"},
        {D(0.5), eVMT_Bool, "b 0"},
        {I(0), eVMT_Bool, "b 0"},
        {L(-1), eVMT_Bool, "b 0"},
        {L(2), eVMT_Bool, "b 1"},
        {S("true"), eVMT_Bool, "b 1"},
        {S("TRUE"), eVMT_Bool, "b 0"},
        {VStr("true"), eVMT_Bool, "b 1"},
        {VReal(0.7), eVMT_Bool, "b 1"},
        {VUndef(), eVMT_Bool, "b 0"},
        // to variable
        {D(1.5), eVMT_Variable, "v real 1.5"},
        {F(0.5f), eVMT_Variable, "v real 0.5"},
        {I(7), eVMT_Variable, "v real 7"},
        {L(7), eVMT_Variable, "v int64 7"},
        {B(true), eVMT_Variable, "v bool 1"},
        {S("ab"), eVMT_Variable, "v string ab"},
        // to string
        {D(0.1), eVMT_String, "s 0.1"},
        {D(1e20), eVMT_String, "s 1e+20"},
        {I(-12), eVMT_String, "s -12"},
        {L(INT64_MIN), eVMT_String, "s -9223372036854775808"},
        {B(false), eVMT_String, "s false"},
        {VStr("keep"), eVMT_String, "s keep"},
        {VReal(2.5), eVMT_String, "s 2.5"},
        {VUndef(), eVMT_String, "s false"},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.value, c.dest), c.result) << row;
        ++row;
    }
    // None of these conversions may report, not even the text with trailing letters or the doubles
    // out of integer range.
    EXPECT_EQ(Reports(), "");
}

TEST_F(VMConv, RejectedSourcesAndPairsReport)
{
    // A null result means that the slot's content isn't checked. Its size still is, inside
    // Convert, so a rejected conversion must leave the stack as deep as a successful one.
    const struct {
        Operand value;
        int dest;
        const char* result;  // the destination slot left without a value
        const char* report;
    } cases[] = {
        {VArray(), eVMT_Double, nullptr, "DoConv :1: illegal array use"},
        {VPtr(), eVMT_Int, nullptr, "DoConv :1: illegal pointer use"},
        {VUnset(), eVMT_Variable, "v undefined", "DoConv :1: Could not find variable"},
        {VArray(), eVMT_String, "s (null)", "DoConv :1: illegal array use"},
        {U(), eVMT_Double, nullptr, "DoConv :: Execution Error"},
        {U(), eVMT_Variable, "v undefined", "DoConv :: Execution Error"},
        {I(1), eVMT_Undefined, nullptr, "DoConv :: Execution Error"},
    };
    int row = 0;
    for (const auto& c : cases) {
        const std::string got = Convert(c.value, c.dest);
        if (c.result != nullptr) EXPECT_EQ(got, c.result) << row;
        // Reports is read once per row, so each row sees only the text of its own conversion.
        EXPECT_EQ(Reports(), c.report) << row;
        ++row;
    }
}

TEST_F(VMConv, ObjectRuntimeModes)
{
    // Truth follows different rules here than in a plain conversion to bool: the text "0" is true
    // and only the empty one is shown false, where the plain conversion looks for "true". As a
    // number, undefined gives a NaN with a fixed bit pattern, and a source that throws leaves an
    // undefined variable.
    const struct {
        Operand value;
        uint32_t low;
        const char* result;
        const char* thrown;
    } cases[] = {
        {VStr(""), 0x100, "b 0", ""},
        {VStr("0"), 0x100, "b 1", ""},
        {D(std::nan("")), 0x100, "b 0", ""},
        {VUnset(), 0x100, "b 0", "ReferenceError: could not find lhs variable on conv"},
        {VStr(" 12 "), 0x200, "v real 12", ""},
        {B(true), 0x200, "v real 1", ""},
        {VUndef(), 0x200, "v real nan:7fffffffffffffff", ""},
        {VUnset(), 0x200, "v undefined", "ReferenceError: could not find lhs variable on conv"},
        {VArray(), 0x200, "v undefined", "TypeError: DoConv - could not convert expr to a number"},
    };
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.value, eVMT_Variable, c.low), c.result) << row;
        EXPECT_EQ(Thrown(), c.thrown) << row;
        ++row;
    }
}

TEST_F(VMConv, IntToVariable)
{
    OperandStack stack;
    stack.Push(I(-42));
    // The dedicated handler must agree with DoConv, which also turns an int into a real variable.
    stack.Run(DoConvIntToVariable, Word(eVMI_CONV, eVMT_Int, eVMT_Variable));
    EXPECT_EQ(stack.Take('v'), "v real -42");
}

TEST_F(VMConv, BoxingReadsEachTypeAndAnswersTheNextAddress)
{
    // Size is the distance from the slot to the one after it, which lets a caller walk over
    // several arguments: 4 bytes for float, int and bool, 8 for double, long and string, 16 for a
    // variable and 0 for undefined. A long is boxed as a real here, unlike in DoConv; 2^53 is
    // 9007199254740992, and the text shows 15 of its digits.
    const struct {
        Operand value;
        int size;
        const char* boxed;
    } cases[] = {
        {D(1.5), 8, "real 1.5"},     {F(2.5f), 4, "real 2.5"}, {I(-3), 4, "real -3"},
        {L(1LL << 53), 8, "real 9.00719925474099e+15"},       {B(true), 4, "bool 1"},
        {VInt(9), 16, "int32 9"},    {S("s"), 8, "string s"},  {U(), 0, "undefined"},
    };
    for (const auto& c : cases) {
        OperandStack stack;
        stack.Push(c.value);
        RValue value = MakeUnsetValue();
        EXPECT_EQ(boxType(value, static_cast<eVM_Type>(c.value.type), stack.Top()), stack.Top() + c.size);
        EXPECT_EQ(OperandStack::Describe(value), c.boxed);
        FREE_RValue(&value);  // the box took over the slot's reference
    }
    // For a type number that boxType doesn't handle, both the value and the address must come back
    // unchanged. The starting 4 would reveal a stray write.
    RValue untouched = MakeRealValue(4);
    uint8_t byte = 0;
    EXPECT_EQ(boxType(untouched, static_cast<eVM_Type>(8), &byte), &byte);
    EXPECT_EQ(OperandStack::Describe(untouched), "real 4");
}

TEST_F(VMConv, EffectiveTypesByUse)
{
    using Use = VMEffectiveUse;
    // The same variable can count as different types depending on the use. An array is illegal in
    // arithmetic and conversion but compares as an int, by reference, and an unset variable is
    // malformed except in conversion, where it is not found. The last row shows that a type other
    // than variable is passed through as it is.
    const struct {
        Operand value;
        int arithmetic, compare, convert;
    } cases[] = {
        {VReal(1), eVME_Double, eVME_Double, eVME_Double},
        {VBool(true), eVME_Double, eVME_Double, eVME_Double},
        {VStr("a"), eVME_String, eVME_String, eVME_String},
        {VInt(1), eVME_Int, eVME_Int, eVME_Int},
        {VLong(1), eVME_Long, eVME_Long, eVME_Long},
        {VArray(), eVME_IllegalArray, eVME_Int, eVME_IllegalArray},
        {VPtr(), eVME_IllegalPointer, eVME_Int, eVME_IllegalPointer},
        {VUndef(), eVME_UndefinedValue, eVME_Undefined, eVME_Bool},
        {VNull(), eVME_Malformed, eVME_Malformed, eVME_Bool},
        {VUnset(), eVME_Malformed, eVME_Malformed, eVME_NotFound},
        {I(1), eVMT_Int, eVMT_Int, eVMT_Int},
    };
    int row = 0;
    for (const auto& c : cases) {
        OperandStack stack;
        stack.Push(c.value);
        EXPECT_EQ(VMEffectiveType(c.value.type, stack.Top(), Use::Arithmetic), c.arithmetic) << row;
        EXPECT_EQ(VMEffectiveType(c.value.type, stack.Top(), Use::Compare), c.compare) << row;
        EXPECT_EQ(VMEffectiveType(c.value.type, stack.Top(), Use::Convert), c.convert) << row;
        // Asking for the effective type only looks at the slot, so the three calls can share it,
        // and it has to be released by hand afterwards.
        VMReleaseSlot(c.value.type, stack.Top());
        ++row;
    }

    // An object: compared by reference, malformed elsewhere.
    RValue holder = MakeUnsetValue();
    QXSetInstance(&holder);
    OperandStack stack;
    stack.Push(VShared(&holder));
    // Unlike an array, which has its own illegal-use type, an object falls under the general
    // malformed one.
    EXPECT_EQ(VMEffectiveType(eVMT_Variable, stack.Top(), Use::Arithmetic), eVME_Malformed);
    EXPECT_EQ(VMEffectiveType(eVMT_Variable, stack.Top(), Use::Compare), eVME_Int);
    EXPECT_EQ(VMEffectiveType(eVMT_Variable, stack.Top(), Use::Convert), eVME_Malformed);
    FREE_RValue(&holder);
}

}  // namespace
