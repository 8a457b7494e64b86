#pragma once
// VMBuffer: one stream of byte-code instruction words (or of debug-info
// words) as a code object holds it. The words stay in the loaded game data;
// the buffer only points at them. Before its first run the interpreter
// builds the handler table and the index map, which the buffer then keeps.
#include <cstdint>

#include "value/memory_manager.h"

class VMBuffer {
public:
    // A buffer over length bytes of words at code, with the code entry's
    // locals count and argument word (argument count in bits 0-12, flags
    // above). The words are borrowed.
    VMBuffer(uint8_t* code, int32_t length, uint16_t localsCount, uint32_t argumentWord)
        : m_size(length),
          m_localsCount(localsCount),
          m_argumentWord(argumentWord),
          m_pCode(code),
          m_pHandlers(nullptr),
          m_pIndexMap(nullptr),
          m_pTranslated(nullptr),
          m_translatedCount(0)
    {
    }

    // Releases the handler table and the index map. The words are not the
    // buffer's: a buffer that writes its own words releases them itself.
    virtual ~VMBuffer()
    {
        MemoryManager::Free(m_pHandlers);
        MemoryManager::Free(m_pIndexMap);
        MemoryManager::Free(m_pTranslated);
    }

    // Builds the handler table, the index map and the translated form
    // (nothing when the table exists already). Each instruction gets its
    // opcode's handler, or the specialised handler decoding picks for it.
    void convertBuffer();

    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t m_size;           // bytes of instruction words
    uint16_t m_localsCount;   // local-variable slots the code needs
    uint32_t m_argumentWord;  // argument count (bits 0-12) and flags (bits 13-15)
    uint8_t* m_pCode;         // the first word; borrowed
    void* m_pHandlers;        // handler table, one entry per instruction + 1; null until the first run
    int32_t* m_pIndexMap;     // word offset -> instruction index; null until the first run
    void* m_pTranslated;      // the translated ops (VMTOp), one per instruction + 1; null until the first run
    int32_t m_translatedCount;  // instructions translated
};

// A buffer that writes its own stream: created with a capacity in bytes, it
// doubles the capacity while the free space is short of what an addition
// needs. It owns its words.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int capacity);
    ~VMWriteBuffer() override;

    // Makes room for bytes more bytes.
    void Reserve(int bytes);
    // Appends count 32-bit words.
    void Add(int count, ...);
    void AddVal(double value);     // two words
    void AddVal(float value);      // its bit pattern, one word
    void AddVal(int value);        // one word
    void AddVal(long long value);  // two words
    void AddVal(bool value);       // one word, 0 or 1

    int32_t m_capacity;
};
