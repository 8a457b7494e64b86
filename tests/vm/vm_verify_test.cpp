// The value-stack part of the load check: streams in the assembler's
// readable form that forge or mismatch what lies on the stack are refused
// with the fault named; well-formed ones of every shape are accepted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assembler.h"
#include "code/vm_validate.h"
#include "vm_program.h"

namespace {

struct VerifyCase {
    const char* what;
    const char* program;  // lines separated by " / "
    const char* fault;    // null: accepted
};

// Assembles and checks one program; variable names may be bound (their ids
// all fall inside the limits given).
bool Check(const std::vector<std::string>& lines, std::string& why)
{
    std::vector<std::string> strings;
    std::vector<uint32_t> words;
    try {
        words = gamepack::Assemble(lines, "program", true, strings).words;
    } catch (const gamepack::PackError& e) {
        ADD_FAILURE() << e.message;
        return false;
    }
    VMStreamLimits limits;
    limits.builtinFunctions = 10;
    limits.strings = static_cast<int>(strings.size());
    limits.builtinVariables = 100000;
    return VM_CheckStream(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(4 * words.size()), 0,
                          limits, why);
}

TEST(VMVerify, RefusesForgedAndMismatchedStacksAndAcceptsWellFormedCode)
{
    const std::vector<VerifyCase> cases = {
        // Forged values.
        {"two 8-byte pushes released as a variable", "push.l 1 / push.l 2 / popz.v",
         "the instruction at byte 24 takes a variable, but the stack holds an 8-byte number there"},
        {"two 8-byte pushes taken as a with-record", "push.l 1 / push.l 2 / top: popenv top",
         "the instruction at byte 24 takes a with-record, but the stack holds an 8-byte number there"},
        {"two 8-byte pushes stored as a variable", "push.l 1 / push.l 2 / pop.v.v arg.0",
         "the instruction at byte 24 takes a variable, but the stack holds an 8-byte number there"},
        {"a number negated over a string pointer", "push.s \"a\" / neg.d",
         "the instruction at byte 8 takes an 8-byte number, but the stack holds a string there"},
        {"a string copied as a number", "push.s \"a\" / dup.l 1",
         "the instruction at byte 8 takes an 8-byte number, but the stack holds a string there"},
        {"a call argument that is not a variable", "push.v arg.0 / push.i 1 / call.i #3 2",
         "the instruction at byte 16 takes a variable, but the stack holds a 4-byte number there"},
        {"a variable return of a number", "push.i 1 / ret.v",
         "the instruction at byte 8 takes a variable, but the stack holds a 4-byte number there"},
        {"a run's value made of four ints", "push.i 1 / push.i 2 / push.i 3 / push.i 4",
         "the code that ends after byte 24 leaves a value on the stack that is not a variable"},
        {"a number left at the end", "push.v arg.0 / push.i 1",
         "the code that ends after byte 8 leaves a value on the stack that is not a variable"},
        {"an exit over two 8-byte pushes", "push.l 1 / push.l 2 / exit.i",
         "the exit at byte 24 leaves a value on the stack that is not a variable"},
        {"an exit over an int above a variable", "push.v arg.0 / push.i 1 / exit.i",
         "the exit at byte 16 leaves a value on the stack that is not a variable"},
        // Shapes.
        {"paths that meet with different stacks", "push.i 1 / bt done / push.i 2 / done: exit.i",
         "the stacks that meet at byte 20 differ"},
        {"a loop that grows the stack", "top: push.i 1 / b top", "the stacks that meet at byte 0 differ"},
        {"underflow", "push.i 1 / add.i.i", "the instruction at byte 8 takes a value the stack does not hold"},
        {"underflow through a variable reference's index", "pushi.e -1 / push.v [stack].x[]",
         "the instruction at byte 4 takes a value the stack does not hold"},
        {"a copy that reaches across a with-record",
         "pushi.e -1 / pushenv e / b: push.i 1 / dup.i 2 / popz.i / popz.i / popz.i / e: popenv b",
         "the instruction at byte 16 reaches across a with-record"},
        {"a swap that reaches across a with-record",
         "push.v arg.0 / pushi.e -1 / pushenv e / b: push.v arg.1 / dup.v 1 1 swap / popz.v / e: popenv b",
         "the instruction at byte 24 reaches across a with-record"},
        {"a copy that ends inside a value", "push.d 1 / dup.i 1",
         "the instruction at byte 12 splits a value on the stack"},
        {"a reorder that ends inside a value", "push.d 1 / pop.e.i 1 0",
         "the instruction at byte 12 splits a value on the stack"},
        {"a reorder that copies a variable",
         "push.v arg.0 / push.v arg.0 / push.v arg.0 / push.v arg.0 / pop.e.v 8 0",
         "the instruction at byte 32 leaves one string or variable in two slots"},
        {"leaving a with-block that was not entered", "push.i 1 / popenv.break",
         "the instruction at byte 8 takes a with-record, but the stack holds a 4-byte number there"},
        {"a with-block's back jump with nothing on the stack", "top: popenv top",
         "the instruction at byte 0 takes a value the stack does not hold"},
        {"unreachable code that a caught throw could not run", "exit.i / popz.i",
         "the instruction at byte 4 takes a 4-byte number, but the stack holds a variable there"},

        // Well-formed code.
        {"empty", "", nullptr},
        {"arithmetic, comparison and conversion",
         "push.i 1 / push.d 2 / add.d.i / push.l 3 / mul.l.d / push.i 4 / cmp.i.d lt / conv.b.v / ret.v", nullptr},
        {"string concatenation and object-mode operators",
         "push.s \"a\" / push.s \"b\" / add.s.s / popz.s / push.i 1 / push.i 2 / add.i.i mode 1 / ret.v", nullptr},
        {"reorder of two ints", "push.i 10 / push.i 3 / pop.e.i 1 0 / sub.i.i / conv.i.v", nullptr},
        {"swap and copies of variables",
         "push.v arg.1 / push.v arg.2 / dup.v 1 1 swap / dup.v below 1 / dup.v 2 / popz.v / popz.v / popz.v / sub.v.v",
         nullptr},
        {"copies of an index and instance pair", "pushi.e -1 / push.i 0 / dup.i 2 / push.v [stack].x[] / popz.v / "
                                                 "push.v arg.0 / pop.i.v [stack].x[]",
         nullptr},
        {"object value and key references",
         "push.v arg.0 / push.v arg.1 / push.v objkey.x / push.v arg.1 / pop.v.v objval.y / exit.i", nullptr},
        {"if and else meet with the same stack",
         "push.v arg.0 / conv.v.b / bf other / push.i 1 / b done / other: push.i 2 / done: conv.i.v / ret.v", nullptr},
        {"a counting loop",
         "push.i 0 / pop.v.i arg.0 / top: push.v arg.0 / conv.v.b / bt done / b top / done: exit.i", nullptr},
        {"calls by id and by value",
         "push.v arg.0 / call.i #3 1 / push.v arg.1 / push.v arg.2 / callv.v 0 / add.v.v / popz.v / call.i #499999 "
         "0 / ret.v",
         nullptr},
        {"a with-block with a break",
         "pushi.e -1 / pushenv e / b: pushi.e 0 / bt leave / e: popenv b / b done / leave: popenv.break / done: exit.i",
         nullptr},
        {"a with-block over an object value",
         "push.v arg.0 / pushenv.obj e / b: push.v arg.1 / popz.v / e: popenv b / push.i 1 / conv.i.v / ret.v",
         nullptr},
        {"the array-index check reads the index on top", "push.i 1 / break 65535 / popz.i", nullptr},
        {"a catch entry that stores the thrown value", "exit.i / catch: pop.v.v arg.0 / exit.i", nullptr},
        {"an exit over a variable, a with-record, and a number too small to be read whole",
         "push.v arg.0 / conv.v.b / bt small / push.v arg.0 / exit.i / small: push.i 4 / exit.i / "
         "catch: popz.v / pushi.e -1 / pushenv e / b: exit.i / e: popenv b",
         nullptr},
    };
    for (const VerifyCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.program);
        std::string why;
        const std::vector<std::string> lines =
            *c.program == '\0' ? std::vector<std::string>{} : vm_program::Lines(c.program);
        const bool accepted = Check(lines, why);
        if (c.fault == nullptr) {
            EXPECT_TRUE(accepted) << why;
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(why, c.fault);
        }
    }
}

TEST(VMVerify, RefusesAStackDeeperThanItFollows)
{
    std::vector<std::string> lines(4097, "pushi.e 0");
    lines.push_back("exit.i");
    std::string why;
    EXPECT_FALSE(Check(lines, why));
    EXPECT_EQ(why, "the stack at byte 16384 holds more values than the check follows");

    // A long stream run with a deep stack: what the check keeps for every
    // instruction start is bounded too.
    lines.assign(4000, "pushi.e 0");
    lines.insert(lines.end(), 10000, "popz.e");
    lines.push_back("exit.i");
    EXPECT_FALSE(Check(lines, why));
    EXPECT_EQ(why, "the stack at byte 41552 holds more values than the check follows");
}

}  // namespace
