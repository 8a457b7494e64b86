#pragma once
// The table of binary buffers that game code names by id: an id is a slot
// index, a new buffer takes the lowest empty slot, and the table doubles
// (to 32 slots the first time) when full. Main thread only.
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
// The buffer built-ins' registration.
void InitBufferFunctions();
