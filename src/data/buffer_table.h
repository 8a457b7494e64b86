#pragma once
// The table of binary buffers that game code names by id: an id is a slot
// index, a new buffer takes the lowest empty slot, and the table doubles
// (to 32 slots the first time) when full. Main thread only.
#include <cstdint>

class IBuffer;

// The buffer with that id, or null (outside the table, empty slot).
IBuffer* GetIBuffer(int id);
// A new buffer (formats 0, 1, 2, 4 standard, 3 fast); -1, after an error
// report, for an unknown format.
int CreateBuffer(int size, int format, int alignment);
// A fixed buffer of alignment 1 over the caller's memory (owned when owns).
int AllocateIBuffer(void* memory, int size, bool owns);
// Destroys the buffer in that slot and empties it.
void FreeIBuffer(int id);
// Puts an already made buffer in the lowest empty slot: its id.
int AddIBuffer(IBuffer* buffer);
// A number that changes whenever the buffer in that slot goes: work that
// finishes later keeps (id, serial) and writes only into the same buffer.
uint32_t GetIBufferSerial(int id);
// The slot count of the table.
int GetIBufferCount();
// Destroys every buffer and empties the table (end of a game, tests).
void FreeAllIBuffers();
// Asynchronous saves and loads do their file work on a thread of their
// own and finish on the main thread. The asynchronous event queue, above
// this floor, installs g_pfnBufferAsyncPost: it takes the work, polls it
// once a step, and when Poll answers true raises the event whose ds_map
// EventMap makes. Without the queue no request starts.
struct BufferAsyncWork {
    virtual ~BufferAsyncWork() = default;
    // Main thread: true once the work is finished (a load has then copied
    // its bytes into its buffers).
    virtual bool Poll() = 0;
    // Main thread, once, after Poll answered true: the event's ds_map.
    virtual int EventMap(int requestId) = 0;
};
// Takes the work (deleting it when it cannot post); the request id, or -1.
extern int (*g_pfnBufferAsyncPost)(BufferAsyncWork* work);
// The event number of finished asynchronous saves and loads.
constexpr int kBufferAsyncEvent = 72;

// The buffer built-ins' registration.
void InitBufferFunctions();
