// The packer's byte-code assembler: source lines against hand-encoded
// instruction words, the faults it names, and a packed game whose assembled
// code the runner loads and binds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assembler.h"
#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "data/chunk_reader.h"
#include "gamepack.h"
#include "json_reader.h"
#include "packed_file.h"
#include "../code/packed_game_fixture.h"

namespace {

using gamepack::AsmProgram;
using gamepack::AsmScope;
using Words = std::vector<uint32_t>;

// Faults start with the fixed place "code[0].asm", which the tests below expect. The string list
// is both input and output: push.s looks its text up there and appends it when new. newer stands
// for header version 15 on.
AsmProgram Assemble(const std::vector<std::string>& lines, std::vector<std::string>& strings, bool newer = true)
{
    return gamepack::Assemble(lines, "code[0].asm", newer, strings);
}

// Every instruction family, each line alone. Variable operands hold only
// their flag bits here: the packer's chain writer fills the id field.
TEST(Assembler, LinesGiveTheirInstructionWords)
{
    // The top byte of a word is the operation, then come two 4-bit types and 16 low bits. The
    // first suffix goes into the lower type field: sub.l.i has l = 3 and i = 2, which gives
    // 0x0D230000. Operands of 64 bits follow with the low word first, so 0x100000002 becomes 2, 1.
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        {"push.d 1.5", {0x40000000, 0x00000000, 0x3FF80000}},
        {"push.d -2.5e0", {0x40000000, 0x00000000, 0xC0040000}},
        {"push.d 3", {0x40000000, 0x00000000, 0x40080000}},
        {"push.f 2.5", {0x40010000, 0x40200000}},
        {"push.i -2", {0x40020000, 0xFFFFFFFE}},
        {"push.i 0xFFFFFFFF", {0x40020000, 0xFFFFFFFF}},
        {"push.l 0x100000002", {0x40030000, 0x00000002, 0x00000001}},
        {"push.l -1", {0x40030000, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"push.b true", {0x40040000, 1}},
        {"push.b false", {0x40040000, 0}},
        {"push.s \"first\"", {0x40060000, 0}},  // already in the list
        {"push.s \"say \\\"hi\\\"\\n\"", {0x40060000, 1}},
        {"push.e -1", {0x000FFFFF}},
        {"push.u", {0x00090000}},
        {"pushi.e 300", {0x040F012C}},
        {"pushi.e -32768", {0x040F8000}},
        // Variable references: instance in the word's low 16 bits, flag
        // bits 28-31 in the operand.
        {"push.v self.hp", {0x4005FFFF, 0xA0000000}},
        {"push.v other.hp[]", {0x4005FFFE, 0x20000000}},
        {"push.v all.hp", {0x4005FFFD, 0xA0000000}},
        {"push.v noone.hp", {0x4005FFFC, 0xA0000000}},
        {"push.v global.hp", {0x4005FFFB, 0xA0000000}},
        {"push.v builtin.hp", {0x4005FFFA, 0xA0000000}},
        {"push.v local.hp", {0x4005FFF9, 0xA0000000}},
        {"push.v localself.hp", {0x4005FFF8, 0xA0000000}},
        {"push.v objval.hp", {0x4005FFF7, 0xA0000000}},
        {"push.v objkey.hp", {0x4005FFF6, 0xA0000000}},
        {"push.v scope.hp", {0x4005FFF5, 0xA0000000}},
        {"push.v chain.hp", {0x4005FFF4, 0xA0000000}},
        {"push.v arg.3", {0x4005FFF3, 0xA0000003}},
        {"push.v arg[2].1", {0x4005FFF3, 0xA0000201}},
        {"push.v unset.hp", {0x4005FFF2, 0xA0000000}},
        {"push.v 7.hp", {0x40050007, 0xA0000000}},
        {"push.v -3.hp", {0x4005FFFD, 0xA0000000}},
        {"push.v 100005.hp", {0x40050005, 0xE0000000}},
        {"push.v [stack].hp", {0x40050000, 0x80000000}},
        {"push.v [stack].hp[]", {0x40050000, 0x00000000}},
        {"pushloc.v i", {0x4105FFF9, 0xA0000000}},
        {"pushglb.v g", {0x4205FFFB, 0xA0000000}},
        {"pushbltn.v room", {0x4305FFFA, 0xA0000000}},
        // pop.<first>.<second>: first type 5 takes the reference on top,
        // first type 2 the value on top; "fixed" is bit 28.
        {"pop.v.i self.hp", {0x4525FFFF, 0xA0000000}},
        {"pop.i.v global.hp fixed", {0x4552FFFB, 0xB0000000}},
        {"pop.v.v local.i", {0x4555FFF9, 0xA0000000}},
        {"pop.e.v 4 -1", {0x055FFF04}},
        {"popz.v", {0x1E050000}},
        {"popz.i", {0x1E020000}},
        {"dup.i 1", {0x06020000}},
        {"dup.v 3", {0x06050002}},
        {"dup.d below 2", {0x06008002}},
        {"dup.v 2 1 swap", {0x06050121}},
        {"conv.i.d", {0x07020000}},
        {"conv.v.b mode 1", {0x07450100}},
        // Operators: the first suffix is the top value (the right operand),
        // the second the value beneath it (the left operand).
        {"mul.v.v", {0x08550000}},
        {"div.d.d", {0x09000000}},
        {"rem.i.i", {0x0A220000}},
        {"mod.i.l", {0x0B320000}},
        {"add.i.d", {0x0C020000}},
        {"sub.l.i", {0x0D230000}},
        {"and.b.b", {0x0E440000}},
        {"or.b.v", {0x0F540000}},
        {"xor.i.i mode 3", {0x10220300}},
        {"shl.i.i", {0x13220000}},
        {"shr.i.i unsigned", {0x14228000}},
        {"shr.l.l mode 2 unsigned", {0x14338200}},
        {"neg.d", {0x11000000}},
        {"not.b mode 1", {0x12040100}},
        {"cmp.i.d lt", {0x15020100}},
        {"cmp.d.d gt", {0x15000600}},
        {"cmp.v.v olt", {0x15550700}},
        {"cmp.v.v in", {0x15550B00}},
        {"cmp.v.v sne", {0x15550F00}},
        {"cmp.s.s 12", {0x15660C00}},
        {"call.i abs 1", {0x59020001, 0}},
        {"call.i #100003 2", {0x59020002, 100003}},
        {"callv.v 2", {0x19050002}},
        {"ret.v", {0x1C050000}},
        {"ret.e", {0x1C0F0000}},
        {"exit.i", {0x1D020000}},
        {"popenv.break", {0x1BF00000}},
        {"break 0", {0xFFFF0000}},
        {"break -1", {0xFFFFFFFF}},
        {"break.e 0", {0xFF0F0000}},
        {".word 0x12345678", {0x12345678}},
        {".word -1", {0xFFFFFFFF}},
        {"  push.i 1   ; a comment \"not a string", {0x40020000, 1}},
        {"; only a comment", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // Each line gets a fresh list, so "first" is index 0 and any new text is index 1, whatever
        // the lines before it added.
        std::vector<std::string> strings = {"first"};
        try {
            EXPECT_EQ(Assemble({c.line}, strings).words, c.words) << c.line;
        } catch (const gamepack::PackError& e) {
            // A fault is caught per line, so one refused line does not hide the results of those
            // after it.
            ADD_FAILURE() << c.line << ": " << e.message;
        }
    }
}

TEST(Assembler, StringsAreSharedAndAppended)
{
    std::vector<std::string> strings = {"first"};
    // A semicolon inside quotes belongs to the string and starts no comment. The last line reaches
    // the assembler as two backslashes in quotes, the escape for a single one.
    const AsmProgram p = Assemble({"push.s \"a;b\"", "push.s \"first\"", "push.s \"a;b\"", "push.s \"\\\\\""}, strings);
    // The second "a;b" takes index 1 again, and only the backslash text adds another entry, at 2.
    EXPECT_EQ(p.words, (Words{0x40060000, 1, 0x40060000, 0, 0x40060000, 1, 0x40060000, 2}));
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "a;b", "\\"}));
}

