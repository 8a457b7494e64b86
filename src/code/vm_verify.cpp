// The value-stack check: an abstract run of a stream over its control flow
// that keeps, for every instruction start, the kinds of the slots on the
// value stack. The handlers trust what they pop (a variable slot is freed as
// an RValue, a string slot dropped as a RefString pointer, a with-record
// taken as saved instance pointers), so every pop is checked against the
// kind that was pushed there, and every place where paths meet must see the
// same stack.
#include "code/vm_verify.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "code/vm_format.h"
#include "code/function_table.h"
#include "code/vm_handlers.h"

namespace {

// What lies in one slot. A with-record's byte size changes while its block
// runs, so nothing reaches past one.
enum class Kind : uint8_t { Int4, Num8, Str8, Var16, With };
using Stack = std::vector<Kind>;

constexpr size_t kMaxSlots = 4096;
// Slots kept over all instruction starts: a long stream that runs with a
// deep stack costs memory and time in proportion; beyond this it is refused.
constexpr size_t kMaxKeptSlots = size_t{1} << 25;
constexpr uint32_t kRefNoIndex = 1u << 31;
constexpr uint32_t kRefInstanceInWord = 1u << 29;
constexpr uint32_t kRefAddInstanceBase = 1u << 30;
constexpr int kInstanceProperty = -9;
constexpr int kInstanceElement = -10;
constexpr uint32_t kLeaveWithForm = 0xF0u;
constexpr uint32_t kWithObjectFlag = 1u << 23;
// Bytes a with-record takes at least (three 8-byte entries).
constexpr int kWithBytes = 24;

int SizeOf(Kind k)
{
    switch (k) {
        case Kind::Int4: return 4;
        case Kind::Num8:
        case Kind::Str8: return 8;
        case Kind::Var16: return 16;
        case Kind::With: return kWithBytes;
    }
    return 0;
}

const char* NameOf(Kind k)
{
    switch (k) {
        case Kind::Int4: return "a 4-byte number";
        case Kind::Num8: return "an 8-byte number";
        case Kind::Str8: return "a string";
        case Kind::Var16: return "a variable";
        case Kind::With: return "a with-record";
    }
    return "";
}

// The slot kind of a value type; false for types that take no stack bytes.
bool KindOfType(int type, Kind& kind)
{
    switch (type) {
        case eVMT_Double:
        case eVMT_Long: kind = Kind::Num8; return true;
        case eVMT_Float:
        case eVMT_Int:
        case eVMT_Bool: kind = Kind::Int4; return true;
        case eVMT_Variable: kind = Kind::Var16; return true;
        case eVMT_String: kind = Kind::Str8; return true;
        default: return false;
    }
}

bool Plain(Kind k) { return k == Kind::Int4 || k == Kind::Num8; }

// Bytes the slots take at least.
int Bytes(const Stack& s)
{
    int bytes = 0;
    for (const Kind k : s) bytes += SizeOf(k);
    return bytes;
}

class StackVerifier {
public:
    StackVerifier(const uint8_t* code, int32_t length, const std::vector<int32_t>& starts)
        : m_code(code), m_length(length), m_starts(starts), m_states(static_cast<size_t>(length / 4) + 1)
    {
    }

    bool Run(int32_t start, std::string& why)
    {
        if (!Explore(start, Stack{}, why)) return false;
        // What no path reaches can only run where a caught throw resumes:
        // with the activation's stack emptied and the thrown value on it.
        for (int32_t at : m_starts)
            if (!Seen(at) && !Explore(at, Stack{Kind::Var16}, why)) return false;
        return true;
    }

private:
    struct State {
        bool seen = false;
        Stack stack;
    };

    uint32_t WordAt(int32_t at) const { return VMRead<uint32_t>(m_code + at); }
    bool Seen(int32_t at) const { return m_states[static_cast<size_t>(at / 4)].seen; }

    bool Fail(std::string& why, const char* format, int32_t at)
    {
        char text[200];
        std::snprintf(text, sizeof text, format, static_cast<int>(at));
        why = text;
        return false;
    }

