// Code objects: how they are read from the compiled game's table and from
// the game data's code entries, how they run, the list of all code objects
// and the code-entry table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/vm_buffer.h"
#include "code_exec_fixture.h"
#include "game_bytes.h"
#include "value/ref_string.h"
#include "world/instance.h"

namespace {

using code_exec_test::CodeExecFixture;
using code_exec_test::ExitStatuses;
using CodeObject = CodeExecFixture;

// --- compiled mode -----------------------------------------------------------

CInstance* g_seenSelf = nullptr;
CInstance* g_seenOther = nullptr;
int g_calls = 0;

void NativeA(CInstance*, CInstance*) {}
void NativeB(CInstance* self, CInstance* other)
{
    g_seenSelf = self;
    g_seenOther = other;
    ++g_calls;
}

ZVLFuncEntry g_table[] = {{"zvl_a", NativeA}, {"zvl_b", NativeB}};

class CodeCompiled : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        g_fQXC = true;
        g_pZVLFuncs = g_table;
        g_nQXCode = 2;
        g_seenSelf = g_seenOther = nullptr;
        g_calls = 0;
    }
};

TEST_F(CodeCompiled, RunsTheNativeFunctionWithSelfAndOther)
{
    CInstance self(0, 0, 100001, 0, false);
    CInstance other(0, 0, 100002, 0, false);
    CCode code(1, false);
    EXPECT_EQ(code.m_pFunc, &g_table[1]);
    EXPECT_STREQ(code.m_pName, "zvl_b");
    EXPECT_STREQ(code.GetText(), "");
    EXPECT_EQ(code.m_kind, CODE_KIND_CODE);

    QXRValue result(7.0);
    Code_Error_Occured = true;
    EXPECT_TRUE(Code_Execute(&self, &other, &code, &result, 0));
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_seenSelf, &self);
    EXPECT_EQ(g_seenOther, &other);
    EXPECT_FALSE(Code_Error_Occured);  // cleared at the start of the run
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 7.0);  // compiled code leaves the result alone

    EXPECT_TRUE(Code_Execute_Special(&other, &self, &code, &result, 0));
    EXPECT_EQ(g_seenSelf, &other);
    EXPECT_EQ(CCode(0, true).m_kind, CODE_KIND_CODE_FLAGGED);
}

TEST_F(CodeCompiled, IndexWithoutCodeRunsAsNothingAndIsReported)
{
    CCode code(5, false);
    EXPECT_EQ(code.m_pFunc, nullptr);
    EXPECT_EQ(code.m_pName, nullptr);
    EXPECT_STREQ(code.GetText(), "");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, nullptr, 0));
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], "Code index 5 is outside the 2 code entries\n");
}

TEST_F(CodeCompiled, ListOfAllCodeObjectsNewestFirst)
{
    const int before = g_TotalCodeBlocks;
    auto first = std::make_unique<CCode>(0, false);
    auto second = std::make_unique<CCode>(1, false);
    CCode unlisted(-1, false);
    EXPECT_EQ(g_TotalCodeBlocks, before + 2);
    EXPECT_EQ(g_pFirstCode, second.get());
    EXPECT_EQ(second->m_pNext, first.get());

    second.reset();  // unlinking the head
    EXPECT_EQ(g_pFirstCode, first.get());
    EXPECT_EQ(g_TotalCodeBlocks, before + 1);
    first.reset();
    EXPECT_EQ(g_TotalCodeBlocks, before);
}

// --- constants ---------------------------------------------------------------

TEST_F(CodeObject, ConstantDeliversItsValueByTheCopyRule)
{
    CCode code(-1, false);
    code.m_kind = CODE_KIND_CONSTANT;
    QXSetString(&code.m_value, "constant text");
    RefString* record = code.m_value.pRefString;
    ASSERT_EQ(record->m_refCount.load(), 1);

    QXRValue result("old text");  // released when the constant is copied in
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result, 0));
    ASSERT_EQ(KIND_RValue(&result), VALUE_STRING);
    EXPECT_EQ(result.pRefString, record);
    EXPECT_EQ(record->m_refCount.load(), 2);
}

