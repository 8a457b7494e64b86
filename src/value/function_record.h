#pragma once
// The built-in function record and the record of the built-in that is
// running. The code layer's function table holds these records; the
// argument getters name the running one in their messages.
#include <cstdint>

struct RValue;
class CInstance;

// The uniform signature of a built-in: result, self, other, argument count,
// arguments. The body writes its result into the first parameter.
typedef void (*TRoutine)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct RFunction {
    char name[64];     // at most 63 characters and a zero
    TRoutine routine;
    int32_t argCount;  // -1 for any number
    bool flag;         // kept and handed back; nothing decides by it
    int32_t reserved;  // -1; read by nothing
};

// The record of the built-in being run, for the argument getters' messages;
// null outside a built-in.
inline RFunction* g_pFunction = nullptr;
