#include "code/extension.h"

// Pending: the extension table is being built; it stays empty.

bool Extension_Load(unsigned char*, unsigned, unsigned char*) { return true; }
bool Extension_Prepare() { return true; }
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }
bool Extension_Call_DLL_Function(int, int, RValue*, RValue*) { return false; }
int Extension_Function_GetId(const char*) { return -1; }
int Extension_Function_GetArguments(int) { return -100; }
int Extension_Count() { return 0; }
CExtensionPackage* Extension_Package(int) { return nullptr; }
int Extension_MaxFunction() { return 0; }
int Extension_CallIndex(int) { return -1; }
bool Extension_HasFunction(int) { return false; }
void Extension_Clear() {}