// Branch and with-block offsets count words from the branching word, to
// labels before and after it, on their own line or before an instruction.
TEST(Assembler, LabelsGiveBranchOffsetsBothWays)
{
    std::vector<std::string> strings;
    const AsmProgram p = Assemble({"top: pushi.e 1",
                                   "  bf done",
                                   "  pushenv.obj tail",
                                   "inner:",
                                   "  popz.i",
                                   "  b top",
                                   "tail: popenv inner",
                                   "done:",
                                   "  bt top",
                                   "  pushenv far",
                                   "  push.d 0.0",
                                   "far: exit.i"},
                                  strings);
    // Offsets are 23-bit two's complement. "b top" is word 4 and its target word 0, so -4 is
    // stored as 0x7FFFFC. "bf done" goes from word 1 to word 6, which gives 5. "pushenv far" at
    // word 7 gets 4, because push.d between them counts as three words. The .obj form also sets
    // bit 23.
    EXPECT_EQ(p.words, (Words{0x040F0001, 0x18000005, 0x1A800003, 0x1E020000, 0x167FFFFC, 0x1B7FFFFE, 0x177FFFFA,
                              0x1A000004, 0x40000000, 0, 0, 0x1D020000}));
}

// The names an entry refers to, with how the runner binds each: built-in
// names by lookup, local forms as locals, global as globals, the rest as
// instance variables; arguments and #ids have no record.
TEST(Assembler, ReferencesRecordNameScopeAndInstruction)
{
    std::vector<std::string> strings;
    // Each of these instructions is two words long, so line n starts at byte 8 * (n - 1). The
    // expected positions below follow from that.
    const AsmProgram p = Assemble({"push.v self.x", "push.v other.hp", "push.v global.total", "pop.v.v local.i",
                                   "push.v chain.i", "push.v localself.j", "pushbltn.v hp", "push.v global.room",
                                   "push.v arg.0", "call.i abs 1", "call.i #5 0", "call.i abs 1"},
                                  strings);
    // The built-in lookup comes before the global form, so global.room is Builtin while
    // global.total is Global. The pushbltn form makes even hp Builtin, though other.hp is an
    // instance variable.
    const struct {
        const char* name;
        AsmScope scope;
        uint32_t at;
    } expected[] = {
        {"x", AsmScope::Builtin, 0},    {"hp", AsmScope::Instance, 8}, {"total", AsmScope::Global, 16},
        {"i", AsmScope::Local, 24},     {"i", AsmScope::Local, 32},    {"j", AsmScope::Local, 40},
        {"hp", AsmScope::Builtin, 48},  {"room", AsmScope::Builtin, 56},
    };
    ASSERT_EQ(p.variables.size(), std::size(expected));
    for (size_t i = 0; i < p.variables.size(); i++) {
        EXPECT_EQ(p.variables[i].name, expected[i].name) << i;
        EXPECT_EQ(p.variables[i].scope, expected[i].scope) << i;
        EXPECT_EQ(p.variables[i].at, expected[i].at) << i;
        // The first eight source lines hold one variable reference each, so the entry number plus
        // 1 is its line.
        EXPECT_EQ(p.variables[i].line, static_cast<int>(i) + 1) << i;
    }
    // Both calls of abs are kept as separate references, since each has an operand to be filled
    // in. The call by #5 between them, at byte 80, adds none.
    ASSERT_EQ(p.functions.size(), 2u);
    EXPECT_EQ(p.functions[0].name, "abs");
    EXPECT_EQ(p.functions[0].at, 72u);
    EXPECT_EQ(p.functions[1].at, 88u);
    EXPECT_EQ(p.functions[1].line, 12);

    // The runner's hook names, which array and object literals call.
    const AsmProgram hook = Assemble({"call.i @@NewZVLArray@@ 2"}, strings);
    ASSERT_EQ(hook.functions.size(), 1u);
    EXPECT_EQ(hook.functions[0].name, "@@NewZVLArray@@");
}