    bool Explore(int32_t from, Stack stack, std::string& why)
    {
        m_work.clear();
        if (!Reach(from, from, std::move(stack), why)) return false;
        while (!m_work.empty()) {
            const int32_t at = m_work.front();
            m_work.pop_front();
            if (!Step(at, why)) return false;
        }
        return true;
    }

    // Hands a stack to the instruction at `to`: the first arrival sets it,
    // every later one must bring the same.
    bool Reach(int32_t from, int32_t to, Stack stack, std::string& why)
    {
        if (stack.size() > kMaxSlots)
            return Fail(why, "the stack at byte %d holds more values than the check follows", from);
        if (to == m_length) return End(from, stack, why);
        State& state = m_states[static_cast<size_t>(to / 4)];
        if (!state.seen) {
            m_keptSlots += stack.size();
            if (m_keptSlots > kMaxKeptSlots)
                return Fail(why, "the stack at byte %d holds more values than the check follows", from);
            state.seen = true;
            state.stack = std::move(stack);
            m_work.push_back(to);
            return true;
        }
        if (state.stack != stack) return Fail(why, "the stacks that meet at byte %d differ", to);
        return true;
    }

    // Running off the end: the run's value is read from the top 16 bytes of
    // the stack, so whatever is left there must be a whole variable. (A
    // caught throw may resume with one variable beneath what the code
    // expects: then an empty stack ends with that variable on top.)
    bool End(int32_t from, const Stack& stack, std::string& why)
    {
        if (!stack.empty() && stack.back() != Kind::Var16)
            return Fail(why, "the code that ends after byte %d leaves a value on the stack that is not a variable",
                        from);
        return true;
    }

    bool Take(Stack& s, Kind want, int32_t at, std::string& why)
    {
        if (s.empty()) return Fail(why, "the instruction at byte %d takes a value the stack does not hold", at);
        if (s.back() != want) {
            char text[200];
            std::snprintf(text, sizeof text, "the instruction at byte %d takes %s, but the stack holds %s there",
                          static_cast<int>(at), NameOf(want), NameOf(s.back()));
            why = text;
            return false;
        }
        s.pop_back();
        return true;
    }

    bool TakeType(Stack& s, int type, int32_t at, std::string& why)
    {
        Kind k;
        return !KindOfType(type, k) || Take(s, k, at, why);
    }

    static void Put(Stack& s, int type)
    {
        Kind k;
        if (KindOfType(type, k)) s.push_back(k);
    }

    // The parts of a variable reference taken from the stack: the array
    // index, the instance, and for the object forms the object value (and
    // its key).
    bool TakeReference(Stack& s, uint32_t word, uint32_t operand, int32_t at, int& instance, std::string& why)
    {
        if ((operand & kRefNoIndex) == 0 && !Take(s, Kind::Int4, at, why)) return false;
        instance = 0;
        if ((operand & kRefInstanceInWord) != 0) {
            instance = static_cast<int16_t>(word & 0xFFFFu);
            if ((operand & kRefAddInstanceBase) != 0) instance += FUNCTION_ID_SCRIPT_BASE;
        } else if (!Take(s, Kind::Int4, at, why)) {
            return false;
        }
        if (instance == kInstanceProperty || instance == kInstanceElement)
            if (!Take(s, Kind::Var16, at, why)) return false;
        if (instance == kInstanceElement && !Take(s, Kind::Var16, at, why)) return false;
        return true;
    }

    // The slots, from the top, that bytes [0, bytes) of the stack cover; false
    // when the bytes end inside a slot, reach into a with-record or past the
    // stack's bottom.
    bool SlotsOver(const Stack& s, int bytes, size_t& count, int32_t at, std::string& why)
    {
        count = 0;
        int covered = 0;
        while (covered < bytes) {
            if (count == s.size())
                return Fail(why, "the instruction at byte %d takes a value the stack does not hold", at);
            const Kind k = s[s.size() - 1 - count];
            if (k == Kind::With) return Fail(why, "the instruction at byte %d reaches across a with-record", at);
            covered += SizeOf(k);
            ++count;
        }
        if (covered != bytes) return Fail(why, "the instruction at byte %d splits a value on the stack", at);
        return true;
    }

