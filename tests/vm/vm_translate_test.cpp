// The translated form against the stored form's loop: generated programs
// (valid streams over every operand type and variable kind, with locals,
// branches and loops) run through both, and the value, the error reports
// and every value left on the stack must agree. The programs end by storing
// the whole stack, each value converted to a variable, into a local array,
// which is the run's result. Self is an object whose variables the
// programs read and write (held in a dense block or in a slot map, by
// turns); their values after the run are compared too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "code/function_table.h"
#include "code/variable_access.h"
#include "code/vm_translate.h"
#include "code/code_chunks.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "value/array.h"
#include "vm_program.h"
#include "vm_scripts.h"

namespace {

using vm_program::Arguments;

constexpr int kLocals = 6;  // l0..l4 and the result array "out"

// Describes a value; an array element by element.
std::string DescribeAll(RValue& v)
{
    if (KIND_RValue(&v) != VALUE_ARRAY) return vm_program::Describe(v);
    std::string text = "[";
    for (int i = 0; i < 64; ++i) {
        RValue element = MakeUnsetValue();
        if (!GET_RValue(&element, &v, i)) break;
        text += vm_program::Describe(element) + ",";
        FREE_RValue(&element);
    }
    return text + "]";
}

// Built-in variables for self's reads: a number, a string, a read that
// fails and one that gives an unset value. Registered once a process.
bool GetNumber(CInstance*, int, RValue* out)
{
    *out = MakeRealValue(2.5);
    return true;
}
bool GetText(CInstance*, int, RValue* out)
{
    *out = MakeUnsetValue();
    QXSetString(out, "bt");
    return true;
}
bool GetFails(CInstance*, int, RValue*) { return false; }
bool GetUnset(CInstance*, int, RValue* out)
{
    *out = MakeUnsetValue();
    return true;
}
int BuiltinId(char which)
{
    static const int first = [] {
        const int id = builtin_numb;
        Variable_BuiltIn_Add("translate_test_number", GetNumber, nullptr, false);
        Variable_BuiltIn_Add("translate_test_text", GetText, nullptr, false);
        Variable_BuiltIn_Add("translate_test_fails", GetFails, nullptr, false);
        Variable_BuiltIn_Add("translate_test_unset", GetUnset, nullptr, false);
        return id;
    }();
    return first + (which - '0');
}

// Assembles lines whose locals are l0..l4 and out (slots 1..6: slot 0 holds
// a call's arguments object), whose self variables are s0..s3 (slots 1..4),
// whose self built-ins are b0..b3 (the four above) and whose scripts are
// scr0, scr1 ... (vm_scripts.h); nothing else may be named.
std::vector<uint32_t> Assemble(const std::vector<std::string>& lines, std::vector<std::string>& strings)
{
    try {
        gamepack::AsmProgram p = gamepack::Assemble(lines, "program", true, strings);
        for (const gamepack::AsmFunctionUse& use : p.functions) {
            EXPECT_EQ(use.name.rfind("scr", 0), 0u) << use.name;
            p.words[use.at / 4 + 1] = static_cast<uint32_t>(FUNCTION_ID_SCRIPT_BASE + std::stoi(use.name.substr(3)));
        }
        for (const gamepack::AsmVariableUse& use : p.variables) {
            const int slot = use.name == "out" ? 6 : 1 + (use.name[1] - '0');  // l0..l4, s0..s3
            const int id = use.name[0] == 'b' ? BuiltinId(use.name[1]) : 100000 + slot;
            uint32_t& operand = p.words[use.at / 4 + 1];
            operand = (operand & ~0x0FFFFFFFu) | static_cast<uint32_t>(id);
        }
        return p.words;
    } catch (const gamepack::PackError& e) {
        ADD_FAILURE() << e.message;
        return {};
    }
}

struct Outcome {
    std::string value;
    std::string errors;
    bool operator==(const Outcome&) const = default;
};

constexpr int kSelfSlots = 5;

// A fresh self: s0 a number, s1 an int, s2 a string, s3 unset; its
// variables in a dense block or, with dense false, in its slot map.
QXObjectBase* MakeSelf(bool dense)
{
    QXObjectBase* self = QXObjectBase::Alloc(kSelfSlots, static_cast<int>(VALUE_UNSET), dense);
    RValue number = MakeRealValue(1.5);
    RValue whole;
    whole.v64 = 0;
    whole.v32 = 3;
    whole.flags = 0;
    whole.kind = VALUE_INT32;
    RValue text = MakeUnsetValue();
    QXSetString(&text, "ab");
    const RValue* values[] = {&number, &whole, &text};
    for (int i = 0; i < 3; ++i) COPY_RValue(JS_SlotValue(self, 1 + i), values[i]);
    FREE_RValue(&text);
    return self;
}

// Self's variables after a run.
std::string DescribeSelf(QXObjectBase* self)
{
    std::string text;
    for (int i = 1; i < kSelfSlots; ++i) {
        const RValue* v = Variable_FindSlot(self, i);
        text += (v != nullptr ? vm_program::Describe(*v) : std::string("none")) + ";";
    }
    return text;
}

using Scripts = std::vector<std::vector<std::string>>;

Outcome RunWith(bool reference, const std::vector<std::string>& lines, Arguments& args, bool denseSelf = true,
                const Scripts& scripts = {})
{
    vm_test::VMErrorsRecorded errors;
    aborterror = false;
    std::vector<std::string> strings;
    std::vector<uint32_t> words = Assemble(lines, strings);
    std::vector<std::vector<uint32_t>> bodies;
    for (const std::vector<std::string>& script : scripts) bodies.push_back(Assemble(script, strings));
    // The scripts have locals of their own, named as the program's are.
    std::unique_ptr<vm_test::ScriptTable> scriptTable;
    if (!bodies.empty()) scriptTable = std::make_unique<vm_test::ScriptTable>(std::move(bodies), kLocals + 1);
    vm_program::ProgramStrings table(strings);
    vm_test::WordsRun run(std::move(words));
    const bool saved = g_VMReferenceLoop;
    g_VMReferenceLoop = reference;
    QXObjectBase* self = MakeSelf(denseSelf);
    RValue result = run.Run(self, nullptr, args.Count(), args.Data());
    g_VMReferenceLoop = saved;
    Outcome outcome{DescribeAll(result) + " self " + DescribeSelf(self), ""};
    FREE_RValue(&result);
    QXObjectBase::Free(self);
    for (const std::string& m : test_support::ErrorMessages(errors.lines)) {
        if (!outcome.errors.empty()) outcome.errors += " | ";
        outcome.errors += m;
    }
    aborterror = false;
    return outcome;
}

// Locals slots for the run's own locals object.
class LocalSlots {
public:
    LocalSlots() : m_saved(g_nLocalVariables) { g_nLocalVariables = kLocals + 1; }
    ~LocalSlots() { g_nLocalVariables = m_saved; }
    LocalSlots(const LocalSlots&) = delete;
    LocalSlots& operator=(const LocalSlots&) = delete;

private:
    int m_saved;
};

// The run's arguments: one of every variable kind.
void FillArguments(Arguments& args)
{
    args.Real(2.5).Int32(7).Int64(9).Bool(true).String("ab").Undefined().Array().Pointer(&args).Real(-3).Int32(-4);
}
constexpr int kArgumentCount = 10;

// Programs over a typed model of the stack: every instruction is given
// the types its operands really have, so a stream never reads a value as
// another type than it was pushed as.
class Generator {
public:
    // calls: the programs call scripts generated with them (Scripts()).
    explicit Generator(uint32_t seed, bool calls = false) : m_random(seed), m_calls(calls) {}

