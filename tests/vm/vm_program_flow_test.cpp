// Stack and variable instructions, with-blocks, calls and events as short
// programs. The stack forms run in the test process; programs that name
// variables, scripts and built-ins are packed as a small byte-code game and
// run for one of its instances, each program a script of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code/script.h"
#include "code/vm.h"
#include "code/vm_translate.h"
#include "world/instance.h"
#include "../code/packed_game_fixture.h"
#include "assembler.h"
#include "vm_program.h"

namespace {

using vm_program::Arguments;
using vm_program::Lines;
using vm_program::Expect;
using vm_program::Outcome;

// ---------------------------------------------------------------------------
// Duplicating, reordering and discarding stack values (arg.0 is the string
// "ab", arg.1 the number 7, arg.2 the number 2).

TEST(VMProgramStack, DupReorderAndDiscard)
{
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        {"push.i 3 / dup.i 1 / add.i.i / conv.i.v", "real 6"},
        {"push.l 5 / dup.l 1 / mul.l.l / conv.l.v", "int64 25"},
        {"push.i 10 / push.i 3 / dup.i 2 / sub.i.i / conv.i.v", "real 7"},
        {"push.i 10 / push.i 3 / push.i 1 / dup.i below 2 / conv.i.v", "real 10"},
        {"push.d 10 / push.d 3 / push.d 1 / dup.d below 1 / conv.d.v", "real 3"},
        {"push.s \"ab\" / dup.s 1 / add.s.s / conv.s.v", "string \"abab\""},
        {"push.v arg.0 / dup.v 1 / add.v.v", "string \"abab\""},
        {"push.v arg.0 / push.v arg.1 / dup.v 2 / popz.v / popz.v / popz.v", "string \"ab\""},
        {"push.v arg.1 / push.v arg.2 / dup.v 1 1 swap / sub.v.v", "real -5"},
        {"push.v arg.0 / push.v arg.1 / push.v arg.2 / dup.v 1 2 swap / popz.v / popz.v", "real 2"},
        {"push.i 10 / push.i 3 / pop.e.i 1 0 / sub.i.i / conv.i.v", "real -7"},
        {"push.v arg.1 / push.i 2 / popz.i", "real 7"},
        {"push.v arg.1 / push.d 2 / popz.d", "real 7"},
        {"push.v arg.1 / push.v arg.0 / popz.v", "real 7"},
        {"push.v arg.1 / push.s \"x\" / popz.s", "real 7"},
        {"pushi.e -5 / conv.i.v", "real -5"},
        {"push.e 300 / conv.i.v", "real 300"},
        // Arguments are variables of the run: written, then read back.
        {"push.i 9 / pop.v.i arg.1 / push.v arg.1", "real 9"},
        // A 64-bit value beneath the reference stays int64; on top it becomes a
        // number.
        {"push.l 9 / pop.v.l arg.1 / push.v arg.1", "int64 9"},
        {"push.l 9 / pop.i.l arg.1 / push.v arg.1", "real 9"},
        {"push.b true / pop.v.b arg.1 / push.v arg.1", "bool 1"},
        {"push.v arg.3", "undefined"},
        // Branches: a loop adding 1 to 5 five times.
        {"push.i 5 / conv.i.v / pop.v.v arg.1 / push.i 0 / conv.i.v / pop.v.v arg.2 / top: push.v arg.1 / "
         "push.i 0 / cmp.i.v gt / bf done / push.v arg.2 / push.v arg.1 / add.v.v / pop.v.v arg.2 / "
         "push.v arg.1 / push.i 1 / sub.i.v / pop.v.v arg.1 / b top / done: push.v arg.2",
         "real 15"},
    };
    for (const auto& row : rows) {
        Arguments args;
        args.String("ab").Real(7).Real(2);
        Expect(vm_program::Run(Lines(row.program), &args), row.expected, row.program);
    }
}

