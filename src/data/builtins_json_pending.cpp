#include "data/builtins_json.h"

#include "code/builtin_accessor.h"

// Pending: these built-ins are being built.
FUNCTION_NOT_AVAILABLE(F_JsonEncode, "json_encode")
FUNCTION_NOT_AVAILABLE(F_JsonDecode, "json_decode")