TEST_F(CodeObject, ArgumentRelativeSwitch)
{
    struct Case {
        int value;
        int expected;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}, {-1, 0}, {1, 1}};
    for (const Case& c : cases) {
        Code_Main_SET_Argument_Relative(c.value);
        EXPECT_EQ(Code_Main_GET_Argument_Relative(), c.expected) << c.value;
        EXPECT_EQ(Argument_Relative, c.expected == 1);
    }
    Code_Main_SET_Argument_Relative(0);
}

// --- the code-entry table ----------------------------------------------------

TEST_F(CodeCompiled, CodeEntryTableSizingAndGrowth)
{
    g_nQXCode = 1;
    // The first entry sizes the table to the game's code count; each later
    // growth takes (3 * capacity + 1) / 2.
    const int capacities[] = {1, 2, 3, 5, 5, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Code_CreateEntry(i % 2 == 0 ? 0u : 0xFFFFFFFFu, false), i);
        EXPECT_EQ(g_nCodeEntries, capacities[i]) << "after entry " << i;
    }
    EXPECT_EQ(g_nCodeCurrEntry, 6);
    ASSERT_NE(Code_GetEntry(0), nullptr);
    EXPECT_EQ(Code_GetEntry(0)->m_pFunc, &g_table[0]);
    EXPECT_EQ(Code_GetEntry(1), nullptr);  // the all-ones index gives a null entry
    EXPECT_EQ(Code_GetEntry(-1), nullptr);
    EXPECT_EQ(Code_GetEntry(6), nullptr);
}

TEST_F(CodeObject, EntryTableWithoutGameCode)
{
    // No code entries and neither mode: the table still takes the entry,
    // and the entry is null.
    EXPECT_EQ(Code_CreateEntry(3, false), 0);
    EXPECT_GE(g_nCodeEntries, 1);
    EXPECT_EQ(Code_GetEntry(0), nullptr);
}

// --- byte-code entries in the game data --------------------------------------

// A game-data image built by hand: 32-bit words and texts at given offsets.
struct Image {
    std::vector<uint8_t> bytes;