// An exit at the outermost level ends the run with the value on the stack
// as its result: a whole variable as it is, a smaller value boxed as the
// word's type says (the assembler writes exit.i); with nothing on the stack
// the result is left alone.
TEST(VMProgramStack, ExitAtTheOutermostLevel)
{
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        {"push.i 4 / conv.i.v / exit.i", "real 4"},
        {"push.v arg.0 / exit.i", "string \"ab\""},
        {"push.v arg.1 / push.i 4 / conv.i.v / exit.i / popz.v", "real 4"},
        {"push.i 4 / exit.i", "real 4"},
        {"exit.i", "unset"},
    };
    // In the translated form and in the stored form's loop.
    for (const bool stored : {false, true}) {
        g_VMReferenceLoop = stored;
        for (const auto& row : rows) {
            Arguments args;
            args.String("ab").Real(7);
            Expect(vm_program::Run(Lines(row.program), &args), row.expected, row.program);
        }
    }
    g_VMReferenceLoop = false;
}

// ---------------------------------------------------------------------------
// A packed byte-code game: obj_a (two instances, ids 100001 at x 10 and
// 100002 at x 20), obj_b (one, 100003 at x 30) and obj_c (none). obj_a's
// user event 0 and obj_b's Create event are byte code; every program below is
// a script, run for self 100001 and other 100003.

struct Program {
    const char* name;
    std::vector<std::string> lines;
};

// Scripts the programs call.
const Program kHelpers[] = {
    // down(n): 0 when n <= 0, else down(n - 1) + 1.
    {"down",
     {"push.v arg.0", "push.i 0", "cmp.i.v le", "bf more", "push.i 0", "conv.i.v", "ret.v", "more:",
      "push.v arg.0", "push.i 1", "sub.i.v", "call.i down 1", "push.i 1", "add.i.v", "ret.v"}},
    {"twice", {"push.v arg.0", "push.i 2", "mul.i.v", "ret.v"}},
    {"second", {"push.v arg.1", "ret.v"}},
    {"count", {"pushbltn.v argument_count", "ret.v"}},
    {"last", {"push.v arg.19", "ret.v"}},
    {"early", {"push.i 1", "pop.v.i global.e", "exit.i", "push.i 2", "pop.v.i global.e"}},
    {"greet", {"push.s \"hi\"", "conv.s.v", "ret.v"}},
    {"nothing", {"push.i 1", "popz.i"}},
    {"undef", {"ret.e"}},
    {"overwrite", {"push.i 5", "pop.v.i arg.0", "push.v arg.0", "ret.v"}},
    {"outer_arg", {"push.i 1", "pop.v.i arg[1].0", "push.i 0", "conv.i.v", "ret.v"}},
    {"locals_own", {"push.i 99", "pop.v.i local.t", "pushloc.v t", "ret.v"}},
    {"thrower", {"push.v arg.0", "call.i @@throw@@ 1", "popz.v", "push.i 0", "conv.i.v", "ret.v"}},
};

// Event code: obj_a's user event 0 (keeps twice(5) plus its own x in
// global.ev, through a script call of its own), obj_b's Create event.
const Program kEvents[] = {
    {"bc_Object_obj_a_Other_10",
     {"push.i 5", "conv.i.v", "call.i twice 1", "push.v self.x", "add.v.v", "pop.v.v global.ev"}},
    {"bc_Object_obj_b_Create_0", {"push.v self.x", "pop.v.v global.made"}},
};

// The first token of a line that defines a label, without its colon; empty
// for a plain instruction.
std::string LabelOf(const std::string& line)
{
    const std::string head = line.substr(0, line.find(' '));
    return head.size() > 1 && head.back() == ':' ? head.substr(0, head.size() - 1) : "";
}

// The label a token refers to as "@label", or empty ("@@name@@" is a
// built-in's name).
std::string LabelReference(const std::string& token)
{
    if (token.size() < 2 || token[0] != '@' || token.back() == '@') return "";
    return token.substr(1);
}

