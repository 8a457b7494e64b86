#include "data/builtins_ds_secure.h"

#include "code/builtin_accessor.h"

// Pending: these built-ins are being built.
FUNCTION_NOT_AVAILABLE(F_DsMapSecureSave, "ds_map_secure_save")
FUNCTION_NOT_AVAILABLE(F_DsMapSecureLoad, "ds_map_secure_load")
FUNCTION_NOT_AVAILABLE(F_DsMapSecureLoadBuffer, "ds_map_secure_load_buffer")
FUNCTION_NOT_AVAILABLE(F_DsMapSecureSaveBuffer, "ds_map_secure_save_buffer")