TEST(Assembler, FaultsNameTheLine)
{
    const struct {
        std::vector<std::string> lines;
        bool newer;
        const char* message;
    } cases[] = {
        {{"frob.i"}, true, "line 1: unknown mnemonic \"frob.i\""},
        {{"pushenv.x l", "l:"}, true, "line 1: unknown mnemonic \"pushenv.x\""},
        {{"popz.i", "push.x 1"}, true, "line 2: bad type suffix \"x\""},
        {{"add.ii.d"}, true, "line 1: bad type suffix \"ii\""},
        {{"pushi.i 1"}, true, "line 1: bad type suffix \"i\""},
        {{"add.i"}, true, "line 1: \"add\" takes 2 type suffixes"},
        {{"b.i top"}, true, "line 1: \"b\" takes 0 type suffixes"},
        {{"b nowhere"}, true, "line 1: unknown label \"nowhere\""},
        {{"a:\npopz.i\na: exit.i"}, true, "line 3: duplicate label \"a\" (first on line 1)"},
        {{"pushi.e 40000"}, true, "line 1: value 40000 out of range -32768..32767"},
        {{"push.i 0x100000000"}, true, "line 1: value 0x100000000 out of range -2147483648..4294967295"},
        {{"cmp.i.i 16"}, true, "line 1: value 16 out of range 1..15"},
        {{"conv.i.d mode 16"}, true, "line 1: value 16 out of range 0..15"},
        {{"push.v arg.256"}, true, "line 1: value 256 out of range 0..255"},
        {{"push.v 40000.x"}, true,
         "line 1: instance 40000 is neither a 16-bit number nor an instance id 100000..132767"},
        {{"push.s \"abc"}, true, "line 1: unterminated string"},
        {{"push.s \"a\\tb\""}, true, "line 1: unknown escape \\t in a string"},
        {{"push.s abc"}, true, "line 1: expected a string in double quotes, not \"abc\""},
        {{"push.v x"}, true, "line 1: expected a variable reference such as self.x, not \"x\""},
        {{"push.v self.1x"}, true, "line 1: expected a variable reference such as self.x, not \"self.1x\""},
        {{"push.d 1.5.2"}, true, "line 1: expected a number, not \"1.5.2\""},
        {{"push.i 1.5"}, true, "line 1: expected an integer, not \"1.5\""},
        {{"push.i 1 2"}, true, "line 1: unexpected \"2\" after the operands"},
        {{"push.i"}, true, "line 1: \"push.i\" needs more operands"},
        {{"call.i \"abs\" 1"}, true, "line 1: expected a function name or #id, not \"abs\""},
        {{"call.i @@NewZVLArray 1"}, true, "line 1: expected a function name or #id, not \"@@NewZVLArray\""},
        {{"dup.v 2 1"}, true, "line 1: a dup with two counts is the swap form: \"dup.v A B swap\""},
        {{"pop.i.v self.x fixed"}, false,
         "line 1: \"fixed\" (bit 28) needs header version 15 on: before, the bit belongs to the chain"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> strings;
        try {
            Assemble(c.lines, strings, c.newer);
            // Reached only when the assembler accepted the line, as a fault leaves the block by
            // exception.
            ADD_FAILURE() << c.message << ": no fault";
        } catch (const gamepack::PackError& e) {
            // The whole text is compared, so a change of wording in the assembler has to be made
            // here as well.
            EXPECT_EQ(e.message, std::string("code[0].asm: ") + c.message);
        }
    }
}

// The description: "asm" as lines or as one text, never beside "words".
TEST(Assembler, CodeEntriesTakeAsmInsteadOfWords)
{
    // In the .word case 0x40000000 is read as push.d, which needs two more words, so raw words are
    // held to instruction lengths too. In the locals case i and j take slots 0 and 1, while
    // "locals": 1 leaves room for slot 0 only. The last case shows that one instruction cannot be
    // claimed both by assembled code and by a "refs" entry.
    const struct {
        const char* json;
        const char* error;  // empty: packs
    } cases[] = {
        {R"({"code": [{"name": "a", "asm": ["pushi.e 1", "ret.e"]}]})", ""},
        {R"({"code": [{"name": "a", "asm": "pushi.e 1\nret.e"}]})", ""},
        {R"({"code": [{"name": "a", "words": [0], "asm": ["exit.i"]}]})",
         "code[0].asm: a code entry gives its byte code as \"words\" or as \"asm\", not both"},
        {R"({"code": [{"name": "a", "asm": [1]}]})", "code[0].asm[0]: expected a string"},
        {R"({"code": [{"name": "a", "asm": ["exit.i", "ret"]}]})", "code[0].asm: line 2: \"ret\" takes 1 type suffix"},
        {R"({"code": [{"name": "a", "asm": ["exit.i", ".word 0x40000000"]}]})",
         "code[0].asm: the instruction at byte 4 runs past the end of the words"},
        {R"({"code": [{"name": "a", "locals": 1, "asm": ["push.v local.i", "push.v local.j"]}]})",
         "code[0].asm: uses local slot 1 but \"locals\" is 1"},
        {R"({"code": [{"name": "a", "asm": ["call.i f 0"]}],
             "functions": [{"name": "g", "refs": [{"code": "a", "at": 0}]}]})",
         "functions[0].refs[0]: the instruction is also referred to by code[0].asm line 1"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        // Packing must succeed exactly when no error is expected, and the error text must then be
        // empty.
        EXPECT_EQ(gamepack::PackJson(c.json, ".", out, error), c.error[0] == '\0') << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

// The records the packer makes for assembled references: from version 15
// one per name and binding, with the next free slot of its kind (a record
// the description gives is shared); before, one per name.
TEST(Assembler, RecordsPerNameAndBinding)
{
    // The references of "a" stand at bytes 0, 8, 16, 24 and 32 and its call at byte 40, two words
    // each. The distances checked below are differences of these.
    const std::string code = R"("code": [{"name": "a", "asm": ["push.v self.hp", "push.v global.hp", "push.v self.x",
        "push.v local.i", "push.v other.hp", "call.i f 0"]}, {"name": "b", "asm": ["call.i f 0"]}])";
    struct Record {
        std::string name;
        int32_t kind, slot;
        uint32_t count, first;
    };
    for (const int version : {15, 14}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const bool newer = version >= 15;
        // The description gives hp as an instance variable in slot 4, which self.hp and other.hp
        // must then use instead of getting a record of their own. The older version has no kinds
        // or slots, so nothing is given there.
        const std::string shared = newer ? R"(, "variables": [{"name": "hp", "kind": -1, "slot": 4}])" : "";
        const std::vector<uint8_t> f =
            packed::Pack(R"({"header": {"version": )" + std::to_string(version) + "}, " + code + shared + "}");
        const std::vector<packed::Chunk> chunks = packed::Walk(f);
        const packed::Chunk vari = *packed::Find(chunks, "VARI");
        const packed::Chunk func = *packed::Find(chunks, "FUNC");
        // Records have 20 bytes after a header of three counts in the newer layout, and 12 bytes
        // with no header in the older one. In both, the reference count and the first position are
        // the last two words, so they are read back from the end of the record.
        const size_t size = newer ? 20 : 12, from = vari.body + (newer ? 12 : 0);
        std::vector<Record> records;
        for (size_t at = from; at < vari.body + vari.length; at += size) {
            records.push_back({packed::NameAt(f, at), newer ? packed::I32(f, at + 4) : 0,
                               newer ? packed::I32(f, at + 8) : 0, packed::U32(f, at + size - 8),
                               packed::U32(f, at + size - 4)});
        }
        // The first position of a record is a file offset to the instruction, so that of self.hp
        // is also where the code of "a" begins. The test for empty avoids indexing nothing; the
        // size checks below then report it.
        const size_t words = records.empty() ? 0 : records[0].first;  // "a" starts with self.hp
        if (newer) {
            // Five variable references make four records: hp as instance, hp as global, x and i.
            ASSERT_EQ(records.size(), 4u);
            EXPECT_EQ(packed::I32(f, vari.body), 1);      // globals
            // Slots 0 to 4 are counted because the given hp sits in slot 4, though it is the only
            // instance variable.
            EXPECT_EQ(packed::I32(f, vari.body + 4), 5);  // instances
            EXPECT_EQ(packed::I32(f, vari.body + 8), 1);  // locals
            // name kind slot count
            auto text = [](const Record& r) {
                return r.name + " " + std::to_string(r.kind) + " " + std::to_string(r.slot) + " " +
                       std::to_string(r.count);
            };
            // The text ends in the number of references: self.hp and other.hp share this record.
            EXPECT_EQ(text(records[0]), "hp -1 4 2");
            EXPECT_EQ(text(records[1]), "hp -5 0 1");
            // A built-in variable has no slot of its own, so both fields hold -6.
            EXPECT_EQ(text(records[2]), "x -6 -6 1");
            EXPECT_EQ(text(records[3]), "i -7 0 1");
            EXPECT_EQ(records[1].first, words + 8);
            // The chain of hp: its first operand holds the distance to the
            // second (other.hp at byte 32) under its flags.
            EXPECT_EQ(packed::U32(f, words + 4), 0xA0000000u | 32u);
            // other.hp is the last in its chain, so its operand at byte 36 keeps its flags and
            // holds no distance.
            EXPECT_EQ(packed::U32(f, words + 36), 0xA0000000u);
        } else {
            ASSERT_EQ(records.size(), 3u);
            EXPECT_EQ(records[0].name, "hp");
            // Without kinds, global.hp joins the record of self.hp and other.hp, which makes three
            // references.
            EXPECT_EQ(records[0].count, 3u);
            // The next hp is now global.hp at byte 8, not other.hp at byte 32, so the distance is
            // 8.
            EXPECT_EQ(packed::U32(f, words + 4), 0xA0000000u | 8u);
            EXPECT_EQ(records[1].name, "x");
            EXPECT_EQ(records[2].name, "i");
        }
        // One function record; its chain runs from "a" into "b".
        const size_t fn = func.body + (newer ? 4 : 0);
        EXPECT_EQ(packed::NameAt(f, fn), "f");
        // One call from "a" and one from "b" are counted together.
        EXPECT_EQ(packed::U32(f, fn + 4), 2u);
        // The chain starts at the call in "a", 40 bytes into its code.
        EXPECT_EQ(packed::U32(f, fn + 8), words + 40);
    }
}

