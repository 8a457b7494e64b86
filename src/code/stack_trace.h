#pragma once
// The compiled game's call stack. Each compiled function pushes a record on
// entry and pops it on leaving; the error report walks the chain from its
// head to name the functions that led to an error.

struct SQXStackTrace {
    SQXStackTrace* pNext;  // the caller's record, or null
    const char* pName;     // the function's name
    int line;              // the source line, -1 when unknown
};

// Points at the compiled game's head pointer of the chain; null until the
// compiled game hands it over (and always null for a byte-code game).
extern SQXStackTrace** g_ppQXStackTrace;
