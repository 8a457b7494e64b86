/*
 * Collects formatted text in one growing memory block, and passes short formatted lines on to the
 * debug console. Output measures the new text, enlarges the block if needed and then formats at
 * the current end, so the text stays zero-terminated and m_length leaves out the terminator.
 */
#include "code/err_stream_console.h"

#include <cstdarg>
#include <cstdio>

#include "value/memory_manager.h"

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity),
      m_length(0),
      m_pText(static_cast<char*>(MemoryManager::Alloc(kInitialCapacity, __FILE__, __LINE__, true)))
{
    m_pText[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager::Free(m_pText);
    m_pText = nullptr;
}

void TErrStreamConsole::Output(const char* format, ...)
{
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the argument list it gets, so the measuring pass runs on a copy and args
    // is still fresh for the real one.
    va_list measure;
    va_copy(measure, args);
    const int added = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (added <= 0) {
        va_end(args);
        return;
    }
    // The text is formatted straight into the buffer, never through a
    // fixed-size scratch buffer, so a long report (a deep call stack) is
    // kept whole.
    if (static_cast<int64_t>(m_length) + added + 2 >= m_capacity) {
        const int32_t capacity = m_capacity + added + 1024;
        m_pText = static_cast<char*>(MemoryManager::ReAlloc(m_pText, static_cast<size_t>(capacity), __FILE__,
                                                            __LINE__, false));
        m_capacity = capacity;
    }
    std::vsnprintf(m_pText + m_length, static_cast<size_t>(m_capacity - m_length), format, args);
    va_end(args);
    m_length += added;
}

void QXprintf(const char* format, ...)
{
    if (format == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, so a percent sign in the finished text is not read as a conversion.
    dbg_csol->Output("%s", text);
}
