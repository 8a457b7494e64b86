#include "code/vm_translate.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "code/code.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "object/object_base.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/object_hooks.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"
#include "value/value_ops.h"

bool g_VMReferenceLoop = false;

namespace {

// Reference operand bits (the same layout the stack handlers decode).
constexpr uint32_t kRefIdMask = 0x0FFFFFFFu;
constexpr uint32_t kRefInstanceInWord = 1u << 29;
constexpr uint32_t kRefNoIndex = 1u << 31;
constexpr uint32_t kRefAddInstanceBase = 1u << 30;
constexpr int kArgumentInstance = -13;
constexpr int kSelfInstance = -1;
constexpr int kLocalInstance = -7;

// The id of a variable of self named in the word alone (no index, no
// instance on the stack), or -1.
int SelfId(uint32_t word, uint32_t operand)
{
    if (static_cast<int16_t>(word & 0xFFFFu) != kSelfInstance || (operand & kRefNoIndex) == 0 ||
        (operand & kRefInstanceInWord) == 0 || (operand & kRefAddInstanceBase) != 0)
        return -1;
    return static_cast<int>(operand & kRefIdMask);
}

// The slot of such a user variable, or -1.
int SelfSlot(uint32_t word, uint32_t operand)
{
    const int id = SelfId(word, operand);
    return id >= kVariableIdBase ? id - kVariableIdBase : -1;
}

// A built-in variable of self (x, y, speed ...), or false.
bool SelfBuiltin(uint32_t word, uint32_t operand)
{
    const int id = SelfId(word, operand);
    return id >= 0 && id < kBuiltinVariableIdLimit;
}

enum : uint8_t { kAdd = 0, kSub = 1, kMul = 2, kDiv = 3, kMod = 4 };

// Stack bytes of the operand types the inline ops take.
constexpr int SlotBytes(int type) { return type == eVMT_Double ? 8 : type == eVMT_Int ? 4 : 16; }

bool InlineNumberType(int type) { return type == eVMT_Double || type == eVMT_Int || type == eVMT_Variable; }

// A value kind that holds no reference: copies are plain bit copies.
inline bool PlainKind(uint32_t kind)
{
    kind &= MASK_KIND_RVALUE;
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// A number operand: 0 a double in d, 1 an int in i, -1 any other kind
// (the stored handler decides).
inline int ReadNumber(int type, const uint8_t* at, double& d, int32_t& i)
{
    if (type == eVMT_Double) {
        std::memcpy(&d, at, 8);
        return 0;
    }
    if (type == eVMT_Int) {
        std::memcpy(&i, at, 4);
        return 1;
    }
    uint32_t kind;
    std::memcpy(&kind, at + offsetof(RValue, kind), 4);
    kind &= MASK_KIND_RVALUE;
    if (kind == VALUE_REAL || kind == VALUE_BOOL) {
        std::memcpy(&d, at, 8);
        return 0;
    }
    if (kind == VALUE_INT32) {
        std::memcpy(&i, at, 4);
        return 1;
    }
    return -1;
}

inline void WriteReal(uint8_t* at, double d)
{
    RValue v;
    v.v64 = 0;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    std::memcpy(at, &v, sizeof v);
}

inline void WriteInt32(uint8_t* at, int32_t n)
{
    RValue v;
    v.v64 = 0;
    v.v32 = n;
    v.flags = 0;
    v.kind = VALUE_INT32;
    std::memcpy(at, &v, sizeof v);
}

// A plain value copied as COPY_RValue copies it.
inline void CopyPlain(uint8_t* to, const RValue& from)
{
    RValue v;
    v.kind = from.kind;
    v.flags = from.flags;
    if ((from.kind & MASK_KIND_RVALUE) == VALUE_INT32) {
        v.v64 = 0;
        v.v32 = from.v32;
    } else {
        v.v64 = from.v64;
    }
    std::memcpy(to, &v, sizeof v);
}

// The op index of a stored offset, or -1 when it is no instruction start.
int32_t OpAt(const VMBuffer& buffer, const VMTOp* ops, int count, int32_t offset)
{
    if (offset == buffer.m_size) return count;
    if (offset < 0 || offset >= buffer.m_size || (offset & 3) != 0) return -1;
    const int32_t index = buffer.m_pIndexMap[offset / 4];
    return index >= 0 && index < count && ops[index].m_pc == offset ? index : -1;
}

void Decode(VMTOp& op, const uint8_t* operand, const uint8_t* end)
{
    const uint32_t word = op.m_word;
    const int opcode = VMOpcode(word);
    const auto handler = reinterpret_cast<VMHandler>(op.m_pHandler);
    const bool hasOperand = (word & kVMOperandFlag) != 0;
    const int first = VMFirstType(word);
    const int second = VMSecondType(word);
    const uint32_t operand32 = hasOperand && operand + 4 <= end ? VMRead<uint32_t>(operand) : 0u;
    if ((word >> 24) == 0xFFu) return;  // a break word: its handler decides

    if (opcode == eVMI_PUSH && handler == DoPush) {
        if (first == eVMT_Double || first == eVMT_Long) {
            if (hasOperand && operand + 8 > end) return;
            op.m_kind = kVMT_Push8;
            op.m_bits = hasOperand ? VMRead<uint64_t>(operand) : 0u;
        } else if (first == eVMT_Float || first == eVMT_Int || first == eVMT_Bool) {
            if (hasOperand && operand + 4 > end) return;
            op.m_kind = kVMT_Push4;
            op.m_bits = operand32;
        } else if (first == eVMT_Variable && hasOperand && operand + 4 <= end &&
                   static_cast<int16_t>(word & 0xFFFFu) == kArgumentInstance && (operand32 & kRefNoIndex) != 0 &&
                   (operand32 & kRefInstanceInWord) != 0 && (operand32 & kRefAddInstanceBase) == 0 &&
                   ((operand32 >> 8) & 0xFFu) == 0) {
            // An argument of the running call itself (no enclosing scope).
            op.m_kind = kVMT_PushArgument;
            op.m_bits = operand32 & 0xFFu;
        } else if (first == eVMT_Variable && hasOperand && operand + 4 <= end && SelfSlot(word, operand32) >= 0) {
            op.m_kind = kVMT_PushSelf;
            op.m_bits = static_cast<uint64_t>(SelfSlot(word, operand32));
        } else if (first == eVMT_Variable && hasOperand && operand + 4 <= end && SelfBuiltin(word, operand32)) {
            op.m_kind = kVMT_PushSelfBuiltin;
            op.m_bits = static_cast<uint64_t>(SelfId(word, operand32));
        } else if (first == eVMT_Variable && hasOperand && operand + 4 <= end &&
                   static_cast<int16_t>(word & 0xFFFFu) == kLocalInstance && (operand32 & kRefNoIndex) == 0 &&
                   (operand32 & kRefInstanceInWord) != 0 && (operand32 & kRefAddInstanceBase) == 0) {
            op.m_kind = kVMT_PushLocalElement;
            op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(operand32 & kRefIdMask) - kVariableIdBase));
        } else if (first == eVMT_Variable && hasOperand && operand + 4 <= end &&
                   static_cast<int16_t>(word & 0xFFFFu) == kLocalInstance && (operand32 & kRefNoIndex) != 0 &&
                   (operand32 & kRefInstanceInWord) != 0 && (operand32 & kRefAddInstanceBase) == 0) {
            op.m_kind = kVMT_PushLocalNamed;
            op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(operand32 & kRefIdMask) - kVariableIdBase));
        } else if (first == eVMT_Short) {
            op.m_kind = kVMT_Push4;
            op.m_bits = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFFu)));
        }
        return;
    }
    if (opcode == eVMI_PUSHI && handler == DoPushImmediate) {
        op.m_kind = kVMT_Push4;
        op.m_bits = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word & 0xFFFFu)));
        return;
    }
    if (opcode == eVMI_PUSHLOC && handler == DoPushLocal) {
        if (hasOperand && operand + 4 > end) return;
        op.m_kind = kVMT_PushLocal;
        op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(operand32 & kRefIdMask) - kVariableIdBase));
        return;
    }
    if (opcode == eVMI_POP && handler == DoPop && first == eVMT_Variable && second == eVMT_Variable &&
        hasOperand && operand + 4 <= end && SelfSlot(word, operand32) >= 0) {
        op.m_kind = kVMT_PopSelf;
        op.m_bits = static_cast<uint64_t>(SelfSlot(word, operand32));
        return;
    }
    if (handler == DoPopLocalVariable) {
        if (operand + 4 > end) return;
        if ((operand32 & kRefNoIndex) == 0 && (operand32 & kRefInstanceInWord) != 0) {
            op.m_kind = kVMT_PopLocalElement;
            op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(operand32 & kRefIdMask) - kVariableIdBase));
            return;
        }
        // Only the plain store of a whole value without an index or an
        // instance on the stack goes inline.
        if ((operand32 & kRefNoIndex) == 0 || (operand32 & kRefInstanceInWord) == 0) return;
        op.m_kind = kVMT_PopLocal;
        op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int>(operand32 & kRefIdMask) - kVariableIdBase));
        return;
    }
    if ((opcode == eVMI_ADD || opcode == eVMI_SUB || opcode == eVMI_MUL || opcode == eVMI_DIV ||
         opcode == eVMI_MOD) &&
        VMModeBits(word) == 0 &&
        (handler == DoAdd || handler == DoSub || handler == DoMul || handler == DoDiv || handler == DoMod) &&
        InlineNumberType(first) && InlineNumberType(second)) {
        op.m_kind = kVMT_Arith;
        op.m_op = opcode == eVMI_ADD   ? kAdd
                  : opcode == eVMI_SUB ? kSub
                  : opcode == eVMI_MUL ? kMul
                  : opcode == eVMI_DIV ? kDiv
                                       : kMod;
        op.m_right = static_cast<uint8_t>(first);
        op.m_left = static_cast<uint8_t>(second);
        // The result slot, as the instruction's types decide it.
        op.m_bits = first == eVMT_Variable || second == eVMT_Variable ? 16 : first == eVMT_Int && second == eVMT_Int ? 4 : 8;
        if (second == eVMT_Variable && first == eVMT_Int) op.m_kind = kVMT_ArithIV;
        if (second == eVMT_Variable && first == eVMT_Variable) op.m_kind = kVMT_ArithVV;
        return;
    }
    if (opcode == eVMI_SET && handler == DoSet && VMModeBits(word) >= 1 && VMModeBits(word) <= 6 &&
        InlineNumberType(first) && InlineNumberType(second)) {
        op.m_kind = kVMT_Compare;
        op.m_op = static_cast<uint8_t>(VMModeBits(word));
        op.m_right = static_cast<uint8_t>(first);
        op.m_left = static_cast<uint8_t>(second);
        if (second == eVMT_Variable && first == eVMT_Int) op.m_kind = kVMT_CompareIV;
        if (second == eVMT_Variable && first == eVMT_Variable) op.m_kind = kVMT_CompareVV;
        return;
    }
    if (opcode == eVMI_CONV && handler == DoConv && (VMModeBits(word) & 3) == 0 && first == eVMT_Variable &&
        second == eVMT_Int) {
        op.m_kind = kVMT_ConvVarInt;
        return;
    }
    if (opcode == eVMI_CONV && handler == DoConvIntToVariable) {
        op.m_kind = kVMT_ConvIntVar;
        return;
    }
    if (opcode == eVMI_CALL && handler == DoCallVAZ && hasOperand && operand + 4 <= end) {
        // The handler is chosen only for ids of the script range.
        op.m_kind = kVMT_CallScript;
        op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(operand32) - FUNCTION_ID_SCRIPT_BASE));
        return;
    }
    if (opcode == eVMI_CALL && handler == DoCallLibrary && hasOperand && operand + 4 <= end) {
        // The handler is chosen only for built-in ids.
        op.m_kind = kVMT_CallBuiltin;
        op.m_bits = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(operand32)));
        return;
    }
    if (opcode == eVMI_RET && handler == DoRet && ((word >> 16) & 0xFFu) == eVMT_Variable) {
        op.m_kind = kVMT_Return;
        return;
    }
    if (opcode == eVMI_EXIT && handler == DoExit) {
        op.m_kind = kVMT_Exit;
        return;
    }
    if (opcode == eVMI_B && handler == DoBranch) op.m_kind = kVMT_Branch;
    if (opcode == eVMI_BT && handler == DoBranchTrue) op.m_kind = kVMT_BranchTrue;
    if (opcode == eVMI_BF && handler == DoBranchFalse) op.m_kind = kVMT_BranchFalse;
}