// The packer's list of built-in variable names is the runner's table.
TEST(Assembler, BuiltinNamesAreTheRunnersTable)
{
    // The runner's table has to be filled before it is read, and the names are copied into the set
    // before the table is taken down again.
    INITIALIZE_Variable_BuiltIn();
    const std::vector<std::string>& names = gamepack::BuiltinVariableNames();
    // Comparing sets leaves order and repeats out of account: a name found on one side only is
    // what fails.
    const std::set<std::string> packer(names.begin(), names.end());
    std::set<std::string> runner;
    for (int i = 0; i < builtin_numb; i++) {
        // Entries without a name are skipped, since a string cannot be made from a null pointer.
        if (builtin_variables[i].f_name != nullptr) runner.insert(builtin_variables[i].f_name);
    }
    FINALIZE_Variable_BuiltIn();
    EXPECT_EQ(packer, runner);
}

// ---------------------------------------------------------------------------
// Round trip: a game packed with assembled code, loaded by the runner.

// The words of code entry index in the loaded game data (newer layout).
const uint8_t* LoadedWords(int index)
{
    // The file is a tag and a length, then chunks of tag, length and body from byte 8 on. The
    // length leaves out those first 8 bytes, so the file ends at length + 8, and a chunk header
    // must fit before that to be read.
    const uint8_t* base = g_pWADBaseAddress;
    uint32_t length;
    std::memcpy(&length, base + 4, 4);
    for (uint32_t at = 8; at + 8 <= length + 8;) {
        uint32_t chunk;
        std::memcpy(&chunk, base + at + 4, 4);
        if (std::memcmp(base + at, "CODE", 4) == 0) {
            uint32_t entry;
            // The chunk body is a count followed by one offset per entry, hence the extra 4. The
            // index must be one the packed game has.
            std::memcpy(&entry, base + at + 8 + 4 + 4 * index, 4);
            int32_t relative;
            std::memcpy(&relative, base + entry + 12, 4);
            // The distance counts from its own field at entry + 12, not from the start of the
            // entry. It is signed, so the code may lie before the entry.
            return base + entry + 12 + relative;
        }
        at += 8 + chunk;
    }
    ADD_FAILURE() << "no code chunk";
    // The failure is already recorded here, but the caller must still stop on null before it reads
    // operands.
    return nullptr;
}

