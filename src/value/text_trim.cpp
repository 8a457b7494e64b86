/*
 * Measures the blanks at both ends of a text, then copies what lies between into a new block.
 */
#include "value/text_trim.h"

#include <cstring>

#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

// Bytes read as signed, so those from 128 up count as blanks too.
bool IsBlank(char c)
{
    return static_cast<signed char>(c) <= 32;
}

}  // namespace

void Trim(const char*& out, const char* text)
{
    if (text == nullptr) text = "";
    size_t begin = 0;
    size_t end = std::strlen(text);
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;

    char* copy = static_cast<char*>(MemoryManager::Alloc(end - begin + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text + begin, end - begin);
    copy[end - begin] = '\0';
    // Released only after the copy is made, since text may point into the block that out holds.
    QXStrFree(out);
    out = copy;
}