// fmod, exact as it is, by integer division when both are whole numbers
// well inside 64 bits (the common case, and many times faster); the sign
// of a zero result is the dividend's, as fmod gives it.
inline double WholeRemainder(double a, double b)
{
    constexpr double kWhole = 9007199254740992.0;  // 2^53
    if (a > -kWhole && a < kWhole && b > -kWhole && b < kWhole) {
        const auto x = static_cast<int64_t>(a);
        const auto y = static_cast<int64_t>(b);
        if (static_cast<double>(x) == a && static_cast<double>(y) == b && y != 0) {
            const int64_t r = x % y;
            return r == 0 ? std::copysign(0.0, a) : static_cast<double>(r);
        }
    }
    return std::fmod(a, b);
}

// An operator on numbers when either is a double; false leaves it to the
// stored handler (a remainder by a divisor it takes for zero).
inline bool DoubleOp(int kind, double a, double b, bool rightIsDouble, double& r)
{
    switch (kind) {
        case kAdd: r = a + b; return true;
        case kSub: r = a - b; return true;
        case kMul: r = a * b; return true;
        case kDiv: r = a / b; return true;
        default:
            if (rightIsDouble ? std::fabs(b) < 1e-10 : b == 0.0) return false;
            r = WholeRemainder(a, b);
            return true;
    }
}