    std::vector<std::string> Program()
    {
        // The scripts first, the last one first: a script calls only the
        // scripts after it, so no call recurses.
        m_scripts.clear();
        if (m_calls) {
            const int count = Pick(1, 3);
            m_scripts.resize(static_cast<size_t>(count));
            m_argumentCounts.resize(static_cast<size_t>(count));
            for (int& n : m_argumentCounts) n = Pick(0, 3);
            m_scriptCount = count;
            for (int i = count - 1; i >= 0; --i) {
                m_firstCallee = i + 1;
                m_scripts[static_cast<size_t>(i)] = Body(m_argumentCounts[static_cast<size_t>(i)]);
            }
            m_firstCallee = 0;
        }
        m_lines.clear();
        m_stack.clear();
        m_labels = 0;
        const int steps = Pick(4, 24);
        for (int i = 0; i < steps; ++i) Step(true);
        Epilogue();
        return m_lines;
    }

    // The scripts the last program calls.
    const Scripts& CalledScripts() const { return m_scripts; }

private:
    // A push inside a script: only reads that succeed (its own arguments,
    // locals it has set, self's set variables and readable built-ins).
    // Reads that fail leave the stack short of a value, which the code then
    // takes from the caller's frame record, whose pointers differ from run
    // to run; the program's own failing reads stay covered above.
    void ScriptPush()
    {
        const int pick = Pick(0, 9);
        if (pick <= 5) {
            const std::string kinds = "dilbsi";
            const char kind = kinds[static_cast<size_t>(pick)];
            if (kind == 's') {
                Emit(std::string("push.s \"") + OneOf<std::string>({"ab", "", "7"}) + "\"");
            } else if (kind == 'b') {
                Emit(std::string("push.b ") + (Pick(0, 1) ? "true" : "false"));
            } else {
                Emit(std::string("push.") + kind + " " + Number() + (kind == 'd' ? ".5" : ""));
            }
            m_stack.push_back(kind);
            return;
        }
        if (pick == 6) Emit("pushloc.v " + Local());
        if (pick == 7) Emit("push.v self.s" + std::to_string(Pick(0, 2)));
        if (pick == 8) Emit("push.v self.b" + std::to_string(Pick(0, 1)));
        if (pick == 9) {
            if (m_bodyArguments == 0) {
                Emit("push.v self.s0");
            } else {
                Emit("push.v arg." + std::to_string(Pick(0, m_bodyArguments - 1)));
            }
        }
        m_stack.push_back('v');
    }

