#pragma once
// Helpers of the value tests: catching what QXError reports, making values
// and reading reference counts.
//
// These tests never call MemoryManager::Init(), so every block is a large
// block from malloc that AddressSanitizer and LeakSanitizer watch.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "runtime/room_change.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace value_test {

inline std::vector<int>& ExitStatuses()
{
    static std::vector<int> statuses;
    return statuses;
}

// Stands in for the process exit: records the status and lets the caller
// go on, as if a fresh game had started.
inline void RecordExit(int status)
{
    ExitStatuses().push_back(status);
    aborterror = false;
    New_Room = -1;
}

// While alive: errors are caught instead of ending the process, the release
// console's lines are recorded, and the running built-in is "test_fn".
class ErrorCapture : public tagIConsole {
public:
    ErrorCapture()
    {
        m_savedConsole = rel_csol;
        m_savedFunction = g_pFunction;
        m_savedNoWindow = g_fNoErrorWindow;
        rel_csol = this;
        g_pfnErrorExit = &RecordExit;
        g_pFunction = &m_function;
        g_fNoErrorWindow = true;  // keep the error window's text off stderr
        aborterror = false;
        Code_Error_Occured = false;
        ExitStatuses().clear();
    }
    ~ErrorCapture() override
    {
        rel_csol = m_savedConsole;
        g_pFunction = m_savedFunction;
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
    }

    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        char text[40000];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_lines.push_back(text);
    }

    // The messages of the errors reported so far: the text that follows the
    // report's header, up to the end of its line.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const std::string& line : m_lines) {
            size_t start = line.find(":\n\n\n");
            if (line.rfind("ERROR!!! :: ", 0) != 0 || start == std::string::npos) continue;
            start += 4;
            messages.push_back(line.substr(start, line.find('\n', start) - start));
        }
        return messages;
    }
    std::string OnlyMessage() const
    {
        std::vector<std::string> messages = Messages();
        if (messages.size() == 1) return messages[0];
        std::string count = std::to_string(messages.size());
        count += " messages";
        return count;
    }

    std::vector<std::string> m_lines;

private:
    RFunction m_function{"test_fn", nullptr, -1, false, -1};
    tagIConsole* m_savedConsole;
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

inline int32_t RefCount(const RValue& v)
{
    if (KIND_RValue(&v) == VALUE_STRING) return v.pRefString->m_refCount.load();
    return v.pRefArray->refcount.load();
}

inline RValue* Owner(const RValue& array) { return array.pRefArray->owner.load(); }

// Large blocks alive. Only its changes are compared, and only for going
// back to where it was, so the check still holds if buckets were enabled.
inline int LiveBlocks() { return MemoryManager::m_StandardCount; }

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