// The same on two 32-bit ints, wrapping; a zero divisor goes to the handler.
inline bool IntOp(int kind, int32_t a, int32_t b, int32_t& r)
{
    const uint32_t x = static_cast<uint32_t>(a);
    const uint32_t y = static_cast<uint32_t>(b);
    switch (kind) {
        case kAdd: r = static_cast<int32_t>(x + y); return true;
        case kSub: r = static_cast<int32_t>(x - y); return true;
        case kMul: r = static_cast<int32_t>(x * y); return true;
        case kDiv:
            if (b == 0) return false;
            r = a == INT32_MIN && b == -1 ? INT32_MIN : a / b;
            return true;
        default:
            if (b == 0) return false;
            r = b == -1 ? 0 : a % b;
            return true;
    }
}

inline bool EngineCompare(int kind, bool anyDouble, double a, double b, int32_t x, int32_t y)
{
    if (anyDouble) {
        const double d = a - b;
        const double e = g_ZVLMathEpsilon;
        switch (kind) {
            case 1: return d < -e;
            case 2: return d <= e;
            case 3: return (d < 0 ? -d : d) <= e;
            case 4: return (d < 0 ? -d : d) > e;
            case 5: return d >= -e;
            default: return d > e;
        }
    }
    switch (kind) {
        case 1: return x < y;
        case 2: return x <= y;
        case 3: return x == y;
        case 4: return x != y;
        case 5: return x >= y;
        default: return x > y;
    }
}

// A number (a double when isDouble, else an int) and an int under an
// operator, the result written at `at`; false leaves it to the parts.
inline bool NumberIntOp(int kind, const RValue& a, bool isDouble, int32_t b, uint8_t* at)
{
    if (isDouble) {
        double r;
        if (!DoubleOp(kind, a.val, static_cast<double>(b), false, r)) return false;
        WriteReal(at, r);
    } else {
        int32_t r;
        if (!IntOp(kind, a.v32, b, r)) return false;
        WriteInt32(at, r);
    }
    return true;
}

inline bool NumberIntCompare(int kind, const RValue& a, bool isDouble, int32_t b)
{
    return EngineCompare(kind, isDouble, isDouble ? a.val : static_cast<double>(a.v32), static_cast<double>(b),
                         isDouble ? 0 : a.v32, b);
}

}  // namespace

VMTOp* VMTranslate(const VMBuffer& buffer, int count)
{
    auto* ops = static_cast<VMTOp*>(
        MemoryManager::Alloc(sizeof(VMTOp) * static_cast<size_t>(count + 1), __FILE__, __LINE__, true));
    const auto* handlers = static_cast<VMHandler const*>(buffer.m_pHandlers);
    const uint8_t* code = buffer.m_pCode;
    const uint8_t* end = code + buffer.m_size;
    int32_t at = 0;
    for (int i = 0; i < count; ++i) {
        VMTOp& op = ops[i];
        op = VMTOp{};
        op.m_word = VMRead<uint32_t>(code + at);
        op.m_pHandler = reinterpret_cast<void*>(handlers[i]);
        op.m_pc = at;
        op.m_next = at + VMStepSize(op.m_word);
        op.m_target = -1;
        Decode(op, code + at + 4, end);
        at = op.m_next;
    }
    ops[count] = VMTOp{};
    ops[count].m_kind = kVMT_End;
    ops[count].m_pc = buffer.m_size;
    ops[count].m_next = buffer.m_size;
    ops[count].m_target = -1;
    // Branch targets by op index; a target that is no instruction start
    // keeps the stored handler, which moves the program counter as written.
    for (int i = 0; i < count; ++i) {
        VMTOp& op = ops[i];
        if (op.m_kind != kVMT_Branch && op.m_kind != kVMT_BranchTrue && op.m_kind != kVMT_BranchFalse) continue;
        op.m_target = OpAt(buffer, ops, count, op.m_pc + 4 * VMBranchOffset(op.m_word));
        if (op.m_target < 0) op.m_kind = kVMT_Handler;
    }
    // Fused ops: each keeps its parts' ops behind it.
    for (int i = 0; i + 1 < count; ++i) {
        VMTOp& op = ops[i];
        if (op.m_kind != kVMT_Push4) continue;
        if (ops[i + 1].m_kind == kVMT_ArithIV) op.m_kind = kVMT_IntArithTop;
        if (ops[i + 1].m_kind == kVMT_CompareIV) op.m_kind = kVMT_IntCompareTop;
        if (ops[i + 1].m_kind == kVMT_ConvIntVar) op.m_kind = kVMT_PushIntAsVar;
    }
    for (int i = 0; i + 2 < count; ++i) {
        VMTOp& op = ops[i];
        if (op.m_kind != kVMT_PushLocal) continue;
        if (ops[i + 1].m_kind != kVMT_Push4 && ops[i + 1].m_kind != kVMT_IntArithTop &&
            ops[i + 1].m_kind != kVMT_IntCompareTop)
            continue;
        if (ops[i + 2].m_kind == kVMT_ArithIV) op.m_kind = kVMT_LocalIntArith;
        if (ops[i + 2].m_kind == kVMT_CompareIV) op.m_kind = kVMT_LocalIntCompare;
    }
    for (int i = 0; i + 2 < count; ++i) {
        VMTOp& op = ops[i];
        if (op.m_kind == kVMT_LocalIntArith && i + 3 < count && ops[i + 3].m_kind == kVMT_PopLocal)
            op.m_kind = kVMT_LocalIntArithStore;
        if (op.m_kind == kVMT_IntArithTop && ops[i + 2].m_kind == kVMT_PopLocal) op.m_kind = kVMT_IntArithTopStore;
    }
    for (int i = 0; i + 3 < count; ++i) {
        VMTOp& op = ops[i];
        const VMTOp& piece = ops[i + 1];
        const VMTOp& add = ops[i + 2];
        if (op.m_kind != kVMT_PushLocal || ops[i + 3].m_kind != kVMT_PopLocal || ops[i + 3].m_bits != op.m_bits)
            continue;
        const bool gameString = piece.m_kind == kVMT_Handler && piece.m_pHandler == reinterpret_cast<void*>(DoPush) &&
                                VMFirstType(piece.m_word) == eVMT_String;
        if (!gameString && piece.m_kind != kVMT_PushLocal) continue;
        if (add.m_pHandler != reinterpret_cast<void*>(DoAdd) || VMOpcode(add.m_word) != eVMI_ADD ||
            VMModeBits(add.m_word) != 0 || VMSecondType(add.m_word) != eVMT_Variable ||
            VMFirstType(add.m_word) != (gameString ? eVMT_String : eVMT_Variable))
            continue;
        // The game string's index, kept in its op, which runs its handler.
        if (gameString) {
            if ((piece.m_word & kVMOperandFlag) != 0 && code + piece.m_pc + 8 > end) continue;
            ops[i + 1].m_bits = (piece.m_word & kVMOperandFlag) != 0 ? VMRead<uint32_t>(code + piece.m_pc + 4) : 0u;
        }
        op.m_kind = kVMT_LocalAppend;
    }
    return ops;
}