// The program with each "@label" operand replaced by the label's byte offset
// (a try hook takes its handlers' offsets as plain numbers). A label's offset
// is the size of the words before it, assembled with the labels that follow
// all put at its place.
std::string WithLabelOffsets(const std::string& program)
{
    std::vector<std::vector<std::string>> tokens;
    std::vector<std::string> sized;  // the references as 0: an operand of the same size
    for (const std::string& line : Lines(program)) {
        tokens.emplace_back();
        std::string text;
        for (size_t from = 0; from <= line.size();) {
            const size_t space = std::min(line.find(' ', from), line.size());
            tokens.back().push_back(line.substr(from, space - from));
            const std::string& token = tokens.back().back();
            text += (text.empty() ? "" : " ") + (LabelReference(token).empty() ? token : std::string("0"));
            from = space + 1;
        }
        sized.push_back(text);
    }
    std::string out;
    for (const std::vector<std::string>& line : tokens) {
        std::string text;
        for (const std::string& token : line) {
            const std::string label = LabelReference(token);
            std::string word = token;
            if (!label.empty()) {
                std::vector<std::string> before;
                size_t i = 0;
                for (; i < sized.size() && LabelOf(sized[i]) != label; ++i) before.push_back(sized[i]);
                EXPECT_LT(i, sized.size()) << "no label " << label;
                for (; i < sized.size(); ++i)
                    if (!LabelOf(sized[i]).empty()) before.push_back(LabelOf(sized[i]) + ":");
                std::vector<std::string> strings;
                try {
                    word = std::to_string(4 * gamepack::Assemble(before, "offsets", true, strings).words.size());
                } catch (const gamepack::PackError& e) {
                    ADD_FAILURE() << e.message;
                }
            }
            text += (text.empty() ? "" : " ") + word;
        }
        out += (out.empty() ? "" : " / ") + text;
    }
    return out;
}

// Quotes a text as a JSON string.
std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string CodeEntry(const std::string& name, const std::vector<std::string>& lines)
{
    std::string entry = "{\"name\": " + Json(name) + ", \"asm\": [";
    for (size_t i = 0; i < lines.size(); ++i) entry += (i ? ", " : "") + Json(lines[i]);
    return entry + "]}";
}

// The game's description: the event code first (entries 0 and 1), then the
// helpers and the programs, each a script of its own name.
std::string GameJson(const std::vector<Program>& programs)
{
    std::vector<Program> scripts(std::begin(kHelpers), std::end(kHelpers));
    scripts.insert(scripts.end(), programs.begin(), programs.end());
    std::string code = CodeEntry(kEvents[0].name, kEvents[0].lines) + ", " + CodeEntry(kEvents[1].name, kEvents[1].lines);
    std::string list;
    for (size_t i = 0; i < scripts.size(); ++i) {
        code += ", " + CodeEntry(std::string("bc_Script_") + scripts[i].name, scripts[i].lines);
        list += (i ? ", " : "") + std::string("{\"name\": ") + Json(scripts[i].name) +
                ", \"code\": " + std::to_string(i + 2) + "}";
    }
    return R"({"header": {"version": 15, "room_order": [0]},
        "objects": [{"name": "obj_a", "events": [{"type": 7, "number": 10, "code": 0}]},
                    {"name": "obj_b", "events": [{"type": 0, "number": 0, "code": 1}]},
                    {"name": "obj_c"}],
        "rooms": [{"name": "r", "width": 64, "height": 64, "instances": [
            {"x": 10, "y": 0, "object": 0, "id": 100001},
            {"x": 20, "y": 0, "object": 0, "id": 100002},
            {"x": 30, "y": 0, "object": 1, "id": 100003}]}],
        "code": [)" +
           code + "], \"scripts\": [" + list + "]}";
}

class VMProgramGame : public packed_game_test::PackedGame {
protected:
    struct Row {
        const char* name;
        std::string program;  // instructions separated by " / "
        const char* expected;
    };

