#include "code/native_call.h"

// Pending: the native function table is being built.
bool ExtDisabled = false;

void* TryLoadModule(const char*, char* path, int size)
{
    if (path != nullptr && size > 0) path[0] = '\0';
    return nullptr;
}
int DLL_Define(const char*, const char*, int, int, const int*, int) { return -1; }
void DLL_Call(int, int, RValue*, RValue*) {}
void DLL_Free(const char*) {}
int DLL_FunctionCount() { return 0; }
const DLL_RFunction* DLL_Function(int) { return nullptr; }
