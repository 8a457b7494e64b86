#pragma once
// The ds_* built-in bodies (registered by InitDataStructuresFunctions in
// this order, which fixes their ids), the direct entries of the compiled
// game logic, and the entry functions through which other subsystems fill
// the maps of asynchronous events.
#include <cstdint>

#include "value/rvalue.h"

class CInstance;

#define DS_BUILTIN(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// General
DS_BUILTIN(F_DsSetPrecision);
DS_BUILTIN(F_DsExists);

// Stack
DS_BUILTIN(F_DsStackCreate);
DS_BUILTIN(F_DsStackDestroy);
DS_BUILTIN(F_DsStackClear);
DS_BUILTIN(F_DsStackCopy);
DS_BUILTIN(F_DsStackSize);
DS_BUILTIN(F_DsStackEmpty);
DS_BUILTIN(F_DsStackPush);
DS_BUILTIN(F_DsStackPop);
DS_BUILTIN(F_DsStackTop);
DS_BUILTIN(F_DsStackWrite);
DS_BUILTIN(F_DsStackRead);

// Queue
DS_BUILTIN(F_DsQueueCreate);
DS_BUILTIN(F_DsQueueDestroy);
DS_BUILTIN(F_DsQueueClear);
DS_BUILTIN(F_DsQueueCopy);
DS_BUILTIN(F_DsQueueSize);
DS_BUILTIN(F_DsQueueEmpty);
DS_BUILTIN(F_DsQueueEnqueue);
DS_BUILTIN(F_DsQueueDequeue);
DS_BUILTIN(F_DsQueueHead);
DS_BUILTIN(F_DsQueueTail);
DS_BUILTIN(F_DsQueueWrite);
DS_BUILTIN(F_DsQueueRead);

// List
DS_BUILTIN(F_DsListCreate);
DS_BUILTIN(F_DsListDestroy);
DS_BUILTIN(F_DsListClear);
DS_BUILTIN(F_DsListCopy);
DS_BUILTIN(F_DsListSize);
DS_BUILTIN(F_DsListEmpty);
DS_BUILTIN(F_DsListAdd);
DS_BUILTIN(F_DsListInsert);
DS_BUILTIN(F_DsListReplace);
DS_BUILTIN(F_DsListDelete);
DS_BUILTIN(F_DsListFindIndex);
DS_BUILTIN(F_DsListFindValue);
DS_BUILTIN(F_DsListMarkAsList);
DS_BUILTIN(F_DsListMarkAsMap);
DS_BUILTIN(F_DsListSort);
DS_BUILTIN(F_DsListShuffle);
DS_BUILTIN(F_DsListWrite);
DS_BUILTIN(F_DsListRead);
DS_BUILTIN(F_DsListSet);
DS_BUILTIN(F_DsListSetPost);
DS_BUILTIN(F_DsListSetPre);

// Map
DS_BUILTIN(F_DsMapCreate);
DS_BUILTIN(F_DsMapDestroy);
DS_BUILTIN(F_DsMapClear);
DS_BUILTIN(F_DsMapCopy);
DS_BUILTIN(F_DsMapSize);
DS_BUILTIN(F_DsMapEmpty);
DS_BUILTIN(F_DsMapAdd);
DS_BUILTIN(F_DsMapSet);
DS_BUILTIN(F_DsMapSetPre);
DS_BUILTIN(F_DsMapSetPost);
DS_BUILTIN(F_DsMapAddList);
DS_BUILTIN(F_DsMapAddMap);
DS_BUILTIN(F_DsMapReplace);
DS_BUILTIN(F_DsMapReplaceList);
DS_BUILTIN(F_DsMapReplaceMap);
DS_BUILTIN(F_DsMapDelete);
DS_BUILTIN(F_DsMapExists);
DS_BUILTIN(F_DsMapFindValue);
DS_BUILTIN(F_DsMapFindPrevious);
DS_BUILTIN(F_DsMapFindNext);
DS_BUILTIN(F_DsMapFindFirst);
DS_BUILTIN(F_DsMapFindLast);
DS_BUILTIN(F_DsMapWrite);
DS_BUILTIN(F_DsMapRead);
DS_BUILTIN(F_DsMapSecureSave);
DS_BUILTIN(F_DsMapSecureLoad);
DS_BUILTIN(F_DsMapSecureLoadBuffer);
DS_BUILTIN(F_DsMapSecureSaveBuffer);

