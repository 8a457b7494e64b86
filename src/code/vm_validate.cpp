// The load check of byte code from the game data: what the interpreter
// trusts without checking at run time (operands inside the stream, jump
// targets on instruction starts, ids and indexes inside their tables) is
// checked here once, before the code can run; then what every path leaves
// on the value stack (vm_verify.cpp).
#include "code/vm_validate.h"

#include <cstdio>
#include <vector>

#include "code/builtin_variables.h"
#include "code/extension.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/vm_format.h"
#include "code/vm_handlers.h"
#include "code/vm_verify.h"
#include "config/game_header.h"

namespace {

// Variable references (bits 0-27 of the operand).
constexpr uint32_t kVariableIdMask = 0x0FFFFFFFu;
constexpr uint32_t kInstanceInWord = 1u << 29;
constexpr uint32_t kInstancePlusBase = 1u << 30;
// The argument target: its variable id holds a depth and an argument
// number instead of a slot.
constexpr int32_t kArgumentInstance = -13;
constexpr uint32_t kArgumentIdLimit = 0xFFFFu;
// DoPopEnv's leaving form (bits 16-23) carries no target.
constexpr uint32_t kLeaveWithForm = 0xF0u;

bool ExtensionFunctionExists(int index)
{
    return Extension_Function_GetArguments(index) != -100;
}

std::string Format(const char* format, long long a, long long b = 0, long long c = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

class StreamCheck {
public:
    StreamCheck(const uint8_t* code, int32_t length, const VMStreamLimits& limits)
        : m_code(code), m_length(length), m_limits(limits)
    {
    }

    bool Run(int32_t start, std::string& why)
    {
        if (m_length < 0 || m_length % 4 != 0 || (m_code == nullptr && m_length > 0)) {
            why = Format("the stream's length of %lld bytes is not a whole number of words", m_length);
            return false;
        }
        if (!Walk(why)) return false;
        if (!IsTarget(start)) {
            why = Format("the start at byte %lld is not an instruction", start);
            return false;
        }
        for (int32_t at : m_starts)
            if (!CheckInstruction(at, why)) return false;
        return VM_VerifyStack(m_code, m_length, start, m_starts, why);
    }

private:
    uint32_t WordAt(int32_t at) const { return VMRead<uint32_t>(m_code + at); }

    // Every instruction with its operand inside the stream.
    bool Walk(std::string& why)
    {
        m_isStart.assign(static_cast<size_t>(m_length / 4) + 1, false);
        for (int32_t at = 0; at < m_length;) {
            const uint32_t word = WordAt(at);
            const int32_t size = VMStepSize(word);
            if (size > m_length - at) {
                why = Format("the operand of the instruction at byte %lld runs past the end of the stream", at);
                return false;
            }
            m_isStart[static_cast<size_t>(at / 4)] = true;
            m_starts.push_back(at);
            at += size;
        }
        m_isStart[static_cast<size_t>(m_length / 4)] = true;  // the end: running off it ends the code
        return true;
    }

    bool IsTarget(int64_t at) const
    {
        return at >= 0 && at <= m_length && at % 4 == 0 && m_isStart[static_cast<size_t>(at / 4)];
    }

    bool CheckTarget(const char* what, int32_t at, uint32_t word, std::string& why) const
    {
        const int64_t target = at + 4 * static_cast<int64_t>(VMBranchOffset(word));
        if (IsTarget(target)) return true;
        char text[200];
        if (target < 0 || target > m_length)
            std::snprintf(text, sizeof text, "the %s at byte %d leads to byte %lld, outside the stream", what, at,
                          static_cast<long long>(target));
        else
            std::snprintf(text, sizeof text, "the %s at byte %d leads to byte %lld, which is not an instruction",
                          what, at, static_cast<long long>(target));
        why = text;
        return false;
    }

    bool CheckVariable(int32_t at, uint32_t word, uint32_t reference, std::string& why) const
    {
        const uint32_t id = reference & kVariableIdMask;
        if (static_cast<int64_t>(id) < m_limits.builtinVariables || id >= static_cast<uint32_t>(FUNCTION_ID_SCRIPT_BASE))
            return true;
        if ((reference & kInstanceInWord) != 0) {
            int32_t instance = static_cast<int16_t>(word & 0xFFFFu);
            if ((reference & kInstancePlusBase) != 0) instance += FUNCTION_ID_SCRIPT_BASE;
            if (instance == kArgumentInstance && id <= kArgumentIdLimit) return true;
        }
        why = Format("the variable reference at byte %lld names variable id %lld, which does not exist", at, id);
        return false;
    }

    bool CheckCall(int32_t at, int32_t id, std::string& why) const
    {
        bool known = false;
        if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE)
            known = id < m_limits.builtinFunctions;
        else if (id == FUNCTION_ID_SCRIPT_EXECUTE)
            known = true;
        else if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE)
            known = id - FUNCTION_ID_SCRIPT_BASE < m_limits.scripts;
        else if (id >= FUNCTION_ID_EXTENSION_BASE)
            known = m_limits.extensionFunctionExists != nullptr &&
                    m_limits.extensionFunctionExists(id - FUNCTION_ID_EXTENSION_BASE);
        if (!known) why = Format("the call at byte %lld names function id %lld, which does not exist", at, id);
        return known;
    }