uint8_t* VMRunTranslated(VMExec& frame, uint8_t* sp, bool& handedBack)
{
    handedBack = false;
    static void* const kLabels[kVMT_Count] = {
        &&L_Handler, &&L_End,        &&L_Push8, &&L_Push4,   &&L_Branch,        &&L_BranchTrue,
        &&L_BranchFalse, &&L_Arith, &&L_Compare, &&L_PushLocal, &&L_PushArgument,
        &&L_ArithIV, &&L_ArithVV, &&L_CompareIV, &&L_CompareVV, &&L_PushSelf, &&L_PopSelf,
        &&L_LocalIntArith, &&L_LocalIntCompare, &&L_PushSelfBuiltin, &&L_IntArithTop, &&L_IntCompareTop,
        &&L_CallScript, &&L_Return, &&L_Exit, &&L_PopLocal, &&L_LocalIntArithStore, &&L_IntArithTopStore,
        &&L_CallBuiltin, &&L_LocalAppend, &&L_PushLocalElement, &&L_PopLocalElement, &&L_ConvVarInt,
        &&L_PushLocalNamed, &&L_ConvIntVar, &&L_PushIntAsVar,
    };
    VMBuffer* buffer = frame.m_pBuffer;
    VMTOp* ops = nullptr;
    VMTOp* op = nullptr;
    VMTOp* next = nullptr;
    // What the inline ops read of the frame, kept in registers: only the
    // stored handlers, calls and returns change it, and each of them is
    // followed by VMT_RELOAD. The stack bounds of the stored loop's guard
    // (its limit on the block's size changes only with the block, which an
    // inline op never grows), and the dense locals (null when there are
    // none: every local op then goes to its handler).
    const uint8_t* stackLow = nullptr;
    const uint8_t* stackHigh = nullptr;
    RValue* denseLocals = nullptr;
    uint64_t localCount = 0;

#define VMT_RELOAD()                                                                                    \
    do {                                                                                                \
        stackLow = frame.m_pStack + kVMStackReserve;                                                    \
        stackHigh = frame.m_pFrameRecord;                                                               \
        QXObjectBase* const heldLocals = frame.m_pLocals;                                               \
        const bool dense = heldLocals != nullptr && heldLocals->m_slotCount != 0 &&                     \
                           heldLocals->m_denseValues != nullptr;                                        \
        denseLocals = dense ? heldLocals->m_denseValues : nullptr;                                      \
        localCount = dense ? heldLocals->m_capacity : 0;                                                \
    } while (0)
#define VMT_DISPATCH() goto* op->m_pLabel
// Before a call out that reads the frame's place: the op running, and the
// stored and translated positions of the one after it.
#define VMT_STAND_AFTER_OP()                                                                            \
    do {                                                                                                \
        frame.m_currentInstruction = op->m_pc;                                                          \
        frame.m_pc = op->m_next;                                                                        \
        frame.m_instructionIndex = static_cast<int32_t>(op - ops) + 1;                                  \
    } while (0)
// After an inline op: the stack guard of the stored loop, then the op next.
// An op that only pushed can only have gone below the reserve, one that only
// popped only above the frame record; one that left sp as it was needs none.
#define VMT_CHECKED_THEN(nextOp, BAD)                                                                   \
    do {                                                                                                \
        next = (nextOp);                                                                                \
        if (__builtin_expect(BAD, 0)) goto fault;                                                       \
        op = next;                                                                                      \
        VMT_DISPATCH();                                                                                 \
    } while (0)
#define VMT_GUARD_THEN(nextOp) VMT_CHECKED_THEN(nextOp, sp < stackLow || sp > stackHigh)
#define VMT_PUSHED_THEN(nextOp) VMT_CHECKED_THEN(nextOp, sp < stackLow)
#define VMT_POPPED_THEN(nextOp) VMT_CHECKED_THEN(nextOp, sp > stackHigh)
#define VMT_NEXT(nextOp)                                                                                \
    do {                                                                                                \
        op = (nextOp);                                                                                  \
        VMT_DISPATCH();                                                                                 \
    } while (0)

resync:
    // The frame's program counter and instruction index are the truth here.
    if (frame.m_pc >= frame.m_codeLength) return sp;
    if (frame.m_pBuffer != buffer || ops == nullptr) {
        buffer = frame.m_pBuffer;
        ops = buffer != nullptr ? static_cast<VMTOp*>(buffer->m_pTranslated) : nullptr;
        if (ops == nullptr) goto handBack;
        // The buffer's first run: each op gets its code's address.
        const int count = buffer->m_translatedCount;
        if (ops[count].m_pLabel == nullptr)
            for (int i = 0; i <= count; ++i) ops[i].m_pLabel = kLabels[ops[i].m_kind];
    }
    if (frame.m_instructionIndex < 0 || frame.m_instructionIndex > buffer->m_translatedCount) goto handBack;
    op = ops + frame.m_instructionIndex;
    if (op->m_pc != frame.m_pc) goto handBack;
    VMT_RELOAD();
    VMT_DISPATCH();

handBack:
    handedBack = true;
    return sp;

fault:
    // The stored loop's stack fault: reported at the instruction that ran.
    frame.m_currentInstruction = op->m_pc;
    frame.m_pc = next->m_pc;
    frame.m_instructionIndex = static_cast<int32_t>(next - ops);
    sp = VMStackFault(frame, sp);
    goto resync;

L_End:
    frame.m_pc = op->m_pc;
    frame.m_instructionIndex = static_cast<int32_t>(op - ops);
    return sp;

L_Push8:
    sp -= 8;
    std::memcpy(sp, &op->m_bits, 8);
    VMT_PUSHED_THEN(op + 1);

L_Push4: {
    sp -= 4;
    const uint32_t low = static_cast<uint32_t>(op->m_bits);
    std::memcpy(sp, &low, 4);
    VMT_PUSHED_THEN(op + 1);
}

L_Branch:
    VMT_NEXT(ops + op->m_target);

L_BranchTrue: {
    int32_t condition;
    std::memcpy(&condition, sp, 4);
    sp += 4;
    VMT_POPPED_THEN(condition != 0 ? ops + op->m_target : op + 1);
}

L_BranchFalse: {
    int32_t condition;
    std::memcpy(&condition, sp, 4);
    sp += 4;
    VMT_POPPED_THEN(condition == 0 ? ops + op->m_target : op + 1);
}

// Reads the two number operands on top of the stack (the right one on top)
// into rd/ri and ld/li, rc and lc saying which (0 a double, else an int); a
// kind the inline code does not take goes to the stored handler.
#define VMT_READ_PAIR(RIGHT, LEFT)                             \
    double rd = 0.0;                                           \
    double ld = 0.0;                                           \
    int32_t ri = 0;                                            \
    int32_t li = 0;                                            \
    const int right = (RIGHT);                                 \
    const int left = (LEFT);                                   \
    const int rightBytes = SlotBytes(right);                   \
    const int rc = ReadNumber(right, sp, rd, ri);              \
    const int lc = ReadNumber(left, sp + rightBytes, ld, li);  \
    if ((rc | lc) < 0) goto L_Handler;

// The operators and comparisons with their operand types as constants
// (the common pairs) or read from the op (every other pair).
#define VMT_ARITH(RIGHT, LEFT, SIZE)                                                                     \
    {                                                                                                    \
        VMT_READ_PAIR(RIGHT, LEFT)                                                                        \
        const int size = (SIZE);                                                                         \
        uint8_t* at = sp + rightBytes + SlotBytes(left) - size;                                          \
        if (rc == 0 || lc == 0) {                                                                        \
            const double a = lc == 0 ? ld : static_cast<double>(li);                                     \
            const double b = rc == 0 ? rd : static_cast<double>(ri);                                     \
            double r;                                                                                    \
            if (!DoubleOp(op->m_op, a, b, rc == 0, r)) goto L_Handler;                                   \
            if (size == 16)                                                                              \
                WriteReal(at, r);                                                                        \
            else                                                                                         \
                std::memcpy(at, &r, 8); /* a double pair: never the 4-byte slot */                       \
        } else {                                                                                         \
            int32_t r;                                                                                   \
            if (!IntOp(op->m_op, li, ri, r)) goto L_Handler;                                             \
            if (size == 16)                                                                              \
                WriteInt32(at, r);                                                                       \
            else                                                                                         \
                std::memcpy(at, &r, 4); /* two ints: the 4-byte slot */                                  \
        }                                                                                                \
        sp = at;                                                                                         \
        VMT_POPPED_THEN(op + 1);                                                                         \
    }

#define VMT_COMPARE(RIGHT, LEFT)                                                                         \
    {                                                                                                    \
        VMT_READ_PAIR(RIGHT, LEFT)                                                                        \
        const bool anyDouble = rc == 0 || lc == 0;                                                       \
        const bool result = EngineCompare(op->m_op, anyDouble, lc == 0 ? ld : static_cast<double>(li),   \
                                          rc == 0 ? rd : static_cast<double>(ri), li, ri);               \
        sp += rightBytes + SlotBytes(left) - 4;                                                          \
        const int32_t flag = result ? 1 : 0;                                                             \
        std::memcpy(sp, &flag, 4);                                                                       \
        /* a branch on the result follows without a dispatch */                                          \
        next = op + 1;                                                                                   \
        if (next->m_kind == kVMT_BranchFalse || next->m_kind == kVMT_BranchTrue) {                       \
            if (__builtin_expect(sp > stackHigh, 0)) goto fault;                                         \
            op = next;                                                                                   \
            sp += 4;                                                                                     \
            VMT_POPPED_THEN(result == (op->m_kind == kVMT_BranchTrue) ? ops + op->m_target : op + 1);    \
        }                                                                                                \
        VMT_POPPED_THEN(op + 1);                                                                         \
    }

L_Arith:
    VMT_ARITH(op->m_right, op->m_left, static_cast<int>(op->m_bits))
L_ArithIV:
    VMT_ARITH(eVMT_Int, eVMT_Variable, 16)
L_ArithVV:
    VMT_ARITH(eVMT_Variable, eVMT_Variable, 16)
L_Compare:
    VMT_COMPARE(op->m_right, op->m_left)
L_CompareIV:
    VMT_COMPARE(eVMT_Int, eVMT_Variable)
L_CompareVV:
    VMT_COMPARE(eVMT_Variable, eVMT_Variable)
#undef VMT_ARITH
#undef VMT_COMPARE
#undef VMT_READ_PAIR

// The local slot of the store op at STORE when it takes a plain value:
// dense, and holding no reference (a store over one goes to the handler,
// which releases it). Else FALLBACK.
#define VMT_PLAIN_LOCAL_SLOT(STORE, FALLBACK)                                                          \
    const uint64_t storeSlot = (STORE)->m_bits;                                                        \
    if (storeSlot >= localCount) goto FALLBACK;                                                        \
    RValue& dst = denseLocals[storeSlot];                                                              \
    const uint32_t held = dst.kind & MASK_KIND_RVALUE;                                                 \
    if (!(PlainKind(held) || held == VALUE_UNSET || held == VALUE_UNDEFINED)) goto FALLBACK;

L_PopLocal: {
    // The plain store of a plain value: the stored handler's assignment
    // without its calls.
    VMT_PLAIN_LOCAL_SLOT(op, L_Handler)
    RValue value;
    std::memcpy(&value, sp, sizeof value);
    if (!PlainKind(value.kind)) goto L_Handler;
    CopyPlain(reinterpret_cast<uint8_t*>(&dst), value);
    sp += sizeof(RValue);
    VMT_POPPED_THEN(op + 1);
}

L_PushLocalNamed: {
    // DoPush's read of a local: a number copied, the read flags cleared.
    const uint64_t slot = op->m_bits;
    if (slot >= localCount) goto L_Handler;
    const RValue& value = denseLocals[slot];
    if (!PlainKind(value.kind)) goto L_Handler;
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    sp -= sizeof(RValue);
    CopyPlain(sp, value);
    VMT_PUSHED_THEN(op + 1);
}

L_PushLocal: {
    const uint64_t slot = op->m_bits;
    if (slot >= localCount) goto L_Handler;
    const RValue& value = denseLocals[slot];
    if ((value.kind & MASK_KIND_RVALUE) == VALUE_STRING) {
        sp -= sizeof(RValue);
        RValue copy;
        COPY_RValue(&copy, &value);
        std::memcpy(sp, &copy, sizeof copy);
        VMT_PUSHED_THEN(op + 1);
    }
    if (!PlainKind(value.kind)) goto L_Handler;
    sp -= sizeof(RValue);
    CopyPlain(sp, value);
    VMT_PUSHED_THEN(op + 1);
}

L_LocalAppend: {
    // Anything but two texts whose sum the local alone will hold runs the
    // parts one by one.
    const uint64_t slot = op->m_bits;
    if (slot >= localCount) goto L_PushLocal;
    RValue& local = denseLocals[slot];
    if ((local.kind & MASK_KIND_RVALUE) != VALUE_STRING || local.pRefString == nullptr) goto L_PushLocal;
    bool appended = false;
    if (op[1].m_kind == kVMT_PushLocal) {
        const uint64_t from = op[1].m_bits;
        if (from >= localCount) goto L_PushLocal;
        const RValue& piece = denseLocals[from];
        if ((piece.kind & MASK_KIND_RVALUE) != VALUE_STRING) goto L_PushLocal;
        appended = RefString_AppendUnique(local.pRefString, piece.pRefString);
    } else {
        // Read where it lies in the game data: no record is made for it.
        const char* piece = VMGameText(static_cast<uint32_t>(op[1].m_bits));
        if (piece == nullptr) goto L_PushLocal;
        appended = RefString_AppendBytesUnique(local.pRefString, piece, std::strlen(piece));
    }
    if (!appended) goto L_PushLocal;
    VMT_NEXT(op + 4);
}

// A comparison's result taken by the branch at next, else pushed as a flag.
#define VMT_BRANCH_OR_FLAG(result)                                                                     \
    if (next->m_kind == kVMT_BranchFalse || next->m_kind == kVMT_BranchTrue)                           \
        VMT_GUARD_THEN((result) == (next->m_kind == kVMT_BranchTrue) ? ops + next->m_target : next + 1); \
    sp -= 4;                                                                                           \
    const int32_t flag = (result) ? 1 : 0;                                                             \
    std::memcpy(sp, &flag, 4);                                                                         \
    VMT_GUARD_THEN(next)

// The fused forms. Anything but a plain number in the local, a divisor the
// inline operators leave to the handler, or a stack that would need the
// guard between the parts runs the parts one by one.
#define VMT_LOCAL_INT_READ()                                                                           \
    const uint64_t slot = op->m_bits;                                                                  \
    if (slot >= localCount || sp - 20 < stackLow) goto L_PushLocal;                                    \
    const RValue& local = denseLocals[slot];                                                           \
    const uint32_t kind = local.kind & MASK_KIND_RVALUE;                                               \
    const bool isDouble = kind == VALUE_REAL || kind == VALUE_BOOL;                                    \
    if (!isDouble && kind != VALUE_INT32) goto L_PushLocal;                                            \
    const int32_t ri = static_cast<int32_t>(static_cast<uint32_t>(op[1].m_bits));                     \
    const VMTOp* const last = op + 2;

L_LocalIntArith: {
    VMT_LOCAL_INT_READ()
    if (!NumberIntOp(last->m_op, local, isDouble, ri, sp - sizeof(RValue))) goto L_PushLocal;
    sp -= sizeof(RValue);
    VMT_PUSHED_THEN(op + 3);
}

L_LocalIntArithStore: {
    VMT_LOCAL_INT_READ()
    RValue result;
    if (!NumberIntOp(last->m_op, local, isDouble, ri, reinterpret_cast<uint8_t*>(&result))) goto L_PushLocal;
    VMT_PLAIN_LOCAL_SLOT(op + 3, L_PushLocal)
    CopyPlain(reinterpret_cast<uint8_t*>(&dst), result);
    VMT_NEXT(op + 4);
}

L_LocalIntCompare: {
    VMT_LOCAL_INT_READ()
    const bool result = NumberIntCompare(last->m_op, local, isDouble, ri);
    next = op + 3;
    VMT_BRANCH_OR_FLAG(result);
}
#undef VMT_LOCAL_INT_READ

// The int pushed and the value beneath it (16 bytes at sp); the same
// fallbacks as above, to the push.
#define VMT_TOP_INT_READ()                                                                             \
    if (sp - 4 < stackLow || sp + sizeof(RValue) > stackHigh) goto L_Push4;                            \
    RValue top;                                                                                        \
    std::memcpy(&top, sp, sizeof top);                                                                 \
    const uint32_t kind = top.kind & MASK_KIND_RVALUE;                                                 \
    const bool isDouble = kind == VALUE_REAL || kind == VALUE_BOOL;                                    \
    if (!isDouble && kind != VALUE_INT32) goto L_Push4;                                                \
    const int32_t ri = static_cast<int32_t>(static_cast<uint32_t>(op->m_bits));                       \
    const VMTOp* const last = op + 1;

L_IntArithTop: {
    VMT_TOP_INT_READ()
    if (!NumberIntOp(last->m_op, top, isDouble, ri, sp)) goto L_Push4;
    VMT_NEXT(op + 2);
}

L_IntArithTopStore: {
    VMT_TOP_INT_READ()
    RValue result;
    if (!NumberIntOp(last->m_op, top, isDouble, ri, reinterpret_cast<uint8_t*>(&result))) goto L_Push4;
    VMT_PLAIN_LOCAL_SLOT(op + 2, L_Push4)
    CopyPlain(reinterpret_cast<uint8_t*>(&dst), result);
    sp += sizeof(RValue);
    VMT_POPPED_THEN(op + 3);
}

L_IntCompareTop: {
    VMT_TOP_INT_READ()
    const bool result = NumberIntCompare(last->m_op, top, isDouble, ri);
    next = op + 2;
    sp += sizeof(RValue);
    VMT_BRANCH_OR_FLAG(result);
}
#undef VMT_TOP_INT_READ
#undef VMT_BRANCH_OR_FLAG
#undef VMT_PLAIN_LOCAL_SLOT

L_PushSelf: {
    QXObjectBase* self = frame.m_pSelf;
    if (self == nullptr || self->m_slotCount == 0) goto L_Handler;
    const RValue* value = Variable_FindSlot(self, static_cast<int>(op->m_bits));
    if (value == nullptr || !PlainKind(value->kind)) goto L_Handler;
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    sp -= sizeof(RValue);
    CopyPlain(sp, *value);
    VMT_PUSHED_THEN(op + 1);
}

L_PushSelfBuiltin: {
    // The getter's answer as the stored handler takes it; a failed read or
    // an unset value goes to the handler, which reads again and reports.
    RValue value = MakeUnsetValue();
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    PushContextStack(nullptr);
    const bool ok =
        Variable_GetValue_Direct(frame.m_pSelf, static_cast<int>(op->m_bits), ARRAY_INDEX_NO_INDEX, &value);
    PopContextStack();
    if (!ok || (value.kind & MASK_KIND_RVALUE) == VALUE_UNSET) {
        FREE_RValue(&value);
        goto L_Handler;
    }
    sp -= sizeof(RValue);
    std::memcpy(sp, &value, sizeof value);
    // The stack slot never owns an array (its address is no value's).
    if ((value.kind & MASK_KIND_RVALUE) == VALUE_ARRAY && value.pRefArray != nullptr)
        value.pRefArray->ClearOwnerIfMe(&value);
    VMT_RELOAD();  // a getter is a call out: nothing it may have moved is kept
    VMT_PUSHED_THEN(op + 1);
}

L_PopSelf: {
    // A number over a slot that holds no reference: the stored handler's
    // assignment without its calls.
    QXObjectBase* self = frame.m_pSelf;
    if (self == nullptr || self->m_slotCount == 0) goto L_Handler;
    RValue* slot = Variable_FindSlot(self, static_cast<int>(op->m_bits));
    if (slot == nullptr) goto L_Handler;
    RValue& dst = *slot;
    RValue value;
    std::memcpy(&value, sp, sizeof value);
    const uint32_t held = dst.kind & MASK_KIND_RVALUE;
    if (!PlainKind(value.kind) || !(PlainKind(held) || held == VALUE_UNSET || held == VALUE_UNDEFINED))
        goto L_Handler;
    CopyPlain(reinterpret_cast<uint8_t*>(&dst), value);
    g_fIndexOutOfRange = false;
    sp += sizeof(RValue);
    VMT_POPPED_THEN(op + 1);
}

L_PushArgument: {
    const auto slot = static_cast<int>(op->m_bits);
    if (Argument == nullptr || slot >= g_ArgumentCount) goto L_Handler;
    RValue value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(Argument) + slot * sizeof(RValue), sizeof value);
    if (!PlainKind(value.kind)) goto L_Handler;
    sp -= sizeof(RValue);
    CopyPlain(sp, value);
    VMT_PUSHED_THEN(op + 1);
}

