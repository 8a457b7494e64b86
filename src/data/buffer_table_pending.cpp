#include "data/buffer_table.h"

// Pending: the buffer table is being built.
IBuffer* GetIBuffer(int) { return nullptr; }
int CreateBuffer(int, int, int) { return -1; }
int AllocateIBuffer(void*, int, bool) { return -1; }
void FreeIBuffer(int) {}
int AddIBuffer(IBuffer*) { return -1; }
void InitBufferFunctions() {}