// The text of entry index of the string list.
std::string LoadedString(uint32_t index)
{
    // The same walk as in LoadedWords, but only the STRG chunk ends it, so the loaded game must
    // have one.
    const uint8_t* base = g_pWADBaseAddress;
    for (uint32_t at = 8;;) {
        uint32_t chunk;
        std::memcpy(&chunk, base + at + 4, 4);
        if (std::memcmp(base + at, "STRG", 4) == 0) {
            uint32_t count, entry, size;
            std::memcpy(&count, base + at + 8, 4);
            // An index past the list gives a text that fails the comparison instead of a read
            // outside the table.
            if (index >= count) return "<none>";
            std::memcpy(&entry, base + at + 12 + 4 * index, 4);
            std::memcpy(&size, base + entry, 4);
            // The offset leads to a 4-byte length with the characters right behind it, so the text
            // is taken by length and not up to a zero byte.
            return std::string(reinterpret_cast<const char*>(base + entry + 4), size);
        }
        at += 8 + chunk;
    }
}

// Reads the word after the instruction at byte at, so it fits only instructions that have an
// operand. Copying the bytes makes no demand on alignment.
uint32_t Operand(const uint8_t* words, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, words + at + 4, 4);
    return v;
}

class AssembledGame : public packed_game_test::PackedGame {};