// The row cell of a local's array for the int index at sp: an array with
// an owner (a read through it leaves the owner as it is), the index inside
// its first row. Else FALLBACK.
#define VMT_LOCAL_ELEMENT(FALLBACK)                                                                    \
    const uint64_t arraySlot = op->m_bits;                                                             \
    if (arraySlot >= localCount || sp + 4 > stackHigh) goto FALLBACK;                                   \
    RValue& holder = denseLocals[arraySlot];                                                           \
    if ((holder.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || holder.pRefArray == nullptr) goto FALLBACK;  \
    RefDynamicArrayOfRValue* const array = holder.pRefArray;                                           \
    if (array->owner.load(std::memory_order_relaxed) == nullptr || array->rowCount < 1) goto FALLBACK;  \
    int32_t column;                                                                                    \
    std::memcpy(&column, sp, 4);                                                                       \
    if (column < 0 || column >= ARRAY_ROW_STRIDE) goto FALLBACK;                                       \
    ArrayRow& row = array->rows[0];

L_PushLocalElement: {
    // DoPush's read of it: a number cell copied onto the stack.
    VMT_LOCAL_ELEMENT(L_Handler)
    if (column >= row.length) goto L_Handler;
    const RValue& cell = row.cells[column];
    if (!PlainKind(cell.kind)) goto L_Handler;
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    sp -= sizeof(RValue) - 4;
    CopyPlain(sp, cell);
    VMT_PUSHED_THEN(op + 1);
}

L_PopLocalElement: {
    // DoPopLocalVariable's write of a number over a number cell; a cell
    // past the length but inside the row's block is a zero the write
    // lengthens the row to, as its growth does.
    VMT_LOCAL_ELEMENT(L_Handler)
    // Only the owner writes in place; any other holder copies first.
    if (array->owner.load(std::memory_order_relaxed) != &holder) goto L_Handler;
    if (sp + 4 + sizeof(RValue) > stackHigh) goto L_Handler;
    RValue value;
    std::memcpy(&value, sp + 4, sizeof value);
    if (!PlainKind(value.kind)) goto L_Handler;
    if (column >= row.length && column >= row.capacity) goto L_Handler;
    RValue& cell = row.cells[column];
    if (!PlainKind(cell.kind)) goto L_Handler;
    if (column >= row.length) row.length = column + 1;
    CopyPlain(reinterpret_cast<uint8_t*>(&cell), value);
    sp += 4 + sizeof(RValue);
    VMT_POPPED_THEN(op + 1);
}
#undef VMT_LOCAL_ELEMENT

L_ConvVarInt: {
    // StandardConv of a number: a double truncated, a long cut to its low
    // 32 bits.
    if (sp + sizeof(RValue) > stackHigh) goto L_Handler;
    RValue value;
    std::memcpy(&value, sp, sizeof value);
    const uint32_t kind = value.kind & MASK_KIND_RVALUE;
    int32_t n;
    if (kind == VALUE_REAL || kind == VALUE_BOOL)
        n = value.val > -0x1p31 - 1.0 && value.val < 0x1p31 ? static_cast<int32_t>(value.val) : TruncToInt32(value.val);
    else if (kind == VALUE_INT32)
        n = value.v32;
    else if (kind == VALUE_INT64)
        n = static_cast<int32_t>(value.v64);
    else
        goto L_Handler;
    sp += sizeof(RValue) - 4;
    std::memcpy(sp, &n, 4);
    VMT_POPPED_THEN(op + 1);
}

L_ConvIntVar: {
    // DoConvIntToVariable: the int's number over its slot and 12 bytes more.
    int32_t n;
    std::memcpy(&n, sp, 4);
    sp -= sizeof(RValue) - 4;
    WriteReal(sp, static_cast<double>(n));
    VMT_PUSHED_THEN(op + 1);
}

L_PushIntAsVar:
    // Both parts' guards at once: a stack the push or the conversion would
    // take below the reserve runs them one by one.
    if (sp - sizeof(RValue) < stackLow) goto L_Push4;
    sp -= sizeof(RValue);
    WriteReal(sp, static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(op->m_bits))));
    VMT_NEXT(op + 2);

