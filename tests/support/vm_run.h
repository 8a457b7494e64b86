#pragma once
// Runs a short stream of byte-code words through the interpreter, for the
// instruction tests: a code object over the words, VM::Exec for self and
// other, the value left on the stack as the result. Errors the interpreter
// reports are recorded instead of ending the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_format.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "recording_console.h"

namespace vm_test {

// An instruction word: opcode, first and second type, the low 16 bits.
inline uint32_t Word(int opcode, int first = 0, int second = 0, uint32_t low = 0, bool operand = false)
{
    return (static_cast<uint32_t>(opcode) << 24) | (static_cast<uint32_t>(second & 0xF) << 20) |
           (static_cast<uint32_t>(first & 0xF) << 16) | (low & 0xFFFFu) | (operand ? kVMOperandFlag : 0u);
}

// Appends the words of a double or a 64-bit operand.
inline void AddDouble(std::vector<uint32_t>& words, double value)
{
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof value);
    words.push_back(halves[0]);
    words.push_back(halves[1]);
}

inline void AddInt64(std::vector<uint32_t>& words, int64_t value)
{
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof value);
    words.push_back(halves[0]);
    words.push_back(halves[1]);
}

// Runs words as one code object; the result starts unset and keeps that
// kind when the code leaves nothing on the stack.
class WordsRun {
public:
    explicit WordsRun(std::vector<uint32_t> words) : m_words(std::move(words))
    {
        m_code = std::make_unique<CCode>(-1, false);
        m_buffer = std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(m_words.data()),
                                              static_cast<int32_t>(4 * m_words.size()), 0, 0);
        m_code->m_pVM = m_buffer.get();
        m_code->m_pName = "test_words";
    }
    ~WordsRun() { m_code->m_pVM = nullptr; }

    RValue Run(QXObjectBase* self = nullptr, QXObjectBase* other = nullptr, int argc = 0, RValue* args = nullptr)
    {
        RValue result = MakeUnsetValue();
        VM::Exec(m_code.get(), self, other, &result, nullptr, argc, args, 0, nullptr);
        return result;
    }

    CCode* Code() { return m_code.get(); }

private:
    std::vector<uint32_t> m_words;
    std::unique_ptr<CCode> m_code;
    std::unique_ptr<VMBuffer> m_buffer;
};

// Records the interpreter's error reports (the release console's lines)
// instead of ending the process.
class VMErrorsRecorded : public test_support::RecordingConsole {
public:
    test_support::ConsoleRoute m_release{rel_csol, *this};

    VMErrorsRecorded()
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        test_support::ExitStatuses().clear();
        Code_Error_Occured = false;
    }
    ~VMErrorsRecorded()
    {
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
        Code_Error_Occured = false;
    }
};

}  // namespace vm_test
