// The packer's byte-code chunks (code entries, variable and function records
// with their reference chains) in both layouts, and the debug file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "packed_file.h"

namespace {

using packed::Chunk;
using packed::I32;
using packed::U32;
using Bytes = std::vector<uint8_t>;

// Packs byte code given as hex words and reads the resulting chunks back at fixed offsets. One
// description is built for versions 15 and 14, whose record sizes, headers and chain masks differ,
// and a single loop checks both. The centre of it is the reference chain: a variable or function
// record holds a count and the file offset of its first reference, and each referring
// instruction's operand holds the distance to the next. Further tests cover the refusals and the
// debug file that PackFile writes next to the game file.
uint16_t U16(const Bytes& f, size_t at)
{
    return packed::Read<uint16_t>(f, at);
}

// Two entries; "a" refers to x twice and to f once, "b" to x once. The
// operands carry flag bits that the chain must keep.
std::string Description(int version)
{
    const bool newer = version >= 15;
    // Ten words make up "a", with instructions at bytes 0, 8, 20, 28 and 36. The one at byte 8
    // carries two operand words, which is why the next starts at 20 and not at 16. Changing these
    // words means changing the "at" values below and the offsets in the test.
    std::string json = R"({"header": {"version": )" + std::to_string(version) + R"(}, "code": [
        {"name": "a", )" + std::string(newer ? R"("locals": 3, "arguments": 2, "flags": 5, )" : "") +
                       R"("words": ["0x4005FFFF", "0xA0000000", "0x40000000", 0, 0, "0x4555FFFF", "0xC0000000",
                                    "0x59020000", 0, "0x1D000000"]},)";
    // Stands between "a" and "b", so in the newer layout "b" is the third entry. Its entry value
    // 20 must be the start of an instruction in the parent.
    if (newer) json += R"({"name": "a_inner", "sub_function_of": "a", "entry": 20, "arguments": 1},)";
    // The references of x are listed as b+0, a+20, a+0 on purpose: the chain has to come out in
    // file order whatever the order here.
    json += R"({"name": "b", "words": ["0x4005FFFF", "0x20000000"]}],
        "variables": [{"name": "x", )" + std::string(newer ? R"("kind": -1, "slot": 4, )" : "") +
            R"("refs": [{"code": "b", "at": 0}, {"code": "a", "at": 20}, {"code": "a", "at": 0}]},
                      {"name": "unused"}],
        "functions": [{"name": "f", "refs": [{"code": "a", "at": 28}]}])";
    if (newer) json += R"(, "local_names": [{"function": "a", "names": ["i", "j"]}])";
    return json + "}";
}

