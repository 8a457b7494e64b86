#include "value/ref_string.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"

namespace {

// A memory-manager copy of text (length bytes and a zero); null stays null.
char* CopyText(const char* text, size_t length)
{
    if (text == nullptr) return nullptr;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text, length);
    return copy;
}

}  // namespace

// With the hint a record is 24 bytes, which the general allocator's smallest
// block holds as it held the 16 before: every string costs what it did.
static_assert(sizeof(RefString) <= 24);

RefString* RefString::assign(const char* text)
{
    if (text == nullptr) return new RefString(nullptr, 0);
    return RefString_FromBytes(text, std::strlen(text));
}

RefString* RefString_FromBytes(const char* text, size_t length)
{
    if (text == nullptr) return RefString::assign(nullptr);
    char* block = nullptr;
    RefString* record = RefString_Make(length, &block);
    std::memcpy(block, text, length);
    return record;
}

RefString* RefString_Make(size_t length, char** text)
{
    // The record's length field is 32-bit; a text of 2 GiB or more is beyond
    // anything the runtime makes, and would make every length wrong.
    if (length > INT32_MAX) std::abort();
    // Not cleared: the caller writes every byte, and clearing a long text
    // first would touch it twice.
    char* block = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    block[length] = '\0';
    *text = block;
    // Owned by its reference count: the last dec() deletes it. Made empty,
    // then given the block before anything else can see it.
    RefString* record = RefString::assign(nullptr);
    record->m_thing = block;
    record->m_size = static_cast<int32_t>(length);
    return record;
}

RefString* RefString_Join(const RefString* left, const RefString* right)
{
    const size_t la = left != nullptr && left->get() != nullptr ? static_cast<size_t>(left->size()) : 0;
    const size_t lb = right != nullptr && right->get() != nullptr ? static_cast<size_t>(right->size()) : 0;
    char* block = nullptr;
    RefString* record = RefString_Make(la + lb, &block);
    if (la != 0) std::memcpy(block, left->get(), la);
    if (lb != 0) std::memcpy(block + la, right->get(), lb);
    return record;
}

void RefString::destroy()
{
    MemoryManager::Free(m_thing);
    m_thing = nullptr;
    m_size = 0;
    delete this;
}

RValue* QXCreateString(RValue* value, const char* text)
{
    // The record is made before the old payload is released: text may be
    // the very text that value holds.
    RefString* record = RefString::assign(text);
    FREE_RValue(value);
    value->flags = 0;
    value->kind = VALUE_STRING;
    value->v64 = 0;
    value->pRefString = record;
    return value;
}

RValue* QXSetString(RValue* value, const char* text)
{
    value->v64 = 0;
    value->pRefString = RefString::assign(text);
    value->kind = VALUE_STRING;
    return value;
}

RValue* QXCreateString(RValue* value, RefString* record)
{
    // Referenced before the release, in case value holds the last reference.
    if (record != nullptr) record->inc();
    FREE_RValue(value);
    value->flags = 0;
    value->kind = VALUE_STRING;
    value->v64 = 0;
    value->pRefString = record;
    return value;
}

char* QXStrDup(const char* text)
{
    if (text == nullptr) return nullptr;
    return CopyText(text, std::strlen(text));
}

char* QXZVL_AddString(const char* a, const char* b)
{
    if (a == nullptr) return QXStrDup(b);
    if (b == nullptr) return QXStrDup(a);
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    char* joined = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, __FILE__, __LINE__, true));
    std::memcpy(joined, a, la);
    std::memcpy(joined + la, b, lb);
    return joined;
}

void QXStrFree(const char* text)
{
    MemoryManager::Free(text);
}

int QXstrnlen(const char* text, int n)
{
    if (text == nullptr || n <= 0) return 0;
    const void* zero = std::memchr(text, 0, static_cast<size_t>(n));
    return zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - text) : n;
}

char* _itoa(int value, char* buffer, int radix)
{
    // Indexed by 35 + (value % radix): the remainder keeps the sign of the
    // value, so negative values need no negation and INT_MIN works.
    static const char kDigits[] =
        "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    static_assert(sizeof(kDigits) == 72, "71 digits and a zero");

    char* p = buffer;
    if (radix >= 2 && radix <= 36) {
        int rest = value;
        do {
            int quotient = rest / radix;
            *p++ = kDigits[35 + (rest - quotient * radix)];
            rest = quotient;
        } while (rest != 0);
        if (value < 0) *p++ = '-';
    }
    *p = '\0';
    std::reverse(buffer, p);
    return buffer;
}

QXStrBuilder::~QXStrBuilder()
{
    QXFree(m_pText);
    m_pText = nullptr;
    m_capacity = 0;
    m_length = 0;
}

char* QXStrBuilder::ensureSpace(int n)
{
    if (m_capacity - m_length - 1 < n) {
        // Computed in 64 bits so that a huge request cannot wrap the size.
        int64_t needed = int64_t{n} + m_length;
        int64_t grown = (m_capacity != 0 ? int64_t{m_capacity} : int64_t{n}) * 3 / 2;
        if (grown < needed) grown = needed * 3 / 2;
        if (grown > INT32_MAX) grown = needed;
        if (grown > INT32_MAX) std::abort();
        char* block = static_cast<char*>(QXAlloc(static_cast<size_t>(grown)));
        if (m_pText != nullptr) std::memcpy(block, m_pText, static_cast<size_t>(m_capacity));
        QXFree(m_pText);
        m_pText = block;
        m_capacity = static_cast<int32_t>(grown);
    }
    return m_pText + m_length;
}

void QXStrBuilder::append(const char* text, int length)
{
    char* end = ensureSpace(length + 1);
    std::memcpy(end, text, static_cast<size_t>(length) + 1);
    m_length += length;
}

QXStrBuilder& QXStrBuilder::operator<<(const char* text)
{
    if (text == nullptr) return *this;
    size_t length = std::strlen(text);
    if (length >= INT32_MAX) std::abort();
    append(text, static_cast<int>(length));
    return *this;
}

QXStrBuilder& QXStrBuilder::operator<<(int value)
{
    char digits[34];
    _itoa(value, digits, 10);
    append(digits, static_cast<int>(std::strlen(digits)));
    return *this;
}

QXStrBuilder& QXStrBuilder::operator<<(const QXRValue& value)
{
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &value);
    append(buffer, static_cast<int>(cursor - buffer));
    MemoryManager::Free(buffer);
    return *this;
}
