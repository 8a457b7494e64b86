#include "data/buffer_table.h"

#include <memory>
#include <vector>

#include "data/buffer.h"
#include "value/console.h"

namespace {

// Slot i holds buffer id i, or null. The serial of a slot changes whenever
// its buffer goes, so a record that kept (id, serial) can tell that the
// buffer it meant is gone even when the id has been given out again.
std::vector<std::unique_ptr<IBuffer>> g_Buffers;
std::vector<uint32_t> g_BufferSerials;

int LowestFreeSlot()
{
    for (size_t i = 0; i < g_Buffers.size(); ++i)
        if (g_Buffers[i] == nullptr) return static_cast<int>(i);
    // Full: the table doubles (32 slots the first time); the buffer takes
    // the first new slot.
    const size_t old = g_Buffers.size();
    const size_t grown = old == 0 ? 32 : old * 2;
    g_Buffers.resize(grown);
    g_BufferSerials.resize(grown, 0);
    return static_cast<int>(old);
}

constexpr const char* kUnknownBufferType =
    "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer";

}  // namespace

int (*g_pfnBufferAsyncPost)(BufferAsyncWork* work) = nullptr;

IBuffer* GetIBuffer(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_Buffers.size()) return nullptr;
    return g_Buffers[static_cast<size_t>(id)].get();
}

uint32_t GetIBufferSerial(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_BufferSerials.size()) return 0;
    return g_BufferSerials[static_cast<size_t>(id)];
}

int AddIBuffer(IBuffer* buffer)
{
    if (buffer == nullptr) return -1;
    const int id = LowestFreeSlot();
    g_Buffers[static_cast<size_t>(id)].reset(buffer);
    return id;
}

int CreateBuffer(int size, int format, int alignment)
{
    switch (format) {
        case eBuffer_Format_Fixed:
        case eBuffer_Format_Grow:
        case eBuffer_Format_Wrap:
        case eBuffer_Format_VBuffer:
            return AddIBuffer(new Buffer_Standard(size, static_cast<eBuffer_Format>(format), alignment));
        case eBuffer_Format_Fast:
            return AddIBuffer(new Buffer_Fast(size, alignment));
        default:
            rel_csol->Output("%s\n", kUnknownBufferType);
            return -1;
    }
}

int AllocateIBuffer(void* memory, int size, bool owns)
{
    return AddIBuffer(new Buffer_Standard(memory, size, eBuffer_Format_Fixed, 1, owns));
}

void FreeIBuffer(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_Buffers.size()) return;
    g_Buffers[static_cast<size_t>(id)].reset();
    ++g_BufferSerials[static_cast<size_t>(id)];
}

int GetIBufferCount()
{
    return static_cast<int>(g_Buffers.size());
}

void FreeAllIBuffers()
{
    for (size_t i = 0; i < g_Buffers.size(); ++i) FreeIBuffer(static_cast<int>(i));
    g_Buffers.clear();
    g_BufferSerials.clear();
}