TEST(PackCode, ChainsLinkEveryReferenceInFileOrder)
{
    for (const int version : {15, 14}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const bool newer = version >= 15;
        const Bytes f = packed::Pack(Description(version));
        const std::vector<Chunk> chunks = packed::Walk(f);
        const Chunk code = *packed::Find(chunks, "CODE");
        const Chunk vari = *packed::Find(chunks, "VARI");
        const Chunk func = *packed::Find(chunks, "FUNC");

        // ASSERT, since the offsets read next mean nothing if the count is wrong.
        ASSERT_EQ(U32(f, code.body), newer ? 3u : 2u);
        const size_t entryA = U32(f, code.body + 4);
        // The entry offsets follow the count word. "b" is the third offset in the newer layout, at
        // 4 + 2 * 4 = 12, and the second in the older one, at 8.
        const size_t entryB = U32(f, code.body + (newer ? 12 : 8));
        EXPECT_EQ(packed::NameAt(f, entryA), "a");
        EXPECT_EQ(U32(f, entryA + 4), 40u);
        // In the older layout the words follow straight after name and length. The newer layout
        // replaces both values below.
        size_t wordsA = entryA + 8, wordsB = entryB + 8;
        if (newer) {
            EXPECT_EQ(U16(f, entryA + 8), 3u);
            // Arguments and flags share 16 bits, with the flags in the top three: 2 | (5 << 13) is
            // 0xA002.
            EXPECT_EQ(U16(f, entryA + 10), 2u | (5u << 13));
            // The stored offset is signed and relative to its own position at entry + 12, not to
            // the start of the entry or the file. Two entries that share words therefore store
            // different values.
            wordsA = entryA + 12 + static_cast<size_t>(I32(f, entryA + 12));
            wordsB = entryB + 12 + static_cast<size_t>(I32(f, entryB + 12));
            EXPECT_EQ(U32(f, entryA + 16), 0u);
            // The sub-function shares its parent's words and marks its start.
            const size_t inner = U32(f, code.body + 8);
            EXPECT_EQ(packed::NameAt(f, inner), "a_inner");
            EXPECT_EQ(inner + 12 + static_cast<size_t>(I32(f, inner + 12)), wordsA);
            EXPECT_EQ(U32(f, inner + 4), 40u);
            EXPECT_EQ(U32(f, inner + 16), 20u);
        }
        EXPECT_EQ(U32(f, wordsA), 0x4005FFFFu);
        EXPECT_EQ(U32(f, wordsB), 0x4005FFFFu);

        // Variable x: three references, linked a+0 -> a+20 -> b+0.
        const size_t x = vari.body + (newer ? 12 : 0);
        EXPECT_EQ(packed::NameAt(f, x), "x");
        // Newer records hold name, kind, slot, count and first reference; older ones lack kind and
        // slot. The last two fields are the same in both, so countAt is reckoned back from the
        // record's end.
        const size_t recordSize = newer ? 20 : 12;
        if (newer) {
            EXPECT_EQ(I32(f, vari.body + 4), 5);  // instances cover slot 4
            EXPECT_EQ(I32(f, x + 4), -1);
            EXPECT_EQ(I32(f, x + 8), 4);
        }
        const size_t countAt = x + recordSize - 8;
        ASSERT_EQ(U32(f, countAt), 3u);
        const size_t refs[] = {wordsA, wordsA + 20, wordsB};
        // All three have bit 28 clear. The older layout uses that bit for the distance, so a flag
        // there could not be kept in both versions.
        const uint32_t flags[] = {0xA0000000, 0xC0000000, 0x20000000};
        ASSERT_EQ(U32(f, countAt + 4), refs[0]);
        const uint32_t distanceMask = newer ? 0x0FFFFFFF : 0x1FFFFFFF;
        for (size_t k = 0; k < 3; k++) {
            // The operand is the word after the instruction. For a+0 the next reference lies 20
            // bytes on, so the operand reads 0xA0000014: flags on top, distance below. The last
            // link has distance 0, and a reader must go by the count to know where the chain ends.
            const uint32_t operand = U32(f, refs[k] + 4);
            EXPECT_EQ(operand & ~distanceMask, flags[k]) << "reference " << k;
            const uint32_t distance = operand & distanceMask;
            EXPECT_EQ(distance, k < 2 ? refs[k + 1] - refs[k] : 0u) << "reference " << k;
        }
        // A record without references has count 0 and no first reference.
        EXPECT_EQ(U32(f, countAt + recordSize), 0u);
        EXPECT_EQ(U32(f, countAt + recordSize + 4), 0u);

        // Function f: one reference, whose operand holds distance 0.
        const size_t fRecord = func.body + (newer ? 4 : 0);
        if (newer) {
            EXPECT_EQ(U32(f, func.body), 1u);
        }
        EXPECT_EQ(packed::NameAt(f, fRecord), "f");
        EXPECT_EQ(U32(f, fRecord + 4), 1u);
        EXPECT_EQ(U32(f, fRecord + 8), wordsA + 28);
        EXPECT_EQ(U32(f, wordsA + 28 + 4), 0u);
        if (newer) {
            // The local names begin right after the single 12-byte function record: a count of
            // functions, then for each a count, its name, and pairs of index and name. With two
            // names that takes 28 bytes, which must end exactly at the end of the chunk.
            const size_t names = fRecord + 12;
            EXPECT_EQ(U32(f, names), 1u);
            EXPECT_EQ(U32(f, names + 4), 2u);
            EXPECT_EQ(packed::NameAt(f, names + 8), "a");
            EXPECT_EQ(U32(f, names + 12), 0u);
            EXPECT_EQ(packed::NameAt(f, names + 16), "i");
            EXPECT_EQ(U32(f, names + 20), 1u);
            EXPECT_EQ(packed::NameAt(f, names + 24), "j");
            EXPECT_EQ(names + 28, func.body + func.length);
        } else {
            // One bare record, with neither a count before it nor local names after it.
            EXPECT_EQ(func.length, 12u);
        }
    }
}

