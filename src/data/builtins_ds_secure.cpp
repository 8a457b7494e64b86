#include "data/builtins_ds_secure.h"

#include <string>

#include "code/builtin_accessor.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_secure.h"
#include "data/ds_values.h"
#include "data/load_save.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, 0);
    if (argc < 2) return;
    const int id = QXGetInt32(args, 0);
    const char* name = QXGetString(args, 1);
    const std::string text = SecureMapText(id);
    // A write that fails (a name outside the save area, a full disk, a
    // read-only folder) is said, and answered -1.
    if (name == nullptr || !LoadSave::WriteFile(name, text.data(), static_cast<int>(text.size()))) {
        DsReport("ds_map_secure_save: the map could not be written to \"%s\"", name != nullptr ? name : "");
        Builtin_SetReal(&result, -1);
    }
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    const char* name = argc > 0 ? QXGetString(args, 0) : nullptr;
    if (name == nullptr) return;
    // A file that is not there is no map, without a report.
    int length = 0;
    uint8_t* data = LoadSave::ReadSaveFile(name, &length);
    if (data == nullptr) return;
    const int id = SecureMapFromText(reinterpret_cast<const char*>(data), length > 0 ? static_cast<size_t>(length) : 0);
    MemoryManager::Free(data);
    Builtin_SetReal(&result, id);
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    if (argc < 2) return;
    const int id = QXGetInt32(args, 0);
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 1));
    if (buffer == nullptr) return;
    const std::string text = SecureMapText(id);
    RValue value;
    QXSetString(&value, text.c_str());
    value.flags = 0;
    const int written = buffer->Write(eBuffer_Text, &value);
    FREE_RValue(&value);
    Builtin_SetReal(&result, written);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Builtin_SetReal(&result, -1);
    IBuffer* buffer = argc > 0 ? GetIBuffer(QXGetInt32(args, 0)) : nullptr;
    if (buffer == nullptr) return;
    // The text runs from the cursor to the end of the block; the cursor
    // moves past what was read.
    const int start = buffer->Tell();
    const int available = start >= 0 && start < buffer->Size() ? buffer->Size() - start : 0;
    const int id =
        SecureMapFromText(reinterpret_cast<const char*>(buffer->Data()) + (available > 0 ? start : 0), available);
    buffer->Seek(eBuffer_Seek_Relative, available);
    Builtin_SetReal(&result, id);
}
