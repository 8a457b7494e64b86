// Decoding a stream into its handler table and index map, and the loop's
// guard over the value stack.
#include <gtest/gtest.h>

#include "code/vm_handlers.h"
#include "vm_run.h"

namespace {

using vm_test::Word;

VMHandler HandlerAt(const VMBuffer& buffer, int index)
{
    return static_cast<VMHandler*>(buffer.m_pHandlers)[index];
}

TEST(VMDecode, EmptyStreamGetsOneEntryAndRunsNothing)
{
    VMBuffer buffer(nullptr, 0, 0, 0);
    buffer.convertBuffer();
    ASSERT_NE(buffer.m_pHandlers, nullptr);
    EXPECT_EQ(HandlerAt(buffer, 0), nullptr);
    EXPECT_EQ(buffer.m_pIndexMap[0], 0);

    vm_test::WordsRun run({});
    RValue result = run.Run();
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNSET));  // untouched
}

TEST(VMDecode, SpecialisedHandlersAndIndexMap)
{
    std::vector<uint32_t> words = {
        Word(eVMI_CALL, eVMT_Int, 0, 0, true), 100000,  // script
        Word(eVMI_CALL, eVMT_Int, 0, 1, true), 499999,  // script_execute stays a plain call
        Word(eVMI_CALL, eVMT_Int, 0, 0, true), 12,      // built-in
        Word(eVMI_CALL, eVMT_Int, 0, 0, true), 500000,  // extension function 0
        0x4555FFF9u, 100003,                            // pop into a local
        Word(eVMI_CONV, eVMT_Int, eVMT_Variable),       // int to variable
        0xFFFF0000u,                                    // a breakpoint word: 4 bytes
        Word(eVMI_ADD, eVMT_Int, eVMT_Int),
    };
    VMBuffer buffer(reinterpret_cast<uint8_t*>(words.data()), static_cast<int32_t>(4 * words.size()), 0, 0);
    buffer.convertBuffer();
    void* table = buffer.m_pHandlers;
    const VMHandler expected[] = {DoCallVAZ, DoCall, DoCallLibrary, DoCall, DoPopLocalVariable,
                                  DoConvIntToVariable, DoPopNull, DoAdd};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(HandlerAt(buffer, i), expected[i]) << i;
    const int starts[] = {0, 2, 4, 6, 8, 10, 11, 12};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer.m_pIndexMap[starts[i]], i) << i;
    buffer.convertBuffer();
    EXPECT_EQ(buffer.m_pHandlers, table);  // a second call changes nothing
}

// Byte code comes from the game data: pushing without end or popping more
// than was pushed is reported and ends the run, never writes outside the
// stack block.
TEST(VMLoop, StackOverflowAndUnderflowEndTheRun)
{
    const struct {
        std::vector<uint32_t> words;
        const char* report;
    } cases[] = {
        {{Word(eVMI_PUSHI, eVMT_Short, 0, 1), (uint32_t{eVMI_B} << 24) | 0x7FFFFFu},  // loop: pushi.e 1; b loop
         "Stack overflow: the code needs more than 1048576 bytes of stack"},
        {{Word(eVMI_PUSHI, eVMT_Short, 0, 1), Word(eVMI_POPNULL, eVMT_Int), Word(eVMI_POPNULL, eVMT_Int)},
         "Stack underflow: the code took more values from the stack than it pushed"},
    };
    for (const auto& c : cases) {
        vm_test::VMErrorsRecorded errors;
        vm_test::WordsRun run(c.words);
        RValue result = run.Run();
        EXPECT_TRUE(errors.Contains(c.report)) << c.report << "\n" << errors.Text();
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNSET));
        aborterror = false;
    }
}

}  // namespace