L_CallScript: {
    // The stored call's checks and its script entry (DoCallScript writes the
    // frame record and switches the frame to the callee); a call they
    // refuse, or a script without byte code, goes to the handler, which
    // reports it or pushes its 0.
    const int argc = static_cast<int>(op->m_word & 0xFFFFu);
    CScript* script = Script_Data(static_cast<int>(static_cast<int64_t>(op->m_bits)));
    const CCode* code = script != nullptr ? script->GetCode() : nullptr;
    if (code == nullptr || code->m_pVM == nullptr || code->m_pVM->m_size <= 0 ||
        static_cast<int64_t>(argc) * static_cast<int64_t>(sizeof(RValue)) > frame.m_pFrameRecord - sp)
        goto L_Handler;
    VMT_STAND_AFTER_OP();
    sp = DoCallScript(script, argc, sp, &frame, nullptr, nullptr);
    goto L_Resume;
}

L_Return: {
    // DoRet of a whole value from a called script: the value goes where the
    // call's arguments were.
    if (frame.m_callDepth <= 0) goto L_Handler;
    VMT_STAND_AFTER_OP();
    // The value is copied after the return: it lies below the callee's
    // frame record, which the return leaves alone, and a copy taken at once
    // would wait on the stores that just wrote it.
    const uint8_t* const value = sp;
    sp = PerformReturn(sp, &frame) - sizeof(RValue);
    std::memcpy(sp, value, sizeof(RValue));
    goto L_Resume;
}