    // Packs the rows' programs beside the helpers and starts the game.
    void StartWith(const std::vector<Row>& rows)
    {
        std::vector<Program> programs;
        // Program names never meet a built-in's or a helper's: a script of a
        // built-in's name would be called in its place.
        m_names.clear();
        for (const Row& row : rows) m_names.push_back(std::string("p_") + row.name);
        for (size_t i = 0; i < rows.size(); ++i) programs.push_back({m_names[i].c_str(), Lines(rows[i].program)});
        Start(GameJson(programs), {});
    }

    // Runs the script of that name for self 100001 and other 100003.
    Outcome RunScript(const char* name)
    {
        const int index = Script_Find(name);
        CScript* script = Script_Data(index);
        if (script == nullptr || script->m_code == nullptr) {
            ADD_FAILURE() << "no script " << name;
            return {};
        }
        vm_test::VMErrorsRecorded errors;
        aborterror = false;
        RValue result = MakeUnsetValue();
        VM::Exec(script->m_code, Instance(100001), Instance(100003), &result, nullptr, 0, nullptr, 0, nullptr);
        Outcome outcome{vm_program::Describe(result), ""};
        FREE_RValue(&result);
        for (const std::string& m : test_support::ErrorMessages(errors.lines)) {
            if (!outcome.errors.empty()) outcome.errors += " | ";
            outcome.errors += m;
        }
        aborterror = false;
        return outcome;
    }

public:
    // Starts the game with the rows and runs them in order.
    void RunRows(const std::vector<Row>& rows)
    {
        StartWith(rows);
        if (HasFatalFailure()) return;
        for (size_t i = 0; i < rows.size(); ++i)
            Expect(RunScript(m_names[i].c_str()), rows[i].expected, std::string(rows[i].name) + ": " + rows[i].program);
    }

    std::vector<std::string> m_names;

    static CInstance* Instance(int id) { return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id)); }
};

// Reads and writes through every instance code of a variable reference.
TEST_F(VMProgramGame, VariablesByInstanceCode)
{
    RunRows({
        {"self_rw", "push.i 5 / pop.v.i self.hp / push.v self.hp", "real 5"},
        {"self_x", "push.v self.x", "real 10"},
        {"other_rw", "push.i 6 / pop.v.i other.hp / push.v other.hp", "real 6"},
        {"other_x", "push.v other.x", "real 30"},
        {"all_read", "push.v all.x", "real 10"},
        {"all_write", "push.i 1 / pop.v.i all.hp", "!Pop :: Execution Error - Variable references invalid object (-3).hp"},
        // Nothing is found through noone: the first report is the unset read.
        {"noone_read", "push.v noone.x", "!Variable <unknown_object>.x(0, -2147483648) not set before reading it."},
        {"noone_write", "push.i 1 / pop.v.i noone.hp",
         "!Pop :: Execution Error - Variable references invalid object (-4).hp"},
        {"global_rw", "push.i 7 / pop.v.i global.total / push.v global.total", "real 7"},
        {"global_glb", "push.i 8 / pop.v.i global.total / pushglb.v total", "real 8"},
        {"builtin_rw", "push.i 3 / pop.v.i builtin.hp / push.v self.hp", "real 3"},
        {"local_rw", "push.i 9 / pop.v.i local.t / push.v local.t", "real 9"},
        {"local_loc", "push.i 4 / pop.v.i local.t / pushloc.v t", "real 4"},
        {"localself_rd", "push.i 2 / pop.v.i local.t / push.v localself.t", "real 2"},
        {"objval_rd", "push.v self.x / push.v objval.hp", "undefined"},
        {"objkey_rd",
         "push.i 1 / conv.i.v / push.i 7 / conv.i.v / push.i 2 / conv.i.v / call.i array_create 2 / "
         "push.v objkey.hp",
         "real 7"},
        {"scope_rw", "push.i 11 / pop.v.i scope.hp / push.v scope.hp", "real 11"},
        {"chain_rd", "push.i 6 / pop.v.i local.t / push.v chain.t", "real 6"},
        {"arg_rd", "push.i 4 / conv.i.v / push.i 3 / conv.i.v / call.i second 2", "real 4"},
        {"arg_wr", "push.i 1 / conv.i.v / call.i overwrite 1", "real 5"},
        {"arg_outer", "call.i outer_arg 0", "!Unable to find any instance for argument scope '0 / 1'"},
        // An unset value, reported as such while the collector is off.
        {"unset_rd", "push.i 1 / conv.i.v / push.v unset.hp",
         "!Variable <unknown_object>.hp(100000, -2147483648) not set before reading it."},
        {"unset_wr", "push.i 1 / pop.v.i unset.hp",
         "!Pop :: Execution Error - Variable references invalid object (-14).hp"},
        {"object_rd", "push.v 1.x", "real 30"},
        {"id_rd", "push.v 100002.x", "real 20"},
        {"id_wr", "push.i 12 / pop.v.i 100002.hp / push.v 100002.hp", "real 12"},
        {"none_rd", "push.v 2.x", "!Unable to find any instance for object index '2' name 'obj_c'"},
        {"stack_rd", "push.i 100003 / push.v [stack].x", "real 30"},
    });
}