    // A script's body: its locals set, a few steps, what they leave stored
    // away, then a whole value returned, an exit (the number 0) or the end
    // of the code (the number 0 too).
    std::vector<std::string> Body(int arguments)
    {
        m_lines.clear();
        m_stack.clear();
        m_bodyArguments = arguments;
        for (int l = 0; l < 4; ++l) {
            Emit("push.i " + Number());
            Emit("pop.v.i local.l" + std::to_string(l));
        }
        const int steps = Pick(1, 10);
        for (int i = 0; i < steps; ++i) Step(true);
        while (!m_stack.empty()) Store();
        const int ending = Pick(0, 3);
        if (ending == 0) {
            Emit("exit.i");
        } else if (ending > 1) {
            Push();
            if (m_stack.back() != 'v') Convert();
            Emit("ret.v");
            m_stack.pop_back();
        }
        m_bodyArguments = -1;
        return m_lines;
    }

    // A call of one of the scripts this code may call, with its count of
    // whole values as arguments (the first pushed last).
    void Call()
    {
        const int callee = Pick(m_firstCallee, m_scriptCount - 1);
        const int argc = m_argumentCounts[static_cast<size_t>(callee)];
        for (int i = 0; i < argc; ++i) {
            Push();
            if (m_stack.back() != 'v') Convert();
        }
        Emit("call.i scr" + std::to_string(callee) + " " + std::to_string(argc));
        for (int i = 0; i < argc; ++i) m_stack.pop_back();
        m_stack.push_back('v');
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    template <class T>
    const T& OneOf(const std::vector<T>& list)
    {
        return list[static_cast<size_t>(Pick(0, static_cast<int>(list.size()) - 1))];
    }
    void Emit(const std::string& line) { m_lines.push_back(line); }
    // l4 is kept for loop counters.
    std::string Local() { return "l" + std::to_string(Pick(0, 3)); }
    std::string SelfVariable() { return "self.s" + std::to_string(Pick(0, 3)); }
    std::string SelfBuiltin() { return "self.b" + std::to_string(Pick(0, 3)); }
    std::string Number() { return std::to_string(Pick(-6, 9)); }
    // An array index: mostly inside a row's first cells, now and then
    // negative or in the second row.
    std::string Element() { return Pick(0, 9) == 0 ? OneOf<std::string>({"-1", "32001"}) : std::to_string(Pick(0, 6)); }

    void Push()
    {
        if (m_bodyArguments >= 0) {
            ScriptPush();
            return;
        }
        // Array elements only in the programs without calls (the programs
        // with calls stay the ones they were).
        switch (Pick(0, m_calls ? 11 : 12)) {
            case 0: Emit("push.d " + Number() + ".5"); m_stack.push_back('d'); break;
            case 1: Emit("push.i " + Number()); m_stack.push_back('i'); break;
            case 2: Emit("push.l " + Number()); m_stack.push_back('l'); break;
            case 3: Emit(std::string("push.b ") + (Pick(0, 1) ? "true" : "false")); m_stack.push_back('b'); break;
            case 4: Emit(std::string("push.s \"") + OneOf<std::string>({"ab", "", "7", "x y"}) + "\""); m_stack.push_back('s'); break;
            case 5: Emit("pushi.e " + Number()); m_stack.push_back('i'); break;
            case 6: {
                // A local by its own instruction, or (without calls) as a
                // variable of the local instance.
                const bool named = !m_calls && Pick(0, 1) == 0;
                Emit((named ? "push.v local." : "pushloc.v ") + Local());
                m_stack.push_back('v');
                break;
            }
            case 7: Emit("push.v " + SelfVariable()); m_stack.push_back('v'); break;
            case 8: Emit("push.v " + SelfBuiltin()); m_stack.push_back('v'); break;
            case 12:
                // An element of the local array the stores fill (none yet at
                // first), now and then by an index that is a whole value.
                if (Pick(0, 2) == 0) {
                    Emit("pushloc.v " + Local());
                    Emit("conv.v.i");
                } else {
                    Emit("push.i " + Element());
                }
                Emit("push.v local.out[]");
                m_stack.push_back('v');
                break;
            default: {
                // Now and then an argument beyond the call's count.
                const int n = Pick(0, kArgumentCount);
                Emit("push.v arg." + std::to_string(n == kArgumentCount ? 12 : n));
                m_stack.push_back('v');
                break;
            }
        }
    }

    // The slot a binary operator leaves for its top and next types.
    static char ArithResult(const std::string& op, char top, char next)
    {
        if (top == 'v' || next == 'v') return 'v';
        if ((top == 'i' && next == 'i') || (top == 'b' && next == 'b')) return 'i';
        if (op == "add" && top == 's' && next == 's') return 's';
        return top == 'd' || next == 'd' ? 'd' : 'l';
    }

    void Binary()
    {
        const char top = m_stack[m_stack.size() - 1];
        const char next = m_stack[m_stack.size() - 2];
        static const std::vector<std::string> kOps = {"add", "sub", "mul", "div", "rem", "mod", "and",
                                                      "or",  "xor", "shl", "shr", "add", "sub", "mul"};
        std::string op = OneOf(kOps);
        // A raw string takes part only in its concatenation and in
        // comparisons: the failed forms would leave a string slot that holds
        // no string.
        const bool rawString = top == 's' || next == 's';
        if (rawString && !(top == 's' && next == 's')) op = "cmp";
        if (rawString && op != "add") op = "cmp";
        m_stack.pop_back();
        m_stack.pop_back();
        if (op == "cmp" || Pick(0, 3) == 0) {
            Emit(std::string("cmp.") + top + "." + next + " " + OneOf<std::string>({"lt", "le", "eq", "ne", "ge", "gt"}));
            m_stack.push_back('b');
            return;
        }
        Emit(op + "." + top + "." + next);
        m_stack.push_back(ArithResult(op, top, next));
    }

    void Convert()
    {
        const char top = m_stack.back();
        if (top == 'v') {
            const char to = Pick(0, 1) ? 'd' : 'i';
            Emit(std::string("conv.v.") + to);
            m_stack.back() = to;
        } else {
            Emit(std::string("conv.") + top + ".v");
            m_stack.back() = 'v';
        }
    }

    void Store()
    {
        const char top = m_stack.back();
        if (top == 's' || top == 'b') {
            Emit(std::string("conv.") + top + ".v");
            m_stack.back() = 'v';
        }
        if (!m_calls && m_stack.back() == 'v' && Pick(0, 4) == 0) {
            Emit("push.i " + Element());
            Emit("pop.v.v local.out[]");
        } else if (Pick(0, 3) == 0)
            Emit(std::string("pop.v.") + m_stack.back() + " " + SelfVariable());
        else
            Emit(std::string("pop.v.") + m_stack.back() + " local." + Local());
        m_stack.pop_back();
    }

    // A block that leaves the stack as it found it and never touches what
    // lay there before it (it may run any number of times).
    void Balanced()
    {
        std::string outer;
        outer.swap(m_stack);
        const int steps = Pick(1, 5);
        for (int i = 0; i < steps; ++i) Step(false);
        while (!m_stack.empty()) Store();
        m_stack.swap(outer);
    }

    void Branch()
    {
        const std::string skip = "k" + std::to_string(m_labels++);
        Push();
        Push();
        Binary();
        // A branch reads a 4-byte condition.
        if (m_stack.back() != 'b' && m_stack.back() != 'i') {
            if (m_stack.back() != 'v') Emit(std::string("conv.") + m_stack.back() + ".v");
            Emit("conv.v.i");
            m_stack.back() = 'i';
        }
        Emit(std::string(Pick(0, 1) ? "bt " : "bf ") + skip);
        m_stack.pop_back();
        Balanced();
        Emit(skip + ":");
    }

    void Loop()
    {
        const std::string top = "t" + std::to_string(m_labels);
        const std::string end = "e" + std::to_string(m_labels++);
        Emit("push.i " + std::to_string(Pick(0, 4)));
        Emit("pop.v.i local.l4");
        Emit(top + ":");
        Emit("pushloc.v l4");
        Emit("push.i 0");
        Emit("cmp.i.v gt");
        Emit("bf " + end);
        Balanced();
        Emit("pushloc.v l4");
        Emit("push.i 1");
        Emit("sub.i.v");
        Emit("pop.v.v local.l4");
        Emit("b " + top);
        Emit(end + ":");
    }

    void Step(bool structured)
    {
        if (m_firstCallee < m_scriptCount && Pick(0, 6) == 0) {
            Call();
            return;
        }
        const int pick = Pick(0, structured ? 11 : 8);
        if (m_stack.size() < 2 || pick <= 2) {
            Push();
        } else if (pick <= 5) {
            Binary();
        } else if (pick == 6) {
            Convert();
        } else if (pick == 7) {
            Store();
        } else if (pick == 8) {
            const char top = m_stack.back();
            if (Pick(0, 1) != 0) {
                Emit(std::string("dup.") + top + " 1");
                m_stack.push_back(top);
            } else {
                Emit(std::string("popz.") + top);
                m_stack.pop_back();
            }
        } else if (pick <= 10) {
            Branch();
        } else {
            Loop();
        }
    }

    void Epilogue()
    {
        int index = 0;
        while (!m_stack.empty()) {
            if (m_stack.back() != 'v') Convert();
            Emit("push.i " + std::to_string(index++));
            Emit("pop.v.v local.out[]");
            m_stack.pop_back();
        }
        Emit("push.i 0");
        Emit("conv.i.v");
        Emit("push.i " + std::to_string(index));
        Emit("pop.v.v local.out[]");
        Emit("pushloc.v out");
    }

    std::mt19937 m_random;
    bool m_calls;
    Scripts m_scripts;
    std::vector<int> m_argumentCounts;  // each script's
    int m_bodyArguments = -1;           // the arguments of the script being made; -1 in the program
    int m_scriptCount = 0;  // a call names one of scr[m_firstCallee] .. scr[m_scriptCount - 1]
    int m_firstCallee = 0;
    std::vector<std::string> m_lines;
    std::string m_stack;
    int m_labels = 0;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + " / ";
    return text;
}

TEST(VMTranslated, GeneratedProgramsAgreeWithTheStoredLoop)
{
    LocalSlots slots;
    Arguments args;
    FillArguments(args);
    Generator generator(20261218u);
    int withErrors = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::vector<std::string> program = generator.Program();
        const Outcome stored = RunWith(true, program, args, i % 2 == 0);
        const Outcome translated = RunWith(false, program, args, i % 2 == 0);
        ASSERT_EQ(stored.value, translated.value) << Joined(program);
        ASSERT_EQ(stored.errors, translated.errors) << Joined(program);
        if (!stored.errors.empty()) ++withErrors;
    }
    // The programs reach the handlers' error paths too, not only the
    // inline ones.
    EXPECT_GT(withErrors, 0);
}

// The same with script calls: scripts that read their arguments, call the
// scripts after them, keep locals of their own and end by a return, an exit
// or the end of their code, called from anywhere in the program (inside
// branches and loops too).
TEST(VMTranslated, GeneratedCallsAgreeWithTheStoredLoop)
{
    LocalSlots slots;
    Arguments args;
    FillArguments(args);
    Generator generator(20261219u, true);
    int calls = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::vector<std::string> program = generator.Program();
        const Scripts& scripts = generator.CalledScripts();
        const Outcome stored = RunWith(true, program, args, i % 2 == 0, scripts);
        const Outcome translated = RunWith(false, program, args, i % 2 == 0, scripts);
        std::string all = Joined(program);
        for (size_t s = 0; s < scripts.size(); ++s) all += " || scr" + std::to_string(s) + ": " + Joined(scripts[s]);
        ASSERT_EQ(stored.value, translated.value) << all;
        ASSERT_EQ(stored.errors, translated.errors) << all;
        if (all.find("call.i") != std::string::npos) ++calls;
    }
    EXPECT_GT(calls, 1000);
}