L_Exit: {
    // DoExit from a called script: the number 0 is its value.
    if (frame.m_callDepth <= 0) goto L_Handler;
    VMT_STAND_AFTER_OP();
    sp = PerformReturn(sp, &frame) - sizeof(RValue);
    WriteReal(sp, 0.0);
    goto L_Resume;
}

L_CallBuiltin: {
    // DoCallLibrary's call of a built-in by id, its arguments read where
    // they lie; ids outside the table and arguments the stack does not hold
    // go to the handler, which reports them.
    const int argc = static_cast<int>(op->m_word & 0xFFFFu);
    const auto id = static_cast<int>(static_cast<int64_t>(op->m_bits));
    if (id < 0 || id >= the_numb || the_functions == nullptr ||
        static_cast<int64_t>(argc) * static_cast<int64_t>(sizeof(RValue)) > frame.m_pFrameRecord - sp)
        goto L_Handler;
    VMT_STAND_AFTER_OP();
    sp = VMCallBuiltin(id, argc, sp, &frame, true);
    if (!VMAfterInstruction(frame, sp)) return sp;
    // A built-in that ended the run or moved it goes on where the frame says.
    if (frame.m_pBuffer == buffer && frame.m_pc == op->m_next) {
        op = ops + frame.m_instructionIndex;
        if (op->m_pc == frame.m_pc && frame.m_pc < frame.m_codeLength) {
            VMT_RELOAD();
            VMT_DISPATCH();
        }
    }
    goto resync;
}