TEST(PackCode, BadByteCodeDescriptionsNameTheirKey)
{
    // Byte 0 is an instruction with a 4-byte operand, byte 4 is that operand, and byte 8 is an
    // instruction with an 8-byte operand. The reference rows below use these to show that only the
    // first kind can carry a chain link.
    const std::string code = R"("code": [{"name": "a", "words": ["0x4005FFFF", 0, "0x40000000", 0, 0, "0x1D000000"]},
                                          {"name": "b", "words": []}])";
    // json is a std::string because several rows are joined from the shared code at run time;
    // message can stay a pointer to a literal.
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {R"({"code": [{"name": "a", "words": ["0x40000000", 0]}]})", "code[0].words: the instruction at byte 0 runs"},
        {R"({"code": [{"name": "a", "words": ["0x4Z"]}]})", "code[0].words[0]: expected an integer or a hex"},
        {R"({"code": [{"name": "a"}, {"name": "a"}]})", "code[1].name: a second code entry"},
        {R"({"header": {"version": 14}, "code": [{"name": "a", "locals": 1}]})", "code[0].locals: only"},
        {R"({"code": [{"name": "a", "words": ["0x1D000000", "0x1D000000"]}, {"name": "s", "sub_function_of": "a"}]})",
         "code[1].entry: a sub-function needs"},
        {R"({"code": [{"name": "a", "words": ["0x40000000", 0, 0]}, {"name": "s", "sub_function_of": "a",
             "entry": 4}]})",
         "code[1].sub_function_of: entry 4 is not an instruction"},
        {("{" + std::string(code) + R"(, "variables": [{"name": "v", "refs": [{"code": "a", "at": 4}]}]})"),
         "variables[0].refs[0].at: byte 4 of \"a\" is not an instruction with a 4-byte operand"},
        {("{" + std::string(code) + R"(, "variables": [{"name": "v", "refs": [{"code": "a", "at": 8}]}]})"),
         "is not an instruction with a 4-byte operand"},
        {("{" + std::string(code) + R"(, "functions": [{"name": "f", "refs": [{"code": "zz", "at": 0}]}]})"),
         "functions[0].refs[0].code: \"zz\" is not a code entry"},
        {("{" + std::string(code) + R"(, "variables": [{"name": "v", "refs": [{"code": "a", "at": 0}]}],
             "functions": [{"name": "f", "refs": [{"code": "a", "at": 0}]}]})"),
         "functions[0].refs[0]: the instruction is already referred to by variables[0].refs[0]"},
        {R"({"header": {"version": 14}, "code": [{"name": "a", "words": ["0x4005FFFF", "0x10000000"]}],
             "variables": [{"name": "v", "refs": [{"code": "a", "at": 0}]}]})",
         "bit 28 of the operand belongs to the chain distance"},
        {R"({"header": {"version": 14}, "variables": [{"name": "v", "slot": 1}]})", "kind and slot exist only"},
        {R"({"header": {"version": 14}, "local_names": []})", "local_names: only the function chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Bytes out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(c.json, TEST_DATA_DIR, out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(PackCode, PackFileWritesTheDebugFileBesideTheGameFile)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pack_code_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string json = (dir / "game.json").string();
    FILE* f = std::fopen(json.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"debug": {"code": [{"source": "a = 1;", "info": [0, 7]}], "instances": ["i1"]}})", f);
    // Closing flushes the text to disk, which has to happen before PackFile opens the same path.
    std::fclose(f);

    std::string error;
    ASSERT_TRUE(gamepack::PackFile(json, (dir / "out.ios").string(), error)) << error;
    Bytes debug;
    {
        FILE* in = std::fopen((dir / "out.qxdebug").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        // An int and not a char, so that EOF stays distinct from a data byte of 0xFF.
        int ch;
        while ((ch = std::fgetc(in)) != EOF) debug.push_back(static_cast<uint8_t>(ch));
        std::fclose(in);
    }
    const std::vector<Chunk> chunks = packed::Walk(debug);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].tag, "DBGI");
    EXPECT_EQ(chunks[1].tag, "INST");
    EXPECT_EQ(chunks[2].tag, "SCPT");
    // The chunk body holds a count and then an offset to the info list. That list is a count of 2
    // followed by the values 0 and 7, so the 7 lies at info + 8.
    const size_t info = U32(debug, chunks[0].body + 4);
    EXPECT_EQ(U32(debug, info), 2u);
    EXPECT_EQ(U32(debug, info + 8), 7u);
    EXPECT_EQ(packed::NameAt(debug, U32(debug, chunks[1].body + 4)), "i1");
    EXPECT_EQ(packed::NameAt(debug, U32(debug, chunks[2].body + 4)), "a = 1;");

    // A game file name without an extension leaves the runner no debug file
    // name to find: refused rather than written where it is never read.
    EXPECT_FALSE(gamepack::PackFile(json, (dir / "noext").string(), error));
    EXPECT_NE(error.find("no extension"), std::string::npos) << error;
    // The refusal must leave no game file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "noext"));
    std::filesystem::remove_all(dir);
}

}  // namespace
