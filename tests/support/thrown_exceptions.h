#pragma once
// Script exceptions thrown by native code in tests that run no interpreter
// frame: while one of these lives, a throw records its value and leaves the
// unwinding flag set instead of reporting that no handler exists (which ends
// the process); the destructor releases the value and clears the flags.
#include "object/exceptions.h"
#include "value/rvalue.h"

namespace test_support {

class ThrownExceptions {
public:
    ThrownExceptions() : m_saved(g_pfnUnwindExceptionStack)
    {
        g_pfnUnwindExceptionStack = [] {};
        Clear();
    }
    ~ThrownExceptions()
    {
        Clear();
        g_pfnUnwindExceptionStack = m_saved;
    }
    ThrownExceptions(const ThrownExceptions&) = delete;
    ThrownExceptions& operator=(const ThrownExceptions&) = delete;

    static void Clear()
    {
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar.v64 = 0;
        g_exceptionVar.flags = 0;
        g_exceptionVar.kind = VALUE_UNSET;
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
    }

private:
    void (*m_saved)();
};

}  // namespace test_support