    bool Duplicate(Stack& s, uint32_t word, int32_t at, std::string& why)
    {
        const int type = static_cast<int>((word >> 16) & 0xFFu);
        const bool single = (word & 0x8000u) != 0;
        if (!single && (word & kVMKindMask) != 0) {
            // The swap: the top group of variables goes beneath the next group.
            if (type != eVMT_Variable) return true;
            const int top = static_cast<int>((word >> 4) & 15u) * 16;
            const int next = static_cast<int>(word & 15u) * 16;
            size_t topCount = 0, allCount = 0;
            if (!SlotsOver(s, top, topCount, at, why) || !SlotsOver(s, top + next, allCount, at, why)) return false;
            // Bottom to top the region is: next group, top group; afterwards
            // the top group lies beneath.
            const auto regionStart = s.end() - static_cast<ptrdiff_t>(allCount);
            std::rotate(regionStart, s.end() - static_cast<ptrdiff_t>(topCount), s.end());
            return true;
        }
        if (type > eVMT_String) return true;
        const int size = ParamSizeOnStack(type);
        const int count = single ? 1 : static_cast<int>(word & 0x7FFFu) + 1;
        const int offset = single ? static_cast<int>(word & 0x7FFFu) : 0;
        size_t skipped = 0, through = 0;
        if (!SlotsOver(s, offset * size, skipped, at, why) ||
            !SlotsOver(s, offset * size + count * size, through, at, why))
            return false;
        Stack copies(s.end() - static_cast<ptrdiff_t>(through), s.end() - static_cast<ptrdiff_t>(skipped));
        for (Kind k : copies) {
            const bool fits = type == eVMT_Variable ? k == Kind::Var16
                              : type == eVMT_String ? k == Kind::Str8
                                                    : Plain(k);
            if (!fits) {
                Kind want = Kind::Int4;
                KindOfType(type, want);
                char text[200];
                std::snprintf(text, sizeof text, "the instruction at byte %d takes %s, but the stack holds %s there",
                              static_cast<int>(at), NameOf(want), NameOf(k));
                why = text;
                return false;
            }
        }
        s.insert(s.end(), copies.begin(), copies.end());
        return true;
    }

    // The reordering pop moves bytes: the same moves are made on a map of
    // which slot each byte came from, and the result must again be whole
    // slots, with no string or variable in two places.
    bool Reorder(Stack& s, uint32_t word, int32_t at, std::string& why)
    {
        const int n = ParamSizeOnStack(VMSecondType(word));
        const int k4 = 4 * static_cast<int8_t>(word & 0xFFu);
        const int m4 = 4 * static_cast<int8_t>((word >> 8) & 0xFFu);
        if (k4 < 0) return true;  // refused by the handler, nothing moves
        const int lo = std::min({0, k4 - n, m4});
        const int hi = std::max({n, 2 * k4, k4 + n, m4});
        // Slots from the top until at least hi bytes are covered.
        size_t count = 0;
        int covered = 0;
        while (covered < hi) {
            if (count == s.size())
                return Fail(why, "the instruction at byte %d takes a value the stack does not hold", at);
            const Kind k = s[s.size() - 1 - count];
            if (k == Kind::With) return Fail(why, "the instruction at byte %d reaches across a with-record", at);
            covered += SizeOf(k);
            ++count;
        }
        struct Cell {
            int slot;  // index from the top, -1 for bytes beneath the top
            int byte;
        };
        std::vector<Cell> cells(static_cast<size_t>(covered - lo), Cell{-1, 0});
        auto cell = [&](int position) -> Cell& { return cells[static_cast<size_t>(position - lo)]; };
        int position = 0;
        for (size_t i = 0; i < count; ++i) {
            const int size = SizeOf(s[s.size() - 1 - i]);
            for (int b = 0; b < size; ++b) cell(position + b) = Cell{static_cast<int>(i), b};
            position += size;
        }
        std::vector<Cell> saved(cells.begin() - lo, cells.begin() - lo + n);
        std::vector<Cell> moved(cells.begin() + (k4 - lo), cells.begin() + (2 * k4 - lo));
        std::copy(moved.begin(), moved.end(), cells.begin() + (k4 - n - lo));
        std::copy(saved.begin(), saved.end(), cells.begin() + (k4 - lo));

        Stack result;  // from the top
        std::vector<int> uses(count, 0);
        for (int p = m4; p < covered;) {
            const Cell first = cell(p);
            if (first.slot < 0 || first.byte != 0)
                return Fail(why, "the instruction at byte %d splits a value on the stack", at);
            const Kind k = s[s.size() - 1 - static_cast<size_t>(first.slot)];
            const int size = SizeOf(k);
            if (p + size > covered) return Fail(why, "the instruction at byte %d splits a value on the stack", at);
            for (int b = 1; b < size; ++b) {
                const Cell c = cell(p + b);
                if (c.slot != first.slot || c.byte != b)
                    return Fail(why, "the instruction at byte %d splits a value on the stack", at);
            }
            if (++uses[static_cast<size_t>(first.slot)] > 1 && !Plain(k))
                return Fail(why, "the instruction at byte %d leaves one string or variable in two slots", at);
            result.push_back(k);
            p += size;
        }
        s.resize(s.size() - count);
        s.insert(s.end(), result.rbegin(), result.rend());
        return true;
    }