TEST_F(AssembledGame, RunnerBindsEveryAssembledReference)
{
    // The numbers behind the semicolons are byte positions, and the assembler drops them as
    // comments. Only total has a record in the description; those for hp, x, i and abs must come
    // from the packer. The order of the entries gives the indices used below: 0 for the sum
    // script, 1 for main.
    Start(R"({"header": {"version": 15}, "strings": ["first"],
        "rooms": [{"name": "r", "width": 64, "height": 64}],
        "code": [
          {"name": "bc_Script_sum", "arguments": 2, "asm": [
            "push.v arg.0", "push.v arg.1", "add.v.v", "ret.v"]},
          {"name": "main", "asm": [
            "  push.s \"hello\"      ; 0",
            "  pop.v.s self.hp       ; 8",
            "  push.v other.hp[]     ; 16",
            "  push.v self.x         ; 24",
            "  pop.v.v global.total  ; 32",
            "  call.i abs 1          ; 40",
            "  pop.v.v local.i       ; 48",
            "  pushloc.v i           ; 56",
            "  call.i abs 1          ; 64",
            "  push.s \"first\"      ; 72",
            "  call.i #7 0           ; 80",
            "  exit.i"]}],
        "variables": [{"name": "total", "kind": -5, "slot": 3}]})",
          {});
    // The pointers lead into the loaded game data, so they hold only while the game stays loaded.
    const uint8_t* sum = LoadedWords(0);
    const uint8_t* main = LoadedWords(1);
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(main, nullptr);

    // The ids the runner binds the packer's records to: hp is the first
    // instance slot the packer hands out, total keeps the global slot the
    // description gives, i the first local slot, x the built-in variable.
    // (Start-up binds the compiled game's names afresh after the load, so
    // the slots are not asked of the name tables here.)
    const int hp = kVariableIdBase;
    const int total = kVariableIdBase + 3;
    const int x = Variable_BuiltIn_Find("x");
    int abs = -1;
    // The id of abs is asked of the runner, as its place in the function table is not fixed by
    // this test.
    ASSERT_TRUE(Code_Function_Find("abs", &abs));
    ASSERT_GE(x, 0);
    // Loading replaces the chain distance in each operand with the bound id and keeps the flag
    // bits. hp and i get the same number, because each kind counts its slots from 0 and the
    // instance field of the instruction tells them apart. A call operand is the plain function id
    // without flags, and #7 is left as written.
    const struct {
        uint32_t at;
        uint32_t operand;
    } expected[] = {
        {8, 0xA0000000u | static_cast<uint32_t>(hp)},
        {16, 0x20000000u | static_cast<uint32_t>(hp)},
        {24, 0xA0000000u | static_cast<uint32_t>(x)},
        {32, 0xA0000000u | static_cast<uint32_t>(total)},
        {40, static_cast<uint32_t>(abs)},
        {48, 0xA0000000u | static_cast<uint32_t>(kVariableIdBase)},
        {56, 0xA0000000u | static_cast<uint32_t>(kVariableIdBase)},
        {64, static_cast<uint32_t>(abs)},
        {80, 7},
    };
    for (const auto& e : expected) EXPECT_EQ(Operand(main, e.at), e.operand) << "operand at " << e.at;
    // String operands are indices into the packed list: "first" comes from the description, while
    // "hello" was added by the assembler.
    EXPECT_EQ(LoadedString(Operand(main, 0)), "hello");
    EXPECT_EQ(LoadedString(Operand(main, 72)), "first");
    // Arguments are written directly and pass the load unchanged.
    EXPECT_EQ(Operand(sum, 0), 0xA0000000u);
    // The argument number is in the low bits, so arg.1 differs from arg.0 by 1.
    EXPECT_EQ(Operand(sum, 8), 0xA0000001u);
    uint32_t ret;
    // Two pushes of 8 bytes and add.v.v with 4 put ret.v at byte 20.
    std::memcpy(&ret, sum + 20, 4);
    EXPECT_EQ(ret, 0x1C050000u);
}

}  // namespace
