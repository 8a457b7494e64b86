#pragma once
// What the ds built-in bodies share: the id check and its report, the read
// built-ins' legacy flag, and the operations every kind has (destroy,
// clear, copy, size, empty, write, read).
#include "code/builtin_accessor.h"
#include "code/error.h"
#include "data/ds_tables.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

inline constexpr const char* kDsNoStructure = "Data structure with index does not exist.";
inline constexpr const char* kDsNestingLoop = "Unable to nest a data structure inside itself";

inline void DsReportNoStructure()
{
    Error_Show_Action(kDsNoStructure, false);
}

// The structure of a valid id; null, after the report, otherwise.
template <typename T>
T* DsFind(const CDsTable<T>& table, int id)
{
    T* item = table.Get(id);
    if (item == nullptr) DsReportNoStructure();
    return item;
}

// The structure named by argument i.
template <typename T>
T* DsArg(const CDsTable<T>& table, RValue* args, int i)
{
    return DsFind(table, QXGetInt32(args, i));
}

// The legacy flag of a read built-in: read only when exactly three
// arguments are given, set when its integer is above 0.
inline bool DsLegacyFlag(int argc, RValue* args)
{
    return argc == 3 && QXGetInt32(args, 2) > 0;
}

// The result becomes a new string holding text, which is then freed.
inline void DsSetText(RValue& result, char* text)
{
    QXCreateString(&result, text);
    MemoryManager::Free(text);
}

// Destroys the structure of argument 0. With emptySlotQuiet, an id inside
// the live range whose slot is already empty is ignored without a report.
template <typename T>
void DsBuiltinDestroy(CDsTable<T>& table, RValue* args, bool emptySlotQuiet)
{
    const int id = QXGetInt32(args, 0);
    if (emptySlotQuiet && table.InLiveRange(id) && table.Get(id) == nullptr) return;
    if (DsFind(table, id) != nullptr) table.Destroy(id);
}

template <typename T>
void DsBuiltinClear(CDsTable<T>& table, RValue* args)
{
    if (T* item = DsArg(table, args, 0)) item->Clear();
}

// The destination (argument 0) is checked before the source (argument 1).
template <typename T>
void DsBuiltinCopy(CDsTable<T>& table, RValue* args)
{
    T* destination = DsArg(table, args, 0);
    if (destination == nullptr) return;
    if (T* source = DsArg(table, args, 1)) destination->Assign(source);
}

template <typename T>
void DsBuiltinSize(RValue& result, CDsTable<T>& table, RValue* args)
{
    if (T* item = DsArg(table, args, 0)) Builtin_SetReal(&result, item->Size());
}

template <typename T>
void DsBuiltinEmpty(RValue& result, CDsTable<T>& table, RValue* args)
{
    if (T* item = DsArg(table, args, 0)) Builtin_SetBool(&result, item->Empty());
}

template <typename T>
void DsBuiltinWrite(RValue& result, CDsTable<T>& table, RValue* args)
{
    if (T* item = DsArg(table, args, 0)) DsSetText(result, item->WriteToString());
}

template <typename T>
void DsBuiltinRead(CDsTable<T>& table, RValue* args, bool legacy)
{
    if (T* item = DsArg(table, args, 0)) item->ReadFromString(QXGetString(args, 1), legacy);
}
