#include "net/builtins_net_vars.h"

#include "code/builtin_accessor.h"
#include "net/async_queue.h"

namespace {

// A global value read through the instance block: the ds_map of the
// asynchronous event being dispatched (-1 otherwise).
const BuiltinVariableSpec kAsyncLoadVariables[] = {
    {"async_load", BUILTIN_REAL_GETTER(static_cast<double>(g_HTTP_AsyncLoad)), nullptr},
};

}  // namespace

void InitAsyncLoadVariable() { Variable_BuiltIn_AddTable(kAsyncLoadVariables); }
