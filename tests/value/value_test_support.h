#pragma once
// Helpers of the value tests: catching what QXError reports, making values
// and reading reference counts.
//
// These tests never call MemoryManager::Init(), so every block is a large
// block from malloc that AddressSanitizer watches. LeakSanitizer cannot see
// a leaked one (the manager keeps every large block's address), so
// live_block_check.cpp checks each test against the manager's live-block
// count.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "config/room_change.h"
#include "value/array.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "recording_console.h"

namespace value_test {

using test_support::ExitStatuses;

// Stands in for the process exit: records the status and lets the caller
// go on, as if a fresh game had started.
inline void RecordExit(int status)
{
    test_support::RecordExit(status);
    aborterror = false;
    New_Room = -1;
}

// While alive: errors are caught instead of ending the process, the release
// console's lines are recorded, and the running built-in is "test_fn".
class ErrorCapture : public test_support::RecordingConsole {
public:
    ErrorCapture()
    {
        m_savedFunction = g_pFunction;
        m_savedNoWindow = g_fNoErrorWindow;
        g_pfnErrorExit = &RecordExit;
        g_pFunction = &m_function;
        g_fNoErrorWindow = true;  // keep the error window's text off stderr
        aborterror = false;
        Code_Error_Occured = false;
        ExitStatuses().clear();
    }
    ~ErrorCapture() override
    {
        g_pFunction = m_savedFunction;
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
    }

    // The messages of the errors reported so far.
    std::vector<std::string> Messages() const { return test_support::ErrorMessages(lines); }
    std::string OnlyMessage() const
    {
        std::vector<std::string> messages = Messages();
        if (messages.size() == 1) return messages[0];
        std::string count = std::to_string(messages.size());
        count += " messages";
        return count;
    }

private:
    test_support::ConsoleRoute m_release{rel_csol, *this};
    RFunction m_function{"test_fn", nullptr, -1, false, -1};
    RFunction* m_savedFunction;
    bool m_savedNoWindow;
};

inline QXRValue Number(double d) { return QXRValue(d); }

inline RValue Raw(uint32_t kind, int64_t payload = 0)
{
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}

// Makes v a one-row array of the given numbers, owned by v.
inline void MakeArray(RValue* v, std::initializer_list<double> numbers)
{
    int index = 0;
    for (double n : numbers) {
        QXRValue cell(n);
        SET_RValue(v, &cell, index++);
    }
}

inline int32_t RefCount(const RValue& v)
{
    if (KIND_RValue(&v) == VALUE_STRING) return v.pRefString->m_refCount.load();
    return v.pRefArray->refcount.load();
}

inline RValue* Owner(const RValue& array) { return array.pRefArray->owner.load(); }

// Memory-manager blocks alive (bucket items and large blocks). Only its
// changes are compared, for going back to where it was.
inline int64_t LiveBlocks() { return MemoryManager::LiveBlocks(); }

// The text of a value through STRING_RValue.
inline std::string Text(const RValue& v)
{
    int capacity = 16;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &v);
    std::string text(buffer, cursor);
    MemoryManager::Free(buffer);
    return text;
}

}  // namespace value_test