// With-blocks count the instances they visit in global.n and sum their x in
// global.s; self and other inside and after the block.
// s = s + piece on a local: a copy taken between appends keeps the text it
// had, and the appended text reads whole (a long left text is joined later).
TEST_F(VMProgramGame, AppendingKeepsAnEarlierCopyOfTheText)
{
    const std::string head(70, 'a');
    const std::string program =
        "push.s \"" + head + "\" / pop.v.s local.s / "
        "pushloc.v s / push.s \"x\" / add.s.v / pop.v.v local.s / "
        "pushloc.v s / pop.v.v local.t / "
        "pushloc.v s / push.s \"y\" / add.s.v / pop.v.v local.s / "
        "pushloc.v s / push.s \"z\" / add.s.v / pop.v.v local.s / "
        "pushloc.v t / push.s \"|\" / add.s.v / pushloc.v s / add.v.v";
    const std::string expected = "string \"" + head + "x|" + head + "xyz\"";
    RunRows({{"appends", program, expected.c_str()}});
}

// The same in a loop that reads the length after every append, with
// pieces of two- and three-byte characters: the length counts characters,
// the copy taken half-way keeps its own, and the text reads whole.
TEST_F(VMProgramGame, AppendingInALoopCountsCharacters)
{
    const std::string piece = "a\xC3\xA9\xE2\x82\xAC";  // 3 characters, 6 bytes
    const std::string loop =
        "push.s \"\" / pop.v.s local.s / push.i 0 / pop.v.i local.n / push.i 0 / pop.v.i local.i / "
        "top: pushloc.v i / push.i 50 / cmp.i.v lt / bf end / "
        "pushloc.v s / push.s \"" + piece + "\" / add.s.v / pop.v.v local.s / "
        "pushloc.v n / pushloc.v s / call.i string_length 1 / add.v.v / pop.v.v local.n / "
        "pushloc.v i / push.i 25 / cmp.i.v eq / bf keep / pushloc.v s / pop.v.v local.t / "
        "keep: pushloc.v i / push.i 1 / add.i.v / pop.v.v local.i / b top / end: ";
    std::string whole;
    for (int i = 0; i < 50; ++i) whole += piece;
    // The lengths 3, 6 ... 150 add up to 3825; the copy holds 26 pieces.
    const std::string text = "string \"" + whole + "\"";
    RunRows({{"lengths", loop + "pushloc.v n / push.i 1000 / mul.i.v / pushloc.v t / call.i string_length 1 / add.v.v",
              "real 3825078"},
             {"text", loop + "pushloc.v s", text.c_str()}});
}

