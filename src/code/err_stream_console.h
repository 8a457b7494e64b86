#pragma once
// TErrStreamConsole: a console that collects its output in a growing text
// instead of printing it. The error report builds its texts in two of them.
// QXprintf: a formatted line on the debug console.
#include <cstdint>

#include "value/console.h"

struct TErrStreamConsole : tagIConsole {
    // An empty text with room for 102400 bytes.
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Create(const wchar_t*, bool) override { return true; }
    // Appends the formatted text, whole. When the text so far, the new
    // text and 2 bytes would reach the capacity, the capacity grows by the
    // new text's length plus 1024.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // The text so far (zero-terminated) and its length in bytes.
    const char* Text() const { return m_pText; }
    int32_t Length() const { return m_length; }

    static constexpr int32_t kInitialCapacity = 102400;

    int32_t m_capacity;  // bytes of m_pText
    int32_t m_length;
    char* m_pText;       // memory-manager block
};

// Formats into a 1024-byte buffer (a longer text is cut to 1023 bytes) and
// writes the result to the debug console.
void QXprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
