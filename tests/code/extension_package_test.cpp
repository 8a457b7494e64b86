// The extension package records (defaults, bounds, look-ups, copies) and
// the extension chunk read into the table: every field in its place, and a
// damaged chunk refused with one line naming it, leaving the table empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/extension.h"
#include "code/extension_package.h"
#include "data/chunk_reader.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "recording_console.h"
#include "value/random.h"

namespace {

// Package 0: one file with init and final names and one function with 20
// argument types (string first, then reals); package 1 has no files.
const char* kChunk = R"({"extensions": [
    {"name": "pkg", "folder": "fold", "className": "Cls", "files": [
        {"filename": "lib.dll", "kind": 4, "init": "go", "final": "stop", "functions": [
            {"name": "f", "externalName": "sym", "id": 5, "kind": 11, "returnType": 1,
             "argTypes": [1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1]}]}]},
    {"name": "second"}]})";

std::string Folder(unsigned seed, int draws)
{
    InitRandom(seed);
    int n = 0;
    for (int i = 0; i < draws; ++i) n = QXRandom(999);
    return "temp" + std::to_string(n);
}

class ExtensionChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(kChunk, ".", m_file, error)) << error;
        ASSERT_TRUE(test_support::FindChunk(m_file, "EXTN", &m_body, &m_length));
    }
    void TearDown() override
    {
        Extension_Clear();
        test_support::ForgetGameData();
    }

    // Loads the chunk of `file` as the game data in memory.
    bool Load(std::vector<uint8_t>& file)
    {
        return test_support::LoadChunkBody(file, m_body, m_length, Extension_Load);
    }
    size_t Word(size_t at) const { return test_support::U32(m_file, at); }

    std::vector<uint8_t> m_file;
    size_t m_body = 0;
    uint32_t m_length = 0;
    test_support::RecordingConsole m_dbg;
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
};

TEST_F(ExtensionChunk, EveryFieldLandsInItsRecord)
{
    ASSERT_TRUE(Load(m_file)) << m_dbg.Text();
    ASSERT_EQ(Extension_Count(), 2);
    const CExtensionPackage* p = Extension_Package(0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetFolder(), "fold");
    EXPECT_STREQ(p->GetName(), "pkg");
    EXPECT_STREQ(p->GetClassName(), "Cls");
    ASSERT_EQ(p->GetIncludesCount(), 1);
    const CExtensionFile* file = p->GetIncludesFile(0);
    EXPECT_STREQ(file->GetFileName(), "lib.dll");
    EXPECT_STREQ(file->GetFunction_Init(), "go");
    EXPECT_STREQ(file->GetFunction_Final(), "stop");
    EXPECT_EQ(file->GetKind(), 4);
    EXPECT_EQ(file->GetConstantsCount(), 0);  // the chunk carries none
    ASSERT_EQ(file->GetFunctionsCount(), 1);
    const CExtensionFunction* f = file->GetFunctionsData(0);
    EXPECT_STREQ(f->GetName(), "f");
    EXPECT_STREQ(f->GetExternalName(), "sym");
    EXPECT_EQ(f->GetId(), 5);
    EXPECT_EQ(f->GetKind(), 11);
    EXPECT_EQ(f->GetReturnType(), 1);
    EXPECT_EQ(f->GetArgCount(), 20);
    // Only the first 16 types are kept: entry 15 is the first string of the
    // tail, and from 16 on every position answers real.
    EXPECT_EQ(f->GetArgType(0), 1);
    EXPECT_EQ(f->GetArgType(14), 2);
    EXPECT_EQ(f->GetArgType(15), 1);
    EXPECT_EQ(f->GetArgType(16), 2);
    EXPECT_EQ(f->GetArgType(19), 2);
    EXPECT_EQ(f->GetArgType(-1), 2);
    ASSERT_NE(Extension_Package(1), nullptr);
    EXPECT_EQ(Extension_Package(1)->GetIncludesCount(), 0);
    EXPECT_EQ(Extension_Package(2), nullptr);
    // Found before preparation; the argument count by id.
    EXPECT_EQ(Extension_Function_GetId("f"), 5);
    EXPECT_EQ(Extension_Function_GetId("F"), -1);
    EXPECT_EQ(Extension_Function_GetArguments(5), 20);
    EXPECT_EQ(Extension_Function_GetArguments(4), -100);
}