    bool Step(int32_t at, std::string& why)
    {
        Stack s = m_states[static_cast<size_t>(at / 4)].stack;
        const uint32_t word = WordAt(at);
        const int opcode = VMOpcode(word);
        const int type = VMFirstType(word);
        const int second = VMSecondType(word);
        const int mode = VMModeBits(word);
        const bool hasOperand = (word & kVMOperandFlag) != 0;
        const uint32_t operand = hasOperand && g_paramSize[type] >= 4 ? WordAt(at + 4) : 0;
        const int32_t next = at + VMStepSize(word);
        const int32_t target = at + 4 * VMBranchOffset(word);

        switch (opcode) {
            case eVMI_PUSH:
                if (type == eVMT_Variable) {
                    int instance = 0;
                    if (!TakeReference(s, word, operand, at, instance, why)) return false;
                    s.push_back(Kind::Var16);
                } else if (type == eVMT_Short) {
                    s.push_back(Kind::Int4);
                } else if (type == eVMT_DebugString) {
                    s.push_back(Kind::Str8);
                } else {
                    Put(s, type);
                }
                break;
            case eVMI_PUSHLOC:
            case eVMI_PUSHGLB:
            case eVMI_PUSHBLTN: s.push_back(Kind::Var16); break;
            case eVMI_PUSHI: s.push_back(Kind::Int4); break;
            case eVMI_POP:
                if (type == eVMT_Short) {
                    if (!Reorder(s, word, at, why)) return false;
                } else if (type == eVMT_Variable) {
                    int instance = 0;
                    if (!TakeReference(s, word, operand, at, instance, why)) return false;
                    if (second == 8) {
                        s.push_back(Kind::Var16);  // the delete form's answer
                    } else if (second != eVMT_Undefined && !TakeType(s, second, at, why)) {
                        return false;
                    }
                } else if (type == eVMT_Int) {
                    int instance = 0;
                    if (!TakeType(s, second, at, why) || !TakeReference(s, word, operand, at, instance, why))
                        return false;
                }
                break;
            case eVMI_DUP:
                if (!Duplicate(s, word, at, why)) return false;
                break;
            case eVMI_CONV:
                if (!TakeType(s, type, at, why)) return false;
                if ((mode & 3) != 0)
                    s.push_back((mode & 1) != 0 ? Kind::Int4 : Kind::Var16);
                else
                    Put(s, second);
                break;
            case eVMI_MUL:
            case eVMI_DIV:
            case eVMI_REM:
            case eVMI_MOD:
            case eVMI_ADD:
            case eVMI_SUB:
            case eVMI_AND:
            case eVMI_OR:
            case eVMI_XOR:
            case eVMI_SHL:
            case eVMI_SHR: {
                if (!TakeType(s, type, at, why) || !TakeType(s, second, at, why)) return false;
                bool objectMode = false;
                if (opcode == eVMI_ADD)
                    objectMode = mode == 1 || mode == 2;
                else if (opcode == eVMI_SUB || opcode == eVMI_MUL || opcode == eVMI_DIV || opcode == eVMI_MOD)
                    objectMode = mode == 1;
                else if (opcode != eVMI_REM)
                    objectMode = mode != 0;
                if (objectMode || type == eVMT_Variable || second == eVMT_Variable)
                    s.push_back(Kind::Var16);
                else if ((type == eVMT_Int && second == eVMT_Int) || (type == eVMT_Bool && second == eVMT_Bool))
                    s.push_back(Kind::Int4);
                else if (type == eVMT_String && second == eVMT_String)
                    s.push_back(Kind::Str8);
                else
                    s.push_back(Kind::Num8);
                break;
            }
            case eVMI_NEG:
            case eVMI_NOT:
                if (mode == 1 || mode == 2) {
                    if (!TakeType(s, type, at, why)) return false;
                    s.push_back(opcode == eVMI_NOT && mode == 1 ? Kind::Int4 : Kind::Var16);
                } else {
                    Kind k;
                    if (KindOfType(type, k) && !Take(s, k, at, why)) return false;
                    Put(s, type);  // changed in place
                }
                break;
            case eVMI_SET:
                if (!TakeType(s, type, at, why) || !TakeType(s, second, at, why)) return false;
                s.push_back(Kind::Int4);
                break;
            case eVMI_B: return Reach(at, target, std::move(s), why);
            case eVMI_BT:
            case eVMI_BF:
                if (!Take(s, Kind::Int4, at, why)) return false;
                return Reach(at, target, s, why) && Reach(at, next, std::move(s), why);
            case eVMI_CALL: {
                const int argc = static_cast<int>(word & 0xFFFFu);
                if (type != eVMT_Int && type != eVMT_Variable) break;  // refused by the handler
                const int takes = argc + (type == eVMT_Variable ? 2 : 0);
                for (int i = 0; i < takes; ++i)
                    if (!Take(s, Kind::Var16, at, why)) return false;
                s.push_back(Kind::Var16);
                break;
            }
            case eVMI_PUSHENV:
                if (!Take(s, (word & kWithObjectFlag) != 0 ? Kind::Var16 : Kind::Int4, at, why)) return false;
                s.push_back(Kind::With);
                return Reach(at, target, s, why) && Reach(at, next, std::move(s), why);
            case eVMI_POPENV:
                if (!Take(s, Kind::With, at, why)) return false;
                if (((word >> 16) & 0xFFu) != kLeaveWithForm) {
                    // The back jump runs the block again with its record.
                    Stack again = s;
                    again.push_back(Kind::With);
                    if (!Reach(at, target, std::move(again), why)) return false;
                }
                break;
            case eVMI_RET:
                // At the outermost level a variable return leaves its value for
                // the run's result; otherwise the declared value is taken.
                if (!TakeType(s, type, at, why)) return false;
                return true;
            case eVMI_EXIT:
                // At the outermost level the run reads a whole value on top
                // of the stack as its result (a smaller one is boxed): its
                // kind must not be bytes the code wrote as numbers. (A
                // with-record's top holds a mark and an address there.)
                if (Bytes(s) >= SizeOf(Kind::Var16) && s.back() != Kind::Var16 && s.back() != Kind::With)
                    return Fail(why, "the exit at byte %d leaves a value on the stack that is not a variable", at);
                return true;
            case eVMI_POPNULL:
            case eVMI_BREAK:
                if ((word >> 24) == 0xFFu) {
                    // A break word; the array-index check reads the index on top.
                    if ((word & 0xFFFFu) == 0xFFFFu) {
                        Stack probe = s;
                        if (!Take(probe, Kind::Int4, at, why)) return false;
                    }
                } else if (!TakeType(s, type, at, why)) {
                    return false;
                }
                break;
            default: break;
        }
        return Reach(at, next, std::move(s), why);
    }

    const uint8_t* m_code;
    int32_t m_length;
    const std::vector<int32_t>& m_starts;
    std::vector<State> m_states;  // by word
    std::deque<int32_t> m_work;
    size_t m_keptSlots = 0;
};

}  // namespace

bool VM_VerifyStack(const uint8_t* code, int32_t length, int32_t start, const std::vector<int32_t>& starts,
                    std::string& why)
{
    return StackVerifier(code, length, starts).Run(start, why);
}