// Priority
DS_BUILTIN(F_DsPriorityCreate);
DS_BUILTIN(F_DsPriorityDestroy);
DS_BUILTIN(F_DsPriorityClear);
DS_BUILTIN(F_DsPriorityCopy);
DS_BUILTIN(F_DsPrioritySize);
DS_BUILTIN(F_DsPriorityEmpty);
DS_BUILTIN(F_DsPriorityAdd);
DS_BUILTIN(F_DsPriorityChangePriority);
DS_BUILTIN(F_DsPriorityFindPriority);
DS_BUILTIN(F_DsPriorityDeleteValue);
DS_BUILTIN(F_DsPriorityDeleteMin);
DS_BUILTIN(F_DsPriorityFindMin);
DS_BUILTIN(F_DsPriorityDeleteMax);
DS_BUILTIN(F_DsPriorityFindMax);
DS_BUILTIN(F_DsPriorityWrite);
DS_BUILTIN(F_DsPriorityRead);

// Grid
DS_BUILTIN(F_DsGridCreate);
DS_BUILTIN(F_DsGridDestroy);
DS_BUILTIN(F_DsGridCopy);
DS_BUILTIN(F_DsGridResize);
DS_BUILTIN(F_DsGridWidth);
DS_BUILTIN(F_DsGridHeight);
DS_BUILTIN(F_DsGridClear);
DS_BUILTIN(F_DsGridSet_debug);
DS_BUILTIN(F_DsGridSet_release);
DS_BUILTIN(F_DsGridSetPre);
DS_BUILTIN(F_DsGridSetPost);
DS_BUILTIN(F_DsGridAdd);
DS_BUILTIN(F_DsGridMultiply);
DS_BUILTIN(F_DsGridSetRegion);
DS_BUILTIN(F_DsGridAddRegion);
DS_BUILTIN(F_DsGridMultiplyRegion);
DS_BUILTIN(F_DsGridSetDisk);
DS_BUILTIN(F_DsGridAddDisk);
DS_BUILTIN(F_DsGridMultiplyDisk);
DS_BUILTIN(F_DsGridSetGridRegion);
DS_BUILTIN(F_DsGridAddGridRegion);
DS_BUILTIN(F_DsGridMultiplyGridRegion);
DS_BUILTIN(F_DsGridGet_debug);
DS_BUILTIN(F_DsGridGet_release);
DS_BUILTIN(F_DsGridGetSum);
DS_BUILTIN(F_DsGridGetMax);
DS_BUILTIN(F_DsGridGetMin);
DS_BUILTIN(F_DsGridGetMean);
DS_BUILTIN(F_DsGridGetDiskSum);
DS_BUILTIN(F_DsGridGetDiskMax);
DS_BUILTIN(F_DsGridGetDiskMin);
DS_BUILTIN(F_DsGridGetDiskMean);
DS_BUILTIN(F_DsGridValueExists);
DS_BUILTIN(F_DsGridValueX);
DS_BUILTIN(F_DsGridValueY);
DS_BUILTIN(F_DsGridValueDiskExists);
DS_BUILTIN(F_DsGridValueDiskX);
DS_BUILTIN(F_DsGridValueDiskY);
DS_BUILTIN(F_DsGridShuffle);
DS_BUILTIN(F_DsGridWrite);
DS_BUILTIN(F_DsGridRead);
DS_BUILTIN(F_DsGridSort);

#undef DS_BUILTIN

// Direct entries. They report as the built-ins of the same name do.
int QXZVL_ds_stack_create();
void QXZVL_ds_stack_push(int argc, QXRValue** args);
// The popped cell inside the stack (valid until its next push), or null.
RValue* QXZVL_ds_stack_pop(int id);
// The id of a new grid, or -1 (reported) for sizes no grid can take.
int QXZVL_ds_grid_create(int width, int height);
void QXZVL_ds_grid_set(int id, int x, int y, const QXRValue& value);
// The cell; for a position outside the grid (reported) cell (0, 0), and
// null for a missing grid or one without cells.
RValue* QXZVL_ds_grid_get(int id, int x, int y);
// As ds_map_add; an invalid id is a fatal error ("Data structure with index
// %d, does not exist").
bool QXZVL_ds_map_add(int id, const QXRValue& key, const QXRValue& value);

// Add a pair to an existing map (the id is not checked) when the key is
// absent, under the data-structure lock; true when added.
bool F_DsMapAdd_Internal(int id, char* key, double value);
bool F_DsMapAdd_Internal(int id, char* key, long long value, bool unused);
bool F_DsMapAdd_Internal(int id, char* key, RValue* value);
bool F_DsMapAdd_Internal(int id, char* key, char* value);
bool F_DsMapAdd_Internal(int id, double key, double value);
bool F_DsMapAdd_Internal(int id, double key, char* value);