    bool CheckInstruction(int32_t at, std::string& why) const
    {
        const uint32_t word = WordAt(at);
        const int opcode = VMOpcode(word);
        const int type = VMFirstType(word);
        const bool hasOperand = (word & kVMOperandFlag) != 0;
        const uint32_t operand = hasOperand && g_paramSize[type] >= 4 ? WordAt(at + 4) : 0;

        // Instructions whose handler reads an operand must carry one.
        bool needsOperand = false;
        switch (opcode) {
            case eVMI_PUSH: needsOperand = type <= eVMT_DebugString; break;
            case eVMI_PUSHLOC:
            case eVMI_PUSHGLB:
            case eVMI_PUSHBLTN: needsOperand = true; break;
            case eVMI_POP: needsOperand = type == eVMT_Int || type == eVMT_Variable; break;
            case eVMI_CALL: needsOperand = type == eVMT_Int; break;
            default: break;
        }
        if (needsOperand && (!hasOperand || g_paramSize[type] < 4)) {
            why = Format("the instruction at byte %lld has no operand", at);
            return false;
        }

        switch (opcode) {
            case eVMI_B:
            case eVMI_BT:
            case eVMI_BF: return CheckTarget("jump", at, word, why);
            case eVMI_PUSHENV: return CheckTarget("with-block", at, word, why);
            case eVMI_POPENV:
                if (((word >> 16) & 0xFFu) == kLeaveWithForm) return true;
                return CheckTarget("with-block", at, word, why);
            case eVMI_CALL:
                if (type == eVMT_Int) return CheckCall(at, static_cast<int32_t>(operand), why);
                return true;
            case eVMI_PUSH:
                if (type == eVMT_String && static_cast<int64_t>(operand) >= m_limits.strings) {
                    why = Format("the string push at byte %lld names string %lld of %lld", at, operand,
                                 m_limits.strings);
                    return false;
                }
                if (type == eVMT_Variable) return CheckVariable(at, word, operand, why);
                return true;
            case eVMI_PUSHBLTN:
                if (static_cast<int64_t>(operand & kVariableIdMask) >= m_limits.builtinVariables) {
                    why = Format("the built-in variable push at byte %lld names variable %lld of %lld", at,
                                 operand & kVariableIdMask, m_limits.builtinVariables);
                    return false;
                }
                return true;
            case eVMI_PUSHLOC:
            case eVMI_PUSHGLB: return CheckVariable(at, word, operand, why);
            case eVMI_POP:
                if (type == eVMT_Int || type == eVMT_Variable) return CheckVariable(at, word, operand, why);
                return true;
            default: return true;
        }
    }

    const uint8_t* m_code;
    int32_t m_length;
    const VMStreamLimits& m_limits;
    std::vector<bool> m_isStart;  // by word: an instruction starts there
    std::vector<int32_t> m_starts;
};

}  // namespace

VMStreamLimits VM_LoadedStreamLimits()
{
    VMStreamLimits limits;
    limits.builtinFunctions = the_numb;
    limits.scripts = Script_Number();
    limits.strings = g_QXStringCount;
    limits.builtinVariables = builtin_numb;
    limits.extensionFunctionExists = ExtensionFunctionExists;
    return limits;
}

bool VM_CheckStream(const uint8_t* code, int32_t length, int32_t start, const VMStreamLimits& limits,
                    std::string& why)
{
    return StreamCheck(code, length, limits).Run(start, why);
}

bool VM_CheckStream(const uint8_t* code, int32_t length, int32_t start, std::string& why)
{
    return VM_CheckStream(code, length, start, VM_LoadedStreamLimits(), why);
}