L_Resume:
    // After a call or a return: the frame names the running code and the
    // op to go on with.
    if (!VMAfterInstruction(frame, sp)) return sp;
    goto resync;

L_Handler: {
    // The stored handler, with the frame as the stored loop keeps it.
    const int32_t pc = op->m_pc;
    const uint8_t* at = frame.m_pCode + pc;
    const uint32_t word = VMRead<uint32_t>(at);
    frame.m_currentInstruction = pc;
    frame.m_pc = op->m_next;
    frame.m_instructionIndex = static_cast<int32_t>(op - ops) + 1;
    sp = reinterpret_cast<VMHandler>(op->m_pHandler)(word, sp, at + 4, &frame);
    if (!VMAfterInstruction(frame, sp)) return sp;
    if (frame.m_pBuffer == buffer && frame.m_pc == op->m_next) {
        op = ops + frame.m_instructionIndex;
        if (op->m_pc == frame.m_pc && frame.m_pc < frame.m_codeLength) {
            VMT_RELOAD();
            VMT_DISPATCH();
        }
    }
    goto resync;
}
#undef VMT_DISPATCH
#undef VMT_RELOAD
#undef VMT_CHECKED_THEN
#undef VMT_GUARD_THEN
#undef VMT_PUSHED_THEN
#undef VMT_POPPED_THEN
#undef VMT_NEXT
#undef VMT_STAND_AFTER_OP
}
