#include "object/exceptions.h"

RValue g_exceptionVar = {};
bool g_fThrownExceptionUnwinding = false;
bool g_fDoExceptionUnwind = false;
void (*g_pfnUnwindExceptionStack)() = nullptr;