// Hand-written cases the generator reaches rarely: stack growth in a long
// loop, int wrapping, the comparison epsilon, locals that hold references.
TEST(VMTranslated, EdgeCasesAgree)
{
    LocalSlots slots;
    Arguments args;
    FillArguments(args);
    const char* programs[] = {
        // 2^31 - 1 + 1 wraps in a 4-byte int.
        "push.i 2147483647 / push.i 1 / add.i.i / conv.i.v / pushloc.v out / popz.v",
        "push.i 2147483647 / conv.i.v / conv.v.i / push.i 1 / add.i.i / conv.i.v",
        // Within the epsilon, doubles compare equal.
        "push.d 1.0 / push.d 1.0000000000001 / cmp.d.d eq / conv.b.v",
        "push.v arg.0 / push.d 2.5 / cmp.d.v eq / conv.b.v",
        "push.v arg.1 / push.v arg.9 / cmp.v.v lt / conv.b.v",
        // A string, then a number over the same local.
        "push.v arg.4 / pop.v.v local.l0 / push.i 3 / conv.i.v / pop.v.v local.l0 / pushloc.v l0",
        "push.i 3 / conv.i.v / pop.v.v local.l0 / push.v arg.6 / pop.v.v local.l0 / pushloc.v l0",
        // A loop that pushes more than the first stack block holds.
        ("push.i 2000 / pop.v.i local.l4 / t: push.d 1.5 / pushloc.v l4 / push.i 1 / sub.i.v / pop.v.v local.l4 / "
         "pushloc.v l4 / push.i 0 / cmp.i.v gt / bt t / pushloc.v l4"),
        // Arithmetic on kinds the inline ops leave to the handlers.
        "push.v arg.2 / push.v arg.0 / add.v.v",
        "push.v arg.5 / push.i 1 / add.i.v",
        "push.v arg.4 / push.v arg.4 / add.v.v",
        "push.v arg.3 / push.i 2 / mul.i.v",
        // An unset local read.
        "pushloc.v l3",
        // Division and remainder by zero, by a divisor below the remainder's
        // zero bound, and of the lowest int by -1.
        "push.i 5 / conv.i.v / push.i 0 / mod.i.v",
        "push.i 5 / push.i 0 / div.i.i / conv.i.v",
        "push.d 3.5 / push.d 0.00000000001 / mod.d.d / conv.d.v",
        "push.v arg.0 / push.i 0 / conv.i.v / div.v.v",
        "push.i -2147483648 / push.i -1 / div.i.i / conv.i.v",
        "push.i -2147483648 / conv.i.v / push.i -1 / mod.i.v",
        "push.v arg.9 / push.v arg.1 / mod.v.v",
        // Remainders of whole and broken numbers; a zero keeps the
        // dividend's sign (1 / -0 is minus infinity).
        "push.d 1.0 / push.d -4.0 / push.d 2.0 / mod.d.d / div.d.d / conv.d.v",
        "push.d -7.0 / push.d 3.0 / mod.d.d / conv.d.v",
        "push.d 7.5 / push.d -2.0 / mod.d.d / conv.d.v",
        "push.d 1e300 / push.d 7.0 / mod.d.d / conv.d.v",
        // A local, an int and an operator as one op: a long in the local,
        // a zero divisor, a jump into the middle, a comparison left on the
        // stack.
        "push.v arg.2 / pop.v.v local.l0 / pushloc.v l0 / push.i 3 / mod.i.v",
        "push.v arg.1 / pop.v.v local.l0 / pushloc.v l0 / push.i 0 / div.i.v",
        "push.v arg.0 / pop.v.v local.l0 / pushloc.v l0 / push.i 0 / mod.i.v",
        "push.v arg.3 / pop.v.v local.l0 / pushloc.v l0 / push.i 2 / mul.i.v",
        "push.v arg.0 / b m / pushloc.v l0 / m: push.i 3 / add.i.v",
        "push.v arg.1 / pop.v.v local.l0 / pushloc.v l0 / push.i 7 / cmp.i.v ge / conv.b.v",
        // An int and an operator or comparison on the value beneath it.
        "push.v arg.2 / push.i 3 / add.i.v",
        "push.v arg.0 / push.i 0 / mod.i.v",
        "push.v arg.1 / push.i -4 / div.i.v",
        "push.v arg.4 / push.i 1 / sub.i.v",
        "push.v arg.9 / push.i -4 / cmp.i.v le / conv.b.v",
        "push.v arg.0 / push.i 2 / cmp.i.v gt / bf k / push.i 1 / conv.i.v / k: push.i 5 / conv.i.v",
        "push.i 3 / cmp.i.v lt",
        // An operator whose result goes into a local: over a string (the
        // handler releases it), by a zero divisor, of a double and of the
        // value beneath an int, and a jump to the store itself.
        ("push.v arg.4 / pop.v.v local.l0 / push.i 2 / conv.i.v / pop.v.v local.l1 / pushloc.v l1 / push.i 1 / "
         "add.i.v / pop.v.v local.l0 / pushloc.v l0"),
        "push.d 2.5 / conv.d.v / pop.v.v local.l0 / pushloc.v l0 / push.i 0 / mod.i.v / pop.v.v local.l1 / pushloc.v l1",
        "push.v arg.0 / pop.v.v local.l0 / pushloc.v l0 / push.i 3 / sub.i.v / pop.v.v local.l0 / pushloc.v l0",
        "push.v arg.0 / push.i 3 / mul.i.v / pop.v.v local.l2 / pushloc.v l2",
        "push.v arg.4 / pop.v.v local.l2 / push.v arg.1 / push.i 3 / mul.i.v / pop.v.v local.l2 / pushloc.v l2",
        "push.v arg.2 / push.i 3 / add.i.v / pop.v.v local.l2 / pushloc.v l2",
        "push.v arg.1 / b m / pushloc.v l0 / push.i 3 / add.i.v / m: pop.v.v local.l3 / pushloc.v l3",
        // Self's variables: a string read, a number over a string, an unset read.
        "push.v self.s2",
        "push.v self.s0 / pop.v.v self.s2 / push.v self.s2",
        "push.v self.s3",
        "push.v self.b0 / push.v self.b1 / add.v.v / push.v self.b2 / push.v self.b3",
        "push.v arg.4 / pop.v.v self.s1 / push.v self.s1",
        // A repetition too long for a string, and an empty text repeated.
        "push.v arg.4 / push.i 2000000000 / conv.i.v / mul.v.v",
        "push.i 2000000000 / conv.i.v / push.v arg.4 / mul.v.v",
        "push.s \"\" / conv.s.v / push.i 2000000000 / conv.i.v / mul.v.v",
        // Texts appended to a local (one op when the local alone holds its
        // text): a copy taken in the middle keeps its text, a local appended
        // to itself or another local's text, a local that holds no text.
        ("push.s \"0123456789012345678901234567890123456789012345678901234567890123456789\" / conv.s.v / "
         "pop.v.v local.l0 / push.i 30 / pop.v.i local.l4 / t: pushloc.v l0 / push.s \"x y\" / add.s.v / "
         "pop.v.v local.l0 / pushloc.v l4 / push.i 12 / cmp.i.v eq / bf k / pushloc.v l0 / pop.v.v local.l1 / "
         "k: pushloc.v l4 / push.i 1 / sub.i.v / pop.v.v local.l4 / pushloc.v l4 / push.i 0 / cmp.i.v gt / bt t / "
         "pushloc.v l1 / pushloc.v l0"),
        ("push.v arg.4 / pop.v.v local.l2 / push.s \"0123456789012345678901234567890123456789012345678901234567890123456789\" / "
         "conv.s.v / pop.v.v local.l0 / pushloc.v l0 / pushloc.v l2 / add.v.v / pop.v.v local.l0 / "
         "pushloc.v l0 / pushloc.v l0 / add.v.v / pop.v.v local.l0 / pushloc.v l0 / pushloc.v l2"),
        "push.i 3 / conv.i.v / pop.v.v local.l0 / pushloc.v l0 / push.s \"ab\" / add.s.v / pop.v.v local.l0 / pushloc.v l0",
        "pushloc.v l0 / push.s \"ab\" / add.s.v / pop.v.v local.l0 / pushloc.v l0",
        // Array elements of a local: a copy shares the array until a write
        // through either copies it; a string cell; reads past the row and of
        // a second row; a write that lengthens the row inside its block, and
        // one past it.
        ("push.i 1 / conv.i.v / push.i 0 / pop.v.v local.out[] / pushloc.v out / pop.v.v local.l0 / "
         "push.i 5 / conv.i.v / push.i 0 / pop.v.v local.l0[] / push.i 0 / push.v local.out[] / "
         "push.i 0 / push.v local.l0[] / add.v.v"),
        ("push.i 1 / conv.i.v / push.i 0 / pop.v.v local.out[] / push.v arg.4 / push.i 1 / pop.v.v local.out[] / "
         "push.i 1 / push.v local.out[] / push.i 2 / push.v local.out[] / push.i 32000 / push.v local.out[]"),
        ("push.i 1 / conv.i.v / push.i 0 / pop.v.v local.out[] / push.d 2.5 / conv.d.v / push.i 3 / "
         "pop.v.v local.out[] / push.d 3.5 / conv.d.v / push.i 9 / pop.v.v local.out[] / push.i 2 / "
         "push.v local.out[] / push.i 9 / push.v local.out[]"),
        "push.i 2 / push.v local.l1[]",
        "push.v arg.6 / pop.v.v local.l0 / push.i 0 / push.v local.l0[] / push.i 1 / push.v local.l0[]",
        "push.v arg.6 / pop.v.v local.l0 / push.i 7 / conv.i.v / push.i 0 / pop.v.v local.l0[] / push.v local.l0",
        // A local read as a variable: a number, then one never set.
        "push.i 3 / conv.i.v / pop.v.v local.l0 / push.v local.l0 / push.v local.l3",
        // Whole values to ints: huge, negative, broken and not-a-number
        // doubles, a long, a bool and a string.
        "push.d 3000000000.0 / conv.d.v / conv.v.i / conv.i.v",
        "push.d -2.75 / conv.d.v / conv.v.i / conv.i.v",
        "push.d 0.0 / push.d 0.0 / div.d.d / conv.d.v / conv.v.i / conv.i.v",
        "push.v arg.2 / conv.v.i / conv.i.v / push.v arg.3 / conv.v.i / conv.i.v / push.v arg.4 / conv.v.i / conv.i.v",
        // An exit at the outermost level, with a whole variable and with an int.
        "push.v arg.4 / exit.i / popz.v",
        "push.i 4 / exit.i",
    };
    for (const char* program : programs) {
        const std::vector<std::string> lines = vm_program::Lines(program);
        const Outcome stored = RunWith(true, lines, args);
        const Outcome translated = RunWith(false, lines, args);
        EXPECT_EQ(stored.value, translated.value) << program;
        EXPECT_EQ(stored.errors, translated.errors) << program;
    }
}

}  // namespace