TEST_F(VMProgramGame, WithBlocksOverTargets)
{
    const std::string count = "push.i 0 / pop.v.i global.n / push.i 0 / pop.v.i global.s / ";
    const std::string body =
        "pushenv end / body: push.v global.n / push.i 1 / add.i.v / pop.v.v global.n / push.v global.s / "
        "push.v self.x / add.v.v / pop.v.v global.s / end: popenv body / push.v global.n / push.i 100 / "
        "mul.i.v / push.v global.s / add.v.v";
    RunRows({
        {"with_object", count + "pushi.e 0 / " + body, "real 230"},
        {"with_instance", count + "push.i 100003 / " + body, "real 130"},
        {"with_self", count + "pushi.e -1 / " + body, "real 110"},
        {"with_other", count + "pushi.e -2 / " + body, "real 130"},
        {"with_all", count + "pushi.e -3 / " + body, "real 360"},
        {"with_noone", count + "pushi.e -4 / " + body, "real 0"},
        {"with_empty", count + "pushi.e 2 / " + body, "real 0"},
        // Inside, other is the code's self; after, self is itself again.
        {"with_inner",
         "pushi.e 1 / pushenv end / body: push.v other.x / pop.v.v global.o / end: popenv body / push.v global.o / "
         "push.v self.x / add.v.v",
         "real 20"},
        // Leaving the block early visits one instance.
        {"with_break",
         "push.i 0 / pop.v.i global.n / pushi.e -3 / pushenv end / body: push.v global.n / push.i 1 / add.i.v / "
         "pop.v.v global.n / popenv.break / b after / end: popenv body / after: push.v global.n / push.v self.x / "
         "add.v.v",
         "real 11"},
    });
}

// Deactivated instances are not visited; an instance destroyed inside the
// block finishes its turn and is not visited again.
TEST_F(VMProgramGame, WithBlocksSkipDeactivatedAndDestroyedInstances)
{
    RunRows({
        {"deactivate",
         "push.i 1 / conv.i.v / call.i instance_deactivate_object 1 / popz.v / push.i 0 / pop.v.i global.n / "
         "pushi.e -3 / pushenv end / body: push.v global.n / push.v self.x / add.v.v / pop.v.v global.n / "
         "end: popenv body / push.v global.n",
         "real 30"},
        {"destroy",
         "push.i 0 / pop.v.i global.n / pushi.e 0 / pushenv end / body: push.v global.n / push.i 1 / add.i.v / "
         "pop.v.v global.n / call.i instance_destroy 0 / popz.v / push.v global.n / push.i 10 / add.i.v / "
         "pop.v.v global.n / end: popenv body / pushi.e 0 / pushenv end2 / body2: push.v global.n / push.i 100 / "
         "add.i.v / pop.v.v global.n / end2: popenv body2 / push.v global.n",
         "real 22"},
    });
}

