// The byte-code writer: a buffer that owns its words and grows by doubling.
#include <cstdarg>
#include <cstring>

#include "code/vm_buffer.h"
#include "value/memory_manager.h"

// A zero or negative capacity allocates nothing; the first Reserve then makes the block.
VMWriteBuffer::VMWriteBuffer(int capacity) : VMBuffer(nullptr, 0, 0, 0), m_capacity(capacity > 0 ? capacity : 0)
{
    if (m_capacity > 0)
        m_pCode = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(m_capacity), __FILE__, __LINE__, true));
}

VMWriteBuffer::~VMWriteBuffer()
{
    // The base releases the handler table and the index map.
    MemoryManager::Free(m_pCode);
    // The base destructor runs after this body and must not find the freed pointer.
    m_pCode = nullptr;
}

void VMWriteBuffer::Reserve(int bytes)
{
    if (bytes <= 0 || m_capacity - m_size >= bytes) return;
    // Doubling needs a nonzero start, or the loop would never end. With capacity 4, size 4 and 8
    // more bytes wanted, it goes 4, 8, 16.
    int64_t capacity = m_capacity > 0 ? m_capacity : 4;
    while (capacity - m_size < bytes) capacity *= 2;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    // Only the bytes written so far move; with none, m_pCode may still be null.
    if (m_size > 0) std::memcpy(block, m_pCode, static_cast<size_t>(m_size));
    MemoryManager::Free(m_pCode);
    m_pCode = block;
    m_capacity = static_cast<int32_t>(capacity);
}

// count is in words, while m_size advances in bytes. Each variadic argument must be a 32-bit
// integer, since va_arg reads it as unsigned int.
void VMWriteBuffer::Add(int count, ...)
{
    if (count <= 0) return;
    Reserve(4 * count);
    va_list words;
    va_start(words, count);
    for (int i = 0; i < count; ++i) {
        const uint32_t word = va_arg(words, unsigned int);
        std::memcpy(m_pCode + m_size, &word, sizeof word);
        m_size += 4;
    }
    va_end(words);
}

void VMWriteBuffer::AddVal(double value)
{
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof value);
    Add(2, halves[0], halves[1]);
}

// Passes the bits as an integer, because a float passed through the ellipsis would be promoted to
// double.
void VMWriteBuffer::AddVal(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof value);
    Add(1, bits);
}

void VMWriteBuffer::AddVal(int value)
{
    Add(1, static_cast<uint32_t>(value));
}

void VMWriteBuffer::AddVal(long long value)
{
    uint32_t halves[2];
    std::memcpy(halves, &value, sizeof value);
    Add(2, halves[0], halves[1]);
}

// A bool takes a whole word, keeping the stream in 4-byte steps.
void VMWriteBuffer::AddVal(bool value)
{
    Add(1, value ? 1u : 0u);
}