    explicit Image(size_t size) : bytes(size, 0) {}
    void Word(size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
    void Half(size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }
    void Text(size_t at, const char* text) { std::memcpy(&bytes[at], text, std::strlen(text) + 1); }
    uint8_t* At(size_t at) { return bytes.data() + at; }
};

constexpr size_t kTable = 4;
constexpr size_t kEntry = 16;
constexpr size_t kEmptyEntry = 40;
constexpr size_t kWords = 64;
constexpr size_t kName = 120;

// New-form entries: 0 has 8 bytes of code at 64, 1 has no entry, 2 has
// code of length 0.
Image NewFormImage()
{
    Image image(160);
    image.Word(kTable, kEntry);
    image.Word(kTable + 4, 0);
    image.Word(kTable + 8, kEmptyEntry);

    image.Word(kEntry, kName);
    image.Word(kEntry + 4, 8);
    image.Half(kEntry + 8, 3);                         // locals
    image.Half(kEntry + 10, 2 | (5 << 13));            // 2 arguments, flags 5
    image.Word(kEntry + 12, kWords - (kEntry + 12));   // relative to this field
    image.Word(kEntry + 16, 4);                        // sub-function offset
    // Two words that drop nothing from the stack (discard, no value type).
    image.Word(kWords, 0x1E0F0000);
    image.Word(kWords + 4, 0x1E0F0000);

    image.Word(kEmptyEntry + 12, kWords - (kEmptyEntry + 12));
    image.Text(kName, "probe_create_code");
    return image;
}

class CodeByteCode : public CodeExecFixture {
protected:
    void Install(Image& image, bool newForm, int count = 3)
    {
        g_fCompiledToVM = true;
        g_subFunctionsOption = newForm;
        test_support::UseAsGameData(image.bytes);
        g_ppQXCode = reinterpret_cast<uint32_t*>(image.At(kTable));
        g_nQXCode = count;
    }
};

TEST_F(CodeByteCode, NewFormEntry)
{
    Image image = NewFormImage();
    Install(image, true);
    CCode code(0, false);
    ASSERT_NE(code.m_pVM, nullptr);
    EXPECT_EQ(code.m_pVM->m_pCode, image.At(kWords));
    EXPECT_EQ(code.m_pVM->m_size, 8);
    EXPECT_EQ(code.m_pVM->m_localsCount, 3);
    EXPECT_EQ(code.m_pVM->m_argumentWord, 2u | (5u << 13));
    EXPECT_EQ(code.m_pVM->m_pHandlers, nullptr);
    EXPECT_EQ(code.m_pVM->m_pIndexMap, nullptr);
    EXPECT_STREQ(code.m_pName, "probe_create_code");
    EXPECT_EQ(code.m_pName, reinterpret_cast<const char*>(image.At(kName)));  // borrowed, not copied
    EXPECT_EQ(code.GetText(), nullptr);  // no debug data
    EXPECT_EQ(code.m_pVMDebugInfo, nullptr);
    EXPECT_EQ(code.m_subFunctionOffset, 4);
    EXPECT_EQ(code.m_localsCount, 3);
    EXPECT_EQ(code.m_argumentCount, 2);
    EXPECT_EQ(code.m_flags, 5);
    EXPECT_EQ(code.m_pFunc, nullptr);

    // Entry 1's offset is 0: no code, like an index outside the entries.
    CCode none(1, false);
    EXPECT_EQ(none.m_pVM, nullptr);
    EXPECT_STREQ(none.GetText(), "");
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(CodeByteCode, OldFormEntry)
{
    Image image(160);
    image.Word(kTable, kEntry);
    image.Word(kEntry, 0);           // no name
    image.Word(kEntry + 4, 8);
    image.Word(kEntry + 8, 0xA0030007);  // the first instruction word
    Install(image, false, 1);

    CCode code(0, false);
    ASSERT_NE(code.m_pVM, nullptr);
    EXPECT_EQ(code.m_pVM->m_pCode, image.At(kEntry + 8));
    EXPECT_EQ(code.m_pVM->m_size, 8);
    // The buffer's words and the flags come from offsets 8 and 10 all the
    // same; the code object's own counts stay 0.
    EXPECT_EQ(code.m_pVM->m_localsCount, 0x0007);
    EXPECT_EQ(code.m_pVM->m_argumentWord, 0xA003u);
    EXPECT_EQ(code.m_flags, 0xA003 >> 13);
    EXPECT_EQ(code.m_subFunctionOffset, 0);
    EXPECT_EQ(code.m_localsCount, 0);
    EXPECT_EQ(code.m_argumentCount, 0);
    EXPECT_EQ(code.m_pName, nullptr);
}

TEST_F(CodeByteCode, DebugDataGivesTextAndDebugInfo)
{
    Image image = NewFormImage();
    Install(image, true);
    Image debug(64);
    debug.Word(0, 8);    // debug-script record of code 0
    debug.Word(4, 20);   // debug-info record of code 0
    debug.Word(8, 40);   // offset of the source text
    debug.Word(20, 2);   // two words follow
    debug.Word(24, 0xAAAA);
    debug.Word(28, 0xBBBB);
    debug.Text(40, "x = 1;");
    g_pDEBUGBaseAddress = debug.bytes.data();
    g_DEBUGLength = static_cast<uint32_t>(debug.bytes.size());
    g_ppDebugScript = reinterpret_cast<uint32_t*>(debug.At(0));
    g_ppDebugInfo = reinterpret_cast<uint32_t*>(debug.At(4));

    CCode code(0, false);
    EXPECT_STREQ(code.GetText(), "x = 1;");
    ASSERT_NE(code.m_pVMDebugInfo, nullptr);
    EXPECT_EQ(code.m_pVMDebugInfo->m_pCode, debug.At(24));
    EXPECT_EQ(code.m_pVMDebugInfo->m_size, 8);

    // A count that runs past the debug data leaves the debug info out.
    debug.Word(20, 1000);
    CCode broken(0, false);
    EXPECT_EQ(broken.m_pVMDebugInfo, nullptr);
    EXPECT_NE(broken.m_pVM, nullptr);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0], "Debug info of code 0 lies outside the debug data\n");
}