// Each package constructed draws one number of the game's sequence.
TEST_F(ExtensionChunk, LoadingTwoPackagesDrawsTwoRandomNumbers)
{
    InitRandom(77);
    ASSERT_TRUE(Load(m_file));
    const uint32_t next = QXRandom();
    InitRandom(77);
    QXRandom();
    QXRandom();
    EXPECT_EQ(QXRandom(), next);
}

TEST_F(ExtensionChunk, ZeroFileOffsetKeepsADefaultFile)
{
    const size_t package = Word(m_body + 4);
    test_support::PutWord(m_file, package + 16, 0);
    ASSERT_TRUE(Load(m_file)) << m_dbg.Text();
    ASSERT_EQ(Extension_Package(0)->GetIncludesCount(), 1);
    const CExtensionFile* file = Extension_Package(0)->GetIncludesFile(0);
    EXPECT_EQ(file->GetFileName(), nullptr);
    EXPECT_EQ(file->GetFunction_Init(), nullptr);
    EXPECT_EQ(file->GetFunction_Final(), nullptr);
    EXPECT_EQ(file->GetKind(), 0);
    EXPECT_EQ(file->GetFunctionsCount(), 0);
}

// A damaged chunk: one line names the chunk and the problem, nothing is
// read outside the game data, and the table (loaded before) is empty.
TEST_F(ExtensionChunk, DamagedChunksAreRefusedAndLeaveTheTableEmpty)
{
    const uint32_t past = 0x7FFFFFF0u;
    const size_t package = Word(m_body + 4);
    const size_t file = Word(package + 16);
    const size_t function = Word(file + 20);
    struct Case {
        size_t at;
        uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {m_body, 1000, "chunk EXTN: the list of 1000"},
        {m_body + 4, past, "chunk EXTN: package 0: its record lies outside"},
        {package + 4, past, "chunk EXTN: package 0: a name does not end"},
        {package + 12, 0x40000000u, "chunk EXTN: package 0: its list of 1073741824 files"},
        {package + 16, past, "chunk EXTN: package 0, file 0: its record lies outside"},
        {file + 8, past, "chunk EXTN: package 0, file 0: a name does not end"},
        {file + 16, 0x40000000u, "chunk EXTN: package 0, file 0: its list of 1073741824 functions"},
        {file + 20, past, "chunk EXTN: package 0, file 0, function 0: its record lies outside"},
        {function, past, "function 0: its name does not end"},
        {function + 20, 0x7FFFFFFFu, "function 0: its 2147483647 argument types run past"},
        {function + 4, 1u << 20, "function 0: its id 1048576 is above the highest id allowed"},
        // A text that runs to the end of the data without its NUL.
        {function + 16, static_cast<uint32_t>(m_file.size() - 2), "function 0: its external name does not end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> damaged = m_file;
        ASSERT_TRUE(Load(damaged));
        test_support::PutWord(damaged, c.at, c.value);
        // The data's last two bytes are no NUL.
        damaged[damaged.size() - 2] = 'x';
        damaged[damaged.size() - 1] = 'x';
        m_dbg.lines.clear();
        EXPECT_FALSE(Load(damaged));
        EXPECT_EQ(Extension_Count(), 0);
        EXPECT_EQ(Extension_Function_GetId("f"), -1);
        EXPECT_TRUE(m_dbg.Contains(c.line)) << m_dbg.Text();
    }
}

// One package of 40 files, the first with 40 functions. Pointing every
// file slot at the first file would build 1,600 function records from a
// chunk whose words can name a few hundred: refused, as many slots naming
// one record could otherwise build millions. Pointing two slots at one
// record within that bound is read as before.
TEST_F(ExtensionChunk, RecordsBuiltAreHeldToWhatTheChunkCanName)
{
    std::string functions;
    for (int k = 0; k < 40; ++k)
        functions += std::string(k == 0 ? "" : ", ") + R"({"name": "f)" + std::to_string(k) + R"(", "id": )" +
                     std::to_string(k) + "}";
    std::string files = R"({"filename": "a.so", "functions": [)" + functions + "]}";
    for (int j = 1; j < 40; ++j) files += R"(, {"filename": "b.so"})";
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(gamepack::PackJson(R"({"extensions": [{"name": "many", "files": [)" + files + "]}]}", ".", packed,
                                   error))
        << error;
    ASSERT_TRUE(test_support::FindChunk(packed, "EXTN", &m_body, &m_length));
    const size_t package = test_support::U32(packed, m_body + 4);
    const uint32_t first = test_support::U32(packed, package + 16);
    ASSERT_LT(m_length / 4, 1600u);

    ASSERT_TRUE(Load(packed)) << m_dbg.Text();
    EXPECT_EQ(Extension_Package(0)->GetIncludesFile(39)->GetFunctionsCount(), 0);

    std::vector<uint8_t> twice = packed;
    test_support::PutWord(twice, package + 16 + 4, first);
    ASSERT_TRUE(Load(twice)) << m_dbg.Text();
    EXPECT_EQ(Extension_Package(0)->GetIncludesFile(1)->GetFunctionsCount(), 40);

    std::vector<uint8_t> everyOne = packed;
    for (size_t j = 1; j < 40; ++j) test_support::PutWord(everyOne, package + 16 + 4 * j, first);
    m_dbg.lines.clear();
    EXPECT_FALSE(Load(everyOne));
    EXPECT_EQ(Extension_Count(), 0);
    EXPECT_TRUE(m_dbg.Contains("chunk EXTN: package 0, file ")) << m_dbg.Text();
    EXPECT_TRUE(m_dbg.Contains("40 functions would build more records than the chunk's")) << m_dbg.Text();
}

TEST(ExtensionRecords, DefaultsAndBounds)
{
    CExtensionFunction f;
    EXPECT_EQ(f.GetArgCount(), -1);
    EXPECT_EQ(f.GetReturnType(), CExtensionFunction::kReal);
    EXPECT_EQ(f.GetName(), nullptr);
    EXPECT_EQ(f.GetScript(), nullptr);
    for (int i = 0; i < CExtensionFunction::kArgTypes; ++i) EXPECT_EQ(f.GetArgType(i), 2);
    f.SetArgType(16, 1);
    f.SetArgType(-1, 1);
    EXPECT_EQ(f.GetArgType(16), 2);
    f.SetArgType(15, 1);
    EXPECT_EQ(f.GetArgType(15), 1);
    f.SetName("n");
    f.SetName(nullptr);  // a null text leaves the field null
    EXPECT_EQ(f.GetName(), nullptr);

    CExtensionFile file;
    file.SetFunctionsCount(3);
    EXPECT_EQ(file.GetFunctionsCount(), 3);
    EXPECT_EQ(file.GetFunctionsData(2)->GetArgCount(), -1);  // a default record
    EXPECT_EQ(file.GetFunctionsData(3), nullptr);
    EXPECT_EQ(file.GetFunctionsData(-1), nullptr);
    file.GetFunctionsData(0)->SetName("keep");
    file.SetFunctionsCount(1);
    EXPECT_STREQ(file.GetFunctionsData(0)->GetName(), "keep");
    file.SetConstantsCount(-4);
    EXPECT_EQ(file.GetConstantsCount(), 0);
    file.SetConstantsCount(2);
    file.GetConstantsData(1)->Setname("C");
    file.GetConstantsData(1)->SetValue("3");
    EXPECT_STREQ(file.ConstantFindName("C")->GetValue(), "3");
    EXPECT_EQ(file.ConstantFindName("D"), nullptr);
    file.SetFileName("x.dll");
    file.SetKind(2);
    file.Clear();
    EXPECT_EQ(file.GetFileName(), nullptr);
    EXPECT_EQ(file.GetKind(), 0);
    EXPECT_EQ(file.GetFunctionsCount(), 0);
    EXPECT_EQ(file.GetConstantsCount(), 0);
}

// The same name in two files: the earlier file's function; by id the
// same; constants likewise.
TEST(ExtensionRecords, LookUpsFindTheFirstMatchInFileOrder)
{
    CExtensionPackage package;
    package.SetIncludesCount(2);
    for (int j = 0; j < 2; ++j) {
        CExtensionFile* file = package.GetIncludesFile(j);
        file->SetFunctionsCount(2);
        file->GetFunctionsData(0)->SetName("other");
        file->GetFunctionsData(0)->SetId(10 + j);
        file->GetFunctionsData(1)->SetName("shared");
        file->GetFunctionsData(1)->SetId(20 + j);
        file->SetConstantsCount(1);
        file->GetConstantsData(0)->Setname("K");
        file->GetConstantsData(0)->SetValue(j == 0 ? "first" : "second");
    }
    EXPECT_EQ(package.FunctionFindName("shared")->GetId(), 20);
    EXPECT_EQ(package.FunctionFindId(21), package.GetIncludesFile(1)->GetFunctionsData(1));
    EXPECT_EQ(package.FunctionFindName("none"), nullptr);
    EXPECT_EQ(package.FunctionFindName(nullptr), nullptr);
    EXPECT_EQ(package.FunctionFindId(99), nullptr);
    EXPECT_STREQ(package.ConstantFindName("K")->GetValue(), "first");
    EXPECT_EQ(package.GetIncludesFile(2), nullptr);
}

// The default folder is "temp" and a number below 999 drawn from the
// game's sequence, by the constructor and again by Clear.
TEST(ExtensionRecords, DefaultFolderDrawsFromTheGameSequence)
{
    const std::string first = Folder(5, 1);
    const std::string second = Folder(5, 2);
    InitRandom(5);
    CExtensionPackage package;
    EXPECT_EQ(package.GetFolder(), first);
    package.SetName("p");
    package.SetIncludesCount(1);
    package.Clear();
    EXPECT_EQ(package.GetFolder(), second);
    EXPECT_EQ(package.GetName(), nullptr);
    EXPECT_EQ(package.GetIncludesCount(), 0);
}

TEST(ExtensionRecords, AssignCopiesDeeply)
{
    CExtensionPackage source;
    source.SetName("src");
    source.SetFolder("dir");
    source.SetIncludesCount(1);
    CExtensionFile* file = source.GetIncludesFile(0);
    file->SetFileName("a.dll");
    file->SetFunction_Init("i");
    file->SetFunctionsCount(1);
    CExtensionFunction* f = file->GetFunctionsData(0);
    f->SetName("fn");
    f->SetId(4);
    f->SetArgCount(2);
    f->SetArgType(1, 1);
    file->SetConstantsCount(1);
    file->GetConstantsData(0)->Setname("C");

    CExtensionPackage copy;
    copy.SetIncludesCount(3);
    copy.Assign(&source);
    source.SetName("changed");
    f->SetName("changed");
    EXPECT_STREQ(copy.GetName(), "src");
    EXPECT_STREQ(copy.GetFolder(), "dir");
    ASSERT_EQ(copy.GetIncludesCount(), 1);
    const CExtensionFile* copied = copy.GetIncludesFile(0);
    EXPECT_NE(copied, file);
    EXPECT_STREQ(copied->GetFileName(), "a.dll");
    EXPECT_STREQ(copied->GetFunction_Init(), "i");
    ASSERT_EQ(copied->GetFunctionsCount(), 1);
    EXPECT_STREQ(copied->GetFunctionsData(0)->GetName(), "fn");
    EXPECT_EQ(copied->GetFunctionsData(0)->GetId(), 4);
    EXPECT_EQ(copied->GetFunctionsData(0)->GetArgCount(), 2);
    EXPECT_EQ(copied->GetFunctionsData(0)->GetArgType(1), 1);
    EXPECT_STREQ(copied->GetConstantsData(0)->GetName(), "C");
}

}  // namespace
