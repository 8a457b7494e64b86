// The load check of byte code: a table of streams it accepts and of
// streams it refuses (each with the fault it names), and a packed game
// whose bad stream is refused while the game still loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/vm_validate.h"
#include "../code/packed_game_fixture.h"
#include "vm_run.h"

namespace {

using vm_test::Word;

bool OnlyExtensionThree(int index)
{
    return index == 3;
}

VMStreamLimits Limits()
{
    VMStreamLimits limits;
    limits.builtinFunctions = 10;
    limits.scripts = 2;
    limits.strings = 5;
    limits.builtinVariables = 20;
    limits.extensionFunctionExists = OnlyExtensionThree;
    return limits;
}

// A branch word: opcode with a signed word offset in bits 0-22.
uint32_t Branch(int opcode, int32_t offset)
{
    return (static_cast<uint32_t>(opcode) << 24) | (static_cast<uint32_t>(offset) & 0x7FFFFFu);
}

const uint32_t kCall = Word(eVMI_CALL, eVMT_Int, 0, 0, true);
const uint32_t kPushString = Word(eVMI_PUSH, eVMT_String, 0, 0, true);
const uint32_t kPushVar = Word(eVMI_PUSH, eVMT_Variable, 0, 0xFFFF, true);    // self's variable
const uint32_t kPushArgument = Word(eVMI_PUSH, eVMT_Variable, 0, 0xFFF3, true);  // instance -13
const uint32_t kPushBuiltin = Word(eVMI_PUSHBLTN, eVMT_Variable, 0, 0xFFFF, true);
const uint32_t kPushDouble = Word(eVMI_PUSH, eVMT_Double, 0, 0, true);
const uint32_t kDiscard = Word(eVMI_POPNULL, eVMT_Short);
const uint32_t kPushZero = Word(eVMI_PUSHI, eVMT_Short);
const uint32_t kPushSelf = Word(eVMI_PUSHI, eVMT_Short, 0, 0xFFFF);  // instance -1
const uint32_t kExit = Word(eVMI_EXIT, eVMT_Int);
// A variable reference with the instance in the word.
constexpr uint32_t kInWord = 0xA0000000u;

struct StreamCase {
    const char* what;
    std::vector<uint32_t> words;
    int32_t start;
    const char* fault;  // null: accepted
};

TEST(VMValidate, AcceptsWellFormedStreamsAndNamesTheFaultOfBadOnes)
{
    const std::vector<StreamCase> cases = {
        {"empty stream", {}, 0, nullptr},
        {"jump to the end and back to the start", {kPushZero, Branch(eVMI_BT, 2), Branch(eVMI_B, -2)}, 0, nullptr},
        {"calls of a built-in, a script, the script-running built-in and an extension function",
         {kCall, 9, kCall, 100001, kCall, 499999, kCall, 500003},
         0,
         nullptr},
        {"string, variables, argument and built-in pushes",
         {kPushString, 4, kPushVar, kInWord | 100005, kPushVar, kInWord | 19, kPushArgument, kInWord | 0x0102,
          kPushBuiltin, 19},
         0,
         nullptr},
        {"with-block and its leaving form",
         {kPushSelf, Branch(eVMI_PUSHENV, 4), kPushZero, Branch(eVMI_BT, 4), Branch(eVMI_B, 1),
          Branch(eVMI_POPENV, -3), Branch(eVMI_B, 2), Word(eVMI_POPENV, 0, 0xF)},
         0,
         nullptr},
        {"sub-function start on an instruction",
         {kPushDouble, 0, 0, Word(eVMI_POPNULL, eVMT_Double), kExit, kDiscard},
         20,
         nullptr},

        {"jump into an operand", {kDiscard, kDiscard, kPushDouble, 0, 0, Branch(eVMI_B, -2)}, 0,
         "the jump at byte 20 leads to byte 12, which is not an instruction"},
        {"jump past the end", {Branch(eVMI_BF, 5)}, 0, "the jump at byte 0 leads to byte 20, outside the stream"},
        {"jump before the start", {kDiscard, Branch(eVMI_B, -2)}, 0,
         "the jump at byte 4 leads to byte -4, outside the stream"},
        {"with-block leading into an operand", {kPushDouble, 0, 0, Branch(eVMI_PUSHENV, -2)}, 0,
         "the with-block at byte 12 leads to byte 4, which is not an instruction"},
        {"operand past the end", {kDiscard, kPushDouble, 0}, 0,
         "the operand of the instruction at byte 4 runs past the end of the stream"},
        {"sub-function start inside an operand", {kPushDouble, 0, 0}, 4, "the start at byte 4 is not an instruction"},
        {"unknown built-in", {kCall, 10}, 0, "the call at byte 0 names function id 10, which does not exist"},
        {"id between built-ins and scripts", {kCall, 50000}, 0,
         "the call at byte 0 names function id 50000, which does not exist"},
        {"unknown script", {kCall, 100002}, 0, "the call at byte 0 names function id 100002, which does not exist"},
        {"unknown extension function", {kCall, 500000}, 0,
         "the call at byte 0 names function id 500000, which does not exist"},
        {"negative id", {kCall, 0xFFFFFFFFu}, 0, "the call at byte 0 names function id -1, which does not exist"},
        {"call without its id", {Word(eVMI_CALL, eVMT_Int)}, 0, "the instruction at byte 0 has no operand"},
        {"string outside the table", {kPushString, 5}, 0, "the string push at byte 0 names string 5 of 5"},
        {"built-in variable outside the table", {kDiscard, kPushBuiltin, 20}, 0,
         "the built-in variable push at byte 4 names variable 20 of 20"},
        {"variable id that is neither built-in nor a slot", {kPushVar, kInWord | 20}, 0,
         "the variable reference at byte 0 names variable id 20, which does not exist"},
        {"store into a variable id that does not exist", {Word(eVMI_POP, eVMT_Variable, eVMT_Int, 0xFFFF, true), 99999},
         0, "the variable reference at byte 0 names variable id 99999, which does not exist"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const bool accepted =
            VM_CheckStream(reinterpret_cast<const uint8_t*>(c.words.data()),
                           static_cast<int32_t>(4 * c.words.size()), c.start, Limits(), why);
        if (c.fault == nullptr) {
            EXPECT_TRUE(accepted) << why;
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(why, c.fault);
        }
    }

    // A length that is not whole words.
    const uint32_t word = kDiscard;
    std::string why;
    EXPECT_FALSE(VM_CheckStream(reinterpret_cast<const uint8_t*>(&word), 3, 0, Limits(), why));
    EXPECT_EQ(why, "the stream's length of 3 bytes is not a whole number of words");
}

// A byte-code game: its bad stream is refused at load with a line on stderr
// and runs as nothing; the good one keeps its code; the game loads.
class ByteCodeLoadCheck : public packed_game_test::PackedGame {};

TEST_F(ByteCodeLoadCheck, BadStreamIsRefusedWhileTheGameLoads)
{
    const std::string json = R"({"header": {"version": 15, "room_order": [0]},
        "rooms": [{"name": "r0"}],
        "code": [{"name": "bc_fine", "words": ["0x1E0F0000", "0x16000001"]},
                 {"name": "bc_jump_into_operand", "words": ["0x40000000", 0, 0, "0x167FFFFE"]}]})";
    testing::internal::CaptureStderr();
    Start(json, {});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Byte code of bc_jump_into_operand refused: the jump at byte 12 leads to byte 4, which is "
                       "not an instruction\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("bc_fine"), std::string::npos) << err;

    CCode fine(0, false);
    CCode refused(1, false);
    ASSERT_NE(fine.m_pVM, nullptr);
    EXPECT_EQ(refused.m_pVM, nullptr);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &refused, nullptr, 0));  // runs as nothing
}

}  // namespace