TEST_F(CodeByteCode, MalformedEntryIsRefusedWithoutReadingOutsideTheData)
{
    struct Case {
        const char* what;
        std::function<void(Image&)> spoil;
        const char* part;
    } cases[] = {
        {"entry offset past the end", [](Image& i) { i.Word(kTable, 5000); }, "its header"},
        {"header across the end", [](Image& i) { i.Word(kTable, 150); }, "its header"},
        {"name offset past the end", [](Image& i) { i.Word(kEntry, 4000); }, "its name"},
        {"name without its zero",
         [](Image& i) {
             i.Word(kEntry, 157);
             i.bytes[157] = i.bytes[158] = i.bytes[159] = 'x';
         },
         "its name"},
        {"words run past the end", [](Image& i) { i.Word(kEntry + 4, 1000); }, "its instruction words"},
        {"length above 2^31", [](Image& i) { i.Word(kEntry + 4, 0x80000000u); }, "its instruction words"},
        {"words before the start", [](Image& i) { i.Word(kEntry + 12, static_cast<uint32_t>(-100)); },
         "its instruction words"},
        {"sub-function offset past the code", [](Image& i) { i.Word(kEntry + 16, 12); },
         "its sub-function offset"},
        {"code table slot past the end", [](Image& i) { g_ppQXCode = reinterpret_cast<uint32_t*>(i.At(158)); },
         "its place in the code table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = NewFormImage();
        Install(image, true);
        c.spoil(image);
        m_lines.clear();
        ExitStatuses().clear();
        ResetErrorState();

        CCode code(0, false);
        EXPECT_EQ(code.m_pVM, nullptr);
        EXPECT_EQ(code.m_pName, nullptr);
        EXPECT_STREQ(code.GetText(), "");
        EXPECT_EQ(ExitStatuses(), std::vector<int>{1});
        std::string expected = std::string("Code entry 0 is malformed: ") + c.part + " lies outside the game data";
        ASSERT_EQ(m_lines.size(), 1u);
        EXPECT_NE(m_lines[0].find(expected), std::string::npos) << m_lines[0];
        EXPECT_TRUE(AnyFatalReport());

        ResetErrorState();
        EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, nullptr, 0));  // runs as nothing
        EXPECT_FALSE(Code_Error_Occured);
    }
}

TEST_F(CodeByteCode, ByteCodeRunsInTheInterpreter)
{
    Image image = NewFormImage();
    Install(image, true);
    CCode code(0, false);
    QXRValue result(3.0);
    // The code leaves nothing on its stack: the result stays as it was.
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result, 0));
    EXPECT_FALSE(Code_Error_Occured);
    EXPECT_TRUE(ErrorMessages().empty());
    EXPECT_EQ(result.val, 3.0);
    EXPECT_NE(code.m_pVM->m_pHandlers, nullptr);  // decoded for the run

    // Code of length 0 never reaches the interpreter; index -1 runs as
    // nothing and stays off the list.
    ResetErrorState();
    const int listed = g_TotalCodeBlocks;
    CCode empty(2, false);
    CCode unlisted(-1, false);
    EXPECT_EQ(g_TotalCodeBlocks, listed + 1);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &empty, &result, 0));
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &unlisted, &result, 0));
    EXPECT_FALSE(Code_Error_Occured);
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(CodeByteCode, FinalizeReleasesBuffersOfLiveCodeObjects)
{
    Image image = NewFormImage();
    Install(image, true);
    CCode code(0, false);
    EXPECT_EQ(Code_CreateEntry(0, false), 0);
    ASSERT_NE(code.m_pVM, nullptr);
    FINALIZE_Code_Main();
    EXPECT_EQ(code.m_pVM, nullptr);
    EXPECT_EQ(g_nCodeCurrEntry, 0);
    EXPECT_EQ(g_ppCodeEntries, nullptr);
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, nullptr, 0));
}

}  // namespace