// Script calls, built-ins, script_execute, argument counts, exit and return
// values, and events raised from byte code that run byte code of their own.
TEST_F(VMProgramGame, CallsAndReturns)
{
    RunRows({
        {"deep", "push.i 5000 / conv.i.v / call.i down 1", "real 5000"},
        {"builtin", "push.i -3 / conv.i.v / call.i abs 1", "real 3"},
        {"builtin_two", "push.i 2 / conv.i.v / push.i 9 / conv.i.v / call.i max 2", "real 9"},
        {"script", "push.i 21 / conv.i.v / call.i twice 1", "real 42"},
        {"script_execute", "push.i 5 / conv.i.v / push.i 1 / conv.i.v / call.i script_execute 2", "real 10"},
        {"script_execute_id", "push.i 6 / conv.i.v / push.i 1 / conv.i.v / call.i #499999 2", "real 12"},
        {"short_args", "push.i 4 / conv.i.v / call.i second 1", "undefined"},
        {"long_count",
         "push.i 20 / conv.i.v / push.i 19 / conv.i.v / push.i 18 / conv.i.v / push.i 17 / conv.i.v / push.i 16 / "
         "conv.i.v / push.i 15 / conv.i.v / push.i 14 / conv.i.v / push.i 13 / conv.i.v / push.i 12 / conv.i.v / "
         "push.i 11 / conv.i.v / push.i 10 / conv.i.v / push.i 9 / conv.i.v / push.i 8 / conv.i.v / push.i 7 / "
         "conv.i.v / push.i 6 / conv.i.v / push.i 5 / conv.i.v / push.i 4 / conv.i.v / push.i 3 / conv.i.v / "
         "push.i 2 / conv.i.v / push.i 1 / conv.i.v / call.i count 20",
         "real 20"},
        {"long_last",
         "push.i 20 / conv.i.v / push.i 19 / conv.i.v / push.i 18 / conv.i.v / push.i 17 / conv.i.v / push.i 16 / "
         "conv.i.v / push.i 15 / conv.i.v / push.i 14 / conv.i.v / push.i 13 / conv.i.v / push.i 12 / conv.i.v / "
         "push.i 11 / conv.i.v / push.i 10 / conv.i.v / push.i 9 / conv.i.v / push.i 8 / conv.i.v / push.i 7 / "
         "conv.i.v / push.i 6 / conv.i.v / push.i 5 / conv.i.v / push.i 4 / conv.i.v / push.i 3 / conv.i.v / "
         "push.i 2 / conv.i.v / push.i 1 / conv.i.v / call.i last 20",
         "real 20"},
        {"exit_value", "call.i early 0", "real 0"},
        {"exit_stops", "call.i early 0 / popz.v / push.v global.e", "real 1"},
        {"ret_string", "call.i greet 0", "string \"hi\""},
        {"ret_nothing", "call.i nothing 0", "real 0"},
        {"ret_undefined", "call.i undef 0", "undefined"},
        // A callee's locals are its own.
        {"own_locals", "push.i 3 / pop.v.i local.t / call.i locals_own 0 / pushloc.v t / add.v.v", "real 102"},
        // event_user(0) runs obj_a's user event in a nested run with its
        // own frame: the caller's locals and stack are intact afterwards.
        {"event_user",
         "push.i 3 / pop.v.i local.t / push.i 1000 / conv.i.v / push.i 0 / conv.i.v / call.i event_user 1 / "
         "popz.v / push.v global.ev / add.v.v / pushloc.v t / add.v.v",
         "real 1023"},
        // instance_create_depth runs obj_b's Create event in byte code.
        {"create_event",
         "push.i 1 / conv.i.v / push.i 0 / conv.i.v / push.i 0 / conv.i.v / push.i 55 / conv.i.v / "
         "call.i instance_create_depth 4 / popz.v / "
         "push.v global.made",
         "real 55"},
    });
}

// try ... catch in one script. A handler's offset is a number the code pushes,
// which the load check cannot follow: one that starts no instruction after
// the try is refused. A throw from inside a with-block, also one from a
// script called there, is caught with self, other and the stack as they
// were at the try: the with-block is left. obj_a's instances are 100001
// (x 10) and 100002 (x 20); the throw comes from the second, with its x.
// The cases run in the translated form and in the stored form's loop.
void TryCatchCases(VMProgramGame& game);

TEST_F(VMProgramGame, TryCatchOffsetsAndWithBlocks)
{
    TryCatchCases(*this);
}

class VMProgramGameStoredLoop : public VMProgramGame {
protected:
    void SetUp() override
    {
        g_VMReferenceLoop = true;
        VMProgramGame::SetUp();
    }
    void TearDown() override
    {
        VMProgramGame::TearDown();
        g_VMReferenceLoop = false;
    }
};

TEST_F(VMProgramGameStoredLoop, TryCatchOffsetsAndWithBlocks)
{
    TryCatchCases(*this);
}

void TryCatchCases(VMProgramGame& game)
{
    // The first argument, the catch offset, is pushed last.
    const std::string hook = "push.i -1 / conv.i.v / push.i @catch / conv.i.v / call.i @@try_hook@@ 2 / popz.v / ";
    const std::string throwInWith =
        "pushi.e 0 / pushenv end / body: push.v self.x / push.i 20 / cmp.i.v eq / bf end / push.v self.x / ";
    const std::string untilCatch =
        " / popz.v / end: popenv body / call.i @@try_unhook@@ 0 / popz.v / push.i 0 / conv.i.v / ret.v / "
        "catch: pop.v.v global.caught / call.i @@try_unhook@@ 0 / popz.v / call.i @@finish_catch@@ 0 / popz.v / ";
    // caught x 10000 + self.x x 100 + other.x
    const std::string who = "push.v global.caught / push.i 10000 / mul.i.v / push.v self.x / push.i 100 / mul.i.v / "
                            "add.v.v / push.v other.x / add.v.v";
    const std::string thrown = hook + throwInWith + "call.i @@throw@@ 1" + untilCatch;
    const std::string called = hook + throwInWith + "call.i thrower 1" + untilCatch;
    auto refused = [](const char* catchOffset, const char* finallyOffset) {
        return std::string("push.i ") + finallyOffset + " / conv.i.v / push.i " + catchOffset +
               " / conv.i.v / call.i @@try_hook@@ 2 / popz.v / push.i 1 / conv.i.v / call.i @@throw@@ 1";
    };
    game.RunRows({
        {"with_throw", WithLabelOffsets(thrown + who), "real 201030"},
        {"with_throw_write", WithLabelOffsets(thrown + "push.i 7 / pop.v.i self.hp / push.v 100001.hp"), "real 7"},
        {"with_call_throw", WithLabelOffsets(called + who), "real 201030"},
        // Nothing of the with-block is left on the stack to become the result.
        {"with_call_throw_stack", WithLabelOffsets(called + "push.i 1 / pop.v.i global.z"), "unset"},
        {"catch_on_operand", refused("4", "-1"),
         "!Try :: the catch offset 4 is not an instruction after the try at byte 24"},
        {"catch_before_code", refused("-8", "-1"),
         "!Try :: the catch offset -8 is not an instruction after the try at byte 24"},
        {"catch_before_try", refused("0", "-1"),
         "!Try :: the catch offset 0 is not an instruction after the try at byte 24"},
        {"catch_at_try", refused("24", "-1"),
         "!Try :: the catch offset 24 is not an instruction after the try at byte 24"},
        {"catch_past_code", refused("4000", "-1"),
         "!Try :: the catch offset 4000 is not an instruction after the try at byte 24"},
        {"finally_unaligned", refused("-1", "34"),
         "!Try :: the finally offset 34 is not an instruction after the try at byte 24"},
    });
}

// Function ids from 500000 are extension functions. A run of words as they
// stand calls whatever extension function the id names: with none loaded,
// nothing is called and the number 0 takes the arguments' place. A packed
// game whose byte code names an extension it does not have is refused at
// load, naming the code entry, and that code then runs as nothing.
TEST(VMProgramCalls, ExtensionIdsFrom500000)
{
    const struct {
        const char* program;
        const char* expected;
    } rows[] = {
        {"call.i #500000 0", "real 0"},
        {"push.v arg.0 / call.i #500000 1", "real 0"},
        {"push.v arg.0 / push.v arg.0 / call.i #500001 2", "real 0"},
        {"push.v arg.0 / push.v arg.0 / call.i #500001 2 / popz.v", "real 7"},
    };
    for (const auto& row : rows) {
        Arguments args;
        args.Real(7);
        Expect(vm_program::Run(Lines("push.v arg.0 / " + std::string(row.program)), &args), row.expected, row.program);
    }
}

TEST_F(VMProgramGame, MissingExtensionIsRefusedAtLoad)
{
    testing::internal::CaptureStderr();
    StartWith({{"extension", "push.i 7 / conv.i.v / call.i #500000 1", ""}});
    const std::string err = testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    EXPECT_NE(err.find("Byte code of bc_Script_p_extension refused: the call at byte 12 names function id 500000, "
                       "which does not exist"),
              std::string::npos)
        << err;
    const Outcome got = RunScript("p_extension");
    EXPECT_EQ(got.value, "unset");
    EXPECT_EQ(got.errors, "");
}

}  // namespace
